// The still face detector over a photo as the host runs it: an NV21 frame of the photo, all four
// orientations, scale 16 and up to kMaxFaces faces. For the figures and the inspections.
#pragma once

#include <cstdint>
#include <vector>

#include "common/photo.h"
#include "quarnel/memory.h"
#include "quarnel/types.h"

namespace quarnel {

struct StillDetection {
  Rect box;
  int32_t orientation;  // A QFD_Orientation* code.
  int32_t score;
  int32_t neighbours;
};

// Every face the call reports, into `found`. False when the detector cannot be made in `memory` or
// the call fails; what the call reported is kept either way.
bool detect_still(const Photo& photo, std::vector<StillDetection>& found,
                  MemHandle memory = nullptr);

}  // namespace quarnel
