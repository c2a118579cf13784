/*
 * Runs the skin extractor on images of one colour, so that the expected mask value is known for
 * each pixel. A call checks the image, fits or makes a mask at the photo's size divided by a whole
 * factor, and looks up a skin likelihood for each pair of pixels. Video calls also blend with the
 * history held in the handle, so the order of frames matters there. A mask passed in empty is made
 * by the extractor, which holds on to the latest one; the pool tests count blocks to show who has
 * to free which.
 */
#include <gtest/gtest.h>

#include <vector>

#include "matting/matting.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// A YUYV image of one colour.
struct YuyvImage {
  // Two pixels share one group of four bytes, Y U Y V, so a row is rounded up to whole groups: 7
  // pixels give (14 + 3) & ~3 = 16 bytes, or four groups.
  YuyvImage(int width, int height, uint8_t y, uint8_t u, uint8_t v)
      : pitch((2 * width + 3) & ~3), bytes(static_cast<size_t>(pitch) * height) {
    for (int row = 0; row < height; ++row) {
      for (int pair = 0; pair < (width + 1) / 2; ++pair) {
        uint8_t* quad = &bytes[row * pitch + 4 * pair];
        quad[0] = quad[2] = y;
        quad[1] = u;
        quad[3] = v;
      }
    }
    // The image points into this object's own bytes, so it is usable only as long as the object
    // lives, and a copied object's image would still point at the first one's bytes.
    image = {kMattingYuyv, width, height, {bytes.data()}, {pitch}};
  }

  // Stays ahead of bytes, because members are initialised in the order they are declared and the
  // size of bytes is worked out from pitch.
  int32_t pitch;
  std::vector<uint8_t> bytes;
  Offscreen image;
};

struct Extractor {
  explicit Extractor(MemHandle memory = nullptr) { EXPECT_EQ(QSE_Create(memory, &handle), kOk); }
  // Releasing at the end of the scope also frees a mask that the handle still keeps, which is why
  // tests using this wrapper do not release theirs.
  ~Extractor() { QSE_Release(handle); }
  SkinExtractor* handle = nullptr;
};

TEST(SkinExtract, ReducesLargeImagesToAtMostAQuarterMegapixel) {
  struct Case {
    int width, height, mask_width, mask_height;
  };
  // Both sides are divided by the smallest whole factor that brings the area to 512 * 512 = 262144
  // or less. 1920 x 1080 needs 3, as a factor of 2 leaves 518400 pixels. 513 x 512 is just over
  // the limit, so it is halved and the odd column is dropped.
  for (const Case& c :
       {Case{1920, 1080, 640, 360}, Case{1280, 720, 640, 360}, Case{512, 512, 512, 512},
        Case{513, 512, 256, 256}, Case{640, 480, 320, 240}}) {
    YuyvImage photo(c.width, c.height, 150, 110, 150);
    Extractor extractor;
    MattingMask mask{};
    ASSERT_EQ(QSE_Image_AllSkinExtract(extractor.handle, &photo.image, &mask), kOk);
    EXPECT_EQ(mask.width, c.mask_width) << c.width << "x" << c.height;
    EXPECT_EQ(mask.height, c.mask_height) << c.width << "x" << c.height;
    EXPECT_EQ(mask.pitch, (c.mask_width + 3) & ~3);
    EXPECT_EQ(mask.data[0], 255);
  }
}

TEST(SkinExtract, TakesACallersMaskOnlyWhenItFits) {
  YuyvImage photo(1000, 600, 128, 128, 128);
  std::vector<uint8_t> buffer(200 * 100);
  struct Case {
    int width, height, pitch;
    int32_t result;
  };
  // The photo divided by 10 is 100 x 60, and the pitch must be exactly that width rounded up to a
  // multiple of 4, so 104 is refused although it would hold the rows. A height of 50 would need a
  // factor of 12 against 10 for the width.
  for (const Case& c :
       {Case{100, 60, 100, kOk}, Case{100, 60, 104, kSkinExtractMaskMismatch},
        Case{100, 50, 100, kSkinExtractMaskMismatch}, Case{0, 60, 4, kSkinExtractMaskMismatch}}) {
    Extractor extractor;
    MattingMask mask{buffer.data(), c.pitch, c.width, c.height};
    EXPECT_EQ(QSE_Image_AllSkinExtract(extractor.handle, &photo.image, &mask), c.result)
        << c.width << "x" << c.height << " pitch " << c.pitch;
  }
}

