// The frame soften engine end to end: arguments, the no-face call, softening of skin and not of
// the background, the seam between the halves, separate destinations, odd and short frames and
// caller masks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "quarnel/frame_soften.h"
#include "skin/soften/frame_engine.h"
#include "soften/frame_fixture.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

struct EngineHolder {
  FrameSoften* engine = QEG_SkinSoften_Init();
  ~EngineHolder() { QEG_SkinSoften_UnInit(engine); }
};

constexpr FrameSoftenParams kSoft{0, 0, 80, 1, 0, 0};
constexpr FrameSoftenParams kAll{60, 60, 80, 1, 0, 0};

// The mean absolute difference between neighbouring 8 x 8 means over a rectangle: the blotches
// left.
double roughness(const TestFrame& frame, int left, int top, int right, int bottom) {
  auto mean = [&](int x0, int y0) {
    int sum = 0;
    for (int y = y0; y < y0 + 8; ++y) {
      for (int x = x0; x < x0 + 8; ++x) sum += frame.y_at(x, y);
    }
    return sum / 64.0;
  };
  double sum = 0;
  int count = 0;
  for (int y = top; y + 8 <= bottom; y += 8) {
    for (int x = left; x + 16 <= right; x += 8) {
      sum += std::abs(mean(x + 8, y) - mean(x, y));
      ++count;
    }
  }
  return sum / count;
}

TEST(FrameSoften, RefusesBadArguments) {
  EngineHolder holder;
  ASSERT_NE(holder.engine, nullptr);
  TestFrame frame(kFormatNv21, 64, 48);
  TestFrame other(kFormatNv12, 64, 48);
  TestFrame smaller(kFormatNv21, 62, 48);
  const FrameSoftenParams level_101{101, 0, 0, 0, 0, 0};
  const FrameSoftenParams flag_2{0, 0, 10, 0, 2, 0};
  const FrameSoftenParams negative{0, 0, -1, 0, 0, 0};
  uint8_t cell_data[64 * 64] = {};
  const FrameSoftenMask cell_2{cell_data, 32, 24, 32, 2};
  const FrameSoftenMask cell_3{cell_data, 32, 24, 32, 3};
  const FrameSoftenMask too_small{cell_data, 4, 6, 4, 8};
  TestFrame packed(kFormatYuyv, 64, 48);
  Offscreen yvyu = packed.view;
  yvyu.format = kFormatYvyu;
  EXPECT_EQ(QEG_SkinSoften(nullptr, &frame.view, nullptr, nullptr, &kSoft), kFrameSoftenInvalid);
  EXPECT_EQ(QEG_SkinSoften(holder.engine, nullptr, nullptr, nullptr, &kSoft), kFrameSoftenInvalid);
  EXPECT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, nullptr, nullptr),
            kFrameSoftenInvalid);
  for (const FrameSoftenParams* p : {&level_101, &flag_2, &negative}) {
    EXPECT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, nullptr, p), kFrameSoftenInvalid);
  }
  EXPECT_EQ(QEG_SkinSoften(holder.engine, &frame.view, &other.view, nullptr, &kSoft),
            kFrameSoftenInvalid);
  EXPECT_EQ(QEG_SkinSoften(holder.engine, &frame.view, &smaller.view, nullptr, &kSoft),
            kFrameSoftenInvalid);
  for (const FrameSoftenMask* m : {&cell_2, &cell_3, &too_small}) {
    EXPECT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, m, &kSoft), kFrameSoftenInvalid);
  }
  // A format the pyramid is not loaded from: the own mask's step refuses it (its video form reports
  // the refusal as 1) and the frame stays as it was; a caller's mask does not, so it is refused.
  const TestFrame before = packed;
  EXPECT_EQ(QEG_SkinSoften(holder.engine, &yvyu, nullptr, nullptr, &kSoft), 1);
  EXPECT_EQ(packed.luma, before.luma);
  const FrameSoftenMask caller{cell_data, 8, 6, 8, 8};
  EXPECT_EQ(QEG_SkinSoften(holder.engine, &yvyu, nullptr, &caller, &kSoft), kFrameSoftenInvalid);
  const FrameSoftenParams none{};
  EXPECT_EQ(QEG_SkinSoften(holder.engine, &yvyu, nullptr, nullptr, &none), 0);
  EXPECT_EQ(QEG_SkinSoften_UnInit(nullptr), kFrameSoftenInvalid);
  Version version{};
  EXPECT_EQ(QEG_Version(nullptr), nullptr);
  ASSERT_EQ(QEG_Version(&version), &version);
  EXPECT_EQ(version.minor, 12021);
  EXPECT_EQ(version.build, 19);
  ASSERT_EQ(QEG_Internal_Version(&version), &version);
  EXPECT_EQ(version.build, 68);
}

