// Levels far outside 0..100 are stored unclamped; every effect must still compute without
// overflowing.
#include <gtest/gtest.h>

#include <climits>

#include "common/portraits.h"
#include "retouch/retouch_fixture.h"

namespace quarnel {
namespace {

TEST(RetouchLevels, ExtremeLevelsComputeWithoutOverflow) {
  const Portrait portrait = framed_portrait(1200, 900);
  const Nv21 original = nv21_of(portrait.photo);
  for (const int32_t level : {INT32_MAX, 1000000, INT32_MIN}) {
    Nv21 image = original.copy();
    SkinScene scene(image, portrait.face.box(), portrait.face.points());
    ASSERT_EQ(QPL_SetTeethWhiteningLevel(scene.engine, level), 0);
    ASSERT_EQ(QPL_SetEyeBrightLevel(scene.engine, level), 0);
    ASSERT_EQ(QPL_SetDepouchLevel(scene.engine, level), 0);
    EXPECT_EQ(QPL_Teeth_Whitening(scene.engine, &image.image, &image.image, nullptr), 0);
    // Whitening only ever lifts luma, however large the level.
    int darker = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) darker += image.y(x, y) < original.y(x, y);
    }
    EXPECT_EQ(darker, 0) << level;
    EXPECT_EQ(QPL_Eye_Brightening(scene.engine, &image.image, &image.image, nullptr), 0);
    EXPECT_EQ(QPL_DePouch(scene.engine, &image.image, &image.image, nullptr, nullptr), 0);
  }
}

}  // namespace
}  // namespace quarnel
