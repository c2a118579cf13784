// The skin-colour family through QPL_SkinComplexion on a real portrait.
#include <gtest/gtest.h>

#include "base/image/image.h"
#include "scene.h"
#include "skin/soften/colour.h"

namespace quarnel {
namespace {

// The portrait with a grey ramp, 0 to 255 over the width, in its top eight rows.
SkinFrame with_ramp(const Portrait& portrait, Layout layout) {
  SkinFrame frame(portrait.photo, layout);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < frame.image.width; ++x) {
      const uint32_t luma = static_cast<uint32_t>(x * 255 / (frame.image.width - 1));
      set_pixel(frame.frame.view(), x, y, luma << 16 | 0x8080);
    }
  }
  return frame;
}

struct Levels {
  int complexion = 0, foundation = 0, ruddy = 0, bronzer = 0, tone_bright = 0, tone_colour = 0;
  uint32_t tone_colour_rgb = 0x3060C0;
};

SkinFrame complexion(const Portrait& portrait, const Levels& levels, Layout layout = Layout::kNv21,
                     uint32_t flags = 0x100010) {
  SkinFrame frame = with_ramp(portrait, layout);
  SkinScene scene(frame, portrait, flags);
  QPL_SetSkinComplexionLevel(scene.engine, levels.complexion, levels.foundation);
  QPL_SetSkinRuddyLevel(scene.engine, levels.ruddy);
  QPL_SetSkinBronzerLevel(scene.engine, levels.bronzer);
  QPL_SetSkinToneColor(scene.engine, levels.tone_colour_rgb);
  QPL_SetSkinToneLevel(scene.engine, levels.tone_bright, levels.tone_colour);
  EXPECT_EQ(QPL_SkinComplexion(scene.engine, &frame.image, &frame.image, nullptr), kOk);
  return frame;
}

TEST(SkinComplexion, BrighteningRaisesMidTonesWithTheLevelAndKeepsBlackAndWhite) {
  const Portrait& portrait = astronaut();
  const int w = 512;
  int previous_mid = -1;
  for (const int level : {0, 25, 50, 75, 100}) {
    Levels levels;
    levels.complexion = level;
    const SkinFrame frame = complexion(portrait, levels);
    picture(frame, "bright_" + std::to_string(level));
    const int mid = frame.luma(w / 2, 3);
    printf("level %d: black %d quarter %d mid %d white %d\n", level, frame.luma(0, 3),
           frame.luma(w / 4, 3), mid, frame.luma(w - 1, 3));
    EXPECT_EQ(frame.luma(0, 3), 0);
    EXPECT_EQ(frame.luma(w - 1, 3), 255);
    if (level > 0) {
      EXPECT_GT(mid, previous_mid + 3) << level;
    }
    previous_mid = mid;
  }
}

}  // namespace
}  // namespace quarnel
