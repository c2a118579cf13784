/*
 * Drives the two facade classes through their public calls and reads back settings and result
 * codes. The fixture hands most tests an object already set up for stills, so a setter followed by
 * its getter shows what was really stored. Other checks make calls before Init or after Uninit, to
 * pin down which code wins when both the state and an argument are bad. The last test covers the
 * log switch, which takes no facade object.
 */
#include <gtest/gtest.h>

#include <string>

#include "quarnel/facade.h"

namespace quarnel {
namespace {

class Facade : public testing::Test {
 protected:
  // A failed assertion in SetUp makes gtest skip the test body, so the tests can rely on a working
  // engine.
  void SetUp() override { ASSERT_EQ(velisto_.Init(kDataTypeStill), kOk); }

  CVelisto velisto_;
};

TEST_F(Facade, LevelSettersClampAndSwitchTheFeature) {
  using Setter = void (CVelisto::*)(int32_t);
  using Getter = int32_t (CVelisto::*)();
  const struct {
    const char* name;
    Setter set;
    Getter get;
  } features[] = {
      {"soften", &CVelisto::SetSkinSoftenLevel, &CVelisto::GetSkinSoftenLevel},
      {"bright", &CVelisto::SetSkinBrightLevel, &CVelisto::GetSkinBrightLevel},
      {"suntan", &CVelisto::SetSuntanLevel, &CVelisto::GetSuntanLevel},
      {"eye colour", &CVelisto::SetEyeColorLevel, &CVelisto::GetEyeColorLevel},
      {"catch light", &CVelisto::SetCatchLightLevel, &CVelisto::GetCatchLightLevel},
      {"liner", &CVelisto::SetEyeLinerLevel, &CVelisto::GetEyeLinerLevel},
      {"lash", &CVelisto::SetEyeLashLevel, &CVelisto::GetEyeLashLevel},
      {"lipstick", &CVelisto::SetLipstickLevel, &CVelisto::GetLipstickLevel},
      {"nose", &CVelisto::SetNoseHighlightLevel, &CVelisto::GetNoseHighlightLevel},
      {"eyes", &CVelisto::SetEyeEnlargmentLevel, &CVelisto::GetEyeEnlargmentLevel},
      {"slender", &CVelisto::SetSlenderFaceLevel, &CVelisto::GetSlenderFaceLevel},
  };
  // Levels are held to 0 to 100: 250 reads back as 100 and -5 as 0. They go to the same object in
  // turn, so the 0 after 100 also shows that a zero replaces an earlier level.
  const struct {
    int32_t level, read;
  } levels[] = {{37, 37}, {250, 100}, {-5, 0}, {100, 100}, {0, 0}, {1, 1}};
  for (const auto& feature : features) {
    for (const auto& [level, read] : levels) {
      (velisto_.*feature.set)(level);
      EXPECT_EQ((velisto_.*feature.get)(), read) << feature.name << " at " << level;
    }
  }
  velisto_.SetSkinRuddyLevel(-4);
  EXPECT_EQ(velisto_.GetSkinRuddyLevel(), 0);
  velisto_.SetSkinRuddyLevel(140);
  EXPECT_EQ(velisto_.GetSkinRuddyLevel(), 100);
  velisto_.SetLipstickColor(0x123456);
  EXPECT_EQ(velisto_.GetLipstickColor(), 0x123456u);
}

TEST_F(Facade, ColourListsKeepAtMostFourColours) {
  // The count of 7 is cut to 4, and the fourth colour still comes back.
  BlushInfo blush{{1, 2, 3, 4}, 7, 60};
  velisto_.SetBlushInfo(&blush);
  BlushInfo read{};
  ASSERT_EQ(velisto_.GetBlushInfo(&read), kOk);
  EXPECT_EQ(read.colour_count, 4);
  EXPECT_EQ(read.colours[3], 4u);
  EXPECT_EQ(read.level, 60);

  EyeShadowInfo shadow{{9, 9, 9, 9}, -1, 0};
  velisto_.SetEyeShadowInfo(&shadow);
  // Prefilled with 5s because a count of -1 is held as 0 and the getter then writes no colour:
  // colours[0] keeps its 5 while the count and the level are overwritten.
  EyeShadowInfo read_shadow{{5, 5, 5, 5}, 3, 3};
  ASSERT_EQ(velisto_.GetEyeShadowInfo(&read_shadow), kOk);
  EXPECT_EQ(read_shadow.colour_count, 0);
  EXPECT_EQ(read_shadow.level, 0);  // Disabled by the level of 0.
  EXPECT_EQ(read_shadow.colours[0], 5u);
  EXPECT_EQ(velisto_.GetBlushInfo(nullptr), kResultInvalidParam);
}

TEST_F(Facade, SkinToneIsOnWhenEitherLevelIs) {
  SkinToneInfo read{};
  // With both levels 0 the colour is not handed back. The second tone, 150 and -3, is held as 100
  // and 0, so one level is on and the colour returns.
  const SkinToneInfo off{0, 0, 0xABCDEF};
  velisto_.SetSkinToneInfo(&off);
  ASSERT_EQ(velisto_.GetSkinToneInfo(&read), kOk);
  EXPECT_EQ(read.colour, 0u);
  const SkinToneInfo tone{150, -3, 0xABCDEF};
  velisto_.SetSkinToneInfo(&tone);
  ASSERT_EQ(velisto_.GetSkinToneInfo(&read), kOk);
  EXPECT_EQ(read.bright_level, 100);
  EXPECT_EQ(read.colour_level, 0);
  EXPECT_EQ(read.colour, 0xABCDEFu);
}

TEST_F(Facade, FeaturesWithTemplatesNeedAStyle) {
  // Runs one step past each end of the range, so -1 and kFeatureCount must both read as
  // unsupported. No style is loaded, which rules out 3 and 5 to 9 as well.
  for (int32_t value = -1; value <= kFeatureCount; ++value) {
    const bool needs_template = value == 3 || (value >= 5 && value <= 9);
    const bool known = value >= 0 && value < kFeatureCount;
    EXPECT_EQ(velisto_.FeatureIsSupported(Feature{value}), known && !needs_template) << value;
  }
  velisto_.Uninit();
  EXPECT_EQ(velisto_.FeatureIsSupported(kFeatureSkinSoften), 0);
}

TEST_F(Facade, StylesAndFacesAreChecked) {
  const uint8_t style[] = {1, 2};
  EXPECT_EQ(velisto_.LoadStyle(nullptr, 2), kResultInvalidParam);
  EXPECT_EQ(velisto_.LoadStyle(style, 0), kResultInvalidParam);
  EXPECT_LT(velisto_.LoadStyle(style, sizeof style), 0);  // The engine's own code.

  FaceList faces{};
  // One more than the 32 faces a list may count: detection with it is refused, while GetFaces
  // copies it with the count cut to 32.
  faces.lFaceNum = 33;
  const Offscreen image{};
  FaceList* out = nullptr;
  EXPECT_EQ(velisto_.FaceDetect(&image, &faces, 16, 30, &out), kResultInvalidParam);
  EXPECT_EQ(velisto_.GetFaces(&faces, nullptr), kResultInvalidParam);
  FaceList copy{};
  ASSERT_EQ(velisto_.GetFaces(&faces, &copy), kOk);
  EXPECT_EQ(copy.lFaceNum, 32);
}

TEST_F(Facade, ASecondInitIsHarmlessAndUninitStopsEverything) {
  EXPECT_EQ(velisto_.Init(kDataTypeStill), kOk);
  EXPECT_EQ(velisto_.EnableMultiThread(1), kOk);
  velisto_.Uninit();
  EXPECT_EQ(velisto_.EnableMultiThread(1), kResultBadState);
  // On a live object this null pointer gives kResultInvalidParam, so the state is checked before
  // the argument.
  EXPECT_EQ(velisto_.GetBlushInfo(nullptr), kResultBadState);
  velisto_.SetSkinSoftenLevel(40);
  EXPECT_EQ(velisto_.GetSkinSoftenLevel(), 0);
}

TEST(FacadeEx, EveryCallNeedsAnEngine) {
  CVelistoEx facade;
  BlushInfo blush{};
  const Offscreen image{};
  EXPECT_EQ(facade.LoadStyle(nullptr, 0), kResultBadState);
  EXPECT_EQ(facade.Preprocess(&image, 30, nullptr, nullptr), kResultBadState);
  EXPECT_EQ(facade.Process(&image, &image), kResultBadState);
  EXPECT_EQ(facade.GetBlushInfo(&blush), kResultBadState);
  facade.SetSkinSoftenLevel(50);
  EXPECT_EQ(facade.GetSkinSoftenLevel(), 0);

  ASSERT_EQ(facade.Init(kDataTypeStill), kOk);
  // No face list before a Preprocess.
  EXPECT_EQ(facade.Process(&image, &image), kResultInvalidParam);
  facade.SetSkinSoftenLevel(50);
  EXPECT_EQ(facade.GetSkinSoftenLevel(), 50);
  // Init on a CVelistoEx that already has an engine replaces it, so levels set earlier must be set
  // again.
  ASSERT_EQ(facade.Init(kDataTypeStill), kOk);
  EXPECT_EQ(facade.GetSkinSoftenLevel(), 0);  // A new engine, with new settings.
}

TEST(FacadeLog, ShowLogRoutesTheEnginesMessages) {
  QVL_ShowLog(1);
  testing::internal::CaptureStderr();
  qnvJPrintf("engine says %d\n", 5);
  // gtest allows one stderr capture at a time, so this one has to end before the next begins.
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(qnvJGetCurrentTime(), 0);
  QVL_ShowLog(0);
  testing::internal::CaptureStderr();
  qnvJPrintf("engine says %d\n", 6);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shown, "E/Quarnel: engine says 5\n");
  EXPECT_EQ(qnvJGetCurrentTime(), 0);
}

}  // namespace
}  // namespace quarnel
