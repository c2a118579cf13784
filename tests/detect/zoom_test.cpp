// The detector's fixed-step zoom against the plain body it had before it took base's
// nearest-sample resampler, over random planes, steps and sizes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/numeric.h"
#include "base/resize/zoom.h"
#include "detect/engine.h"

namespace quarnel {
namespace {

void plain_nn_resize(uint8_t* output, int32_t output_step, int32_t width, int32_t height,
                     const uint8_t* source, int32_t source_pitch, int32_t step) {
  const int32_t padded = round_up(width, 4);
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* row = source + zoom_q10(i, step) * source_pitch;
    uint8_t* out = output + i * output_step;
    for (int32_t j = 0; j < padded; ++j) out[j] = row[zoom_q10(j, step)];
  }
}

TEST(DetectZoom, FixedStepZoomMatchesThePlainBody) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 300; ++trial) {
    const int32_t step = 300 + static_cast<int32_t>(random() % 3000);
    const int32_t width = 1 + static_cast<int32_t>(random() % 70);
    const int32_t height = 1 + static_cast<int32_t>(random() % 50);
    const int32_t padded = round_up(width, 4);
    const int32_t source_width = zoom_q10(padded - 1, step) + 1;
    const int32_t source_height = zoom_q10(height - 1, step) + 1;
    const int32_t pitch = source_width + static_cast<int32_t>(random() % 4);
    std::vector<uint8_t> source(static_cast<size_t>(pitch) * source_height);
    for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
    const int32_t output_step = padded + 4 * static_cast<int32_t>(random() % 2);
    std::vector<uint8_t> now(static_cast<size_t>(output_step) * height, 5), before = now;
    NNResize_fixZoomLevel(now.data(), output_step, width, height, source.data(), pitch, step);
    plain_nn_resize(before.data(), output_step, width, height, source.data(), pitch, step);
    ASSERT_EQ(now, before) << trial;
  }
}

}  // namespace
}  // namespace quarnel
