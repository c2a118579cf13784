// Stands in for spot retouching and the seamless clone engine until they are built: no clone
// engine is made, and every call fails as unsupported and changes no pixel.
#include "quarnel/seamless_clone.h"
#include "quarnel/skin.h"

namespace quarnel {
extern "C" {

int32_t QPL_SetTeethWhiteningLevel(SkinEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QPL_SetDepouchLevel(SkinEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QPL_SetEyeBrightLevel(SkinEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QPL_Teeth_Whitening(SkinEngine*, const SkinImage*, SkinImage*, void*) {
  return kErrUnsupportedFormat;
}
int32_t QPL_DePouch(SkinEngine*, const SkinImage*, SkinImage*, void*, void*) {
  return kErrUnsupportedFormat;
}
int32_t QPL_Eye_Brightening(SkinEngine*, const SkinImage*, SkinImage*, void*) {
  return kErrUnsupportedFormat;
}
int32_t QPL_Deblemish(SkinEngine*, const SkinImage*, SkinImage*, void*, void*) {
  return kErrUnsupportedFormat;
}

int32_t QMRX_Create(MemHandle, int32_t, CloneEngine** engine) {
  if (engine != nullptr) *engine = nullptr;
  return kErrUnsupportedFormat;
}
void QMRX_Release(CloneEngine*, void*) {}
int32_t QMRX_SetImgTemplate(CloneEngine*, const SkinImage*) { return kErrUnsupportedFormat; }
int32_t QMRX_SetMskTemplate(CloneEngine*, const SkinImage*) { return kErrUnsupportedFormat; }
int32_t QMRX_SetBoundary(CloneEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QMRX_Clone(CloneEngine*, const SkinImage*, int32_t, int32_t, SkinImage*, void*, void*) {
  return kErrUnsupportedFormat;
}
SkinImage* QMRX_TransToInteriorImgFmt(SkinImage*, const SkinImage*) { return nullptr; }
const Version* QMRX_GetVersion() { return nullptr; }

}  // extern "C"
}  // namespace quarnel
