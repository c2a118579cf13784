// Teeth whitening: the entry, and the tooth mask found on a reduced crop of each face's mouth.
//
// The mask starts from the open mouth (see mouth_mask.cpp) and keeps what is brighter and greener
// than its surroundings there: a local top-hat of the hue 256 G / R, three-cluster k-means over
// position and top-hat, region filters by size, edge contrast, the mouth polygon and luma, and a
// final threshold, dilation and smoothing.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/arithmetic/arithmetic.h"
#include "base/buffer.h"
#include "base/colour/colour.h"
#include "base/image/image.h"
#include "base/mask/stack_fill.h"
#include "base/maths/maths.h"
#include "base/numeric.h"
#include "base/reduce/reduce.h"
#include "base/resize/resize.h"
#include "base/seeds/seeds.h"
#include "skin/masks.h"
#include "skin/retouch/retouch_entry.h"
#include "skin/retouch/spots.h"

namespace quarnel {
namespace {

// PL31ImgThresh's mode that keeps the values above the threshold and clears the rest.
constexpr int32_t kThreshKeepAbove = 2;

// Detector pose codes by 30-degree sector, from 15 degrees on; everything else is upright.
int32_t roll_code(int32_t roll) {
  // The unsigned subtraction turns rolls below 15, negative ones included, into huge numbers, so
  // one comparison sends both ends of the circle to code 1. Roll 90 gives 75 / 30 = 2 and code 2;
  // roll 344 gives sector 10 and code 12.
  constexpr int32_t kCodes[11] = {5, 6, 2, 7, 8, 4, 9, 10, 3, 11, 12};
  const uint32_t shifted = static_cast<uint32_t>(roll) - 15u;
  return shifted < 330u ? kCodes[shifted / 30] : 1;
}

// Angles grow as the right corner rises in the image, where y points down. From (0, 10) to (10, 0)
// the answer is about 45, from (0, 0) to (10, 10) about 315. Level and upright pairs are settled
// first, which keeps the division below from meeting a zero; coinciding corners give 180.
int32_t roll_from_corners(Point left, Point right) {
  if (left.y == right.y) return left.x >= right.x ? 180 : 0;
  if (left.x == right.x) return left.y >= right.y ? 90 : 270;
  const float ratio =
      static_cast<float>(int64_t{right.y} - left.y) / static_cast<float>(int64_t{right.x} - left.x);
  const int32_t a = to_int(PL31FATAN(ratio) * 180.0f / 3.1415927f);
  if (left.x >= right.x) return 180 - a;
  return left.y < right.y ? 360 - a : -a;
}

uint8_t& at(const Mask& mask, int32_t x, int32_t y) {
  return mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x];
}

// State that the filter stages hand on. tooth is a copy of the caller's Mask that points at the
// same pixels, so the stages write straight into the result. labels has the same size, with 0 for
// pixels of no region.
struct ToothWork {
  MemHandle memory;
  Mask tooth;
  Mask labels;
  ByteView hue;
  ByteView colour;  // Packed Y, U, V.
  Buffer<StackPoint<int32_t>> stack;
};

// Labels the 4-connected regions of non-zero tooth-mask pixels from 1, up to `most`. Gives the
// number labelled, or -1 when the limit was reached; sizes count every push.
int32_t label_regions(ToothWork& work, int32_t most, int32_t* sizes) {
  const Mask& tooth = work.tooth;
  // A zero label means not yet visited, so labels of an earlier stage must be cleared before the
  // scan.
  PL31MaskSet(&work.labels, 0);
  const int64_t capacity = int64_t{tooth.width} * tooth.height;
  int32_t next = 0;
  auto wanted = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < tooth.width && y < tooth.height && at(tooth, x, y) != 0 &&
           at(work.labels, x, y) == 0;
  };
  for (int32_t y = 0; y < tooth.height; ++y) {
    for (int32_t x = 0; x < tooth.width; ++x) {
      if (!wanted(x, y)) continue;
      ++next;
      const int64_t size = stack_fill(
          work.stack.data(), capacity, x, y,
          [&](int32_t px, int32_t py) {
            // The test is repeated here because a pixel pushed from two sides is already labelled
            // when its second entry is taken. Labels are stored in bytes, so most must not exceed
            // 255.
            if (!wanted(px, py)) return false;
            at(work.labels, px, py) = static_cast<uint8_t>(next);
            return true;
          },
          wanted);
      sizes[next] = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
      // Reaching the limit answers -1 at once, even if no further region follows. Loops that run
      // up to the returned number then remove nothing.
      if (next >= most) return -1;
    }
  }
  return next;
}

