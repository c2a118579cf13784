// The matting extractor's frame codes (quarnel/skin_extract.h) as layouts.
//
// The extractor reads BGR, packed YUV and YUYV frames and the semi-planar and planar 4:2:0 and
// 4:2:2 ones; it numbers I422 too, but every call refuses it. The skin engine and the frame
// soften's mask hand their frames over under these codes.
#pragma once

#include <cstdint>

#include "base/layout.h"
#include "quarnel/types.h"

namespace quarnel {

// 0 for a layout that the extractor does not number.
[[nodiscard]] uint32_t matting_code(Layout layout);
// kUnknown for a code that names no layout.
[[nodiscard]] Layout layout_of_matting(uint32_t code);
// The record's planes under the layout of its code.
[[nodiscard]] ImageView view_of_matting(const Offscreen& image);

}  // namespace quarnel
