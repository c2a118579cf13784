// The colour stage's copy of a widened face region: upright, scaled by a 16.16 step, in a layout
// chosen by the host format. Formats without a layout write nothing.
#pragma once

#include <cstdint>

#include "base/layout.h"
#include "quarnel/features.h"

namespace quarnel {

// The layout of a host format's copy: Y U Y V pairs for the semi-planar formats, the source's own
// for the others; kUnknown when the format has none.
Layout upright_copy_layout(uint32_t format);
// Bytes per copy pixel of a format's layout (0 when it has none) and the bits reported for it.
int32_t upright_copy_bytes(uint32_t format);

// Fills sh rows of `copy` (pitch bytes apart) with sw pixels each. The region is inclusive and
// inside the image; sw and sh are already exchanged for the turned codes.
extern "C" void MakeUprightScaledCopy(const FeatureImage& image, const Rect& region,
                                      int32_t orientation, int32_t sw, int32_t sh, int32_t step,
                                      uint8_t* copy, int32_t pitch);

}  // namespace quarnel
