// The formats that the outline search cuts its window from, and the view of such a source.
//
// The source is a host record (quarnel/types.h). A pitch of 0 means tightly packed rows: two bytes
// a pixel for the packed layouts, the width for a luma plane and for an interleaved chroma plane,
// half of it for a planar chroma plane.
#pragma once

#include <cstdint>

#include "base/layout.h"
#include "quarnel/types.h"

namespace quarnel {

// kUnknown for a code that the window cut does not read.
Layout layout_of_outline(uint32_t code);

// The view of `image`, its zero pitches made tight; an empty view for a code without a layout.
ImageView view_of_outline(const Offscreen& image);

}  // namespace quarnel
