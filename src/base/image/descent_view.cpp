/*
 * Narrows the host numbering to a fixed list of layouts and wraps a record's single plane in a
 * view that shares its pixels.
 */
#include "base/image/descent_view.h"

#include "base/image/formats.h"

namespace quarnel {

Layout layout_of_descent(uint32_t code) {
  const Layout layout = layout_of_host(code);
  // The lambda is empty because only the returned bool matters, as a test of membership.
  const bool read =
      with_layout<Layout::kBgr, Layout::kYuyv, Layout::kI420, Layout::kYv12, Layout::kGray,
                  Layout::kNv12, Layout::kNv21>(layout, []<Layout>() {});
  return read ? layout : Layout::kUnknown;
}

ImageView view_of_descent(const SdmImage& image) {
  const Layout layout = layout_of_descent(image.format);
  if (layout == Layout::kUnknown) return {};
  ImageView view{layout, image.width, image.height};
  view.plane[0] = image.data;
  view.pitch[0] = image.pitch;
  return view;
}

}  // namespace quarnel
