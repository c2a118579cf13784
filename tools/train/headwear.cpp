// Hats, caps, helmets and bands. Each is a crown (a half ellipse standing on a lower edge that
// bends with the forehead) with a brim, a visor or neither, or a band alone; its luma is flat,
// striped, noisy or taken from a photo without faces, shaded as a curved surface.
#include "train/occluder_shapes.h"

namespace quarnel {
namespace {

// draw_headwear casts a draw of 0 to 3 to this type, so the enumerators must stay consecutive from
// 0 and match that modulus.
enum class Headwear { kCrown, kBrimmedHat, kCap, kBand };

// The surface's luma at (u, v) before shading.
struct Texture {
  // 0 is flat, 1 striped, 2 noisy and 3 a photo. The photo fields matter for kind 3 alone.
  int kind;
  double base, amplitude, period, angle;
  const Gray* photo = nullptr;
  double photo_x = 0, photo_y = 0, photo_step = 1, photo_gain = 1, photo_offset = 0;

  Texture(const std::vector<Gray>& fills, double eyes, std::mt19937_64& random) {
    // Three in ten are dark, two in ten light, and the other half take any luma.
    const int tone = static_cast<int>(random() % 10);
    base = tone < 3   ? uniform(random, 0, 60)
           : tone < 5 ? uniform(random, 190, 255)
                      : uniform(random, 0, 255);
    kind = static_cast<int>(random() % 4);
    // With no fills the photo kind becomes noise, as picking from an empty list would divide by
    // zero.
    if (kind == 3 && fills.empty()) kind = 2;
    amplitude = uniform(random, 10, 60);
    period = uniform(random, 0.08, 0.6) * eyes;
    // One in three stripe patterns runs at any angle. The rest vary along u alone (0) or v alone
    // (a quarter turn).
    angle = random() % 3 == 0 ? uniform(random, 0, M_PI) : (random() % 2) * M_PI / 2;
    if (kind == 3) {
      // Points into the caller's vector, which must outlive the texture and not be resized
      // meanwhile.
      photo = &fills[random() % fills.size()];
      photo_step = uniform(random, 0.4, 1.5);
      photo_x = uniform(random, 0, photo->width), photo_y = uniform(random, 0, photo->height);
      photo_gain = uniform(random, 0.6, 1.1), photo_offset = uniform(random, -30, 30);
    }
  }
  double at(double u, double v, std::normal_distribution<double>& normal,
            std::mt19937_64& random) const {
    switch (kind) {
      case 1:
        return base + amplitude *
                          std::sin(2 * M_PI * (u * std::cos(angle) + v * std::sin(angle)) / period);
      case 2:
        return base + 0.4 * amplitude * normal(random);
      case 3:
        return photo_offset + photo_gain * sample(*photo,
                                                  static_cast<float>(photo_x + u * photo_step),
                                                  static_cast<float>(photo_y + v * photo_step));
      default:
        return base;
    }
  }
};

}  // namespace

void draw_headwear(Gray& gray, const FaceLabel& face, const std::vector<Gray>& fills,
                   std::mt19937_64& random) {
  const Frame frame(face);
  const double eyes = frame.eyes;
  double brow_top = 0;
  for (int slot = kBrowsFirst; slot < kBrowsEnd; ++slot)
    brow_top = std::min(brow_top, frame.v(face.landmarks[slot]));
  const double temple_left = frame.u(face.landmarks[kLeftTemple]),
               temple_right = frame.u(face.landmarks[kRightTemple]);
  const double centre_u = (temple_left + temple_right) / 2;
  // The floor keeps the width usable, and the division in `edge` away from zero, when the temples
  // lie close together. With eyes 40 and temples 44 apart, 28 is used instead of 22.
  const double half_face = std::max(0.7 * eyes, (temple_right - temple_left) / 2);
  const auto kind = static_cast<Headwear>(random() % 4);
  // The lower edge, from over the brows to well up the forehead, rising or falling at the sides.
  const double edge_v = brow_top - uniform(random, -0.2, 0.5) * eyes;
  // v grows downwards, so a positive bend lifts the edge at the sides and a negative one lets it
  // sag. A bend of 12 puts it 12 higher at one half face from the centre.
  const double bend = uniform(random, -0.25, 0.3) * eyes;
  auto edge = [&](double u) {
    const double across = (u - centre_u) / half_face;
    return edge_v - bend * across * across;
  };
  const double crown_width = half_face * uniform(random, kind == Headwear::kBand ? 1.0 : 1.1,
                                                 kind == Headwear::kBand ? 1.2 : 1.5);
  const double crown_height = uniform(random, 0.9, 1.8) * eyes;
  const double band = uniform(random, 0.12, 0.45) * eyes;
  const double brim_width = half_face * uniform(random, 1.5, 2.3);
  const double brim_height = uniform(random, 0.08, 0.3) * eyes;
  const double visor_width = half_face * uniform(random, 0.6, 0.95);
  const double visor_height = uniform(random, 0.15, 0.4) * eyes;
  const Texture texture(fills, eyes, random);
  const double under_value = uniform(random, 0, 120);  // A visor's or brim's underside.
  const double shade = uniform(random, 0.0, 0.5), gradient = uniform(random, -30, 30);
  const bool logo = kind != Headwear::kBand && random() % 10 < 3;
  const double logo_value = uniform(random, 0, 255);
  const double logo_v = edge_v - crown_height * uniform(random, 0.2, 0.45);
  const double logo_width = uniform(random, 0.2, 0.45) * eyes;
  const double logo_height = uniform(random, 0.1, 0.25) * eyes;
  // Skin below a brim or visor, and sometimes below a crown, lies in its shadow.
  const bool shadowed = kind == Headwear::kBrimmedHat || kind == Headwear::kCap || random() % 2;
  const double shadow_depth = uniform(random, 0.2, 0.6);
  const double shadow_reach = uniform(random, 0.15, 0.6) * eyes;
  std::normal_distribution<double> normal(0.0, 1.0);
  paint_all(gray, frame, [&](double u, double v, uint8_t& pixel) {
    const double below = v - edge(u);
    // The shadow is applied before the headwear is blended, so it darkens only what was there
    // already. It fades linearly: at depth 0.5 and reach 20, a pixel 5 below the edge keeps 0.625
    // of its luma.
    if (shadowed && below > 0 && below < shadow_reach && std::fabs(u - centre_u) < crown_width)
      pixel = static_cast<uint8_t>(pixel * (1 - shadow_depth * (1 - below / shadow_reach)));
    double crown;
    if (kind == Headwear::kBand) {
      // The largest of the three is negative only inside all the limits. With a band of 10,
      // `below` at -4 gives -4 (inside) and at -12 gives 2 (outside).
      crown = std::max({below, -band - below, std::fabs(u - centre_u) - crown_width});
    } else {
      // Above edge_v the side follows the ellipse. Below it straight sides carry the crown down to
      // wherever the edge sags.
      const double side = v < edge_v ? superellipse_distance(u - centre_u, v - edge_v, crown_width,
                                                             crown_height, 2.0)
                                     : std::fabs(u - centre_u) - crown_width;
      crown = std::max(below, side);
    }
    // Stays far above the cut-off for crowns and bands, which have no underside, so `crown` alone
    // decides for them.
    double under = 1e9;
    if (kind == Headwear::kBrimmedHat)
      under = superellipse_distance(u - centre_u, v - edge_v, brim_width, brim_height, 2.0);
    // The second term cuts off the ellipse's upper half, so a visor hangs below edge_v, while a
    // brim spreads to both sides of it.
    if (kind == Headwear::kCap)
      under =
          std::max(superellipse_distance(u - centre_u, v - edge_v, visor_width, visor_height, 2.0),
                   edge_v - v);
    // The margin of 2 lets pixels just past the outline reach the blends below.
    if (crown > 2 && under > 2) return;
    double value = texture.at(u, v, normal, random);
    const double across = (u - centre_u) / crown_width;
    // At shade 0.5 the crown's sides have half the luma of its centre line. The gradient term is
    // zero at edge_v and reaches -gradient at the crown's top.
    value = value * (1 - shade * across * across) + gradient * (v - edge_v) / crown_height;
    if (logo && std::fabs(u - centre_u) < logo_width && std::fabs(v - logo_v) < logo_height)
      value = logo_value;
    blend(pixel, value, coverage(crown));
    // Blended last, so a brim or visor lies over the crown. It keeps 0.3 of the surface's
    // contrast: 40 under a value of 140 gives 70.
    blend(pixel, under_value + 0.3 * (value - under_value), coverage(under));
  });
}

}  // namespace quarnel
