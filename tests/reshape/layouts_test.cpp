// Every layout the warps read keeps its picture: one checksum a layout over every effect, turn,
// mode and destination, at the portrait's size and at an odd one.
#include <gtest/gtest.h>

#include "reshape_fixture.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

uint32_t fold(uint32_t digest, uint32_t value) { return (digest ^ value) * 16777619; }

// One run of OZM_Transform: its result and the bytes of the image it wrote.
uint32_t run(const Portrait& portrait, Layout layout, int quarters, Effect effect, bool separate) {
  void* handle = nullptr;
  if (OZM_Init(nullptr, effect.type, effect.mode, &handle) != kOk) return 0;
  int32_t levels[2] = {effect.level, effect.level / 2};
  OZM_SetIntensity(handle, levels);
  auto points = portrait.face.points();
  Rect rect = portrait.face.box();
  int32_t orientation = kOrientationOfQuarters[quarters];
  const ReshapingFaceInfo info{&rect, &orientation, 1, points.data(), kLandmarkCount};
  Frame frame(portrait.photo, layout);
  Frame destination(layout, frame.view().width, frame.view().height);
  const Offscreen image = frame.host(), into = destination.host();
  const int32_t result = OZM_Transform(handle, &image, &info, separate ? &into : nullptr);
  OZM_UnInit(handle);
  const Frame& written = separate ? destination : frame;
  return fold(checksum(written.bytes()), static_cast<uint32_t>(result));
}

TEST(ReshapeLayouts, EveryLayoutKeepsItsChecksum) {
  const struct {
    Layout layout;
    uint32_t expected;
  } cases[] = {
      {Layout::kNv21, 0xfcd854f7}, {Layout::kNv12, 0x508b7e07},   {Layout::kNv16, 0xa1494233},
      {Layout::kI420, 0x21ae924d}, {Layout::kYv12, 0x20f45695},   {Layout::kI422, 0x2725718f},
      {Layout::kYuyv, 0xd68091ef}, {Layout::kY1vy0u, 0x987d826b},
  };
  const Portrait& sample = astronaut();
  // Odd sides, which some layouts refuse.
  const Portrait odd{cropped(sample.photo, {0, 0, sample.photo.width - 1, sample.photo.height - 3}),
                     sample.face};
  for (const auto& [layout, expected] : cases) {
    uint32_t digest = 2166136261;
    for (int quarters = 0; quarters < 4; ++quarters) {
      const Portrait upright = turned(sample, quarters);
      for (int32_t type = kReshapeEyesAndSlender; type <= kReshapeNoseHighlight; ++type) {
        for (int32_t mode : {kReshapeStill, kReshapeVideo}) {
          for (bool separate : {false, true}) {
            digest = fold(digest, run(upright, layout, quarters, {type, 90, mode}, separate));
          }
        }
      }
    }
    for (int32_t type = kReshapeEyesAndSlender; type <= kReshapeNoseHighlight; ++type) {
      digest = fold(digest, run(odd, layout, 0, {type, 90, kReshapeStill}, false));
    }
    EXPECT_EQ(digest, expected) << "layout " << static_cast<int>(layout) << ": 0x" << std::hex
                                << digest;
  }
}

}  // namespace
}  // namespace quarnel
