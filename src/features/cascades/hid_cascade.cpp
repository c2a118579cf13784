/*
 * Unpacks a packed table of boosted rectangle stumps into one zeroed block, binds it to integral
 * images at a chosen scale, and classifies windows with integer arithmetic. The calls go in order:
 * load, bind, run for as many windows as wanted, then release. Binding turns each rectangle into
 * four corner pointers and a weight, so that running a window only adds one offset to them.
 * Feature values and the window's deviation term both carry a factor of 2^20, which lets a stump
 * compare them directly.
 */
#include "features/cascades/hid_cascade.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "base/resize/zoom.h"

namespace quarnel {
namespace {

constexpr size_t kPart = 8;  // Every part of the unpacked layout starts 8-byte aligned.

// Rounds up to the next multiple of 8, which works because kPart is a power of two: 4 gives 8, 16
// stays 16, 17 gives 24.
constexpr size_t part(size_t bytes) { return (bytes + kPart - 1) & ~(kPart - 1); }

// Bytes of one unpacked stump and its parts.
constexpr size_t kClassifierBytes = part(sizeof(HidClassifier)) + part(16) + part(4) + part(4) +
                                    part(4) + part(sizeof(HidFeatureRecord)) +
                                    part(sizeof(HidFeature));
constexpr int32_t kMaxStumps = 1 << 16;

// Byte offsets in the packed table: its head {size word, stages, window width, window height},
// the stage head {stumps, threshold} and a stump {alpha[2], left,
// right, threshold, tilted, rectangle count} before its rectangles of 5 bytes.
constexpr int32_t kTableStages = 4, kTableWidth = 5, kTableHeight = 6, kTableHead = 7;
constexpr int32_t kStageHead = 12;
constexpr int32_t kStumpLeft = 16, kStumpRight = 17, kStumpThreshold = 18, kStumpTilted = 22,
                  kStumpRects = 23, kStumpHead = 24, kRectBytes = 5;

// A byte of the table read as two's complement.
constexpr int32_t signed_byte(uint8_t byte) { return byte < 128 ? byte : byte - 256; }

// Walks the packed stages; the unpacked size, or 0 for a malformed table.
size_t unpacked_size(const uint8_t* table) {
  const int32_t stages = table[kTableStages];
  // Binding takes 2 off each window side for the variance window, so a side below 3 would leave it
  // empty.
  if (stages < 1 || table[kTableWidth] < 3 || table[kTableHeight] < 3) return 0;
  const uint8_t* at = table + kTableHead;
  // This total has to match how far the loader advances `place`; a change to the block's layout
  // must be made in both.
  size_t bytes = part(sizeof(HidCascade)) + stages * part(sizeof(HidStage));
  for (int32_t stage = 0; stage < stages; ++stage) {
    const int32_t count = load<int32_t>(at);
    if (count < 1 || count > kMaxStumps) return 0;
    at += kStageHead;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t rects = at[kStumpRects];
      if (rects < 2 || rects > 3) return 0;
      // Stumps vary in length, 34 bytes with two rectangles and 39 with three, so the walk can't
      // jump to a stage without passing the stumps before it.
      at += kStumpHead + kRectBytes * rects;
    }
    // A stump takes the same unpacked space with two rectangles as with three.
    bytes += static_cast<size_t>(count) * kClassifierBytes;
  }
  return bytes;
}

// R(v) = (C v + 512) >> 10 with C = floor(1024 s).
int32_t scaled(int32_t factor, int32_t value) { return zoom_q10(value, factor); }

// Corners come as top left, top right, bottom left, bottom right. Unsigned arithmetic wraps modulo
// 2^32, so the result stays right even when entries of the integral image have wrapped, provided
// the rectangle's own sum fits 32 bits.
int32_t rect_sum(const int32_t* p0, const int32_t* p1, const int32_t* p2, const int32_t* p3,
                 int32_t offset) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(p0[offset]) - static_cast<uint32_t>(p1[offset]) -
      static_cast<uint32_t>(p2[offset]) + static_cast<uint32_t>(p3[offset]));
}

}  // namespace

