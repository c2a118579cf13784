// Faces placed in scenes for the descent search's trainer and evaluator: a corpus crop warped
// into a larger gray canvas, with what lies beyond the crop filled from a background photo or by
// repeating its edges, so that the model never learns the fill.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "common/photo.h"
#include "quarnel/descent.h"

namespace quarnel {

// A studio-swing gray image, as the host's luma plane.
struct GrayScene {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> luma;
  FaceLabel face;  // In the scene's pixels.

  SdmImage image() { return {kFormatGray, luma.data(), width, height, width}; }
};

struct Placement {
  double side = 160;   // The face box's side in the scene.
  double degrees = 0;  // Roll added counter-clockwise.
  bool mirror = false;
  int quarters = 0;  // Counter-clockwise quarter turns of the whole scene.
  double gain = 1;   // Luma = 16 + gain (luma - 16) + lift.
  double lift = 0;
  double gamma = 1;  // Then luma = 16 + 219 ((luma - 16) / 219)^gamma: above 1 darkens the shadows.
  double ramp =
      0;  // Side light: luma above 16 times 1 + ramp (distance along ramp_degrees) / side.
  double ramp_degrees = 0;
  double noise = 0;   // Gaussian sensor noise, in luma levels.
  Position offset{};  // The face centre's offset from the canvas centre, in face sides.
};

// The canvas is 2.6 face sides across. A null background repeats the crop's edges.
GrayScene place_face(const Photo& crop, const FaceLabel& face, const Photo* background,
                     const Placement& placement, std::mt19937& random);

// The photo's luma as a scene; its face is left unset.
GrayScene gray_scene_of(const Photo& photo);

// The 27 descent points of a label.
std::array<SdmPointF, kSdmPointCount> descent_points_of(const FaceLabel& face);

// The orientation code of a scene turned counter-clockwise by `quarters`.
int32_t orientation_of(int quarters);

// Mean distance of the points [first, end) over the outer-eye-corner distance.
double point_error(const Point* found, const std::array<SdmPointF, kSdmPointCount>& truth,
                   double eye_span, int first, int end);

}  // namespace quarnel
