// Glasses, sunglasses and headwear drawn over a face crop, so that a cascade learns faces that
// wear them: the corpus's `train` faces seldom do, and many faces in photos do.
//
// Everything is placed from the face's landmarks, in the frame of its eye line: lenses round the
// eyes (slots 39 to 62), sized by each eye's width so that a turned face's far lens is narrower,
// and hats, caps, helmets and bands from the brows (slots 19 to 38) upward, as wide as the temples
// (slots 0 and 18) or wider. The drawing is in luma at the crop's own resolution, before the
// window is reduced as the detector reduces it.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "common/photo.h"
#include "train/gray.h"

namespace quarnel {

// Draws glasses, headwear or both over `face` in `gray`. Textures of headwear are sometimes taken
// from `fills` (photos without faces); without any, they are drawn.
void draw_occluder(Gray& gray, const FaceLabel& face, const std::vector<Gray>& fills,
                   std::mt19937_64& random);

// One window in `one_in` (none when it is 0 or less) is cut from a copy of `image` with an
// occluder: `key` decides which, and seeds the drawing, apart from the window's own random
// choices. Returns `image` itself or `scratch`, which then holds the occluded copy.
const Gray& maybe_occluded(const Gray& image, const FaceLabel& face, int one_in, uint64_t key,
                           const std::vector<Gray>& fills, Gray& scratch);

}  // namespace quarnel
