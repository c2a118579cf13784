/*
 * Checks cropping a face box out of a host image into a new gray image, for four turns, many pixel
 * formats and a box too large to keep at full size. A test puts pixels in a vector, points an
 * image header at them and passes header and box to a CropToGray function, which returns the crop
 * and fills extra and scale. The format argument, not the header's channel count, decides how the
 * bytes are read. Expected luma comes from worked numbers or from plain_luma, a separate
 * implementation. The tests release the crops, while the host pixels stay owned by their vectors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "features/gray_crop.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

// The header borrows the storage of bytes, with rows packed at width * channels. Reallocating
// bytes, or copying a Host, leaves imageData pointing at the earlier storage.
struct Host {
  std::vector<uint8_t> bytes;
  QfImage header;
  Host(int32_t width, int32_t height, int32_t channels)
      : bytes(size_t(width * channels * height)), header{28,       width,    height,
                                                         kDepth8u, channels, width * channels,
                                                         nullptr} {
    header.imageData = bytes.data();
  }
};

TEST(GrayCrop, ClipsAtTheBottomAndMapsEachTurn) {
  Host gray(64, 64, 1);
  // The largest value is 63 + 3 * 63 = 252, so no pixel wraps around in its byte.
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) gray.bytes[size_t(y) * 64 + size_t(x)] = uint8_t(x + 3 * y);
  const auto host = [&](int32_t x, int32_t y) { return gray.bytes[size_t(y) * 64 + size_t(x)]; };
  // Left, top, right, bottom. The crop is 40 - 10 = 30 wide, and its 30 rows would grow by 1.2 to
  // 36, but from row 30 the image has room for 33. extra reports the 3 rows gained beyond the box.
  const Rect face = {10, 30, 40, 60};
  int32_t extra = 0;
  float scale = 0;
  QfImage* upright = CropToGray_0(nullptr, &gray.header, &face, 1, kFormatGray, &extra, &scale);
  ASSERT_NE(upright, nullptr);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(upright->width, 30);
  EXPECT_EQ(upright->height, 64 - 1 - 30);
  EXPECT_EQ(extra, 33 - 30);
  EXPECT_EQ(upright->imageData[2 * upright->widthStep + 5], host(15, 32));
  QfImage* quarter = CropToGray_90(nullptr, &gray.header, &face, 2, kFormatGray, &extra, &scale);
  // The first crop pixel shows the turn: the box's bottom left corner here, the top right for 270
  // and the bottom right for 180.
  EXPECT_EQ(quarter->imageData[0], host(10, 60));
  QfImage* three = CropToGray_270(nullptr, &gray.header, &face, 3, kFormatGray, &extra, &scale);
  EXPECT_EQ(three->imageData[0], host(40, 30));
  const Rect high = {10, 5, 40, 20};
  QfImage* half = CropToGray_180(nullptr, &gray.header, &high, 4, kFormatGray, &extra, &scale);
  EXPECT_EQ(half->height, 18);  // (20 - 5) x 1.2 rows would pass row 0.
  EXPECT_EQ(half->imageData[0], host(40, 20));
  // The loop variable is a copy, so the release works on that copy and the four named pointers
  // keep their old values. They must not be used afterwards.
  for (QfImage* image : {upright, quarter, three, half}) qfReleaseImage(&image, nullptr);
}

TEST(GrayCrop, FormatRulesAndShrinking) {
  Host bgr(4, 2, 3);
  bgr.bytes = {10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Assigning the list may move the vector's storage, so the header is pointed at it again.
  bgr.header.imageData = bgr.bytes.data();
  const Rect face = {0, 0, 3, 1};
  int32_t extra = 0;
  float scale = 0;
  QfImage* crop = CropToGray_0(nullptr, &bgr.header, &face, 1, kFormatBgr, &extra, &scale);
  // The weights add up to 1024, so the shift by 10 keeps the 0 to 255 range. Here 22432 >> 10
  // gives 21.
  EXPECT_EQ(crop->imageData[0], (74 * 10 + 732 * 20 + 218 * 30 + 512) >> 10);
  qfReleaseImage(&crop, nullptr);
  crop = CropToGray_0(nullptr, &bgr.header, &face, 1, kFormatBgra, &extra, &scale);
  EXPECT_EQ(crop->imageData[0], 0);  // No rule: left zero.
  qfReleaseImage(&crop, nullptr);
  // The face search's two-byte YUV codes: luma at even bytes, or a pair's two exchanged.
  crop = CropToGray_0(nullptr, &bgr.header, &face, 1, kFormatYuv, &extra, &scale);
  EXPECT_EQ(crop->imageData[0], 10);
  qfReleaseImage(&crop, nullptr);
  crop = CropToGray_0(nullptr, &bgr.header, &face, 1, kFormatYuvAlt, &extra, &scale);
  // Pixel 0 takes the luma of pixel 1, at byte 2, and pixel 1 takes that of pixel 0, at byte 0.
  EXPECT_EQ(crop->imageData[0], 30);
  EXPECT_EQ(crop->imageData[1], 10);
  qfReleaseImage(&crop, nullptr);
  Host uyvy(6, 2, 2);
  for (size_t i = 0; i < uyvy.bytes.size(); ++i) uyvy.bytes[i] = uint8_t(i);
  crop = CropToGray_0(nullptr, &uyvy.header, &face, 1, kFormatUyvy, &extra, &scale);
  EXPECT_EQ(crop->imageData[2], 5);  // Odd bytes hold luma.
  qfReleaseImage(&crop, nullptr);

  Host big(500, 700, 1);
  // The box is 499 wide, and its 400 rows grow to 480, so the width is the longer side. Bringing
  // it to 400 sets scale to 499 / 400, and the height shrinks by the same factor to about 385.
  const Rect large = {0, 0, 499, 400};
  crop = CropToGray_0(nullptr, &big.header, &large, 1, kFormatGray, &extra, &scale);
  ASSERT_NE(crop, nullptr);
  EXPECT_FLOAT_EQ(scale, 499.0f / 400.0f);
  EXPECT_EQ(crop->width, 400);
  EXPECT_LE(crop->height, 400);
  qfReleaseImage(&crop, nullptr);
}

// The crop's luma rule written out per format, as the crop read it before its layouts came from
// one description.
int32_t plain_luma(const uint8_t* data, int32_t pitch, int32_t width, uint32_t format, int32_t x,
                   int32_t y) {
  // The offset is widened before the multiplication, so a tall image cannot overflow 32 bits.
  const uint8_t* row = data + ptrdiff_t{y} * pitch;
  switch (format) {
    case kFormatRgb565:
    case kFormatBgr565: {
      const int32_t p = row[2 * x] | row[2 * x + 1] << 8;
      // Each field moves to the top of its byte with zeros below it, so full fields give 248, 252
      // and 248. White therefore comes out as 251, not 255.
      const int32_t low = (p << 3) & 0xFF, middle = (p >> 3) & 0xFC, high = (p >> 8) & 0xF8;
      // The weight 218 goes to the low field for kFormatRgb565 and to the high one for
      // kFormatBgr565, as it goes to the first or last byte in the three-byte formats.
      return format == kFormatRgb565 ? (218 * low + 732 * middle + 74 * high + 512) >> 10
                                     : (74 * low + 732 * middle + 218 * high + 512) >> 10;
    }
    case kFormatBgr:
      return (74 * row[3 * x] + 732 * row[3 * x + 1] + 218 * row[3 * x + 2] + 512) >> 10;
    case kFormatRgb:
      return (218 * row[3 * x] + 732 * row[3 * x + 1] + 74 * row[3 * x + 2] + 512) >> 10;
    case kFormatYuyv:
    case kFormatYvyu:
    case kFormatYuv:
      return row[2 * x];
    case kFormatUyvy:
    case kFormatUyvyAlt:
      return row[2 * x + 1];
    case kFormatYuvAlt:
      // An even last column has no partner and reads its own luma: with width 7, column 6 reads
      // byte 12.
      return (x & 1) ? row[2 * x - 2] : row[x + 1 < width ? 2 * x + 2 : 2 * x];
    case kFormatLumaTiled16:
      // Tiles are 16 x 16 and start 512 bytes apart, and pitch plays no part. With width 33 there
      // are two tiles to a row, so pixel (17, 3) is at 1 + 48 + 512 = 561.
      return data[(x & 15) + 16 * (y & 15) + 512 * ((x >> 4) + (width >> 4) * (y >> 4))];
    case kFormatBgra:
      return 0;
    default:
      // Planar and gray formats start with a full luma plane, so the chroma behind it is not read.
      return row[x];
  }
}

TEST(GrayCrop, EveryFormatMatchesItsPlainRuleAtOddSizes) {
  static constexpr uint32_t kFormats[] = {
      kFormatRgb565,  kFormatBgr565, kFormatBgr,     kFormatRgb,        kFormatBgra,
      kFormatYuyv,    kFormatYvyu,   kFormatUyvy,    kFormatYuv,        kFormatYuvAlt,
      kFormatUyvyAlt, kFormatI420,   kFormatI422Alt, kFormatI422,       kFormatGray,
      kFormatNv12,    kFormatNv21,   kFormatNv16,    kFormatLumaTiled16};
  for (const uint32_t format : kFormats) {
    // Both widths are odd, which leaves a column without a pair partner, and 33 also crosses tile
    // borders.
    for (const int32_t width : {7, 33}) {
      SCOPED_TRACE(testing::Message() << std::hex << format << std::dec << " width " << width);
      const int32_t bytes = format == kFormatBgr || format == kFormatRgb ? 3
                            : format == kFormatBgra                      ? 4
                            : (format >> 8) <= 5                         ? 2
                                                                         : 1;
      // The spare byte makes a reader that steps by width * bytes instead of pitch drift by one
      // byte per row.
      const int32_t height = 19, pitch = width * bytes + 1;
      // Rows for the tiles and the chroma planes behind the luma too.
      std::vector<uint8_t> data(size_t(pitch) * size_t(height) * 4 + 4096);
      // The seed depends on format and width alone, so a failure repeats with the same bytes.
      uint32_t state = format ^ uint32_t(width);
      for (uint8_t& byte : data) byte = uint8_t((state = state * 1103515245u + 12345u) >> 24);
      QfImage header{28, width, height, kDepth8u, bytes, pitch, data.data()};
      // Starting at column 1 makes crop column 0 an odd source column, so the pair formats must go
      // by source parity. The 15 rows grow to 18, which from row 2 runs past the image's 19.
      const Rect face = {1, 2, width - 1, height - 2};
      int32_t extra = 0;
      float scale = 0;
      QfImage* crop = CropToGray_0(nullptr, &header, &face, 1, format, &extra, &scale);
      ASSERT_NE(crop, nullptr);
      for (int32_t cy = 0; cy < crop->height; ++cy)
        for (int32_t cx = 0; cx < crop->width; ++cx)
          ASSERT_EQ(
              crop->imageData[cy * crop->widthStep + cx],
              plain_luma(data.data(), pitch, width, format, std::min(face.left + cx, width - 1),
                         std::min(face.top + cy, height - 1)))
              << cx << ", " << cy;
      qfReleaseImage(&crop, nullptr);
    }
  }
}

}  // namespace
}  // namespace quarnel
