// The detector's integer bilinear resampling, by which it makes its grey image and every pyramid
// level. No low-pass: a reduction samples, so fine detail aliases.
//
// Step = (int)(zoom * 65536 + 0.5), the Q16 source distance between output pixels; the first
// output pixel's centre lies at source (step >> 1) - 32768. Coordinates before the first source
// pixel take it; those at or past the last take the last with full weight.
#pragma once

#include <cstdint>

namespace quarnel {

struct Q16Tap {
  int32_t first;   // Index of the first of the two source samples.
  int32_t second;  // Index of the second.
  int32_t weight;  // Q16 weight of the second.
};

int32_t q16_step(double zoom);
// The Q16 source coordinate of the first output pixel's centre.
constexpr int32_t q16_start(int32_t step) { return (step >> 1) - 32768; }
Q16Tap q16_tap(int32_t coordinate, int32_t size);

// (p0 65536 + weight (p1 - p0)) >> 16, exact in 32 bits for 8-bit samples and their blends.
constexpr int32_t q16_blend(int32_t p0, int32_t p1, int32_t weight) {
  return (p0 * 65536 + weight * (p1 - p0)) >> 16;
}

// The bilinear sample of a plane whose samples lie `stride` bytes apart, between two of its rows.
inline int32_t q16_bilinear(const uint8_t* upper, const uint8_t* lower, const Q16Tap& column,
                            const Q16Tap& row, int32_t stride) {
  const int32_t top =
      q16_blend(upper[column.first * stride], upper[column.second * stride], column.weight);
  const int32_t bottom =
      q16_blend(lower[column.first * stride], lower[column.second * stride], column.weight);
  return q16_blend(top, bottom, row.weight);
}

// Walks a width x height output resampled by `step` from a source of source_width x
// source_height samples whose rows lie `pitch` bytes apart: visit(i, j, upper row, lower row,
// column tap, row tap) for output row i and column j.
template <typename Visit>
void for_each_sample(const uint8_t* source, int32_t pitch, int32_t source_width,
                     int32_t source_height, int32_t width, int32_t height, int32_t step,
                     Visit&& visit) {
  const int32_t start = q16_start(step);
  for (int32_t i = 0; i < height; ++i) {
    const Q16Tap row = q16_tap(start + i * step, source_height);
    const uint8_t* upper = source + row.first * pitch;
    const uint8_t* lower = source + row.second * pitch;
    for (int32_t j = 0; j < width; ++j)
      visit(i, j, upper, lower, q16_tap(start + j * step, source_width), row);
  }
}

// Resamples one 8-bit plane by `step` into width x height.
void resample_plane(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                    int32_t source_height, uint8_t* output, int32_t output_pitch, int32_t width,
                    int32_t height, int32_t step);

// The verification's window: window_width x window_height samples at a Q10 step of zoom * 1024,
// centred on (centre_x, centre_y). The rows and columns whose samples would fall off the source are
// cut away, the first kept column rounded up to a multiple of 4; what is left is rows
// [first_row, end_row) and columns [first_column, end_column) of the window, whose corner lies at
// source (origin_x, origin_y).
struct ZoomWindow {
  int32_t step;
  int32_t origin_x;
  int32_t origin_y;
  int32_t first_column;
  int32_t end_column;
  int32_t first_row;
  int32_t end_row;
  bool empty() const { return first_row >= end_row || first_column >= end_column; }
};
ZoomWindow zoom_window(int32_t source_width, int32_t source_height, int32_t window_width,
                       int32_t window_height, float zoom, int32_t centre_x, int32_t centre_y);

// A level of kSmallLevel pixels or less on a side moves kLevelBorder pixels down and right inside
// its buffer, and its edges repeat into the border; corners take the mean of their two
// neighbours. The buffer needs room for 2 kLevelBorder more rows and columns.
inline constexpr int32_t kSmallLevel = 24;
inline constexpr int32_t kLevelBorder = 6;
void pad_small_level(uint8_t* pixels, int32_t pitch, int32_t width, int32_t height);

}  // namespace quarnel
