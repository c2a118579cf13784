/*
 * Checks image filters against slow reference loops written out in the tests, against values
 * worked out by hand, and against flat or single-impulse images whose result shows the weights and
 * the rounding. Noise planes feed the comparisons with the loops; where a filter works in place,
 * the input is copied or the reference computed before it is overwritten. The expected values are
 * exact for integer filters, down to where each pass truncates, so a change of rounding or border
 * handling shows up here. Bad sizes and null pointers must come back as distinct codes.
 */
#include "base/filters/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/guarded_plane.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

// Box means as the words define them: replicated borders, (sum * floor(2^23 / k^2)) >> 23.
std::vector<uint8_t> reference_box(ConstByteView plane, int k, int step = 1) {
  std::vector<uint8_t> out;
  const int r = k / 2;
  // Rounding the scale down keeps sum * scale at or below 255 * 2^23, which fits in 32 bits for
  // every k, but it also makes flat planes come out one lower.
  const uint32_t scale = (1u << 23) / (k * k);
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      uint32_t sum = 0;
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          // The clamp works in samples and the step is applied afterwards, so with step 2 a
          // replicated border repeats luma and never picks up a chroma byte.
          const int sx = std::clamp(x + dx, 0, plane.width - 1);
          sum += plane.row(std::clamp(y + dy, 0, plane.height - 1))[sx * step];
        }
      }
      out.push_back(static_cast<uint8_t>((sum * scale) >> 23));
    }
  }
  return out;
}

std::vector<uint8_t> work_for(int width, int k) {
  // The extra byte lets a test start the buffer one byte in and still have width * (2k + 4) bytes
  // left.
  return std::vector<uint8_t>(width * (2 * k + 4) + 1);
}

TEST(Filters, BoxMeanMatchesItsDefinition) {
  for (const auto& [width, height, k, padding] :
       {std::tuple{4, 4, 3, 0}, {13, 9, 5, 3}, {10, 21, 17, 1}, {37, 6, 17, 2}, {20, 5, 9, 0}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height << " k " << k);
    const GuardedPlane source(width, height, padding), destination(width, height, padding);
    fill_with_noise(source.buffer.span(), width * height);
    std::vector<uint8_t> work = work_for(width, k);
    // An odd start: the work buffer promises no alignment.
    ASSERT_EQ(mcvFilterBoxu8(source.view.data, destination.view.data, work.data() + 1, k, width,
                             height, source.view.pitch),
              0);
    // A box too large for the plane shrinks to the largest odd size that fits both ways: 10x21
    // with k 17 uses 9, and 37x6 uses 5.
    const int fitted = std::min({k, (width - 1) | 1, (height - 1) | 1});
    EXPECT_EQ(destination.rows(), reference_box(source.view, fitted));
    ASSERT_EQ(mcvFilterBoxu8(source.view.data, source.view.data, work.data(), k, width, height,
                             source.view.pitch),
              0);
    EXPECT_EQ(source.rows(), destination.rows()) << "in place";
  }
}

TEST(Filters, BoxMeanByHand) {
  // On 10x6 the 17 shrinks to 5, with scale 335544. A flat 1 gives 25 * 335544 = 8388600, just
  // under 2^23, hence 0; by the same loss 255 becomes 254 and 100 becomes 99.
  for (const auto& [value, mean] : {std::pair{255, 254}, {1, 0}, {100, 99}}) {
    const GuardedPlane plane(10, 6);
    std::fill_n(plane.view.data, 60, static_cast<uint8_t>(value));
    std::vector<uint8_t> work = work_for(10, 17);
    ASSERT_EQ(mcvFilterBoxu8(plane.view.data, plane.view.data, work.data(), 17, 10, 6, 10), 0);
    EXPECT_EQ(plane.rows(), std::vector<uint8_t>(60, static_cast<uint8_t>(mean)));
  }
  const GuardedPlane plane(8, 8);
  std::vector<uint8_t> work = work_for(8, 5);
  // Even sizes, 1 and negative sizes are refused, not adjusted, unlike a box that is merely too
  // large.
  for (int k : {2, 4, 1, -3}) {
    EXPECT_EQ(mcvFilterBoxu8(plane.view.data, plane.view.data, work.data(), k, 8, 8, 8),
              kFilterBadSize);
  }
  EXPECT_EQ(mcvFilterBoxu8(plane.view.data, plane.view.data, work.data(), 3, 3, 8, 8),
            kFilterBadSize);
  EXPECT_EQ(mcvFilterBoxu8(plane.view.data, plane.view.data, nullptr, 3, 8, 8, 8), kFilterNull);
}

