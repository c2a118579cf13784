// The whitening kernel's per-group formula and the de-pouch speck filter, by worked cases.
#include <gtest/gtest.h>

#include <vector>

#include "base/image/formats.h"
#include "skin/retouch/spots.h"

namespace quarnel {
namespace {

struct Group {
  int y, u, v;
  int want_y, want_u, want_v;
};

TEST(TeethKernel, GroupsFollowTheFormulaInNv21) {
  // Level 100: strength 360; full mask weight 255.
  const Group groups[] = {
      {100, 110, 150, 156, 122, 144},  // V - Y0 > 47 quarters dC.
      {150, 90, 171, 234, 116, 158},   // V > 170: the gentler shift.
      {150, 90, 150, 234, 134, 128},   // dC 106 passes the knee: 44.
      {150, 131, 150, 150, 131, 150},  // U above 130: untouched.
      {150, 130, 150, 150, 124, 153},  // U = 130: no luma, and a small negative dC of -6.
  };
  for (const Group& g : groups) {
    const int w = 4, h = 4;
    std::vector<uint8_t> bytes(w * h * 3 / 2);
    std::fill(bytes.begin(), bytes.begin() + w * h, static_cast<uint8_t>(g.y));
    for (int i = w * h; i < w * h * 3 / 2; i += 2) {
      bytes[i] = static_cast<uint8_t>(g.v);
      bytes[i + 1] = static_cast<uint8_t>(g.u);
    }
    SkinImage image{w, h, kSkinNv21, {w, w}, {bytes.data(), bytes.data() + w * h}};
    std::vector<uint8_t> weights(4 * h, 255);
    const Mask tooth{weights.data(), 4, w, h, {0, 0, w, h}};
    const Rect face{0, 0, w, h};
    ASSERT_EQ(PL31TW_ToothWhite(&image, &face, &tooth, 100), 0);
    EXPECT_EQ(bytes[5], g.want_y) << g.u << "," << g.v;
    EXPECT_EQ(bytes[w * h + 1], g.want_u) << g.u << "," << g.v;
    EXPECT_EQ(bytes[w * h], g.want_v) << g.u << "," << g.v;
  }
}

TEST(DepouchSpecks, FourPixelsGoFiveStay) {
  const int w = 16, h = 8;
  std::vector<uint8_t> pixels(w * h, 0);
  for (int x = 1; x < 5; ++x) pixels[2 * w + x] = 255;   // Four in a row.
  for (int x = 8; x < 13; ++x) pixels[2 * w + x] = 255;  // Five in a row.
  pixels[5 * w + 2] = pixels[6 * w + 3] = 255;           // Two, joined diagonally.
  Mask mask{pixels.data(), w, w, h, {0, 0, w, h}};
  ASSERT_EQ(PL31DP_DropSmallSpots(nullptr, &mask), 0);
  EXPECT_EQ(pixels[2 * w + 2], 0);
  EXPECT_EQ(pixels[2 * w + 10], 128);
  EXPECT_EQ(pixels[6 * w + 3], 0);
}

}  // namespace
}  // namespace quarnel
