/*
 * Exercises the gray-image base routines: erosion and dilation, the elements and strip filters
 * behind them, thresholding, region copies and integral images. Most tests put a few pixels in a
 * small image, run one routine and compare with values worked out by hand. The strip tests work on
 * raw buffers and a filter state, which must be set up first and freed last. There the size
 * argument goes in as rows supplied and comes back as rows produced, so it is set again before the
 * next call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "features/base/stolvo.h"

namespace quarnel {
namespace {

// An 8-bit gray image from rows of values, in its own arena.
class Gray {
 public:
  // Values come row by row without padding. An empty list leaves the pixels as qfCreateImage made
  // them.
  Gray(int32_t width, int32_t height, std::vector<uint8_t> values = {})
      : manager_(STOLVO_qfCreateMemManager(1 << 16, nullptr)),
        image_(qfCreateImage(width, height, kDepth8u, 1, manager_)) {
    for (size_t i = 0; i < values.size(); ++i)
      at(int32_t(i) % width, int32_t(i) / width) = values[i];
  }
  // Destroying the manager also frees the image, so pointers from image() end with this object. A
  // copy of a Gray would destroy the same manager again.
  ~Gray() { STOLVO_qfDestroyMemManager(&manager_); }
  uint8_t& at(int32_t x, int32_t y) { return image_->imageData[y * image_->widthStep + x]; }
  QfImage* image() { return image_; }
  QfMemManager* manager() { return manager_; }

 private:
  // Must stay declared before image_, because members are set up in this order and the image is
  // allocated from the manager.
  QfMemManager* manager_;
  QfImage* image_;
};

TEST(Erode, ColumnElementSpreadsDarkPixelsVertically) {
  Gray gray(5, 5, {9, 9, 9, 9, 9, 9, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 5, 9, 9, 9, 9, 9, 9});
  QfStructuringElement* column =
      STOLVO_qfCreateStructuringElementEx(nullptr, 1, 3, 0, 1, 0, nullptr);
  ASSERT_NE(column, nullptr);
  // Source and target are the same image. Reading rows already overwritten would carry the 1 from
  // row 1 past row 2, which the expected values rule out.
  STOLVO_qfErode(nullptr, gray.image(), gray.image(), column, 1);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      const int32_t expected = (x == 1 && y <= 2) ? 1 : (x == 3 && y >= 2) ? 5 : 9;
      EXPECT_EQ(gray.at(x, y), expected) << x << "," << y;
    }
  }
  Gray spot(1, 7, {9, 9, 9, 1, 9, 9, 9});
  // Two passes of a three-row column spread the dark pixel two rows each way, from row 3 to rows 1
  // through 5.
  STOLVO_qfErode(nullptr, spot.image(), spot.image(), column, 2);
  const uint8_t twice[7] = {9, 1, 1, 1, 1, 1, 9};
  for (int32_t y = 0; y < 7; ++y) EXPECT_EQ(spot.at(0, y), twice[y]);
  STOLVO_qfReleaseStructuringElement(&column, nullptr);
  EXPECT_EQ(column, nullptr);
}

TEST(Erode, DefaultCrossAndSinglePixel) {
  Gray one(1, 1, {42});
  // Pixels outside the image take no part: a zero border would turn 42 into 0.
  STOLVO_qfErode(nullptr, one.image(), one.image(), nullptr, 1);
  EXPECT_EQ(one.at(0, 0), 42);
  Gray diagonal(3, 3, {0, 9, 9, 9, 5, 9, 9, 9, 9});
  Gray target(3, 3);
  QfStructuringElement* cross =
      STOLVO_qfCreateStructuringElementEx(nullptr, 3, 3, 1, 1, 1, nullptr);
  STOLVO_qfErode(nullptr, diagonal.image(), target.image(), cross, 1);
  // The 0 lies diagonal to the centre, and the cross leaves corners out. Pixel (0, 1) has it
  // directly above and turns 0.
  EXPECT_EQ(target.at(1, 1), 5);
  EXPECT_EQ(target.at(0, 1), 0);
  // A null element means the full 3 x 3 square, so the diagonal 0 now reaches the centre.
  STOLVO_qfErode(nullptr, diagonal.image(), target.image(), nullptr, 1);
  EXPECT_EQ(target.at(1, 1), 0);
  EXPECT_EQ(target.at(2, 2), 5);
  qfDilate(nullptr, diagonal.image(), target.image(), nullptr, 1);
  EXPECT_EQ(target.at(0, 0), 9);
  // Mismatched images are left alone.
  Gray other(4, 3);
  STOLVO_qfErode(nullptr, diagonal.image(), other.image(), nullptr, 1);
  EXPECT_EQ(other.at(0, 0), 0);
  EXPECT_EQ(other.at(1, 0), 0);
  STOLVO_qfReleaseStructuringElement(&cross, nullptr);
}

TEST(StructuringElement, ShapesAndRefusals) {
  // Refused because the anchor column 1 lies outside an element one column wide. The next two fail
  // on an unknown shape and on zero width.
  EXPECT_EQ(STOLVO_qfCreateStructuringElementEx(nullptr, 1, 3, 1, 0, 0, nullptr), nullptr);
  EXPECT_EQ(STOLVO_qfCreateStructuringElementEx(nullptr, 3, 3, 1, 1, 3, nullptr), nullptr);
  EXPECT_EQ(STOLVO_qfCreateStructuringElementEx(nullptr, 0, 3, 0, 0, 0, nullptr), nullptr);
  struct Case {
    int32_t size;
    // First and last member column of each row, both inclusive.
    std::vector<std::pair<int32_t, int32_t>> spans;
  };
  // The tip sits at column size / 2, so in the even size it is right of the middle.
  for (const Case& c : {Case{5, {{2, 2}, {1, 3}, {0, 4}, {1, 3}, {2, 2}}},
                        Case{4, {{2, 2}, {0, 3}, {0, 3}, {2, 2}}}}) {
    QfStructuringElement* ellipse =
        STOLVO_qfCreateStructuringElementEx(nullptr, c.size, c.size, 0, 0, 2, nullptr);
    ASSERT_NE(ellipse, nullptr);
    // The ellipse is asked for as 2 but stored as 100, the code the mask filter below gets
    // together with its members table.
    EXPECT_EQ(ellipse->shape, 100);
    for (int32_t y = 0; y < c.size; ++y)
      for (int32_t x = 0; x < c.size; ++x)
        EXPECT_EQ(ellipse->values[y * c.size + x] != 0,
                  x >= c.spans[y].first && x <= c.spans[y].second)
            << c.size << ": " << x << "," << y;
    STOLVO_qfReleaseStructuringElement(&ellipse, nullptr);
  }
}

TEST(MaskKernels, MinimumAndMaximumOverMembersOnly) {
  const int32_t members[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
  QfFilterState* state = nullptr;
  iqfMorphologyInitAlloc(nullptr, 3, kFilterData8u, 1, 3, 3, 1, 1, 100, members, &state);
  ASSERT_NE(state, nullptr);
  const uint8_t src[9] = {0, 9, 9, 9, 5, 9, 9, 9, 200};
  uint8_t dst[9];
  QfSize size = {3, 3};
  iqfErodeStrip_8u_C1R(src, 3, dst, 3, &size, state, kStripWhole);
  EXPECT_EQ(size.height, 3);
  EXPECT_EQ(dst[4], 5);  // The diagonal 0 is no member.
  // The strip call writes the row count back into size, so it is filled in again before the state
  // is reused.
  size = {3, 3};
  iqfDilateStrip_8u_C1R(src, 3, dst, 3, &size, state, kStripWhole);
  // The 200 is diagonal to the centre and no member either, so the maximum there is 9.
  EXPECT_EQ(dst[4], 9);
  EXPECT_EQ(dst[8], 200);
  iqfMorphologyFree(&state, nullptr);
  iqfMorphologyInitAlloc(nullptr, 3, kFilterData8u, 1, 3, 3, 1, 1, 100, nullptr, &state);
  EXPECT_EQ(state, nullptr);
}

TEST(StripKernels, StripsMatchTheWholeImage) {
  std::vector<uint8_t> src(8 * 9);
  // The multiplier and the prime modulus give all 72 pixels different values, so a shifted row or
  // column shows.
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 37 + 11) % 251);
  QfFilterState* state = nullptr;
  STOLVO_iqfFilterInitAlloc(nullptr, 8, kFilterData8u, 1, 3, 4, 1, 2, nullptr, 0, &state);
  ASSERT_NE(state, nullptr);
  std::vector<uint8_t> whole(src.size()), strips(src.size());
  QfSize size = {8, 9};
  iqfErodeStrip_Rect_8u_C1R(src.data(), 8, whole.data(), 8, &size, state, kStripWhole);
  EXPECT_EQ(size.height, 9);
  const int32_t heights[3] = {3, 4, 2};
  const int32_t stages[3] = {kStripFirst, kStripMiddle, kStripLast};
  // With height 4 and anchor row 2, an output row needs two rows above and one below. Three rows
  // in thus give 2 out, the middle strip gives 4, and the last gives 3, as nothing below it is
  // awaited. That makes 9.
  const int32_t produced[3] = {3 + 2 - 4 + 1, 4, 2 + 4 - 1 - 2};
  int32_t in = 0, out = 0;
  for (int32_t i = 0; i < 3; ++i) {
    size = {8, heights[i]};
    // Input and output advance separately because output lags one row behind. The state carries
    // the rows in between, so the strips must arrive in order.
    iqfErodeStrip_Rect_8u_C1R(src.data() + in * 8, 8, strips.data() + out * 8, 8, &size, state,
                              stages[i]);
    EXPECT_EQ(size.height, produced[i]);
    in += heights[i];
    out += size.height;
  }
  EXPECT_EQ(out, 9);
  EXPECT_EQ(strips, whole);
  STOLVO_iqfFilterFree(&state, nullptr);
  STOLVO_iqfFilterInitAlloc(nullptr, 8, 2, 1, 3, 3, 1, 1, nullptr, 0, &state);
  EXPECT_EQ(state, nullptr);
}

TEST(Threshold, AboveBecomesMaxval) {
  Gray gray(3, 1, {100, 101, 0});
  // A pixel equal to the threshold becomes 0; it has to be greater to get the maximum.
  qfThreshold(gray.image(), gray.image(), 100, 255);
  EXPECT_EQ(gray.at(0, 0), 0);
  EXPECT_EQ(gray.at(1, 0), 255);
  Gray all(2, 1, {0, 255});
  // A threshold of 65535 turns all pixels on, even 0, and the maximum 0x1F3 is cut to its low
  // byte.
  qfThreshold(all.image(), all.image(), 65535, 0x1F3);
  EXPECT_EQ(all.at(0, 0), 0xF3);
  EXPECT_EQ(all.at(1, 0), 0xF3);
}

TEST(ImageRoi, CopiesInsideAndRefusesOutside) {
  QfMemManager* manager = STOLVO_qfCreateMemManager(4096, nullptr);
  QfImage* rgb = qfCreateImage(6, 3, kDepth8u, 3, manager);
  for (int32_t i = 0; i < 18; ++i) rgb->imageData[rgb->widthStep + i] = uint8_t(i);
  // Right and bottom are inclusive here, so columns 2 to 4 give width 3, and the first byte copied
  // is 2 * 3 = 6.
  const Rect row = {2, 1, 4, 1};
  QfImage* part = STOLVO_qfGetImageROI(rgb, &row, manager);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->width, 3);
  EXPECT_EQ(part->height, 1);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(part->imageData[i], 6 + i);
  // Column 6 is one past the last, and the whole request is refused, not clipped.
  const Rect outside = {4, 0, 6, 1};
  EXPECT_EQ(STOLVO_qfGetImageROI(rgb, &outside, manager), nullptr);
  STOLVO_qfDestroyMemManager(&manager);
}

TEST(Integral, SumsSquaresAndWrongSizes) {
  Gray gray(2, 2, {1, 2, 3, 4});
  QfImage* sum = qfCreateImage(3, 3, kDepth32s, 1, gray.manager());
  QfImage* squares = qfCreateImage(3, 3, kDepth32s, 1, gray.manager());
  QfImage* wrong = qfCreateImage(3, 2, kDepth32s, 1, gray.manager());
  // Fills all 3 * 2 * 4 bytes with a marker, so that a write to the wrongly sized target would
  // show.
  std::memset(wrong->imageData, 0x5A, 24);
  qfIntegral(gray.image(), sum, squares);
  qfIntegral(gray.image(), wrong, nullptr);
  const int32_t sums[9] = {0, 0, 0, 0, 1, 3, 0, 4, 10};
  const int32_t square_sums[9] = {0, 0, 0, 0, 1, 5, 0, 10, 30};
  for (int32_t i = 0; i < 9; ++i) {
    // widthStep counts bytes, so the row offset is added before the cast to 32-bit values.
    EXPECT_EQ(reinterpret_cast<int32_t*>(sum->imageData + (i / 3) * sum->widthStep)[i % 3],
              sums[i]);
    EXPECT_EQ(reinterpret_cast<int32_t*>(squares->imageData + (i / 3) * squares->widthStep)[i % 3],
              square_sums[i]);
  }
  EXPECT_EQ(wrong->imageData[0], 0x5A);
}

}  // namespace
}  // namespace quarnel