TEST(FrameSoften, NoFaceCallLeavesTheFrame) {
  EngineHolder holder;
  TestFrame frame(kFormatNv21, 320, 240);
  const TestFrame before = frame;
  const FrameSoftenParams none{};
  EXPECT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, nullptr, &none), 0);
  EXPECT_EQ(frame.luma, before.luma);
  EXPECT_EQ(frame.chroma, before.chroma);
}

// Skin loses its noise and stays as bright on average; the textured background keeps its edges.
TEST(FrameSoften, SoftensSkinAndSparesTheBackground) {
  for (uint32_t format : {kFormatNv21, kFormatNv12, kFormatYuyv}) {
    SCOPED_TRACE(format);
    EngineHolder holder;
    TestFrame frame(format, 640, 480);
    const TestFrame before = frame;
    for (int i = 0; i < 3; ++i) {
      frame = before;
      ASSERT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, nullptr, &kSoft), 0);
    }
    const double skin_before = roughness(before, 280, 200, 360, 280);
    const double skin_after = roughness(frame, 280, 200, 360, 280);
    EXPECT_LT(skin_after, skin_before * 0.6);
    const double corner_before = roughness(before, 0, 0, 96, 96);
    const double corner_after = roughness(frame, 0, 0, 96, 96);
    EXPECT_GT(corner_after, corner_before * 0.9);
    if (format != kFormatYuyv) {
      EXPECT_EQ(frame.chroma, before.chroma);  // Chroma level 0.
    }
  }
}

TEST(FrameSoften, BrightensSkinAndStretchesNv21Chroma) {
  for (uint32_t format : {kFormatNv21, kFormatNv12}) {
    EngineHolder holder;
    TestFrame frame(format, 640, 480);
    const TestFrame before = frame;
    for (int i = 0; i < 3; ++i) {
      frame = before;
      ASSERT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, nullptr, &kAll), 0);
    }
    double gain = 0;
    for (int y = 220; y < 260; ++y) {
      for (int x = 300; x < 340; ++x) gain += frame.y_at(x, y) - before.y_at(x, y);
    }
    EXPECT_GT(gain / 1600, 5.0);
    const size_t centre = static_cast<size_t>(120) * frame.view.pi32Pitch[1] + 320;
    if (format == kFormatNv21) {
      EXPECT_GT(frame.chroma[centre + 1], before.chroma[centre + 1]);  // U towards 128.
      EXPECT_EQ(frame.chroma[centre], before.chroma[centre]);          // V untouched.
    } else {
      EXPECT_EQ(frame.chroma, before.chroma);
    }
  }
}

// Both halves rebuild the rows around the seam alike, so the frame shows no seam there.
TEST(FrameSoften, HalvesAgreeAroundTheSeam) {
  EngineHolder holder;
  TestFrame frame(kFormatNv21, 1920, 1080);
  ASSERT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, nullptr, &kAll), 0);
  ASSERT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, nullptr, &kAll), 0);
  const FrameSoften& engine = *holder.engine;
  ASSERT_EQ(engine.halves, 2);
  const HalfTask& top = engine.tasks[0];
  const HalfTask& bottom = engine.tasks[1];
  EXPECT_EQ(top.row_count, 544);
  EXPECT_EQ(bottom.first_row, 544);
  EXPECT_EQ(bottom.source_row + 32, 448);
  int differing = 0;
  for (int row = 544 - 48; row < 544 + 48; ++row) {
    const uint8_t* a =
        top.inner[0].ppu8Plane[0] + static_cast<ptrdiff_t>(row) * top.inner[0].pi32Pitch[0];
    const uint8_t* b = bottom.inner[0].ppu8Plane[0] +
                       static_cast<ptrdiff_t>(row - 448) * bottom.inner[0].pi32Pitch[0];
    differing += std::memcmp(a, b, 1920) != 0;
  }
  EXPECT_EQ(differing, 0);
}

