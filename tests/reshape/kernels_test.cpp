// The engine's image helpers: sharpening, polygons, light tables, blurs and resizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "common/guarded_buffer.h"
#include "reshape/records.h"
#include "support/bytes.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

struct Gray {
  int width, height;
  std::vector<uint8_t> pixels;
  Gray(int w, int h, uint8_t value = 0)
      : width(w), height(h), pixels(static_cast<size_t>(w) * h, value) {}
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

TEST(ReshapeSharpen, FiltersOnlyEdgesInsideItsFrame) {
  Gray flat(9, 9, 90), out(9, 9, 0);
  ozmSharpenEdge_YUVPlanar(flat.pixels.data(), 9, 9, 9, out.pixels.data(), 9, 0.5f);
  EXPECT_EQ(out.pixels, flat.pixels);

  // A vertical step from 100 to 200: H = -400 and 400, k = 146.
  Gray step(12, 12), sharp(12, 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) step.at(x, y) = x < 6 ? 100 : 200;
  }
  ozmSharpenEdge_YUVPlanar(step.pixels.data(), 12, 12, 12, sharp.pixels.data(), 12, 0.5f);
  EXPECT_EQ(sharp.at(5, 6), 85);
  EXPECT_EQ(sharp.at(6, 6), 214);
  EXPECT_EQ(sharp.at(4, 6), 100);
  EXPECT_EQ(sharp.at(5, 2), 100);  // In the copied frame.

  // A single bright pixel is not filtered itself, its direct neighbours are.
  Gray dot(9, 9, 50), dotted(9, 9);
  dot.at(4, 4) = 250;
  ozmSharpenEdge_YUVPlanar(dot.pixels.data(), 9, 9, 9, dotted.pixels.data(), 9, 0.5f);
  EXPECT_EQ(dotted.at(4, 4), 250);
}

TEST(ReshapeSharpen, PackedKernelsTouchLumaOnly) {
  // 12 x 12 packed pixels, chroma bytes 7: a step in luma.
  std::vector<uint8_t> source(24 * 12, 7), target(24 * 12, 9);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) source[y * 24 + 2 * x] = x < 6 ? 100 : 200;
  }
  ozmSharpenEdge_YUYV(source.data(), 12, 12, 24, target.data(), 24, 0.5f);
  EXPECT_EQ(target[6 * 24 + 10], 85);
  EXPECT_EQ(target[6 * 24 + 12], 214);
  for (size_t i = 1; i < target.size(); i += 2) ASSERT_EQ(target[i], 9);
  // Y1 V Y0 U holds pixel 5 at byte 8 of row 6 and pixel 6 at byte 14.
  std::vector<uint8_t> swapped(24 * 12, 7), into(24 * 12, 9);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x)
      swapped[y * 24 + 4 * (x / 2) + (x % 2 ? 0 : 2)] = x < 6 ? 100 : 200;
  }
  ozmSharpenEdge_YVYU(swapped.data(), 12, 12, 24, into.data(), 24, 0.5f);
  EXPECT_EQ(into[6 * 24 + 8], 85);
  EXPECT_EQ(into[6 * 24 + 14], 214);
}

TEST(ReshapePolygon, FillsRowsAndColumnsBeforeTheBoxEnd) {
  Gray mask(8, 8);
  const Point square[4] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  Rect box;
  qsfPolyBBox(square, 4, &box);
  EXPECT_EQ(box, (Rect{1, 1, 5, 5}));
  int32_t crossings[4];
  qsfPolyFill(mask.pixels.data(), 8, &box, square, 4, crossings, 255, 255);
  int filled = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x < 5 && y >= 2 && y < 5;
      EXPECT_EQ(mask.at(x, y), inside ? 255 : 0) << x << "," << y;
      filled += mask.at(x, y) != 0;
    }
  }
  EXPECT_EQ(filled, 12);  // Row 1 is the horizontal top edge: no crossing there.

  // Spans are clipped to the box; pixels already at the threshold are left.
  Gray clipped(8, 8, 0);
  clipped.at(3, 3) = 255;
  const Rect narrow{2, 0, 4, 8};
  qsfPolyFill(clipped.pixels.data(), 8, &narrow, square, 4, crossings, 200, 255);
  EXPECT_EQ(clipped.at(1, 3), 0);
  EXPECT_EQ(clipped.at(2, 3), 200);
  EXPECT_EQ(clipped.at(3, 3), 255);
  EXPECT_EQ(clipped.at(4, 3), 0);
}

