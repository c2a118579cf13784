// Pixel layouts, each described once, and a view of an image in any of them.
//
// The engines number their formats in several ways (see image/formats.h); an entry point turns its
// code into a Layout. A kernel is a template over the layout and reads `describe(L)` as a constant;
// with_layout() chooses the instance once, outside the pixel loop. Sparse access may use the same
// description at run time.
#pragma once

#include <cstdint>

#include "base/plane.h"

namespace quarnel {

enum class Layout : uint8_t {
  kUnknown,
  kGray,
  kYuv,  // Packed 4:4:4.
  kRgb,
  kBgr,
  kBgra,
  kRgb565,  // Red in the high bits.
  kBgr565,
  kYuyv,
  kYvyu,
  kUyvy,
  kYyuv,
  kY1vy0u,
  kY8u4v4,  // Per 8 pixels: eight Y, four U, four V.
  kI444,
  kI422,
  kNv16,
  kI420,
  kYv12,
  kNv12,
  kNv21,
};

// Where the samples of one channel lie in a row. They come in runs of 2^run_shift, `step` bytes
// apart within a run; most layouts have runs of one.
struct Channel {
  int plane = 0;
  int offset = 0;    // Of the first sample.
  int run_step = 0;  // Bytes from one run to the next.
  int run_shift = 0;
  int step = 0;

  constexpr int at(int sample) const {
    return offset + (sample >> run_shift) * run_step + (sample & ((1 << run_shift) - 1)) * step;
  }
};

// What the planes of an image of odd size hold at their far edges. kRoundUp: every pixel's
// samples, an odd last chroma column or row taking a whole chroma sample. kWholeSamples: only the
// samples that are whole, so an odd last column or row has no chroma of its own and a packed row
// ends at its last pixel.
enum class OddEdge : uint8_t { kRoundUp, kWholeSamples };

// For the RGB and BGR layouts y, u and v are a pixel's first, second and third byte. Gray has only
// y, and the 16-bit layouts have no channel that is a byte.
struct LayoutInfo {
  int plane_count = 0;
  int pixel_bytes = 0;  // In the first plane.
  Channel y{}, u{}, v{};
  int chroma_shift_x = 0;
  int chroma_shift_y = 0;

  // Byte offsets, in their rows, of the samples of the pixel in column x.
  constexpr int y_at(int x) const { return y.at(x); }
  constexpr int u_at(int x) const { return u.at(x >> chroma_shift_x); }
  constexpr int v_at(int x) const { return v.at(x >> chroma_shift_x); }

  constexpr bool has_chroma() const { return u.run_step != 0; }

