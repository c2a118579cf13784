// The descent search's nearest resizes against the plain body they had before they took base's
// nearest-sample resampler, over random images and sizes of both element kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "landmarks/descent/operations.h"

namespace quarnel {
namespace {

// Index of the source element that a destination pixel copies, and the reference for both resizes:
// kRound is true for bytes and false for ints. With 3 source columns over 2, the step is 1.5, so x
// = 1 reads column 2 when rounded and 1 when not. The clamp matters when enlarging: 1 column over
// 3 puts x = 2 at 0.67 + 0.5, column 1, which does not exist. The steps stay float because their
// rounding decides ties.
template <bool kRound>
size_t plain_nearest_index(const SdmWorkImage* dst, const SdmWorkImage* src, int x, int y) {
  const float step_x = static_cast<float>(src->width) / static_cast<float>(dst->width);
  const float step_y = static_cast<float>(src->height) / static_cast<float>(dst->height);
  const double offset = kRound ? 0.5 : 0.0;
  const int sx = std::min(static_cast<int>(std::floor(x * step_x + offset)), src->width - 1);
  const int sy = std::min(static_cast<int>(std::floor(y * step_y + offset)), src->height - 1);
  return static_cast<size_t>(sy) * src->width + sx;
}

// Copies the elements out so that two images compare by value. T must be the element type of the
// image's kind, as nothing here checks it.
template <typename T>
std::vector<T> all(const SdmWorkImage* image) {
  return {elements<T>(image), elements<T>(image) + ptrdiff_t{image->width} * image->height};
}

TEST(DescentResize, NearestResizesMatchThePlainBody) {
  // The fixed seed repeats the same sizes and pixels on every run, so a trial number in a failure
  // can be reproduced.
  std::mt19937 random(15);
  for (int trial = 0; trial < 300; ++trial) {
    const bool bytes = trial % 2 == 0;
    const int32_t kind = bytes ? kSdmBytes : kSdmInts;
    // Sizes run from 1 to 90, never 0, and each side is drawn separately, so one trial may enlarge
    // one axis and shrink the other.
    const auto size = [&] { return 1 + static_cast<int>(random() % 90); };
    SdmWorkImage* source = CreateImage(nullptr, size(), size(), kind);
    SdmWorkImage* now = CreateImage(nullptr, size(), size(), kind);
    SdmWorkImage* before = CreateImage(nullptr, now->width, now->height, kind);
    ASSERT_TRUE(source && now && before);
    const int64_t count = int64_t{source->width} * source->height;
    for (int64_t i = 0; i < count; ++i) {
      if (bytes) {
        elements<uint8_t>(source)[i] = static_cast<uint8_t>(random());
      } else {
        elements<int32_t>(source)[i] = static_cast<int32_t>(random());
      }
    }
    ASSERT_EQ(bytes ? ResizeImageChar(now, source) : ResizeImage(now, source), 0);
    for (int y = 0; y < before->height; ++y) {
      for (int x = 0; x < before->width; ++x) {
        const int64_t at = int64_t{y} * before->width + x;
        if (bytes) {
          elements<uint8_t>(before)[at] =
              elements<uint8_t>(source)[plain_nearest_index<true>(before, source, x, y)];
        } else {
          elements<int32_t>(before)[at] =
              elements<int32_t>(source)[plain_nearest_index<false>(before, source, x, y)];
        }
      }
    }
    if (bytes) {
      ASSERT_EQ(all<uint8_t>(now), all<uint8_t>(before)) << trial;
    } else {
      ASSERT_EQ(all<int32_t>(now), all<int32_t>(before)) << trial;
    }
    for (SdmWorkImage* image : {source, now, before}) ReleaseImage(nullptr, image);
  }
}

}  // namespace
}  // namespace quarnel
