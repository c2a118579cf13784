// Stands in for the extractor's per-face mode until face matting is built: every call fails as
// unsupported and writes nothing.
#include "quarnel/skin_extract.h"

namespace quarnel {
extern "C" {

int32_t QSE_Image_SkinExtract(SkinExtractor*, const Offscreen*, const SkinFaceInfo*, MattingMask*) {
  return kSkinExtractUnsupportedFormat;
}
int32_t QSE_Video_SkinExtract(SkinExtractor*, const Offscreen*, const SkinFaceInfo*, MattingMask*) {
  return kSkinExtractUnsupportedFormat;
}
int32_t QSE_Video_SkinExtractFaces(MemHandle, SkinExtractor*, const SkinFaceInfo*, const Offscreen*,
                                   int32_t, int32_t, UtilityMask**) {
  return kSkinExtractUnsupportedFormat;
}

int32_t QSE_GetCropRect(const Rect*, int32_t, int32_t, int32_t, int32_t, Rect*) {
  return kSkinExtractUnsupportedFormat;
}
int32_t QSE_GetZoomScale(const Rect*, int32_t, int32_t, float, float*) {
  return kSkinExtractUnsupportedFormat;
}
int32_t QSE_CropZoomImage(MemHandle, const Offscreen*, float, const Rect*, Offscreen*) {
  return kSkinExtractUnsupportedFormat;
}
int32_t QSE_AdjustFaceRect(SkinOneFace*, int32_t, int32_t) { return kSkinExtractUnsupportedFormat; }

}  // extern "C"
}  // namespace quarnel