TEST(SkinExtract, TakesTheMaskOfAPanoramaDividedByOneFactor) {
  YuyvImage panorama(12000, 990, 150, 110, 150);
  std::vector<uint8_t> buffer(188 * 15);
  Extractor extractor;
  // Dividing back gives 12000 / 187 = 64 but 990 / 15 = 66. Comparing those two would refuse a
  // mask that the single factor 64 does produce, since 187 and 15 are both rounded down.
  MattingMask mask{buffer.data(), 188, 12000 / 64, 990 / 64};
  EXPECT_EQ(QSE_Image_AllSkinExtract(extractor.handle, &panorama.image, &mask), kOk);
  EXPECT_EQ(buffer[0], 255);
}

TEST(SkinExtract, LooksUpEachPairAndLeavesAnOddLastColumn) {
  struct Case {
    uint8_t y, u, v, likelihood;
  };
  for (const Case& c : {Case{150, 110, 150, 255}, Case{100, 115, 145, 255}, Case{150, 128, 128, 8},
                        Case{16, 128, 128, 5}, Case{0, 0, 0, 0}}) {
    YuyvImage photo(7, 4, c.y, c.u, c.v);
    Extractor extractor;
    MattingMask mask{};
    ASSERT_EQ(QSE_Image_AllSkinExtract(extractor.handle, &photo.image, &mask), kOk);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) EXPECT_EQ(mask.data[y * mask.pitch + x], c.likelihood);
      // Column 6 has no partner to make a pair with, so it keeps the 0 of the cleared mask.
      EXPECT_EQ(mask.data[y * mask.pitch + 6], 0);
    }
  }
}

TEST(SkinExtract, RefusesWhatItCannotRead) {
  Extractor extractor;
  YuyvImage photo(8, 8, 150, 110, 150);
  MattingMask mask{};
  EXPECT_EQ(QSE_Image_AllSkinExtract(nullptr, &photo.image, &mask), kSkinExtractNull);
  EXPECT_EQ(QSE_Video_AllSkinExtract(extractor.handle, nullptr, &mask), kSkinExtractNull);
  for (uint32_t format : {kMattingBgr, kMattingYuv, kMattingI422, 0u}) {
    Offscreen other = photo.image;
    other.format = format;
    EXPECT_EQ(QSE_Image_AllSkinExtract(extractor.handle, &other, &mask),
              kSkinExtractUnsupportedFormat);
  }
  // A pitch narrower than a row, or a plane missing, cannot be true to the buffer.
  Offscreen narrow = photo.image;
  // Eight pixels need 16 bytes a row.
  narrow.pi32Pitch[0] = 14;
  EXPECT_EQ(QSE_Image_AllSkinExtract(extractor.handle, &narrow, &mask), kSkinExtractInvalid);
  EXPECT_EQ(QSE_Video_AllSkinExtract(extractor.handle, &narrow, &mask), kSkinExtractInvalid);
  Offscreen relabelled = photo.image;
  // This format needs a second plane, which the packed image does not have.
  relabelled.format = kMattingNv21;
  EXPECT_EQ(QSE_Image_AllSkinExtract(extractor.handle, &relabelled, &mask), kSkinExtractInvalid);
  // None of the refusals above got as far as making a mask. The planar image below does, so a
  // failed call can still leave data set.
  EXPECT_EQ(mask.data, nullptr);

  // Planar 4:2:0 is accepted, then fails at the reduction with the mask prepared and clear.
  std::vector<uint8_t> planes(8 * 8 * 2);
  Offscreen planar{
      kMattingI420, 8, 8, {planes.data(), planes.data() + 64, planes.data() + 80}, {8, 4, 4}};
  EXPECT_EQ(QSE_Image_AllSkinExtract(extractor.handle, &planar, &mask),
            kSkinExtractUnsupportedFormat);
  ASSERT_NE(mask.data, nullptr);
  EXPECT_EQ(mask.data[0], 0);
}

