// The one walk over a packed matting image that the colour models, the histograms and the
// grab-cut share, and small accessors of plain images.
#pragma once

#include <cstddef>
#include <cstring>

#include "base/image/matting_formats.h"
#include "matting/face_matting.h"

namespace quarnel {

inline bool is_packed_matting(uint32_t format) {
  return describe(layout_of_matting(format)).plane_count == 1;
}

// Calls visit(x, y, c0, c1, c2) for every pixel of a packed image: the three bytes of a BGR or YUV
// pixel; for Y0 U Y1 V each pixel with its own Y and the pair's U and V, whole pairs only, so an
// odd last column is not visited. False for any other layout.
template <typename Visit>
bool visit_pixels(const Offscreen& image, Visit&& visit) {
  const ImageView view = view_of_matting(image);
  return with_layout<Layout::kBgr, Layout::kYuv, Layout::kYuyv>(view.layout, [&]<Layout L>() {
    constexpr LayoutInfo info = describe(L);
    constexpr int32_t pair = 1 << info.chroma_shift_x;
    const int32_t width = view.width / pair * pair;
    for (int32_t y = 0; y < view.height; ++y) {
      const PixelRow row = view.row(info, y);
      for (int32_t x = 0; x < width; ++x) {
        visit(x, y, row.y[info.y_at(x)], row.u[info.u_at(x)], row.v[info.v_at(x)]);
      }
    }
  });
}

inline uint8_t& byte_at(const PlainImage& image, int32_t x, int32_t y) {
  return image.data[static_cast<ptrdiff_t>(y) * image.step + x];
}

// The first byte of pixel (x, y) of an 8-bit image of any channel count.
inline const uint8_t* pixel_at(const PlainImage& image, int32_t x, int32_t y) {
  return image.rows[y] + x * image.channels;
}

// Copies the width bytes of every row of an 8-bit one-channel image into one of its size.
inline void copy_rows(const PlainImage& from, PlainImage& to) {
  for (int32_t y = 0; y < from.height; ++y) std::memcpy(to.rows[y], from.rows[y], from.width);
}

// Calls run(start, end) for every maximal stretch of 255 along a line of `length` samples
// (end exclusive), at(i) reading sample i; run may clear what it is given.
template <typename At, typename Run>
void for_each_run(int32_t length, At at, Run run) {
  for (int32_t i = 0; i < length;) {
    if (at(i) != 255) {
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < length && at(end) == 255) ++end;
    run(i, end);
    i = end;
  }
}

inline int32_t& word_at(const PlainImage& image, int32_t x, int32_t y) {
  return reinterpret_cast<int32_t*>(image.data + static_cast<ptrdiff_t>(y) * image.step)[x];
}

// Releases a plain image when it goes out of scope.
class PlainOwner {
 public:
  PlainOwner(MemHandle memory, PlainImage* image) : memory_(memory), image_(image) {}
  PlainOwner(const PlainOwner&) = delete;
  PlainOwner& operator=(const PlainOwner&) = delete;
  ~PlainOwner() { qfvideomskd_ReleaseImg(memory_, &image_); }
  PlainImage* get() const { return image_; }
  PlainImage* operator->() const { return image_; }
  PlainImage& operator*() const { return *image_; }
  explicit operator bool() const { return image_ != nullptr; }
  PlainImage* release() {
    PlainImage* image = image_;
    image_ = nullptr;
    return image;
  }

 private:
  MemHandle memory_;
  PlainImage* image_;
};

// An 8-bit or 32-bit one-channel plain image of a size.
inline PlainImage* create_bytes(MemHandle memory, int32_t width, int32_t height) {
  return qfvideomskd_CreateImg(memory, width, height, 8, 1);
}
inline PlainImage* create_words(MemHandle memory, int32_t width, int32_t height) {
  return qfvideomskd_CreateImg(memory, width, height, 32, 1);
}

}  // namespace quarnel

namespace quarnel {

inline constexpr int32_t kFarAway = 1 << 30;

// Four raster passes of d = min(d, min(a, b) + 1) over the neighbours already visited, turning
// zeros among kFarAway into city-block distances to the nearest zero.
void relax_city_block(PlainImage& distance);

int32_t mark_band(MemHandle memory, PlainImage& mask, int32_t arm, int32_t border_rows,
                  int32_t border_columns);

// A provisional label of the labelling: its parent and its box.
struct LabelEntry {
  int32_t parent;
  int32_t min_x, min_y, max_x, max_y;
};

// Sets to 255 every connected set of pixels other than 255 - value whose box keeps off the
// two-pixel border (the holes of a 255 area for value 0), where the reference is 255 if given.
int32_t fill_enclosed(MemHandle memory, PlainImage& image, int32_t value,
                      const PlainImage* reference);

// Joins the trees of two labels under the smaller root, which takes both boxes.
int32_t merge_labels(LabelEntry* table, int32_t a, int32_t b);

}  // namespace quarnel