void remove_label(ToothWork& work, int32_t label) {
  for (int32_t y = 0; y < work.tooth.height; ++y) {
    for (int32_t x = 0; x < work.tooth.width; ++x) {
      // Mask and label are cleared together, so later stages that look at labels alone also treat
      // the pixel as background.
      if (at(work.labels, x, y) == label) at(work.tooth, x, y) = at(work.labels, x, y) = 0;
    }
  }
}

void local_top_hat(const ByteView& hue, const uint32_t* sums, int32_t stride, int32_t e,
                   Mask& tooth) {
  // One over the window's 4 e^2 pixels in 21-bit fixed point: e 8 covers 256 pixels and gives
  // 8192. e must not be 0, which the caller rules out.
  const uint64_t reciprocal = (uint64_t{1} << 21) / (4 * uint64_t(e) * e);
  for (int32_t y = 0; y < hue.height; ++y) {
    for (int32_t x = 0; x < hue.width; ++x) {
      // The window is half open, from x - e up to but not including x + e, matching a sum table in
      // which entry (x, y) covers the pixels above and to the left of it.
      const int32_t x0 = std::max(x - e, 0), x1 = std::min(x + e, hue.width);
      const int32_t y0 = std::max(y - e, 0), y1 = std::min(y + e, hue.height);
      // The steps may wrap in unsigned arithmetic, but the final result is still the exact sum of
      // the window.
      const uint32_t sum = sums[y1 * stride + x1] - sums[y0 * stride + x1] -
                           sums[y1 * stride + x0] + sums[y0 * stride + x0];
      // Windows that fit use the shared reciprocal; those cut by the border have varying areas and
      // need a real division. Both round down, the reciprocal slightly more: with e 3 and a flat
      // hue of 100, it gives a mean of 99.
      const bool whole = x >= e && x < hue.width - e && y >= e && y < hue.height - e;
      const int32_t area = (x1 - x0) * (y1 - y0);
      const int32_t mean = whole      ? static_cast<int32_t>((sum * reciprocal) >> 21)
                           : area > 0 ? static_cast<int32_t>(sum / static_cast<uint32_t>(area))
                                      : 0;
      at(tooth, x, y) = static_cast<uint8_t>(std::max(hue.at(x, y) - mean, 0));
    }
  }
}

[[nodiscard]] int32_t cluster(ToothWork& work, const Rect& rect) {
  const int32_t n = rect.width() * rect.height();
  auto points = Buffer<KMeansPoint>::allocate(work.memory, n);
  auto labels = Buffer<uint8_t>::zeroed(work.memory, n);
  if (!points || !labels) return kErrOutOfMemory;
  int32_t i = 0;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x) {
      const int32_t v = at(work.tooth, x, y);
      // Squaring the top-hat lets strong differences outweigh position: 5 becomes 25, 40 becomes
      // 1600.
      points[i++] = {x, y, v * v};
    }
  }
  int32_t counts[3] = {};
  if (const int32_t code =
          _KMeans_Opti(work.memory, points.data(), n, nullptr, 3, labels.data(), 10, 2, counts);
      code != kOk) {
    return code;
  }
  // The largest of the three clusters is taken as background and cleared; on a tie the lower
  // number wins.
  int32_t background = counts[0] < counts[1] ? 1 : 0;
  if (counts[background] < counts[2]) background = 2;
  i = 0;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x, ++i) {
      at(work.labels, x, y) = labels[i];
      if (labels[i] == background) {
        at(work.tooth, x, y) = 0;
        at(work.labels, x, y) = 0;
      } else {
        // Pixels that stay get half their hue on top of the top-hat, capped at 255: 30 with a hue
        // of 120 becomes 90.
        at(work.tooth, x, y) =
            static_cast<uint8_t>(std::min(255, at(work.tooth, x, y) + work.hue.at(x, y) / 2));
      }
    }
  }
  return kOk;
}

