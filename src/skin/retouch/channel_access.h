// One sample of one channel of a skin-engine image, through the base's layout description:
// channel 0 is luma (or the first byte), 1 and 2 the chroma (or the second and third byte). A
// subsampled chroma sample is shared by the pixels of its group.
#pragma once

#include "base/image/formats.h"
#include "base/layout.h"

namespace quarnel {

struct ChannelAccess {
  ImageView view;
  LayoutInfo info;

  explicit ChannelAccess(const SkinImage& image)
      : view(view_of_skin(image)), info(describe(view.layout)) {}

  bool known() const { return view.layout != Layout::kUnknown && info.pixel_bytes > 0; }

  uint8_t* sample(int channel, int x, int y) const {
    const PixelRow row = view.row(info, y);
    if (channel == 0) return row.y + info.y_at(x);
    return channel == 1 ? row.u + info.u_at(x) : row.v + info.v_at(x);
  }
};

}  // namespace quarnel
