// Stands in for the tracker until it is built: every call fails as unsupported, and nothing is
// created or written.
#include "quarnel/track.h"

namespace quarnel {
extern "C" {

// The parameters are unnamed because none is read, so a null argument gets the same answer as a
// good one. The FaceTracker pointer behind the fourth parameter is left as the caller set it:
// start it at null, or it stays indeterminate after the failure.
int32_t QFT_InitialFaceEngine(MemHandle, const Offscreen*, TrackerResult*, FaceTracker**, int32_t,
                              int32_t, int32_t) {
  return kResultUnsupported;
}
// The result is not cleared, so a face count from before the call is still there afterwards; the
// return code alone tells that no detection took place. Neither callback runs.
int32_t QFT_FaceFeatureDetect(MemHandle, FaceTracker*, const Offscreen*, TrackerResult*, int32_t,
                              TrackerEarlyResultCallback, void*, TrackerAbortCallback, void*) {
  return kResultUnsupported;
}
int32_t QFT_StillImageFaceDetection(MemHandle, FaceTracker*, const Offscreen*, TrackerResult*,
                                    TrackerEarlyResultCallback, void*, TrackerAbortCallback,
                                    void*) {
  return kResultUnsupported;
}
// Release answers kOk where the calls around it fail, so a teardown that follows a failed
// initialisation reports no second error. The handle is neither freed nor set to null.
int32_t QFT_UninitialFaceEngine(MemHandle, FaceTracker**, TrackerResult*) { return kOk; }
int32_t QFT_SetTrackingFrameNumber(FaceTracker*, int32_t) { return kResultUnsupported; }
int32_t QFT_SetFaceOutPriority(FaceTracker*, int32_t) { return kResultUnsupported; }
int32_t QFT_EnableFaceTracking(FaceTracker*, int32_t) { return kResultUnsupported; }
int32_t QFT_TuneRectangleStability(FaceTracker*, int32_t) { return kResultUnsupported; }
int32_t QFT_TrackingFaceLevel(FaceTracker*, int32_t) { return kResultUnsupported; }
int32_t QFT_WriteFaceRes(FaceTracker*, int32_t) { return kResultUnsupported; }

int32_t QMFPQF_InitialFaceEngine(MemHandle, const TrackerImageInfo*, TrackerResult*, FaceTracker**,
                                 int32_t, int32_t, int32_t) {
  return kResultUnsupported;
}
int32_t QMFPQF_FaceFeatureDetect(MemHandle, FaceTracker*, const TrackerImage*, TrackerResult*,
                                 int32_t, TrackerEarlyResultCallback, void*, TrackerAbortCallback,
                                 void*) {
  return kResultUnsupported;
}
int32_t QMFPQF_StillImageFaceDetection(MemHandle, FaceTracker*, const TrackerImage*, TrackerResult*,
                                       const TrackerImageInfo*, TrackerEarlyResultCallback, void*,
                                       TrackerAbortCallback, void*) {
  return kResultUnsupported;
}
// Succeeds without touching the handle, like its QFT counterpart, so both families can share one
// teardown path.
int32_t QMFPQF_UninitialFaceEngine(MemHandle, FaceTracker**, TrackerResult*) { return kOk; }
int32_t QMFPQF_SetTrackingFrameNumber(FaceTracker*, int32_t) { return kResultUnsupported; }
int32_t QMFPQF_SetFaceOutPriority(FaceTracker*, int32_t) { return kResultUnsupported; }
int32_t QMFPQF_SetFaceOutNumber(FaceTracker*, int32_t) { return kResultUnsupported; }
int32_t QMFPQF_TuneRectangleStability(FaceTracker*, int32_t) { return kResultUnsupported; }
int32_t QMFPQF_EnableFaceTracking(FaceTracker*, int32_t) { return kResultUnsupported; }
int32_t QMFPQF_SetProcessArea(FaceTracker*, const Rect*) { return kResultUnsupported; }
int32_t QMFPQF_UpdateBufferSignaled(FaceTracker*) { return kResultUnsupported; }

// A pointer carries no status code, so null is the answer here, and a caller must test it before
// reading a field.
const TrackerVersion* Quarnel_Face_Tracking_GetVersion() { return nullptr; }

}  // extern "C"
}  // namespace quarnel