void size_filter(ToothWork& work) {
  const int32_t n = work.tooth.width * work.tooth.height;
  // A region stays if its size lies strictly between the limits. For 32768 pixels these are 5 and
  // 2048, so sizes 6 to 2047 survive. If labelling hits its limit, the loop below does not run and
  // nothing is removed.
  const int32_t lower = std::max(n >> 13, 5);
  const int32_t upper = n / 16;
  int32_t sizes[256] = {};
  const int32_t regions = label_regions(work, 254, sizes);
  for (int32_t label = 1; label <= regions; ++label) {
    if (!(sizes[label] > lower && sizes[label] < upper)) remove_label(work, label);
  }
}

// Weights each region by how sharply the hue changes along its border. It reads the labels that
// size_filter left, so it must follow that stage with no relabelling between.
void edge_contrast(ToothWork& work) {
  int64_t sums[256] = {};
  int32_t counts[256] = {};
  const Mask& labels = work.labels;
  // The outermost rows and columns are left out so that the 3 x 3 neighbourhood stays inside the
  // mask.
  for (int32_t y = 1; y < labels.height - 1; ++y) {
    for (int32_t x = 1; x < labels.width - 1; ++x) {
      const int32_t label = at(labels, x, y);
      if (label == 0) continue;
      bool border = false;
      int32_t low = 255, high = 0;
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          border |= at(labels, x + dx, y + dy) == 0;
          low = std::min<int32_t>(low, work.hue.at(x + dx, y + dy));
          high = std::max<int32_t>(high, work.hue.at(x + dx, y + dy));
        }
      }
      // Inner pixels are ignored; the mean range is taken over pixels that touch label 0,
      // diagonals included.
      if (!border) continue;
      sums[label] += high - low;
      ++counts[label];
    }
  }
  int64_t largest = 0;
  for (int32_t label = 1; label < 255; ++label) {
    if (counts[label] != 0 && sums[label] != 0) sums[label] /= counts[label];
    largest = std::max(largest, sums[label]);
  }
  // Without any contrast the values stay as they are, and the division below is kept from a zero
  // divisor.
  if (largest <= 0) return;
  // Scales values by c / largest in 16-bit fixed point. With largest 40 the scale is 1638, and a
  // value of 100 in a region of contrast 20 becomes 49. Regions whose mean contrast is below 5 are
  // cleared, as are those without a counted border pixel.
  const int64_t scale = 65536 / largest;
  for (int32_t y = 0; y < labels.height; ++y) {
    for (int32_t x = 0; x < labels.width; ++x) {
      const int32_t label = at(labels, x, y);
      uint8_t& value = at(work.tooth, x, y);
      if (label == 0 || value == 0) continue;
      const int64_t c = sums[label];
      value = c < 5 ? 0 : static_cast<uint8_t>(std::min<int64_t>(255, (scale * value * c) >> 16));
    }
  }
}

