/*
 * Filters host codes down to the layouts the window cut reads, then copies plane pointers and
 * pitches into a view, filling in missing pitches.
 */
#include "base/image/outline_view.h"

#include "base/image/formats.h"

namespace quarnel {

Layout layout_of_outline(uint32_t code) {
  const Layout layout = layout_of_host(code);
  const bool read =
      with_layout<Layout::kYuyv, Layout::kY1vy0u, Layout::kI420, Layout::kI422, Layout::kNv12,
                  Layout::kNv21, Layout::kNv16>(layout, []<Layout>() {});
  return read ? layout : Layout::kUnknown;
}

ImageView view_of_outline(const Offscreen& image) {
  const Layout layout = layout_of_outline(image.format);
  if (layout == Layout::kUnknown) return {};
  const LayoutInfo info = describe(layout);
  ImageView view{layout, image.width, image.height};
  for (int plane = 0; plane < info.plane_count; ++plane) {
    int32_t tight = info.pixel_bytes * image.width;
    // Three planes mean separate U and V, each half as wide; at an odd width of 5 that is 2 bytes.
    if (plane > 0) tight = info.plane_count == 3 ? image.width / 2 : image.width;
    view.plane[plane] = image.ppu8Plane[plane];
    // The test is for a positive pitch, so a negative one is replaced by the tight pitch as well.
    view.pitch[plane] = image.pi32Pitch[plane] > 0 ? image.pi32Pitch[plane] : tight;
  }
  return view;
}

}  // namespace quarnel
