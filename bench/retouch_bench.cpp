// The spot-retouching effects on a 4000 x 3000 NV21 photo with a face a third of its width. The
// skin mask is built once beforehand, as the skin phase does before its effects; the second
// deblemish figure builds it each time.
#include <algorithm>

#include "common/frame.h"
#include "measure.h"
#include "quarnel/skin.h"

namespace quarnel {
namespace {

enum class Effect { kDeblemish, kDeblemishWithMask, kTeeth, kEyes, kDepouch };

void retouch_large(benchmark::State& state, Effect effect) {
  const Portrait& portrait = large_portrait();
  const Frame original(portrait.photo);
  Frame frame = original;
  SkinImage image = frame.skin();
  image.format = kSkinFormatNv21;
  auto points = portrait.face.points();
  Rect rect = portrait.face.box();
  OutlineEntry outline{points.data(), kLandmarkCount};
  const SkinFaces faces = {&rect, nullptr, &outline, 1, nullptr};
  SkinEngine* engine = nullptr;
  QPL_Init(nullptr, 0, &engine);
  QPL_ResetFacesInImage(engine, &image, &faces);
  QPL_SkinMaskDetect(engine, nullptr, nullptr, nullptr);
  measure(
      state,
      [&] {
        switch (effect) {
          case Effect::kDeblemish:
          case Effect::kDeblemishWithMask:
            benchmark::DoNotOptimize(QPL_Deblemish(engine, &image, &image, nullptr, nullptr));
            break;
          case Effect::kTeeth:
            benchmark::DoNotOptimize(QPL_Teeth_Whitening(engine, &image, &image, nullptr));
            break;
          case Effect::kEyes:
            benchmark::DoNotOptimize(QPL_Eye_Brightening(engine, &image, &image, nullptr));
            break;
          case Effect::kDepouch:
            benchmark::DoNotOptimize(QPL_DePouch(engine, &image, &image, nullptr, nullptr));
            break;
        }
      },
      [&] {
        std::ranges::copy(original.bytes(), frame.bytes().begin());
        // A reset drops the cached mask, so that deblemish builds it again.
        if (effect == Effect::kDeblemishWithMask) QPL_ResetFacesInImage(engine, &image, &faces);
      });
  QPL_UnInit(engine);
}

void Deblemish(benchmark::State& state) { retouch_large(state, Effect::kDeblemish); }
void DeblemishWithMask(benchmark::State& state) {
  retouch_large(state, Effect::kDeblemishWithMask);
}
void TeethWhitening(benchmark::State& state) { retouch_large(state, Effect::kTeeth); }
void EyeBrightening(benchmark::State& state) { retouch_large(state, Effect::kEyes); }
void DePouch(benchmark::State& state) { retouch_large(state, Effect::kDepouch); }

QUARNEL_BENCHMARK(Deblemish);
QUARNEL_BENCHMARK(DeblemishWithMask);
QUARNEL_BENCHMARK(TeethWhitening);
QUARNEL_BENCHMARK(EyeBrightening);
QUARNEL_BENCHMARK(DePouch);

}  // namespace
}  // namespace quarnel
