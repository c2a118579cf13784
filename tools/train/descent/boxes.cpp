/*
 * Makes the boxes that training searches start from, either drawn around a labelled face or taken
 * from the detector's run on a scene. Drawn boxes shift and scale with the face's side and share
 * one rounding step. For a detector box the order is to detect, choose an index, then copy that
 * rectangle; an index of -1 leaves nothing to copy.
 */
#include "train/descent/boxes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/uniform.h"

namespace quarnel {
namespace {

void square_box(double cx, double cy, double side, int32_t box[4]) {
  box[0] = static_cast<int32_t>(std::lround(cx - side / 2));
  box[1] = static_cast<int32_t>(std::lround(cy - side / 2));
  box[2] = box[3] = static_cast<int32_t>(std::lround(side));
}

}  // namespace

void jittered_box(const FaceLabel& face, double side_spread, double centre_spread,
                  std::mt19937& random, int32_t box[4]) {
  const double side = face.side * std::exp(uniform(random, -side_spread, side_spread));
  const double cx = face.centre.x + face.side * uniform(random, -centre_spread, centre_spread);
  const double cy = face.centre.y + face.side * uniform(random, -centre_spread, centre_spread);
  square_box(cx, cy, side, box);
}

void detector_like_box(const FaceLabel& face, int tails, std::mt19937& random, int32_t box[4]) {
  std::normal_distribution<double> normal(0, 1);
  // One draw decides for the side and both centre offsets, so a tail box has all three spreads
  // doubled. With `tails` 0 no number is drawn here.
  const double wide = tails > 0 && random() % tails == 0 ? 2 : 1;
  // The clamp holds the random part of the exponent within 0.5, so the side stays between e^-0.45
  // (about 0.64) and e^0.55 (about 1.73) times the label's.
  const double side =
      face.side * std::exp(0.05 + std::clamp(0.1 * wide * normal(random), -0.5, 0.5));
  const double cx = face.centre.x + face.side * 0.033 * wide * normal(random);
  const double cy = face.centre.y + face.side * 0.04 * wide * normal(random);
  square_box(cx, cy, side, box);
}

bool detect_faces(QFD_HANDLE detector, const GrayScene& scene, Detections& out) {
  if (detector == nullptr) return false;
  // NV21 halves chroma on both axes, so an odd last column or row is dropped. The luma pitch stays
  // the full scene width: 641 is read as 640 with pitch 641.
  const int width = scene.width & ~1, height = scene.height & ~1;
  std::vector<uint8_t> chroma(static_cast<size_t>(width) * (height / 2), 128);
  Offscreen image{};
  image.format = kFormatNv21;
  image.width = width;
  image.height = height;
  image.ppu8Plane[0] = const_cast<uint8_t*>(scene.luma.data());
  image.ppu8Plane[1] = chroma.data();
  image.pi32Pitch[0] = scene.width;
  image.pi32Pitch[1] = width;
  return QFD_StillImageFaceDetection(nullptr, detector, &image, &out.found, nullptr, nullptr) == 0;
}

int nearest_detection(const Detections& detections, const FaceLabel& face,
                      bool (*accepts)(int32_t code)) {
  int best = -1;
  double best_distance = 0.3 * face.side;
  for (int i = 0; i < detections.found.count; ++i) {
    const Rect& r = detections.rects[i];
    const double distance = std::hypot((r.left + r.right) / 2.0 - face.centre.x,
                                       (r.top + r.bottom) / 2.0 - face.centre.y);
    if (distance <= best_distance && accepts(detections.orientation[i])) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

bool frontal_at_right_angle(int32_t code) {
  return code >= QFD_OrientationUp && code < QFD_OrientationRolled;
}

void box_of(const Rect& rect, int32_t box[4]) {
  box[0] = rect.left, box[1] = rect.top, box[2] = rect.width(), box[3] = rect.height();
}

}  // namespace quarnel
