/*
 * Tests the eye locator from its cascade table up to the public engine calls. A hand-made table
 * that fires on windows with a dark top half stands for real training data, so hits and misses can
 * be foreseen from the drawn pixels. The engine is created from such a table, given an image and a
 * list of face rectangles, and answers with two eyes for each face, falling back to other means
 * when the cascade finds none. Pool tests compare the largest free block before and after to show
 * that memory goes back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "features/eye/lut_cascade.h"
#include "quarnel/features.h"
#include "quarnel/memory.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

// One stage of one type-2 feature over the whole window (top half minus bottom half): windows
// whose top is darker than their bottom fall in the low bins, which answer 1; others answer -1.
std::vector<uint8_t> dark_top_table(int32_t stages = 1, int32_t threshold = 1) {
  std::vector<uint8_t> table;
  // Four words, 16 bytes, come before the first stage. The tests that damage a table count their
  // offsets from there.
  for (int32_t v : {0, stages, 20, 20}) put(table, v);
  for (int32_t s = 0; s < stages; ++s) {
    put<int32_t>(table, 1);
    // One count for each feature type, starting at index 0 for type 1, so t == 1 is type 2. The
    // counts must add up to the number of features written just before.
    for (int32_t t = 0; t < kLutTypes; ++t) put<int32_t>(table, t == 1 ? 1 : 0);
    // A stage of one feature sums to 1 or -1, so a threshold of 1 passes on a low bin, while 100
    // can never be reached.
    put<int32_t>(table, threshold);  // T: what the sum must reach.
    // Two rectangles of four bytes each: the whole 20 x 20 window, then its top half.
    for (uint8_t b : {0, 0, 20, 20, 0, 0, 20, 10}) table.push_back(b);
    for (int32_t bin = 0; bin < kLutBins; ++bin) put<int32_t>(table, bin < 24 ? 1 : -1);
    put<int32_t>(table, 8192);     // a: c = 0.
    put<int32_t>(table, 1 << 21);  // b: bin = value x f >> 14, rounded.
  }
  return table;
}

QfImage* gray_image(int32_t width, int32_t height, uint8_t value) {
  QfImage* image = STOLVO_ecl_qfCreateImage(width, height, kDepth8u, 1, nullptr);
  // Rows are filled by widthStep, so the padding gets the same value.
  std::memset(image->imageData, value, size_t(image->widthStep) * size_t(height));
  return image;
}

TEST(LutCascade, LoadsScalesAndRefusesBadTables) {
  const std::vector<uint8_t> table = dark_top_table(2);
  LutCascade* cascade = STOLVO_ecl_LoadLUTHidCascade(nullptr, table.data(), 3, 1);
  ASSERT_NE(cascade, nullptr);
  EXPECT_EQ(cascade->stageCount, 2);
  EXPECT_EQ(cascade->areaTable[0], 36 * 36);
  EXPECT_EQ(cascade->areaTable[1], 31 * 31);
  EXPECT_EQ(cascade->areaTable[2], 27 * 27);
  EXPECT_EQ(cascade->factors[0], 2059);
  EXPECT_EQ(cascade->factors[2], 1557);
  // The threshold of 1 from the table is held one lower: a whole sum reaches 1 exactly when it
  // exceeds 0.
  EXPECT_EQ(cascade->stages[0].thresholdMinusOne, 0);
  lut_cascade_free(&cascade);
  std::vector<uint8_t> counts = table;
  // Byte 16 starts the first stage's feature count and byte 20 its type counts, so 16 + 8 is the
  // count of type 2. The stage now announces one feature but its types add up to two.
  counts[16 + 8] = 2;  // Type counts that do not add up.
  EXPECT_EQ(STOLVO_ecl_LoadLUTHidCascade(nullptr, counts.data(), 3, 1), nullptr);
  // A type-7 feature whose two rectangles are as wide is refused once its block is made; the block
  // goes back to the pool.
  std::vector<uint8_t> same_widths = table;
  same_widths[16 + 8] = 0;
  // The type counts begin at 16 + 4, and the seventh is 4 x 6 bytes further on. The sum is still
  // one, so the table gets past the check on the counts and fails later, on its rectangles.
  same_widths[16 + 4 + 4 * 6] = 1;
  std::vector<uint8_t> arena(1 << 18);
  MemHandle pool = MMemMgrCreate(arena.data(), int32_t(arena.size()));
  // The largest block that can be allocated serves as the measure: it shrinks while a cascade is
  // loaded and comes back to this value only if the memory has been returned and joined up again.
  const int32_t largest = GetMaxAllocMemSize(pool);
  EXPECT_EQ(STOLVO_ecl_LoadLUTHidCascade(pool, same_widths.data(), 3, 1), nullptr);
  EXPECT_EQ(GetMaxAllocMemSize(pool), largest);
  LutCascade* loaded = STOLVO_ecl_LoadLUTHidCascade(pool, table.data(), 3, 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_LT(GetMaxAllocMemSize(pool), largest);
  lut_cascade_free(&loaded);
  EXPECT_EQ(GetMaxAllocMemSize(pool), largest);
}

TEST(LutDetect, FindsDarkTopsAndNothingOnFlatOrSmallImages) {
  const std::vector<uint8_t> table = dark_top_table();
  LutCascade* cascade = STOLVO_ecl_LoadLUTHidCascade(nullptr, table.data(), 3, 1);
  QfMemStorage* storage = STOLVO_ecl_qfCreateMemStorage(0, nullptr);
  // Top and bottom are equal here, so the feature lands in a high bin and answers -1.
  QfImage* flat = gray_image(68, 68, 120);
  QfSeq* none = STOLVO_ecl_HaarDetectObjects(flat, cascade, storage, nullptr, 2);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->total, 0);
  // The pattern is what the cascade looks for, dark above light, so only the size of 32 x 32 can
  // be the reason for finding nothing.
  QfImage* small = gray_image(32, 32, 0);
  for (int32_t y = 16; y < 32; ++y) std::memset(small->imageData + y * small->widthStep, 200, 32);
  QfSeq* tiny = STOLVO_ecl_HaarDetectObjects(small, cascade, storage, nullptr, 2);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(tiny->total, 0);
  QfImage* scene = gray_image(68, 68, 200);
  for (int32_t y = 0; y < 30; ++y) std::memset(scene->imageData + y * scene->widthStep, 30, 68);
  // With a last argument of 0 the raw hits come back; with 2, below, overlapping hits are merged,
  // and a group needs at least 2 of them.
  QfSeq* hits = STOLVO_ecl_HaarDetectObjects(scene, cascade, storage, nullptr, 0);
  ASSERT_NE(hits, nullptr);
  EXPECT_GT(hits->total, 0);
  QfSeq* groups = STOLVO_ecl_HaarDetectObjects(scene, cascade, storage, nullptr, 2);
  ASSERT_NE(groups, nullptr);
  ASSERT_GT(groups->total, 0);
  const auto* best = static_cast<const LutDetection*>(STOLVO_ecl_qfGetSeqElem(groups, 0, nullptr));
  EXPECT_GE(best->neighbours, 2);
  // The sequences live in the storage, so groups and best must not be used once it is released.
  for (QfImage* image : {flat, small, scene}) STOLVO_ecl_qfReleaseImage(&image, nullptr);
  STOLVO_ecl_qfReleaseMemStorage(&storage, nullptr);
  lut_cascade_free(&cascade);
}

TEST(LutDetect, EqualRectsByFifths) {
  // A fifth of the width 30 is 6. The first rectangle differs by 6 in x, in y and in width and
  // still matches; a difference of 7 in x does not. The fourth field, 10 against 30, does not
  // prevent the match.
  const LutHit a = {100, 100, 30, 30, 0, 0};
  const LutHit near = {106, 94, 36, 10, 0, 0}, far = {107, 100, 30, 30, 0, 0};
  EXPECT_EQ(STOLVO_ecl_IsEqualRect(&a, &near, nullptr), 1);
  EXPECT_EQ(STOLVO_ecl_IsEqualRect(&a, &far, nullptr), 0);
}

// Gives each test an engine and a flat 200 x 160 gray image. The tests draw into pixels_ in place,
// which image_ sees because it points at the same buffer.
class EyeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(eye_engine_create(nullptr, table_.data(), &engine_), kOk);
    pixels_.assign(200 * 160, 150);
    // The pointer is taken after assign, which may move the buffer. Resizing pixels_ later would
    // leave image_ pointing at freed memory.
    image_ = {kFormatGray, 200, 160, {pixels_.data()}, {200}};
  }
  void TearDown() override { EXPECT_EQ(QS_STOLVO_UnInitialEngine(engine_), kOk); }
  std::vector<uint8_t> table_ = dark_top_table();
  EyeEngine* engine_ = nullptr;
  std::vector<uint8_t> pixels_;
  Offscreen image_;
};

TEST_F(EyeEngineTest, RefusesBadArguments) {
  Rect rect = {20, 10, 120, 110};
  int32_t orientation = 1;
  EyeFaceList faces = {&rect, &orientation, 1};
  EyeResult result{};
  EXPECT_EQ(QS_STOLVO_EyeCenterLocation(nullptr, &image_, &faces, &result), kResultInvalidParam);
  // Every refusal below changes one argument and the next step puts it back, so a result code can
  // be blamed on a single fault.
  for (int32_t count : {0, 16}) {
    faces.count = count;
    EXPECT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image_, &faces, &result), kResultInvalidParam);
  }
  faces.count = 1;
  for (int32_t code : {0, 13}) {
    orientation = code;
    EXPECT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image_, &faces, &result), kResultInvalidParam);
  }
  orientation = 1;
  // A rectangle with equal left and right has no width.
  rect.right = rect.left;
  EXPECT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image_, &faces, &result), kResultInvalidParam);
  // The image is 200 wide and its last column is 199, so a right edge of 200 already lies outside.
  rect.right = 200;
  EXPECT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image_, &faces, &result), kResultInvalidParam);
  rect.right = 120;
  image_.format = kFormatNv21;
  EXPECT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image_, &faces, &result), kResultInvalidParam);
  // The gray buffer's pitch is narrower than a row of BGR.
  image_.format = kFormatBgr;
  EXPECT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image_, &faces, &result), kResultInvalidParam);
  EXPECT_EQ(result.faces, nullptr);
  EXPECT_EQ(QS_STOLVO_UnInitialEngine(nullptr), kResultInvalidParam);
  EXPECT_EQ(QS_STOLVO_InitialEngine(nullptr, nullptr), kResultInvalidParam);
}

TEST_F(EyeEngineTest, FlatFacesFallBackToTheBandOrigin) {
  Rect rects[2] = {{20, 10, 120, 110}, {40, 20, 140, 120}};
  int32_t orientations[2] = {1, 7};
  EyeFaceList faces = {rects, orientations, 2};
  EyeResult result{};
  ASSERT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image_, &faces, &result), kOk);
  EXPECT_EQ(result.face_count, 2);
  EXPECT_EQ(result.found_count, 2);
  for (int32_t i = 0; i < 2; ++i) {
    const Rect& r = rects[i];
    // For the first face this is 20 + 100 / 10 = 30 and 10 + 4 x 100 / 25 = 26; for the second, 50
    // and 36. The second face has orientation 7, yet its origin follows the same formula.
    const int32_t x0 = r.left + (r.right - r.left) / 10, y0 = r.top + 4 * (r.bottom - r.top) / 25;
    EXPECT_EQ(result.found[i], 1);
    EXPECT_EQ(result.faces[i].eye_count, 2);
    for (const EyeBox& box : result.faces[i].eyes) {
      // Width 1 marks a centre from the fallback, which has a position but no size.
      EXPECT_EQ(box.width, 1);
      // A flat band clusters nothing: the centres settle at the band's start.
      EXPECT_EQ(box.x, x0);
      EXPECT_EQ(box.y, y0);
    }
  }
}

// The engine takes these formats but does not read their luma: it says so rather than search
// crops it never filled, and leaves the result and the engine's arrays as they were.
TEST_F(EyeEngineTest, RefusesTheFormatsWhoseLumaItDoesNotRead) {
  Rect rect = {20, 10, 120, 110};
  int32_t orientation = 1;
  EyeFaceList faces = {&rect, &orientation, 1};
  // Two dark bars, so that the eyes found depend on the pixels read.
  for (int32_t y = 42; y < 48; ++y)
    for (int32_t x = 0; x < 200; ++x)
      if ((x > 38 && x < 58) || (x > 82 && x < 102)) pixels_[size_t(y) * 200 + size_t(x)] = 30;
  EyeResult result{};
  ASSERT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image_, &faces, &result), kOk);
  // A copy, because result.faces points into the engine's arrays, and those are compared with it
  // after each later call.
  const FaceEyes gray_eyes = result.faces[0];
  // Makes sure the bars were found and not just the band's start at x = 30; otherwise the
  // comparisons below would pass without the pixels having been read.
  ASSERT_NE(gray_eyes.eyes[0].x, rect.left + (rect.right - rect.left) / 10);
  // 4 bytes a pixel with a pitch of 800 is wide enough for all the formats in the list, so the
  // pitch cannot be what they are refused for.
  std::vector<uint8_t> packed(200 * 4 * 160, 150);
  for (uint32_t format : {kFormatRgb565, kFormatBgr565, kFormatBgr, kFormatRgb, kFormatBgra,
                          kFormatYuyv, kFormatUyvy, kFormatUyvyAlt}) {
    const Offscreen image = {format, 200, 160, {packed.data()}, {800}};
    EyeResult untouched{};
    EXPECT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image, &faces, &untouched), kResultUnsupported)
        << format;
    EXPECT_EQ(untouched.faces, nullptr) << format;
    EXPECT_EQ(std::memcmp(&result.faces[0], &gray_eyes, sizeof(FaceEyes)), 0) << format;
  }
  // The planar and semi-planar formats are read through their first plane.
  for (uint32_t format : {kFormatI420, kFormatNv12}) {
    // I420 gets no third plane here and still succeeds, so the search does not depend on it.
    const Offscreen image = {format, 200, 160, {pixels_.data(), pixels_.data()}, {200, 200}};
    EXPECT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image, &faces, &result), kOk) << format;
    EXPECT_EQ(std::memcmp(&result.faces[0], &gray_eyes, sizeof(FaceEyes)), 0) << format;
  }
}

// The crop reads gray, I420 and NV12 and answers 3, writing nothing, for every other code.
TEST(EyeCrop, ReadsOnlyTheFormatsWithALumaPlaneFirst) {
  std::vector<uint8_t> pixels(64 * 4 * 48);
  // The first pixel read below is at offset 4 x 256 + 4 = 1028, and 1028 x 31 % 251 = 242. That
  // differs from the 7 the crop is filled with, so a copied pixel cannot be mistaken for an
  // untouched one.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 31 % 251);
  QfImage* crop = STOLVO_ecl_qfCreateImage(20, 20, kDepth8u, 1, nullptr);
  ASSERT_NE(crop, nullptr);
  for (uint32_t format : {kFormatRgb565, kFormatBgr565, kFormatBgr, kFormatRgb, kFormatBgra,
                          kFormatYuyv, kFormatUyvy, kFormatUyvyAlt, kFormatI420, kFormatGray,
                          kFormatNv12, kFormatNv21, kFormatYv12, kFormatI422, kFormatY1vy0u, 0u}) {
    const Offscreen image = {
        format, 64, 48, {pixels.data(), pixels.data(), pixels.data()}, {256, 64, 64}};
    // Refilled for every format, or the pixels of an accepted format would remain and look like a
    // write by a refused one.
    std::memset(crop->imageData, 7, size_t(crop->widthStep) * 20);
    const bool read = format == kFormatGray || format == kFormatNv12 || format == kFormatI420;
    EXPECT_EQ(STOLVO_ecl_CropLumaRegion(&image, crop, 4, 4, 40, 30, 0, kOrientUpright),
              read ? kOk : kResultUnsupported)
        << format;
    // Region (4, 4) of the first plane, 2 columns and 1.5 rows a crop pixel.
    EXPECT_EQ(crop->imageData[0], read ? pixels[4 * 256 + 4] : 7) << format;
  }
  STOLVO_ecl_qfReleaseImage(&crop, nullptr);
}

using EyeFallbackTest = EyeEngineTest;

TEST_F(EyeFallbackTest, DarkBarsGiveTwoCentres) {
  // A cascade that never passes, and two dark bars where the eyes of a square face would be.
  ASSERT_EQ(QS_STOLVO_UnInitialEngine(engine_), kOk);
  // A single feature sums to at most 1, so a threshold of 100 closes the cascade and the eyes can
  // come only from the fallback. The engine from SetUp is released first, since engine_ is about
  // to be overwritten.
  table_ = dark_top_table(1, 100);
  ASSERT_EQ(eye_engine_create(nullptr, table_.data(), &engine_), kOk);
  const Rect rect = {20, 10, 120, 110};
  for (int32_t y = 42; y < 48; ++y)
    for (int32_t x = 0; x < 200; ++x)
      if ((x > 38 && x < 58) || (x > 82 && x < 102)) pixels_[size_t(y) * 200 + size_t(x)] = 30;
  Rect face = rect;
  int32_t orientation = 1;
  EyeFaceList faces = {&face, &orientation, 1};
  EyeResult result{};
  ASSERT_EQ(QS_STOLVO_EyeCenterLocation(engine_, &image_, &faces, &result), kOk);
  ASSERT_EQ(result.faces[0].eye_count, 2);
  const EyeBox* eyes = result.faces[0].eyes;
  EXPECT_EQ(eyes[0].width, 1);
  EXPECT_NEAR(eyes[0].x, 48, 4);
  EXPECT_NEAR(eyes[1].x, 92, 4);
  EXPECT_NEAR(eyes[0].y, 45, 4);
  EXPECT_NEAR(eyes[1].y, 45, 4);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

TEST(EyeEnginePool, RepeatedCallsGiveEveryBlockBack) {
  std::vector<uint8_t> arena(2 << 20);
  MemHandle pool = MMemMgrCreate(arena.data(), int32_t(arena.size()));
  ASSERT_NE(pool, nullptr);
  const int32_t largest = GetMaxAllocMemSize(pool);
  const std::vector<uint8_t> table = dark_top_table();
  std::vector<uint8_t> pixels(160 * 120, 90);
  // A fixed scatter of values, the same on every run, in place of a flat image, so the search has
  // edges to work on.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7919) % 251);
  Offscreen image = {kFormatGray, 160, 120, {pixels.data()}, {160}};
  Rect rect = {10, 10, 110, 110};
  int32_t orientation = 1;
  EyeFaceList faces = {&rect, &orientation, 1};
  // Each round creates an engine, searches three times and destroys it. A block lost in any of
  // these steps would lower the largest free block, and the round number printed tells when.
  for (int32_t round = 0; round < 20; ++round) {
    EyeEngine* engine = nullptr;
    ASSERT_EQ(eye_engine_create(pool, table.data(), &engine), kOk);
    EyeResult result{};
    for (int32_t call = 0; call < 3; ++call)
      ASSERT_EQ(QS_STOLVO_EyeCenterLocation(engine, &image, &faces, &result), kOk);
    EXPECT_EQ(result.found_count, 1);
    QS_STOLVO_UnInitialEngine(engine);
    EXPECT_EQ(GetMaxAllocMemSize(pool), largest) << round;
  }
  // A pool too small for the probe refuses the engine.
  std::vector<uint8_t> tiny(4096);
  MemHandle small = MMemMgrCreate(tiny.data(), int32_t(tiny.size()));
  EyeEngine* engine = nullptr;
  EXPECT_EQ(eye_engine_create(small, table.data(), &engine), kResultOutOfMemory);
  // The failed call leaves the pointer null, so there is no engine to release.
  EXPECT_EQ(engine, nullptr);
}

}  // namespace
}  // namespace quarnel
