#include "base/reduce/reduce.h"

#include "base/colour/colour.h"
#include "base/image/image.h"
#include "base/layout.h"

namespace quarnel {
namespace {

struct Factors {
  int x;
  int y;
};

// Packed Y, U, V into the single buffer, whatever the destination's code.
void put_yuv(ByteView destination, int x, int y, uint32_t yuv) {
  uint8_t* pixel = destination.row(y) + 3 * x;
  pixel[0] = static_cast<uint8_t>(yuv >> 16);
  pixel[1] = static_cast<uint8_t>(yuv >> 8);
  pixel[2] = static_cast<uint8_t>(yuv);
}

// Sums of one channel over source rows [y sy, (y + 1) sy) at the given sample offsets.
class CellSums {
 public:
  CellSums(const ImageView& source, Factors factors, int y)
      : source_(source), first_row_(y * factors.y), rows_(factors.y) {}

  uint32_t at(int offset) const {
    uint32_t sum = 0;
    for (int row = first_row_; row < first_row_ + rows_; ++row)
      sum += source_.plane_row(0, row)[offset];
    return sum;
  }

 private:
  const ImageView& source_;
  int first_row_;
  int rows_;
};

// YUYV into YUYV: Y0 and Y1 the means of the two halves of the pair's cell, U and V over its
// pairs.
void average_yuyv(const ImageView& source, const ImageView& destination, Factors factors) {
  const LayoutInfo info = describe(Layout::kYuyv);
  const uint32_t area = static_cast<uint32_t>(factors.x * factors.y);
  for (int y = 0; y < destination.height; ++y) {
    const CellSums sums(source, factors, y);
    uint8_t* to = destination.plane_row(0, y);
    for (int pair = 0; pair < destination.width / 2; ++pair) {
      const int first = 2 * pair * factors.x;
      uint32_t luma[2] = {}, u = 0, v = 0;
      for (int column = 0; column < 2 * factors.x; ++column) {
        luma[column / factors.x] += sums.at(info.y_at(first + column));
      }
      for (int column = first; column < first + 2 * factors.x; column += 2) {
        u += sums.at(info.u_at(column));
        v += sums.at(info.v_at(column));
      }
      to[4 * pair] = static_cast<uint8_t>(luma[0] / area);
      to[4 * pair + 1] = static_cast<uint8_t>(u / area);
      to[4 * pair + 2] = static_cast<uint8_t>(luma[1] / area);
      to[4 * pair + 3] = static_cast<uint8_t>(v / area);
    }
  }
}

// UYVY and Y1VY0U into packed YUV: each pixel the mean of its cell, chroma counted once a pair.
void average_pairs(const ImageView& source, ByteView destination, Factors factors) {
  const LayoutInfo info = describe(source.layout);
  const auto area = static_cast<uint32_t>(factors.x * factors.y);
  for (int y = 0; y < destination.height; ++y) {
    const CellSums sums(source, factors, y);
    for (int x = 0; x < destination.width / 2 * 2; ++x) {
      const int first = x * factors.x;
      uint32_t luma = 0, u = 0, v = 0;
      for (int column = first; column < first + factors.x; ++column)
        luma += sums.at(info.y_at(column));
      if (factors.x == 1) {
        u = sums.at(info.u_at(first)) / static_cast<uint32_t>(factors.y);
        v = sums.at(info.v_at(first)) / static_cast<uint32_t>(factors.y);
      } else {
        for (int column = first; column < first + factors.x; column += 2) {
          u += sums.at(info.u_at(column));
          v += sums.at(info.v_at(column));
        }
        u = 2 * u / area, v = 2 * v / area;
      }
      put_yuv(destination, x, y, (luma / area) << 16 | u << 8 | v);
    }
  }
}

// The cell's top-left pixel word, as Y << 16 | U << 8 | V. A colour pixel's word holds its first
// byte, or its high bits, in bits 16-23: red there, or blue, by where the layout keeps red.
template <Layout L>
uint32_t sample_yuv(const ImageView& source, int x, int y) {
  constexpr RedPlace kRed = red_place(L);
  const uint32_t word = get_pixel(source, x, y);
  if constexpr (kRed.byte == 0 || kRed.shift == 11) {
    return rgb_to_yuv(word);
  } else if constexpr (kRed.byte == 2 || kRed.shift == 0) {
    return rgb_to_yuv((word & 0xFF) << 16 | (word & 0xFF00) | word >> 16);
  } else {
    return word;
  }
}

// A packed layout of pixel pairs samples whole pairs only.
template <Layout L>
void sample(const ImageView& source, ByteView destination, Factors factors) {
  constexpr LayoutInfo kInfo = describe(L);
  constexpr bool kPairs = kInfo.plane_count == 1 && kInfo.chroma_shift_x == 1;
  const int width = kPairs ? destination.width / 2 * 2 : destination.width;
  for (int y = 0; y < destination.height; ++y) {
    for (int x = 0; x < width; ++x) {
      put_yuv(destination, x, y, sample_yuv<L>(source, x * factors.x, y * factors.y));
    }
  }
}

}  // namespace

void PL31ReduceImage(const SkinImage* source, const SkinImage* destination, int32_t sx,
                     int32_t sy) {
  const ImageView from = view_of_skin(*source);
  const ImageView to = view_of_skin(*destination);
  const ByteView packed = single_buffer(*destination);
  const Factors factors{sx, sy};
  if (sx <= 0 || sy <= 0) return;
  if (from.layout == Layout::kYuyv && to.layout == Layout::kYuyv) {
    if (sx == 1 && sy == 1) {
      const ByteView rows = from.bytes(0);
      copy_plane<uint8_t>({rows.data, 2 * to.width, to.height, rows.pitch}, to.bytes(0));
    } else {
      average_yuyv(from, to, factors);
    }
    return;
  }
  if (with_layout<Layout::kUyvy, Layout::kY1vy0u>(
          from.layout, [&]<Layout>() { average_pairs(from, packed, factors); })) {
    return;
  }
  if (with_layout<Layout::kYuyv, Layout::kI422, Layout::kNv16, Layout::kI420, Layout::kNv12,
                  Layout::kNv21, Layout::kRgb, Layout::kBgr, Layout::kRgb565>(
          from.layout, [&]<Layout L>() { sample<L>(from, packed, factors); })) {
    return;
  }
  for (int y = 0; y < destination->height; ++y) {
    for (int x = 0; x < destination->width; ++x) {
      set_pixel(to, x, y, get_pixel(from, x * sx, y * sy));
    }
  }
}

}  // namespace quarnel
