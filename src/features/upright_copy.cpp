// The upright scaled copy of the colour stage's region: bilinear in 16.16 fixed point, turned by
// the orientation code, in a copy layout that keeps the source's colour (4:2:2 pairs, RGB 5-6-5,
// B G R or gray).
#include "features/upright_copy.h"

#include <algorithm>
#include <cstddef>

#include "quarnel/features.h"

namespace quarnel {
namespace {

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
Taps taps(int64_t position, int32_t first, int32_t last) {
  const auto index = static_cast<int32_t>(std::clamp<int64_t>(position >> 16, first, last));
  const auto fraction = static_cast<int32_t>(position - (int64_t{index} << 16));
  return {index, std::min(index + 1, last), std::clamp(fraction, 0, 0xFFFF)};
}

int32_t lerp(int32_t a, int32_t b, int32_t fraction) {
  return (a + ((fraction * (b - a)) >> 16)) & 0xFF;
}

// Bilinear over a component read by `read(x, y)`.
template <class Read>
uint8_t bilinear(const Taps& x, const Taps& y, Read read) {
  const int32_t top = lerp(read(x.near, y.near), read(x.far, y.near), x.fraction);
  const int32_t bottom = lerp(read(x.near, y.far), read(x.far, y.far), x.fraction);
  return static_cast<uint8_t>(lerp(top, bottom, y.fraction));
}

}  // namespace

extern "C" void MakeUprightScaledCopy(const FeatureImage& image, const Rect& region,
                                      int32_t orientation, int32_t sw, int32_t sh, int32_t step,
                                      uint8_t* copy, int32_t pitch) {
  const uint32_t format = image.format;
  const bool turned_layout =
      format != kFormatRgb565 && format != kFormatBgr && format != kFormatGray;
  const Walk walk{region, turned_layout ? orientation : kOrientUpright, step};
  const uint8_t* data = image.data;
  const ptrdiff_t row_bytes = image.pitch;
  const auto byte_at = [&](int32_t x, int32_t y, int32_t offset, int32_t bytes) {
    return int32_t{data[y * row_bytes + ptrdiff_t{x} * bytes + offset]};
  };
  for (int32_t by = 0; by < sh; ++by) {
    uint8_t* out = copy + ptrdiff_t{by} * pitch;
    for (int32_t bx = 0; bx < sw; ++bx) {
      int64_t column = 0, row = 0;
      walk.at(bx, by, &column, &row);
      const Taps x = taps(column, region.left, region.right);
      const Taps y = taps(row, region.top, region.bottom);
      switch (format) {
        case kFormatGray:
          out[bx] = bilinear(x, y, [&](int32_t px, int32_t py) { return byte_at(px, py, 0, 1); });
          break;
        case kFormatBgr:
          for (int32_t c = 0; c < 3; ++c)
            out[3 * bx + c] =
                bilinear(x, y, [&](int32_t px, int32_t py) { return byte_at(px, py, c, 3); });
          break;
        case kFormatRgb565: {
          const auto field = [&](int32_t shift, int32_t bits) {
            return bilinear(x, y, [&](int32_t px, int32_t py) {
              const int32_t word = byte_at(px, py, 0, 2) | byte_at(px, py, 1, 2) << 8;
              return ((word >> shift) & ((1 << bits) - 1)) << (8 - bits);
            });
          };
          const int32_t word =
              (field(11, 5) >> 3) << 11 | (field(5, 6) >> 2) << 5 | field(0, 5) >> 3;
          out[2 * bx] = static_cast<uint8_t>(word);
          out[2 * bx + 1] = static_cast<uint8_t>(word >> 8);
          break;
        }
        case kFormatYuyv:
        case kFormatYvyu:
        case kFormatUyvy:
        case kFormatUyvyAlt: {
          // Luma in bytes 0 and 2 (Y first) or 1 and 3; the pair's chroma from the pair of the
          // pixel, exchanged for Y V Y U.
          const bool luma_first = format == kFormatYuyv || format == kFormatYvyu;
          const int32_t luma = luma_first ? 0 : 1;
          const auto y_at = [&](int32_t px, int32_t py) {
            return byte_at(px & ~1, py, (px & 1) * 2 + luma, 2);
          };
          const int32_t chroma_byte = (bx & 1) ? (luma_first ? 3 : 2) : (luma_first ? 1 : 0);
          int32_t source_chroma = chroma_byte;
          if (format == kFormatYvyu) source_chroma = chroma_byte == 1 ? 3 : 1;
          out[2 * bx + luma] = bilinear(x, y, y_at);
          out[2 * bx + 1 - luma] = bilinear(
              x, y, [&](int32_t px, int32_t py) { return byte_at(px & ~1, py, source_chroma, 2); });
          break;
        }
        case kFormatNv12:
        case kFormatNv21: {
          out[2 * bx] =
              bilinear(x, y, [&](int32_t px, int32_t py) { return byte_at(px, py, 0, 1); });
          // U in byte 1, V in byte 3, from the chroma plane's pair covering the position.
          const bool u_wanted = (bx & 1) == 0;
          const int32_t offset = (format == kFormatNv12) == u_wanted ? 0 : 1;
          const uint8_t* chroma = data + row_bytes * image.height;
          const auto c_at = [&](int32_t px, int32_t py) {
            return int32_t{chroma[(py >> 1) * row_bytes + (px & ~1) + offset]};
          };
          const int32_t c0 = c_at(x.near, y.near), c1 = c_at(x.far, y.far);
          out[2 * bx + 1] = static_cast<uint8_t>((c0 + ((y.fraction * (c1 - c0)) >> 16)) & 0xFF);
          break;
        }
        default:
          return;
      }
    }
  }
}

}  // namespace quarnel

namespace quarnel {
int32_t upright_copy_bytes(uint32_t format) {
  switch (format) {
    case kFormatYuyv:
    case kFormatYvyu:
    case kFormatUyvy:
    case kFormatUyvyAlt:
    case kFormatNv12:
    case kFormatNv21:
    case kFormatRgb565:
      return 2;
    case kFormatBgr:
      return 3;
    case kFormatGray:
      return 1;
    default:
      return 0;
  }
}
}  // namespace quarnel
