// The planes that the window cut zooms a source into before it packs them as Y U Y V pairs, and
// the steps that its planar layouts share.
#pragma once

#include <cstdint>

namespace quarnel {

// Luma of zw x zh, chroma of zw / 2 x zh, and the zw / 2 x zh / 2 chroma that a 4:2:0 source is
// zoomed into first.
struct WorkPlanes {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  uint8_t* half_u;
  uint8_t* half_v;
};

// Each row of the half-height chroma is used twice in the full-height chroma, `width` samples to
// a row and `height` rows.
void double_chroma_rows(const WorkPlanes& planes, int32_t width, int32_t height);

// Two separate chroma planes, rows `u_pitch` and `v_pitch` bytes apart, zoomed by the Q10 step
// into `width` x `height` chroma: directly, or for a 4:2:0 source at half height and each row
// then used twice.
void zoom_chroma_planes(const uint8_t* from_u, int32_t u_pitch, const uint8_t* from_v,
                        int32_t v_pitch, int32_t step, int32_t width, int32_t height,
                        bool half_height, const WorkPlanes& planes);

}  // namespace quarnel
