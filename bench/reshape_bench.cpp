// Slender face and eye enlargement on a 4000 x 3000 NV21 photo with a face a third of its width.
#include <algorithm>

#include "common/frame.h"
#include "measure.h"
#include "quarnel/reshape.h"

namespace quarnel {
namespace {

void reshape_large(benchmark::State& state, int32_t type) {
  const Portrait& portrait = large_portrait();
  const Frame original(portrait.photo);
  Frame frame = original;
  void* handle = nullptr;
  OZM_Init(nullptr, type, kReshapeStill, &handle);
  int32_t levels[2] = {100, 0};
  OZM_SetIntensity(handle, levels);
  auto points = portrait.face.points();
  Rect rect = portrait.face.box();
  int32_t orientation = kOrientUpright;
  const ReshapingFaceInfo info{&rect, &orientation, 1, points.data(), kLandmarkCount};
  const Offscreen image = frame.host();
  measure(
      state, [&] { benchmark::DoNotOptimize(OZM_Transform(handle, &image, &info, nullptr)); },
      [&] { std::ranges::copy(original.bytes(), frame.bytes().begin()); });
  OZM_UnInit(handle);
}

void SlenderFace(benchmark::State& state) { reshape_large(state, kReshapeSlenderFace); }
void EyeEnlargement(benchmark::State& state) { reshape_large(state, kReshapeEyeEnlargement); }

QUARNEL_BENCHMARK(SlenderFace);
QUARNEL_BENCHMARK(EyeEnlargement);

}  // namespace
}  // namespace quarnel
