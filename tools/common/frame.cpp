/*
 * Converts photos to and from the engines' pixel layouts. The first constructor lays the planes
 * out in one guarded buffer, and the other two delegate to it before filling that buffer. Pixels
 * travel as a word of three components in the layout's own order, which word_of_colour() makes and
 * colour_of_word() undoes.
 */
#include "common/frame.h"

#include "base/image/image.h"
#include "base/studio_swing.h"

namespace quarnel {
namespace {

bool is_red_first(Layout layout) { return layout == Layout::kRgb || layout == Layout::kRgb565; }

bool is_blue_first(Layout layout) {
  return layout == Layout::kBgr || layout == Layout::kBgra || layout == Layout::kBgr565;
}

uint32_t word_of_colour(Layout layout, uint32_t argb) {
  const Rgb colour = unpack_rgb(argb);
  if (is_red_first(layout)) return argb;
  if (is_blue_first(layout)) return argb_of(colour.b, colour.g, colour.r);
  // What is neither red-first nor blue-first is taken as YUV or gray, so a new RGB layout must be
  // added to one of the two tests above.
  return studio_y(colour) << 16 | studio_u(colour) << 8 | studio_v(colour);
}

uint32_t colour_of_word(Layout layout, uint32_t word) {
  const auto [first, second, third] = unpack_rgb(word);
  if (is_red_first(layout)) return argb_of(first, second, third);
  if (is_blue_first(layout)) return argb_of(third, second, first);
  // Gray carries no chroma, so the neutral 128 stands in for both samples.
  return layout == Layout::kGray ? studio_argb(first, 128, 128) : studio_argb(first, second, third);
}

}  // namespace

Frame::Frame(Layout layout, int width, int height, int padding)
    : view_{layout, width, height}, padding_(padding) {
  const LayoutInfo info = describe(layout);
  size_t offsets[4] = {};
  for (int plane = 0; plane < info.plane_count; ++plane) {
    view_.pitch[plane] = info.row_bytes(plane, width) + padding;
    // Running sums: each plane starts where the one before it ends, and the entry after the last
    // plane is the size of the whole buffer.
    offsets[plane + 1] =
        offsets[plane] + static_cast<size_t>(view_.pitch[plane]) * info.rows(plane, height);
  }
  buffer_ = GuardedBuffer(offsets[info.plane_count]);
  for (int plane = 0; plane < info.plane_count; ++plane) {
    view_.plane[plane] = buffer_.data() + offsets[plane];
  }
}

Frame::Frame(const Photo& photo, Layout layout, int padding)
    : Frame(layout, photo.width, photo.height, padding) {
  // Backwards, so that a block keeps the chroma of its top-left pixel.
  for (int y = photo.height - 1; y >= 0; --y) {
    for (int x = photo.width - 1; x >= 0; --x) {
      set_pixel(view_, x, y, word_of_colour(layout, photo.at(x, y)));
    }
  }
}

// The view points into its own frame's buffer, so a copy lays out fresh planes and then takes the
// bytes. Equal layout, size and padding make both buffers equally long.
Frame::Frame(const Frame& other)
    : Frame(other.view_.layout, other.view_.width, other.view_.height, other.padding_) {
  std::ranges::copy(other.bytes(), buffer_.data());
}

Photo Frame::to_photo() const {
  Photo photo(view_.width, view_.height);
  for (int y = 0; y < photo.height; ++y) {
    for (int x = 0; x < photo.width; ++x) {
      photo.at(x, y) = colour_of_word(view_.layout, get_pixel(view_, x, y));
    }
  }
  return photo;
}

}  // namespace quarnel
