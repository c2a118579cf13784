// Every effect in every layout it serves and at every quarter turn, on frames that end at a guard
// page: nothing is touched outside the face's surroundings, and nothing fails.
#include <gtest/gtest.h>

#include "common/frame.h"
#include "common/portraits.h"
#include "common/skin_measures.h"
#include "quarnel/skin.h"

namespace quarnel {
namespace {

constexpr Layout kLayouts[] = {Layout::kNv21, Layout::kNv12, Layout::kI420,
                               Layout::kYuyv, Layout::kUyvy, Layout::kY1vy0u,
                               Layout::kI422, Layout::kNv16, Layout::kI444};

// Runs one effect; gives its result and whether a pixel outside `keep` changed.
int32_t run(int effect, const Portrait& portrait, Layout layout, bool* outside) {
  Frame frame(portrait.photo, layout);
  const Frame original = frame;
  SkinImage image = frame.skin();
  image.format = skin_enum(layout);
  auto points = portrait.face.points();
  Rect rect = portrait.face.box();
  OutlineEntry outline{points.data(), kLandmarkCount};
  const SkinFaces faces = {&rect, nullptr, &outline, 1, nullptr};
  SkinEngine* engine = nullptr;
  EXPECT_EQ(QPL_Init(nullptr, 0, &engine), kOk);
  EXPECT_EQ(QPL_ResetFacesInImage(engine, &image, &faces), kOk);
  int32_t result = 0;
  switch (effect) {
    case 0:
      result = QPL_Deblemish(engine, &image, &image, nullptr, nullptr);
      break;
    case 1:
      result = QPL_Teeth_Whitening(engine, &image, &image, nullptr);
      break;
    case 2:
      result = QPL_Eye_Brightening(engine, &image, &image, nullptr);
      break;
    default:
      result = QPL_DePouch(engine, &image, &image, nullptr, nullptr);
      break;
  }
  QPL_UnInit(engine);
  const Photo before = original.to_photo();
  const Photo after = frame.to_photo();
  const int grow = rect.width() / 4 + 4;
  *outside = false;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      const bool near = x >= rect.left - grow && x < rect.right + grow && y >= rect.top - grow &&
                        y < rect.bottom + grow;
      if (!near && before.at(x, y) != after.at(x, y)) *outside = true;
    }
  }
  return result;
}

TEST(RetouchLayouts, EveryEffectInEveryLayoutStaysNearTheFace) {
  const Portrait& portrait = astronaut();
  for (const Layout layout : kLayouts) {
    for (int effect = 0; effect < 4; ++effect) {
      bool outside = false;
      EXPECT_EQ(run(effect, portrait, layout, &outside), 0) << effect << " layout " << int(layout);
      EXPECT_FALSE(outside) << effect << " layout " << int(layout);
    }
  }
}

TEST(RetouchLayouts, TurnedFacesAreRetouchedWithoutFailing) {
  for (int quarters = 1; quarters < 4; ++quarters) {
    const Portrait portrait = turned(astronaut(), quarters);
    for (int effect = 0; effect < 4; ++effect) {
      bool outside = false;
      const int32_t result = run(effect, portrait, kLayouts[0], &outside);
      // A turned face may put a deblemish shape outside its work area; that is reported.
      EXPECT_TRUE(result == 0 || (effect == 0 && result == kSkinShapeOutside))
          << effect << " turned " << quarters << ": " << result;
      EXPECT_FALSE(outside) << effect << " turned " << quarters;
    }
  }
}

}  // namespace
}  // namespace quarnel
