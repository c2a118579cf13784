// Deblemish's nearest resizes against the plain bodies they had before they took base's
// nearest-sample resampler, over random planes and sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

// Two plain nearest-sample copies serve as the reference for the deblemish resizers, and one
// randomised test holds the resizers to them byte for byte. Both references step through the
// source in 16.16 fixed point, but they round the step differently and only the first clamps its
// source index. A trial makes one noisy source, runs a resizer and its reference into two buffers,
// and compares them.
void plain_resize(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                  int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                  int32_t destination_width, int32_t destination_height) {
  // The added 32768 makes the step slightly long, so late samples can run past the source and need
  // the clamps below. From 1 pixel to 80 the step is 98304 / 80 = 1228, and x = 79 gives 97012 >>
  // 16 = 1, clamped to 0.
  const int64_t ex = (static_cast<int64_t>(source_width) * 65536 + 32768) / destination_width;
  const int64_t ey = (static_cast<int64_t>(source_height) * 65536 + 32768) / destination_height;
  for (int32_t y = 0; y < destination_height; ++y) {
    const int64_t sy = std::min<int64_t>((y * ey) >> 16, source_height - 1);
    for (int32_t x = 0; x < destination_width; ++x) {
      const int64_t sx = std::min<int64_t>((x * ex) >> 16, source_width - 1);
      destination[y * destination_pitch + x] = source[sy * source_pitch + sx];
    }
  }
}

void plain_reduce(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                  int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                  int32_t destination_width, int32_t destination_height) {
  // With nothing added and the division rounding down, the last index stays inside the source
  // without a clamp: from 80 to 3 the step is 1747626, and x = 2 gives 3495252 >> 16 = 53.
  const int64_t ex = static_cast<int64_t>(source_width) * 65536 / destination_width;
  const int64_t ey = static_cast<int64_t>(source_height) * 65536 / destination_height;
  for (int32_t y = 0; y < destination_height; ++y) {
    for (int32_t x = 0; x < destination_width; ++x) {
      destination[y * destination_pitch + x] =
          source[((y * ey) >> 16) * source_pitch + ((x * ex) >> 16)];
    }
  }
}

TEST(DeblemishResize, NearestResizesMatchThePlainBodies) {
  std::mt19937 random(16);
  for (int trial = 0; trial < 400; ++trial) {
    const auto size = [&] { return 1 + static_cast<int>(random() % 80); };
    const int source_width = size(), source_height = size();
    // Up to 3 spare bytes a row make a mix-up of pitch and width show.
    const int source_pitch = source_width + static_cast<int>(random() % 4);
    std::vector<uint8_t> source(static_cast<size_t>(source_pitch) * source_height);
    for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
    const bool reducing = trial % 2 == 1;
    // A reduction reads unclamped, so it is asked only for sizes no larger than the source.
    const int width = reducing ? 1 + static_cast<int>(random() % source_width) : size();
    const int height = reducing ? 1 + static_cast<int>(random() % source_height) : size();
    const int pitch = width + static_cast<int>(random() % 4);
    // Both buffers start as 9s, so a stray write into the row padding also breaks the comparison.
    std::vector<uint8_t> now(static_cast<size_t>(pitch) * height, 9), before = now;
    if (reducing) {
      PL31Reduce(source.data(), source_pitch, source_width, source_height, now.data(), pitch, width,
                 height);
      plain_reduce(source.data(), source_pitch, source_width, source_height, before.data(), pitch,
                   width, height);
    } else if (source_width != width || source_height != height) {
      PL31Resize(source.data(), source_pitch, source_width, source_height, now.data(), pitch, width,
                 height, 0);
      plain_resize(source.data(), source_pitch, source_width, source_height, before.data(), pitch,
                   width, height);
    }
    ASSERT_EQ(now, before) << trial;
  }
}

}  // namespace
}  // namespace quarnel
