// What every QPL_ effect entry of softening, shine removal and the skin-colour family does first.
//
// The entry refuses a null context or image, translates both records into the interior codes,
// and refuses images of different sizes or codes, and records that cannot hold their layout. The
// records it hands back are copies: the caller's stay as they were.
#pragma once

#include <cstdint>

#include "base/image/formats.h"
#include "skin/context.h"

namespace quarnel {

struct EffectImages {
  SkinImage source;
  SkinImage destination;
};

// 0, kErrInvalidParam (also for a plane missing or a pitch narrower than a row), kErrSizeMismatch
// or kErrUnsupportedFormat.
inline int32_t open_effect(const SkinEngine* engine, const SkinImage* source,
                           const SkinImage* destination, EffectImages& images) {
  if (engine == nullptr || source == nullptr || destination == nullptr) return kErrInvalidParam;
  QPL_TransToInteriorImgFmt(&images.source, source);
  QPL_TransToInteriorImgFmt(&images.destination, destination);
  if (images.source.width != images.destination.width ||
      images.source.height != images.destination.height) {
    return kErrSizeMismatch;
  }
  if (images.source.format != images.destination.format) return kErrUnsupportedFormat;
  if (!skin_record_fits(images.source) || !skin_record_fits(images.destination))
    return kErrInvalidParam;
  return kOk;
}

// The checks of the drivers behind the entries, on interior records: 0, kErrInvalidParam,
// kErrSizeMismatch or kErrUnsupportedFormat.
inline int32_t check_images(const SkinEngine* engine, const SkinImage* source,
                            const SkinImage* destination) {
  if (engine == nullptr || source == nullptr || destination == nullptr) return kErrInvalidParam;
  if (source->width != destination->width || source->height != destination->height) {
    return kErrSizeMismatch;
  }
  return source->format != destination->format ? kErrUnsupportedFormat : kOk;
}

// Works on even sizes: an odd last column or row is left as it is.
inline void make_even(EffectImages& images) {
  for (SkinImage* image : {&images.source, &images.destination}) {
    image->width &= ~1;
    image->height &= ~1;
  }
}

// The mask step's and the kernels' "nothing to do" is success at the API.
inline int32_t api_result(int32_t result) { return result == kSkinNoSkin ? kOk : result; }

}  // namespace quarnel