int64_t hid_window_deviation(const HidCascade& cascade, int32_t offset) {
  const int32_t* const* s = cascade.sumCorners;
  const int32_t* const* q = cascade.squareSumCorners;
  const int64_t sum = rect_sum(s[0], s[1], s[2], s[3], offset);
  const auto square = static_cast<int64_t>(rect_sum(q[0], q[1], q[2], q[3], offset));
  // Area times the sum of squares minus the squared sum is area^2 times the variance, which avoids
  // a division here.
  const int64_t variance = static_cast<int64_t>(static_cast<uint64_t>(cascade.area * square) -
                                                static_cast<uint64_t>(sum * sum));
  // The shift by 16 becomes a factor of 2^8 after the root, and the later shift by 12 brings it to
  // 2^20. With area 100 and a variance of 1, the term is 10000, shifted 655360000, its root 25600,
  // and (25600 << 12) / 100 = 1048576 = 2^20.
  const auto shifted = static_cast<uint64_t>(variance) << 16;
  const auto high = static_cast<int32_t>(shifted >> 32);
  const auto low = static_cast<uint32_t>(shifted);
  // The low 16 bits are zero after the shift, so with `high` at 0 the second test matches only
  // `low` equal to 0. The area test keeps the division below from dividing by zero.
  if (high < 0 || (high == 0 && low <= 9999) || cascade.area <= 0) return -1;
  const uint32_t deviation = qmfb_qfSqrt64(low, static_cast<uint32_t>(high));
  return static_cast<int32_t>(static_cast<uint32_t>((int64_t{deviation} << 12) / cascade.area));
}

int64_t hid_stage_sum(const HidStage& stage, int32_t offset, int32_t deviation) {
  int64_t sum = 0;
  // A stage without three-rectangle stumps never looks at the third slot; in a mixed stage the
  // null `p0` ends the loop instead.
  const int32_t rects_read = stage.twoRectsOnly ? 2 : 3;
  for (int32_t i = 0; i < stage.classifierCount; ++i) {
    const HidClassifier& classifier = stage.classifiers[i];
    const HidFeature& feature = *classifier.hidFeature;
    uint32_t value = 0;
    for (int32_t k = 0; k < rects_read; ++k) {
      const HidScaledRect& rect = feature.rects[k];
      if (!rect.p0) break;
      value += static_cast<uint32_t>(rect.weight) *
               static_cast<uint32_t>(rect_sum(rect.p0, rect.p1, rect.p2, rect.p3, offset));
    }
    // The threshold is a Q31 fraction of the deviation, so the shift leaves the comparand in the
    // feature value's 2^20 units: deviation 2^20 with threshold 2^30 (one half) gives 2^19. A
    // value equal to the comparand takes alpha[1].
    const auto comparand = static_cast<int32_t>((int64_t{deviation} * *classifier.threshold) >> 31);
    sum += classifier.alpha[static_cast<int32_t>(value) < comparand ? 0 : 1];
  }
  return sum;
}

