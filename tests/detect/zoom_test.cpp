// The detector's fixed-step zoom and its bilinear window against the plain bodies they had before
// they took base's resamplers, over random planes, steps, sizes and window centres. The window's
// clipping is the cutter's own in both.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/numeric.h"
#include "base/resize/zoom.h"
#include "detect/engine.h"
#include "detect/resample.h"

namespace quarnel {
namespace {

// Reference for the nearest-pixel zoom: every output pixel is a copy of one source pixel, with row
// and column chosen separately by the same step. It writes whole groups of four columns, so
// output_step must be at least the rounded-up width.
void plain_nn_resize(uint8_t* output, int32_t output_step, int32_t width, int32_t height,
                     const uint8_t* source, int32_t source_pitch, int32_t step) {
  // A width of 5 fills 8 columns, and the three extra ones hold real samples, not a filler.
  const int32_t padded = round_up(width, 4);
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* row = source + zoom_q10(i, step) * source_pitch;
    uint8_t* out = output + i * output_step;
    for (int32_t j = 0; j < padded; ++j) out[j] = row[zoom_q10(j, step)];
  }
}

TEST(DetectZoom, FixedStepZoomMatchesThePlainBody) {
  // The seed is fixed, so the trial number printed on a failure leads back to the same case.
  std::mt19937 random(17);
  for (int trial = 0; trial < 300; ++trial) {
    const int32_t step = 300 + static_cast<int32_t>(random() % 3000);
    const int32_t width = 1 + static_cast<int32_t>(random() % 70);
    const int32_t height = 1 + static_cast<int32_t>(random() % 50);
    const int32_t padded = round_up(width, 4);
    // The source is just large enough for the last sample read. It is sized from padded rather
    // than width, because the extra columns are sampled as well.
    const int32_t source_width = zoom_q10(padded - 1, step) + 1;
    const int32_t source_height = zoom_q10(height - 1, step) + 1;
    const int32_t pitch = source_width + static_cast<int32_t>(random() % 4);
    std::vector<uint8_t> source(static_cast<size_t>(pitch) * source_height);
    for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
    const int32_t output_step = padded + 4 * static_cast<int32_t>(random() % 2);
    // Both buffers start as the same 5s and are compared whole, so a write into the gap between
    // rows fails the test too.
    std::vector<uint8_t> now(static_cast<size_t>(output_step) * height, 5), before = now;
    NNResize_fixZoomLevel(now.data(), output_step, width, height, source.data(), pitch, step);
    plain_nn_resize(before.data(), output_step, width, height, source.data(), pitch, step);
    ASSERT_EQ(now, before) << trial;
  }
}

// The bilinear samples of the kept part of the window, as the cutter wrote them before it took
// base's resampler; the window itself is the cutter's.
void plain_bilinear_rect(uint8_t* output, int32_t output_step, const uint8_t* source,
                         int32_t source_pitch, int32_t source_width, int32_t source_height,
                         int32_t window_width, int32_t window_height, float zoom, int32_t centre_x,
                         int32_t centre_y) {
  const ZoomWindow cut = zoom_window(source_width, source_height, window_width, window_height, zoom,
                                     centre_x, centre_y);
  const int32_t h = cut.step;
  // Neighbours outside the source repeat its edge pixel: row -1 reads row 0.
  auto row_of = [&](int32_t v) { return std::clamp(v, 0, source_height - 1); };
  auto column_of = [&](int32_t v) { return std::clamp(v, 0, source_width - 1); };
  for (int32_t r = cut.first_row; r < cut.end_row; ++r) {
    // The centre of output row r in 1024ths of a source pixel, counted from the centre of the
    // origin row. With h = 2048, row 0 gives 512, halfway between two source rows.
    const int32_t t = r * h + (h >> 1) - 512;
    // For a negative t the mask and the shift still agree: -256 gives a fraction of 768 and a
    // whole part of -1, three quarters of the way from row -1 to row 0.
    const int32_t fy = t & 1023;
    const uint8_t* upper = source + row_of(cut.origin_y + (t >> 10)) * source_pitch;
    const uint8_t* lower = source + row_of(cut.origin_y + (t >> 10) + 1) * source_pitch;
    // Rows and columns keep their place in the full window, so pixels cut off by the clipping are
    // never written.
    uint8_t* out = output + r * output_step;
    for (int32_t c = cut.first_column; c < cut.end_column; ++c) {
      const int32_t u = c * h + (h >> 1) - 512;
      const int32_t fx = u & 1023;
      const int32_t left = column_of(cut.origin_x + (u >> 10));
      const int32_t right = column_of(cut.origin_x + (u >> 10) + 1);
      const int32_t top = upper[left] * 1024 + fx * (upper[right] - upper[left]);
      const int32_t bottom = lower[left] * 1024 + fx * (lower[right] - lower[left]);
      // Both blends scale by 1024, hence the shift by 20, which drops the fraction: 10 and 20 at
      // fx = 768 and fy = 0 give 17.5, stored as 17. The largest value, 255 x 2^20, fits 32 bits.
      out[c] = static_cast<uint8_t>((top * 1024 + fy * (bottom - top)) >> 20);
    }
  }
}

TEST(DetectZoom, BilinearWindowMatchesThePlainBody) {
  std::mt19937 random(18);
  for (int trial = 0; trial < 600; ++trial) {
    const int32_t source_width = 2 + static_cast<int32_t>(random() % 80);
    const int32_t source_height = 2 + static_cast<int32_t>(random() % 60);
    const int32_t pitch = source_width + static_cast<int32_t>(random() % 4);
    std::vector<uint8_t> source(static_cast<size_t>(pitch) * source_height);
    for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
    const int32_t window_width = 4 * (1 + static_cast<int32_t>(random() % 10));
    const int32_t window_height = 1 + static_cast<int32_t>(random() % 40);
    const float zoom = 0.25F + static_cast<float>(random() % 1000) / 400.0F;
    // Centres inside, at the edges and a little beyond, where the window is clipped.
    const int32_t centre_x = static_cast<int32_t>(random() % (source_width + 8)) - 4;
    const int32_t centre_y = static_cast<int32_t>(random() % (source_height + 8)) - 4;
    const int32_t output_step = window_width + static_cast<int32_t>(random() % 3);
    // Where clipping leaves part of the window out, the 5s must survive in both buffers.
    std::vector<uint8_t> now(static_cast<size_t>(output_step) * window_height, 5), before = now;
    ZoomFDYUV420Y_bilinear_rect(now.data(), output_step, source.data(), pitch, source_width,
                                source_height, window_width, window_height, zoom, centre_x,
                                centre_y);
    plain_bilinear_rect(before.data(), output_step, source.data(), pitch, source_width,
                        source_height, window_width, window_height, zoom, centre_x, centre_y);
    ASSERT_EQ(now, before) << trial;
  }
}

}  // namespace
}  // namespace quarnel
