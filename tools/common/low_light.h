// Photos as a phone takes them in low light: the exposure lowered along the camera's response,
// then the sensor's luma and chroma noise, a little shake or denoising blur, an optional shadow
// falling across part of the frame, and the loss of a low-quality JPEG. For judging the detector on
// dim scenes and for teaching it such faces; every draw follows from the seed.
#pragma once

#include <cstdint>

#include "common/photo.h"

namespace quarnel {

struct LowLight {
  double stops = 0;         // Exposure lowered by this many stops, in linear light.
  double gamma = 1;         // The tone curve bent by this power after the exposure (1: none).
  double luma_noise = 0;    // Standard deviation, in 8-bit levels, shared by the three channels.
  double chroma_noise = 0;  // Standard deviation of each channel's own noise.
  int blur = 0;             // 0 none, 1 a 1-2-1 blur both ways, 2 also a 3-pixel shake.
  double shake_angle = 0;   // Direction of the shake, radians.
  // A shadow across the frame: linear light times (1 - shadow) on the far side of a soft line
  // through (shadow_x, shadow_y) (fractions of the frame) at shadow_angle, 0 for none.
  double shadow = 0;
  double shadow_x = 0.5, shadow_y = 0.5, shadow_angle = 0;
  double shadow_softness = 0.1;  // Width of the line's ramp, a fraction of the longer side.
  int jpeg_quality = 0;          // Round trip through a JPEG of this quality; 0 for none.
};

// The scenes' dimming: two stops down, noise, the blur a phone's denoising leaves, JPEG at 55.
LowLight scene_low_light();

Photo in_low_light(const Photo& photo, const LowLight& light, uint64_t seed);

}  // namespace quarnel
