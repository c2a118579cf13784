// The integrated engine's per-face reset and processing of one effect on a 4000 x 3000 NV21
// photo with a face a third of its width, the face given by the caller (no detection). The reset
// runs the descent search, as every still-mode processing call does.
#include <algorithm>
#include <vector>

#include "common/frame.h"
#include "measure.h"
#include "quarnel/engine.h"
#include "quarnel/memory.h"

namespace quarnel {
namespace {

using Feature = LevelFeature ParamBlock::*;

// One still-mode call: the reset with its landmark search, then the effect.
void retouch(EngineHandle engine, const Offscreen& image, const FaceList& faces, Feature feature) {
  ParamBlock param{};
  QNV_ResetFaceInImage(engine, &image, &faces, nullptr, &param, nullptr, kModeHostStill);
  (param.*feature).level = 100;
  QNV_Set_Status((param.*feature).status, kStatusEnable, -1);
  benchmark::DoNotOptimize(QNV_Process(engine, &image, &param, nullptr, &image, nullptr, nullptr));
}

// The smallest memory pool, to 1/64 of a byte a pixel, in which a fresh engine gives the same
// bytes as on the heap: what the engine allocates at its peak, the context included.
double peak_bytes_per_pixel(const Frame& original, const FaceList& faces, Feature feature,
                            const Frame& expected) {
  const double pixels = double(original.view().width) * original.view().height;
  int64_t low = 0, high = static_cast<int64_t>(16 * pixels);
  while (high - low > static_cast<int64_t>(pixels / 64)) {
    const int64_t size = (low + high) / 2;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    MemHandle pool = MMemMgrCreate(bytes.data(), static_cast<int32_t>(size));
    Frame frame = original;
    const Offscreen image = frame.host();
    EngineHandle engine = nullptr;
    bool same = pool && QNV_Create(pool, nullptr, &engine) == kOk;
    if (same) {
      retouch(engine, image, faces, feature);
      same = frame == expected;
    }
    QNV_Release(engine);
    if (pool) MMemMgrDestroy(pool);
    (same ? high : low) = size;
  }
  return static_cast<double>(high) / pixels;
}

void process_large(benchmark::State& state, Feature feature) {
  const Portrait& portrait = large_portrait();
  const Frame original(portrait.photo);
  Frame frame = original;
  EngineHandle engine = nullptr;
  QNV_Create(nullptr, nullptr, &engine);
  FaceList faces{};
  faces.lFaceNum = 1;
  faces.rects[0] = portrait.face.box();
  const Offscreen image = frame.host();
  measure(
      state, [&] { retouch(engine, image, faces, feature); },
      [&] { std::ranges::copy(original.bytes(), frame.bytes().begin()); });
  QNV_Release(engine);
  // An effect that did nothing would make any pool look big enough.
  state.counters["peak_B_per_pixel"] =
      frame == original ? -1 : peak_bytes_per_pixel(original, faces, feature, frame);
}

void ProcessSlenderFace(benchmark::State& state) {
  process_large(state, &ParamBlock::slender_face);
}
void ProcessEyeEnlargement(benchmark::State& state) {
  process_large(state, &ParamBlock::eye_enlargement);
}

QUARNEL_BENCHMARK(ProcessSlenderFace);
QUARNEL_BENCHMARK(ProcessEyeEnlargement);

}  // namespace
}  // namespace quarnel
