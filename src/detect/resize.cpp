// Zooms of the detector's module that its own scan does not use: nearest-neighbour packed 4:2:2 to
// planar, and area averaging through an integral image.
#include <algorithm>
#include <cstring>

#include "base/filters/filters.h"
#include "base/resize/zoom.h"
#include "detect/engine.h"

namespace quarnel {
namespace {

constexpr int32_t kSubPixel = 128;  // Area edges in 1/128 of a pixel.

// A span [start, end) in 1/128 pixel as whole-pixel spans and weights: I(end) - I(start) with
// I linear inside a pixel is (128 - e) (I(b) - I(a)) + e (I(b + 1) - I(a)) - s (I(a + 1) - I(a)),
// all over 128, with a, s and b, e the whole and fractional parts of start and end.
struct Span {
  int32_t from[3];
  int32_t to[3];
  int32_t weight[3];
};

Span span_of(int32_t start, int32_t end) {
  const int32_t a = start / kSubPixel, s = start % kSubPixel;
  const int32_t b = end / kSubPixel, e = end % kSubPixel;
  return {{a, a, a}, {b, e ? b + 1 : b, s ? a + 1 : a}, {kSubPixel - e, e, -s}};
}

// The mean over the area, through the Q16 inverse of its area.
uint8_t area_mean(const uint32_t* integral, int32_t step, const Span& columns, const Span& rows,
                  int64_t inverse_area) {
  int64_t sum = 0;  // In 1/128^2 pixel units.
  for (int32_t i = 0; i < 3; ++i) {
    if (!rows.weight[i]) continue;
    for (int32_t j = 0; j < 3; ++j) {
      if (!columns.weight[j]) continue;
      const uint32_t box =
          box_sum(integral, step, columns.from[j], rows.from[i], columns.to[j], rows.to[i]);
      sum += int64_t{rows.weight[i]} * columns.weight[j] * box;
    }
  }
  // At most 255 times the area, times its Q16 inverse: below 2^39.
  const int64_t mean = (sum * inverse_area + (int64_t{1} << 29)) >> 30;
  return static_cast<uint8_t>(std::clamp<int64_t>(mean, 0, 255));
}

}  // namespace

extern "C" {

void ZoomFDYUV_YUV422(uint8_t* y_plane, uint8_t* u_plane, uint8_t* v_plane, int32_t source_pitch,
                      int32_t step, int32_t output_step, const uint8_t* source, int32_t width,
                      int32_t height) {
  if (!y_plane || !u_plane || !v_plane || !source || width <= 0 || height <= 0) return;
  const int32_t chroma_step = output_step >> 1;
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* row = source + int64_t{zoom_q10(i, step)} * source_pitch;
    uint8_t* luma = y_plane + int64_t{i} * output_step;
    for (int32_t j = 0; j < width; ++j) luma[j] = row[2 * zoom_q10(j, step)];
    if (i & 1) continue;
    uint8_t* u = u_plane + int64_t{i >> 1} * chroma_step;
    uint8_t* v = v_plane + int64_t{i >> 1} * chroma_step;
    for (int32_t j = 0; j < width; j += 2) {
      // The 4-byte group Y0 U Y1 V that holds the sampled luma.
      const uint8_t* group = row + 4 * (zoom_q10(j, step) >> 1);
      u[j >> 1] = group[1];
      v[j >> 1] = group[3];
    }
  }
}

int32_t qfResize_area_rect(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                           int32_t source_height, const uint32_t* integral, int32_t integral_step,
                           Rect region, uint8_t* output, int32_t output_pitch, int32_t width,
                           int32_t height) {
  const int32_t region_width = region.right - region.left,
                region_height = region.bottom - region.top;
  if (!source || !integral || !output || width <= 0 || height <= 0 || region_width <= 0 ||
      region_height <= 0 || region.left < 0 || region.top < 0 || region.right > source_width ||
      region.bottom > source_height || integral_step < 4 * (source_width + 1))
    return kResultInvalidParam;
  const float zoom = static_cast<float>(region_width) / static_cast<float>(width);
  if (zoom < 1.00001f) {
    const int32_t rows = std::min(height, region_height), columns = std::min(width, region_width);
    for (int32_t i = 0; i < rows; ++i)
      std::memcpy(output + int64_t{i} * output_pitch,
                  source + int64_t{region.top + i} * source_pitch + region.left,
                  static_cast<size_t>(columns));
    return kOk;
  }
  const int32_t step = integral_step / 4;
  for (int32_t i = 0; i < height; ++i) {
    const int32_t top = region.top * kSubPixel +
                        static_cast<int32_t>(int64_t{i} * region_height * kSubPixel / height);
    const int32_t bottom =
        region.top * kSubPixel +
        static_cast<int32_t>(int64_t{i + 1} * region_height * kSubPixel / height);
    const Span rows = span_of(top, bottom);
    uint8_t* out = output + int64_t{i} * output_pitch;
    for (int32_t j = 0; j < width; ++j) {
      const int32_t left = region.left * kSubPixel +
                           static_cast<int32_t>(int64_t{j} * region_width * kSubPixel / width);
      const int32_t right = region.left * kSubPixel +
                            static_cast<int32_t>(int64_t{j + 1} * region_width * kSubPixel / width);
      // Q16 inverse of the area in pixels: 2^30 over the area in 1/128^2 pixel units.
      const int64_t area = int64_t{right - left} * (bottom - top);
      const int64_t inverse_area = ((int64_t{1} << 30) + area / 2) / area;
      out[j] = area_mean(integral, step, span_of(left, right), rows, inverse_area);
    }
  }
  return kOk;
}

int32_t qfResize_area(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                      int32_t source_height, const uint32_t* integral, int32_t integral_step,
                      uint8_t* output, int32_t output_pitch, int32_t width, int32_t height) {
  return qfResize_area_rect(source, source_pitch, source_width, source_height, integral,
                            integral_step, {0, 0, source_width, source_height}, output,
                            output_pitch, width, height);
}

}  // extern "C"
}  // namespace quarnel
