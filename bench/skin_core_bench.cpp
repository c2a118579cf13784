// The skin engine's hot path on a 4000 x 3000 NV21 portrait: each of four strips placed as a block
// pyramid, analysed, its bands filtered by the non-local block filter over the whole strip,
// synthesised and stored; on the worker pool and on one thread. The host's softening model filters
// luma alone with the mode bytes 0, 0x19, 0x14 (levels 0 to 2); model 3 filters luma and chroma
// with 0x14, 0x10, 0x10; the heavy case filters every band of all three planes with the full
// radius-3 search.
#include <vector>

#include "common/frame.h"
#include "measure.h"
#include "quarnel/skin.h"
#include "skin/nl_filter.h"
#include "skin/pool.h"

namespace quarnel {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kStrips = 4;
constexpr int kLumaLevels = 4;

enum class Work { kRoundTrip, kHostModel, kModel3, kEverything };

// Strips read the source and write the destination, so that none reads what another wrote.
struct Strip {
  SkinImage image;
  SkinImage destination;
  int32_t top;
  int32_t height;
  Work work;
  std::vector<uint8_t> map;
};

int32_t run_strip(void* argument) {
  Strip& strip = *static_cast<Strip*>(argument);
  PL31IPB pyramid{};
  const MarginRect margins = {16, 16, 16, 16};
  const MarginRect minimum = {8, 8, 8, 8};
  const int32_t size[2] = {kWidth, strip.height};
  const bool with_chroma = strip.work == Work::kEverything || strip.work == Work::kModel3;
  const int32_t chroma_levels = with_chroma ? kLumaLevels - 1 : 0;
  if (PL31IPB_Create(nullptr, &pyramid, strip.image.format, kWidth, kHeight, size, &margins,
                     &minimum, kLumaLevels, chroma_levels, 1) == kOk &&
      PL31IPB_SetPosEx(&pyramid, 0, strip.top, kWidth, strip.height, kWidth, kHeight) != 0) {
    PL31IPB_UpdateBlock(&pyramid, &strip.image, 1);
    PL31IPB_Analysis(nullptr, &pyramid);
    constexpr uint32_t kHostModes[3] = {0, 0x19, 0x14};
    constexpr uint32_t kModel3Modes[3] = {0x14, 0x10, 0x10};
    for (int32_t p = 0; p < pyramid.planes && strip.work != Work::kRoundTrip; ++p) {
      PL31PB& plane = pyramid.plane[p];
      for (int32_t level = 0; level + 1 < plane.levels; ++level) {
        const uint32_t mode = strip.work == Work::kEverything ? 0x10
                              : strip.work == Work::kModel3   ? kModel3Modes[level]
                                                              : kHostModes[level];
        PL31CB& band = plane.band[level];
        const int32_t valid_w = band.width - band.left - band.right;
        const int32_t valid_h = band.height - band.top - band.bottom;
        const int32_t map_w = valid_w / 8 + 10;
        const int32_t map_h = valid_h / 8 + 10;
        strip.map.assign(static_cast<size_t>(map_w) * map_h, 160);
        PL31LevelMap map = {strip.map.data(), map_w, map_h, map_w, {4, 4, 4, 4}, 8, 8};
        PL31CB view = band;
        view.format = kBlockI8;
        PL31FltBlockParam parameters = {64, p, level, mode, nullptr, {0, 0}};
        PL31Flt_Block(nullptr, &view, &map, &parameters, &view);
      }
      PL31PB_Synthesis(nullptr, &plane);
    }
    if (strip.work == Work::kRoundTrip) {
      for (int32_t p = 0; p < pyramid.planes; ++p) PL31PB_Synthesis(nullptr, &pyramid.plane[p]);
    }
    PL31IPB_UpdateBlock(&pyramid, &strip.destination, 0);
  }
  PL31IPB_Release(nullptr, &pyramid);
  return 0;
}

void soften_core(benchmark::State& state, bool pooled, Work work) {
  static Frame frame(large_portrait().photo, Layout::kNv21);
  static const Frame original = frame;
  PL31Pool* pool = nullptr;
  if (pooled) PL31Thread_Init(nullptr, &pool);
  std::vector<Strip> strips(kStrips);
  std::vector<void*> arguments(kStrips);
  for (int i = 0; i < kStrips; ++i) {
    strips[i] = {original.skin(),   frame.skin(), i * (kHeight / kStrips),
                 kHeight / kStrips, work,         {}};
    arguments[i] = &strips[i];
  }
  measure(state, [&] { PL31DoWork_Parallel(pool, run_strip, arguments.data(), kStrips); });
  PL31Thread_UnInit(pool);
}

void SoftenCorePooled(benchmark::State& state) { soften_core(state, true, Work::kHostModel); }
void SoftenCoreOneThread(benchmark::State& state) { soften_core(state, false, Work::kHostModel); }
void SoftenModel3Pooled(benchmark::State& state) { soften_core(state, true, Work::kModel3); }
void FilterEverythingPooled(benchmark::State& state) {
  soften_core(state, true, Work::kEverything);
}
void PyramidRoundTripPooled(benchmark::State& state) { soften_core(state, true, Work::kRoundTrip); }
void PyramidRoundTripOneThread(benchmark::State& state) {
  soften_core(state, false, Work::kRoundTrip);
}

// The host's photo mode: a new context's whole-image mask of the portrait.
void SkinMaskDetect(benchmark::State& state) {
  static const Frame frame(large_portrait().photo, Layout::kNv21);
  SkinImage image = frame.skin();
  image.format = kSkinFormatNv21;
  SkinEngine* engine = nullptr;
  QPL_Init(nullptr, kSkinMaskFromExtractor | kSkinWholeImage, &engine);
  const SkinFaces none{};
  measure(
      state,
      [&] {
        SkinMask mask{};
        QPL_SkinMaskDetect(engine, nullptr, nullptr, &mask);
      },
      [&] { QPL_ResetFacesInImage(engine, &image, &none); });
  QPL_UnInit(engine);
}

QUARNEL_BENCHMARK(SkinMaskDetect);
QUARNEL_BENCHMARK(SoftenCorePooled);
QUARNEL_BENCHMARK(SoftenCoreOneThread);
QUARNEL_BENCHMARK(SoftenModel3Pooled);
QUARNEL_BENCHMARK(FilterEverythingPooled);
QUARNEL_BENCHMARK(PyramidRoundTripPooled);
QUARNEL_BENCHMARK(PyramidRoundTripOneThread);

}  // namespace
}  // namespace quarnel
