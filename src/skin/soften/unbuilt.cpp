// Stands in for the frame soften engine and its lookup-table extractor until they are built: no
// engine or extractor is made and every call fails.
#include "quarnel/frame_soften.h"

namespace quarnel {
extern "C" {

FrameSoften* QEG_SkinSoften_Init() { return nullptr; }
int32_t QEG_SkinSoften(FrameSoften*, Offscreen*, Offscreen*, const FrameSoftenMask*,
                       const FrameSoftenParams*) {
  return kFrameSoftenInvalid;
}
int32_t QEG_SkinSoften_UnInit(FrameSoften*) { return kOk; }
Version* QEG_Version(Version*) { return nullptr; }
Version* QEG_Internal_Version(Version*) { return nullptr; }

int32_t QSE_Create_LoopupTable(MemHandle, LutSkinExtractor** extractor) {
  if (extractor != nullptr) *extractor = nullptr;
  return kResultUnsupported;
}
void QSE_Release_LoopupTable(LutSkinExtractor*) {}
int32_t QSE_Image_AllSkinExtract_LoopupTable(LutSkinExtractor*, const Offscreen*, MattingMask*,
                                             const LutFaceList*) {
  return kResultUnsupported;
}
int32_t QSE_Video_AllSkinExtract_LoopupTable(LutSkinExtractor*, const Offscreen*, MattingMask*,
                                             const LutFaceList*) {
  return kResultUnsupported;
}

}  // extern "C"
}  // namespace quarnel
