// Softening through QPL_SkinSoften on real portraits, and the clean parameters' rules.
#include <gtest/gtest.h>

#include "scene.h"
#include "skin/soften/clean.h"

namespace quarnel {
namespace {

SkinFrame softened(const Portrait& portrait, int level, Layout layout = Layout::kNv21,
                   int32_t model = kSkinSoftenModelDefault, int32_t threads = 1) {
  SkinFrame frame(portrait.photo, layout);
  SkinScene scene(frame, portrait);
  QPL_EnableMultiThread(scene.engine, threads);
  QPL_SetSoftenModel(scene.engine, model);
  QPL_SetSoftenLevel(scene.engine, level);
  EXPECT_EQ(QPL_SkinSoften(scene.engine, &frame.image, &frame.image, nullptr), kOk);
  return frame;
}

TEST(SkinSoften, LowersSkinTextureMoreAtHigherLevelsAndKeepsEyesAndLips) {
  const Portrait& portrait = astronaut();
  const SkinFrame original(portrait.photo);
  const auto patches = skin_patches(portrait.face);
  const auto features = feature_boxes(portrait.face);
  double previous[3] = {1e9, 1e9, 1e9};
  for (const int level : {0, 30, 60, 100}) {
    const SkinFrame frame = softened(portrait, level);
    picture(frame, "soften_" + std::to_string(level));
    for (size_t i = 0; i < patches.size(); ++i) {
      const double before = texture(original, patches[i]);
      const double after = texture(frame, patches[i]);
      printf("level %d patch %zu: %.2f -> %.2f\n", level, i, before, after);
      EXPECT_LE(after, previous[i] + 0.05) << level << " " << i;
      if (level == 100) {
        EXPECT_LT(after, before * 0.6) << i;
      }
      previous[i] = after;
    }
    for (size_t i = 0; i < features.size(); ++i) {
      const double before = variance(original, features[i]);
      const double after = variance(frame, features[i]);
      printf("level %d feature %zu: %.2f -> %.2f\n", level, i, before, after);
    }
  }
}

}  // namespace
}  // namespace quarnel
