// Hue, a cheap redness measure of YUV pixels, and the HSL and HSV words.
#include <algorithm>
#include <array>

#include "base/colour/colour.h"

namespace quarnel {
namespace {

struct RedGreenBlue {
  int red;
  int green;
  int blue;
};

RedGreenBlue rgb_of(uint32_t yuv) {
  const uint32_t rgb = yuv_to_rgb(yuv);
  return {static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8 & 255),
          static_cast<int>(rgb & 255)};
}

// Each channel must be 0 to 255: nothing is masked, so a larger one would spill into its
// neighbour.
uint32_t yuv_of(int red, int green, int blue) {
  return rgb_to_yuv(static_cast<uint32_t>(red) << 16 | green << 8 | blue);
}

// Red and green of the inverse formula; blue is not needed.
struct RedGreen {
  uint32_t red;
  uint32_t green;
};

// Works in 15-bit fixed point: 45941 / 32768 is about 1.402, and the 16384 in `luma` makes the
// shift round to nearest. Y 100, U 128, V 228 gives red 7887284 >> 15 = 240 and green 953084 >> 15
// = 29.
RedGreen red_green(int y, int u, int v) {
  const int32_t luma = y * 32768 + 16384;
  return {clamp_u8((luma + 45941 * (v - 128)) >> 15),
          clamp_u8((luma - 11277 * (u - 128) - 23401 * (v - 128)) >> 15)};
}

// floor(2^25 / i), 0 at 0. With it (G T[R] + (T[R] >> 9)) >> 17 is floor(256 G / R) for every
// G < R <= 255.
constexpr std::array<uint32_t, 256> kReciprocal = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t index = 1; index < 256; ++index) table[index] = (1u << 25) / index;
  return table;
}();

// Red is at least 1 whenever the division runs, since green is below it. The quotient ends at 254
// (green 254, red 255), so 255 is left to mean green at or above red.
uint8_t hue_by_division(int y, int u, int v) {
  const auto [red, green] = red_green(y, u, v);
  return green < red ? static_cast<uint8_t>((green << 8) / red) : 255;
}

template <Layout L>
void hue_image(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
               int32_t destination_pitch, int32_t width, int32_t height) {
  constexpr LayoutInfo kIn = describe(L);
  // With a horizontal chroma shift only whole pairs are converted: a width of 7 fills 6 columns
  // and leaves the seventh output byte as it was.
  const int columns = kIn.chroma_shift_x ? width & ~1 : width;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source + ptrdiff_t{y} * source_pitch;
    uint8_t* out = destination + ptrdiff_t{y} * destination_pitch;
    for (int x = 0; x < columns; ++x)
      out[x] = hue_of(in[kIn.y_at(x)], in[kIn.u_at(x)], in[kIn.v_at(x)]);
  }
}

// In degrees, 0 for a gray; up to 360.
int hue_degrees(const RedGreenBlue& c, int most, int least) {
  const int range = most - least;
  if (range == 0) return 0;
  // Green below blue makes the quotient 0 or negative, hence the full turn: (255, 0, 128) gives
  // -30 + 360 = 330.
  if (most == c.red) return 60 * (c.green - c.blue) / range + (c.green < c.blue ? 360 : 0);
  if (most == c.green) return 60 * (c.blue - c.red) / range + 120;
  return 60 * (c.red - c.green) / range + 240;
}

// One channel of HSL at channel hue `hue` (degrees), in units of 1/65025 before the division.
int hsl_channel(int hue, int low, int high, int lightness) {
  // The caller passes `lightness` as low + high, so 12 * high - 6 * lightness is 6 * (high - low):
  // a straight ramp from low / 255 at 0 degrees to high / 255 at 60, with 91800 = 360 * 255.
  if (hue < 60) return (360 * low + hue * (12 * high - 6 * lightness)) / 91800;
  if (hue < 180) return high / 255;
  if (hue < 240) return (360 * low + (240 - hue) * (12 * high - 6 * lightness)) / 91800;
  return low / 255;
}

// One turn is enough, as the angles passed in lie between -120 and 480.
int wrap_degrees(int hue) { return hue < 0 ? hue + 360 : hue >= 360 ? hue - 360 : hue; }

}  // namespace

uint8_t hue_of(int y, int u, int v) {
  const auto [red, green] = red_green(y, u, v);
  if (green >= red) return 255;
  // The added kReciprocal[red] >> 9 makes up for the table's rounding down: green 3 over red 192
  // is exactly 4, but 3 * 174762 = 524286 alone shifts to 3, and adding 341 brings it to 4.
  return static_cast<uint8_t>((green * kReciprocal[red] + (kReciprocal[red] >> 9)) >> 17);
}

void PL31YUV2Hue(int32_t y, int32_t u, int32_t v, uint8_t* hue) { *hue = hue_by_division(y, u, v); }
uint8_t qfmYUV2Hue(int32_t y, int32_t u, int32_t v) { return hue_by_division(y, u, v); }

