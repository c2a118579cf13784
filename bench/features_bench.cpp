// A 4-point feature request on the large portrait (4000 x 3000 NV21, face a third of the width),
// from the portrait's labelled face box.
#include "common/frame.h"
#include "measure.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

void FeaturePoints4(benchmark::State& state) {
  const Portrait& portrait = large_portrait();
  Frame frame(portrait.photo, Layout::kNv21);
  Offscreen host = frame.host();
  const FeatureImage image = {host.width, host.height, kFormatNv21, host.pi32Pitch[0],
                              host.ppu8Plane[0]};
  const Rect box = portrait.face.box();
  int32_t points[8];
  FeatureRequest request = {box.left,       box.top, box.right,      box.bottom,
                            kOrientUpright, points,  kFeaturePoints4};
  measure(state, [&] {
    benchmark::DoNotOptimize(QMFB_FeatureDetect(nullptr, &image, &request, nullptr, nullptr));
  });
}
QUARNEL_BENCHMARK(FeaturePoints4);

}  // namespace
}  // namespace quarnel
