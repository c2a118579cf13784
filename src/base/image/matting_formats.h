// The matting extractor's frame codes (quarnel/skin_extract.h) as layouts, and the view of its
// image record.
//
// The extractor reads BGR, packed YUV and YUYV frames and the semi-planar and planar 4:2:0 and
// 4:2:2 ones; it numbers I422 too, but every call refuses it. The skin engine and the frame
// soften's mask hand their frames over under these codes. A matting image's planes hold whole
// samples only (OddEdge::kWholeSamples).
#pragma once

#include <cstdint>

#include "base/layout.h"
#include "quarnel/types.h"

namespace quarnel {

// Calls `kernel.template operator()<L>()` if `layout` is one that a matting image holds, and says
// whether.
template <typename Kernel>
constexpr bool with_matting_layout(Layout layout, Kernel&& kernel) {
  return with_layout<Layout::kBgr, Layout::kYuv, Layout::kYuyv, Layout::kNv21, Layout::kNv12,
                     Layout::kI420, Layout::kNv16>(layout, kernel);
}

// 0 for a layout that the extractor does not number.
[[nodiscard]] uint32_t matting_code(Layout layout);

// Layout::kUnknown for a code that no matting image holds, I422's among them.
[[nodiscard]] Layout layout_of_matting(uint32_t code);

// The view of a matting image under its code, with Layout::kUnknown for a code that no matting
// image holds.
[[nodiscard]] ImageView view_of_matting(const Offscreen& image);

}  // namespace quarnel
