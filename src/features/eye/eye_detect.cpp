// The open-eye scan: integral images, every scale from large to small, and grouping that keeps
// only the best-supported classes and drops boxes nested in stronger ones.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/resize/zoom.h"
#include "features/base/window_sums.h"
#include "features/eye/lut_cascade.h"

namespace quarnel {
namespace {

// Finds the windows of a grey image that pass the open-eye cascade and returns them as
// LutDetection records in the caller's storage. STOLVO_ecl_HaarDetectObjects builds two integral
// images, binds the cascade to them and runs scan, which pushes each passing window; with a
// positive min_neighbours, group then averages overlapping hits into detections. The cascade is
// working state as well as input: its headers, layouts and corner pointers are rewritten on the
// way, so one cascade can serve only one scan at a time. Binding has to come before scan, and scan
// before group.
void scan(const QfImage* image, LutCascade* cascade, const QfImage* sum, const QfImage* square,
          QfSeq* hits, MemHandle memory, bool grouped) {
  const int32_t width = image->width, height = image->height;
  const int32_t stride = sum->widthStep / 4;
  const auto* sums = reinterpret_cast<const int32_t*>(sum->imageData);
  const auto* squares = reinterpret_cast<const int32_t*>(square->imageData);
  double scale = kLutSmallestScale;
  if (cascade->scaleCount > 1) scale *= std::pow(kLutScaleStep, cascade->scaleCount - 1);
  // The limit lies just under the smallest scale, 1.520875, so rounding in the repeated
  // multiplication cannot cut off the last scale. The loop has to step as lut_scale_factors does,
  // because index also selects the layouts and areas.
  for (int32_t index = 0; index < cascade->scaleCount && scale > 1.520775;
       ++index, scale *= 0.8695652173913044) {
    // Q10 distance between neighbouring windows: the scale itself, but at least two pixels. Scales
    // 2.011, 1.749 and 1.521 give 2059, 2048 and 2048.
    const auto step = static_cast<int32_t>(std::floor(std::max(scale, 2.0) * 1024));
    const auto window_width = static_cast<int32_t>(std::floor(cascade->windowWidth * scale + 0.5));
    const auto window_height =
        static_cast<int32_t>(std::floor(cascade->windowHeight * scale + 0.5));
    // An image height of 120, a window height of 30 and a step of 2048 give (92160 - 1024) / 2048
    // = 44 rows. A window larger than the image gives zero or less, and the scale is skipped while
    // index still moves on.
    const int32_t rows = ((height - window_height) * 1024 - (step >> 1)) / step;
    const int32_t cols = ((width - window_width) * 1024 - (step >> 1)) / step;
    if (rows <= 0 || cols <= 0) continue;
    // The deviation is measured without the outermost cell on each side of the window. The inner
    // sizes are rounded as in the loader, whose areaTable holds the pixel count of this same
    // rectangle.
    const auto inset = static_cast<int32_t>(std::floor(scale + 0.5));
    const auto inner_width =
        static_cast<int32_t>(std::floor(scale * (cascade->windowWidth - 2) + 0.5));
    const auto inner_height =
        static_cast<int32_t>(std::floor(scale * (cascade->windowHeight - 2) + 0.5));
    const int32_t corners[4][2] = {{inset, inset},
                                   {inset + inner_width, inset},
                                   {inset, inset + inner_height},
                                   {inset + inner_width, inset + inner_height}};
    for (int32_t c = 0; c < 4; ++c) {
      // The order is top left, top right, bottom left, bottom right, which the evaluator's signs
      // rely on. The pointers describe a window at (0, 0) and hold only while the integral images
      // live.
      cascade->sumCorners[c] = sums + corners[c][1] * stride + corners[c][0];
      cascade->squareSumCorners[c] = squares + corners[c][1] * stride + corners[c][0];
    }
    for (int32_t k = 0; k < rows; ++k) {
      const int32_t y = zoom_q10(k, step);
      for (int32_t t = 0; t < cols;) {
        const int32_t x = zoom_q10(t, step);
        int32_t score = 0;
        const int32_t result = STOLVO_ecl_RunLUTHidCascade(cascade, x, y, index, &score);
        if (result == 1) {
          // The two records differ in size, so this choice has to agree with the element size that
          // hits was created with.
          if (grouped) {
            const LutHit hit = {x, y, window_width, window_height, 0, score};
            STOLVO_ecl_qfSeqPush(hits, &hit, memory);
          } else {
            const LutDetection hit = {x, y, window_width, window_height, {0, 0}, 0, score};
            STOLVO_ecl_qfSeqPush(hits, &hit, memory);
          }
        }
        // A pass, a flat window and a rejection by the first stage all give zero or more and skip
        // a column. A rejection by a later stage is negative, so the next column is tried.
        const int32_t advance = result >= 0 ? 2 : 1;
        t += advance;
      }
    }
  }
}

// True when inner lies within outer grown by a fifth on each side and is weak enough to give way.
// An outer box at x = 100 with width 40 has dx = 8, so inner may reach from 92 to 148. An inner
// box with fewer than three neighbours yields whatever the support of outer.
bool nested(const LutDetection& inner, const LutDetection& outer) {
  const auto dx = static_cast<int32_t>(std::floor(0.2 * outer.width + 0.5));
  const auto dy = static_cast<int32_t>(std::floor(0.2 * outer.height + 0.5));
  return inner.x >= outer.x - dx && inner.y >= outer.y - dy &&
         inner.x + inner.width <= outer.x + outer.width + dx &&
         inner.y + inner.height <= outer.y + outer.height + dy &&
         (outer.neighbours > std::max(3, inner.neighbours) || inner.neighbours < 3);
}

// Partitions the hits into classes of similar windows, averages the classes with the most members
// into groups, and pushes those not nested in another group to result. An early return leaves
// result empty, which reads as no detection.
void group(QfSeq* hits, QfSeq* groups, QfSeq* result, QfMemStorage* scratch, MemHandle memory,
           int32_t min_neighbours) {
  QfSeq* labels = nullptr;
  const int32_t classes =
      STOLVO_ecl_qfPartitionSeq(memory, hits, scratch, &labels, STOLVO_ecl_IsEqualRect, nullptr, 0);
  if (classes <= 0 || !labels) return;
  // The eye engine's blocks start zeroed.
  const EclBlock<WindowSums> block(
      static_cast<WindowSums*>(STOLVO_ecl_qfAlloc(uint32_t(classes) * sizeof(WindowSums), memory)),
      memory);
  if (!block) return;
  WindowSums* sums = block.get();
  for (int32_t i = 0; i < hits->total; ++i) {
    const auto* hit = static_cast<const LutHit*>(STOLVO_ecl_qfGetSeqElem(hits, i, nullptr));
    // Labels run parallel to hits: label i is the class index of hit i.
    WindowSums& sum =
        sums[*static_cast<const int32_t*>(STOLVO_ecl_qfGetSeqElem(labels, i, nullptr))];
    sum.add_box(*hit);
    sum.score += hit->score;
  }
  int32_t most = 0;
  for (int32_t c = 0; c < classes; ++c) most = std::max(most, sums[c].count);
  for (int32_t c = 0; c < classes; ++c) {
    const WindowSums& sum = sums[c];
    // Ties all survive. Counts of 5, 5 and 2 with a minimum of 3 keep two classes; with a minimum
    // of 6 none is left. The caller passes a minimum above zero, so the division by count below
    // cannot be by zero.
    if (sum.count < min_neighbours || sum.count != most) continue;
    const LutDetection detection = {sum.mean(sum.x),
                                    sum.mean(sum.y),
                                    sum.mean(sum.width),
                                    sum.mean(sum.height),
                                    {0, 0},
                                    sum.count,
                                    static_cast<int32_t>(sum.score / sum.count)};
    STOLVO_ecl_qfSeqPush(groups, &detection, memory);
  }
  for (int32_t j = 0; j < groups->total; ++j) {
    const auto* candidate =
        static_cast<const LutDetection*>(STOLVO_ecl_qfGetSeqElem(groups, j, nullptr));
    bool dropped = false;
    for (int32_t k = 0; k < groups->total && !dropped; ++k) {
      if (k != j)
        dropped =
            nested(*candidate,
                   *static_cast<const LutDetection*>(STOLVO_ecl_qfGetSeqElem(groups, k, nullptr)));
    }
    if (!dropped) STOLVO_ecl_qfSeqPush(result, candidate, memory);
  }
}

}  // namespace

extern "C" {

// Null when the image, the cascade or a container is missing; the caller takes that as no eye.
QfSeq* STOLVO_ecl_HaarDetectObjects(const QfImage* image, LutCascade* cascade,
                                    QfMemStorage* storage, MemHandle memory,
                                    int32_t min_neighbours) {
  if (!image || !cascade || !storage || !image->imageData || image->depth != kDepth8u ||
      image->nChannels != 1 || image->width < 1 || image->height < 1)
    return nullptr;
  // One extra row and column let a box that ends at the image's edge read its far corners.
  const EclImageOwner sum_owner(
      STOLVO_ecl_qfCreateImage(image->width + 1, image->height + 1, kDepth32s, 1, memory), memory);
  const EclImageOwner square_owner(
      STOLVO_ecl_qfCreateImage(image->width + 1, image->height + 1, kDepth32s, 1, memory), memory);
  // Hits and groups live in this child storage and go with it on return; result is made in the
  // caller's storage and outlives the call.
  const EclStorageOwner scratch_owner(STOLVO_ecl_qfCreateChildMemStorage(storage, memory), memory);
  QfImage* sum = sum_owner.get();
  QfImage* square = square_owner.get();
  QfMemStorage* scratch = scratch_owner.get();
  QfSeq* result = STOLVO_ecl_qfCreateSeq(0, sizeof(QfSeq), sizeof(LutDetection), storage, memory);
  const bool grouped = min_neighbours > 0;
  // Without grouping, hits is result itself, so scan writes the final records directly.
  QfSeq* hits =
      grouped ? STOLVO_ecl_qfCreateSeq(0, sizeof(QfSeq), sizeof(LutHit), scratch, memory) : result;
  QfSeq* groups = STOLVO_ecl_qfCreateSeq(0, sizeof(QfSeq), sizeof(LutDetection), scratch, memory);
  if (sum && square && scratch && result && hits && groups) {
    STOLVO_ecl_qfIntegral(image, sum, square);
    STOLVO_ecl_qfGetMat(sum, &cascade->sumHeader, nullptr);
    STOLVO_ecl_qfGetMat(square, &cascade->squareSumHeader, nullptr);
    // The factors have to be set before lut_layout, which scales each feature by them and stores
    // pointers into this call's sum image.
    lut_scale_factors(cascade->scaleCount, cascade->factors);
    lut_layout(cascade, reinterpret_cast<const int32_t*>(sum->imageData), sum->widthStep / 4);
    scan(image, cascade, sum, square, hits, memory, grouped);
    if (grouped) group(hits, groups, result, scratch, memory, min_neighbours);
  } else {
    result = nullptr;
  }
  return result;
}

}  // extern "C"
}  // namespace quarnel
