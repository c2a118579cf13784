// Draws the makeup templates and writes them where the library and the host read them:
//   src/models/makeup_templates.bin   the built-in blob: eye, sparkle, glitter, lip and gloss
//   assets/visage_fx/style.cng        the default style: the blush template, nothing enabled
//   example/styles/full.cng           a style that enables every feature, with drawn liner, lash,
//                                     shadow and tattoo templates
// Run from the project's root: generate_makeup_templates [ROOT]. The drawing is seeded, so the
// files come out the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "generate/style_file.h"

namespace quarnel {
namespace {

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

uint8_t byte_of(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The parabola y(x) through three points of distinct x.
struct Parabola {
  double a, b, c;
  static Parabola through(double x0, double y0, double x1, double y1, double x2, double y2) {
    const double d = (x0 - x1) * (x0 - x2) * (x1 - x2);
    const double a = (x2 * (y1 - y0) + x1 * (y0 - y2) + x0 * (y2 - y1)) / d;
    const double b = (x2 * x2 * (y0 - y1) + x1 * x1 * (y2 - y0) + x0 * x0 * (y1 - y2)) / d;
    const double c =
        (x1 * x2 * (x1 - x2) * y0 + x2 * x0 * (x2 - x0) * y1 + x0 * x1 * (x0 - x1) * y2) / d;
    return {a, b, c};
  }
  double operator()(double x) const { return (a * x + b) * x + c; }
};

// The eye: 255 between the upper and the lower lid, with edges of about three pixels.
GrayImage eye_template() {
  GrayImage image(200, 86);
  const auto upper = Parabola::through(-4, 52, 102, -2, 200, 60);
  const auto lower = Parabola::through(-4, 52, 94, 88, 200, 60);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const double inside = std::min(y - upper(x), lower(x) - y);
      image.at(x, y) = byte_of(255 * smoothstep(-1.5, 2.5, inside));
    }
  }
  return image;
}

// Sparkle: 255 with scattered dark specks, about 3.4 % of the pixels 0.
GrayImage sparkle_template(std::mt19937& random) {
  GrayImage image(608, 608);
  std::fill(image.pixels.begin(), image.pixels.end(), 255);
  std::uniform_int_distribution<int> position(0, 607);
  std::uniform_int_distribution<int> shape(0, 9);
  const int target = 608 * 608 * 34 / 1000;
  int dark = 0;
  while (dark < target) {
    const int x = position(random), y = position(random);
    const int kind = shape(random);
    // Mostly single pixels, some pairs and small crosses.
    const int offsets[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const int count = kind < 6 ? 1 : kind < 9 ? 2 : 5;
    for (int k = 0; k < count; ++k) {
      const int px = x + offsets[k][0], py = y + offsets[k][1];
      if (px < 0 || py < 0 || px >= 608 || py >= 608 || image.at(px, py) == 0) continue;
      image.at(px, py) = 0;
      ++dark;
    }
  }
  return image;
}

// Glitter: mostly 0, sparse faint specks and a few bright ones, densest along the lid between the
// corner points (25, 170) and (231, 170) and thinning upward.
GrayImage glitter_template(std::mt19937& random) {
  GrayImage image(256, 184);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto lid = Parabola::through(25, 170, 128, 60, 231, 170);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const double above = lid(x) - y;  // Positive inside the lid area.
      const double height = 170 - lid(x) + 1;
      const double density =
          above < 0 ? 0
                    : 0.035 * (1 - smoothstep(0.4, 1.1, (170 - y) / std::max(height, 1.0)) * 0.8);
      const double roll = unit(random);
      if (roll >= density) continue;
      image.at(x, y) = roll < density * 0.08 ? byte_of(200 + 55 * unit(random))
                                             : byte_of(40 + 60 * unit(random));
    }
  }
  return image;
}

struct LipShape {
  Parabola outer_upper_left, outer_upper_right, inner_upper, inner_lower, outer_lower;
};

