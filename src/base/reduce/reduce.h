// Reduction of a skin-engine image by integer factors into a small working image, normally packed
// Y, U, V, so that skin detection and spot retouching see one layout whatever the photo's.
//
// Destination pixel (x, y) stands for the source cell [x sx, (x + 1) sx) x [y sy, (y + 1) sy). The
// packed 4:2:2 layouts UYVY and Y1VY0U average whole cells, YUYV averages only into YUYV, and the
// others sample the cell's top-left pixel, taking chroma column (x sx) / 2. Pair layouts write
// whole pairs, so an odd last column is left. Factors other than 1 and even ones are not meant.
#pragma once

#include "quarnel/types.h"

namespace quarnel {
extern "C" {

// The destination's size governs; the source must cover it times the factors.
void PL31ReduceImage(const SkinImage* source, const SkinImage* destination, int32_t sx, int32_t sy);

}  // extern "C"
}  // namespace quarnel
