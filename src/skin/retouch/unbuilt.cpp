// Stands in for spot retouching and the seamless clone engine until they are built: no clone
// engine is made, and every call fails as unsupported and changes no pixel.
#include "quarnel/skin.h"

namespace quarnel {
extern "C" {

int32_t QPL_SetDepouchLevel(SkinEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QPL_SetEyeBrightLevel(SkinEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QPL_DePouch(SkinEngine*, const SkinImage*, SkinImage*, void*, void*) {
  return kErrUnsupportedFormat;
}
int32_t QPL_Eye_Brightening(SkinEngine*, const SkinImage*, SkinImage*, void*) {
  return kErrUnsupportedFormat;
}

}  // extern "C"
}  // namespace quarnel
