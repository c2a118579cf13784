// Face detection for the engine: the still detector, made and released inside each call, or the
// video tracker, kept in the context from frame to frame. Either way the faces end in the context,
// with their detection codes turned into rolls in degrees.
#include <algorithm>

#include "base/image/formats.h"
#include "engine/context.h"
#include "engine/face_detect.h"
#include "quarnel/detect.h"

namespace quarnel {
namespace {

constexpr int32_t kStillOrientationPriority = 8;
constexpr int32_t kVideoOrientationPriority = 7;
constexpr int32_t kTrackingFrames = 5;

bool same_shape(const Offscreen& a, const Offscreen& b) {
  return a.format == b.format && a.width == b.width && a.height == b.height;
}

// Removes face `index` from the context's arrays.
void drop_face(EngineContext& context, int32_t index) {
  const int32_t last = context.face_count - 1;
  for (int32_t face = index; face < last; ++face) {
    context.rects[face] = context.rects[face + 1];
    context.confidences[face] = context.confidences[face + 1];
    context.rolls[face] = context.rolls[face + 1];
  }
  context.face_count = last;
}

[[nodiscard]] int32_t detect_still(EngineContext& context, const Offscreen& image, int32_t scale) {
  QFD_HANDLE detector = nullptr;
  int32_t result = QFD_InitialFaceEngine(context.memory, &detector, kStillOrientationPriority,
                                         scale, context.max_faces);
  if (result != kOk) return result;
  int32_t scores[kMaxFaces] = {};
  int32_t neighbours[kMaxFaces] = {};
  QFD_FaceResult found{context.rects, context.confidences, 0, context.rolls, scores, neighbours};
  // The detector evens the descriptor's sides in place: give it a copy.
  Offscreen working = image;
  result =
      QFD_StillImageFaceDetection(context.memory, detector, &working, &found, nullptr, nullptr);
  QFD_UninitialFaceEngine(context.memory, detector);
  context.face_count = std::clamp(found.count, 0, kMaxFaces);
  // A lone frontal window is no face to build on: it is dropped, and the others stay. Any other
  // unknown code stops the conversion, leaving that face and the ones after it with their codes.
  for (int32_t face = 0; face < context.face_count;) {
    if (context.rolls[face] == QFD_OrientationNone) {
      drop_face(context, face);
      continue;
    }
    int32_t roll = 0;
    if (!roll_of_detection(context.rolls[face], &roll)) return kErrBadOrientation;
    context.rolls[face] = roll;
    ++face;
  }
  return result;
}

[[nodiscard]] int32_t track(EngineContext& context, int32_t scale) {
  const MemHandle memory = context.memory;
  if (context.tracker_restart) {
    QFT_UninitialFaceEngine(memory, &context.tracker, &context.tracker_result);
  }
  int32_t result = kOk;
  if (!context.tracker) {
    result = QFT_InitialFaceEngine(memory, &context.current_image, &context.tracker_result,
                                   &context.tracker, kVideoOrientationPriority, scale,
                                   context.max_faces);
    if (result == kOk) QFT_SetTrackingFrameNumber(context.tracker, kTrackingFrames);
  }
  if (result == kOk) {
    result = QFT_FaceFeatureDetect(memory, context.tracker, &context.current_image,
                                   &context.tracker_result, kVideoOrientationPriority, nullptr,
                                   nullptr, nullptr, nullptr);
  }
  context.tracker_restart = 0;
  if (result != kOk) return result;

  const TrackerResult& tracked = context.tracker_result;
  int32_t roll = 0;
  if (!roll_of_tracker(tracked.orientCode, &roll)) return kErrBadOrientation;
  const int32_t count = tracked.count;
  if (count == context.face_count) {
    if (count <= 0) {
      context.face_count = 0;
      return kOk;
    }
    for (int32_t face = 0; face < std::min(count, kMaxFaces); ++face) {
      if (!(tracked.rects[face] == context.rects[face]) || context.rolls[face] != roll) {
        context.faces_changed = 1;
      }
    }
  } else {
    context.faces_changed = 1;
  }
  context.face_count = std::clamp(count, 0, kMaxFaces);
  for (int32_t face = 0; face < context.face_count; ++face) {
    context.rects[face] = tracked.rects[face];
    context.confidences[face] = tracked.confidence[face];
    context.rolls[face] = roll;
  }
  return kOk;
}

void copy_out(const EngineContext& context, FaceList& faces) {
  faces.lFaceNum = context.face_count;
  std::copy_n(context.rolls, context.face_count, faces.roll);
  std::copy_n(context.rects, context.face_count, faces.rects);
  std::copy_n(context.confidences, context.face_count, faces.confidence);
}

}  // namespace

bool roll_of_detection(int32_t code, int32_t* roll) {
  // Codes 1..4 and 13..16 are the four orientations; 5..12 lie 30° beside them.
  constexpr int32_t kRolls[] = {0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330};
  if (code >= 13 && code <= 16) code -= 12;
  if (code < 1 || code > 12) return false;
  *roll = kRolls[code - 1];
  return true;
}

bool roll_of_tracker(int32_t code, int32_t* roll) {
  return code >= 1 && code <= 4 && roll_of_detection(code, roll);
}

int32_t QNV_FaceDetect(EngineHandle engine, const Offscreen* image, uint32_t mode, int32_t scale,
                       FaceList* faces) {
  qnvJPrintf("\n=============QNV_FaceRectsDetect============\n");
  EngineContext* context = context_of(engine);
  if (!context || !image || !host_record_fits(*image)) return kErrInvalidParam;
  context->faces_changed = 0;
  if (!same_shape(*image, context->current_image)) context->tracker_restart = 1;
  context->current_image = *image;

  const int32_t result =
      (mode & kModeVideo) ? track(*context, scale) : detect_still(*context, *image, scale);
  if (faces) copy_out(*context, *faces);
  if (result != kOk) {
    QFT_UninitialFaceEngine(context->memory, &context->tracker, &context->tracker_result);
    qnvJPrintf("Error: %s=%d!!!\n", "QNV_FaceDetect", result);
  }
  return result;
}

}  // namespace quarnel
