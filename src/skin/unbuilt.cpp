// Stands in for the skin engine's core until it is built: no context is made, and every call
// fails as unsupported or does nothing.
#include "quarnel/skin.h"

namespace quarnel {
extern "C" {

int32_t QPL_Init(MemHandle, uint32_t, SkinEngine** engine) {
  if (engine != nullptr) *engine = nullptr;
  return kErrUnsupportedFormat;
}
void QPL_UnInit(SkinEngine*) {}
int32_t QPL_ResetFacesInImage(SkinEngine*, const SkinImage*, const SkinFaces*) {
  return kErrUnsupportedFormat;
}
int32_t QPL_SkinMaskSet(SkinEngine*, const SkinMask*) { return kErrUnsupportedFormat; }
int32_t QPL_SkinMaskDetect(SkinEngine*, void*, const SkinImage*, SkinMask*) {
  return kErrUnsupportedFormat;
}
int32_t QPL_EnableMultiThread(SkinEngine*, int32_t) { return kErrUnsupportedFormat; }
void QPL_SaveSkinMask(SkinEngine*) {}
SkinImage* QPL_TransToInteriorImgFmt(SkinImage*, const SkinImage*) { return nullptr; }
const Version* QPL_GetPellaniVersion() { return nullptr; }
const Version* QPL_GetSkinMaskVersion() { return nullptr; }

void QPL_SetPixel(const SkinImage*, int32_t, int32_t, uint32_t) {}
uint32_t QPL_GetPixel(const SkinImage*, int32_t, int32_t) { return 0; }
SkinImage* QPL_ImgOffSet(SkinImage*, const SkinImage*, int32_t, int32_t) { return nullptr; }
int32_t QPL_Cpy(const SkinImage*, SkinImage*) { return kErrUnsupportedFormat; }
int32_t QPL_ImgFmtTrans(const SkinImage*, SkinImage*) { return kErrUnsupportedFormat; }
void QPL_ImgRelease(MemHandle, SkinImage*) {}
int32_t QPL_ImgCreate(MemHandle, SkinImage*, int32_t, int32_t, uint32_t) {
  return kErrUnsupportedFormat;
}

}  // extern "C"
}  // namespace quarnel
