// The entry points of the per-face reset, landmark placement, processing and the
// auxiliary calls, until each is built. They check what they can and then fail; calls that have no
// result do nothing. The work that builds them removes this file.
#include "quarnel/engine.h"

namespace quarnel {
namespace {

// One failure code for a call whose checked arguments pass, so that no caller takes an untouched
// output for a result.
constexpr int32_t kNotBuilt = kErrUnknown;

}  // namespace

// Only the handle is checked. With a valid one the result is still a failure, which
// CVelisto::FaceDetect returns to its caller before it sets the output list.
int32_t QNV_ResetFaceInImage(EngineHandle engine, const Offscreen*, const FaceList*,
                             const OutlineEntry*, ParamBlock*, FaceListEx*, uint32_t) {
  return engine ? kNotBuilt : kErrInvalidParam;
}

void _SetFaceFeatureStatus(const OutlineRecord*, uint32_t, ParamBlock*, int32_t) {}

// The destination is required but not written, so its pixels stay the same on either result.
int32_t QNV_Process(EngineHandle engine, const Offscreen*, const ParamBlock*, const FaceListEx*,
                    const Offscreen* destination, ProgressCallback, void*) {
  return engine && destination ? kNotBuilt : kErrInvalidParam;
}

SkinImage* _ConvertImgForSkin(SkinImage*, const Offscreen*) { return nullptr; }
Offscreen* _ConvertImgForMakeup(Offscreen*, const Offscreen*) { return nullptr; }
Offscreen* _ConvertImgForUtil(Offscreen*, const Offscreen*) { return nullptr; }
void _KeySheetToOutline(const KeyPointRecord*, OutlineRecord*) {}
int32_t _DetectOutline() { return kOk; }

// Setting needs both the mask record and its data pointer; a null in either gives
// kErrInvalidParam.
int32_t QNV_SetSkinMask(EngineHandle engine, int32_t, const AreaMask* mask) {
  return engine && mask && mask->data ? kNotBuilt : kErrInvalidParam;
}

// Unlike the setter, this accepts a record whose data pointer is null.
int32_t QNV_GetSkinMask(EngineHandle engine, int32_t, AreaMask* mask) {
  return engine && mask ? kNotBuilt : kErrInvalidParam;
}

// Faces count from 0, so a negative index is refused. The outputs are neither checked nor written.
int32_t QNV_GetBrowCurve(EngineHandle engine, int32_t face, MakeupPoints*, MakeupPoints*) {
  return engine && face >= 0 ? kNotBuilt : kErrInvalidParam;
}

int32_t QNV_GetLipMask(EngineHandle engine, int32_t face, MakeupAreaMask*) {
  return engine && face >= 0 ? kNotBuilt : kErrInvalidParam;
}

int32_t QNV_GetEyeMask(EngineHandle engine, int32_t face, MakeupAreaMask*, MakeupAreaMask*) {
  return engine && face >= 0 ? kNotBuilt : kErrInvalidParam;
}

// Both handles are required, and neither context changes.
int32_t QNV_CopyInfo(EngineHandle destination, EngineHandle source) {
  return destination && source ? kNotBuilt : kErrInvalidParam;
}

void QNV_GetFeaturePoints(EngineHandle, int32_t, Point*, int32_t*, Rect*) {}
void _DrawRectInImage(const Offscreen*, const Rect*, uint32_t, int32_t) {}
void QNV_DrawFeaturePoints(EngineHandle, const Offscreen*, int32_t) {}
void* QNV_KeySheetToServer(EngineHandle, int32_t) { return nullptr; }

// The shape is required, but a null outline entry is not refused.
int32_t QNV_OutlineByKeySheet(EngineHandle engine, Point* shape, OutlineEntry*) {
  return engine && shape ? kNotBuilt : kErrInvalidParam;
}

}  // namespace quarnel