// The lips, of the 120 x 95 lip template's points: corners (-2, 36) and (120, 36), top of the upper
// lip (59, 4), bottom of the lower lip (59, 96), inner top (59, 40) and inner bottom (59, 66). The
// upper lip has a bow: two arcs that dip at the middle.
LipShape lip_shape() {
  return {Parabola::through(-2, 36, 38, 2, 59, 7), Parabola::through(59, 7, 80, 2, 120, 36),
          Parabola::through(-2, 36, 59, 40, 120, 36), Parabola::through(-2, 36, 59, 66, 120, 36),
          Parabola::through(-2, 36, 59, 96, 120, 36)};
}

double upper_outline(const LipShape& lips, double x) {
  return x < 59 ? lips.outer_upper_left(x) : lips.outer_upper_right(x);
}

// Both lips at 255 with soft outer edges; the opening between the inner lines is 0, walled off by
// lip pixels of 230 and more, so that each column reads dark, light, dark, light from the top.
GrayImage lip_template() {
  GrayImage image(120, 95);
  const LipShape lips = lip_shape();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const double top = upper_outline(lips, x), gap_top = lips.inner_upper(x),
                   gap_bottom = lips.inner_lower(x), bottom = lips.outer_lower(x);
      const double outer = std::min(y - top, bottom - y);
      double value = 255 * smoothstep(-1.0, 3.0, outer);
      // The opening, one pixel narrower than the inner lines, with a hard wall.
      if (y > gap_top + 1 && y < gap_bottom - 1) value = 0;
      image.at(x, y) = byte_of(value);
    }
  }
  // Columns too near the corners for an opening keep a sealed lip of at least 230.
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const double gap_top = lips.inner_upper(x), gap_bottom = lips.inner_lower(x);
      if (y > gap_top + 1 && y < gap_bottom - 1) continue;
      if (std::fabs(y - gap_top) <= 2.5 || std::fabs(y - gap_bottom) <= 2.5) {
        const double top = upper_outline(lips, x), bottom = lips.outer_lower(x);
        if (y >= top && y <= bottom) image.at(x, y) = std::max<uint8_t>(image.at(x, y), 240);
      }
    }
  }
  return image;
}

// Gloss: a highlight band in each lip, brightest in the middle of the mouth.
GrayImage gloss_template() {
  GrayImage image(120, 100);
  const LipShape lips = lip_shape();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const double across = 1 - std::pow((x - 59) / 58.0, 2);
      if (across <= 0) continue;
      const double upper_mid = (upper_outline(lips, x) * 0.45 + lips.inner_upper(x) * 0.55);
      const double lower_mid = (lips.inner_lower(x) * 0.6 + lips.outer_lower(x) * 0.4);
      const double upper_band = std::exp(-std::pow((y - upper_mid) / 3.0, 2)) * 0.7;
      const double lower_band = std::exp(-std::pow((y - lower_mid) / 5.0, 2));
      image.at(x, y) = byte_of(255 * std::max(upper_band, lower_band) * std::pow(across, 1.5));
    }
  }
  return image;
}

// The blush of the left cheek: plane 0 empty, plane 1 a soft ellipse on the apple of the cheek,
// leaning along the cheekbone towards the temple, that fades to 0 well inside its border. Key
// points: the cheek contour (28, 95), the outer eye corner (65, 18) and the mouth corner
// (92, 124).
std::vector<GrayImage> blush_planes() {
  GrayImage empty(128, 128), shape(128, 128);
  const double angle = -0.35;  // Radians; the long axis rises towards the outer side.
  const double c = std::cos(angle), s = std::sin(angle);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const double dx = x - 62.0, dy = y - 70.0;
      const double along = dx * c + dy * s, across = -dx * s + dy * c;
      const double r2 = std::pow(along / 40.0, 2) + std::pow(across / 32.0, 2);
      const double falloff = r2 >= 1 ? 0 : std::pow(1 - r2, 2.2);
      shape.at(x, y) = byte_of(180 * falloff);
    }
  }
  return {empty, shape};
}

const std::vector<Point> kBlushPoints = {{28, 95}, {65, 18}, {92, 124}};