void polygon_filter(ToothWork& work, const Point* mouth) {
  int32_t sizes[256] = {};
  // Labels are made anew because edge_contrast may have cleared pixels and so changed the regions.
  // At 127 regions the filter gives up and keeps them all.
  const int32_t regions = label_regions(work, 127, sizes);
  if (regions < 0) return;
  int32_t outside[256] = {};
  const Point p[4] = {mouth[0], mouth[1], mouth[2], mouth[3]};
  // The corners must come in the order left, top, right, bottom. Going round that way makes the
  // cross product below negative outside an edge; the reverse order would turn inside and outside
  // round.
  const int edges[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
  for (int32_t y = 0; y < work.labels.height; ++y) {
    for (int32_t x = 0; x < work.labels.width; ++x) {
      const int32_t label = at(work.labels, x, y);
      if (label == 0) continue;
      for (const auto& edge : edges) {
        const Point a = p[edge[0]];
        const Point b = p[edge[1]];
        // Tolerates results down to -5, so pixels just across an edge still count as inside. For
        // the edge (0, 10) to (10, 0), the pixel (0, 0) gives -100 and is outside.
        if ((int64_t{b.x} - a.x) * (int64_t{y} - a.y) - (int64_t{b.y} - a.y) * (int64_t{x} - a.x) <
            -5) {
          ++outside[label];
          // One edge is enough; leaving here counts a pixel once even if it lies beyond two edges.
          break;
        }
      }
    }
  }
  for (int32_t label = 1; label <= regions; ++label) {
    // A region goes when its outside pixels reach half its size: 50 of 100 removes it, 49 does
    // not.
    if (int64_t{outside[label]} * 100 >= int64_t{sizes[label]} * 50) remove_label(work, label);
  }
}

// Returns the number of labelled pixels that kept a value.
int64_t luma_filter(ToothWork& work) {
  int64_t sums[256] = {};
  int64_t counts[256] = {};
  for (int32_t y = 0; y < work.tooth.height; ++y) {
    for (int32_t x = 0; x < work.tooth.width; ++x) {
      uint8_t& label = at(work.labels, x, y);
      uint8_t& value = at(work.tooth, x, y);
      if (label == 0 || value == 0) continue;
      // The colour view is addressed in bytes, three to a pixel with Y first, hence 3 * x.
      const int32_t luma = work.colour.at(3 * x, y);
      if (luma <= 32) {
        value = 0;
        label = 0;
        continue;
      }
      // Dim pixels lose their value to a ramp that rises with the square of the luma above 32:
      // luma 48 gives 4, luma 64 gives 16. This also pulls down the mean of their region.
      if (luma <= 64) value = static_cast<uint8_t>(((luma - 32) * (luma - 32)) >> 6);
      sums[label] += value;
      ++counts[label];
    }
  }
  int64_t total = 0;
  for (int32_t label = 1; label < 256; ++label) {
    if (counts[label] == 0 || sums[label] == 0) continue;
    sums[label] /= counts[label];
    total += counts[label];
  }
  for (int32_t y = 0; y < work.tooth.height; ++y) {
    for (int32_t x = 0; x < work.tooth.width; ++x) {
      const int32_t label = at(work.labels, x, y);
      // Pixels that still have a value take the mean of their region, so a region ends up with one
      // uniform strength before smoothing.
      if (label != 0 && at(work.tooth, x, y) != 0)
        at(work.tooth, x, y) = static_cast<uint8_t>(sums[label]);
    }
  }
  return total;
}

[[nodiscard]] int32_t finish_mask(MemHandle memory, Mask& tooth) {
  PL31MaskRange(&tooth);
  const Rect v = tooth.valid;
  // The work is limited to the used area plus 16 pixels a side, held inside the mask, so dilation
  // and smoothing have room to spread.
  const int32_t left = std::max(v.left - 16, 0);
  const int32_t top = std::max(v.top - 16, 0);
  const int32_t width = std::min(v.right + 16, tooth.width - 1) - left;
  const int32_t height = std::min(v.bottom + 16, tooth.height - 1) - top;
  if (width > 0 && height > 0) {
    // The view shares pixels and pitch with the tooth mask, so both steps work in place. valid is
    // measured again afterwards because they can widen the used area.
    Mask view{&at(tooth, left, top), tooth.pitch, width, height, {0, 0, width, height}};
    if (const int32_t code = dilate_mask(memory, view, view, 3)) return code;
    if (const int32_t code = PL31SmoothBlock(memory, view.data, view.pitch, kBlockU8, view.data,
                                             view.pitch, kBlockU8, width, height, 4)) {
      return code;
    }
  }
  PL31MaskRange(&tooth);
  return kOk;
}

}  // namespace

