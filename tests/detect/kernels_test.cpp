/*
 * Checks the detector's integral image builders and integer square roots against results that can
 * be worked out by hand. Some calls take bare pointers and others a QfImage that points at the
 * test's own buffer. Several buffers start with a marker value, so a skipped cell can be told from
 * a written one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "detect/integral.h"
#include "detect/square_root.h"

namespace quarnel {
namespace {

// Step is in bytes, not entries: a row of 512 16-bit sums passes 1024. The header only points at
// data, which must outlive it.
QfImage header(int width, int height, uint32_t depth, int step, void* data) {
  return {28, width, height, depth, 1, step, static_cast<uint8_t*>(data)};
}

TEST(DetectIntegral, SixteenBitSumsWrapButSmallBoxesStayExact) {
  const int width = 320, height = 240;
  std::vector<uint8_t> white(width * height, 255);
  std::vector<uint16_t> sums(512 * (height + 3), 0xAAAA);
  std::vector<uint32_t> squares(512 * (height + 3), 0xAAAAAAAA);
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(white.data(), width, sums.data(), 1024,
                                                squares.data(), 2048, width, height);
  // 320 x 240 x 255 = 19584000, which leaves 54272 modulo 65536. The squares wrap too: 4993920000
  // less 2^32 is 698952704.
  EXPECT_EQ(sums[height * 512 + width], 19584000 % 65536);
  EXPECT_EQ(squares[height * 512 + width], static_cast<uint32_t>(19584000ull * 255));
  const int x = 101, y = 77;
  // The corners are promoted to int, so the cast brings the result back modulo 65536. That is the
  // true sum, here 4 x 255 = 1020, as long as a box totals less than 65536.
  const auto box = static_cast<uint16_t>(sums[(y + 2) * 512 + x + 2] + sums[y * 512 + x] -
                                         sums[y * 512 + x + 2] - sums[(y + 2) * 512 + x]);
  EXPECT_EQ(box, 1020);
  // The tracker's builder gives the same integrals, and row 0 and column 0 are zero.
  std::vector<uint16_t> tracker_sums(sums.size());
  std::vector<uint32_t> tracker_squares(squares.size());
  iqfIntegralImage_8u16u_32s_C1R_SPARSE_FT(white.data(), width, tracker_sums.data(), 1024,
                                           tracker_squares.data(), 2048, width, height);
  for (int r = 0; r <= height; ++r) {
    EXPECT_EQ(sums[r * 512], 0);
    EXPECT_EQ(std::memcmp(&sums[r * 512], &tracker_sums[r * 512], 2 * (width + 1)), 0);
    EXPECT_EQ(std::memcmp(&squares[r * 512], &tracker_squares[r * 512], 4 * (width + 1)), 0);
  }
}

TEST(DetectIntegral, OnePixelAndHalvedPixels) {
  const uint8_t pixel = 201;
  uint16_t sums[2 * 5] = {};
  uint32_t squares[2 * 5] = {};
  // Pixels are halved before they are summed or squared: 201 >> 1 = 100, and 100 x 100 = 10000.
  iqfIntegralImage_8u16u_32s_C1R_FT(&pixel, 1, sums, 4, squares, 8, 1, 1);
  EXPECT_EQ(sums[0] + sums[1] + sums[2], 0);
  EXPECT_EQ(sums[3], 100);
  EXPECT_EQ(squares[3], 10000u);
}

TEST(DetectIntegral, CellMeansLeaveTheirTailAlone) {
  uint8_t image[16];
  for (int i = 0; i < 16; ++i) image[i] = static_cast<uint8_t>(10 * i);
  uint16_t sums[512 * 7] = {};
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(image, 4, sums, 1024, nullptr, 0, 4, 4);
  uint8_t out[16];
  std::memset(out, 7, sizeof(out));
  QfImage output = header(4, 4, kDepth8u, 4, out);
  QfImage sum_header = header(512, 5, kDepth16s, 1024, sums);
  fpqf_ComputeimgpyramidbasedonIntegral(&output, &sum_header, 4, 4, 1, 0, 0);
  // Each mean covers 2 x 2 pixels from its own place: (0 + 10 + 40 + 50) / 4 = 25. The last column
  // has no full box and becomes 0, and the last row keeps its 7s.
  const uint8_t expected[16] = {25, 35, 45, 0, 65, 75, 85, 0, 105, 115, 125, 0, 7, 7, 7, 7};
  EXPECT_EQ(std::memcmp(out, expected, 16), 0);
}

TEST(DetectIntegral, PlainIntegralChecksItsSizes) {
  uint8_t source[6] = {1, 2, 3, 4, 5, 6};
  int32_t sums[12], squares[12];
  std::memset(sums, 0x55, sizeof(sums));
  QfImage image = header(3, 2, kDepth8u, 3, source);
  // The sums need one more row and column than the source. At equal size the call writes nothing,
  // so the 0x55 bytes stay.
  QfImage same = header(3, 2, kDepth32s, 12, sums);
  fpqf_qfIntegral_smallrect(&image, &same, nullptr);
  EXPECT_EQ(sums[0], 0x55555555);
  QfImage sum = header(4, 3, kDepth32s, 16, sums);
  QfImage square = header(4, 3, kDepth32s, 16, squares);
  fpqf_qfIntegral_smallrect(&image, &sum, &square);
  EXPECT_EQ(sums[11], 21);
  EXPECT_EQ(sums[6], 3);
  EXPECT_EQ(squares[11], 91);
}

TEST(DetectSquareRoot, TableRootAndExactRoot) {
  struct Case {
    int32_t value;
    int32_t root;
  };
  // The table root is coarse for large values: 1706516100 is 41310 squared but gives 40960. Small
  // ones round down, 1000 to 31.
  for (const Case& c : {Case{-5, -1},
                        {0, 0},
                        {255, 15},
                        {256, 16},
                        {1000, 31},
                        {65536, 256},
                        {123456789, 11072},
                        {1706516100, 40960}})
    EXPECT_EQ(qfTableSqrt(c.value), c.root) << c.value;
  EXPECT_EQ(qfIntSqrt64(0, 1), 65536u);
  EXPECT_EQ(qfIntSqrt64(0xFFFFFFFF, 0), 65535u);
  const uint64_t big = (uint64_t{1} << 59) + 12345;
  const uint32_t root = qfIntSqrt64(static_cast<uint32_t>(big), static_cast<uint32_t>(big >> 32));
  // The two bounds together pin the root to the exact one rounded down.
  EXPECT_LE(uint64_t{root} * root, big);
  EXPECT_GT((uint64_t{root} + 1) * (root + 1), big);
  EXPECT_EQ(inverse_deviation(1706516100), 6553);
  EXPECT_EQ(inverse_deviation(0), 0);
}

}  // namespace
}  // namespace quarnel
