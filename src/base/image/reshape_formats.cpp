/*
 * Filters host codes down to the layouts the warps read; an unread code keeps its planes in the
 * view but gets Layout::kUnknown.
 */
#include "base/image/reshape_formats.h"

#include "base/image/formats.h"

namespace quarnel {

Layout layout_of_reshape(uint32_t code) {
  const Layout layout = layout_of_host(code);
  return with_warp_layout(layout, []<Layout>() {}) ? layout : Layout::kUnknown;
}

ImageView view_of_reshape(const Offscreen& image) {
  ImageView view = view_of_host(image);
  view.layout = layout_of_reshape(image.format);
  return view;
}

}  // namespace quarnel