extern "C" {

// Works in two passes: unpacked_size checks the counts and measures, then the same walk fills the
// block. Returns null for a null or malformed table, an oversized one, or a failed allocation. The
// result can't run until images are bound, since its corner pointers are still null.
HidCascade* qmfb_LoadHidCascade(MemHandle memory, const uint8_t* table) {
  if (!table) return nullptr;
  const size_t bytes = unpacked_size(table);
  // The 1 GiB cap also keeps the cast to 32 bits below exact.
  if (bytes == 0 || bytes > (1u << 30)) return nullptr;
  auto* block = static_cast<uint8_t*>(qfAlloc(static_cast<uint32_t>(bytes), memory));
  if (!block) return nullptr;
  // Later code relies on these zeros: a third rectangle of width 0 tells the binder that the stump
  // has only two.
  std::memset(block, 0, bytes);
  auto* cascade = reinterpret_cast<HidCascade*>(block);
  cascade->marker = kHidMarker;
  cascade->stageCount = table[kTableStages];
  cascade->flags[0] = 1;
  cascade->windowWidth = cascade->scaledWidth = table[kTableWidth];
  cascade->windowHeight = cascade->scaledHeight = table[kTableHeight];
  cascade->scale = 1.0;
  uint8_t* place = block + part(sizeof(HidCascade));
  cascade->stages = reinterpret_cast<HidStage*>(place);
  place += cascade->stageCount * part(sizeof(HidStage));
  const uint8_t* at = table + kTableHead;
  for (int32_t s = 0; s < cascade->stageCount; ++s) {
    HidStage& stage = cascade->stages[s];
    stage.classifierCount = load<int32_t>(at);
    stage.threshold = load<int64_t>(at + 4);
    stage.twoRectsOnly = 1;
    at += kStageHead;
    stage.classifiers = reinterpret_cast<HidClassifier*>(place);
    // The stage's classifier array comes first and stays contiguous for indexing; `place` then
    // points at the parts of its first stump.
    place += stage.classifierCount * part(sizeof(HidClassifier));
    for (int32_t i = 0; i < stage.classifierCount; ++i) {
      HidClassifier& classifier = stage.classifiers[i];
      classifier.nodeCount = 1;
      classifier.alpha = reinterpret_cast<int64_t*>(place);
      classifier.left = reinterpret_cast<int32_t*>(place + part(16));
      classifier.right = reinterpret_cast<int32_t*>(place + part(16) + part(4));
      classifier.threshold = reinterpret_cast<int32_t*>(place + part(16) + 2 * part(4));
      classifier.feature = reinterpret_cast<HidFeatureRecord*>(place + part(16) + 3 * part(4));
      classifier.hidFeature = reinterpret_cast<HidFeature*>(place + part(16) + 3 * part(4) +
                                                            part(sizeof(HidFeatureRecord)));
      // kClassifierBytes includes the HidClassifier itself, already reserved with the array, so
      // only the parts are stepped over here.
      place += kClassifierBytes - part(sizeof(HidClassifier));
      classifier.alpha[0] = load<int64_t>(at);
      classifier.alpha[1] = load<int64_t>(at + 8);
      *classifier.left = signed_byte(at[kStumpLeft]);
      *classifier.right = signed_byte(at[kStumpRight]);
      *classifier.threshold = load<int32_t>(at + kStumpThreshold);
      classifier.feature->tilted = at[kStumpTilted];
      const int32_t rects = at[kStumpRects];
      for (int32_t k = 0; k < rects; ++k) {
        const uint8_t* r = at + kStumpHead + kRectBytes * k;
        // The weight comes first in the packed rectangle but last in HidRect.
        classifier.feature->rects[k] = {r[1], r[2], r[3], r[4], signed_byte(r[0])};
      }
      if (rects != 2) stage.twoRectsOnly = 0;
      at += kStumpHead + kRectBytes * rects;
    }
  }
  return cascade;
}

// Stages, stumps and features live inside the cascade's block, so one free releases them together.
// A block without the marker is left alone.
void qmfb_qfReleaseHidHaarClassifierCascade(HidCascade** cascade, MemHandle memory) {
  if (!cascade || !*cascade || (*cascade)->marker != kHidMarker) return;
  qfFree(reinterpret_cast<void**>(cascade), memory);
}

void qmfb_qfSetImagesForHidHaarClassifierCascade(HidCascade* cascade, const void* sum,
                                                 const void* square_sum, int32_t start_stage,
                                                 double scale) {
  if (!cascade || scale <= 0) return;
  QfMat sum_view, square_view;
  // Both images are checked before the cascade is touched, so a failed call keeps the previous
  // binding. The corner pointers set below point into the image data, which must stay in place
  // while windows are run.
  if (!qfGetMat(sum, &sum_view, nullptr) || !qfGetMat(square_sum, &square_view, nullptr)) return;
  cascade->sumHeader = cascade->tiltedHeader = sum_view;
  cascade->squareSumHeader = square_view;
  cascade->scale = scale;
  cascade->scaledWidth = static_cast<int32_t>(std::floor(cascade->windowWidth * scale + 0.5));
  cascade->scaledHeight = static_cast<int32_t>(std::floor(cascade->windowHeight * scale + 0.5));
  // The variance window is the detection window inset by about one scaled pixel. For a width of 20
  // at scale 1.2, scaledWidth is 24, the margin 1 and the inner width 22.
  const auto margin = static_cast<int32_t>(std::floor(scale + 0.5));
  const auto window_width =
      static_cast<int32_t>(std::floor((cascade->windowWidth - 2) * scale + 0.5));
  const auto window_height =
      static_cast<int32_t>(std::floor((cascade->windowHeight - 2) * scale + 0.5));
  cascade->area = int64_t{window_width} * window_height;
  const ptrdiff_t sum_row = sum_view.step / 4, square_row = square_view.step / 4;
  const auto* sums = reinterpret_cast<const int32_t*>(sum_view.data);
  const auto* squares = reinterpret_cast<const int32_t*>(square_view.data);
  // Same corner order as rect_sum expects.
  const ptrdiff_t corners[4][2] = {{margin, margin},
                                   {margin + window_width, margin},
                                   {margin, margin + window_height},
                                   {margin + window_width, margin + window_height}};
  for (int32_t c = 0; c < 4; ++c) {
    cascade->sumCorners[c] = sums + corners[c][1] * sum_row + corners[c][0];
    cascade->squareSumCorners[c] = squares + corners[c][1] * square_row + corners[c][0];
  }
  // At area 1, twice 2^62 would overflow the 64-bit products below. The features keep whatever
  // binding they had.
  if (cascade->area < 4) return;
  // The constant is 2^62, so after the shift by 42 `two` and `three` are 2 and 3 times 2^20 /
  // area, rounded. An area of 484 gives 4333 and 6499.
  const auto unit = static_cast<int64_t>(4611686018427387904.0 * (1.0 / cascade->area));
  const int64_t two = (2 * unit + (int64_t{1} << 41)) >> 42;
  const int64_t three = (3 * unit + (int64_t{1} << 41)) >> 42;
  const auto factor = static_cast<int32_t>(std::floor(scale * 1024));
  // Stages before `start_stage` keep their earlier corners and weights.
  for (int32_t s = start_stage < 0 ? 0 : start_stage; s < cascade->stageCount; ++s) {
    const HidStage& stage = cascade->stages[s];
    for (int32_t i = 0; i < stage.classifierCount; ++i) {
      const HidFeatureRecord& feature = *stage.classifiers[i].feature;
      HidFeature& bound = *stage.classifiers[i].hidFeature;
      const int32_t rects = feature.rects[2].width ? 3 : 2;
      int64_t first_area = 0, weighted = 0;
      for (int32_t k = 0; k < 3; ++k) {
        HidScaledRect& out = bound.rects[k];
        if (k >= rects) {
          out = {};
          continue;
        }
        const HidRect& rect = feature.rects[k];
        const int32_t width = scaled(factor, rect.width), height = scaled(factor, rect.height);
        const int32_t* p0 = sums + scaled(factor, rect.y) * sum_row + scaled(factor, rect.x);
        out = {p0, p0 + width, p0 + height * sum_row, p0 + height * sum_row + width, 0};
        const int64_t area = int64_t{width} * height;
        if (k == 0) {
          first_area = area;
        } else {
          // A packed weight other than 2 is treated as 3.
          out.weight = static_cast<int32_t>(rect.weight == 2 ? two : three);
          weighted += area * out.weight;
        }
      }
      // The first weight is derived, not read from the table: it cancels the others so that a flat
      // region responds with nearly zero despite rounded sizes. With areas 144 and 72 and weight
      // 4333, it is (72 - 311976) / 144 = -2166.
      bound.rects[0].weight =
          first_area > 0 ? static_cast<int32_t>(((first_area >> 1) - weighted) / first_area) : 0;
    }
  }
}

// Only 1 means the window passed. A failure returns the negated stage index, so stage 0 gives 0,
// and -1 stands for stage 1 as well as for a null cascade or no variance. The scaled window at (x,
// y) must lie inside the bound images, as no bounds are checked here.
int32_t qmfb_qfRunHidHaarClassifierCascade(const HidCascade* cascade, int32_t x, int32_t y,
                                           int32_t start_stage) {
  if (!cascade) return -1;
  const int32_t offset = x + y * (cascade->sumHeader.step / 4);
  const int64_t deviation = hid_window_deviation(*cascade, offset);
  // A window without variance fails even with no stage left to run.
  if (deviation < 0) return -1;
  for (int32_t t = start_stage < 0 ? 0 : start_stage; t < cascade->stageCount; ++t) {
    const HidStage& stage = cascade->stages[t];
    if (hid_stage_sum(stage, offset, static_cast<int32_t>(deviation)) <
        stage.threshold + kHidStageMargin)
      return -t;
  }
  return 1;
}

// Two bits of the argument at a time from the top, with a 32-bit remainder: exact up to about
// 2^60, one short for some larger arguments.
uint32_t qmfb_qfSqrt64(uint32_t low, uint32_t high) {
  uint32_t root = 0, trial = 0, remainder = 0;
  const uint64_t value = (uint64_t{high} << 32) | low;
  for (int32_t group = 31; group >= 0; --group) {
    // `trial` is kept at twice the root, so after this shift the next root bit is 1 exactly when
    // the remainder reaches trial + 1. For 10, the last two groups give root 1 with remainder 1,
    // then root 3 with remainder 1.
    trial <<= 1;
    remainder = (remainder << 2) | static_cast<uint32_t>((value >> (2 * group)) & 3);
    root <<= 1;
    if (trial < remainder) {
      root |= 1;
      remainder -= trial + 1;
      trial += 2;
    }
  }
  return root;
}

}  // extern "C"
}  // namespace quarnel