// Strokes drawn for the left eye of a 200 x 60 template whose key points are the outer corner, the
// middle of the lid and the inner corner. Dark on 255.
struct LidTemplate {
  GrayImage image;
  std::vector<Point> points;
};

// Upper liner: thickest at the outer corner, with a short wing, thinning to the inner corner.
LidTemplate upper_liner() {
  GrayImage image(200, 60);
  const std::vector<Point> points = {{14, 44}, {100, 22}, {188, 44}};
  const auto lid = Parabola::through(14, 44, 100, 22, 188, 44);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      const double along = (x - 14) / 174.0;
      double darkness = 0;
      if (along > -0.02 && along < 1.0) {
        const double thickness = 1.5 + 5.5 * std::pow(1 - std::clamp(along, 0.0, 1.0), 1.2);
        const double centre = lid(x) - thickness * 0.45;
        const double d = std::fabs(y - centre);
        darkness = 1 - smoothstep(thickness * 0.5, thickness * 0.5 + 1.5, d);
        darkness *= smoothstep(1.0, 0.9, along);
      }
      // The wing: from the outer corner up and outward.
      const double wing_t = (14 - x) / 14.0;
      if (wing_t > -0.1 && wing_t < 1) {
        const double centre = 44 - 4 - wing_t * 8;
        const double half = 3 * (1 - wing_t) + 0.5;
        darkness = std::max(darkness, (1 - smoothstep(half, half + 1.5, std::fabs(y - centre))) *
                                          (1 - smoothstep(0.7, 1.0, wing_t)));
      }
      image.at(x, y) = byte_of(255 - 230 * darkness);
    }
  }
  return {image, points};
}

// Lower liner: a thin line along the outer two thirds of the lower lid.
LidTemplate lower_liner() {
  GrayImage image(200, 60);
  std::fill(image.pixels.begin(), image.pixels.end(), 255);
  const std::vector<Point> points = {{14, 16}, {100, 36}, {188, 16}};
  const auto lid = Parabola::through(14, 16, 100, 36, 188, 16);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      const double along = (x - 14) / 174.0;
      if (along < 0 || along > 1) continue;
      const double thickness = 1.0 + 1.8 * (1 - along);
      const double d = std::fabs(y - (lid(x) + thickness * 0.4));
      const double darkness = (1 - smoothstep(thickness * 0.5, thickness * 0.5 + 1.2, d)) *
                              (1 - smoothstep(0.55, 0.85, along)) * smoothstep(0.0, 0.06, along);
      image.at(x, y) = byte_of(255 - 200 * darkness);
    }
  }
  return {image, points};
}

// Lashes: curved hairs rising from the lid line, longer and leaning outward at the outer corner.
LidTemplate lashes(bool upper, std::mt19937& random) {
  GrayImage image(200, 80);
  std::fill(image.pixels.begin(), image.pixels.end(), 255);
  const std::vector<Point> points = upper ? std::vector<Point>{{14, 62}, {100, 40}, {188, 62}}
                                          : std::vector<Point>{{14, 14}, {100, 30}, {188, 14}};
  const auto lid = Parabola::through(points[0].x, points[0].y, points[1].x, points[1].y,
                                     points[2].x, points[2].y);
  std::uniform_real_distribution<double> jitter(-0.5, 0.5);
  const int hairs = upper ? 30 : 18;
  for (int hair = 0; hair < hairs; ++hair) {
    const double along = (hair + 0.5 + jitter(random) * 0.5) / hairs;
    if (!upper && (along < 0.05 || along > 0.75)) continue;
    const double root_x = 14 + 174 * along;
    const double root_y = lid(root_x) + (upper ? -1.0 : 1.0);
    // Longest at the outer corner (along = 0), sweeping outward there and upright at the middle.
    const double length =
        (upper ? 24 : 8) * (0.45 + 0.55 * std::pow(1 - along, 0.7)) * (1 + 0.12 * jitter(random));
    const double sweep = (upper ? -0.9 : -0.5) * std::pow(1 - along, 1.5) + 0.15 * along;
    const double rise = upper ? -1 : 1;
    for (int step = 0; step <= 80; ++step) {
      const double t = step / 80.0;
      const double x = root_x + sweep * length * (0.4 * t + 0.6 * t * t);
      const double y = root_y + rise * length * (t - 0.3 * t * t);
      const double half = (upper ? 0.9 : 0.6) * (1 - 0.8 * t) + 0.15;
      for (int py = static_cast<int>(y - 3); py <= static_cast<int>(y + 3); ++py) {
        for (int px = static_cast<int>(x - 3); px <= static_cast<int>(x + 3); ++px) {
          if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
          const double d = std::hypot(px - x, py - y);
          const double darkness = (1 - smoothstep(half, half + 0.9, d)) * (1 - 0.35 * t);
          image.at(px, py) = std::min(image.at(px, py), byte_of(255 - 235 * darkness));
        }
      }
    }
  }
  return {image, points};
}

