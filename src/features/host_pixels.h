// Sparse reads of a host image in one layout, for the searches that sample it at scaled positions.
// The layout is a template parameter, chosen once by the frame function's with_layout().
//
// Luma of the colour layouts is Q10 0.2126 R + 0.7152 G + 0.0722 B with the channels at 8-bit
// scale (a 5-bit field counts 8 times, the 6-bit field 4 times); of the YUV layouts it is the luma
// byte. Nothing here checks a position: callers keep them inside the image.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/layout.h"

namespace quarnel {

template <Layout L>
constexpr bool is_rgb_layout() {
  return L == Layout::kRgb565 || L == Layout::kBgr565 || L == Layout::kBgr || L == Layout::kRgb;
}

template <Layout L>
struct HostPixels {
  static constexpr LayoutInfo kInfo = describe(L);
  ImageView image;

  int32_t word(int32_t x, int32_t y) const {
    const uint8_t* row = image.plane_row(0, y);
    return row[2 * x] | row[2 * x + 1] << 8;
  }

  int32_t luma(int32_t x, int32_t y) const {
    const uint8_t* row = image.plane_row(0, y);
    if constexpr (L == Layout::kRgb565 || L == Layout::kBgr565) {
      const int32_t p = word(x, y), high = p >> 11, middle = (p >> 5) & 63, low = p & 31;
      const int32_t red = L == Layout::kRgb565 ? high : low;
      const int32_t blue = L == Layout::kRgb565 ? low : high;
      return (1744 * red + 2928 * middle + 592 * blue + 512) >> 10;
    } else if constexpr (L == Layout::kBgr) {
      return (74 * row[3 * x] + 732 * row[3 * x + 1] + 218 * row[3 * x + 2] + 512) >> 10;
    } else if constexpr (L == Layout::kRgb) {
      return (218 * row[3 * x] + 732 * row[3 * x + 1] + 74 * row[3 * x + 2] + 512) >> 10;
    } else {
      // The lone last pixel of an odd row of Y1 V Y0 U pairs has its luma slot past the row; it
      // reads the pair's other slot, the first byte of the group.
      const int32_t at = kInfo.y_at(x);
      return row[at < image.width * kInfo.pixel_bytes ? at : kInfo.y_at(x ^ 1)];
    }
  }

  // The pixel's U (Cb) and V (Cr). False where it has none: in the colour layouts, and for the
  // lone pixel of a packed row of width 1. A lone last pixel of a wider packed row takes the
  // chroma of the last whole pair.
  bool chroma(int32_t x, int32_t y, int32_t* u, int32_t* v) const {
    if constexpr (is_rgb_layout<L>() || !kInfo.has_chroma()) {
      return false;
    } else if constexpr (kInfo.plane_count == 1) {
      if (image.width < 2) return false;
      const int32_t pair = std::min(x >> 1, (image.width >> 1) - 1);
      const uint8_t* row = image.plane_row(0, y);
      *u = row[kInfo.u.at(pair)];
      *v = row[kInfo.v.at(pair)];
      return true;
    } else {
      const PixelRow row = image.row(kInfo, y);
      *u = row.u[kInfo.u_at(x)];
      *v = row.v[kInfo.v_at(x)];
      return true;
    }
  }

  // Red, green and blue at 8-bit scale, of the colour layouts.
  void colour(int32_t x, int32_t y, int32_t* red, int32_t* green, int32_t* blue) const {
    static_assert(is_rgb_layout<L>());
    const uint8_t* row = image.plane_row(0, y);
    if constexpr (L == Layout::kRgb565 || L == Layout::kBgr565) {
      const int32_t p = word(x, y), high = (p >> 11) * 8, low = (p & 31) * 8;
      *red = L == Layout::kRgb565 ? high : low;
      *green = ((p >> 5) & 63) * 4;
      *blue = L == Layout::kRgb565 ? low : high;
    } else if constexpr (L == Layout::kBgr) {
      *blue = row[3 * x], *green = row[3 * x + 1], *red = row[3 * x + 2];
    } else {
      *red = row[3 * x], *green = row[3 * x + 1], *blue = row[3 * x + 2];
    }
  }
};

}  // namespace quarnel