  // The bytes and rows of a plane at an odd edge's rule: by default those that hold every pixel's
  // samples, odd sizes rounding up.
  constexpr int row_bytes(int plane, int width, OddEdge edge = OddEdge::kRoundUp) const {
    const bool whole = edge == OddEdge::kWholeSamples;
    if (plane > 0) {
      const int columns = whole ? width / (1 << chroma_shift_x)
                                : (width + (1 << chroma_shift_x) - 1) >> chroma_shift_x;
      return columns * u.run_step;
    }
    if (plane_count > 1) return width;
    return (whole ? width : round_up(width, 1 << (chroma_shift_x + u.run_shift))) * pixel_bytes;
  }
  constexpr int rows(int plane, int height, OddEdge edge = OddEdge::kRoundUp) const {
    if (plane == 0) return height;
    return edge == OddEdge::kWholeSamples ? height / (1 << chroma_shift_y)
                                          : (height + (1 << chroma_shift_y) - 1) >> chroma_shift_y;
  }
};

constexpr LayoutInfo describe(Layout layout) {
  switch (layout) {
    // clang-format off
    //                     planes, bytes  y                 u                  v                   shifts
    case Layout::kGray:   return {1, 1, {0, 0, 1}};
    case Layout::kYuv:
    case Layout::kRgb:
    case Layout::kBgr:    return {1, 3, {0, 0, 3},        {0, 1, 3},        {0, 2, 3}};
    case Layout::kBgra:   return {1, 4, {0, 0, 4},        {0, 1, 4},        {0, 2, 4}};
    case Layout::kRgb565:
    case Layout::kBgr565: return {1, 2};
    case Layout::kYuyv:   return {1, 2, {0, 0, 2},        {0, 1, 4},        {0, 3, 4},         1, 0};
    case Layout::kYvyu:   return {1, 2, {0, 0, 2},        {0, 3, 4},        {0, 1, 4},         1, 0};
    case Layout::kUyvy:   return {1, 2, {0, 1, 2},        {0, 0, 4},        {0, 2, 4},         1, 0};
    case Layout::kYyuv:   return {1, 2, {0, 0, 4, 1, 1},  {0, 2, 4},        {0, 3, 4},         1, 0};
    case Layout::kY1vy0u: return {1, 2, {0, 2, 4, 1, -2}, {0, 3, 4},        {0, 1, 4},         1, 0};
    case Layout::kY8u4v4: return {1, 2, {0, 0, 16, 3, 1}, {0, 8, 16, 2, 1}, {0, 12, 16, 2, 1}, 1, 0};
    case Layout::kI444:   return {3, 1, {0, 0, 1},        {1, 0, 1},        {2, 0, 1},         0, 0};
    case Layout::kI422:   return {3, 1, {0, 0, 1},        {1, 0, 1},        {2, 0, 1},         1, 0};
    case Layout::kNv16:   return {2, 1, {0, 0, 1},        {1, 0, 2},        {1, 1, 2},         1, 0};
    case Layout::kI420:   return {3, 1, {0, 0, 1},        {1, 0, 1},        {2, 0, 1},         1, 1};
    case Layout::kYv12:   return {3, 1, {0, 0, 1},        {2, 0, 1},        {1, 0, 1},         1, 1};
    case Layout::kNv12:   return {2, 1, {0, 0, 1},        {1, 0, 2},        {1, 1, 2},         1, 1};
    case Layout::kNv21:   return {2, 1, {0, 0, 1},        {1, 1, 2},        {1, 0, 2},         1, 1};
    case Layout::kUnknown: break;
      // clang-format on
  }
  return {};
}

// Where red lies in a colour layout, which describe() gives only as a first, second or third byte,
// or not at all: the byte of an 8-bit pixel that holds it, or the shift of its five bits in a
// little-endian 5-6-5 word. Blue lies at the other end and green between; -1 where there is none.
struct RedPlace {
  int byte = -1;
  int shift = -1;
};

constexpr RedPlace red_place(Layout layout) {
  switch (layout) {
    // clang-format off
    case Layout::kRgb:    return {0};
    case Layout::kBgr:
    case Layout::kBgra:   return {2};
    case Layout::kRgb565: return {-1, 11};
    case Layout::kBgr565: return {-1, 0};
    default:              return {};
      // clang-format on
  }
}

// Calls `kernel.template operator()<L>()` if `layout` is one of those listed, and says whether:
//   with_layout<Layout::kNv21, Layout::kYuyv>(image.layout, [&]<Layout L>() { blend<L>(image); });
template <Layout... Supported, typename Kernel>
constexpr bool with_layout(Layout layout, Kernel&& kernel) {
  return ((layout == Supported && (kernel.template operator()<Supported>(), true)) || ...);
}

// The rows that hold the samples of one row of pixels. Index them with y_at, u_at and v_at.
struct PixelRow {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
};

struct ImageView {
  Layout layout = Layout::kUnknown;
  int width = 0;
  int height = 0;
  uint8_t* plane[4] = {};
  int pitch[4] = {};

  Rect bounds() const { return rect_of_size(width, height); }

  uint8_t* plane_row(int index, int y) const {
    return plane[index] + static_cast<ptrdiff_t>(y) * pitch[index];
  }

  PixelRow row(const LayoutInfo& info, int y) const {
    const int chroma_y = y >> info.chroma_shift_y;
    return {plane_row(0, y), plane_row(info.u.plane, chroma_y), plane_row(info.v.plane, chroma_y)};
  }

  // One plane as bytes. The first is the luma of a planar, semi-planar or gray image.
  ByteView bytes(int index) const {
    const LayoutInfo info = describe(layout);
    return {plane[index], info.row_bytes(index, width), info.rows(index, height), pitch[index]};
  }

  // The rectangle lies inside bounds() and starts on a chroma sample.
  ImageView crop(const Rect& rect) const {
    const LayoutInfo info = describe(layout);
    ImageView part = *this;
    part.width = rect.width();
    part.height = rect.height();
    part.plane[0] = plane_row(0, rect.top) + rect.left * info.pixel_bytes;
    for (int index = 1; index < info.plane_count; ++index) {
      part.plane[index] = plane_row(index, rect.top >> info.chroma_shift_y) +
                          (rect.left >> info.chroma_shift_x) * info.u.run_step;
    }
    return part;
  }
};

}  // namespace quarnel