// Eye shadow: two layers over the lid of a 200 x 100 template with the eye corners (12, 80) and
// (188, 80): a soft base over the whole lid, and a deeper tone near the lashes and the outer
// corner.
std::vector<GrayImage> shadow_planes() {
  GrayImage base(200, 100), deep(200, 100);
  const auto lid = Parabola::through(12, 80, 100, 58, 188, 80);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const double above = lid(x) - y;
      const double across = 1 - std::pow((x - 100) / 100.0, 2);
      if (across <= 0) continue;
      const double reach = 64 * std::sqrt(across) + 6;
      const double lid_part =
          smoothstep(-6, 3, above) * (1 - smoothstep(reach * 0.25, reach, above));
      base.at(x, y) = byte_of(255 * lid_part * smoothstep(0, 0.25, across));
      const double outer = smoothstep(130, 20, x) * 0.6 + 0.4;
      const double near_lashes =
          smoothstep(-5, 2, above) * (1 - smoothstep(4, 18 * outer + 6, above));
      deep.at(x, y) = byte_of(150 * near_lashes * outer * smoothstep(0, 0.2, across));
    }
  }
  return {base, deep};
}

const std::vector<Point> kShadowPoints = {{12, 80}, {188, 80}};

// A lip tattoo: small pale hearts scattered over the lips on neutral grey, for the lip template's
// six points.
ColourImage tattoo_template() {
  ColourImage image(120, 95, 0x80, 0x80, 0x80);
  const LipShape lips = lip_shape();
  const double hearts[][2] = {{22, 28}, {42, 18}, {64, 24}, {86, 17}, {100, 29},
                              {26, 56}, {48, 76}, {70, 80}, {92, 62}, {58, 88}};
  for (const auto& heart : hearts) {
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const double u = (x - heart[0]) / 5.0, v = -(y - heart[1]) / 5.0 + 0.3;
        const double f = std::pow(u * u + v * v - 1, 3) - u * u * v * v * v;
        if (f > 0) continue;
        const bool on_lip = y >= upper_outline(lips, x) && y <= lips.outer_lower(x) &&
                            !(y > lips.inner_upper(x) && y < lips.inner_lower(x));
        if (!on_lip) continue;
        image.set(x, y, 0xF0, 0xC8, 0xFF);  // B, G, R: a light pink.
      }
    }
  }
  return image;
}

const std::vector<Point> kLipPoints = {{-2, 36}, {59, 4}, {120, 36}, {59, 96}, {59, 40}, {59, 66}};

// Feature tags of the style file.
enum Tag : int32_t {
  kDeblemish = 1,
  kDepouch,
  kEyeBright,
  kTeethWhite,
  kRemoveShine,
  kSkinBright,
  kFoundation,
  kImageA,
  kSkinSoften,
  kImageB,
  kImageBLevel,
  kEyeColour,
  kImageC,
  kCatchLight,
  kEyeLiner,
  kLowerLiner,
  kEyeLash,
  kLowerLash,
  kEyeShadow,
  kBlush,
  kLipstick,
  kLipGloss,
  kLipTattoos,
  kNoseHighlight,
  kEyeEnlarge,
  kSmileDefine,
  kCheekLift,
  kSlenderFace,
};

constexpr int32_t kEnable = 1;
constexpr int32_t kDisable = 2;

