// Stands in for the makeup engine until it is built: no context is made, and every call fails as
// unsupported and paints nothing.
#include "quarnel/makeup.h"

namespace quarnel {
extern "C" {

int32_t QFM_InitialEngine(MemHandle, MakeupEngine** engine) {
  if (engine != nullptr) *engine = nullptr;
  return kErrUnsupportedFormat;
}
void QFM_UnInitialEngine(MakeupEngine*) {}
int32_t QFM_SetInputImage(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_SetFaceMask(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
Offscreen* QFM_TransToInteriorImgFmt(Offscreen*, const Offscreen*) { return nullptr; }
const Version* QFM_GetCommonVersion() { return nullptr; }
int32_t QFM_DrawRect(const Offscreen*, const Rect*, int32_t, uint32_t) {
  return kErrUnsupportedFormat;
}
int32_t QFM_SetModelData(MakeupEngine*, const uint8_t*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetBlushModel(MakeupEngine*, const MakeupModel*) { return kErrUnsupportedFormat; }
int32_t QFM_SetUpperEyeLashModel(MakeupEngine*, const MakeupModel*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_SetLowerEyeLashModel(MakeupEngine*, const MakeupModel*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_SetUpperEyeLineModel(MakeupEngine*, const MakeupModel*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_SetLowerEyeLineModel(MakeupEngine*, const MakeupModel*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_SetEyeShadowModel(MakeupEngine*, const MakeupModel*) { return kErrUnsupportedFormat; }
int32_t QFM_SetEyeGlitterModel(MakeupEngine*, const MakeupModel*) { return kErrUnsupportedFormat; }
int32_t QFM_SetEyeSparkleModel(MakeupEngine*, const MakeupModel*) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipModel(MakeupEngine*, const MakeupModel*) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipTattoosModel(MakeupEngine*, const MakeupModel*) { return kErrUnsupportedFormat; }
int32_t QFM_SetInputFaceOutline(MakeupEngine*, const Point*, int32_t) {
  return kErrUnsupportedFormat;
}
int32_t QFM_AutoTuneOutlinePts(MakeupEngine*, Point*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipKeyPts(MakeupEngine*, const MakeupPoints*, const MakeupPoints*, int32_t) {
  return kErrUnsupportedFormat;
}
int32_t QFM_GetLipKeyPts(MakeupEngine*, MakeupPoints*, MakeupPoints*, int32_t) {
  return kErrUnsupportedFormat;
}
int32_t QFM_GetEyebrowCurve(MakeupEngine*, MakeupPoints*, MakeupPoints*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_GetEyeCurve(MakeupEngine*, MakeupPoints*, MakeupPoints*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_GetEyeMask(MakeupEngine*, MakeupAreaMask*, MakeupAreaMask*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_GetCheekCurve(MakeupEngine*, MakeupPoints*) { return kErrUnsupportedFormat; }
int32_t QFM_GetLipCurve(MakeupEngine*, MakeupPoints*, MakeupPoints*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_GetFloatLipCurve(MakeupEngine*, MakeupPoints*, MakeupPoints*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_GetLipMask(MakeupEngine*, MakeupAreaMask*) { return kErrUnsupportedFormat; }
int32_t QFM_GetMouthMask(MakeupEngine*, MakeupAreaMask*) { return kErrUnsupportedFormat; }
int32_t QFM_AutoEyeLineFix(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_SetBlushIntensity(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetBlushMultiColor(MakeupEngine*, const uint32_t*, int32_t) {
  return kErrUnsupportedFormat;
}
int32_t QFM_SetBlushMultiIntensity(MakeupEngine*, const int32_t*, int32_t) {
  return kErrUnsupportedFormat;
}
int32_t QFM_Blush(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_GetBlushArea(MakeupEngine*, Rect*, Rect*) { return kErrUnsupportedFormat; }
int32_t QFM_SetEyeLineIntensity(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetEyeLineColor(MakeupEngine*, uint32_t) { return kErrUnsupportedFormat; }
int32_t QFM_EnableLowerEyeLine(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_EyeLine(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_GetEyeLineArea(MakeupEngine*, Rect*, Rect*) { return kErrUnsupportedFormat; }
int32_t QFM_SetLashIntensity(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetEyeLashColor(MakeupEngine*, uint32_t) { return kErrUnsupportedFormat; }
int32_t QFM_EnableLowerEyeLash(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_EyeLash(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_GetEyeLashArea(MakeupEngine*, Rect*, Rect*) { return kErrUnsupportedFormat; }
int32_t QFM_SetEyeShadowIntensity(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetEyeShadowMultiIntensity(MakeupEngine*, const int32_t*, int32_t) {
  return kErrUnsupportedFormat;
}
int32_t QFM_SetEyeShadowMultiColor(MakeupEngine*, const uint32_t*, int32_t) {
  return kErrUnsupportedFormat;
}
int32_t QFM_SetEyeSparkleMultiIntensity(MakeupEngine*, const int32_t*, int32_t) {
  return kErrUnsupportedFormat;
}
int32_t QFM_SetEyeGlitterIntensity(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_EyeShadow(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_GetEyeShadowArea(MakeupEngine*, Rect*, Rect*) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipStickIntensity(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipGlossIntensity(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipSmoothIntensity(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipLineIntensity(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipTattoosIntensity(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipStickColor(MakeupEngine*, uint32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipLineColor(MakeupEngine*, uint32_t) { return kErrUnsupportedFormat; }
int32_t QFM_EnableAdaptiveLipMask(MakeupEngine*, int32_t) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipMask(MakeupEngine*, const MakeupAreaMask*) { return kErrUnsupportedFormat; }
int32_t QFM_GetLipArea(MakeupEngine*, Rect*) { return kErrUnsupportedFormat; }
int32_t QFM_LipStick(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_LipTattoos(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }

}  // extern "C"
}  // namespace quarnel
