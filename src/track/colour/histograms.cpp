// Rectangle histograms, log transforms, the darkness test and the six-segment tests.
#include <algorithm>
#include <climits>
#include <cstddef>

#include "track/colour/colour_model.h"

namespace quarnel {
namespace {

// The cast widens the product before the multiply, so a large y times the byte stride widthStep
// cannot overflow 32 bits.
const uint8_t* row_of(const QfImage& image, int32_t y) {
  return image.imageData + static_cast<ptrdiff_t>(y) * image.widthStep;
}

// Gives 11 levels, 0 to 10. Each covers 24 input values except the last, which holds only 240 to
// 255. For example 200 >> 3 is 25, and 25 / 3 is level 8.
constexpr int32_t level(int32_t v) { return (v >> 3) / 3; }
// Also gives 0 to 10, but spends its steps on 108 to 147, four values each, and lumps the rest at
// the two ends: 128 gives (128 - 108) >> 2 = 5, 148 and above give 10.
constexpr int32_t dark_level(int32_t c) { return c < 108 ? 0 : c < 148 ? (c - 108) >> 2 : 10; }

struct NormalBins {
  static int32_t bin(int32_t y, int32_t u, int32_t v) {
    return 121 * level(y) + 11 * level(u) + level(v);
  }
};
// Shares the luma levels and the index range of NormalBins, 0 to 1210 + 110 + 10 = 1330, so one
// array size serves both. The same index means different colours in the two, so a model must be
// read with the binning that filled it.
struct DarkBins {
  static int32_t bin(int32_t y, int32_t u, int32_t v) {
    return 121 * level(y) + 11 * dark_level(u) + dark_level(v);
  }
};

// Pixel left + k takes chroma column (left >> 1) + (k >> 1), pixel row y chroma row y >> 1.
template <typename Bins>
void colour_histogram(const Rect& rect, int32_t* hist, const QfImage& y_plane, const QfImage& u,
                      const QfImage& v) {
  // Both edges of the rectangle are inclusive. Counts are added to what hist already holds, so the
  // caller clears it first and may then sum several rectangles.
  for (int32_t y = rect.top; y <= rect.bottom; ++y) {
    const uint8_t* luma = row_of(y_plane, y);
    const uint8_t* u_row = row_of(u, y >> 1) + (rect.left >> 1);
    const uint8_t* v_row = row_of(v, y >> 1) + (rect.left >> 1);
    for (int32_t k = 0; rect.left + k <= rect.right; ++k) {
      ++hist[Bins::bin(luma[rect.left + k], u_row[k >> 1], v_row[k >> 1])];
    }
  }
}

template <typename Bins>
void back_project(const Rect& rect, QfImage& out, const int32_t* model, const QfImage& u,
                  const QfImage& v, const QfImage& y_plane) {
  for (int32_t y = rect.top; y <= rect.bottom; ++y) {
    const uint8_t* luma = row_of(y_plane, y);
    const uint8_t* u_row = row_of(u, y >> 1) + (rect.left >> 1);
    const uint8_t* v_row = row_of(v, y >> 1) + (rect.left >> 1);
    uint8_t* dst = out.imageData + static_cast<ptrdiff_t>(y) * out.widthStep;
    for (int32_t k = 0; rect.left + k <= rect.right; ++k) {
      // The cast keeps the low eight bits, so model entries have to stay within 0 to 255. Pixels
      // of out beyond the rectangle are left as they were.
      dst[rect.left + k] =
          static_cast<uint8_t>(model[Bins::bin(luma[rect.left + k], u_row[k >> 1], v_row[k >> 1])]);
    }
  }
}

}  // namespace

extern "C" {

// The planes come in the order u, v, y here but y, u, v in the histogram functions. All three have
// the same type, so a swap would compile without complaint.
void BackProjectHistogram(const Rect* rect, QfImage* out, const int32_t* model, const QfImage* u,
                          const QfImage* v, const QfImage* y) {
  back_project<NormalBins>(*rect, *out, model, *u, *v, *y);
}
void BackProjectHistogram_Darkmode(const Rect* rect, QfImage* out, const int32_t* model,
                                   const QfImage* u, const QfImage* v, const QfImage* y) {
  back_project<DarkBins>(*rect, *out, model, *u, *v, *y);
}
// Indexes the model by luma >> 2, so 64 entries are used. The chroma planes are never read.
void BackProjectHistogram_MONOmode(const Rect* rect, QfImage* out, const int32_t* model,
                                   const QfImage*, const QfImage*, const QfImage* y) {
  for (int32_t row = rect->top; row <= rect->bottom; ++row) {
    const uint8_t* luma = row_of(*y, row);
    uint8_t* dst = out->imageData + static_cast<ptrdiff_t>(row) * out->widthStep;
    for (int32_t x = rect->left; x <= rect->right; ++x) {
      dst[x] = static_cast<uint8_t>(model[luma[x] >> 2]);
    }
  }
}

// Weights count from 1 at the rectangle's own left and top, so m10 / m00 is a position inside the
// window; a uniform window w wide gives (w + 1) / 2. The sums have 32 bits: 256 by 256 pixels of
// 255 reach 2147450880, just within range.
void qfMoments_00_10_01(const QfImage* image, const Rect* rect, int32_t* m00, int32_t* m10,
                        int32_t* m01) {
  int32_t sum = 0, by_column = 0, by_row = 0;
  for (int32_t y = rect->top; y <= rect->bottom; ++y) {
    const uint8_t* row = row_of(*image, y);
    for (int32_t x = rect->left; x <= rect->right; ++x) {
      sum += row[x];
      by_column += row[x] * (x - rect->left + 1);
      by_row += row[x] * (y - rect->top + 1);
    }
  }
  *m00 = sum;
  *m10 = by_column;
  *m01 = by_row;
}

// Level 1 applies the fixed tone curve and leaves table untouched. Any other level stretches the
// logarithms found in the image over the output range, and table must then have room for 256
// entries.
void LogTransform(const QfImage* src, QfImage* dst, int32_t* table, int32_t log_level) {
  const int32_t width = src->width;
  const int32_t height = src->height;
  if (log_level == 1) {
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* in = row_of(*src, y);
      uint8_t* out = dst->imageData + static_cast<ptrdiff_t>(y) * dst->widthStep;
      for (int32_t x = 0; x < width; ++x) out[x] = sigmoidTable[in[x]];
    }
    return;
  }
  int32_t lo = INT32_MAX;
  int32_t hi = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = row_of(*src, y);
    for (int32_t x = 0; x < width; ++x) {
      lo = std::min(lo, fpqf_qfLogTab[in[x]]);
      hi = std::max(hi, fpqf_qfLogTab[in[x]]);
    }
  }
  // A flat image would give a range of 0 and an empty one a negative range, so both get a fixed
  // divisor. A flat image then maps to 0.
  const int32_t range = height <= 0 || width <= 0 ? 2 : hi == lo ? 1 : hi - lo;
  // Scales by a 20-bit fraction and rounds down. An image holding both 0 and 255 has range 5814539
  // and factor 45, so 255 maps to 249 and 15 maps to 124.
  const int64_t factor = (int64_t{255} << 20) / range;
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t above = fpqf_qfLogTab[i] - lo;
    table[i] = fpqf_qfLogTab[i] < lo ? 0
               : above > range       ? 255
                                     : static_cast<int32_t>((factor * above) >> 20);
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = row_of(*src, y);
    uint8_t* out = dst->imageData + static_cast<ptrdiff_t>(y) * dst->widthStep;
    for (int32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(table[in[x]]);
  }
}

