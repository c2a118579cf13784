// Base filters and plane arithmetic that the engines run over whole photos, on 4000 x 3000 noise.
#include <random>
#include <vector>

#include "base/arithmetic/arithmetic.h"
#include "base/filters/filters.h"
#include "base/resize/resize.h"
#include "measure.h"

namespace quarnel {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

std::vector<uint8_t>& noise_plane() {
  static std::vector<uint8_t> plane = [] {
    std::vector<uint8_t> samples(kWidth * kHeight);
    std::mt19937 random(1);
    for (uint8_t& sample : samples) sample = static_cast<uint8_t>(random());
    return samples;
  }();
  return plane;
}

// The frame-soften engine's mask smoothing: 17 x 17, in place.
void BoxMean17InPlace(benchmark::State& state) {
  std::vector<uint8_t> plane(noise_plane()), work(kWidth * (2 * 17 + 4));
  measure(state, [&] {
    mcvFilterBoxu8(plane.data(), plane.data(), work.data(), 17, kWidth, kHeight, kWidth);
  });
}

void SmoothBlock12(benchmark::State& state) {
  std::vector<uint8_t> out(kWidth * kHeight);
  measure(state, [&] {
    PL31SmoothBlock(nullptr, noise_plane().data(), kWidth, kBlockU8, out.data(), kWidth, kBlockU8,
                    kWidth, kHeight, 12);
  });
}

// One level of the skin engine's pyramid synthesis.
void AddDetail(benchmark::State& state) {
  std::vector<uint8_t> out(kWidth * kHeight);
  measure(state, [&] {
    PL31ImgAdd(noise_plane().data(), kWidth, kBlockU8, noise_plane().data(), kWidth, kBlockI8,
               out.data(), kWidth, kBlockU8, kWidth, kHeight);
  });
}

QUARNEL_BENCHMARK(BoxMean17InPlace);
QUARNEL_BENCHMARK(SmoothBlock12);
QUARNEL_BENCHMARK(AddDetail);

}  // namespace
}  // namespace quarnel
