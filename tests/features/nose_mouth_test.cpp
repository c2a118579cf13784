#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "features/nose_mouth.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

// One stage of one stump that no window passes.
std::vector<uint8_t> refusing_table() {
  std::vector<uint8_t> table;
  put<int32_t>(table, 0);
  for (uint8_t b : {1, 18, 13}) table.push_back(b);
  put<int32_t>(table, 1);
  put<int64_t>(table, int64_t{1} << 50);
  put<int64_t>(table, 0);
  put<int64_t>(table, 0);
  table.push_back(0);
  table.push_back(0xFF);
  put<int32_t>(table, 0);
  table.push_back(0);
  table.push_back(2);
  for (uint8_t b : {0xFF, 0, 0, 18, 12, 2, 0, 0, 9, 6}) table.push_back(b);
  return table;
}

TEST(NoseMouth, WithoutDetectionsTheNoseAndMouthFollowTheEyes) {
  const std::vector<uint8_t> table = refusing_table();
  const FeatureCascades cascades = {nullptr, nullptr, table.data(), table.data()};
  QfImage* crop = qf_create_image_from(qf_alloc_zeroed, 200, 240, kDepth8u, 1, nullptr);
  // Faint texture: every window has variance and fails the first stage, so no depth is kept.
  for (int32_t i = 0; i < crop->widthStep * 240; ++i)
    crop->imageData[i] = uint8_t(168 + (i * 7919 % 5));
  int32_t points[38] = {};
  points[0] = 60, points[1] = 80, points[14] = 140, points[15] = 80;
  ASSERT_EQ(
      LocateNoseAndMouth(nullptr, &cascades, crop, nullptr, points, 40, nullptr, nullptr, 100),
      kOk);
  EXPECT_EQ(points[30], 100);  // Point 15 = (mx, my + 64).
  EXPECT_EQ(points[31], 144);
  EXPECT_EQ(points[32], 92);  // Wings at mx -+ 8.
  EXPECT_EQ(points[34], 108);
  // The mouth centre lies in the box from the nose: fw 17, aw 28, b 5.
  EXPECT_GE(points[36], 100 - 4 * 28 / 10);
  EXPECT_LE(points[36], 100 + 4 * 28 / 10);
  EXPECT_GE(points[37], 144 + 5);
  EXPECT_LE(points[37], 144 + 5 + 14);
  // A dark line across the mouth gives corners on it.
  for (int32_t y = 158; y < 163; ++y)
    std::memset(crop->imageData + y * crop->widthStep + 70, 20, 61);
  ASSERT_EQ(
      LocateNoseAndMouth(nullptr, &cascades, crop, nullptr, points, 40, nullptr, nullptr, 100),
      kOk);
  EXPECT_NEAR(points[16], 70, 6);
  EXPECT_NEAR(points[17], 160, 4);
  EXPECT_NEAR(points[20], 130, 8);
  EXPECT_NEAR(points[21], 160, 4);
  qfReleaseImage(&crop, nullptr);
  const auto cancel = [](int32_t, int32_t, void*) -> int32_t { return 1; };
  EXPECT_EQ(LocateNoseAndMouth(nullptr, &cascades, crop, nullptr, points, 40, cancel, nullptr, 100),
            kResultCancelled);
}

TEST(NoseMouth, MouthBoxesMustMeetTheNose) {
  int32_t points[38] = {};
  points[30] = 101, points[31] = 128, points[32] = 82, points[33] = 128, points[34] = 118,
  points[35] = 128;
  QfImage crop = {28, 200, 240, kDepth8u, 1, 200, nullptr};
  const Rect accepted = {43, 133, 134, 172}, missed = {134, 198, 165, 219};
  EXPECT_EQ(isValidMouth(&accepted, 1, points, &crop), 1);
  EXPECT_EQ(isValidMouth(&missed, 1, points, &crop), 0);
  EXPECT_EQ(isValidMouth(&missed, -1, points, &crop), 1);
}

TEST(NoseMouth, MouthLineEndsAreSearchedFromThePriorColumn) {
  QfImage* map = qf_create_image_from(qf_alloc_zeroed, 24, 16, kDepth8u, 1, nullptr);
  const auto set = [&](int32_t x, int32_t y) { map->imageData[y * map->widthStep + x] = 255; };
  // A short line in the first column, above the prior's row; a longer one on the right that
  // thickens as it goes.
  for (int32_t y = 2; y <= 4; ++y) set(0, y);
  for (int32_t x = 14; x <= 20; ++x) set(x, 9);
  for (int32_t y = 8; y <= 11; ++y) set(20, y), set(21, y);
  struct Case {
    Point prior;
    int32_t direction;
    Point end;
  };
  for (const Case& c :
       {Case{{0, 8}, -1, {0, 3}}, Case{{16, 12}, 1, {21, 9}}, Case{{4, 14}, -1, {4, 14}}}) {
    const Point end = mouth_line_end(map, c.prior, c.direction);
    EXPECT_EQ(end, c.end) << c.prior.x << ", " << c.prior.y;
  }
  qfReleaseImage(&map, nullptr);
}

}  // namespace
}  // namespace quarnel