void fpqf_qfGetRectHistogram(const Rect* rect, int32_t* hist, const QfImage* y, const QfImage* u,
                             const QfImage* v) {
  colour_histogram<NormalBins>(*rect, hist, *y, *u, *v);
}
void fpqf_qfGetRectHistogram_Darkmode(const Rect* rect, int32_t* hist, const QfImage* y,
                                      const QfImage* u, const QfImage* v) {
  colour_histogram<DarkBins>(*rect, hist, *y, *u, *v);
}
void fpqf_qfGetRectHistogram_MONOmode(const Rect* rect, int32_t* hist, const QfImage* y) {
  for (int32_t row = rect->top; row <= rect->bottom; ++row) {
    const uint8_t* luma = row_of(*y, row);
    for (int32_t x = rect->left; x <= rect->right; ++x) ++hist[luma[x] >> 2];
  }
}

// Returns 1 for dark. Once logApplied is set the answer is 1 without looking at the pixels.
// Otherwise the mean is taken over the square with a one-pixel border removed, side n - 2.
int32_t GetHistMode(const TrackerEngine* engine, int32_t x, int32_t y, int32_t n) {
  if (engine->logApplied) return 1;
  if (n == 0) return 0;
  const QfImage& integral = *engine->cropIntegral;
  const auto* sums = reinterpret_cast<const uint16_t*>(integral.imageData);
  const int32_t row_length = integral.width;
  const int32_t side = n - 2;
  auto at = [&](int32_t row, int32_t col) -> uint32_t {
    return sums[static_cast<ptrdiff_t>(row) * row_length + col];
  };
  // The integral wraps at 2^16: strips of at most 257 pixels (of at most 255 each) are exact.
  const int32_t strip_rows = std::max(1, 257 / std::max(side, 1));
  int64_t total = 0;
  // Sums the square strip by strip to keep each difference below 2^16. A side of 20 gives 257 / 20
  // = 12 rows per strip, so strips of 12 and 8 rows.
  for (int32_t top = y + 1; top < y + 1 + side; top += strip_rows) {
    const int32_t bottom = std::min(top + strip_rows, y + 1 + side);
    // Cutting the difference to 16 bits cancels any wrap in the corners: 100 - 65000 becomes 636,
    // the true strip sum.
    total += static_cast<uint16_t>(at(bottom, x + 1 + side) - at(top, x + 1 + side) -
                                   at(bottom, x + 1) + at(top, x + 1));
  }
  // Compares the mean with 65 without dividing: for side 20 the total must be below 26000.
  return total < int64_t{65} * side * side ? 1 : 0;
}

