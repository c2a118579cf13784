/*
 * Maps host codes to the layouts that each of two searches accepts, and builds image views from
 * their records. Both mappings go through read_layout, and both views come back empty when it
 * gives kUnknown.
 */
#include "base/image/landmark_views.h"

#include "base/image/formats.h"

namespace quarnel {
namespace {

template <Layout... Read>
Layout read_layout(uint32_t code) {
  const Layout layout = layout_of_host(code);
  // The kernel is empty because just the answer matters: whether the layout is in the Read list.
  return with_layout<Read...>(layout, []<Layout>() {}) ? layout : Layout::kUnknown;
}

}  // namespace

Layout layout_of_descent(uint32_t code) {
  return read_layout<Layout::kBgr, Layout::kYuyv, Layout::kI420, Layout::kYv12, Layout::kGray,
                     Layout::kNv12, Layout::kNv21>(code);
}

Layout layout_of_outline(uint32_t code) {
  return read_layout<Layout::kYuyv, Layout::kY1vy0u, Layout::kI420, Layout::kI422, Layout::kNv12,
                     Layout::kNv21, Layout::kNv16>(code);
}

ImageView view_of_descent(const SdmImage& image) {
  ImageView view{layout_of_descent(image.format), image.width, image.height};
  if (view.layout == Layout::kUnknown) return {};
  view.plane[0] = image.data;
  view.pitch[0] = image.pitch;
  return view;
}

ImageView view_of_outline(const Offscreen& image) {
  ImageView view{layout_of_outline(image.format), image.width, image.height};
  if (view.layout == Layout::kUnknown) return {};
  const LayoutInfo info = describe(view.layout);
  for (int plane = 0; plane < info.plane_count; ++plane) {
    int32_t tight = info.pixel_bytes * image.width;
    // At width 640 the tight pitch is 1280 for YUYV, 640 for a luma or interleaved chroma plane
    // and 320 for a planar chroma plane.
    if (plane > 0) tight = info.plane_count == 3 ? image.width / 2 : image.width;
    view.plane[plane] = image.ppu8Plane[plane];
    view.pitch[plane] = image.pi32Pitch[plane] > 0 ? image.pi32Pitch[plane] : tight;
  }
  return view;
}

}  // namespace quarnel
