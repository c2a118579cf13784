// The sampling of the colour stage's upright copy: the turned 16.16 walk from a copy pixel to its
// source position, the two taps of a position along one axis, and the bilinear blend of 8-bit
// components, each step truncated and kept to 8 bits.
#pragma once

#include <algorithm>
#include <cstddef>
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

// A 5-6-5 word of the fields' bilinear blends, each field read widened to 8 bits from the words
// that `word_at(x, y)` gives and narrowed back.
template <class WordAt>
int32_t bilinear_565(const Taps& x, const Taps& y, WordAt word_at) {
  const auto field = [&](int32_t shift, int32_t bits) {
    return bilinear(x, y, [&](int32_t px, int32_t py) {
      return ((word_at(px, py) >> shift) & ((1 << bits) - 1)) << (8 - bits);
    });
  };
  return (field(11, 5) >> 3) << 11 | (field(5, 6) >> 2) << 5 | field(0, 5) >> 3;
}

// Calls sample(row, bx, x, y) for each of the sh rows of sw copy pixels, with the row's first byte
// (rows `pitch` bytes apart from `copy`) and the pixel's taps.
template <class Sample>
void for_each_copy_pixel(const Walk& walk, const Rect& region, int32_t sw, int32_t sh,
                         uint8_t* copy, int32_t pitch, Sample sample) {
  for (int32_t by = 0; by < sh; ++by) {
    uint8_t* out = copy + ptrdiff_t{by} * pitch;
    for (int32_t bx = 0; bx < sw; ++bx) {
      int64_t column = 0, row = 0;
      walk.at(bx, by, &column, &row);
      sample(out, bx, taps(column, region.left, region.right),
             taps(row, region.top, region.bottom));
    }
  }
}

}  // namespace quarnel::upright
