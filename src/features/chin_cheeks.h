// The colour second stage: the chin and a cheek contour point beside the mouth on each side, from
// edges in luma and in the U - V chroma difference that point toward the mouth (radial votes).
#pragma once

#include <cstdint>

#include "features/base/stolvo.h"

namespace quarnel {
extern "C" {
// Writes points 12, 13 and 14 of the 19-point set, in the image's coordinates. 0, 4 or 6.
[[nodiscard]] int32_t LocateChinAndCheeks(MemHandle memory, const uint8_t* data, int32_t width,
                                          int32_t height, int32_t bits, uint32_t format,
                                          const Rect* rect, int32_t* points,
                                          ProgressCallback progress, void* user, int32_t total);
int32_t RadialGradientVote(int32_t width, int32_t height, int32_t cx, int32_t cy, const int16_t* gx,
                           const int16_t* gy, int16_t* votes);
// The (Y, U, V) triplets of a rectangle of the input, in a 3-channel image from the manager; null
// without memory or for a bit depth the layout does not have.
QfImage* GrayToYuvTriplet(QfMemManager* manager, const uint8_t* data, int32_t pitch, int32_t bits,
                          const Rect* rect);
QfImage* YuyvToYuvTriplet(QfMemManager* manager, const uint8_t* data, int32_t pitch, int32_t bits,
                          const Rect* rect);
QfImage* UyvyToYuvTriplet(QfMemManager* manager, const uint8_t* data, int32_t pitch, int32_t bits,
                          const Rect* rect);
QfImage* RgbToYuvTriplet(QfMemManager* manager, const uint8_t* data, int32_t pitch, int32_t bits,
                         const Rect* rect);
// gx = (P(x + b) - P(x - b)) / 2 and gy likewise, for the (width - 2b) x (height - 2b) inner
// pixels.
void HalfCentralGradient(const int16_t* plane, int32_t width, int32_t height, int32_t border,
                         int16_t* gx, int16_t* gy);
void MergeRadialVotes(MemHandle memory, const int16_t* chroma_gx, const int16_t* chroma_gy,
                      const int16_t* luma_gx, const int16_t* luma_gy, int16_t* out, int32_t cx,
                      int32_t cy, int32_t width, int32_t height, QfMemManager* manager);
}
}  // namespace quarnel
