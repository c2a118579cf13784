// The formats that the two landmark searches read, and the views of their image records. Both take
// host codes (quarnel/types.h).
//
// The descent search reads only the luma: its record carries the first plane alone, so the view of
// a planar or semi-planar image has no chroma planes.
//
// The outline search cuts its window from a host record. A pitch of 0 there means tightly packed
// rows: two bytes a pixel for the packed layouts, the width for a luma plane and for an interleaved
// chroma plane, half of it for a planar chroma plane.
#pragma once

#include <cstdint>

#include "base/layout.h"
#include "quarnel/descent.h"
#include "quarnel/types.h"

namespace quarnel {

// kUnknown for a code that the search does not read.
[[nodiscard]] Layout layout_of_descent(uint32_t code);
[[nodiscard]] Layout layout_of_outline(uint32_t code);

// An empty view for a code without a layout.
[[nodiscard]] ImageView view_of_descent(const SdmImage& image);
// The zero pitches made tight.
[[nodiscard]] ImageView view_of_outline(const Offscreen& image);

}  // namespace quarnel
