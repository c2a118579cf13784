// The reshaping engine's frame codes as layouts.
//
// The engine takes host codes (quarnel/types.h) in an Offscreen record, and warps the luma and
// chroma of the planar and semi-planar 4:2:0 and 4:2:2 layouts and of the two packed 4:2:2 ones.
// It moves U and V alike, so which of the two comes first never changes what it does.
#pragma once

#include <cstdint>

#include "base/layout.h"
#include "quarnel/types.h"

namespace quarnel {

// Calls `kernel.template operator()<L>()` if `layout` is one that the warps read, and says whether.
template <typename Kernel>
constexpr bool with_warp_layout(Layout layout, Kernel&& kernel) {
  return with_layout<Layout::kI420, Layout::kI422, Layout::kYv12, Layout::kNv12, Layout::kNv21,
                     Layout::kNv16, Layout::kYuyv, Layout::kY1vy0u>(layout, kernel);
}

// Layout::kUnknown for a code that the warps do not read.
[[nodiscard]] Layout layout_of_reshape(uint32_t code);

// The view of a record under its code, with Layout::kUnknown for a code that the warps do not read.
[[nodiscard]] ImageView view_of_reshape(const Offscreen& image);

}  // namespace quarnel
