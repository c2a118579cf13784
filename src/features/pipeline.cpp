// The feature pipeline and the detector's entry: the upright gray crop, the eye centres, the nose
// and mouth, the corners, and the points back in image coordinates.
#include <algorithm>
#include <cstring>

#include "base/resize/zoom.h"
#include "features/base/owners.h"
#include "features/corners.h"
#include "features/gray_crop.h"
#include "features/nose_mouth.h"
#include "features/pipeline.h"
#include "features/point_set.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

// Reports `total` until the callback stops asking to cancel, a bounded number of times.
int32_t final_report(ProgressCallback progress, void* user, int32_t total, int32_t result) {
  // Without a callback the result passes through unchanged.
  if (!progress) return result;
  bool cancelled = result == kResultCancelled;
  for (int32_t attempt = 0; attempt < 16; ++attempt) {
    // One nonzero answer settles the outcome: answers of 1 and then 0 make two reports and return
    // kResultCancelled, even if the result that came in was an error.
    if (progress(total, 0, user) == 0) return cancelled ? kResultCancelled : result;
    cancelled = true;
  }
  return kResultCancelled;
}

}  // namespace

void crop_points_to_image(int32_t* points, float scale, const Rect& face, int32_t orientation,
                          int32_t width, int32_t height) {
  // The Q10 factor is truncated, so a scale of 1.5 becomes 1536 and a crop x of 10 maps to 15.
  const auto q10 = static_cast<int32_t>(scale * 1024.0f);
  for (int32_t i = 0; i < kFeaturePointSlots; ++i) {
    Point& p = feature_point(points, i);
    // Both coordinates are scaled before the switch, because p refers to the slot that is
    // overwritten there.
    const int32_t a = zoom_q10(p.x, q10), b = zoom_q10(p.y, q10);
    // In the 90 case crop x runs up from the bottom edge and crop y runs right from the left edge:
    // with left 100, bottom 149, a = 10 and b = 20 the point is (120, 139).
    switch (orientation) {
      case kOrient90:
        p = {face.left + b, face.bottom - a};
        break;
      case kOrient270:
        p = {face.right - b, face.top + a};
        break;
      case kOrient180:
        p = {face.right - a, face.bottom - b};
        break;
      default:
        p = {face.left + a, face.top + b};
    }
    // The clamp needs a width and height of at least 1.
    p.x = std::clamp(p.x, 0, width - 1);
    p.y = std::clamp(p.y, 0, height - 1);
  }
}

int32_t locate_eye_centres(MemHandle memory, const QfImage* crop, int32_t* points) {
  EyeEngine* engine = nullptr;
  int32_t result = QS_STOLVO_InitialEngine(memory, &engine);
  if (result != kOk) return result;
  Offscreen image = {kFormatGray, crop->width, crop->height, {crop->imageData}, {crop->widthStep}};
  // Corners are inclusive: a 100 x 140 crop gives 0, 0, 99, 99, and a 100 x 80 crop is cut to a
  // bottom of 79.
  Rect square = {0, 0, crop->width - 1, std::min(crop->width - 1, crop->height - 1)};
  int32_t upright = kOrientUpright;
  EyeFaceList faces = {&square, &upright, 1};
  EyeResult eyes{};
  result = QS_STOLVO_EyeCenterLocation(engine, &image, &faces, &eyes);
  if (result == kOk) {
    const EyeBox* boxes = eyes.faces[0].eyes;
    Point centres[2];
    for (int32_t i = 0; i < 2; ++i)
      centres[i] = {boxes[i].x + (boxes[i].width >> 1), boxes[i].y + (boxes[i].height >> 1)};
    // Equal x values keep the engine's order.
    const bool swap = centres[1].x < centres[0].x;
    feature_point(points, kFirstEyeOuter) = centres[swap ? 1 : 0];
    feature_point(points, kSecondEyeOuter) = centres[swap ? 0 : 1];
  }
  // The engine is released whether or not the location worked, and a location error takes
  // precedence over a release error.
  const int32_t released = QS_STOLVO_UnInitialEngine(engine);
  return result == kOk ? released : result;
}

extern "C" {

int32_t LocateFacialFeatures(MemHandle memory, const FeatureCascades* cascades, uint8_t* data,
                             int32_t width, int32_t height, int32_t bits, int32_t pitch,
                             uint32_t format, Rect face, int32_t orientation, int32_t* points,
                             ProgressCallback progress, void* user, int32_t total) {
  // Declared before the crop, so it is destroyed after it; the host header is allocated from it.
  const QfArena arena(STOLVO_qfCreateMemManager(static_cast<int32_t>(sizeof(QfImage)), memory),
                      memory);
  QfImage* host =
      arena ? qfCreateImageHeader(width, height, kDepth8u, bits / 8, data, arena.get()) : nullptr;
  if (!host) return kResultOutOfMemory;
  host->widthStep = pitch;
  int32_t extra = 0;
  float scale = 1;
  // Any other code takes the upright crop, which agrees with the default case of
  // crop_points_to_image.
  auto* crop_of = orientation == kOrient270   ? CropToGray_270
                  : orientation == kOrient180 ? CropToGray_180
                  : orientation == kOrient90  ? CropToGray_90
                                              : CropToGray_0;
  const QfImageOwner crop(crop_of(memory, host, &face, orientation, format, &extra, &scale),
                          memory);
  if (!crop) return kResultOutOfMemory;
  int32_t result = kOk;
  // A total of 85 reports 42 here; a cancel skips the eye, nose and mouth steps.
  if (progress && progress(total / 2, 0, user) != 0) result = kResultCancelled;
  if (result == kOk) result = locate_eye_centres(memory, crop.get(), points);
  if (result == kOk) {
    result = LocateNoseAndMouth(memory, cascades, crop.get(), host, points, extra, progress, user,
                                total);
    // Refinement works on crop coordinates, so it precedes the conversion. Both run even when the
    // nose and mouth step returns an error or a cancel.
    RefineFeatureCorners(memory, points, crop.get());
    crop_points_to_image(points, scale, face, orientation, width, height);
  }
  return final_report(progress, user, total, result);
}

}  // extern "C"
}  // namespace quarnel
