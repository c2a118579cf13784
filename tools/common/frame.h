// Photos in the engines' pixel layouts, for tests, benchmarks and tools: a frame holds its planes
// in one guarded buffer and hands out the host's, the interior and the skin engine's records of
// them.
#pragma once

#include <algorithm>

#include "base/image/formats.h"
#include "common/guarded_buffer.h"
#include "common/photo.h"

namespace quarnel {

// An image in any layout, to hand to an engine. Its planes follow one another in a guarded buffer.
class Frame {
 public:
  // All zero. `padding` bytes are added to every pitch.
  Frame(Layout layout, int width, int height, int padding = 0);
  // The YUV and gray layouts get studio-swing samples, as from the host.
  explicit Frame(const Photo& photo, Layout layout = Layout::kNv21, int padding = 0);

  Frame(const Frame& other);
  Frame(Frame&&) = default;
  Frame& operator=(Frame&&) = default;

  const ImageView& view() const { return view_; }
  // Of a planar, semi-planar or gray frame.
  ByteView luma() const { return view_.bytes(0); }
  std::span<uint8_t> bytes() const { return buffer_.span(); }

  Offscreen host() const { return offscreen_of(view_, host_code(view_.layout)); }
  Offscreen interior() const { return offscreen_of(view_, interior_code(view_.layout)); }
  SkinImage skin() const { return skin_image_of(view_, skin_code(view_.layout)); }

  Photo to_photo() const;

  friend bool operator==(const Frame& a, const Frame& b) {
    return std::ranges::equal(a.bytes(), b.bytes());
  }

 private:
  GuardedBuffer buffer_;
  ImageView view_;
  int padding_;
};

}  // namespace quarnel
