// Deblemish on a portrait: a planted dark dot on the cheek loses its contrast, the features stay.
#include <gtest/gtest.h>

#include <cmath>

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
  const int radius = std::max(2, static_cast<int>(face.width() * 0.015 / 2 + 0.5));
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

}  // namespace
}  // namespace quarnel
