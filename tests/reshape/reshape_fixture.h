// Running the reshaping engine on a portrait, and reading where a warp sampled each pixel.
#pragma once

#include <cstdlib>

#include "base/landmark_slots.h"
#include "common/frame.h"
#include "common/portraits.h"
#include "quarnel/reshape.h"

namespace quarnel {

inline constexpr int32_t kOrientationOfQuarters[4] = {kOrientUpright, kOrient90, kOrient180,
                                                      kOrient270};

struct Effect {
  int32_t type;
  int32_t level;
  int32_t mode = kReshapeStill;
};

// One face, all 95 landmarks, in place.
inline int32_t reshape(Frame& frame, const FaceLabel& face, int quarters, Effect effect,
                       MemHandle memory = nullptr) {
  void* handle = nullptr;
  int32_t result = OZM_Init(memory, effect.type, effect.mode, &handle);
  if (result != kOk) return result;
  int32_t levels[2] = {effect.level, effect.type == kReshapeEyesAndSlender ? effect.level : 0};
  OZM_SetIntensity(handle, levels);
  auto points = face.points();
  Rect rect = face.box();
  int32_t orientation = kOrientationOfQuarters[quarters];
  ReshapingFaceInfo info{&rect, &orientation, 1, points.data(), kLandmarkCount};
  const Offscreen image = frame.host();
  result = OZM_Transform(handle, &image, &info, nullptr);
  OZM_UnInit(handle);
  return result;
}

// A frame whose luma counts columns, or rows, modulo 256, with 128 at `centre`: after a warp, a
// pixel's luma tells where it was sampled, within 128 pixels of the centre.
inline Frame ramp(int width, int height, bool along_x, Point centre,
                  Layout layout = Layout::kNv21) {
  Frame frame(layout, width, height);
  const ImageView view = frame.view();
  const LayoutInfo info = describe(layout);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      view.row(info, y).y[info.y_at(x)] =
          static_cast<uint8_t>(along_x ? x - centre.x + 128 : y - centre.y + 128);
    }
  }
  return frame;
}

inline int luma_at(const Frame& frame, int x, int y) {
  const LayoutInfo info = describe(frame.view().layout);
  return frame.view().row(info, y).y[info.y_at(x)];
}

// Where the pixel was sampled from, minus where it is, along the ramp.
inline int shift_at(const Frame& before, const Frame& after, int x, int y) {
  return ((luma_at(after, x, y) - luma_at(before, x, y) + 128) & 255) - 128;
}

}  // namespace quarnel