TEST(Filters, YuyvLumaBoxLeavesChroma) {
  const int width = 12, height = 7, stride = 2 * width + 4;
  GuardedBuffer image(stride * height);
  fill_with_noise(image.span(), 5);
  const std::vector<uint8_t> before(image.span().begin(), image.span().end());
  std::vector<uint8_t> work = work_for(width, 5);
  ASSERT_EQ(mcvFilterBoxYUYVInplaceLuma(image.data(), work.data(), 5, width, height, stride), 0);
  // Width counts luma samples while the pitch stays in bytes; the step of 2 passed below skips the
  // chroma between them.
  const ConstByteView luma{before.data(), width, height, stride};
  const std::vector<uint8_t> expected = reference_box(luma, 5, 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(image.data()[y * stride + 2 * x], expected[y * width + x]) << x << "," << y;
      ASSERT_EQ(image.data()[y * stride + 2 * x + 1], before[y * stride + 2 * x + 1]);
    }
  }
  EXPECT_EQ(mcvFilterBoxYUYVInplaceLuma(image.data(), work.data(), 5, 11, height, stride),
            kFilterBadSize);
}

TEST(Filters, YuyvPowerOfTwoBox) {
  for (int b : {1, 2}) {
    const int width = 10, height = 9, stride = 2 * width + 2, side = 1 << b, half = side / 2;
    GuardedBuffer image(stride * height);
    fill_with_noise(image.span(), b);
    const std::vector<uint8_t> before(image.span().begin(), image.span().end());
    // Each table has one row and one column more than its plane, with rows rounded up to a
    // multiple of four: width 10 gives 12. They start at 9, so the filter cannot count on cleared
    // memory.
    std::vector<uint32_t> luma((height + 1) * ((width + 4) & ~3), 9);
    std::vector<uint32_t> u((height + 1) * ((width / 2 + 4) & ~3), 9), v(u);
    ASSERT_EQ(
        mcvFilterBoxYUYV(image.data(), luma.data(), u.data(), v.data(), stride, width, height, b),
        0);
    const auto at = [&](int x, int y, int offset) { return before[y * stride + x + offset]; };
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The window has an even side and runs from x - half to x + half - 1. With b 2 and width
        // 10, x from 2 to 7 is filtered; luma outside that frame stays as it was.
        const bool inside =
            x >= half && x <= width - half - 1 && y >= half && y <= height - half - 1;
        uint32_t sum = 0;
        for (int wy = y - half; inside && wy < y + half; ++wy) {
          for (int wx = x - half; wx < x + half; ++wx) sum += at(2 * wx, wy, 0);
        }
        const int expected = inside ? (sum + side * side / 2) >> (2 * b) : at(2 * x, y, 0);
        ASSERT_EQ(image.data()[y * stride + 2 * x], expected) << x << "," << y << " b " << b;
        if (x % 2 != 0 || !inside) continue;
        uint32_t chroma = 0;
        // This chroma sample comes once per two pixels, so the window is half as many pairs wide.
        // With b 2, x 4 averages pairs 1 and 2 over four rows, 8 samples; with b 1, x 2 averages
        // pair 0 over two rows.
        const int first_pair = (x - half) >> 1;
        for (int wy = y - half; wy < y + half; ++wy) {
          for (int pair = first_pair; pair < first_pair + half; ++pair) {
            chroma += at(4 * pair, wy, 1);
          }
        }
        ASSERT_EQ(image.data()[y * stride + 2 * x + 1], (chroma + half * side / 2) / (half * side));
      }
    }
  }
  uint32_t integral[64] = {};
  // All pointers are null here too, so the size has to be checked before them.
  EXPECT_EQ(mcvFilterBoxYUYV(nullptr, nullptr, nullptr, nullptr, 8, 4, 4, 0), kFilterBadSize);
  EXPECT_EQ(mcvFilterBoxYUYV(nullptr, integral, integral, integral, 8, 4, 4, 1), kFilterNull);
}

