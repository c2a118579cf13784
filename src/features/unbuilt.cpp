// Stands in for the feature-point detector and the eye-centre engine until they are built: every
// call fails as unsupported and writes nothing but a null engine.
#include "quarnel/features.h"

namespace quarnel {
extern "C" {

int32_t QMFB_FaceFeatureDetect(MemHandle, const FeatureImage*, FeatureRequest*, ProgressCallback,
                               void*) {
  return kResultUnsupported;
}
int32_t DetectFaceAndFeature(MemHandle, const FeatureCascades*, const uint8_t*, int32_t, int32_t,
                             int32_t, Rect*, int32_t*) {
  return kResultUnsupported;
}

}  // extern "C"
}  // namespace quarnel