// Taking the cells as three rows of four integral-image corners, d is the middle column's sum. The
// first test asks that it be at least a third of the whole, the second that the upper outer
// segments together do not exceed the lower outer ones.
int32_t qfSixSeg1_feature(const SixSegCells* record, int32_t index) {
  int32_t a[12];
  for (int k = 0; k < 12; ++k) a[k] = record->cells[k][index];
  const int32_t d = (a[1] - a[2]) - (a[9] - a[10]);
  return (a[0] - a[3]) - (a[8] - a[11]) - d <= 2 * d && (a[0] - a[3]) + (a[8] - a[11]) -
                                                                (a[1] - a[2]) - (a[9] - a[10]) +
                                                                2 * (a[5] + a[7] - a[4] - a[6]) <=
                                                            0
             ? 1
             : 0;
}
// Applies just the second test of qfSixSeg1_feature, so it passes whatever that one passes.
int32_t qfSixSeg1_feature_Looser(const SixSegCells* record, int32_t index) {
  int32_t a[12];
  for (int k = 0; k < 12; ++k) a[k] = record->cells[k][index];
  return a[0] + a[2] + a[8] + a[10] - a[1] - a[3] - a[9] - a[11] +
                     2 * (a[5] + a[7] - a[4] - a[6]) <=
                 0
             ? 1
             : 0;
}
// Uses the expressions of qfSixSeg1_feature with opposite signs: e is its -d, and v is its second
// sum negated.
int32_t qfSixSeg23_feature(const SixSegCells* record, int32_t index, int32_t kind) {
  int32_t a[12];
  for (int k = 0; k < 12; ++k) a[k] = record->cells[k][index];
  const int32_t e = (a[9] - a[10]) - (a[1] - a[2]);
  if ((a[8] - a[11]) - (a[0] - a[3]) - e > 2 * e) return 0;
  const int32_t v = (a[9] - a[10]) + (a[1] - a[2]) - (a[8] - a[11]) - (a[0] - a[3]) +
                    2 * (a[4] + a[6] - a[5] - a[7]);
  // Kind 2 and the other kinds split on the sign of v; v = 0 passes for both.
  return (kind == 2 ? v <= 0 : v >= 0) ? 1 : 0;
}
int32_t qfSixSeg23_feature_Looser(const SixSegCells* record, int32_t index, int32_t kind) {
  int32_t a[12];
  for (int k = 0; k < 12; ++k) a[k] = record->cells[k][index];
  const int32_t v =
      a[1] + a[3] + a[9] + a[11] - a[0] - a[2] - a[8] - a[10] + 2 * (a[4] + a[6] - a[5] - a[7]);
  return (kind == 2 ? v <= 0 : v >= 0) ? 1 : 0;
}

}  // extern "C"
}  // namespace quarnel