TEST(ReshapePolygon, LightTablesShiftLuma) {
  uint8_t table[256];
  EXPECT_EQ(CalcLightTable(80, 0, table), 208);
  EXPECT_EQ(table[0], 80);
  EXPECT_EQ(table[175], 255);
  CalcLightTable(-60, 0, table);
  EXPECT_EQ(table[59], 0);
  EXPECT_EQ(table[60], 0);
  EXPECT_EQ(table[61], 1);
  EXPECT_EQ(table[255], 195);
  CalcLightTable(0, 100, table);
  EXPECT_EQ(table[128], 128);
  EXPECT_EQ(table[100], 72);
  // The contrast scales (i - 128) (contrast + 100) / 100: here 8 - 7.5 + 0.5, exactly 1.
  CalcLightTable(-120, -85, table);
  EXPECT_EQ(table[78], 1);
}

TEST(ReshapeBlur, WindowsShrinkAtTheBorder) {
  Gray corner(6, 6), out(6, 6);
  corner.at(0, 0) = 200;
  EXPECT_EQ(qdlBoxBlurA(nullptr, corner.pixels.data(), 6, 6, 6, 0, out.pixels.data(), 1, 1, 1, 1),
            1);
  EXPECT_EQ(out.at(0, 0), 50);  // A 2 x 2 window.
  EXPECT_EQ(out.at(1, 1), 22);  // 200 / 9.
  EXPECT_EQ(out.at(2, 2), 0);
  // In place gives the same.
  EXPECT_EQ(
      qdlBoxBlurA(nullptr, corner.pixels.data(), 6, 6, 6, 0, corner.pixels.data(), 1, 1, 1, 1), 1);
  EXPECT_EQ(corner.pixels, out.pixels);
  EXPECT_EQ(qdlBoxBlurA(nullptr, corner.pixels.data(), 6, 6, 6, 0, out.pixels.data(), 0, 1, 0, 1),
            0);
  EXPECT_EQ(qdlBoxBlurA(nullptr, corner.pixels.data(), 6, 6, 6, 0, out.pixels.data(), -1, 1, 1, 1),
            0);
}

TEST(ReshapeBlur, GaussianRoundsItsSizeUpToOdd) {
  Gray wide(12, 12), four(12, 12, 1), five(12, 12, 2);
  wide.at(6, 6) = 255;
  EXPECT_EQ(qdlGaussianBlurA(nullptr, wide.pixels.data(), 12, 12, 12, 0, four.pixels.data(), 4), 1);
  EXPECT_EQ(qdlGaussianBlurA(nullptr, wide.pixels.data(), 12, 12, 12, 0, five.pixels.data(), 5), 1);
  EXPECT_EQ(four.pixels, five.pixels);
  EXPECT_GT(four.at(6, 6), 0);
  EXPECT_LT(four.at(6, 6), 255);
  Gray copy(12, 12);
  EXPECT_EQ(qdlGaussianBlurA(nullptr, wide.pixels.data(), 12, 12, 12, 0, copy.pixels.data(), 1), 1);
  EXPECT_EQ(copy.pixels, wide.pixels);
  // Too large for an 8-pixel width: nothing written.
  Gray narrow(8, 8, 3), untouched(8, 8, 9);
  EXPECT_EQ(qdlGaussianBlurA(nullptr, narrow.pixels.data(), 8, 8, 8, 0, untouched.pixels.data(), 9),
            0);
  EXPECT_EQ(untouched.at(0, 0), 9);
}

TEST(ReshapeBlur, GaussianReportsAPassThatFails) {
  Gray wide(12, 12), out(12, 12);
  wide.at(6, 6) = 255;
  TestPool tiny(64);
  EXPECT_EQ(
      qdlGaussianBlurA(tiny.handle(), wide.pixels.data(), 12, 12, 12, 0, out.pixels.data(), 5), 0);
  EXPECT_TRUE(tiny.is_all_free());
}

