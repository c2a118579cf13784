// The host's blush through the makeup engine.
#include <memory>

#include "common/frame.h"
#include "common/makeup_style.h"
#include "measure.h"
#include "models/makeup_templates.h"
#include "quarnel/makeup.h"

namespace quarnel {
namespace {

// The host's blush on a 4000 x 3000 NV21 photo whose face is a third of its width: a fresh context
// as at each processing call, with the skin mask at the skin engine's size (125 x 93), the eye
// masks built inside the call.
void Blush(benchmark::State& state) {
  const Portrait& portrait = large_portrait();
  static const auto style =
      read_style_features(read_file(project_path("assets/visage_fx/style.cng")));
  const MakeupModel& model = style.at(20)->model;
  const Frame original(portrait.photo, Layout::kNv21);
  Frame frame = original;
  Offscreen image = frame.interior();
  image.format = kMakeupNv21;
  const int mask_width = 4000 / 32, mask_height = 3000 / 32, pitch = (mask_width + 3) & ~3;
  std::vector<uint8_t> mask(static_cast<size_t>(pitch) * mask_height, 0);
  const Rect box = portrait.face.box();
  for (int y = 0; y < mask_height; ++y)
    for (int x = 0; x < mask_width; ++x)
      if (contains(box, Point{x * 32, y * 32})) mask[static_cast<size_t>(y) * pitch + x] = 230;
  const Offscreen mask_record{kMakeupGray, mask_width, mask_height, {mask.data()}, {pitch}};
  auto points = portrait.face.points();
  MakeupEngine* engine = nullptr;
  const uint32_t colours[2] = {0x00FFFFFF, 0x6D80E1};
  measure(
      state, [&] { benchmark::DoNotOptimize(QFM_Blush(engine, &image)); },
      [&] {
        QFM_UnInitialEngine(engine);
        frame = Frame(original);
        image.ppu8Plane[0] = frame.view().plane[0];
        image.ppu8Plane[1] = frame.view().plane[1];
        QFM_InitialEngine(nullptr, &engine);
        QFM_SetInputImage(engine, &image);
        QFM_SetModelData(engine, quarnel_makeup_templates,
                         static_cast<int32_t>(quarnel_makeup_templates_size));
        QFM_AutoTuneOutlinePts(engine, points.data(), kLandmarkCount);
        QFM_SetInputFaceOutline(engine, points.data(), kLandmarkCount);
        QFM_SetFaceMask(engine, &mask_record);
        QFM_SetBlushModel(engine, &model);
        QFM_SetBlushIntensity(engine, 70);
        QFM_SetBlushMultiColor(engine, colours, 2);
      });
  QFM_UnInitialEngine(engine);
}

QUARNEL_BENCHMARK(Blush);

}  // namespace
}  // namespace quarnel
