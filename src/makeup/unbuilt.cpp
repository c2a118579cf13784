// Stands in for the makeup calls that are not built yet: they fail as unsupported and paint
// nothing.
#include "makeup/internal.h"

namespace quarnel {
extern "C" {

int32_t QFM_GetLipCurve(MakeupEngine*, MakeupPoints*, MakeupPoints*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_GetFloatLipCurve(MakeupEngine*, MakeupPoints*, MakeupPoints*) {
  return kErrUnsupportedFormat;
}
int32_t QFM_GetLipMask(MakeupEngine*, MakeupAreaMask*) { return kErrUnsupportedFormat; }
int32_t QFM_GetMouthMask(MakeupEngine*, MakeupAreaMask*) { return kErrUnsupportedFormat; }
int32_t QFM_AutoEyeLineFix(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_EyeLine(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_GetEyeLineArea(MakeupEngine*, Rect*, Rect*) { return kErrUnsupportedFormat; }
int32_t QFM_EyeLash(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_GetEyeLashArea(MakeupEngine*, Rect*, Rect*) { return kErrUnsupportedFormat; }
int32_t QFM_EyeShadow(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_GetEyeShadowArea(MakeupEngine*, Rect*, Rect*) { return kErrUnsupportedFormat; }
int32_t QFM_SetLipMask(MakeupEngine*, const MakeupAreaMask*) { return kErrUnsupportedFormat; }
int32_t QFM_GetLipArea(MakeupEngine*, Rect*) { return kErrUnsupportedFormat; }
int32_t QFM_LipStick(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t QFM_LipTattoos(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t _DeformMaskByThreePts_TPS(MemHandle, const AreaMask*, const Point*, const Point*, AreaMask*,
                                  int32_t) {
  return kErrUnsupportedFormat;
}
int32_t qfmDeformMskByThreePts_BSplin(MemHandle, const AreaMask*, const Point*, const Point*,
                                      AreaMask*, int32_t, Rect*) {
  return kErrUnsupportedFormat;
}

}  // extern "C"
}  // namespace quarnel
