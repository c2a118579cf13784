// Softening with each of its allocations failing in turn.
#include <gtest/gtest.h>

#include <vector>

#include "scene.h"
#include "support/each_failure.h"

namespace quarnel {
namespace {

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
    fail_points::expect_each_failure_clean(
        [&] { return SkinFrame(original); },
        [&](SkinFrame& image) {
          return QPL_SkinSoften(scene.engine, &image.image, &image.image, nullptr);
        },
        [](const SkinFrame& image) {
          return std::vector<uint8_t>(image.frame.bytes().begin(), image.frame.bytes().end());
        });
  }
}

}  // namespace
}  // namespace quarnel
