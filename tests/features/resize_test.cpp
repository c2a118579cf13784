/*
 * Tests image resizing and the constant tables of the base code. Small cases with known results
 * cover nearest and bilinear sampling through qfResize, and direct kernel calls cover sizes that
 * must be refused. A randomized test then compares the nearest kernel with a plain index formula
 * over many sizes, steps and element widths. The images of the fixture tests come from one arena
 * per test, while the randomized test uses plain vectors so that it can choose the row steps
 * itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "features/base/stolvo.h"
#include "features/corners.h"

namespace quarnel {
namespace {

// Test images are allocated from manager_ and freed together when the fixture goes, so no test
// releases one itself.
class Arena : public ::testing::Test {
 protected:
  ~Arena() override { STOLVO_qfDestroyMemManager(&manager_); }
  QfImage* image(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                 std::vector<uint8_t> bytes = {}) {
    QfImage* made = qfCreateImage(width, height, depth, channels, manager_);
    // Bytes in a packed row: the low byte of depth holds the bits per channel. The input list has
    // no padding, while the image may have some, hence the two different row lengths below.
    const int32_t row = width * channels * int32_t(depth & 0xFF) / 8;
    for (size_t i = 0; i < bytes.size(); ++i)
      made->imageData[int32_t(i) / row * made->widthStep + int32_t(i) % row] = bytes[i];
    return made;
  }
  QfMemManager* manager_ = STOLVO_qfCreateMemManager(1 << 16, nullptr);
};

using Resize = Arena;

TEST_F(Resize, NearestPicksTheNearestColumns) {
  struct Case {
    int32_t from, to;
    std::vector<uint8_t> expected;
  };
  // The source position is i * from / to, rounded to the nearest column with halves going down.
  // For 3 to 2, column 1 falls on 1.5 and takes 1; for 2 to 4 it falls on 0.5 and takes 0.
  for (const Case& c :
       {Case{4, 2, {0, 2}}, Case{2, 4, {0, 0, 1, 1}}, Case{3, 2, {0, 1}}, Case{3, 3, {0, 1, 2}}}) {
    std::vector<uint8_t> columns(static_cast<size_t>(c.from));
    for (int32_t i = 0; i < c.from; ++i) columns[size_t(i)] = uint8_t(i);
    QfImage* src = image(c.from, 1, kDepth8u, 1, columns);
    QfImage* dst = image(c.to, 1, kDepth8u, 1);
    qfResize(nullptr, src, dst, 0);
    for (int32_t i = 0; i < c.to; ++i) EXPECT_EQ(dst->imageData[i], c.expected[size_t(i)]);
  }
  // Whole 12-byte pixels of a 3-channel float image.
  QfImage* floats = image(2, 1, kDepth32f, 3);
  for (int32_t i = 0; i < 6; ++i) reinterpret_cast<float*>(floats->imageData)[i] = float(i);
  QfImage* wide = image(4, 1, kDepth32f, 3);
  qfResize(nullptr, floats, wide, 0);
  // Target pixels 0 and 1 copy source pixel 0, and 2 and 3 copy pixel 1. Float 5 is thus the last
  // channel of pixel 0, and float 8 that of pixel 1.
  EXPECT_EQ(reinterpret_cast<float*>(wide->imageData)[5], 2.0f);
  EXPECT_EQ(reinterpret_cast<float*>(wide->imageData)[8], 5.0f);
}

TEST_F(Resize, BilinearWeightsAndEdges) {
  QfImage* pair = image(2, 1, kDepth8u, 1, {10, 20});
  QfImage* four = image(4, 1, kDepth8u, 1);
  qfResize(nullptr, pair, four, 1);
  // Positions are i / 2, with no half-pixel shift: 0, 0.5, 1 and 1.5. The last lies beyond the
  // final pixel and repeats it.
  const uint8_t expected[4] = {10, 15, 20, 20};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(four->imageData[i], expected[i]);

  QfImage* check = image(2, 2, kDepth8u, 1, {0, 255, 255, 0});
  QfImage* three = image(3, 3, kDepth8u, 1);
  qfResize(nullptr, check, three, 1);
  const auto at = [&](int32_t x, int32_t y) { return three->imageData[y * three->widthStep + x]; };
  // alpha = beta = 171: top = 171 x 255, bottom = 255 x 256 - 171 x 255.
  const int32_t top = 171 * 255, bottom = (255 << 8) - 171 * 255;
  // With top 43605 and bottom 21675 the sum is 7445618, and shifting by 16 gives 113. The added
  // 32768 rounds to nearest.
  EXPECT_EQ(at(1, 1), ((top << 8) + 171 * (bottom - top) + 32768) >> 16);
  // Row 2 maps to 1.33, past the last source row, so it takes that row's value unblended.
  EXPECT_EQ(at(0, 2), 255);
  EXPECT_EQ(at(2, 0), 255);

  std::vector<uint8_t> rgb(5 * 3 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
  QfImage* src = image(5, 3, kDepth8u, 3, rgb);
  QfImage* same = image(5, 3, kDepth8u, 3);
  // At equal sizes all fractions are zero, so bilinear must give an exact copy. Just the 15 pixel
  // bytes of a row are compared, not its padding.
  qfResize(nullptr, src, same, 1);
  for (int32_t y = 0; y < 3; ++y)
    EXPECT_EQ(
        std::memcmp(src->imageData + y * src->widthStep, same->imageData + y * same->widthStep, 15),
        0);

  // Sizes that no column table can hold, or no pixels at all, write nothing.
  uint8_t in[4] = {1, 2, 3, 4}, out[8] = {};
  for (const int32_t columns : {(1 << 30) + 1, 0, -4}) {
    iqfResize_NN_8u_C1R(in, 4, 4, 1, out, 8, columns, 1, 1, nullptr);
    iqfResize_Bilinear_8u_C1R(in, 4, 4, 1, out, 8, columns, 1, nullptr);
    EXPECT_EQ(out[0], 0) << columns;
  }

  QfImage* shorts = image(2, 2, kDepth16s, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  QfImage* shorts_out = image(3, 3, kDepth16s, 1);
  // Bilinear leaves 16-bit images alone. The first source byte is 1, so a copied pixel would show
  // against the untouched 0.
  qfResize(nullptr, shorts, shorts_out, 1);
  EXPECT_EQ(shorts_out->imageData[0], 0);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

TEST(BaseTables, HoldTheirFormulas) {
  EXPECT_EQ(qfLogTab[0], 0);
  // Entry i holds the logarithm of i + 1, so index 0 gives 0 and no entry needs the logarithm of
  // zero.
  EXPECT_EQ(qfLogTab[1], 726817);     // ln 2 in Q20.
  EXPECT_EQ(qfLogTab[100], 4839304);  // ln 101.
  EXPECT_EQ(qfLogTab[255], 5814539);  // ln 256.
  EXPECT_EQ(iqmfb_qf8x32fSqrTab[255], 65025);
  // 8-bit unsigned and signed, 16-bit signed, float, double and signed 64-bit depths.
  EXPECT_EQ(iqmfb_qfDepthToType[8 >> 2], 0);
  // The index is the bit count divided by 4, plus one for signed integers, so 8-bit depths use
  // entries 2 and 3.
  EXPECT_EQ(iqmfb_qfDepthToType[(8 >> 2) + 1], 1);
  EXPECT_EQ(iqmfb_qfDepthToType[(16 >> 2) + 1], 2);
  EXPECT_EQ(iqmfb_qfDepthToType[16 >> 2], 255);  // No unsigned 16-bit code.
  EXPECT_EQ(iqmfb_qfDepthToType[32 >> 2], 4);
  EXPECT_EQ(iqmfb_qfDepthToType[(64 >> 2) + 1], 6);
  // The index is (channels - 1) * 8 + type. Type 7 does not exist and has size 0.
  EXPECT_EQ(iqmfb_qfPixSize[3 * 8 + 4], 16);  // Four float channels.
  EXPECT_EQ(iqmfb_qfPixSize[2 * 8 + 7], 0);
}

// The nearest resize's index rule as it was written before it became base's NearestWalk.
int32_t plain_nearest_index(int32_t i, int32_t from, int32_t to) {
  // Adding to - 1 before dividing by 2 * to rounds to nearest with halves down. The 64-bit
  // products keep large sizes from overflowing.
  int32_t index =
      static_cast<int32_t>((int64_t{to} - 1 + 2 * int64_t{i} * from) / (2 * int64_t{to}));
  // Rounding can reach from itself, never more: with 1 to 4, i = 3 gives 9 / 8 = 1, which goes
  // back to 0. One step down is therefore enough.
  if (index > from - 1) --index;
  return index;
}

TEST(ResizeOracle, NearestMatchesThePlainIndexRuleForEveryElementSize) {
  // The fixed seed makes the sequence the same on each run, so the trial number printed on failure
  // is enough to find the case again.
  std::mt19937 random(20);
  for (int trial = 0; trial < 300; ++trial) {
    const int32_t element = 1 + static_cast<int32_t>(random() % 8);
    const auto size = [&] { return 1 + static_cast<int32_t>(random() % 60); };
    const int32_t src_width = size(), src_height = size(), dst_width = size(), dst_height = size();
    // Up to four spare bytes per row catch code that takes the step for width * element.
    const int32_t src_step = src_width * element + static_cast<int32_t>(random() % 5);
    const int32_t dst_step = dst_width * element + static_cast<int32_t>(random() % 5);
    std::vector<uint8_t> src(static_cast<size_t>(src_step) * src_height);
    for (uint8_t& byte : src) byte = static_cast<uint8_t>(random());
    // Both buffers start filled with 3 and are compared whole, so a write into the padding between
    // target rows fails the test too.
    std::vector<uint8_t> now(static_cast<size_t>(dst_step) * dst_height, 3), before = now;
    iqfResize_NN_8u_C1R(src.data(), src_step, src_width, src_height, now.data(), dst_step,
                        dst_width, dst_height, element, nullptr);
    for (int32_t y = 0; y < dst_height; ++y) {
      for (int32_t x = 0; x < dst_width; ++x) {
        std::memcpy(&before[y * dst_step + x * element],
                    &src[plain_nearest_index(y, src_height, dst_height) * src_step +
                         plain_nearest_index(x, src_width, dst_width) * element],
                    element);
      }
    }
    ASSERT_EQ(now, before) << trial;
  }
}

}  // namespace
}  // namespace quarnel
