/*
 * Translates a host code, then keeps the layout only if the list given to with_layout() holds it;
 * gray becomes kUnknown.
 */
#include "base/image/detector_formats.h"

#include "base/image/formats.h"

namespace quarnel {

Layout layout_of_detector(uint32_t code) {
  const Layout layout = layout_of_host(code);
  const bool read =
      with_layout<Layout::kBgr, Layout::kYuyv, Layout::kI420, Layout::kI422, Layout::kNv12,
                  Layout::kNv21, Layout::kNv16>(layout, []<Layout>() {});
  return read ? layout : Layout::kUnknown;
}

}  // namespace quarnel
