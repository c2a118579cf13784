// Stands in for the skin engine's softening, shine removal and skin-colour family until they are
// built: every call fails as unsupported and changes no pixel.
#include "quarnel/skin.h"

namespace quarnel {
extern "C" {

int32_t QPL_SetAntishineLevel(SkinEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QPL_SetAntishineArea(SkinEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QPL_Antishine(SkinEngine*, const SkinImage*, SkinImage*, void*) {
  return kErrUnsupportedFormat;
}

int32_t QPL_SkinMend(SkinEngine*, const SkinImage*, SkinImage*, void*) {
  return kErrUnsupportedFormat;
}
int32_t QPL_ReflectorEffect(SkinEngine*, const SkinImage*, SkinImage*, void*) {
  return kErrUnsupportedFormat;
}

}  // extern "C"
}  // namespace quarnel
