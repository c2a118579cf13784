// The descent search's formats, and the view of its image record.
//
// The search reads host codes (quarnel/types.h) and only the luma of each: the record carries its
// first plane alone, so the view of a planar or semi-planar image has no chroma planes.
#pragma once

#include <cstdint>

#include "base/layout.h"
#include "quarnel/descent.h"

namespace quarnel {

// kUnknown for a code that the search does not read.
Layout layout_of_descent(uint32_t code);

// The first plane of `image` under its layout; an empty view for a code without one.
ImageView view_of_descent(const SdmImage& image);

}  // namespace quarnel
