// The window prefilter of the full search: a label lookup and two brightness tests on six 4 x 4
// cells of the 16-bit integral, before any cascade stage runs.
#include "track/candidates.h"

namespace quarnel {
namespace {

// The integral is 256 elements wide, so that a packed position 256 * row + column indexes it.
constexpr int32_t kIntegralRow = 256;

struct Corner {
  int8_t row;
  int8_t col;
};

// Row-major in the upright case; the others are the same grid turned.
constexpr Corner kCorners[4][12] = {
    {{4, 4},
     {4, 8},
     {4, 12},
     {4, 16},
     {8, 4},
     {8, 8},
     {8, 12},
     {8, 16},
     {12, 4},
     {12, 8},
     {12, 12},
     {12, 16}},
    {{4, 4},
     {8, 4},
     {12, 4},
     {16, 4},
     {4, 8},
     {8, 8},
     {12, 8},
     {16, 8},
     {4, 12},
     {8, 12},
     {12, 12},
     {16, 12}},
    {{16, 16},
     {12, 16},
     {8, 16},
     {4, 16},
     {16, 12},
     {12, 12},
     {8, 12},
     {4, 12},
     {16, 8},
     {12, 8},
     {8, 8},
     {4, 8}},
    {{16, 16},
     {16, 12},
     {16, 8},
     {16, 4},
     {12, 16},
     {12, 12},
     {12, 8},
     {12, 4},
     {8, 16},
     {8, 12},
     {8, 8},
     {8, 4}},
};

// Sums of the wrapping integral are read modulo 65536; a cell (at most 16 * 255) fits.
constexpr int32_t cell(uint32_t value) { return static_cast<uint16_t>(value); }

}  // namespace

extern "C" {

void BuildPrefilterCorners(const uint16_t* corners[12], const QfImage* sum_integral,
                           int32_t orientation) {
  const int32_t turn =
      orientation >= kOrientUpright && orientation <= kOrient270 ? orientation - 1 : kOrient180 - 1;
  const auto* data = reinterpret_cast<const uint16_t*>(sum_integral->imageData);
  for (int32_t k = 0; k < 12; ++k) {
    corners[k] = data + kIntegralRow * kCorners[turn][k].row + kCorners[turn][k].col;
  }
}

void CollectScanPositions(const TrackerEngine* engine, SparsePosition* positions, int32_t* count,
                          const uint16_t* const corners[12], int32_t y0, int32_t y1, int32_t step,
                          int32_t x0, int32_t x1, int32_t skip_symmetry) {
  const QfImage& labels = *engine->labelMask;
  const int32_t scan_step = engine->scanStepQ10;
  // The window's centre in label pixels: the scan step takes scan pixels to detection pixels, and
  // a label pixel is two of those. A bordered scale's origin already lies 10 pixels before it.
  const int32_t centre_offset = engine->bordered ? 0 : 10;
  int32_t collected = 0;
  for (int32_t y = y0; y < y1 && collected < engine->positionCap; y += step) {
    const int32_t row = (y + 512) >> 10;
    const uint8_t* label_row =
        labels.imageData + ((row + centre_offset) * scan_step >> 11) * labels.widthStep;
    for (int32_t x = x0; x < x1; x += step) {
      const int32_t col = (x + 512) >> 10;
      const int32_t label_col =
          engine->bordered ? (col * scan_step) >> 11
                           : ((col * scan_step) >> 11) + ((centre_offset * scan_step) >> 11);
      if (label_row[label_col] != 1) continue;
      const int32_t at = kIntegralRow * row + col;
      uint32_t c[12];
      for (int32_t k = 0; k < 12; ++k) c[k] = corners[k][at];
      const int32_t eye_outer = cell(c[5] - c[1] - c[4] + c[0]) + cell(c[7] - c[3] - c[6] + c[2]);
      const int32_t below_outer =
          cell(c[9] - c[5] - c[8] + c[4]) + cell(c[11] - c[7] - c[10] + c[6]);
      if (eye_outer - below_outer > 0) continue;
      if (!skip_symmetry) {
        const int32_t all_cells = cell(c[11] + c[0] - c[3] - c[8]);
        const int32_t middle = cell(c[10] + c[1] - c[2] - c[9]);
        if (all_cells - 3 * middle > 0) continue;
      }
      positions[collected++] = {at, 0};
      if (collected == engine->positionCap) break;
    }
  }
  *count = collected;
}

}  // extern "C"
}  // namespace quarnel
