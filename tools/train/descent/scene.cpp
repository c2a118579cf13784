/*
 * Builds the gray scenes that the descent search is trained and measured on, with the truth that
 * belongs to them. place_face takes a crop and its label through the same mirroring, warp and
 * quarter turns, so that the landmarks stay on the face, and only then turns colour into luma and
 * varies its light. descent_points_of reduces a label to the search's points, and point_error
 * compares found points with those, index by index.
 */
#include "train/descent/scene.h"

#include <algorithm>
#include <cmath>

#include "base/studio_swing.h"

namespace quarnel {
namespace {

constexpr double kCanvasSides = 2.6;
// Entry i is the landmark index of descent point i, so the order here sets the order of the points
// in the truth.
constexpr int kDescentSlots[kSdmPointCount] = {3,  9,  15, 39, 42, 45, 48, 51, 54,
                                               57, 60, 67, 70, 75, 77, 78, 79, 81,
                                               83, 84, 85, 88, 89, 90, 92, 93, 94};

}  // namespace

GrayScene place_face(const Photo& crop, const FaceLabel& face, const Photo* background,
                     const Placement& placement, std::mt19937& random) {
  Photo source = crop;
  FaceLabel label = face;
  if (placement.mirror) {
    source = mirrored(crop);
    label = face.mirrored(crop.width);
  }
  // The default side of 160 gives 416 pixels; a tiny face still gets 16.
  const int side = std::max(16, static_cast<int>(std::lround(placement.side * kCanvasSides)));
  const Position centre{static_cast<float>(side / 2.0 + placement.offset.x * placement.side),
                        static_cast<float>(side / 2.0 + placement.offset.y * placement.side)};
  const Mapping mapping =
      Mapping::similarity(label.centre, centre, placement.side / label.side, placement.degrees);
  Photo canvas = warped(source, mapping, side, side);
  if (background != nullptr && background->width > 0) {
    // The background fills whatever the crop does not reach.
    const Photo filler = resized(*background, side, side);
    // The mapping leads from crop to canvas, so its inverse tells where a canvas pixel comes from.
    // Pixel centres lie on whole numbers, so the crop reaches from -0.5 to its width or height
    // less 0.5.
    const Mapping back = mapping.inverse();
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const Position at = back({static_cast<float>(x), static_cast<float>(y)});
        if (at.x < -0.5f || at.y < -0.5f || at.x > source.width - 0.5f ||
            at.y > source.height - 0.5f) {
          canvas.at(x, y) = filler.at(x, y);
        }
      }
    }
  }
  // The label follows the warp first; turn_mapping then needs the canvas as it is before the turn.
  label = label.mapped(mapping);
  if (placement.quarters != 0) {
    label = label.mapped(turn_mapping(canvas, placement.quarters));
    canvas = turned(canvas, placement.quarters);
  }
  GrayScene scene;
  scene.width = canvas.width;
  scene.height = canvas.height;
  scene.luma.resize(canvas.argb.size());
  std::normal_distribution<double> grain(0.0, 1.0);
  // Change of light per scene pixel. With ramp 0.5, ramp_degrees 0 and side 160, a pixel 80 to the
  // right of the face centre is lit by 1.25.
  const double ramp_x =
      placement.ramp * std::cos(placement.ramp_degrees * M_PI / 180) / placement.side;
  const double ramp_y =
      placement.ramp * std::sin(placement.ramp_degrees * M_PI / 180) / placement.side;
  const bool shaped = placement.gamma != 1 || placement.ramp != 0;
  for (size_t i = 0; i < canvas.argb.size(); ++i) {
    double luma = studio_y(unpack_rgb(canvas.argb[i])) - 16;
    if (shaped) {
      const size_t row = i / canvas.width, column = i % canvas.width;
      const double x = static_cast<double>(column) - label.centre.x;
      const double y = static_cast<double>(row) - label.centre.y;
      const double light = std::clamp(1 + ramp_x * x + ramp_y * y, 0.2, 1.8);
      luma = 219 * std::pow(std::clamp(luma / 219, 0.0, 1.0), placement.gamma) * light;
    }
    luma = 16 + placement.gain * luma + placement.lift;
    // Without noise the generator is not advanced here.
    if (placement.noise > 0) luma += placement.noise * grain(random);
    scene.luma[i] = static_cast<uint8_t>(std::clamp(std::lround(luma), 0L, 255L));
  }
  scene.face = label;
  return scene;
}

GrayScene gray_scene_of(const Photo& photo) {
  GrayScene scene;
  scene.width = photo.width;
  scene.height = photo.height;
  scene.luma.resize(photo.argb.size());
  for (size_t i = 0; i < photo.argb.size(); ++i)
    scene.luma[i] = studio_y(unpack_rgb(photo.argb[i]));
  return scene;
}

std::array<SdmPointF, kSdmPointCount> descent_points_of(const FaceLabel& face) {
  std::array<SdmPointF, kSdmPointCount> points{};
  for (int i = 0; i < kSdmPointCount; ++i) {
    const Position p = face.landmarks[kDescentSlots[i]];
    points[i] = {p.x, p.y};
  }
  return points;
}

int32_t orientation_of(int quarters) {
  static constexpr int32_t kCodes[4] = {kOrientUpright, kOrient90, kOrient180, kOrient270};
  // The mask wraps any count of turns: 5 gives kOrient90 and -1 gives kOrient270.
  return kCodes[quarters & 3];
}

double point_error(const Point* found, const std::array<SdmPointF, kSdmPointCount>& truth,
                   double eye_span, int first, int end) {
  double sum = 0;
  for (int i = first; i < end; ++i) {
    sum += std::hypot(found[i].x - truth[i].x, found[i].y - truth[i].y);
  }
  // Needs end above first. Two points off by 2 and 4 pixels with an eye_span of 60 give 0.05.
  return sum / (end - first) / eye_span;
}

}  // namespace quarnel
