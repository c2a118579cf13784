// Layout conversions through PL31ImgFmtTrans on 4000 x 3000 frames, between B, G, R and others.
#include "base/colour/colour.h"
#include "common/frame.h"
#include "measure.h"

namespace quarnel {
namespace {

// 4000 x 3000 between B, G, R and one layout, each way.
void convert(benchmark::State& state, Layout layout, bool to_layout) {
  static Frame bgr(Layout::kBgr, 4000, 3000);
  Frame other(layout, 4000, 3000);
  const SkinImage hub = bgr.skin(), image = other.skin();
  measure(state,
          [&] { to_layout ? PL31ImgFmtTrans(&hub, &image) : PL31ImgFmtTrans(&image, &hub); });
}

void BgrToNv21(benchmark::State& state) { convert(state, Layout::kNv21, true); }
void Nv21ToBgr(benchmark::State& state) { convert(state, Layout::kNv21, false); }
void BgrToYuyv(benchmark::State& state) { convert(state, Layout::kYuyv, true); }
void YuyvToBgr(benchmark::State& state) { convert(state, Layout::kYuyv, false); }
void BgrToYuv(benchmark::State& state) { convert(state, Layout::kYuv, true); }

QUARNEL_BENCHMARK(BgrToNv21);
QUARNEL_BENCHMARK(Nv21ToBgr);
QUARNEL_BENCHMARK(BgrToYuyv);
QUARNEL_BENCHMARK(YuyvToBgr);
QUARNEL_BENCHMARK(BgrToYuv);

}  // namespace
}  // namespace quarnel
