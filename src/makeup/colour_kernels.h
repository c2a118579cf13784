// The lip colour modes of colour by mask, which the blends hand on (lip_colour.cpp).
#pragma once

#include "base/image/formats.h"
#include "makeup/internal.h"

namespace quarnel {

// Moves the masked lips' luma and chroma towards a colour given as Y << 16 | U << 8 | V. Mode bits:
// kLipModeAdaptive weighs by the distance of the lips' masked mean luma from the colour's,
// kLipModeByLuma scales the strength by the pixel's luma, kLipModeShift shifts the luma by the
// colour's difference from the mean instead of blending it, which keeps the lips' texture.
void lip_colour_by_mask(const Offscreen& image, const AreaMask& mask, uint32_t yuv, int32_t weight,
                        int32_t mode);

}  // namespace quarnel
