// Studio-swing BT.601 in Q8, the colour space in which the host's photos travel. (The utility
// family's conversions are full range.)
#pragma once

#include <cstdint>

#include "base/numeric.h"

namespace quarnel {

struct Rgb {
  int r;
  int g;
  int b;
};

constexpr Rgb unpack_rgb(uint32_t argb) {
  return {static_cast<int>(argb >> 16 & 255), static_cast<int>(argb >> 8 & 255),
          static_cast<int>(argb & 255)};
}

// Y = 16 + 0.257 R + 0.504 G + 0.098 B. All three sums fit 16 bits, which halves the vector work.
constexpr uint8_t studio_y(Rgb c) {
  return static_cast<uint16_t>(66 * c.r + 129 * c.g + 25 * c.b + 128 + (16 << 8)) >> 8;
}

// U = 128 - 0.148 R - 0.291 G + 0.439 B.
constexpr uint8_t studio_u(Rgb c) {
  return static_cast<uint16_t>(-38 * c.r - 74 * c.g + 112 * c.b + 128 + (128 << 8)) >> 8;
}

// V = 128 + 0.439 R - 0.368 G - 0.071 B.
constexpr uint8_t studio_v(Rgb c) {
  return static_cast<uint16_t>(112 * c.r - 94 * c.g - 18 * c.b + 128 + (128 << 8)) >> 8;
}

// The opaque pixel of a sample.
constexpr uint32_t studio_argb(int y, int u, int v) {
  const int luma = 298 * (y - 16) + 128;
  return 0xFF000000 | clamp_u8((luma + 409 * (v - 128)) >> 8) << 16 |
         clamp_u8((luma - 100 * (u - 128) - 208 * (v - 128)) >> 8) << 8 |
         clamp_u8((luma + 516 * (u - 128)) >> 8);
}

}  // namespace quarnel
