// The pieces of the per-face reset, QNV_ResetFaceInImage.
#pragma once

#include "engine/context.h"

namespace quarnel {

// Carries the faces tracked on the last video frame into the still `image`: turned, scaled,
// mirrored and shifted as the context's video angle, flip and offset say. Rolls turn with them.
// kOk, kErrUnknown or kErrSizeMismatch when the two shapes cannot be matched.
[[nodiscard]] int32_t map_faces_from_video(const EngineContext& context, const Offscreen& image,
                                           FaceList& faces);

// The roll of a face after the still's quarter turn against the video (0 to 3) and a mirror.
int32_t turned_roll(int32_t roll, int32_t quarters, int32_t flipped, int32_t vertical);

// The orientation code of a roll in degrees, or 0 off the four quarter turns.
int32_t orientation_of_roll(int32_t roll);

// Whether a face is flagged as having no valid landmarks. Only faces 0 to 7 have a flag.
bool is_flagged(uint32_t flags, int32_t face);
void flag_face(uint32_t& flags, int32_t face);

// Finds every face's landmarks by the mode's path. Gives the last search's result, or the
// feature detector's failure with `stop` set.
int32_t find_landmarks(EngineContext& context, const Offscreen* image, const OutlineEntry* table,
                       bool search, bool& stop);

}  // namespace quarnel
