// Slender face and eye enlargement on a 4000 x 3000 NV21 photo with a face a third of its width.
#include <algorithm>

#include "common/frame.h"
#include "common/reshaper.h"
#include "measure.h"
#include "quarnel/reshape.h"

namespace quarnel {
namespace {

void reshape_large(benchmark::State& state, int32_t type) {
  const Portrait& portrait = large_portrait();
  const Frame original(portrait.photo);
  Frame frame = original;
  const Reshaper reshaper(type, {100, 0});
  // info below stores pointers to points, rect and orientation, so these locals must live until
  // the last round.
  auto points = portrait.face.points();
  Rect rect = portrait.face.box();
  int32_t orientation = kOrientUpright;
  const ReshapingFaceInfo info{&rect, &orientation, 1, points.data(), kLandmarkCount};
  // Points into frame's own bytes. The restore therefore copies the original back into them rather
  // than assigning a new Frame, and each timed call starts from the unreshaped photo instead of
  // the previous round's result.
  const Offscreen image = frame.host();
  measure(
      state,
      [&] { benchmark::DoNotOptimize(OZM_Transform(reshaper.handle(), &image, &info, nullptr)); },
      [&] { std::ranges::copy(original.bytes(), frame.bytes().begin()); });
}

void SlenderFace(benchmark::State& state) { reshape_large(state, kReshapeSlenderFace); }
void EyeEnlargement(benchmark::State& state) { reshape_large(state, kReshapeEyeEnlargement); }

QUARNEL_BENCHMARK(SlenderFace);
QUARNEL_BENCHMARK(EyeEnlargement);

}  // namespace
}  // namespace quarnel
