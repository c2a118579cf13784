// The feature pipeline: the upright gray crop, the eye centres, the nose and mouth, the corners,
// and the 19 points back in image coordinates.
#pragma once

#include <cstdint>

#include "features/base/stolvo.h"
#include "quarnel/features.h"

namespace quarnel {

extern "C" {
// The packed cascades of the face, the nose and the mouth.
extern const uint8_t qfFaceModel[];
extern const uint8_t qfNoseModel[];
extern const uint8_t qfMouthModel[];
}

// The eye-centre engine on the top square of an upright gray crop: the two box centres become
// points 0 and 7 of the 19-point set, the smaller x first. The engine's code.
[[nodiscard]] int32_t locate_eye_centres(MemHandle memory, const QfImage* crop, int32_t* points);

// The 19 points from crop to image coordinates: scaled by the crop's scale in Q10 with rounding,
// turned back by the orientation code about the face rectangle, and kept inside the image.
void crop_points_to_image(int32_t* points, float scale, const Rect& face, int32_t orientation,
                          int32_t width, int32_t height);

// Copies the points of the request's mode (1 .. 8) from the 19-point set to its buffer.
void write_points(const FeatureRequest& request, const int32_t* points);

// Modes 3, 4, 7 and 8 add the chin and cheeks of the colour stage.
constexpr bool extended_mode(int32_t mode) {
  return mode == kFeaturePoints7 || mode == kFeaturePoints8 || mode == kFeaturePoints15 ||
         mode == kFeaturePoints16;
}
// What the progress callback sees as the end of the first stage: 85 when the colour stage
// follows (up to 100), else 100.
constexpr int32_t progress_total(int32_t mode) { return extended_mode(mode) ? 85 : 100; }

extern "C" {
// Progress: total / 2, then 3 total / 4 from the nose and mouth step, then total. 0, 2 or 4 from
// the eye engine, 4, or 6 when the callback cancels.
[[nodiscard]] int32_t LocateFacialFeatures(MemHandle memory, const FeatureCascades* cascades,
                                           uint8_t* data, int32_t width, int32_t height,
                                           int32_t bits, int32_t pitch, uint32_t format, Rect face,
                                           int32_t orientation, int32_t* points,
                                           ProgressCallback progress, void* user, int32_t total);

// Finds the face in a copy reduced to about 160 pixels, writes its box (inside the image) and the
// 19 points in image coordinates. Faces are taken as upright. The cascade set's face word must
// be set. 0; 4; 6; or the eye engine's code. With no face found, the box is not written and only
// points 0, 7, 8 and 10 get fixed positions in the image.
[[nodiscard]] int32_t DetectFaceAndLocateFeatures(MemHandle memory, const FeatureCascades* cascades,
                                                  const uint8_t* data, int32_t width,
                                                  int32_t height, int32_t bits, int32_t pitch,
                                                  uint32_t format, Rect* face, int32_t* points,
                                                  ProgressCallback progress, void* user,
                                                  int32_t total);
}
}  // namespace quarnel