TEST(Filters, SmallBoxesAndGaussiansByHand) {
  const int width = 5, height = 4;
  std::vector<uint8_t> bright(width * height, 255), out(width * height), work(width * height);
  ASSERT_EQ(mcvFilterBox3x3u8(bright.data(), out.data(), work.data(), width, height), 0);
  // Each truncating pass takes 255 down by one. The interior goes through both and gives 253, an
  // edge goes through one and gives 254, and the corners are copied.
  EXPECT_EQ(out, (std::vector<uint8_t>{255, 254, 254, 254, 255, 254, 253, 253, 253, 254,
                                       254, 253, 253, 253, 254, 255, 254, 254, 254, 255}));
  const GuardedPlane frame(5, 4, 3), framed(5, 4, 1);
  // The padding is filled as well, so the whole buffer is 255; the two planes have different
  // pitches, 8 and 6.
  std::fill_n(frame.view.data, frame.buffer.size(), 255);
  ASSERT_EQ(mcvFilterBox3x3u8_2D(frame.view.data, framed.view.data, 5, 4, 8, 6), 0);
  EXPECT_EQ(framed.rows(),
            (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 251, 251, 251, 255,
                                  255, 251, 251, 251, 255, 255, 255, 255, 255, 255}));
  // An impulse of 160 spreads as [1 4 6 4 1] / 16 in each direction, truncated each pass.
  std::vector<uint8_t> impulse(7 * 7), spread(7 * 7), scratch(7 * 7);
  impulse[3 * 7 + 3] = 160;
  ASSERT_EQ(mcvFilterGaussian5x5u8(impulse.data(), spread.data(), scratch.data(), 7, 7), 0);
  // The first pass gives 60 and the second 22.5, cut to 22. Evaluating left to right in ints
  // repeats that truncation after each pass.
  EXPECT_EQ(spread[3 * 7 + 3], 160 * 6 / 16 * 6 / 16);
  EXPECT_EQ(spread[2 * 7 + 3], 160 * 4 / 16 * 6 / 16);
  EXPECT_EQ(spread[3 * 7 + 2], 160 * 6 / 16 * 4 / 16);
  EXPECT_EQ(spread[1 * 7 + 3], 0) << "rows 0 and 1 are copied";
  for (int narrow : {2, 3}) {
    std::vector<uint8_t> plane(narrow * 6, 9), result(narrow * 6), buffer(narrow * 6);
    EXPECT_EQ(mcvFilterGaussian5x5u8(plane.data(), result.data(), buffer.data(), narrow, 6), 0);
    EXPECT_EQ(result, plane);
  }
  EXPECT_EQ(mcvFilterBox3x3u8(bright.data(), out.data(), work.data(), 1, 4), kFilterBadSize);
  EXPECT_EQ(mcvFilterGaussian5x5u8(bright.data(), out.data(), nullptr, 5, 4), kFilterNull);
}

TEST(Filters, PyramidStep) {
  const int width = 9, height = 7, stride = 11;
  // The plane is made 11 wide for an image of 9, so the two bytes after each row hold noise that
  // must not leak into the result.
  const GuardedPlane source(stride, height);
  fill_with_noise(source.buffer.span(), 3);
  const int half_width = 5, half_height = 4;
  std::vector<uint8_t> work(5 * stride), out(half_width * half_height);
  ASSERT_EQ(mcvPyrDownGauss5x5u8c1(work.data(), source.view.data, width, height, stride, out.data(),
                                   half_width),
            0);
  const auto p = [&](int x, int y) { return int{source.view.at(x, y)}; };
  const auto filtered = [&](int x, int y) {  // The horizontal step of one source row.
    // At the sides the edge pixel is repeated: the taps 1, 4 and 6 all fall on it and add up to
    // 11.
    if (x == 0) return (11 * p(0, y) + 4 * p(1, y) + p(2, y) + 8) >> 4;
    if (x == half_width - 1) return (p(6, y) + 4 * p(7, y) + 11 * p(8, y) + 8) >> 4;
    return (p(2 * x - 2, y) + 4 * p(2 * x - 1, y) + 6 * p(2 * x, y) + 4 * p(2 * x + 1, y) +
            p(2 * x + 2, y) + 8) >>
           4;
  };
  for (int x = 0; x < half_width; ++x) {
    const auto w = [&](int y) { return filtered(x, y); };
    // The top is mirrored instead: rows 1 and 2 count twice, giving 8 and 2. The last output row
    // repeats its edge like the sides, with weight 11. The horizontal step is already rounded, so
    // the order of the two passes matters.
    EXPECT_EQ(out[x], (6 * w(0) + 8 * w(1) + 2 * w(2) + 8) >> 4);
    EXPECT_EQ(out[half_width + x], (w(0) + 4 * w(1) + 6 * w(2) + 4 * w(3) + w(4) + 8) >> 4);
    EXPECT_EQ(out[2 * half_width + x], (w(2) + 4 * w(3) + 6 * w(4) + 4 * w(5) + w(6) + 8) >> 4);
    EXPECT_EQ(out[3 * half_width + x], (w(4) + 4 * w(5) + 11 * w(6) + 8) >> 4);
  }
  EXPECT_EQ(mcvPyrDownGauss5x5u8c1(work.data(), source.view.data, 4, 5, stride, out.data(), 2),
            kFilterBadSize);
  std::vector<uint8_t> five(25, 77), small(9);
  ASSERT_EQ(mcvPyrDownGauss5x5u8c1(work.data(), five.data(), 5, 5, 5, small.data(), 3), 0);
  EXPECT_EQ(small, std::vector<uint8_t>(9, 77));
}

