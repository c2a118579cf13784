// Levels far outside 0..100 are stored unclamped, and landmarks and face rectangles may lie
// anywhere; every effect must still compute without overflowing.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "common/portraits.h"
#include "retouch/retouch_fixture.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

TEST(RetouchExtremes, LevelsOfAnySizeComputeWithoutOverflow) {
  const Portrait portrait = framed_portrait(1200, 900);
  const Nv21 original = nv21_of(portrait.photo);
  for (const int32_t level : {INT32_MAX, 1000000, INT32_MIN}) {
    // The effects write in place, so each level starts from a new copy; otherwise one level's
    // output would be the next level's input.
    Nv21 image = original.copy();
    SkinScene scene(image, portrait.face.box(), portrait.face.points());
    ASSERT_EQ(QPL_SetTeethWhiteningLevel(scene.engine, level), 0);
    ASSERT_EQ(QPL_SetEyeBrightLevel(scene.engine, level), 0);
    ASSERT_EQ(QPL_SetDepouchLevel(scene.engine, level), 0);
    EXPECT_EQ(QPL_Teeth_Whitening(scene.engine, &image.image, &image.image, nullptr), 0);
    // Whitening only ever lifts luma, however large the level.
    int darker = 0;
    // This count has to come before the next two effects, because they write to the same image and
    // would mix their own luma changes into it. Each comparison adds 0 or 1, so the sum is the
    // number of darkened pixels.
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) darker += image.y(x, y) < original.y(x, y);
    }
    EXPECT_EQ(darker, 0) << level;
    EXPECT_EQ(QPL_Eye_Brightening(scene.engine, &image.image, &image.image, nullptr), 0);
    EXPECT_EQ(QPL_DePouch(scene.engine, &image.image, &image.image, nullptr, nullptr), 0);
  }
}

TEST(RetouchExtremes, LandmarksAnywhereComputeWithoutOverflow) {
  const Portrait portrait = framed_portrait(600, 450);
  const Nv21 original = nv21_of(portrait.photo);
  for (const int32_t far : {INT32_MAX, 100000000, -2000000000}) {
    // Every landmark far out, with a face rectangle as large or turned inside out, and then the
    // mouth alone.
    const Rect huge{-INT32_MAX, -INT32_MAX, INT32_MAX, INT32_MAX};
    // Left exceeds right here, and right minus left is -4294967294, which does not fit in 32 bits.
    const Rect inverted{INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX};
    for (const auto& [face, everything] : {std::pair{huge, true}, std::pair{inverted, true},
                                           std::pair{portrait.face.box(), false}}) {
      auto points = portrait.face.points();
      int k = 0;
      for (Point& p : points) {
        // The pointer difference is the landmark's index; both ends count, so 75 to 86 is twelve
        // points.
        const bool mouth = (&p - points.data()) >= 75 && (&p - points.data()) <= 86;
        // k advances only for points that are moved, so the first gets x = -INT32_MAX, the second
        // x = far, and so on in turn. With far = INT32_MAX, neighbours lie 4294967294 apart, more
        // than a 32-bit difference can hold.
        if (everything || mouth) p = {(k++ & 1) != 0 ? far : -INT32_MAX, far};
      }
      Nv21 image = original.copy();
      SkinScene scene(image, face, points);
      // Zero and negative results both pass, since an effect may refuse such a face; only a
      // positive result fails.
      EXPECT_LE(QPL_Teeth_Whitening(scene.engine, &image.image, &image.image, nullptr), 0);
      EXPECT_LE(QPL_Eye_Brightening(scene.engine, &image.image, &image.image, nullptr), 0);
      EXPECT_LE(QPL_DePouch(scene.engine, &image.image, &image.image, nullptr, nullptr), 0);
    }
  }
  // Deblemish's detection, from key points far out: each feature in turn.
  const int size = 400;
  std::vector<uint8_t> pixels(size * size * 3 / 2);
  // The product is taken before the remainder, so the bytes run 100, 119, 138, 107 and stay within
  // 100 to 149: texture instead of a flat picture.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(100 + i * 7919 % 50);
  const SkinImage image{
      size, size, 0x52800013u, {size, size}, {pixels.data(), pixels.data() + size * size}};
  std::vector<uint8_t> skin_pixels(100 * 100, 255);
  const Mask skin{skin_pixels.data(), 100, 100, 100, {0, 0, 99, 99}};
  const Rect face{40, 40, 360, 360};
  const Point key_points[16] = {{120, 150}, {170, 150}, {230, 150}, {280, 150},
                                {110, 120}, {170, 115}, {230, 115}, {290, 120},
                                {150, 290}, {200, 270}, {250, 290}, {200, 310},
                                {200, 220}, {90, 250},  {310, 250}, {200, 355}};
  // Indices into key_points; each of the 16 appears in exactly one group.
  const std::vector<int> features[] = {
      {0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12}, {13, 14, 15}};
  for (const std::vector<int>& feature : features) {
    // Copied anew each round, so that only the current feature is displaced.
    Point points[16];
    std::copy_n(key_points, 16, points);
    int k = 0;
    for (const int i : feature) points[i] = {(k++ & 1) != 0 ? INT32_MAX : -INT32_MAX, INT32_MAX};
    OutlineEntry entry{points, 16};
    BlemishMask record{};
    EXPECT_LE(PL31CreateBlemishMask(nullptr, &image, &skin, &face, &entry, 1, &record), 0);
    // Runs whatever the create call returned, as EXPECT_LE does not end the test; the record was
    // zeroed beforehand, so its fields are defined even after an early failure.
    PL31ReleaseBlemishMask(nullptr, &record);
  }
}

}  // namespace
}  // namespace quarnel
