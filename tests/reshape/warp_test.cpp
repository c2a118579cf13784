// The radial driver and the slender-face dispatchers called directly.
#include <gtest/gtest.h>

#include <vector>

#include "reshape/records.h"

namespace quarnel {
namespace {

// Width and height must not be zero. The steps are 16-bit fractions of the side, raised by one: a
// side of 64 gives 1025, so 64 steps cover 65600, just over the full 65536. The inverse is then
// about 2^30 / 1025, and has to be taken after the step is set.
WarpModel model_for(int width, int height, int32_t orientation) {
  WarpModel model{};
  model.orientation = orientation;
  model.mirror = 1;
  model.step_u = 65536 / width + 1;
  model.step_v = 65536 / height + 1;
  model.inverse_step_u = OZM_Inverse(model.step_u);
  model.inverse_step_v = OZM_Inverse(model.step_v);
  return model;
}

TEST(ReshapeWarp, PlanarDispatcherReportsProgressAndStops) {
  std::vector<uint8_t> luma(64 * 64, 100), u(32 * 32, 128), v(32 * 32, 128);
  WarpModel model = model_for(64, 64, kOrientUpright);
  ozmInitSharpChin(100, &model);
  struct Calls {
    std::vector<int32_t> percents;
    int32_t answer = 0;
  } calls;
  // The lambda captures nothing, so it converts to a plain function pointer, and its state travels
  // through the user pointer. Only the third call returns the stored answer: zero lets the warp
  // run on, anything else cancels it.
  const ProgressCallback record = [](int32_t percent, int32_t status, void* user) {
    auto* c = static_cast<Calls*>(user);
    EXPECT_EQ(status, 0);
    c->percents.push_back(percent);
    return c->percents.size() == 3 ? c->answer : 0;
  };
  // One hundred percent in 16.16 fixed point. Progress is counted over the 32 rows below the
  // middle: row 35 gives 3 * 100 / 32 = 9.375, reported as 9.
  const int32_t range = 100 << 16;
  EXPECT_EQ(ozmDistortSlimface_YUVPlanar(nullptr, &model, luma.data(), 64, u.data(), v.data(), 32,
                                         64, 64, kFormatI420, nullptr, 0, nullptr, nullptr, 0,
                                         kOrientUpright, record, &calls, range),
            kOk);
  // Every fourth row from the middle: rows 35, 39, ... 59.
  EXPECT_EQ(calls.percents, (std::vector<int32_t>{9, 21, 34, 46, 59, 71, 84}));
  // Clears the recorded percentages and makes the third call answer 1.
  calls = {{}, 1};
  // The luma buffer now serves as a packed image of 32 x 64 pixels: two bytes a pixel give a pitch
  // of 64, which fills the same 4096 bytes.
  EXPECT_EQ(ozmDistortSlimface_YUVChunky(nullptr, &model, luma.data(), 32, 64, 64, nullptr, 0,
                                         kOrientUpright, 0, record, &calls, range),
            kResultCancelled);
  // No further report may follow the one that cancelled.
  EXPECT_EQ(calls.percents.size(), 3u);
}

TEST(ReshapeWarp, GenericPathMagnifiesTwentyFourBitRegions) {
  constexpr int kSide = 64;
  std::vector<uint8_t> source(kSide * kSide * 3), destination;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Each column has its own level, at most 4 * 63 = 252, so a result divided by 4 names the
      // column it was sampled from. The three channels are equal, so reading one is enough.
      for (int c = 0; c < 3; ++c) source[(y * kSide + x) * 3 + c] = static_cast<uint8_t>(4 * x);
    }
  }
  // This copy must come before the destination image takes its data pointer, since it allocates
  // the buffer. It also makes pixels the warp does not write equal to the source.
  destination = source;
  const Offscreen from{kFormatBgr, kSide, kSide, {source.data()}, {kSide * 3}};
  const Offscreen into{kFormatBgr, kSide, kSide, {destination.data()}, {kSide * 3}};
  WarpModel model = model_for(kSide, kSide, kOrientUpright);
  ozmInitBubble(100, &model);
  const Rect region{0, 0, kSide, kSide};
  // Without a destination image this format is refused.
  EXPECT_EQ(ozmCallForModel(nullptr, &model, &region, &from, nullptr, 3, kModelEye, kReshapeStill,
                            100, kFormatBgr),
            kResultInvalidParam);
  ASSERT_EQ(ozmCallForModel(nullptr, &model, &region, &from, &into, 3, kModelEye, kReshapeStill,
                            100, kFormatBgr),
            kOk);
  const auto at = [&](int x, int y) { return destination[(y * kSide + x) * 3]; };
  // The generic path's floor is 0.5: ten pixels right of the centre samples 1 - 0.6 * 0.5 of the
  // way, and its mirror likewise.
  EXPECT_NEAR(at(42, 32), 4 * (32 + 7), 2);
  // Unwarped, this pixel would be 88 and not 100, well beyond the tolerance of 2, which is half a
  // column.
  EXPECT_NEAR(at(22, 32), 4 * (32 - 7), 2);
  // Outside the disc nothing changes.
  EXPECT_EQ(at(2, 2), source[(2 * kSide + 2) * 3]);
}

// The packed slender-face kernels copy each destination pair's chroma from the one source pair
// that holds the sample: U and V of a pair come together. Each source pair's V is its U plus 1.
TEST(ReshapeWarp, PackedSlenderFaceMovesChromaPairsWhole) {
  constexpr int kSide = 64;
  for (const int32_t flag : {0, 1}) {
    for (const int32_t orientation : {kOrientUpright, kOrient90}) {
      std::vector<uint8_t> pixels(kSide * 2 * kSide);
      for (int y = 0; y < kSide; ++y) {
        for (int pair = 0; pair < kSide / 2; ++pair) {
          uint8_t* bytes = &pixels[(y * kSide + 2 * pair) * 2];
          // The largest U is 4 * 31 + 2 * 63 = 250, so V = U + 1 does not wrap. Neighbouring pairs
          // differ by 4 along a row and by 2 down a column, so a U and V taken from two neighbours
          // break the rule.
          const uint8_t u = static_cast<uint8_t>(4 * pair + 2 * y);
          bytes[0] = bytes[2] = static_cast<uint8_t>(8 * pair);
          bytes[flag != 0 ? 3 : 1] = u;
          bytes[flag != 0 ? 1 : 3] = static_cast<uint8_t>(u + 1);
        }
      }
      const std::vector<uint8_t> before = pixels;
      WarpModel model = model_for(kSide, kSide, orientation);
      ozmInitSharpChin(100, &model);
      ASSERT_EQ(
          ozmDistortSlimface_YUVChunky(nullptr, &model, pixels.data(), kSide, kSide, kSide * 2,
                                       nullptr, 0, orientation, flag, nullptr, nullptr, 0),
          kOk);
      // An unmoved picture would pass the chroma check below trivially, so the warp must first be
      // seen to change something.
      EXPECT_NE(pixels, before);
      // Four bytes hold one pair of pixels with its shared U and V.
      for (size_t at = 0; at < pixels.size(); at += 4) {
        const int u = pixels[at + (flag != 0 ? 3 : 1)];
        const int v = pixels[at + (flag != 0 ? 1 : 3)];
        ASSERT_EQ(v, u + 1) << "layout " << flag << ", orientation " << orientation << ", byte "
                            << at;
      }
    }
  }
}

}  // namespace
}  // namespace quarnel
