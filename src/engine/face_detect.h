// The rolls, in degrees, of the detector's and the tracker's orientation codes.
#pragma once

#include <cstdint>

namespace quarnel {

// Codes 1..16 of the still detector; false for any other.
bool roll_of_detection(int32_t code, int32_t* roll);
// The tracker's single code, 1..4; false for any other.
bool roll_of_tracker(int32_t code, int32_t* roll);

}  // namespace quarnel
