/*
 * Runs the still face detector once over an NV21 copy of a photo, creating and releasing an engine
 * for that one call. The list is emptied first, so a failed creation leaves it empty.
 */
#include "common/still_detection.h"

#include "common/frame.h"
#include "quarnel/detect.h"

namespace quarnel {
namespace {

constexpr int32_t kAllOrientations = 8;
constexpr int32_t kScale = 16;

}  // namespace

bool detect_still(const Photo& photo, std::vector<StillDetection>& found, MemHandle memory) {
  found.clear();
  Frame frame(photo, Layout::kNv21);
  Offscreen image = frame.host();
  QFD_HANDLE handle = nullptr;
  if (QFD_InitialFaceEngine(memory, &handle, kAllOrientations, kScale, kMaxFaces) != 0)
    return false;
  Rect rects[kMaxFaces];
  int32_t confidence[kMaxFaces], orientation[kMaxFaces], score[kMaxFaces], neighbours[kMaxFaces];
  // The count starts at 0, and the arrays hold as many faces as the engine was created for.
  QFD_FaceResult result{rects, confidence, 0, orientation, score, neighbours};
  const int32_t status =
      QFD_StillImageFaceDetection(memory, handle, &image, &result, nullptr, nullptr);
  QFD_UninitialFaceEngine(memory, handle);
  for (int i = 0; i < result.count; ++i)
    found.push_back({rects[i], orientation[i], score[i], neighbours[i]});
  return status == 0;
}

}  // namespace quarnel
