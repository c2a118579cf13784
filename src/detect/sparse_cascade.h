// Sparse pixel cascades: the detector's first, fast test of every 20 x 20 window.
//
// A weak classifier compares the sum of k cells with the sum of k others (k = 1..4); a cell is the
// mean of a 1, 2, 4 or 8 pixel square of the window, read as one pixel of the image stack (the
// level image followed by its 2 x 2, 4 x 4 and 8 x 8 cell-mean images). The difference is scaled
// by the window's inverse standard deviation, mapped to one of 48 bins and looked up; a stage
// passes when the sum of its lookups exceeds its threshold. Loading turns a compiled-in table into
// a runtime cascade; binding turns every cell into byte offsets into the image stack for each of
// four window rotations, so that a window test is additions and table lookups alone.
//
// Table (little-endian int32 words): {unused, stages, window width, window height}, then per stage
// {weak count, threshold, count of each kind 1..4, feature words, {bias, scale} per weak, 48 int16
// lookups per weak}. A mirrored table carries no bias, scale or lookups and borrows its parent's.
#pragma once

#include <cstdint>

#include "base/containers/qf_held.h"
#include "base/containers/qf_memory.h"

namespace quarnel {

inline constexpr int32_t kSparseWindow = 20;
inline constexpr int32_t kHalfWindow = kSparseWindow / 2;
inline constexpr int32_t kSparseBins = 48;
inline constexpr int32_t kSparseKinds = 4;
inline constexpr int32_t kSparseTableHeader = 16;
inline constexpr int32_t kSparseStageHeader = 24;
// Bytes that follow a stage's feature words per weak classifier: bias and scale, then lookups.
inline constexpr int32_t kSparseWeakTail = 8 + 2 * kSparseBins;
// The detector's position code is x + 512 y, also the element index in its integrals.
inline constexpr int32_t kDetectorRow = 512;
inline constexpr int32_t kTrackerRow = 256;

// A cascade's answer at one window, sparse or LUT Haar: kCascadePassed with the score written,
// kCascadeFlat for a window without variance, or -k when stage k fails (so a first-stage failure
// is 0 as well).
inline constexpr int32_t kCascadePassed = 1;
inline constexpr int32_t kCascadeFlat = 0;

struct SparseStage {
  int32_t threshold;
  int32_t nWeak;
  const uint32_t* features;  // In the table.
  int32_t count[kSparseKinds];
  int32_t* offsets[8];        // Variant v: rotation v % 4 of image set 1 + v / 4.
  const uint8_t* bias_scale;  // {int32 bias, int32 scale} per weak, in the table or the parent's.
  const uint8_t* lookup;      // 48 int16 per weak.
};

struct SparseCascade {
  int32_t stage_count;
  int32_t scale_count;
  int32_t window_width;
  int32_t window_height;
  int32_t* window_areas;
  SparseStage* stages;
  QfMat first_integral;
  QfMat square_integral;
  QfMat third_integral;
  QfImage* image_set1[4];
  QfImage* image_set2[4];
  const uint8_t* square_corners[4];  // Top-left, top-right, bottom-left, bottom-right.
  const uint16_t* first_corners[4];
  const uint16_t* third_corners[4];
};

// A scan position: the window's code and its inverse standard deviation.
struct SparsePosition {
  int32_t code;
  int32_t inv_deviation;
};

// Words of a stage's features: kind k owns k words.
constexpr int32_t stage_feature_words(const int32_t count[kSparseKinds]) {
  return count[0] + 2 * count[1] + 3 * count[2] + 4 * count[3];
}

// A pixel code: bits 0-4 x, 5-9 y, 10-15 level k of a 2^k cell.
struct SparseCell {
  int32_t x;
  int32_t y;
  int32_t level;
};
constexpr SparseCell decode_cell(uint32_t code) {
  return {static_cast<int32_t>(code & 31), static_cast<int32_t>(code >> 5 & 31),
          static_cast<int32_t>(code >> 10 & 63)};
}
constexpr uint32_t encode_cell(SparseCell cell) {
  return static_cast<uint32_t>(cell.x | cell.y << 5 | cell.level << 10);
}
// How a cascade's window is laid over an image of each orientation: the orientation code
// (kOrientUpright, kOrient90, kOrient270, kOrient180) less one.
enum WindowTurn : int32_t {
  kTurnUpright = 0,
  kTurn90 = kOrient90 - kOrientUpright,
  kTurn270 = kOrient270 - kOrientUpright,
  kTurn180 = kOrient180 - kOrientUpright,
};
constexpr int32_t turn_of(int32_t orientation) { return (orientation - kOrientUpright) & 3; }

// Where a window cell lies under turn 0..3 of a window `width` wide.
constexpr SparseCell rotate_cell(SparseCell cell, int32_t rotation, int32_t width) {
  const int32_t far = width - (1 << cell.level);
  switch (rotation & 3) {
    case kTurn90:
      return {cell.y, far - cell.x, cell.level};
    case kTurn270:
      return {far - cell.y, cell.x, cell.level};
    case kTurn180:
      return {far - cell.x, far - cell.y, cell.level};
    default:
      return cell;
  }
}
// The horizontal mirror of a cell, as mirrored tables store it.
constexpr SparseCell mirror_cell(SparseCell cell, int32_t width) {
  return {width - (1 << cell.level) - cell.x, cell.y, cell.level};
}

// A weak classifier's bin: v = (bias + inv D) >> 14, bin = (scale v + 2^20) >> 21, in 32-bit
// wrapping products with arithmetic shifts. A bin outside 0..47 is the nearest end bin.
inline int32_t sparse_bin(int32_t bias, int32_t scale, int32_t inv_deviation, int32_t difference) {
  const auto product = static_cast<uint32_t>(inv_deviation) * static_cast<uint32_t>(difference);
  const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(bias) + product) >> 14;
  const int32_t bin = static_cast<int32_t>(
                          static_cast<uint32_t>(scale) * static_cast<uint32_t>(value) + 1048576u) >>
                      21;
  return bin < 0 ? 0 : (bin >= kSparseBins ? kSparseBins - 1 : bin);
}

