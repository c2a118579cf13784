// Fine verification: every new face is searched again by its pose's LUT Haar cascade in a 50 x 50
// patch cut around it, at five window sizes; two consistent hits confirm it and give its box.
#include <algorithm>
#include <cstring>

#include "base/numeric.h"
#include "detect/engine.h"
#include "detect/fixed_point.h"
#include "detect/integral.h"

namespace quarnel {
namespace {

// A candidate is cut so that its width maps to the first pass's window side.
constexpr int32_t kPatchFaceSide = 29;

struct Pass {
  int32_t scale_index;
  double scale;
  int32_t step;  // Q10.
};
// Largest share of faces first: 1.44 matches a face of the candidate's width.
constexpr Pass kPasses[] = {{2, 1.44, kQ10},
                            {1, 1.728, 3 * kQ10 / 2},
                            {3, 1.2, kQ10},
                            {0, 2.0736, 3 * kQ10 / 2},
                            {4, 1.0, kQ10}};

// The patch integral has a padding row and column on each side: the larger scales' rectangles
// reach one pixel before and after the window.
void pad_patch_integral(QfImage* integral) {
  const int32_t pitch = integral->widthStep / 4;
  auto* data = reinterpret_cast<int32_t*>(integral->imageData);
  const int32_t side = integral->width;
  for (int32_t y = -1; y <= side; ++y) {
    int32_t* row = data + y * pitch;
    if (y == -1) {
      for (int32_t x = -1; x <= side; ++x) row[x] = 0;
      continue;
    }
    const int32_t* source = y == side ? data + (side - 1) * pitch : row;
    row[-1] = 0;
    for (int32_t x = 0; x < side; ++x) row[x] = source[x];
    row[side] = row[side - 1];
  }
}

void verify_entry(MemHandle memory, CandidateList& list, int32_t e, DetectorEngine& engine) {
  const int32_t o = engine.orientation;
  const int32_t pose = std::clamp(list.level[e] - level_code(o, 0), 0, kPoses - 1);
  HaarCascade* cascade = engine.haar[pose].get();
  QfSeq* hits = engine.orientation_seqs[o - 1];
  qf_clear_seq(hits);
  Rect& rect = list.rects[e];
  float zoom = static_cast<float>(rect.right + 1 - rect.left) / kPatchFaceSide;
  int32_t q = kQ10;
  if (zoom < 1.0f) {
    zoom = 1.0f;
  } else {
    q = static_cast<int32_t>(zoom * kQ10);
  }
  const int32_t cx = (rect.left + rect.right + 1) >> 1, cy = (rect.top + rect.bottom + 1) >> 1;
  QfImage* patch = engine.patch;
  std::memset(patch->imageData, 0, static_cast<size_t>(patch->height) * patch->widthStep);
  ZoomFDYUV420Y_bilinear_rect(patch->imageData, patch->widthStep, engine.gray->imageData,
                              engine.gray->widthStep, engine.working_width, engine.working_height,
                              kPatchSide, kPatchSide, zoom, cx, cy);
  fpqf_qfIntegral_smallrect(patch, engine.patch_integral, engine.square_integral);
  pad_patch_integral(engine.patch_integral);
  engine.pair_counter = 1;
  const int32_t width = engine.working_width, height = engine.working_height;
  for (const Pass& pass : kPasses) {
    const int32_t side = to_int(kSparseWindow * pass.scale + 0.5);
    // The window's centre stays within a quarter of its side of the patch centre.
    const int32_t start = std::max(0, kPatchCentre - (side >> 2) - (side >> 1) + 1);
    const int32_t end = std::min(kPatchCentre + (side >> 2) - (side >> 1), kPatchSide - side);
    qfSetImagesForHaarClassifierCascade(cascade, o - 1, pass.scale);
    for (int32_t y = start * kQ10; y < end * kQ10; y += pass.step) {
      for (int32_t x = start * kQ10; x < end * kQ10; x += pass.step) {
        const int32_t yi = q10_round(y), xi = q10_round(x);
        int32_t score = 0;
        if (qfRunLUTHaarClassifierCascade(cascade, xi, yi, o, pass.scale_index, &score) !=
            kCascadePassed)
          continue;
        Candidate hit{};
        hit.x = std::max(0, cx + q10_round(q * (xi - kPatchCentre)));
        hit.y = std::max(0, cy + q10_round(q * (yi - kPatchCentre)));
        hit.size = q10_round(q * side);
        if (width <= hit.x + hit.size) hit.size = width - 1 - hit.x;
        if (height <= hit.y + hit.size && height - 1 - hit.y < hit.size)
          hit.size = height - 1 - hit.y;
        hit.level = level_code(o, pose);
        hit.score = score;
        hit.neighbours = 1;
        if (!push_candidate(hits, hit, memory)) {
          qf_clear_seq(hits);
          list.kept[e] = 0;
          rect = {0, 0, 0, 0};
          list.verified[e] = 1;
          return;
        }
        Candidate pair{};
        if (FDGroupSeqElement(memory, hits, &engine, &pair)) {
          const int32_t half = pair.size >> 1;
          rect = {std::max(0, pair.x), std::max(0, pair.y),
                  std::min(pair.x + 2 * half, engine.source_width - 1),
                  std::min(pair.y + 2 * half, engine.source_height - 1)};
          qf_clear_seq(hits);
          list.verified[e] = 1;
          return;
        }
      }
    }
  }
  qf_clear_seq(hits);
  list.kept[e] = 0;
  rect = {0, 0, 0, 0};
  list.verified[e] = 1;
}

}  // namespace

extern "C" void FDVerifyFaces(MemHandle memory, CandidateList* list, DetectorEngine* engine) {
  for (int32_t e = 0; e < list->count; ++e)
    if (list->kept[e] && !list->verified[e]) verify_entry(memory, *list, e, *engine);
}

}  // namespace quarnel
