// Teeth whitening, eye brightening and de-pouch with each of their allocations failing in turn.
#include <gtest/gtest.h>

#include "common/portraits.h"
#include "retouch/retouch_fixture.h"
#include "support/fail_points.h"

namespace quarnel {
namespace {

struct Spot {
  const char* name;
  int32_t (*run)(SkinEngine* engine, SkinImage* image);
};

constexpr Spot kSpots[] = {
    {"teeth whitening",
     [](SkinEngine* engine, SkinImage* image) {
       return QPL_Teeth_Whitening(engine, image, image, nullptr);
     }},
    {"eye brightening",
     [](SkinEngine* engine, SkinImage* image) {
       return QPL_Eye_Brightening(engine, image, image, nullptr);
     }},
    {"de-pouch",
     [](SkinEngine* engine, SkinImage* image) {
       return QPL_DePouch(engine, image, image, nullptr, nullptr);
     }},
};

// Each effect answers out of memory and gives back what it took, or answers 0 with the picture it
// makes when nothing fails: a mask left unsmoothed or unfiltered is never passed off as a result.
TEST(SpotFailures, EachAllocationFailsInTurn) {
  const Portrait portrait = framed_portrait(600, 450);
  const Nv21 original = nv21_of(portrait.photo);
  for (const Spot& spot : kSpots) {
    SCOPED_TRACE(spot.name);
    SkinScene scene(original, portrait.face.box(), portrait.face.points());
    ASSERT_EQ(QPL_SetTeethWhiteningLevel(scene.engine, 80), kOk);
    Nv21 whole = original.copy();
    fail_points::reset();
    ASSERT_EQ(spot.run(scene.engine, &whole.image), kOk);
    const int64_t count = fail_points::allocations();
    const int64_t held = fail_points::heap_blocks();
    ASSERT_NE(whole.bytes, original.bytes);
    for (int64_t failing = 1; failing <= count; ++failing) {
      SCOPED_TRACE(testing::Message() << "allocation " << failing << " of " << count);
      Nv21 image = original.copy();
      fail_points::reset();
      fail_points::fail_allocation(failing);
      const int32_t result = spot.run(scene.engine, &image.image);
      fail_points::reset();
      if (result == kOk) {
        EXPECT_TRUE(image.bytes == whole.bytes);
      } else {
        EXPECT_EQ(result, kErrOutOfMemory);
      }
      EXPECT_EQ(fail_points::heap_blocks(), held);
    }
  }
  fail_points::reset();
}

}  // namespace
}  // namespace quarnel
