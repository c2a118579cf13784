// The host's colour round trip on a 4000 x 3000 photo.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../src/host/convert.h"
#include "measure.h"
#include "quarnel/host.h"

namespace quarnel {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// The buffers are allocated before timing starts and reused by each round. nv21 takes 12,000,000
// luma bytes plus 6,000,000 for chroma at half resolution each way; photo only borrows the pixels
// of the shared portrait.
struct RoundTrip {
  const int32_t* photo = reinterpret_cast<const int32_t*>(large_portrait().photo.argb.data());
  std::vector<uint8_t> nv21 = std::vector<uint8_t>(kWidth * kHeight * 3 / 2);
  std::vector<int32_t> result = std::vector<int32_t>(kWidth * kHeight);
};

void BM_ToNv21(benchmark::State& state) {
  RoundTrip trip;
  measure(state, [&] { rgb2yuv(trip.nv21.data(), trip.photo, kWidth, kHeight); });
}
QUARNEL_BENCHMARK(BM_ToNv21);

void BM_FromNv21(benchmark::State& state) {
  RoundTrip trip;
  // Fills the NV21 input once, untimed, so that the rounds measure the way back alone.
  rgb2yuv(trip.nv21.data(), trip.photo, kWidth, kHeight);
  measure(state, [&] { yuv2rgb(trip.result.data(), trip.nv21.data(), kWidth, kHeight); });
}
QUARNEL_BENCHMARK(BM_FromNv21);

void BM_RoundTrip(benchmark::State& state) {
  RoundTrip trip;
  measure(state, [&] {
    rgb2yuv(trip.nv21.data(), trip.photo, kWidth, kHeight);
    yuv2rgb(trip.result.data(), trip.nv21.data(), kWidth, kHeight);
  });
}
QUARNEL_BENCHMARK(BM_RoundTrip);

// As the native does it: back by strips of 16 rows, each copied into the result as the VM's
// SetIntArrayRegion would.
void BM_RoundTripByStrips(benchmark::State& state) {
  RoundTrip trip;
  std::vector<uint32_t> strip(kWidth * 16);
  measure(state, [&] {
    rgb2yuv(trip.nv21.data(), trip.photo, kWidth, kHeight);
    for (int top = 0; top < kHeight; top += 16) {
      // 3000 rows make 187 full strips and a last one of 8, so the count is clamped to keep the
      // conversion and the copy inside the image.
      const int rows = std::min(16, kHeight - top);
      nv21_to_argb(trip.nv21.data(), kWidth, kHeight, top, rows, strip.data(), kWidth);
      // The offset counts pixels but the size counts bytes: a full strip is 256,000.
      std::memcpy(trip.result.data() + top * kWidth, strip.data(), rows * kWidth * 4);
    }
  });
}
QUARNEL_BENCHMARK(BM_RoundTripByStrips);

}  // namespace
}  // namespace quarnel
