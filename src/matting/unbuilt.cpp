// Stands in for the extractor's handle and its whole-image mode until they are built: no
// extractor is made and every call fails as unsupported.
#include "quarnel/skin_extract.h"

namespace quarnel {
extern "C" {

int32_t QSE_Create(MemHandle, SkinExtractor** extractor) {
  if (extractor != nullptr) *extractor = nullptr;
  return kSkinExtractUnsupportedFormat;
}
void QSE_Release(SkinExtractor*) {}
int32_t QSE_ReleaseSlot(SkinExtractor*, int32_t) { return kSkinExtractUnsupportedFormat; }
void QSE_Reset(SkinExtractor*) {}
const Version* QSE_GetVersion() { return nullptr; }

int32_t QSE_Image_AllSkinExtract(SkinExtractor*, const Offscreen*, MattingMask*) {
  return kSkinExtractUnsupportedFormat;
}
int32_t QSE_Video_AllSkinExtract(SkinExtractor*, const Offscreen*, MattingMask*) {
  return kSkinExtractUnsupportedFormat;
}

int32_t _DealFace_Thread(DealFaceArgs* args) {
  if (args != nullptr) args->result = kSkinExtractUnsupportedFormat;
  return kSkinExtractUnsupportedFormat;
}

}  // extern "C"
}  // namespace quarnel