TEST(Filters, SevenTapGaussians) {
  const int width = 9, height = 8;
  std::vector<uint16_t> flat(width * height, 1000), out(width * height), work(width * height);
  ASSERT_EQ(mcvFilterGaussian7x7u16(flat.data(), out.data(), work.data(), width, height), 0);
  EXPECT_EQ(out, flat);
  ASSERT_EQ(mcvFilterGaussian7x7u16_2D(flat.data(), out.data(), width, height), 0);
  EXPECT_EQ(out, flat);
  std::vector<uint16_t> top(width * height, 65535);
  ASSERT_EQ(mcvFilterGaussian7x7u16(top.data(), out.data(), work.data(), width, height), 0);
  EXPECT_EQ(out, top) << "saturates rather than wrapping";

  // An impulse gives the weights: 65536 at the centre gives 22452.633^2 / 65536 there.
  const int side = 11, centre = 5 * side + 5;
  std::vector<float> impulse(side * side), result(side * side), scratch(side * side);
  impulse[centre] = 65536.0f;
  ASSERT_EQ(mcvFilterGaussian7x7f32(impulse.data(), result.data(), scratch.data(), side, side), 0);
  EXPECT_NEAR(result[centre], 22452.633f * 22452.633f / 65536.0f, 0.05f);
  EXPECT_NEAR(result[centre + 1], 22452.633f * 15551.692f / 65536.0f, 0.05f);
  ASSERT_EQ(mcvFilterGaussian7x7f32_2D(impulse.data(), result.data(), side, side), 0);
  // The 2D form has its own weights: 7693.69 here against about 7692.27 from the two-pass form, so
  // expected values cannot be shared between them.
  EXPECT_FLOAT_EQ(result[centre], 7693.6875f);
  EXPECT_FLOAT_EQ(result[centre - side + 1], 3690.2947f);
  EXPECT_FLOAT_EQ(result[centre + side + 2], 1225.8881f);
  EXPECT_EQ(result[0], 0.0f);
  EXPECT_EQ(mcvFilterGaussian7x7f32_2D(impulse.data(), result.data(), 5, side), kFilterBadSize);
  EXPECT_EQ(mcvFilterGaussian7x7u16(flat.data(), out.data(), nullptr, width, height), kFilterNull);
}

