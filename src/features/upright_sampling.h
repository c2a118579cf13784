// The sampling of the colour stage's upright copy: the turned 16.16 walk from a copy pixel to its
// source position, the two taps of a position along one axis, and the bilinear blend of 8-bit
// components, each step truncated and kept to 8 bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include "quarnel/types.h"

namespace quarnel::upright {

// Source position (16.16) of copy pixel (bx, by).
struct Walk {
  const Rect& region;
  int32_t orientation;
  int32_t step;
  void at(int32_t bx, int32_t by, int64_t* column, int64_t* row) const {
    const int64_t along = int64_t{bx} * step, down = int64_t{by} * step;
    switch (orientation) {
      case kOrient90:
        *column = (int64_t{region.left} << 16) + down;
        *row = (int64_t{region.bottom} << 16) - along;
        break;
      case kOrient270:
        *column = (int64_t{region.right} << 16) - down;
        *row = (int64_t{region.top} << 16) + along;
        break;
      case kOrient180:
        *column = (int64_t{region.right} << 16) - along;
        *row = (int64_t{region.bottom} << 16) - down;
        break;
      default:
        *column = (int64_t{region.left} << 16) + along;
        *row = (int64_t{region.top} << 16) + down;
    }
  }
};

// The two neighbours of a position along one axis, the far one kept inside the region.
struct Taps {
  int32_t near, far;
  int32_t fraction;
};
inline Taps taps(int64_t position, int32_t first, int32_t last) {
  const auto index = static_cast<int32_t>(std::clamp<int64_t>(position >> 16, first, last));
  const auto fraction = static_cast<int32_t>(position - (int64_t{index} << 16));
  return {index, std::min(index + 1, last), std::clamp(fraction, 0, 0xFFFF)};
}

inline int32_t lerp(int32_t a, int32_t b, int32_t fraction) {
  return (a + ((fraction * (b - a)) >> 16)) & 0xFF;
}

// Bilinear over a component read by `read(x, y)`.
template <class Read>
uint8_t bilinear(const Taps& x, const Taps& y, Read read) {
  const int32_t top = lerp(read(x.near, y.near), read(x.far, y.near), x.fraction);
  const int32_t bottom = lerp(read(x.near, y.far), read(x.far, y.far), x.fraction);
  return static_cast<uint8_t>(lerp(top, bottom, y.fraction));
}

}  // namespace quarnel::upright