// The difference of a kind-k classifier whose 2k cell values are given in word order.
inline int32_t sparse_difference(int32_t kind, const int32_t* cells) {
  int32_t positive = 0;
  int32_t negative = 0;
  for (int32_t i = 0; i < kind; ++i) positive += cells[i];
  for (int32_t i = kind; i < 2 * kind; ++i) negative += cells[i];
  return positive - negative;
}

// The variance window of a window at `scale`, which both cascade kinds normalise by: its corner
// `border` pixels in from the window's, and its sides the integer parts of (side - 2) scale + 0.5.
struct VarianceWindow {
  int32_t border;
  int32_t width;
  int32_t height;
};
VarianceWindow variance_window(int32_t window_width, int32_t window_height, double scale);
// Fills `areas[count - 1 - i]` with the variance window's area at scale 1.2^i, the scale made by
// repeated multiplication.
void fill_window_areas(int32_t* areas, int32_t count, int32_t window_width, int32_t window_height);

// The inverse standard deviation of a window from its sum (two halves read from 16-bit sums) and
// square sum over `area` pixels.
int32_t sparse_inv_deviation(uint32_t sum, uint64_t square_sum, int32_t area);

// Total table bytes that `table` spans when parsed (0 when `size` is too short).
int32_t sparse_table_bytes(const uint8_t* table, int32_t size, bool mirrored);

extern "C" {

SparseCascade* fpqf_LoadLUTHidSparseCascade(MemHandle memory, const SparseCascade* parent,
                                            const uint8_t* table, int32_t scale_count);
void qfInitialSparseCascade_32shift(SparseCascade* cascade, const QfImage* first,
                                    const QfImage* square, const QfImage* third,
                                    QfImage* const images[4]);
void fpqf_InitialSparseCascade(SparseCascade* cascade, const QfImage* first, const QfImage* square,
                               const QfImage* third, QfImage* const set1[4],
                               QfImage* const set2[4]);
void qfSetImagesForSparseClassifierCascade(SparseCascade* cascade, int32_t unused, double scale);
void fpqf_ComputeSparseInvVar_32shift(SparseCascade* cascade, int32_t area_index,
                                      SparsePosition* positions, int32_t count);
void fpqf_ComputeSparseInvVar(SparseCascade* cascade, int32_t area_index, SparsePosition* positions,
                              int32_t count);
int32_t runSparseClassifier_32shift(const SparseCascade* cascade, const SparsePosition* position,
                                    int32_t rotation, int32_t* score, int32_t first_stage);
int32_t fpqf_runSparseClassifier(const SparseCascade* cascade, const SparsePosition* position,
                                 int32_t rotation, int32_t* score, int32_t first_stage);
int32_t fpqf_qfRunLUTSparseClassifierCascade(const SparseCascade* cascade, int32_t x, int32_t y,
                                             int32_t rotation, int32_t* score);
int32_t fpqf_qfRunLUTSparseClassifierCascade_32shift(const SparseCascade* cascade, int32_t x,
                                                     int32_t y, int32_t rotation, int32_t* score);
int32_t fpqf_qfSparseStageSum(const SparseStage* stage, const int32_t* packed,
                              int32_t inv_deviation, const uint8_t* origin);

// Frees every block the loader allocated for `*cascade` except those that lie inside the
// caller's buffer [region, region + region_bytes) (none when `region` is null), and sets the
// pointer to null.
void FDReleaseSparseCascade(MemHandle memory, SparseCascade** cascade, const void* region,
                            int32_t region_bytes);

}  // extern "C"

inline void release_sparse_cascade(MemHandle memory, SparseCascade** cascade) {
  FDReleaseSparseCascade(memory, cascade, nullptr, 0);
}

// A loaded sparse cascade, released with every block the loader took.
using SparseHeld = QfHeld<SparseCascade, release_sparse_cascade>;

}  // namespace quarnel
