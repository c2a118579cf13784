// Teeth whitening, eye brightening and de-pouch with each of their allocations failing in turn.
#include <gtest/gtest.h>

#include "common/portraits.h"
#include "retouch/retouch_fixture.h"
#include "support/each_failure.h"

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
    fail_points::expect_each_failure_clean(
        [&] { return original.copy(); },
        [&](Nv21& image) { return spot.run(scene.engine, &image.image); },
        [](const Nv21& image) { return image.bytes; });
  }
}

}  // namespace
}  // namespace quarnel
