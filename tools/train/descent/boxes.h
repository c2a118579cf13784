// The boxes a descent search starts from, {x, y, width, height} in the image's pixels: a labelled
// face's box jittered, a box drawn as the face detector gives them, and the detector's own box
// for a labelled face, as the integrated engine hands such boxes to the search.
#pragma once

#include <cstdint>
#include <random>

#include "quarnel/detect.h"
#include "train/descent/scene.h"

namespace quarnel {

// The labelled box, its side scaled by e^u with u uniform in +-`side_spread` and its centre moved
// by up to +-`centre_spread` of the side on each axis.
void jittered_box(const FaceLabel& face, double side_spread, double centre_spread,
                  std::mt19937& random, int32_t box[4]);

// A box as the face detector gives it. Its boxes for upright faces of the `train` crops, set at
// every size into larger scenes, are on average 5 % larger than the labelled box (log-normal,
// spread 0.10), with centres off by 3.3 % of the side across and 4 % along, and with more boxes
// beyond twice the spread than a normal draw gives (evaluate's detector-boxes area measures
// them). With `tails` N, one box in N is drawn from a spread twice as wide, for those.
void detector_like_box(const FaceLabel& face, int tails, std::mt19937& random, int32_t box[4]);

// Room for one detection run's faces.
struct Detections {
  Rect rects[kMaxFaces];
  int32_t confidence[kMaxFaces], orientation[kMaxFaces], score[kMaxFaces], neighbours[kMaxFaces];
  QFD_FaceResult found{rects, confidence, 0, orientation, score, neighbours};
};

// Runs the detector on a gray scene, as an NV21 image with neutral chroma. False if it fails.
bool detect_faces(QFD_HANDLE detector, const GrayScene& scene, Detections& out);

// The detection nearest the face's centre, within 0.3 of its side, among those whose orientation
// code `accepts` takes; -1 if none.
int nearest_detection(const Detections& detections, const FaceLabel& face,
                      bool (*accepts)(int32_t code));

// Frontal detections upright or turned by a right angle (codes 1 to 4).
bool frontal_at_right_angle(int32_t code);

// The box {x, y, width, height} of a detection.
void box_of(const Rect& rect, int32_t box[4]);

}  // namespace quarnel
