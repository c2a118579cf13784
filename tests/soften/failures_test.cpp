// Softening with each of its allocations failing in turn.
#include <gtest/gtest.h>

#include <algorithm>

#include "scene.h"
#include "support/fail_points.h"

namespace quarnel {
namespace {

bool same_pixels(const SkinFrame& a, const SkinFrame& b) {
  return std::ranges::equal(a.frame.bytes(), b.frame.bytes());
}

// Softening answers out of memory and gives back what it took, or answers 0 with the picture it
// makes when nothing fails: a region it could not take is never passed off as softened. The
// portrait's mask holds several regions, so the regions' loop meets a failure after the first.
TEST(SoftenFailures, EachAllocationFailsInTurn) {
  const Portrait portrait = framed_portrait(600, 450);
  const SkinFrame original(portrait.photo);
  for (const uint32_t flags : {0x100010u, 0u}) {
    SCOPED_TRACE(testing::Message() << "flags " << flags);
    SkinScene scene(original, portrait, flags);
    QPL_SetSoftenLevel(scene.engine, 80);  // It answers the level it replaces.
    SkinFrame whole(original);
    fail_points::reset();
    ASSERT_EQ(QPL_SkinSoften(scene.engine, &whole.image, &whole.image, nullptr), kOk);
    const int64_t count = fail_points::allocations();
    const int64_t held = fail_points::heap_blocks();
    ASSERT_FALSE(same_pixels(whole, original));
    for (int64_t failing = 1; failing <= count; ++failing) {
      SCOPED_TRACE(testing::Message() << "allocation " << failing << " of " << count);
      SkinFrame image(original);
      fail_points::reset();
      fail_points::fail_allocation(failing);
      const int32_t result = QPL_SkinSoften(scene.engine, &image.image, &image.image, nullptr);
      fail_points::reset();
      if (result == kOk) {
        EXPECT_TRUE(same_pixels(image, whole));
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
