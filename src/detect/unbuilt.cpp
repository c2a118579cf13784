// Stands in for the still detector until it is built: no detector is made.
#include "quarnel/detect.h"

extern "C" {

int32_t QFD_InitialFaceEngine(quarnel::MemHandle, QFD_HANDLE* handle, int32_t, int32_t, int32_t) {
  if (handle) *handle = nullptr;
  return quarnel::kResultUnsupported;
}
int32_t QFD_StillImageFaceDetection(quarnel::MemHandle, QFD_HANDLE, quarnel::Offscreen*,
                                    QFD_FaceResult*, QFD_FaceCallback, void*) {
  return quarnel::kResultUnsupported;
}
int32_t QFD_UninitialFaceEngine(quarnel::MemHandle, QFD_HANDLE) { return quarnel::kOk; }
int32_t QFD_SetFaceOutPriority(QFD_HANDLE, int32_t) { return quarnel::kResultUnsupported; }
const quarnel::Version* Quarnel_Face_Detection_GetVersion() { return nullptr; }

}  // extern "C"
