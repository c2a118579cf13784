/*
 * Checks how eye, brow and mouth corners are refined from rough eye centres and mouth corners, on
 * synthetic gray crops with known answers. Points are stored flat, point i as x at 2i and y at 2i
 * + 1, and RefineFeatureCorners reads and rewrites that same array. The remaining tests cover the
 * slant comparison and the searches for extremes in a float map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "features/corners.h"

namespace quarnel {
namespace {

QfImage* crop_of(int32_t width, int32_t height) {
  QfImage* crop = qf_create_image_from(qf_alloc_zeroed, width, height, kDepth8u, 1, nullptr);
  // Fills whole rows by widthStep, padding included.
  std::memset(crop->imageData, 180, size_t(crop->widthStep) * size_t(height));
  return crop;
}

TEST(Corners, CloseEyesMoveOnlyBrowsAndLips) {
  QfImage* crop = crop_of(200, 240);
  int32_t points[38] = {};
  // The eyes are only 3 pixels apart, so their corners are left where they were, and the brows and
  // lips are placed by proportion alone.
  const int32_t eyes[4] = {60, 80, 63, 80};
  points[0] = eyes[0], points[1] = eyes[1], points[14] = eyes[2], points[15] = eyes[3];
  points[16] = 55, points[17] = 180, points[20] = 70, points[21] = 180;  // Mouth corners 8, 10.
  RefineFeatureCorners(nullptr, points, crop);
  EXPECT_EQ(points[0], 60);
  EXPECT_EQ(points[14], 63);
  // 3 x 200 / 20 = 30, the spacing used for the lips: point 9 lies 10 above the mouth corners, at
  // 170, and point 11 lies 20 below them, at 200.
  const int32_t av = 3 * (180 + 180 - 80 - 80) / 20;
  EXPECT_EQ(points[2], 60 - 80 / 10);    // Point 1.
  EXPECT_EQ(points[18], (55 + 70) / 2);  // Point 9.
  EXPECT_EQ(points[19], 180 - av / 3);
  EXPECT_EQ(points[23], 180 + 2 * (av / 3));  // Point 11.
  qfReleaseImage(&crop, nullptr);
}

TEST(Corners, DarkEyesGiveCornersAtTheirEnds) {
  QfImage* crop = crop_of(200, 240);
  // Two dark almond eyes, 36 pixels wide, centred at (60, 80) and (140, 80).
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 200; ++x)
      for (int32_t cx : {60, 140}) {
        // An ellipse with half axes 18 and 6, so the ends lie at 42 and 78 for the first eye and
        // at 122 and 158 for the second.
        const double u = (x - cx) / 18.0, v = (y - 80) / 6.0;
        if (u * u + v * v <= 1) crop->imageData[y * crop->widthStep + x] = 30;
      }
  int32_t points[38] = {};
  points[0] = 60, points[1] = 80, points[14] = 140, points[15] = 80;
  points[16] = 75, points[17] = 180, points[20] = 125, points[21] = 180;
  RefineFeatureCorners(nullptr, points, crop);
  const int32_t outer_first = points[0], inner_first = points[6];
  const int32_t inner_second = points[8], outer_second = points[14];
  EXPECT_LT(outer_first, inner_first);
  EXPECT_LT(inner_first, inner_second);
  EXPECT_LT(inner_second, outer_second);
  EXPECT_NEAR(outer_first, 42, 8);
  EXPECT_NEAR(inner_first, 78, 8);
  EXPECT_NEAR(inner_second, 122, 8);
  EXPECT_NEAR(outer_second, 158, 8);
  for (int32_t i : {1, 7, 9, 15}) EXPECT_NEAR(points[i], 80, 8);
  qfReleaseImage(&crop, nullptr);
}

TEST(Corners, SlantIsTheArcTangentOfTheQuotient) {
  struct Case {
    Point left, right;
    bool disagrees;
  };
  // Against a level eye line: 20 degrees stay, 30 do not; a pair found right to left has the
  // slant of its quotient, small here; a vertical pair is 90 degrees; one point has no slant.
  for (const Case& c : {Case{{0, 0}, {100, 36}, false}, Case{{0, 0}, {100, 58}, true},
                        Case{{20, 10}, {10, 11}, false}, Case{{10, 10}, {10, 20}, true},
                        Case{{10, 10}, {10, 10}, false}})
    EXPECT_EQ(slant_disagrees(c.left, c.right, 0.0), c.disagrees)
        << c.right.x - c.left.x << ", " << c.right.y - c.left.y;
}

TEST(Corners, PeakAndExtremesInRectangles) {
  QfImage* map = qf_create_image_from(qf_alloc_zeroed, 8, 6, kDepth32f, 1, nullptr);
  reinterpret_cast<float*>(map->imageData + 3 * map->widthStep)[5] = 4.0f;
  reinterpret_cast<float*>(map->imageData + 1 * map->widthStep)[2] = -1.0f;
  double min = 0, max = 0;
  Point at{};
  // A null rectangle means the whole map, and the point returned is that of the minimum.
  MinMaxInRect(map, nullptr, &min, &max, &at);
  EXPECT_EQ(min, -1.0);
  EXPECT_EQ(max, 4.0);
  EXPECT_EQ(at.x, 2);
  const Rect window = {4, 2, 7, 5};
  WeightedPeakInRect(map, &window, &at);
  // The peak is given relative to the window: (5, 3) less the corner (4, 2) is (1, 1).
  EXPECT_EQ(at.x, 1);
  EXPECT_EQ(at.y, 1);
  // Bottom lies above top, so no pixel is visited and the minimum keeps its huge starting value.
  const Rect empty = {3, 4, 5, 2};
  MinMaxInRect(map, &empty, &min, &max, &at);
  EXPECT_GT(min, 1e38);
  qfReleaseImage(&map, nullptr);
}

}  // namespace
}  // namespace quarnel
