// The upright gray crop every feature search runs on: the face rectangle and 20 % of its height
// past the chin, turned upright, shrunk to about 400 pixels on its longer side when larger than
// 160,000 pixels, and converted to gray by the host format's rule.
#pragma once

#include <cstdint>

#include "features/base/stolvo.h"

namespace quarnel {
extern "C" {
// The source header's nChannels is the bytes per pixel of plane 0 and its widthStep the host
// pitch. The crop is a heap block the caller frees with qfReleaseImage; null without memory.
QfImage* CropToGray_0(MemHandle memory, const QfImage* source, const Rect* face,
                      int32_t orientation, uint32_t format, int32_t* extra, float* scale);
decltype(CropToGray_0) CropToGray_90, CropToGray_180, CropToGray_270;
}
}  // namespace quarnel
