/*
 * Checks how image records address, copy and validate pixels, through two families of calls:
 * qnvImg and qfmImg on Offscreen records, PL31Img on SkinImage records. A Frame supplies both
 * kinds of record over the same bytes, so a pixel written through one family can be read back
 * through the other. Images made by the create calls are released with the handle that made them.
 * The last test damages copies of a good record and expects the fit checks to notice.
 */
#include "base/image/image.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/frame.h"
#include "support/bytes.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

constexpr Layout kColourLayouts[] = {Layout::kYuv,  Layout::kBgr,    Layout::kYuyv,   Layout::kUyvy,
                                     Layout::kYyuv, Layout::kY1vy0u, Layout::kY8u4v4, Layout::kI444,
                                     Layout::kI422, Layout::kNv16,   Layout::kI420,   Layout::kNv12,
                                     Layout::kNv21};

TEST(Image, APixelsSamplesLieWhereItsLayoutSays) {
  // Offsets of Y, U and V of pixel (3, 1) in an 8 x 2 frame whose planes follow one another.
  const struct {
    // In kYuyv a row takes 16 bytes and pixel 3 is the second of the pair at byte 20, giving Y 22,
    // U 21 and V 23. In kI420 the luma takes 16 bytes, U starts at 16 and V at 20, so chroma
    // column 1 lies at 17 and 21.
    Layout layout;
    int y, u, v;
  } cases[] = {
      {Layout::kYuv, 33, 34, 35},  {Layout::kYuyv, 22, 21, 23},   {Layout::kUyvy, 23, 20, 22},
      {Layout::kYyuv, 21, 22, 23}, {Layout::kY1vy0u, 20, 23, 21}, {Layout::kY8u4v4, 19, 25, 29},
      {Layout::kI444, 11, 27, 43}, {Layout::kI422, 11, 21, 29},   {Layout::kNv16, 11, 26, 27},
      {Layout::kI420, 11, 17, 21}, {Layout::kNv12, 11, 18, 19},   {Layout::kNv21, 11, 19, 18}};
  for (const auto& [layout, y, u, v] : cases) {
    SCOPED_TRACE(static_cast<int>(layout));
    const Frame frame(layout, 8, 2);
    const Offscreen interior = frame.interior();
    const SkinImage skin = frame.skin();
    qfmImgSetPixel(&interior, 3, 1, 0x112233);
    // Comparing the whole buffer, zero elsewhere, also catches a write that lands in a neighbour's
    // sample.
    std::vector<uint8_t> expected(frame.bytes().size());
    expected[y] = 0x11, expected[u] = 0x22, expected[v] = 0x33;
    EXPECT_TRUE(std::ranges::equal(frame.bytes(), expected));
    EXPECT_EQ(PL31ImgGetPixel(&skin, 3, 1), 0x112233u);
  }
}

TEST(Image, TheTwoFamiliesReadGrayAnd565Differently) {
  const Frame gray(Photo(1, 1, argb_of(56, 56, 56)), Layout::kGray);
  const Frame white(Photo(1, 1, argb_of(255, 255, 255)), Layout::kRgb565);
  const Offscreen interior[] = {gray.interior(), white.interior()};
  const SkinImage skin[] = {gray.skin(), white.skin()};
  // Gray 56 is stored as luma 0x40; the interior family adds neutral chroma 0x80, the skin family
  // leaves both chroma bytes 0. White in 565 reads as 0 in the interior family, while the skin
  // family shifts the bits up without filling the low ones: 31 << 3 is 0xF8 and 63 << 2 is 0xFC.
  EXPECT_EQ(qnvImgGetPixel(&interior[0], 0, 0), 0x408080u);
  EXPECT_EQ(PL31ImgGetPixel(&skin[0], 0, 0), 0x400000u);
  EXPECT_EQ(qnvImgGetPixel(&interior[1], 0, 0), 0u);
  EXPECT_EQ(PL31ImgGetPixel(&skin[1], 0, 0), 0xF8FCF8u);
}

TEST(Image, PlanesFollowOneAnother) {
  Offscreen nv21{};
  ASSERT_EQ(qnvImgCreate(nullptr, &nv21, kInteriorNv21, 5, 3), kOk);
  EXPECT_EQ(nv21.pi32Pitch[1], 8);
  EXPECT_EQ(nv21.ppu8Plane[1] - nv21.ppu8Plane[0], 32);
  qnvImgRelease(nullptr, &nv21);

  SkinImage i420{};
  ASSERT_EQ(PL31ImgCreate(nullptr, &i420, kSkinI420, 10, 6), kOk);
  // Creation leaves plane[1] null, so PL31ImgChunky2Plannar has to run before code uses that
  // pointer itself. U then starts after 12 * 6 = 72 bytes of luma, and V after 8 * 3 = 24 bytes of
  // U.
  EXPECT_EQ(i420.plane[1], nullptr);
  ASSERT_EQ(PL31ImgChunky2Plannar(&i420), kOk);
  EXPECT_EQ(i420.pitch[2], 8);
  EXPECT_EQ(i420.plane[1] - i420.plane[0], 72);
  EXPECT_EQ(i420.plane[2] - i420.plane[1], 24);
  PL31ImgRelease(nullptr, &i420);
}