extern "C" {

int32_t _Random(int32_t x) {
  // Schrage's method for 48271 x mod 2147483647: as 48271 * 44488 + 3399 equals the modulus, both
  // products fit in 32 bits. A negative difference is brought back by adding the modulus once.
  int32_t next = 48271 * (x % 44488) - 3399 * (x / 44488);
  if (next < 0) next += 2147483647;
  return next;
}

int32_t _KMeans_Opti(MemHandle memory, const KMeansPoint* points, int32_t count, void*,
                     int32_t clusters, uint8_t* labels, int32_t iterations, int32_t epsilon,
                     int32_t* counts) {
  auto old = Buffer<uint8_t>::allocate(memory, std::max(count, 1));
  if (!old) return kErrOutOfMemory;
  // With nothing to separate, labels stay as passed in; a single point is counted under its
  // existing label, so the caller must have initialised it.
  if (count <= 1 || clusters <= 1) {
    for (int32_t k = 0; k < std::max(clusters, 0); ++k) counts[k] = 0;
    if (count == 1 && clusters >= 1) counts[labels[0] < clusters ? labels[0] : 0] = 1;
    return kOk;
  }
  // There are no more active clusters than points; counts of the remaining ones stay 0.
  const int32_t k = std::min(count, clusters);
  int32_t state = 1;
  for (int32_t i = 0; i < count; ++i) {
    state = _Random(state);
    labels[i] = static_cast<uint8_t>(state % k);
  }
  std::copy_n(labels, count, old.data());
  int64_t sums[256][3] = {};
  int64_t members[256] = {};
  KMeansPoint centres[256] = {};
  for (int32_t c = 0; c < clusters; ++c) counts[c] = 0;
  for (int32_t iteration = 0; iteration < iterations; ++iteration) {
    if (iteration == 0) {
      for (int32_t i = 0; i < count; ++i) {
        int64_t* s = sums[labels[i]];
        s[0] += points[i].x;
        s[1] += points[i].y;
        s[2] += points[i].z;
        ++members[labels[i]];
      }
    } else {
      int32_t changed = 0;
      for (int32_t i = 0; i < count; ++i) {
        // After the first pass, only points that changed cluster are moved between the sums. This
        // holds only while old contains the labels the sums were built from, which the copy after
        // this branch ensures.
        if (labels[i] == old[i]) continue;
        int64_t* from = sums[old[i]];
        int64_t* to = sums[labels[i]];
        from[0] -= points[i].x;
        from[1] -= points[i].y;
        from[2] -= points[i].z;
        to[0] += points[i].x;
        to[1] += points[i].y;
        to[2] += points[i].z;
        --members[old[i]];
        ++members[labels[i]];
        ++changed;
      }
      // Stops when fewer than 2 % of the points moved: of 1000 points, 19 end the loop and 20 do
      // not. counts then still has the figures of the pass before.
      if (int64_t{changed} * 100 < 2 * int64_t{count}) break;
    }
    std::copy_n(labels, count, old.data());
    int64_t shift = 0;
    for (int32_t c = 0; c < k; ++c) {
      KMeansPoint centre;
      if (members[c] > 0) {
        // A rounded mean through a 16-bit reciprocal: three members with sum 30 give 21845 * 30 +
        // 32768, shifted down to 10.
        const int64_t reciprocal = 65536 / members[c];
        auto mean = [&](int64_t sum) {
          return static_cast<int32_t>((reciprocal * sum + 32768) >> 16);
        };
        centre = {mean(sums[c][0]), mean(sums[c][1]), mean(sums[c][2])};
      } else {
        // An empty cluster is placed on a pseudo-random point, so it can win members in the
        // assignment below.
        state = _Random(state);
        centre = points[state % count];
      }
      if (iteration > 0) {
        shift = std::max(shift, square<int64_t>(centre.x - centres[c].x) +
                                    square<int64_t>(centre.y - centres[c].y) +
                                    square<int64_t>(centre.z - centres[c].z));
      }
      centres[c] = centre;
      counts[c] = static_cast<int32_t>(members[c]);
    }
    for (int32_t i = 0; i < count; ++i) {
      int64_t best = INT64_MAX;
      for (int32_t c = 0; c < k; ++c) {
        const int64_t d = square<int64_t>(points[i].x - centres[c].x) +
                          square<int64_t>(points[i].y - centres[c].y) +
                          square<int64_t>(points[i].z - centres[c].z);
        // The strict comparison gives a point at equal distances to the lower cluster number.
        if (d < best) {
          best = d;
          labels[i] = static_cast<uint8_t>(c);
        }
      }
    }
    // shift is a squared distance, so an epsilon of 2 stops once no centre moved by more than a
    // single step in one coordinate. The first pass has no earlier centres to compare with and is
    // exempt.
    if (iteration > 0 && shift < epsilon) break;
  }
  return kOk;
}

int32_t PL31TW_GetReduceScale(int32_t width, int32_t height) {
  const int64_t area = int64_t{width} * height;
  if (area < 32769) return 1;
  // Doubles the divisor until the reduced area fits in 32768 pixels: 1000 x 800 gives 200000 at 2,
  // 50000 at 4 and 12500 at 8, so the answer is 8.
  int32_t scale = 2;
  while (area / (int64_t{scale} * scale) > 32768) scale *= 2;
  return scale;
}

int32_t PL31TW_CropImage(SkinImage* image, Rect* rect) {
  rect->left = PL31ImgAlign(image->format, rect->left);
  rect->top = rect->top / 2 * 2;
  rect->right = rect->right / 2 * 2;
  rect->bottom = rect->bottom / 2 * 2;
  const int32_t code = PL31ImgOffset(image, rect->left, rect->top);
  if (code == kOk) {
    image->width = rect->right - rect->left;
    image->height = rect->bottom - rect->top;
  }
  return code;
}

int32_t PL31TW_ToothMask(MemHandle memory, const SkinImage* source, const Rect* face, int32_t roll,
                         void*, const Point* mouth, int32_t count, Mask* tooth) {
  const int32_t scale = PL31TW_GetReduceScale(face->width(), face->height());
  const int32_t code_of_roll = roll_code(roll);
  SkinImage crop = *source;
  PL31ImgChunky2Plannar(&crop);
  Rect aligned = *face;
  if (const int32_t code = PL31TW_CropImage(&crop, &aligned); code != kOk) return code;
  // An empty crop is no error. A mask not yet created keeps its null data, which whiten_teeth
  // takes as nothing to whiten.
  if (crop.width <= 0 || crop.height <= 0) return kOk;
  Point converted[4] = {};
  const int32_t points = mouth != nullptr ? std::min(count, 4) : 0;
  for (int32_t i = 0; i < points; ++i) {
    // Moves the corners into the reduced crop, measured from the rounded rectangle and not from
    // face: with left 100 and scale 4, x 180 becomes 20.
    converted[i] = {saturate<int32_t>((int64_t{mouth[i].x} - aligned.left) / scale),
                    saturate<int32_t>((int64_t{mouth[i].y} - aligned.top) / scale)};
  }
  const int32_t reduced_width = crop.width / scale;
  const int32_t reduced_height = crop.height / scale;
  if (reduced_width <= 0 || reduced_height <= 0) return kOk;
  if (tooth->data == nullptr && PL31MaskCreate(memory, tooth, reduced_width, reduced_height) != kOk)
    return kErrOutOfMemory;
  // A tooth mask that the caller made at another size is worked at that size, from the reduced
  // crop reduced again; one that the reduced crop cannot cover is refused.
  const int32_t width = tooth->width;
  const int32_t height = tooth->height;
  // How many times the reduced crop must shrink again to match the given mask: heights 160 and 80
  // give 2, and twice the mask's width must then fit in the reduced width.
  const int32_t again = height > 0 ? reduced_height / height : 0;
  if (width <= 0 || again < 1 || int64_t{width} * again > reduced_width) return kErrSizeMismatch;
  SkinImage reduced{};
  SkinImage colour{};
  Mask face_mask{};
  Mask mouth_mask{};
  ToothWork work{memory, *tooth, {}, {}, {}, {}};
  SkinImage hue_image{};
  // Runs on every return from here on, so the structs it releases are zeroed before it is set up.
  // The tooth mask is not among them: it stays with the caller, even after a failure.
  ScopeExit release([&] {
    PL31ImgRelease(memory, &reduced);
    PL31ImgRelease(memory, &colour);
    PL31ImgRelease(memory, &hue_image);
    PL31MaskRelease(memory, &face_mask);
    PL31MaskRelease(memory, &mouth_mask);
    PL31MaskRelease(memory, &work.labels);
  });
  if (PL31ImgCreate(memory, &reduced, kSkinYuv, reduced_width, reduced_height) != kOk ||
      PL31MaskCreate(memory, &face_mask, reduced_width, reduced_height) != kOk) {
    return kErrOutOfMemory;
  }
  PL31ReduceImage(&crop, &reduced, scale, scale);
  const Rect whole{0, 0, reduced_width, reduced_height};
  // Only running out of memory ends the face: a face without skin-coloured samples keeps the mask
  // as the colour model left it.
  if (PL31FaceMaskFromFaceRectEx(memory, nullptr, &reduced, &whole, 1, &roll, nullptr, 1, 1,
                                 &face_mask, nullptr, 0) == kErrOutOfMemory) {
    return kErrOutOfMemory;
  }
  const SkinImage* colour_image = &reduced;
  if (height != reduced_height) {
    if (PL31ImgCreate(memory, &colour, kSkinYuv, width, height) != kOk) return kErrOutOfMemory;
    PL31ReduceImage(&reduced, &colour, again, again);
    colour_image = &colour;
  }
  if (PL31ImgCreate(memory, &hue_image, kSkinGray, width, height) != kOk ||
      PL31MaskCreate(memory, &work.labels, width, height) != kOk ||
      PL31MaskCreate(memory, &mouth_mask, width, height) != kOk) {
    return kErrOutOfMemory;
  }
  work.tooth = *tooth;
  work.colour = single_buffer(*colour_image);
  work.colour.width = 3 * width;
  PL31YUVIMG2Hue(colour_image->plane[0], colour_image->pitch[0], hue_image.plane[0],
                 hue_image.pitch[0], width, height);
  work.hue = single_buffer(hue_image);
  // The caller's mask may hold earlier content, so it is cleared before any stage or early return
  // relies on it.
  PL31MaskSet(tooth, 0);
  PL31MaskSet(&work.labels, 0);
  PL31MaskSet(&mouth_mask, 0);
  if (const int32_t code =
          PL31TW_GetMouthMask(memory, &hue_image, &face_mask, code_of_roll,
                              points > 0 ? converted : nullptr, points, &mouth_mask);
      code != kOk) {
    return code;
  }
  const Rect mouth_rect = mouth_mask.valid;
  if (mouth_rect.empty()) {
    PL31MaskRange(tooth);
    return kOk;
  }
  // Half the mouth's height sets the top-hat window: a mouth 20 rows high is compared with the
  // mean of 20 x 20 pixels.
  const int32_t e = (mouth_rect.bottom - mouth_rect.top) / 2;
  if (e == 0) return kSkinFailed;
  // Rounds up to a multiple of 4 greater than width, as the sum table needs one column more than
  // the image: 120 and 123 both give 124, and 124 gives 128.
  const int32_t stride = (width + 4) & ~3;
  auto sums = Buffer<uint32_t>::allocate(memory, int64_t{stride} * (height + 1));
  work.stack = Buffer<StackPoint<int32_t>>::allocate(memory, int64_t{width} * height);
  if (!sums || !work.stack) return kErrOutOfMemory;
  PL31Integral_UINT32(hue_image.plane[0], hue_image.pitch[0], kBlockU8, sums.data(), nullptr,
                      stride, width, height);
  local_top_hat(work.hue, sums.data(), stride, e, work.tooth);
  if (const int32_t code = cluster(work, mouth_rect); code != kOk) return code;
  // The top-hat covered the whole crop and the clustering the mouth's bounding box, so pixels
  // outside the mouth itself are cleared before regions are labelled.
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (at(mouth_mask, x, y) == 0) at(work.tooth, x, y) = 0;
    }
  }
  size_filter(work);
  edge_contrast(work);
  // Needs the four corners in order. With fewer, luma_filter goes on with the labels from
  // size_filter.
  if (points == 4) polygon_filter(work, converted);
  const int64_t total = luma_filter(work);
  // Weak values are cut at 72 when labelled pixels make up at least 17 in 1024 of the mask, 544 of
  // 32768 for instance. Smaller finds keep all their values.
  if (total * 1024 / (int64_t{width} * height) > 16) {
    PL31ImgThresh(tooth->data, tooth->pitch, tooth->data, tooth->pitch, width, height, 72,
                  kThreshKeepAbove);
  }
  return finish_mask(memory, *tooth);
}