void PL31YUVIMG2Hue(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  hue_image<Layout::kYuv>(source, source_pitch, destination, destination_pitch, width, height);
}
void PL31YUYVIMG2Hue(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                     int32_t destination_pitch, int32_t width, int32_t height) {
  hue_image<Layout::kYuyv>(source, source_pitch, destination, destination_pitch, width, height);
}
void PL31Y1VY0UIMG2Hue(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                       int32_t destination_pitch, int32_t width, int32_t height) {
  hue_image<Layout::kY1vy0u>(source, source_pitch, destination, destination_pitch, width, height);
}
void qfmYUVIMG2Hue(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                   int32_t destination_pitch, int32_t width, int32_t height) {
  PL31YUVIMG2Hue(source, source_pitch, destination, destination_pitch, width, height);
}
void qfmYUYVIMG2Hue(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  PL31YUYVIMG2Hue(source, source_pitch, destination, destination_pitch, width, height);
}
void qfmY1VY0UIMG2Hue(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                      int32_t destination_pitch, int32_t width, int32_t height) {
  PL31Y1VY0UIMG2Hue(source, source_pitch, destination, destination_pitch, width, height);
}

void PL31YUV2HSL(uint32_t yuv, uint32_t* hsl) {
  const RedGreenBlue c = rgb_of(yuv);
  const int most = std::max({c.red, c.green, c.blue});
  const int least = std::min({c.red, c.green, c.blue});
  const int sum = most + least;
  // 510 - sum is 0 only for white, which is gray and so never reaches the division. (200, 100, 50)
  // has sum 250 and saturation 255 * 150 / 250 = 153.
  const int divisor = sum <= 255 ? sum : 510 - sum;
  const int saturation = most == least || sum == 0 ? 0 : 255 * (most - least) / divisor;
  *hsl = static_cast<uint32_t>(hue_degrees(c, most, least)) << 16 | saturation << 8 | sum >> 1;
}

void PL31YUV2HSV(uint32_t yuv, uint32_t* hsv) {
  const RedGreenBlue c = rgb_of(yuv);
  const int most = std::max({c.red, c.green, c.blue});
  const int least = std::min({c.red, c.green, c.blue});
  // Grays are taken out first: 255 - 256 would be -1, and its sign bits would overwrite the hue.
  // For (200, 100, 50) the result is 255 - 12800 / 200 = 191.
  const int saturation = most == 0 || most == least ? 0 : 255 - (least << 8) / most;
  *hsv = static_cast<uint32_t>(hue_degrees(c, most, least)) << 16 | saturation << 8 | most;
}

// H is a byte on which 255 is the full circle.
void PL31HSL2YUV(uint32_t hsl, uint32_t* yuv) {
  const int hue = static_cast<int>(hsl >> 16 & 255);
  const int saturation = static_cast<int>(hsl >> 8 & 255);
  const int lightness = static_cast<int>(hsl & 255);
  if (saturation == 0) {
    *yuv = yuv_of(lightness, lightness, lightness);
    return;
  }
  const int degrees = 360 * hue / 255;
  // `high` and `low` are the channel extremes times 255 and sum to 510 * lightness. Lightness 100
  // with saturation 128 gives 38300 and 12700, so the channels run from 49 to 150.
  const int high = lightness <= 127 ? lightness * (255 + saturation)
                                    : 255 * (saturation + lightness) - lightness * saturation;
  const int double_lightness = 510 * lightness;
  const int low = double_lightness - high;
  const auto channel = [&](int offset) {
    return hsl_channel(wrap_degrees(degrees + offset), low, high, double_lightness);
  };
  *yuv = yuv_of(channel(120), channel(0), channel(-120));
}

// H is in degrees in bits 16-31; six sectors of 60.
void PL31HSV2YUV(uint32_t hsv, uint32_t* yuv) {
  const int hue = static_cast<int>(hsv >> 16);
  const int saturation = static_cast<int>(hsv >> 8 & 255);
  const int value = static_cast<int>(hsv & 255);
  const int sector = hue / 60;
  // A hue of 360 or more is not wrapped but gives black, which also keeps the index within
  // `sectors`.
  if (sector > 5) {
    *yuv = yuv_of(0, 0, 0);
    return;
  }
  // Position within the sector in 1/256ths: hue 90 lies in sector 1 at 384 - 256 = 128. With
  // saturation 255 and value 200, p is 0 and q is 100, giving (100, 200, 0).
  const int fraction = 256 * hue / 60 - 256 * sector;
  const int p = (value * (256 - saturation)) >> 8;
  const int q = (value * (65536 - saturation * fraction)) >> 16;
  const int t = (value * (65536 - saturation * (256 - fraction))) >> 16;
  const RedGreenBlue sectors[] = {{value, t, p}, {q, value, p}, {p, value, t},
                                  {p, q, value}, {t, p, value}, {value, p, q}};
  const RedGreenBlue c = sectors[sector];
  *yuv = yuv_of(c.red, c.green, c.blue);
}

}  // namespace quarnel