TEST(SkinExtract, VideoLeansTowardsTheSmallerOfTwoFrames) {
  Extractor extractor;
  std::vector<uint8_t> buffer(8 * 4);
  MattingMask mask{buffer.data(), 8, 8, 4};
  YuyvImage skin(8, 4, 150, 110, 150), grey(8, 4, 150, 128, 128);
  ASSERT_EQ(QSE_Video_AllSkinExtract(extractor.handle, &skin.image, &mask), kOk);
  EXPECT_EQ(buffer[0], 255);  // The first frame only starts the history.
  ASSERT_EQ(QSE_Video_AllSkinExtract(extractor.handle, &grey.image, &mask), kOk);
  // The smaller value weighs three quarters: (3 * 8 + 255) >> 2 = 69.
  EXPECT_EQ(buffer[0], (3 * 8 + 255) >> 2);
  ASSERT_EQ(QSE_Video_AllSkinExtract(extractor.handle, &skin.image, &mask), kOk);
  // The history is the blended result, not the raw frame: (3 * 69 + 255) >> 2 = 115. With the raw
  // 8 it would be 69 again.
  EXPECT_EQ(buffer[0], (3 * ((3 * 8 + 255) >> 2) + 255) >> 2);

  // Another size drops the history: that frame and the next come back unblended.
  std::vector<uint8_t> small(4 * 2);
  MattingMask other{small.data(), 4, 4, 2};
  ASSERT_EQ(QSE_Video_AllSkinExtract(extractor.handle, &grey.image, &other), kOk);
  EXPECT_EQ(small[0], 8);
  ASSERT_EQ(QSE_Video_AllSkinExtract(extractor.handle, &skin.image, &other), kOk);
  // A blend with the grey frame before it would give 69 here.
  EXPECT_EQ(small[0], 255);
}

// A mask that the extractor makes for a caller is the caller's once a later call makes another:
// the handle keeps only the one made last, and its release frees that one alone.
TEST(SkinExtract, MasksMadeForACallerAreTheirsOnceReplaced) {
  TestPool pool(4 << 20);
  YuyvImage photo(640, 480, 150, 110, 150);
  SkinExtractor* handle = nullptr;
  ASSERT_EQ(QSE_Create(pool.handle(), &handle), kOk);
  MattingMask first{}, last{};
  ASSERT_EQ(QSE_Image_AllSkinExtract(handle, &photo.image, &first), kOk);
  for (int frame = 0; frame < 3; ++frame) {
    MattingMask mask{};
    ASSERT_EQ(QSE_Image_AllSkinExtract(handle, &photo.image, &mask), kOk);
    ASSERT_NE(mask.data, first.data);
    // The previous mask is released only after the call has replaced it; before that the handle
    // still holds it, and its release would free the same block again. In the first round last is
    // still empty.
    qfvideomskd_MskRelease(pool.handle(), &last);
    last = mask;
  }
  QSE_Release(handle);
  // What remains is first. The mask in last was the handle's and went with it, so it must not be
  // released here.
  ASSERT_FALSE(pool.is_all_free());
  EXPECT_EQ(first.data[0], 255);
  qfvideomskd_MskRelease(pool.handle(), &first);
  EXPECT_TRUE(pool.is_all_free());
}

TEST(SkinExtract, GivesBackEveryBlockAndRefusesStrangeSlots) {
  TestPool pool(4 << 20);
  {
    Extractor extractor(pool.handle());
    YuyvImage photo(640, 480, 150, 110, 150);
    MattingMask mask{};
    ASSERT_EQ(QSE_Video_AllSkinExtract(extractor.handle, &photo.image, &mask), kOk);
    // The mask now carries the buffer made by the first call, so this call takes it as one
    // supplied by the caller.
    ASSERT_EQ(QSE_Video_AllSkinExtract(extractor.handle, &photo.image, &mask), kOk);
    EXPECT_EQ(QSE_ReleaseSlot(extractor.handle, 0), kOk);
    // Slots count from 0, so kSkinExtractSlots itself is already one too many.
    EXPECT_EQ(QSE_ReleaseSlot(extractor.handle, kSkinExtractSlots), kSkinExtractTooManyFaces);
    EXPECT_EQ(QSE_ReleaseSlot(extractor.handle, -1), kSkinExtractTooManyFaces);
    EXPECT_EQ(QSE_ReleaseSlot(nullptr, 0), kSkinExtractNull);
    // The handle is released after this at the end of the scope, so a reset has to leave it in a
    // state that can still be freed.
    QSE_Reset(extractor.handle);
  }
  EXPECT_TRUE(pool.is_all_free());

  // A pool too small for the handle fails cleanly.
  TestPool tiny(64);
  SkinExtractor* handle = nullptr;
  EXPECT_EQ(QSE_Create(tiny.handle(), &handle), kErrOutOfMemory);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(tiny.is_all_free());

  const Version* version = QSE_GetVersion();
  EXPECT_EQ(version, QSE_GetVersion());
  EXPECT_EQ(
      (std::vector<int32_t>{version->codebase, version->major, version->minor, version->build}),
      (std::vector<int32_t>{2, 0, 0, 4}));
}

}  // namespace
}  // namespace quarnel
