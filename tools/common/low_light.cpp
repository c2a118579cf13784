/*
 * Turns a photo into a dim, noisy version of itself. in_low_light() darkens each pixel through a
 * tone curve or, under a shadow, by the same formula worked out afresh, adds noise and rounds to 8
 * bits. Blur and JPEG loss then run over the whole frame, in that order, so they smear and
 * compress the noise along with the picture.
 */
#include "common/low_light.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "common/photo_file.h"

namespace quarnel {
namespace {

// The sRGB transfer curve, which stands for a camera's response here.
double to_linear(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}
double to_encoded(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Tone curve of one channel: 8-bit code through the exposure and the power, to 8-bit code again,
// as a real number so that noise can be added before rounding.
std::array<double, 256> tone_curve(const LowLight& light) {
  std::array<double, 256> curve{};
  // Two stops give a gain of 0.25, which with gamma 1 takes white from 255 to about 137.
  const double gain = std::exp2(-light.stops);
  for (int code = 0; code < 256; ++code)
    curve[code] = 255 * std::pow(to_encoded(to_linear(code / 255.0) * gain), light.gamma);
  return curve;
}

uint32_t pack(double red, double green, double blue) {
  // Noise can push a level below 0 or above 255, so it is clamped before packing.
  const auto level = [](double v) {
    return static_cast<int>(std::clamp(std::lround(v), 0l, 255l));
  };
  return argb_of(level(red), level(green), level(blue));
}

int channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

// A 1-2-1 blur along both axes, and along the shake's direction when asked, edges repeated.
Photo blurred(const Photo& photo, int kind, double shake_angle) {
  Photo out = photo;
  const auto at = [](const Photo& p, int x, int y) {
    return p.at(std::clamp(x, 0, p.width - 1), std::clamp(y, 0, p.height - 1));
  };
  // One pass along a line of pixels. It reads `from` and writes `to`, so pixels already blurred
  // don't feed into their neighbours.
  const auto pass = [&](const Photo& from, int step_x, int step_y, int reach) {
    Photo to = from;
    for (int y = 0; y < from.height; ++y)
      for (int x = 0; x < from.width; ++x) {
        std::array<int, 3> sum{};
        int weight = 0;
        for (int k = -reach; k <= reach; ++k) {
          const int w = reach == 1 ? 2 - std::abs(k) : 1;
          const uint32_t p = at(from, x + k * step_x, y + k * step_y);
          for (int c = 0; c < 3; ++c) sum[c] += w * channel(p, 16 - 8 * c);
          weight += w;
        }
        to.at(x, y) =
            pack(static_cast<double>(sum[0]) / weight, static_cast<double>(sum[1]) / weight,
                 static_cast<double>(sum[2]) / weight);
      }
    return to;
  };
  out = pass(pass(out, 1, 0, 1), 0, 1, 1);
  if (kind >= 2) {
    // Rounding leaves one of eight directions: 0.3 radians becomes the step (1, 0), a level shake.
    const int step_x = static_cast<int>(std::lround(std::cos(shake_angle)));
    const int step_y = static_cast<int>(std::lround(std::sin(shake_angle)));
    if (step_x != 0 || step_y != 0) out = pass(out, step_x, step_y, 1);
  }
  return out;
}

}  // namespace

// The fields not set here keep their defaults, so scenes get no shadow and no extra bend of the
// tone curve.
LowLight scene_low_light() {
  LowLight light;
  light.stops = 2;
  light.luma_noise = 4;
  light.chroma_noise = 3;
  light.blur = 1;
  light.jpeg_quality = 55;
  return light;
}

Photo in_low_light(const Photo& photo, const LowLight& light, uint64_t seed) {
  const std::array<double, 256> curve = tone_curve(light);
  // Numbers are drawn pixel by pixel in row order, and a noise of 0 draws none, so switching one
  // noise on or off changes the other's values for the same seed.
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  const double longest = std::max(photo.width, photo.height);
  const double line_x = light.shadow_x * photo.width, line_y = light.shadow_y * photo.height;
  const double across_x = std::cos(light.shadow_angle), across_y = std::sin(light.shadow_angle);
  // At least one pixel, which also keeps the division below from meeting zero when the softness is
  // 0.
  const double ramp = std::max(1.0, light.shadow_softness * longest);
  Photo out(photo.width, photo.height);
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x) {
      const uint32_t pixel = photo.at(x, y);
      std::array<double, 3> value{};
      double shade = 1;
      if (light.shadow > 0) {
        // Signed distance from the line, in ramp widths. With shadow 0.6 the shade is 0.7 on the
        // line, 1 from half a ramp before it and 0.4 from half a ramp past it.
        const double along = ((x - line_x) * across_x + (y - line_y) * across_y) / ramp;
        shade = 1 - light.shadow * std::clamp(0.5 + along, 0.0, 1.0);
      }
      for (int c = 0; c < 3; ++c) {
        const int code = channel(pixel, 16 - 8 * c);
        // The table holds the unshaded exposure alone. A shade has to multiply linear light,
        // before encoding, so shaded pixels go through the whole formula.
        value[c] = shade == 1 ? curve[code]
                              : 255 * std::pow(to_encoded(to_linear(code / 255.0) * shade *
                                                          std::exp2(-light.stops)),
                                               light.gamma);
      }
      // One draw for all three channels shifts brightness; the separate draws below shift colour.
      const double shared = light.luma_noise > 0 ? light.luma_noise * normal(random) : 0;
      for (double& v : value)
        v += shared + (light.chroma_noise > 0 ? light.chroma_noise * normal(random) : 0);
      out.at(x, y) = pack(value[0], value[1], value[2]);
    }
  if (light.blur > 0) out = blurred(out, light.blur, light.shake_angle);
  if (light.jpeg_quality > 0) out = jpeg_round_trip(out, light.jpeg_quality);
  return out;
}

}  // namespace quarnel
