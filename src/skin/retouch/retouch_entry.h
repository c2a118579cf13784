// What the spot-retouching entries share: argument checks and the landmark tables.
#pragma once

#include <cstdint>

#include "base/image/formats.h"
#include "skin/context.h"

namespace quarnel {

// Translates both images after refusing null ones; checks sizes and formats. 0 or a failure.
inline int32_t translate_pair(const SkinImage* source, SkinImage* destination,
                              SkinImage* source_out, SkinImage* destination_out) {
  if (source == nullptr || destination == nullptr) return kErrInvalidParam;
  QPL_TransToInteriorImgFmt(source_out, source);
  QPL_TransToInteriorImgFmt(destination_out, destination);
  if (source_out->width != destination_out->width ||
      source_out->height != destination_out->height) {
    return kErrSizeMismatch;
  }
  if (source_out->format != destination_out->format) return kErrUnsupportedFormat;
  // An image without pixels, as an untranslated format leaves it.
  if (source_out->plane[0] == nullptr || destination_out->plane[0] == nullptr) {
    return kErrInvalidParam;
  }
  return 0;
}

// A layout that the base describes; the effects refuse any other with kErrUnsupportedFormat.
inline bool known_layout(const SkinImage& image) {
  return layout_of_skin(image.format) != Layout::kUnknown;
}

// The face rectangle limited to the image.
inline Rect clip_to_image(const Rect& face, const SkinImage& image) {
  Rect out{std::max(face.left, 0), std::max(face.top, 0), std::min(face.right, image.width),
           std::min(face.bottom, image.height)};
  if (out.right < out.left) out.right = out.left;
  if (out.bottom < out.top) out.bottom = out.top;
  return out;
}

}  // namespace quarnel
