/*
 * Covers the cascade that classifies 18 x 13 windows: its square root, its loader, a run on one
 * window, the full search and the comparison of detections. The tests build a packed table with
 * pack and load it. For single windows they bind the cascade to integral images of a picture and
 * run it at a position, while the search takes the picture itself. Stumps and pictures are chosen
 * so that the sign of a stump's value can be worked out by hand. Images live in a memory manager,
 * whereas the cascade and the storage are released on their own.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "features/cascades/hid_cascade.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

// A packed table of 18 x 13 windows; each stage holds the given stumps.
struct Stump {
  // The votes a stump adds to its stage's sum: below when its value is under the threshold, above
  // otherwise.
  int64_t below, above;
  int32_t threshold;
  std::vector<std::array<int32_t, 5>> rects;  // weight, x, y, width, height.
};

// The header takes 7 bytes and a stage 12, for its stump count and threshold. A stump takes 24
// bytes plus 5 per rectangle. The broken table in the load test relies on these sizes.
std::vector<uint8_t> pack(const std::vector<std::pair<int64_t, std::vector<Stump>>>& stages) {
  std::vector<uint8_t> table;
  put<int32_t>(table, 0);
  table.push_back(uint8_t(stages.size()));
  table.push_back(18);
  table.push_back(13);
  for (const auto& [threshold, stumps] : stages) {
    put<int32_t>(table, int32_t(stumps.size()));
    put<int64_t>(table, threshold);
    for (const Stump& stump : stumps) {
      put(table, stump.below);
      put(table, stump.above);
      table.push_back(0);
      table.push_back(0xFF);
      put(table, stump.threshold);
      table.push_back(0);
      table.push_back(uint8_t(stump.rects.size()));
      // Rectangle fields take one byte, so a weight of -1 is stored as 0xFF and larger numbers
      // must fit a byte too.
      for (const auto& r : stump.rects)
        for (int32_t v : r) table.push_back(uint8_t(v));
    }
  }
  return table;
}

constexpr int64_t kOne = int64_t{1} << 40;
// Top half darker than the bottom half: the value of (-1 whole, 2 top) is negative there.
const Stump kDarkTop = {kOne, -kOne, 0, {{-1, 1, 1, 16, 10}, {2, 1, 1, 16, 5}}};
// Both votes are equal, so this stump adds the same amount whatever the picture. Its third
// rectangle is what sets its stage apart from one with pairs alone.
const Stump kThree = {kOne, kOne, 0, {{-1, 0, 0, 18, 12}, {2, 0, 0, 9, 6}, {2, 9, 6, 9, 6}}};

TEST(HidSqrt64, ExactAndOneShortAtTheTop) {
  // The low word comes first, so (0, 1) means 2^32.
  EXPECT_EQ(qmfb_qfSqrt64(0, 1), 65536u);
  EXPECT_EQ(qmfb_qfSqrt64(10000, 0), 100u);
  // The true root is about 20595935.7, so the result is cut off, not rounded.
  EXPECT_EQ(qmfb_qfSqrt64(123456789, 98765), 20595935u);
  // The input is 2^62 - 1, whose whole root is 2^31 - 1. The expected result is one less.
  EXPECT_EQ(qmfb_qfSqrt64(0xFFFFFFFF, 0x3FFFFFFF), (1u << 31) - 2);
}

TEST(HidCascade, LoadsBindsAndReleases) {
  const std::vector<uint8_t> table = pack({{0, {kDarkTop}}, {0, {kDarkTop, kThree}}});
  HidCascade* cascade = qmfb_LoadHidCascade(nullptr, table.data());
  ASSERT_NE(cascade, nullptr);
  EXPECT_EQ(cascade->stageCount, 2);
  EXPECT_EQ(cascade->windowWidth, 18);
  EXPECT_EQ(cascade->stages[0].twoRectsOnly, 1);
  EXPECT_EQ(cascade->stages[1].twoRectsOnly, 0);
  EXPECT_EQ(cascade->stages[1].classifiers[1].alpha[0], kOne);
  EXPECT_EQ(cascade->stages[0].classifiers[0].feature->rects[1].height, 5);
  std::vector<uint8_t> broken = table;
  // Skips the header, the first stage's 12 bytes and 23 bytes of its first stump to reach the
  // rectangle count.
  broken[7 + 12 + 23] = 4;  // Four rectangles.
  EXPECT_EQ(qmfb_LoadHidCascade(nullptr, broken.data()), nullptr);

  QfMemManager* manager = STOLVO_qfCreateMemManager(1 << 16, nullptr);
  QfImage* image = qfCreateImage(30, 20, kDepth8u, 1, manager);
  // In the window at row 0, the top rectangle covers rows 1 to 5, all dark, and rows 6 to 10 are
  // bright. The value is 2 * 1600 - 17600 = -14400, so the stump votes kOne.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) image->imageData[y * image->widthStep + x] = y < 6 ? 20 : 200;
  // Integral images need one more column and row than their source, for the leading zeros.
  QfImage* sum = qfCreateImage(31, 21, kDepth32s, 1, manager);
  QfImage* square = qfCreateImage(31, 21, kDepth32s, 1, manager);
  qfIntegral(image, sum, square);
  qmfb_qfSetImagesForHidHaarClassifierCascade(cascade, sum, square, 0, 1.0);
  // The area leaves out a border of one pixel on all sides of the 18 x 13 window.
  EXPECT_EQ(cascade->area, 16 * 11);
  EXPECT_EQ(qmfb_qfRunHidHaarClassifierCascade(cascade, 0, 0, 0), 1);
  for (int32_t start : {0, 2})  // Flat: no variance, even with no stage left to run.
    EXPECT_EQ(qmfb_qfRunHidHaarClassifierCascade(cascade, 0, 7, start), -1) << start;
  // A start past the last stage passes a window that has variance, as no stage is left to refuse
  // it.
  EXPECT_EQ(qmfb_qfRunHidHaarClassifierCascade(cascade, 0, 0, 5), 1);
  // Bright above dark: the first stage fails.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) image->imageData[y * image->widthStep + x] = y < 6 ? 200 : 20;
  // Refilling the same images is enough: the cascade stays bound to them and sees the new sums
  // without another set call.
  qfIntegral(image, sum, square);
  EXPECT_EQ(qmfb_qfRunHidHaarClassifierCascade(cascade, 0, 0, 0), 0);
  STOLVO_qfDestroyMemManager(&manager);
  qmfb_qfReleaseHidHaarClassifierCascade(&cascade, nullptr);
  EXPECT_EQ(cascade, nullptr);
  // This cascade sits on the stack and did not come from the loader. Release must neither free it
  // nor clear the pointer.
  HidCascade fake{};
  HidCascade* stranger = &fake;
  qmfb_qfReleaseHidHaarClassifierCascade(&stranger, nullptr);
  EXPECT_EQ(stranger, &fake);
}

TEST(HidDetect, FlatImagesTinyImagesAndDepthCandidates) {
  const std::vector<uint8_t> table = pack({{0, {kDarkTop}}, {0, {kDarkTop}}, {0, {kDarkTop}}});
  HidCascade* cascade = qmfb_LoadHidCascade(nullptr, table.data());
  QfMemManager* manager = STOLVO_qfCreateMemManager(1 << 16, nullptr);
  QfMemStorage* storage = qfCreateMemStorage(0, nullptr);
  QfImage* tiny = qfCreateImage(20, 15, kDepth8u, 1, manager);
  // Starts nonzero so that the 0 checked below proves the call wrote it, even though it returned
  // null.
  int32_t found = 7;
  EXPECT_EQ(qmfb_qfHaarDetectObjects(nullptr, tiny, nullptr, cascade, storage, nullptr, 1.3,
                                     kHidModeNose, &found, nullptr, nullptr, 0),
            nullptr);
  EXPECT_EQ(found, 0);
  QfImage* flat = qfCreateImage(40, 30, kDepth8u, 1, manager);
  std::memset(flat->imageData, 90, size_t(flat->widthStep) * 30);
  QfSeq* nose = qmfb_qfHaarDetectObjects(nullptr, flat, nullptr, cascade, storage, nullptr, 1.3,
                                         kHidModeNose, &found, nullptr, nullptr, 0);
  ASSERT_NE(nose, nullptr);
  // found stays 0 although the sequence has entries, so candidates from the depth map are not
  // counted as hits. Mouth mode adds none on the same image.
  EXPECT_EQ(found, 0);
  EXPECT_GT(nose->total, 0);  // From the depth map.
  EXPECT_EQ(cascade->stageCount, 3);
  QfSeq* mouth = qmfb_qfHaarDetectObjects(nullptr, flat, nullptr, cascade, storage, nullptr, 1.3,
                                          kHidModeMouth, &found, nullptr, nullptr, 0);
  ASSERT_NE(mouth, nullptr);
  EXPECT_EQ(mouth->total, 0);
  // A dark band over a bright one is found, and its windows merge.
  QfImage* scene = qfCreateImage(40, 30, kDepth8u, 1, manager);
  // A window at row 8 has its top rectangle on rows 9 to 13, all dark, and the rest on bright
  // rows, so all three stages pass.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      scene->imageData[y * scene->widthStep + x] = (y >= 8 && y < 14) ? 20 : 200;
  QfSeq* hits = qmfb_qfHaarDetectObjects(nullptr, scene, nullptr, cascade, storage, nullptr, 1.3,
                                         kHidModeMouth, &found, nullptr, nullptr, 0);
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(found, 1);
  ASSERT_GE(hits->total, 1);
  EXPECT_EQ(qmfb_qfHaarDetectObjects(nullptr, scene, nullptr, cascade, storage, nullptr, 1.3, 7,
                                     &found, nullptr, nullptr, 0),
            nullptr);
  qfReleaseMemStorage(&storage, nullptr);
  STOLVO_qfDestroyMemManager(&manager);
  qmfb_qfReleaseHidHaarClassifierCascade(&cascade, nullptr);
}

TEST(HidDetect, EqualRectsByPositionAndWidth) {
  const HidDetection a = {0, 100, 100, 30, 20, 1, 0};
  struct Case {
    HidDetection b;
    int32_t equal;
  };
  // An offset of 6 in x and y still matches and 7 does not; a width of 36 matches 30 and 37 does
  // not. The height is ignored, as 5 against 20 shows.
  for (const Case& c : {Case{{0, 106, 94, 36, 5, 1, 0}, 1}, Case{{0, 107, 100, 30, 20, 1, 0}, 0},
                        Case{{0, 100, 100, 37, 20, 1, 0}, 0}})
    EXPECT_EQ(qmfb_qfIsEqualRect(&a, &c.b, nullptr), c.equal);
}

}  // namespace
}  // namespace quarnel