int32_t QPL_SetTeethWhiteningLevel(SkinEngine* engine, int32_t level) {
  return set_level(engine, &SkinLevels::teeth_whitening, level);
}

}  // extern "C"

namespace {

// The teeth of each face whitened at `level`.
int32_t whiten_teeth(const SkinEngine& engine, const SkinImage& from, SkinImage& to,
                     int32_t level) {
  const MemHandle memory = engine.memory;
  const int32_t faces = engine.face_count;
  auto mouths = Buffer<Point>::zeroed(memory, int64_t{std::max(faces, 1)} * 4);
  auto counts = Buffer<int32_t>::zeroed(memory, std::max(faces, 1));
  if (!mouths || !counts) return kErrOutOfMemory;
  if (engine.outlines == nullptr) return kSkinNoLandmarks;
  // Landmarks of all faces are read before the first one is whitened, so an unsupported outline
  // fails the call before this function changes a pixel.
  for (int32_t i = 0; i < faces; ++i) {
    const OutlineEntry& outline = engine.outlines[i];
    // This order, left, top, right, bottom, is the one polygon_filter depends on.
    static constexpr int k95[4] = {kMouthLeft, kUpperLipTop, kMouthRight, kLowerLipBottom};
    static constexpr std::array<int, 4> k16 = places_in(kKeyPointSlots, k95);
    static constexpr std::array<int, 2> k4 = places_in(kCornerSlots, {kMouthLeft, kMouthRight});
    const int* slots = outline.count == kLandmarkCount   ? k95
                       : outline.count == kKeyPointCount ? k16.data()
                       : outline.count == kCornerCount   ? k4.data()
                                                         : nullptr;
    if (slots == nullptr || outline.points == nullptr) return kSkinUnsupportedLandmarks;
    counts[i] = outline.count == kCornerCount ? 2 : 4;
    for (int32_t k = 0; k < counts[i]; ++k) mouths[i * 4 + k] = outline.points[slots[k]];
  }
  int32_t result = kOk;
  for (int32_t i = 0; i < faces && result == kOk; ++i) {
    const Point* mouth = mouths.data() + i * 4;
    // The right corner is the third point when four are known and the second when there are two.
    const int32_t roll = engine.rolls != nullptr
                             ? engine.rolls[i]
                             : roll_from_corners(mouth[0], mouth[counts[i] == 4 ? 2 : 1]);
    const Rect face = clip_to_image(engine.rects[i], from);
    Mask tooth{};
    result = PL31TW_ToothMask(memory, &from, &face, roll, nullptr, mouth, counts[i], &tooth);
    if (result == kOk && tooth.data != nullptr)
      result = PL31TW_ToothWhite(&to, &face, &tooth, level);
    // The mask is released in every round, also after a failure, since PL31TW_ToothMask may have
    // created it before failing.
    PL31MaskRelease(memory, &tooth);
  }
  // Finding no skin ends the loop but is not reported as a failure of the effect.
  return result == kSkinNoSkin ? kOk : result;
}

}  // namespace

extern "C" {

int32_t QPL_Teeth_Whitening(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                            void*) {
  return run_effect(engine, source, destination, &SkinLevels::teeth_whitening, whiten_teeth);
}

}  // extern "C"
}  // namespace quarnel