TEST(ReshapeResize, SamplesBetweenSourcePixels) {
  // A 16 x 2 BGR row of 0, 10, 20, ... downscaled 4:1: x = 1.5, weight 64.
  std::vector<uint8_t> source(16 * 3 * 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 16; ++x)
      std::fill_n(&source[(y * 16 + x) * 3], 3, static_cast<uint8_t>(10 * x));
  }
  Offscreen image{kFormatBgr, 16, 2, {source.data()}, {48}};
  std::vector<uint8_t> out(4 * 3);
  ASSERT_EQ(ozmImageResize_BL(nullptr, &image, out.data(), 4, 1, 12), kOk);
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[3], 55);
  image.format = kFormatNv21;
  EXPECT_EQ(ozmImageResize_BL(nullptr, &image, out.data(), 4, 1, 12), kResultUnsupported);
  EXPECT_EQ(ImageResize_BL_Y(nullptr, &image, out.data(), 4, 1, 12), kResultUnsupported);

  // Packed 4:2:2 to B, G, R: a gray picture stays gray, the last pixel of an odd width too.
  std::vector<uint8_t> packed(8 * 2 * 2);
  for (size_t i = 0; i < packed.size(); i += 2) packed[i] = 120, packed[i + 1] = 128;
  const Offscreen yuyv{kFormatYuyv, 8, 2, {packed.data()}, {16}};
  for (const int width : {4, 3}) {
    std::vector<uint8_t> bgr(width * 3, 7);
    ASSERT_EQ(ImageResize_BL_ToBGR24(nullptr, &yuyv, bgr.data(), width, 1, width * 3), kOk);
    EXPECT_EQ(bgr, std::vector<uint8_t>(width * 3, 120)) << width;
  }
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Y0 U Y1 V and Y1 V Y0 U hold the same samples: a packed resize or blur of one is that of the
// other, byte for byte once the pairs are reordered.
std::vector<uint8_t> reordered(const std::vector<uint8_t>& yuyv) {
  std::vector<uint8_t> swapped(yuyv.size());
  for (size_t i = 0; i + 3 < yuyv.size(); i += 4) {
    swapped[i] = yuyv[i + 2];
    swapped[i + 1] = yuyv[i + 3];
    swapped[i + 2] = yuyv[i];
    swapped[i + 3] = yuyv[i + 1];
  }
  return swapped;
}

TEST(ReshapeResize, BothPackedLayoutsGiveTheSameSamples) {
  constexpr int kWidth = 12, kHeight = 6;
  std::vector<uint8_t> yuyv(kWidth * 2 * kHeight);
  fill_with_noise(yuyv, 5);
  const std::vector<uint8_t> y1vy0u = reordered(yuyv);
  const Offscreen a{
      kFormatYuyv, kWidth, kHeight, {const_cast<uint8_t*>(yuyv.data())}, {2 * kWidth}};
  const Offscreen b{
      kFormatY1vy0u, kWidth, kHeight, {const_cast<uint8_t*>(y1vy0u.data())}, {2 * kWidth}};
  for (auto resize : {ozmImageResize_BL, ImageResize_BL_Y}) {
    std::vector<uint8_t> from_a(8 * 2 * 4), from_b(8 * 2 * 4);
    ASSERT_EQ(resize(nullptr, &a, from_a.data(), 8, 4, 16), kOk);
    ASSERT_EQ(resize(nullptr, &b, from_b.data(), 8, 4, 16), kOk);
    EXPECT_EQ(reordered(from_a), from_b);
  }
  std::vector<uint8_t> blurred_a(yuyv.size()), blurred_b(yuyv.size());
  ASSERT_EQ(qdlBoxBlurA(nullptr, yuyv.data(), kWidth, kHeight, 2 * kWidth, kFormatYuyv,
                        blurred_a.data(), 1, 1, 1, 1),
            1);
  ASSERT_EQ(qdlBoxBlurA(nullptr, y1vy0u.data(), kWidth, kHeight, 2 * kWidth, kFormatY1vy0u,
                        blurred_b.data(), 1, 1, 1, 1),
            1);
  EXPECT_EQ(reordered(blurred_a), blurred_b);
  EXPECT_NE(blurred_a, yuyv);
}

}  // namespace
}  // namespace quarnel
