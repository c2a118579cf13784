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

}  // namespace
}  // namespace quarnel
