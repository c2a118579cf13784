// Softening and the skin-colour family through their QPL_ entries on a 4000 x 3000 NV21 portrait
// with a face a third of its width, level 100, on the context's four workers. The mask is built
// before the rounds; each round starts from the original photo.
#include "common/frame.h"
#include "measure.h"
#include "skin/context.h"

namespace quarnel {
namespace {

enum class Effect { kSoften, kComplexion };

void skin_effect(benchmark::State& state, Effect effect) {
  const Portrait& portrait = large_portrait();
  static const Frame original(portrait.photo, Layout::kNv21);
  Frame frame = original;
  SkinImage image = frame.skin();
  image.format = kSkinFormatNv21;
  SkinEngine* engine = nullptr;
  QPL_Init(nullptr, kSkinWholeImage | kSkinMaskFromExtractor, &engine);
  Rect face = portrait.face.box();
  const SkinFaces faces = {&face, nullptr, nullptr, 1, nullptr};
  QPL_ResetFacesInImage(engine, &image, &faces);
  QPL_SkinMaskDetect(engine, nullptr, nullptr, nullptr);
  // The host's settings: its soften model, and brightening alone in the colour family.
  QPL_SetSoftenModel(engine, 0x102);
  QPL_SetSoftenLevel(engine, 100);
  QPL_SetSkinComplexionLevel(engine, 100, 0);
  const auto copy_back = [&] {
    std::copy(original.bytes().begin(), original.bytes().end(), frame.bytes().begin());
  };
  measure(
      state,
      [&] {
        if (effect == Effect::kSoften) {
          QPL_SkinSoften(engine, &image, &image, nullptr);
        } else {
          QPL_SkinComplexion(engine, &image, &image, nullptr);
        }
      },
      copy_back);
  QPL_UnInit(engine);
}

void SkinSoftenLevel100(benchmark::State& state) { skin_effect(state, Effect::kSoften); }
void SkinComplexionLevel100(benchmark::State& state) { skin_effect(state, Effect::kComplexion); }

QUARNEL_BENCHMARK(SkinSoftenLevel100);
QUARNEL_BENCHMARK(SkinComplexionLevel100);

}  // namespace
}  // namespace quarnel
