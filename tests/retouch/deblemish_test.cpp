// Deblemish on a portrait: a planted dark dot on the cheek loses its contrast, the features stay.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "common/portraits.h"
#include "retouch/retouch_fixture.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

Point cheek_of(const std::array<Point, kLandmarkCount>& p) {
  return {(p[39].x + p[45].x) / 2, (p[39].y + p[75].y) / 2};
}

void plant_dot(Nv21& image, Point centre, int radius, int depth) {
  for (int y = centre.y - radius; y <= centre.y + radius; ++y) {
    for (int x = centre.x - radius; x <= centre.x + radius; ++x) {
      const double d = std::hypot(x - centre.x, y - centre.y);
      if (d > radius) continue;
      image.y(x, y) =
          static_cast<uint8_t>(std::max(0.0, image.y(x, y) - depth * (1.0 - 0.3 * d / radius)));
    }
  }
}

TEST(Deblemish, TakesADarkDotOffTheCheekAndLeavesTheFeatures) {
  const Portrait portrait = framed_portrait(1200, 900);
  const auto landmarks = portrait.face.points();
  const Rect face = portrait.face.box();
  Nv21 image = nv21_of(portrait.photo);
  const Point cheek = cheek_of(landmarks);
  const int radius = std::max(2, static_cast<int>(std::lround(face.width() * 0.015 / 2)));
  plant_dot(image, cheek, radius, 60);
  const Nv21 before = image.copy();
  SkinScene scene(image, face, landmarks);
  ASSERT_EQ(QPL_Deblemish(scene.engine, &image.image, &image.image, nullptr, nullptr), 0);
  const double contrast_before =
      disc_luma(before, cheek, 3 * radius, 2 * radius) - disc_luma(before, cheek, radius);
  const double contrast_after =
      disc_luma(image, cheek, 3 * radius, 2 * radius) - disc_luma(image, cheek, radius);
  EXPECT_LT(contrast_after, 0.4 * contrast_before) << contrast_before << " -> " << contrast_after;
}

// The work area's margin and the work factor come from the face rectangle as given, also where it
// crosses the image's edge; only the area itself is held inside the image.
TEST(Deblemish, FacesAcrossTheEdgeKeepTheirWidthForMarginAndWorkSize) {
  const int size = 400;
  std::vector<uint8_t> pixels(size * size * 3 / 2, 128);
  const SkinImage image{
      size, size, 0x52800013u, {size, size}, {pixels.data(), pixels.data() + size * size}};
  std::vector<uint8_t> skin_pixels(100 * 100, 255);
  const Mask skin{skin_pixels.data(), 100, 100, 100, {0, 0, 99, 99}};
  const Rect face{-100, 50, 300, 350};  // 400 wide, a quarter of it left of the image.
  OutlineEntry no_points{nullptr, 0};
  BlemishMask record{};
  ASSERT_EQ(PL31CreateBlemishMask(nullptr, &image, &skin, &face, &no_points, 1, &record), 0);
  EXPECT_EQ(record.work_factor, 400 * 65536 / 300);
  // Margin ((565 / 2 - 200) / 2) = 41 on each side, in steps of 16 image pixels.
  EXPECT_EQ(record.area.left, 0);
  EXPECT_EQ(record.area.top, 0);
  EXPECT_EQ(record.area.right, 352);
  EXPECT_EQ(record.area.bottom, 400);
  PL31ReleaseBlemishMask(nullptr, &record);
  // Rectangles far outside any image give an empty area and no overflow.
  Rect area{};
  const Rect far{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  PL31ExtendFaceRect(&area, &far, size, size, 4);
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.right, size);
}

// The neighbour patch is chosen in work pixels, then rounded to 4 image pixels, which can put its
// source a few pixels past the view's edge although the neighbour lies inside the work map: the
// source is then held inside the view and the blemish is still filled. Labels 24 x 24 at
// 1.42 (and 1.46) image pixels per work pixel; the patches before the chosen one are protected.
TEST(DeblemishFill, TakesANeighbourWhoseRoundedSourceReachesPastTheView) {
  struct Case {
    const char* name;
    int view_width;
    Point blemish;                  // In work pixels.
    std::vector<Point> protected_;  // Make the earlier neighbours dirty.
    Point dot;                      // Bottom-right of a 2 x 2 dark dot, in image pixels.
    Rect patch;                     // Where the clone may write.
  };
  const Case cases[] = {
      {"left, source from column 0", 34, {10, 10}, {{9, 3}}, {14, 14}, {8, 8, 20, 20}},
      {"right, source short of the last column",
       35,
       {12, 10},
       {{13, 3}, {3, 10}},
       {18, 14},
       {12, 8, 24, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = c.view_width, height = 34;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3 / 2, 128);
    std::fill_n(pixels.begin(), width * height, 150);
    for (int y = c.dot.y - 1; y <= c.dot.y; ++y) {
      for (int x = c.dot.x - 1; x <= c.dot.x; ++x) pixels[y * width + x] = 60;
    }
    const std::vector<uint8_t> before = pixels;
    const SkinImage view{width,
                         height,
                         0x52800013u,
                         {width, width},
                         {pixels.data(), pixels.data() + width * height}};
    std::vector<uint8_t> labels(24 * 24, kSkinLabel);
    labels[c.blemish.y * 24 + c.blemish.x] = kBlemish;
    for (const Point& p : c.protected_) labels[p.y * 24 + p.x] = 0;
    const Mask label_mask{labels.data(), 24, 24, 24, {}};
    ASSERT_EQ(PL31InterPolateByMask(nullptr, &view, &label_mask, nullptr, 0), 0);
    EXPECT_EQ(labels[c.blemish.y * 24 + c.blemish.x], kBlemishTaken);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool dot = x >= c.dot.x - 1 && x <= c.dot.x && y >= c.dot.y - 1 && y <= c.dot.y;
        const bool inside =
            x >= c.patch.left && x < c.patch.right && y >= c.patch.top && y < c.patch.bottom;
        if (dot) {
          EXPECT_GT(pixels[y * width + x], 135) << x << ", " << y;
        } else if (!inside) {
          EXPECT_EQ(pixels[y * width + x], before[y * width + x]) << x << ", " << y;
        }
      }
    }
  }
}

// At 1.3 image pixels per work pixel the patch of a blemish at work columns 26 to 28 starts at
// image column 28, 3.2 pixels before its work rectangle's corner (24 x 1.3 = 31.2): the patch mask
// must still cover the dot's last image column, 37 (work 28).
TEST(DeblemishFill, LaysThePatchMaskWhereThePatchIsWritten) {
  const int width = 52, height = 40, work = 40;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3 / 2, 128);
  std::fill_n(pixels.begin(), width * height, 150);
  for (int y = 18; y <= 20; ++y) {
    for (int x = 34; x <= 37; ++x) pixels[y * width + x] = 60;
  }
  const SkinImage view{
      width, height, 0x52800013u, {width, width}, {pixels.data(), pixels.data() + width * height}};
  std::vector<uint8_t> labels(work * work, kSkinLabel);
  for (int y = 18; y <= 20; ++y) {
    for (int x = 26; x <= 28; ++x) labels[y * work + x] = kBlemish;
  }
  const Mask label_mask{labels.data(), work, work, work, {}};
  ASSERT_EQ(PL31InterPolateByMask(nullptr, &view, &label_mask, nullptr, 0), 0);
  for (int y = 18; y <= 20; ++y) {
    for (int x = 34; x <= 37; ++x) EXPECT_GT(pixels[y * width + x], 135) << x << ", " << y;
  }
}

}  // namespace
}  // namespace quarnel
