// The feature detector's numbering of pixel formats, and the views of its image records.
//
// The detector takes host codes (quarnel/types.h) and four of its own (quarnel/features.h). Its
// face search reads kFormatYuv as two bytes a pixel, Y U Y V, and kFormatYuvAlt with each pair's
// luma exchanged, Y1 V Y0 U; kFormatUyvyAlt is stored as U Y V Y. The detector's records carry the
// first plane alone: the chroma planes follow the luma rows, each of its own pitch (half the luma
// pitch for the two 4:2:2 planes of kFormatI422Alt and kFormatI422 and for 4:2:0, the luma pitch
// for the interleaved planes). kFormatLumaTiled16, luma in tiles of 16 x 16, has no layout.
#pragma once

#include <cstdint>

#include "base/containers/qf_memory.h"
#include "base/layout.h"
#include "quarnel/features.h"

namespace quarnel {

// kUnknown for a code that names no layout.
Layout layout_of_feature(uint32_t code);

// The view of `height` rows of `pitch` bytes at `data` in the feature format `code`, with the
// chroma planes spread behind them. An empty view for a code without a layout.
ImageView view_of_feature(uint32_t code, uint8_t* data, int32_t width, int32_t height,
                          int32_t pitch);

ImageView view_of_feature(const FeatureImage& image);
// A host image behind a header whose widthStep is the host pitch.
ImageView view_of_feature(const QfImage& image, uint32_t code);

}  // namespace quarnel