TEST(FrameSoften, SeparateDestinationMatchesInPlace) {
  for (uint32_t format : {kFormatNv21, kFormatYuyv}) {
    EngineHolder in_place;
    EngineHolder apart;
    TestFrame frame(format, 352, 288);
    const TestFrame source = frame;
    TestFrame destination(format, 352, 288, 99);
    ASSERT_EQ(QEG_SkinSoften(in_place.engine, &frame.view, nullptr, nullptr, &kAll), 0);
    ASSERT_EQ(QEG_SkinSoften(apart.engine, const_cast<Offscreen*>(&source.view), &destination.view,
                             nullptr, &kAll),
              0);
    EXPECT_EQ(destination.luma, frame.luma);
    EXPECT_EQ(destination.chroma, frame.chroma);
    // Without softening a separate destination receives the frame unchanged.
    TestFrame untouched(format, 352, 288, 5);
    const FrameSoftenParams none{};
    ASSERT_EQ(QEG_SkinSoften(apart.engine, const_cast<Offscreen*>(&source.view), &untouched.view,
                             nullptr, &none),
              0);
    EXPECT_EQ(untouched.luma, source.luma);
  }
}

// Every byte of the frame and of a separate destination, and the results, in each host format the
// engine copies or loads and one it does neither with, at an even and an odd size, against
// checksums taken before the engine read its layouts from the description.
TEST(FrameSoften, EveryFormatKeepsItsChecksum) {
  const struct {
    uint32_t format;
    uint32_t checksum;
  } cases[] = {
      {kFormatNv21, 304222502u},  {kFormatNv12, 512225435u},  {kFormatYuyv, 3560532570u},
      {kFormatYvyu, 2175167974u}, {kFormatUyvy, 2595054669u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const bool packed = c.format != kFormatNv21 && c.format != kFormatNv12;
    uint32_t hash = 0;
    for (const auto& [width, height] : {std::pair{352, 288}, std::pair{321, 243}}) {
      EngineHolder in_place;
      EngineHolder apart;
      TestFrame frame(packed ? kFormatYuyv : c.format, width, height);
      frame.view.format = c.format;
      const TestFrame source = frame;
      TestFrame destination(packed ? kFormatYuyv : c.format, width, height, 99);
      destination.view.format = c.format;
      std::vector<uint8_t> bytes;
      put(bytes, QEG_SkinSoften(in_place.engine, &frame.view, nullptr, nullptr, &kAll));
      put(bytes, QEG_SkinSoften(apart.engine, const_cast<Offscreen*>(&source.view),
                                &destination.view, nullptr, &kAll));
      for (const TestFrame* f : {&frame, &destination}) {
        bytes.insert(bytes.end(), f->luma.begin(), f->luma.end());
        bytes.insert(bytes.end(), f->chroma.begin(), f->chroma.end());
      }
      put(bytes, hash);
      hash = checksum(bytes);
    }
    EXPECT_EQ(hash, c.checksum);
  }
}

// Odd, square, portrait and very short frames, one after another on one engine, each time a new
// configuration.
TEST(FrameSoften, OddAndShortFrames) {
  EngineHolder holder;
  const int sizes[][2] = {{333, 197}, {720, 1280}, {256, 256}, {64, 40},
                          {17, 9},    {1, 1},      {1281, 721}};
  for (const auto& size : sizes) {
    for (uint32_t format : {kFormatNv21, kFormatYuyv}) {
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " " << format);
      TestFrame frame(format, size[0], size[1]);
      EXPECT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, nullptr, &kAll), 0);
      EXPECT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, nullptr, &kAll), 0);
    }
  }
}

// A caller's mask replaces the engine's: 0 everywhere leaves the frame as it was but for the
// rebuild, which is exact where nothing was filtered; cell 4 runs on three layers.
TEST(FrameSoften, CallerMask) {
  for (int cell : {4, 8}) {
    SCOPED_TRACE(cell);
    EngineHolder holder;
    TestFrame frame(kFormatNv12, 320, 240);
    const TestFrame before = frame;
    const int width = 320 / cell;
    const int height = 240 / cell;
    std::vector<uint8_t> zero(static_cast<size_t>(width) * height, 0);
    const FrameSoftenMask none{zero.data(), width, height, width, cell};
    ASSERT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, &none, &kSoft), 0);
    EXPECT_EQ(holder.engine->layer_count, cell == 4 ? 3 : 4);
    int changed = 0;
    for (size_t i = 0; i < frame.luma.size(); ++i) changed += frame.luma[i] != before.luma[i];
    EXPECT_LT(changed, static_cast<int>(frame.luma.size() / 50));  // Clipped detail only.
    std::vector<uint8_t> full(zero.size(), 255);
    const FrameSoftenMask all{full.data(), width, height, width, cell};
    frame = before;
    ASSERT_EQ(QEG_SkinSoften(holder.engine, &frame.view, nullptr, &all, &kSoft), 0);
    EXPECT_LT(roughness(frame, 140, 100, 180, 140), roughness(before, 140, 100, 180, 140) * 0.7);
  }
}

}  // namespace
}  // namespace quarnel
