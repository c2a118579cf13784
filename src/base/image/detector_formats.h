// The face detector's frame codes as layouts.
//
// The detector takes host codes (quarnel/types.h) in an Offscreen record; view_of_host() gives the
// record's view. It reads the luma and the skin chroma of BGR, YUYV and the planar and
// semi-planar 4:2:0 and 4:2:2 layouts.
#pragma once

#include <cstdint>

#include "base/layout.h"

namespace quarnel {

// Layout::kUnknown for a code that the detector does not read.
[[nodiscard]] Layout layout_of_detector(uint32_t code);

}  // namespace quarnel
