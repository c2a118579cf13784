// The five host effects on a 4000 x 3000 NV21 photo with a face a third of its width, at level
// 100. The Process figures time the host's whole call, processImage: detection, the two resets
// with their landmark searches, and the effect, with the repository's style loaded. The Engine
// figures give the integrated engine the face (no detection) and measure, in a memory pool, the
// peak of one reset and processing call, the
// style's templates included.
#include <algorithm>
#include <vector>

#include "common/frame.h"
#include "measure.h"
#include "quarnel/engine.h"
#include "quarnel/facade.h"
#include "quarnel/host.h"
#include "quarnel/memory.h"

namespace quarnel {
namespace {

enum class Effect { kSoften, kSlender, kEyes, kBlush, kBrighten };
constexpr uint32_t kBlushColour = 0x3050E0;

// What the host's setters do for one effect.
void enable(ParamBlock& param, Effect effect) {
  auto set = [](int8_t* statuses, int32_t& level) {
    level = 100;
    QNV_Set_Status(statuses, kStatusEnable, -1);
  };
  switch (effect) {
    case Effect::kSoften:
      set(param.skin_soften.status, param.skin_soften.level);
      break;
    case Effect::kSlender:
      set(param.slender_face.status, param.slender_face.level);
      break;
    case Effect::kEyes:
      set(param.eye_enlargement.status, param.eye_enlargement.level);
      break;
    case Effect::kBlush:
      set(param.blush.status, param.blush.levels[0]);
      param.blush.level_count = 1;
      param.blush.colours[0] = 0x00FFFFFF;
      param.blush.colours[1] = kBlushColour;
      param.blush.colour_count = 2;
      break;
    case Effect::kBrighten:
      set(param.skin_bright.status, param.skin_bright.level);
      break;
  }
}

const std::vector<uint8_t>& style() {
  static const std::vector<uint8_t> bytes = read_file(project_path("assets/visage_fx/style.cng"));
  return bytes;
}

// The engine with the repository's style loaded into `param`, as the facade sets it up.
EngineHandle create(MemHandle pool, ParamBlock& param) {
  EngineHandle engine = nullptr;
  if (QNV_Create(pool, nullptr, &engine) != kOk) return nullptr;
  if (QNV_LoadParamFromConfig(engine, &param, style().data(),
                              static_cast<int32_t>(style().size())) != kOk) {
    return QNV_Release(engine);
  }
  return engine;
}

// One still-mode call as the facade makes it: the reset with its landmark search, the style's
// block merged with the face's, then the effect. With `detect`, the faces are found first and
// reset twice, as processImage does.
void retouch(EngineHandle engine, const ParamBlock& style_param, const Offscreen& image,
             const FaceList& given, Effect effect, bool detect = false) {
  FaceList faces = given;
  if (detect) {
    QNV_SetMaxFaceNum(engine, 30);
    QNV_FaceDetect(engine, &image, kModeHostStill, 16, &faces);
    QNV_ResetFaceInImage(engine, &image, &faces, nullptr, nullptr, nullptr, kModeHostStill);
  }
  QNV_ResetFaceInImage(engine, &image, &faces, nullptr, nullptr, nullptr, kModeHostStill);
  ParamBlock param = style_param;
  enable(param, effect);
  QNV_UpdateFaceInfo(engine, &image, nullptr, nullptr, &param, &param, nullptr);
  benchmark::DoNotOptimize(QNV_Process(engine, &image, &param, nullptr, &image, nullptr, nullptr));
}

// The smallest memory pool, to 1/64 of a byte a pixel, in which a fresh engine gives the same
// bytes as on the heap: what the engine allocates at its peak, the context included.
double peak_bytes_per_pixel(const Frame& original, const FaceList& faces, Effect effect,
                            bool detect) {
  Frame expected = original;
  {
    ParamBlock param{};
    EngineHandle engine = create(nullptr, param);
    retouch(engine, param, expected.host(), faces, effect, detect);
    QNV_Release(engine);
  }
  // An effect that did nothing would make any pool look big enough.
  if (expected == original) return -1;
  const double pixels = double(original.view().width) * original.view().height;
  int64_t low = 0, high = static_cast<int64_t>(16 * pixels);
  while (high - low > static_cast<int64_t>(pixels / 64)) {
    const int64_t size = (low + high) / 2;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    MemHandle pool = MMemMgrCreate(bytes.data(), static_cast<int32_t>(size));
    Frame frame = original;
    const Offscreen image = frame.host();
    ParamBlock param{};
    EngineHandle engine = pool ? create(pool, param) : nullptr;
    bool same = engine != nullptr;
    if (same) {
      retouch(engine, param, image, faces, effect, detect);
      same = frame == expected;
    }
    QNV_Release(engine);
    if (pool) MMemMgrDestroy(pool);
    (same ? high : low) = size;
  }
  return static_cast<double>(high) / pixels;
}

void engine_large(benchmark::State& state, Effect effect) {
  const Portrait& portrait = large_portrait();
  const Frame original(portrait.photo);
  Frame frame = original;
  ParamBlock param{};
  EngineHandle engine = create(nullptr, param);
  FaceList faces{};
  faces.lFaceNum = 1;
  faces.rects[0] = portrait.face.box();
  const Offscreen image = frame.host();
  measure(
      state, [&] { retouch(engine, param, image, faces, effect); },
      [&] { std::ranges::copy(original.bytes(), frame.bytes().begin()); });
  QNV_Release(engine);
  state.counters["peak_B_per_pixel"] = peak_bytes_per_pixel(original, faces, effect, false);
  state.counters["peak_detecting"] = peak_bytes_per_pixel(original, faces, effect, true);
}

// processImage as the host calls it, on the facade that DInit_Quarnel sets up.
void process_large(benchmark::State& state, Effect effect) {
  const Portrait& portrait = large_portrait();
  const Frame original(portrait.photo);
  Frame frame = original;
  if (engine.Init(kDataTypeStill) != kOk ||
      engine.LoadStyle(style().data(), static_cast<int32_t>(style().size())) != kOk) {
    state.SkipWithError("the facade did not initialise");
    return;
  }
  const int32_t level = 100;
  int32_t result = kOk;
  measure(
      state,
      [&] {
        result |= processImage(
            frame.bytes().data(), frame.view().width, frame.view().height,
            effect == Effect::kSoften ? level : 0, effect == Effect::kSlender ? level : 0,
            effect == Effect::kEyes ? level : 0, effect == Effect::kBrighten ? level : 0,
            effect == Effect::kBlush ? level : 0, kBlushColour);
      },
      [&] { std::ranges::copy(original.bytes(), frame.bytes().begin()); });
  engine.Uninit();
  if (result != kOk || frame == original) state.SkipWithError("the effect did not act");
}

void ProcessSoften(benchmark::State& state) { process_large(state, Effect::kSoften); }
void ProcessSlenderFace(benchmark::State& state) { process_large(state, Effect::kSlender); }
void ProcessEyeEnlargement(benchmark::State& state) { process_large(state, Effect::kEyes); }
void ProcessBlush(benchmark::State& state) { process_large(state, Effect::kBlush); }
void ProcessBrighten(benchmark::State& state) { process_large(state, Effect::kBrighten); }
void EngineSoften(benchmark::State& state) { engine_large(state, Effect::kSoften); }
void EngineSlenderFace(benchmark::State& state) { engine_large(state, Effect::kSlender); }
void EngineEyeEnlargement(benchmark::State& state) { engine_large(state, Effect::kEyes); }
void EngineBlush(benchmark::State& state) { engine_large(state, Effect::kBlush); }
void EngineBrighten(benchmark::State& state) { engine_large(state, Effect::kBrighten); }

QUARNEL_BENCHMARK(ProcessSoften);
QUARNEL_BENCHMARK(ProcessSlenderFace);
QUARNEL_BENCHMARK(ProcessEyeEnlargement);
QUARNEL_BENCHMARK(ProcessBlush);
QUARNEL_BENCHMARK(ProcessBrighten);
QUARNEL_BENCHMARK(EngineSoften);
QUARNEL_BENCHMARK(EngineSlenderFace);
QUARNEL_BENCHMARK(EngineEyeEnlargement);
QUARNEL_BENCHMARK(EngineBlush);
QUARNEL_BENCHMARK(EngineBrighten);

}  // namespace
}  // namespace quarnel