std::vector<uint8_t> default_style() {
  StyleFile style;
  style.image_feature(kBlush, kDisable, 50, kBlushPoints, gray_image(blush_planes()),
                      {0x00FFFFFF, 0x6D80E1}, "blush");
  return style.bytes();
}

std::vector<uint8_t> full_style(std::mt19937& random) {
  StyleFile style;
  // Tag 4 reads as a name marker after a feature, so it comes first.
  style.plain(kTeethWhite, kEnable, 40);
  style.plain(kDeblemish, kEnable, 0);
  style.plain(kDepouch, kEnable, 0);
  style.plain(kEyeBright, kEnable, 30);
  style.plain(kRemoveShine, kEnable, 40);
  style.plain(kSkinBright, kEnable, 30);
  style.coloured(kFoundation, kEnable, 30, {0xABD7EF});
  style.image_feature(kImageA, kEnable, 30, {}, no_image(), {});
  style.plain(kSkinSoften, kEnable, 50);
  style.image_feature(kImageB, kEnable, 30, {}, no_image(), {0x6D80E1});
  style.plain(kImageBLevel, kEnable, 30);
  style.image_feature(kEyeColour, kEnable, 30, {}, no_image(), {0x8B5A2B});
  style.image_feature(kImageC, kEnable, 30, {}, no_image(), {});
  style.image_feature(kCatchLight, kEnable, 30, {}, no_image(), {});
  const LidTemplate liner = upper_liner(), lower = lower_liner();
  style.image_feature(kEyeLiner, kEnable, 70, liner.points, gray_image({liner.image}), {0x1A1412});
  style.image_feature(kLowerLiner, kEnable, 0, lower.points, gray_image({lower.image}), {});
  const LidTemplate upper_lashes = lashes(true, random), lower_lashes = lashes(false, random);
  style.image_feature(kEyeLash, kEnable, 80, upper_lashes.points, gray_image({upper_lashes.image}),
                      {0x0A0808});
  style.image_feature(kLowerLash, kEnable, 0, lower_lashes.points, gray_image({lower_lashes.image}),
                      {});
  style.image_feature(kEyeShadow, kEnable, 65, kShadowPoints, gray_image(shadow_planes()),
                      {0x8A6E9C, 0x4E3B5A});
  style.image_feature(kBlush, kEnable, 45, kBlushPoints, gray_image(blush_planes()),
                      {0x00FFFFFF, 0x7A86DE});
  style.coloured(kLipstick, kEnable, 55, {0x4F3FC0});
  style.plain(kLipGloss, kEnable, 40);
  style.image_feature(kLipTattoos, kEnable, 40, kLipPoints, colour_image(tattoo_template()), {});
  style.plain(kNoseHighlight, kEnable, 30);
  style.plain(kEyeEnlarge, kEnable, 20);
  style.plain(kSmileDefine, kEnable, 20);
  style.plain(kCheekLift, kEnable, 20);
  style.plain(kSlenderFace, kEnable, 20);
  style.template_name("Quarnel full style");
  return style.bytes();
}

std::vector<uint8_t> template_blob(std::mt19937& random) {
  BlobFile blob;
  blob.record(14, {{-4, 52}, {102, -2}, {200, 60}, {94, 88}}, eye_template());
  blob.record(9, {}, sparkle_template(random));
  blob.record(8, {{25, 170}, {231, 170}}, glitter_template(random));
  blob.record(10, kLipPoints, lip_template());
  blob.record(15, kLipPoints, gloss_template());
  return blob.bytes();
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) try {
  using namespace quarnel;
  const std::string root = argc > 1 ? argv[1] : ".";
  std::mt19937 random(20260101);
  const std::vector<uint8_t> blob = template_blob(random);
  write_bytes(root + "/src/models/makeup_templates.bin", blob);
  write_bytes(root + "/assets/visage_fx/style.cng", default_style());
  write_bytes(root + "/example/styles/full.cng", full_style(random));
  std::printf("makeup templates: %zu bytes\n", blob.size());
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "generate_makeup_templates: %s\n", error.what());
  return 1;
}
