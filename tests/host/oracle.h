// The bridge's colour round trip written out pixel by pixel, as plainly as it is stated, to
// check the converters against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quarnel::oracle {

inline int clamp_low(int value) { return std::max(value, 0); }
inline int clamp_byte(int value) { return std::clamp(value, 0, 255); }

struct Yuv {
  int y, u, v;
};

inline Yuv studio(uint32_t pixel) {
  const int r = pixel >> 16 & 255, g = pixel >> 8 & 255, b = pixel & 255;
  return {clamp_low(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
          clamp_low(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
          clamp_low(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

inline uint32_t rgb(int y, int u, int v) {
  const int c = y - 16, d = u - 128, e = v - 128;
  const int r = clamp_byte((298 * c + 409 * e + 128) >> 8);
  const int g = clamp_byte((298 * c - 100 * d - 208 * e + 128) >> 8);
  const int b = clamp_byte((298 * c + 516 * d + 128) >> 8);
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// Walks the padded grid with one running index into the photo; padding pixels are black.
inline std::vector<uint8_t> nv21(const std::vector<uint32_t>& photo, int width, int height) {
  const int padded_width = width + width % 2, padded_height = height + height % 2;
  std::vector<uint8_t> image(padded_width * padded_height * 3 / 2);
  size_t next = 0;
  for (int y = 0; y < padded_height; ++y) {
    for (int x = 0; x < padded_width; ++x) {
      const bool padding = x >= width || y >= height;
      const Yuv sample = studio(padding ? 0 : photo[next++]);
      image[y * padded_width + x] = static_cast<uint8_t>(sample.y);
      if (y % 2 == 0 && x % 2 == 0) {
        const size_t pair = padded_width * padded_height + (y / 2) * padded_width + x;
        image[pair] = static_cast<uint8_t>(sample.v);
        image[pair + 1] = static_cast<uint8_t>(sample.u);
      }
    }
  }
  return image;
}

// The photo as the host gets it back: each pixel's own luma with its block's chroma.
inline std::vector<uint32_t> round_trip(const std::vector<uint32_t>& photo, int width, int height) {
  std::vector<uint32_t> result(photo.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Yuv own = studio(photo[y * width + x]);
      const Yuv block = studio(photo[(y & ~1) * width + (x & ~1)]);
      result[y * width + x] = rgb(own.y, block.u, block.v);
    }
  }
  return result;
}

}  // namespace quarnel::oracle
