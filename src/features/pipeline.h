// The feature pipeline: the upright gray crop, the eye centres, the nose and mouth, the corners,
// and the 19 points back in image coordinates.
#pragma once

#include <cstdint>

#include "quarnel/features.h"

namespace quarnel {
extern "C" {
// Progress: total / 2, then 3 total / 4 from the nose and mouth step, then total. 0, 2 or 4 from
// the eye engine, 4, or 6 when the callback cancels.
int32_t LocateFacialFeatures(MemHandle memory, const FeatureCascades* cascades, uint8_t* data,
                             int32_t width, int32_t height, int32_t bits, int32_t pitch,
                             uint32_t format, Rect face, int32_t orientation, int32_t* points,
                             ProgressCallback progress, void* user, int32_t total);
}
}  // namespace quarnel
