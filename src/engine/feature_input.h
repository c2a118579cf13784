// The image as the feature detector reads it.
#pragma once

#include "base/buffer.h"
#include "base/image/formats.h"
#include "base/image/image.h"
#include "quarnel/features.h"

namespace quarnel {

// The feature detector reads an image whose later planes follow the first in one buffer, with
// the first plane's pitch scaled to each plane's samples. An image laid out otherwise is copied
// into that form.
class FeatureInput {
 public:
  FeatureInput(MemHandle memory, const Offscreen& image) {
    image_ = {image.width, image.height, image.format, image.pi32Pitch[0], image.ppu8Plane[0]};
    const ImageView view = view_of_host(image);
    const LayoutInfo info = describe(view.layout);
    if (info.plane_count < 2 || !view.plane[0]) return;
    int64_t offset = int64_t{view.pitch[0]} * info.rows(0, view.height);
    bool packed = true;
    int32_t pitches[4] = {view.pitch[0]};
    for (int plane = 1; plane < info.plane_count; ++plane) {
      pitches[plane] = (view.pitch[0] >> info.chroma_shift_x) * info.u.run_step;
      packed = packed && view.plane[plane] == view.plane[0] + offset &&
               view.pitch[plane] == pitches[plane];
      offset += int64_t{pitches[plane]} * info.rows(plane, view.height);
    }
    if (packed) return;
    copy_ = Buffer<uint8_t>::allocate(memory, offset);
    if (!copy_) {
      ok_ = false;
      return;
    }
    ImageView packed_view = view;
    packed_view.plane[0] = copy_.data();
    uint8_t* next = copy_.data();
    for (int plane = 0; plane < info.plane_count; ++plane) {
      packed_view.plane[plane] = next;
      packed_view.pitch[plane] = pitches[plane];
      next += int64_t{pitches[plane]} * info.rows(plane, view.height);
    }
    // Dropped on purpose: the copy has the image's layout and size and every plane.
    (void)copy_image(view, packed_view);
    image_.data = copy_.data();
  }

  bool ok() const { return ok_; }
  const FeatureImage& image() const { return image_; }

 private:
  FeatureImage image_{};
  Buffer<uint8_t> copy_;
  bool ok_ = true;
};

}  // namespace quarnel
