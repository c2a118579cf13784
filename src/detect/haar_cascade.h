// LUT Haar cascades: the fine verification's second opinion on every new face.
//
// A weak classifier takes a weighted sum of up to four rectangle sums of the verification patch's
// integral (one of eleven shapes, the feature kinds), scales it by the window's inverse standard
// deviation and looks it up in 48 bins, as the sparse cascades do. Tables give rectangles for the
// 20 x 20 base window; initialisation scales them to five window sizes (1.2^4 down to 1) and turns
// them for the four image orientations, once, so that a window test is loads and additions.
//
// Table (little-endian int32): {size word, stages, 20, 20}, then per stage a 52-byte header
// {weak count, counts of kinds 0..10, threshold}, one record per weak {rectangle words (three for
// kind 4), 8192 - lookup offset, lookup scale} in kind order, block A (48 int16 per classifier of
// kinds 0 and 4) and block B (the other kinds). A rectangle word is x, y, width, height, one byte
// each from the low byte. A mirrored table carries reflected rectangles and block A only; its
// kind 0 and 4 tables are its parent's reversed, and it borrows the parent's block B.
#pragma once

#include <cstdint>

#include "base/containers/qf_held.h"
#include "base/containers/qf_memory.h"

namespace quarnel {

inline constexpr int32_t kHaarKinds = 11;
inline constexpr int32_t kHaarStageHeader = 52;
inline constexpr int32_t kHaarRotations = 4;
inline constexpr int32_t kHaarMaxRects = 4;
inline constexpr int32_t kHaarLookupBias = 8192;

// The feature kinds, by the shape of their rectangles and their weights.
enum HaarKind : int32_t {
  kHaarHalvesX,        // Two halves side by side, +1 and -1.
  kHaarHalvesY,        // Two halves one above the other.
  kHaarThirdsX,        // Three columns: the whole -1, the middle 3.
  kHaarThirdsY,        // Three rows.
  kHaarQuarters,       // Four quadrants, +1 on one diagonal and -1 on the other (three words).
  kHaarDiagonal,       // Two boxes of one size, -1 and +1, most often corner to corner.
  kHaarDiagonalSized,  // Two boxes of their own sizes, -1 and +1, corner to corner.
  kHaarPlacedThirdsX,  // Three columns, the middle one placed by the table.
  kHaarPlacedThirdsY,  // Three rows, the middle one placed by the table.
  kHaarFourthsX,       // One column of four against the other three, 3 and -1.
  kHaarFourthsY,       // One row of four against the whole, 4 and -1.
};

constexpr int32_t haar_rect_words(int32_t kind) { return kind == kHaarQuarters ? 3 : 2; }
constexpr int32_t haar_term_count(int32_t kind) { return kind == kHaarQuarters ? 4 : 2; }
constexpr bool haar_uses_block_a(int32_t kind) {
  return kind == kHaarHalvesX || kind == kHaarQuarters;
}

struct HaarBox {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
constexpr HaarBox decode_box(uint32_t word) {
  return {static_cast<int32_t>(word & 255), static_cast<int32_t>(word >> 8 & 255),
          static_cast<int32_t>(word >> 16 & 255), static_cast<int32_t>(word >> 24)};
}
constexpr uint32_t encode_box(HaarBox box) {
  return static_cast<uint32_t>(box.x | box.y << 8 | box.width << 16 | box.height << 24);
}

// A weighted rectangle of a scaled, turned feature, in window pixels (x may be -1 at the larger
// scales).
struct HaarTerm {
  HaarBox box;
  int32_t weight;
};

// The rectangles a classifier reads at window side `side` (Q10 factor `q`) under rotation 0..3;
// returns their number.
int32_t haar_terms(int32_t kind, const uint32_t* words, int32_t q, int32_t side, int32_t rotation,
                   HaarTerm* terms);

// Where a precomputed rectangle lies: element offsets of its four corners from the window origin
// in the patch integral, and its weight.
struct HaarCorners {
  int16_t top_left;
  int16_t top_right;
  int16_t bottom_left;
  int16_t bottom_right;
};

struct HaarStage {
  int32_t threshold;
  int32_t nWeak;
  int32_t count[kHaarKinds];
  const uint8_t* records;                // In the table.
  int32_t terms;                         // Rectangles of all the stage's classifiers.
  HaarCorners* corners[kHaarRotations];  // Per rotation: scale-count x terms rectangles.
  int8_t* weights;                       // One per rectangle.
  int32_t* lookup_parameters;            // {offset, scale} per weak.
  int32_t* kinds;                        // Kind of each weak, in order.
  const uint8_t* block_a;
  const uint8_t* block_b;
};

struct HaarCascade {
  int32_t stage_count;
  int32_t scale_count;
  int32_t window_width;
  int32_t window_height;
  int32_t* window_areas;
  HaarStage* stages;
  QfMat image_a;               // 32-bit sums of the patch.
  QfMat image_b;               // Square sums.
  QfMat image_c;               // 16-bit sums (unused by the detector).
  const uint8_t* corners[12];  // Variance window in B, then A, then C: TL, TR, BL, BR.
  int32_t row_pitch;           // Elements per row of image A.
};

// The bytes a table spans when parsed (0 when `size` is too short).
int32_t haar_table_bytes(const uint8_t* table, int32_t size, bool mirrored);

// The weighted sum of a classifier's rectangles in an integral with `pitch` elements per row, the
// window origin at `origin`.
inline int32_t haar_value(const HaarCorners* corners, const int8_t* weights, int32_t terms,
                          const int32_t* origin) {
  uint32_t value = 0;
  for (int32_t t = 0; t < terms; ++t) {
    const HaarCorners& c = corners[t];
    const uint32_t sum =
        static_cast<uint32_t>(origin[c.bottom_right]) - static_cast<uint32_t>(origin[c.top_right]) -
        static_cast<uint32_t>(origin[c.bottom_left]) + static_cast<uint32_t>(origin[c.top_left]);
    value += static_cast<uint32_t>(weights[t]) * sum;
  }
  return static_cast<int32_t>(value);
}
HaarCorners corners_of(const HaarBox& box, int32_t pitch);

extern "C" {
HaarCascade* fpqf_LoadLUTHidCascade(MemHandle memory, const HaarCascade* parent,
                                    const uint8_t* table, int32_t scale_count);
void fpqf_qfInitialCascade(HaarCascade* cascade, const QfImage* image_a, const QfImage* image_b,
                           const QfImage* image_c);
void qfSetImagesForHaarClassifierCascade(HaarCascade* cascade, int32_t unused, double scale);
int32_t qfRunLUTHaarClassifierCascade(const HaarCascade* cascade, int32_t x, int32_t y,
                                      int32_t orientation, int32_t scale_index, int32_t* score);
int32_t qfComputeStageSum(const HaarStage* stage, const HaarCorners* corners, int32_t inv,
                          const int32_t* origin);
int32_t qfComputeStageSum2(const HaarStage* stage, const HaarCorners* corners, int32_t inv,
                           const int32_t* origin);
int32_t qfComputeStageSum3(const HaarStage* stage, const HaarCorners* corners, int32_t inv,
                           const int32_t* origin);
int32_t qfComputeStageSum4(const HaarStage* stage, const HaarCorners* corners, int32_t inv,
                           const int32_t* origin);
// As FDReleaseSparseCascade, for a LUT Haar cascade.
void FDReleaseLUTHaarCascade(MemHandle memory, HaarCascade** cascade, const void* region,
                             int32_t region_bytes);
}

inline void release_haar_cascade(MemHandle memory, HaarCascade** cascade) {
  FDReleaseLUTHaarCascade(memory, cascade, nullptr, 0);
}

// A loaded LUT Haar cascade, released with every block the loader took.
using HaarHeld = QfHeld<HaarCascade, release_haar_cascade>;

}  // namespace quarnel