TEST(Filters, SobelMedianErosionDilation) {
  const int width = 6, height = 5;
  std::vector<uint8_t> step(width * height), out(width * height), work(width * height);
  for (int y = 0; y < height; ++y) std::fill_n(step.begin() + y * width + 3, 3, 100);
  ASSERT_EQ(mcvFilterSobel3x3u8(step.data(), out.data(), width, height), 0);
  // The window's weights 1, 2, 1 each meet a step of 100, which makes 400; the output is half of
  // that.
  EXPECT_EQ(out[1 * width + 2], 200);  // Gx = 400, Gy = 0.
  EXPECT_EQ(out[1 * width + 1], 0);
  EXPECT_EQ(out[1 * width + 5], 100) << "the last pixel is copied";

  std::vector<uint8_t> noise(23 * 11), median(23 * 11);
  fill_with_noise(noise, 4);
  ASSERT_EQ(mcvFilterMedian3x3u8(noise.data(), median.data(), 23, 11), 0);
  std::vector<uint8_t> eroded(noise.size()), dilated(noise.size()), scratch(noise.size());
  ASSERT_EQ(mcvFilterErode3x3u8(noise.data(), eroded.data(), scratch.data(), 23, 11), 0);
  ASSERT_EQ(mcvFilterDilate3x3u8(noise.data(), dilated.data(), scratch.data(), 23, 11), 0);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 23; ++x) {
      std::vector<uint8_t> window;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (x + dx >= 0 && x + dx < 23 && y + dy >= 0 && y + dy < 11) {
            window.push_back(noise[(y + dy) * 23 + x + dx]);
          }
        }
      }
      const int at = y * 23 + x;
      ASSERT_EQ(eroded[at], *std::min_element(window.begin(), window.end()));
      ASSERT_EQ(dilated[at], *std::max_element(window.begin(), window.end()));
      // The window is cut off at the plane's edge, so fewer than 9 samples marks a border pixel.
      // Median copies those, while erosion and dilation use the samples that remain.
      if (window.size() < 9) {
        ASSERT_EQ(median[at], noise[at]);
        continue;
      }
      std::nth_element(window.begin(), window.begin() + 4, window.end());
      ASSERT_EQ(median[at], window[4]) << x << "," << y;
    }
  }
  std::vector<uint8_t> two_rows(8), copied(8);
  fill_with_noise(two_rows, 9);
  // Two rows have no interior, so every pixel counts as border and is copied.
  ASSERT_EQ(mcvFilterMedian3x3u8(two_rows.data(), copied.data(), 4, 2), 0);
  EXPECT_EQ(copied, two_rows);
  EXPECT_EQ(mcvFilterErode3x3u8(noise.data(), eroded.data(), nullptr, 23, 11), kFilterNull);
  EXPECT_EQ(mcvFilterSobel3x3u8(noise.data(), out.data(), 1, 11), kFilterBadSize);
}

TEST(Filters, Threshold) {
  const std::vector<uint8_t> source = {99, 100, 101, 255};
  std::vector<uint8_t> out(4, 7);
  ASSERT_EQ(mcvFilterThresholdu8(source.data(), out.data(), 100, 2, 2, 2), 0);
  // The comparison is strict: 100 at threshold 100 gives 0, and 101 gives 255.
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 255, 255}));
  for (const auto& [threshold, extra, height, width] :
       {std::tuple{256u, 2, 2, 2}, {0xFFFFFFFFu, 2, 2, 2}, {1u, 1, 2, 2}, {1u, 2, 1, 2}}) {
    EXPECT_EQ(mcvFilterThresholdu8(source.data(), out.data(), threshold, extra, height, width),
              kFilterBadSize);
  }
  EXPECT_EQ(mcvFilterThresholdu8(nullptr, out.data(), 1, 2, 2, 2), kFilterNull);
}

TEST(Filters, FixedConvolutionsAccumulate) {
  // Weights carry 10 fraction bits, so 1024 stands for 1. The output starts at 5 to show that
  // results are added to it: at x 0 the columns 0 to 4 sum to 10, five rows make 50, and 55 is
  // expected.
  std::vector<int32_t> input(14 * 14), output(10 * 10, 5), kernel(25, 1024);
  for (int i = 0; i < 14 * 14; ++i) input[i] = i % 14;  // Column index.
  ASSERT_EQ(mcvConv_14_5_i32(input.data(), output.data(), kernel.data()), 0);
  // Each window sums 5 rows of columns x..x+4: 5 (5x + 10).
  for (int x = 0; x < 10; ++x) EXPECT_EQ(output[3 * 10 + x], 5 + 5 * (5 * x + 10));
  std::vector<int32_t> large(32 * 32, -2), sums(28 * 28), one(25);
  // Only the centre of the 5x5 kernel is set, with weight 3, so each -2 becomes -6. This also
  // covers the shift of negative sums.
  one[12] = 3 << 10;
  ASSERT_EQ(mcvConv_32_5_i32(large.data(), sums.data(), one.data()), 0);
  EXPECT_EQ(sums, std::vector<int32_t>(28 * 28, -6));
  EXPECT_EQ(mcvConv_32_5_i32(large.data(), nullptr, one.data()), kFilterNull);
}

}  // namespace
}  // namespace quarnel