TEST(Image, OddSizesHaveRoomForTheLastPixel) {
  TestPool pool(4096);
  for (Layout layout : kColourLayouts) {
    for (int side : {1, 3, 9}) {
      Offscreen interior{};
      SkinImage skin{};
      ASSERT_EQ(qnvImgCreate(pool.handle(), &interior, interior_code(layout), side, side), kOk);
      ASSERT_EQ(PL31ImgCreate(pool.handle(), &skin, skin_code(layout), side, side), kOk);
      // The last pixel of an odd side has no partner for shared chroma: column 8 of 9 opens a pair
      // whose other half is outside the image, yet the buffer has to hold the whole pair.
      qnvImgSetPixel(&interior, side - 1, side - 1, 0x7F7F7F);
      PL31ImgSetPixel(&skin, side - 1, side - 1, 0x7F7F7F);
      qnvImgRelease(pool.handle(), &interior);
      PL31ImgRelease(pool.handle(), &skin);
      ASSERT_TRUE(pool.is_all_free()) << "a block header was overwritten";
    }
  }
}

TEST(Image, AWindowCopyEqualsAnOffsetView) {
  for (Layout layout : kColourLayouts) {
    const Frame source(layout, 24, 8, 3), window(layout, 8, 4, 1);
    fill_with_noise(source.bytes());
    const Offscreen from = source.interior(), to = window.interior();
    // Column 8 and row 2 start a whole group in each layout, even the eight-pixel group of kY8u4v4
    // and the two-row chroma of 4:2:0, so the window splits no chroma sample.
    ASSERT_EQ(qnvImgCpyEx(&from, 8, 2, &to, 0, 0, 8, 4), kOk);
    SkinImage moved = source.skin();
    PL31ImgOffset(&moved, 8, 2);
    for (const Point at : {Point{0, 0}, {7, 3}, {2, 1}}) {
      const uint32_t expected = qnvImgGetPixel(&from, 8 + at.x, 2 + at.y);
      EXPECT_EQ(qnvImgGetPixel(&to, at.x, at.y), expected);
      EXPECT_EQ(PL31ImgGetPixel(&moved, at.x, at.y), expected);
    }
  }
}

TEST(Image, ReportsWhatItCannotDo) {
  const Frame one(Layout::kI420, 1, 1), other(Layout::kI420, 1, 1), yuyv(Layout::kYuyv, 2, 2);
  Offscreen from = one.interior(), to = other.interior(), packed = yuyv.interior(), made{};
  EXPECT_EQ(qnvImgCpyEx(&from, 0, 0, &to, 0, 0, 1, 1), kOk);
  EXPECT_EQ(qnvImgCpy(&from, &packed), kErrUnsupportedFormat);
  to.ppu8Plane[2] = nullptr;
  EXPECT_EQ(qnvImgCpy(&from, &to), kErrUnknown);
  EXPECT_EQ(qnvImgCreate(nullptr, &made, 0x07200013, 4, 4), kErrUnsupportedFormat);
  // 50000 * 50000 is 2,500,000,000, above the signed 32-bit limit of 2,147,483,647 before bytes
  // are counted; the size must not wrap into a small request that succeeds.
  EXPECT_EQ(qnvImgCreate(nullptr, &made, kInteriorBgr, 50000, 50000), kErrOutOfMemory);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// A record fits its layout when every plane the layout reads is there and no pitch is narrower
// than the whole pixels of a row; Frame's records fit by construction, and each case breaks one.
TEST(Image, ARecordThatCannotHoldItsLayoutDoesNotFit) {
  for (const Layout layout : kColourLayouts) {
    SCOPED_TRACE(static_cast<int>(layout));
    for (const int width : {15, 16}) {
      const Frame frame(layout, width, 6);
      const ImageView whole = frame.view();
      EXPECT_TRUE(planes_fit(whole));
      const int planes = describe(layout).plane_count;
      for (int plane = 0; plane < planes; ++plane) {
        ImageView missing = whole;
        missing.plane[plane] = nullptr;
        EXPECT_FALSE(planes_fit(missing)) << "plane " << plane;
        ImageView narrow = whole;
        // A pitch only slightly short could still hold the whole groups of a row, so a full eight
        // pixels are dropped, the widest group among these layouts.
        narrow.pitch[plane] = describe(layout).row_bytes(plane, width - 8);
        EXPECT_FALSE(planes_fit(narrow)) << "plane " << plane;
      }
      // Planes past the layout's are not looked at.
      ImageView extra = whole;
      for (int plane = planes; plane < 4; ++plane) extra.plane[plane] = nullptr;
      EXPECT_TRUE(planes_fit(extra));
    }
  }
  // A packed record under a label of more bytes a pixel, or of more planes, as a relabelled
  // buffer gives.
  const Frame nv21(Layout::kNv21, 16, 8);
  Offscreen host = nv21.host();
  // Sixteen pixels need 48 bytes as Bgr and 32 as Yuyv, more than the NV21 pitch of 16; I444 and
  // I420 read a third plane that NV21 lacks.
  for (const uint32_t code : {kFormatBgr, kFormatYuyv, kFormatI444, kFormatI420}) {
    host.format = code;
    EXPECT_FALSE(host_record_fits(host)) << code;
  }
  host.format = kFormatGray;
  EXPECT_TRUE(host_record_fits(host));
  host.format = 0x12345;  // Names no layout: left to the entry's other checks.
  EXPECT_TRUE(host_record_fits(host));
  SkinImage single = nv21.skin();
  single.plane[1] = nullptr;  // The single-buffer form spreads its planes from the first.
  EXPECT_TRUE(skin_record_fits(single));
  // A luma reader needs the first plane alone.
  Offscreen luma = nv21.host();
  luma.ppu8Plane[1] = nullptr;
  EXPECT_FALSE(host_record_fits(luma));
  EXPECT_TRUE(host_luma_fits(luma));
  luma.pi32Pitch[0] = 15;
  EXPECT_FALSE(host_luma_fits(luma));
  // Sides below 1 are for the entry's own checks.
  EXPECT_TRUE(planes_fit(ImageView{Layout::kNv21, 0, 8}));
}

}  // namespace
}  // namespace quarnel
