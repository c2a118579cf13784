/*
 * Computes the Q16 steps and taps of the detector's bilinear resampling, applies them to one 8-bit
 * plane, and adds borders to small levels. A tap names two source samples and the weight of the
 * second, so the edge cases are settled there and not in the pixel loop. Padding works in place,
 * in an order where each pass reads what the earlier ones wrote.
 */
#include "detect/resample.h"

#include <cstring>

#include "base/numeric.h"

namespace quarnel {

// A zoom of 1.5 gives 98304; q16_start then yields 16384, or source position 0.25.
int32_t q16_step(double zoom) { return to_int(zoom * 65536.0 + 0.5); }

Q16Tap q16_tap(int32_t coordinate, int32_t size) {
  // A single sample has no neighbour, so both indices are 0.
  if (size < 2) return {0, 0, 0};
  if (coordinate < 0) return {0, 1, 0};
  const int32_t index = coordinate >> 16;
  // For size 4, coordinate 2.5 gives {2, 3, 32768}; 3.0 falls through to {2, 3, 65536}, which
  // avoids index 4.
  if (index < size - 1) return {index, index + 1, coordinate & 0xFFFF};
  return {size - 2, size - 1, 65536};
}

void resample_plane(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                    int32_t source_height, uint8_t* output, int32_t output_pitch, int32_t width,
                    int32_t height, int32_t step) {
  for_each_sample(source, source_pitch, source_width, source_height, width, height, step,
                  [&](int32_t i, int32_t j, const uint8_t* upper, const uint8_t* lower,
                      const Q16Tap& column, const Q16Tap& row) {
                    output[i * output_pitch + j] =
                        static_cast<uint8_t>(q16_bilinear(upper, lower, column, row, 1));
                  });
}

// Moves a small level kLevelBorder pixels down and right, repeating its edges into the border.
void pad_small_level(uint8_t* p, int32_t pitch, int32_t width, int32_t height) {
  constexpr int32_t border = kLevelBorder;
  // Runs backwards because the regions overlap: a forward pass would overwrite pixels not yet
  // moved.
  for (int32_t y = height - 1; y >= 0; --y)
    for (int32_t x = width - 1; x >= 0; --x)
      p[(y + border) * pitch + x + border] = p[y * pitch + x];
  for (int32_t y = 0; y < border; ++y) {
    std::memcpy(p + y * pitch + border, p + border * pitch + border, width);
    std::memcpy(p + (height + border + y) * pitch + border,
                p + (height + border - 1) * pitch + border, width);
  }
  // Starts from the moved rows only; the corners are still unset.
  for (int32_t y = border; y < height + border; ++y) {
    std::memset(p + y * pitch, p[y * pitch + border], border);
    std::memset(p + y * pitch + width + border, p[y * pitch + width + border - 1], border);
  }
  // Must come last, since it averages border pixels set above: 100 and 51 give 75.
  for (int32_t y = 0; y < border; ++y) {
    const int32_t bottom = height + border + y;
    std::memset(p + y * pitch, (p[(y + border) * pitch] + p[y * pitch + border]) >> 1, border);
    std::memset(p + y * pitch + width + border,
                (p[(y + border) * pitch + width + border] + p[y * pitch + width]) >> 1, border);
    std::memset(p + bottom * pitch,
                (p[(bottom - border) * pitch] + p[bottom * pitch + border]) >> 1, border);
    std::memset(p + bottom * pitch + width + border,
                (p[(bottom - border) * pitch + width + border] + p[bottom * pitch + width]) >> 1,
                border);
  }
}

}  // namespace quarnel
