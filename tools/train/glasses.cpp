// Glasses and sunglasses: two lenses round the eyes, a bridge and the arms towards the temples.

#include "train/occluder_shapes.h"

namespace quarnel {
namespace {

struct Lens {
  double centre_u, centre_v;
  double half_width, half_top, half_bottom;  // The lower half may be deeper (aviators).
  double power;                              // 2 an ellipse, towards 5 a rounded rectangle.

  double distance(double u, double v) const {
    return superellipse_distance(u - centre_u, v - centre_v, half_width,
                                 v < centre_v ? half_top : half_bottom, power);
  }
};

// Luma of a lens: clear (mostly the skin, a little lighter), tinted, or dark sunglasses, some of
// them mirrored; with a gradient from top to bottom and sometimes a highlight across.
struct LensLook {
  double alpha, value, gradient, highlight, highlight_at;

  explicit LensLook(std::mt19937_64& random) {
    const int kind = static_cast<int>(random() % 10);
    if (kind < 4) {
      alpha = uniform(random, 0.0, 0.15), value = uniform(random, 170, 255);
    } else if (kind < 6) {
      alpha = uniform(random, 0.3, 0.75), value = uniform(random, 15, 130);
    } else {
      alpha = uniform(random, 0.85, 1.0);
      value = random() % 5 == 0 ? uniform(random, 60, 200) : uniform(random, 0, 50);
    }
    gradient = uniform(random, -40, 40);
    highlight = random() % 5 < 2 ? uniform(random, 30, 110) : 0;
    highlight_at = uniform(random, -0.6, 0.6);
  }
  double at(const Lens& lens, double u, double v) const {
    const double across = (v - lens.centre_v) / lens.half_top;
    const double diagonal = (u - lens.centre_u) / lens.half_width + across - highlight_at;
    return value + gradient * across + (std::fabs(diagonal) < 0.25 ? highlight : 0);
  }
};

}  // namespace

void draw_glasses(Gray& gray, const FaceLabel& face, std::mt19937_64& random) {
  const Frame frame(face);
  const double eyes = frame.eyes;
  const LensLook look(random);
  const bool dark = look.alpha > 0.8;
  // Lenses meet at a bridge midway between the inner eye corners; each is as wide as its eye
  // (foreshortened on a turned face) allows, together about the eye distance.
  const double bridge_u =
      (frame.u(face.landmarks[kLeftEyeInner]) + frame.u(face.landmarks[kRightEyeInner])) / 2;
  const double gap = uniform(random, 0.12, 0.25) * eyes;
  const double left_width = std::max(
      0.15 * eyes,
      std::fabs(frame.u(face.landmarks[kLeftEyeInner]) - frame.u(face.landmarks[kLeftEyeOuter])));
  const double right_width = std::max(
      0.15 * eyes,
      std::fabs(frame.u(face.landmarks[kRightEyeOuter]) - frame.u(face.landmarks[kRightEyeInner])));
  const double spread =
      uniform(random, 0.85, dark ? 1.15 : 1.05) * (eyes - gap) / (left_width + right_width);
  const double aspect = uniform(random, dark ? 0.65 : 0.5, dark ? 1.0 : 0.85);
  const double deeper = random() % 4 == 0 ? uniform(random, 1.1, 1.4) : 1.0;
  const double power = uniform(random, 2.0, 5.0);
  const double centre_v = uniform(random, -0.03, 0.1) * eyes;
  Lens lenses[2];
  for (int side = 0; side < 2; ++side) {
    const double half = spread * (side ? right_width : left_width);
    const double reach = gap / 2 + half;
    lenses[side] = {bridge_u + (side ? reach : -reach),
                    centre_v,
                    half,
                    half * aspect,
                    half * aspect * deeper,
                    power};
  }
  const bool rimless = !dark && random() % 5 == 0;
  const double rim = rimless ? 0.0 : uniform(random, 0.015, dark ? 0.07 : 0.05) * eyes;
  const double rim_value = random() % 4 ? uniform(random, 5, 70) : uniform(random, 110, 230);
  const double bar = std::max(rim, 0.02 * eyes) * uniform(random, 0.7, 1.2);
  // The bridge (a second, higher one on some), and the arms towards the temples.
  struct Bar {
    double u0, v0, u1, v1;
  };
  std::vector<Bar> bars;
  const double bridge_v = centre_v - lenses[0].half_top * uniform(random, 0.2, 0.6);
  bars.push_back({lenses[0].centre_u + 0.9 * lenses[0].half_width, bridge_v,
                  lenses[1].centre_u - 0.9 * lenses[1].half_width, bridge_v});
  if (random() % 5 == 0) {
    const double top = centre_v - 0.9 * lenses[0].half_top;
    bars.push_back({lenses[0].centre_u + 0.5 * lenses[0].half_width, top,
                    lenses[1].centre_u - 0.5 * lenses[1].half_width, top});
  }
  const double arm_v = centre_v - lenses[0].half_top * uniform(random, 0.3, 0.7);
  const double left_end = frame.u(face.landmarks[kLeftTemple]) + 0.05 * eyes;
  const double right_end = frame.u(face.landmarks[kRightTemple]) - 0.05 * eyes;
  const double left_start = lenses[0].centre_u - 0.95 * lenses[0].half_width;
  const double right_start = lenses[1].centre_u + 0.95 * lenses[1].half_width;
  if (left_end < left_start) bars.push_back({left_start, arm_v, left_end, arm_v});
  if (right_end > right_start) bars.push_back({right_start, arm_v, right_end, arm_v});
  paint_all(gray, frame, [&](double u, double v, uint8_t& pixel) {
    for (const Lens& lens : lenses) {
      const double distance = lens.distance(u, v);
      if (distance > rim + 2) continue;
      blend(pixel, look.at(lens, u, v), look.alpha * coverage(distance));
      if (rim > 0) blend(pixel, rim_value, coverage(std::fabs(distance) - rim / 2));
    }
    for (const Bar& b : bars)
      blend(pixel, rim_value, coverage(segment_distance(u, v, b.u0, b.v0, b.u1, b.v1) - bar / 2));
  });
}

}  // namespace quarnel
