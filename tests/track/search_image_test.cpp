// The search-image primitives against their formulas: steps, formats, the skin gate of the labels,
// colour conversion and the crop bounds.
#include <gtest/gtest.h>

#include <vector>

#include "support/bytes.h"
#include "track/search_image.h"

namespace quarnel {
namespace {

std::vector<uint8_t> ramp(int size, int seed = 0) {
  std::vector<uint8_t> bytes(size);
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed) & 255);
  return bytes;
}

TEST(SearchImage, PlaneZoomerStepsAndNarrowWidths) {
  const std::vector<uint8_t> src = ramp(16 * 12);
  for (int width : {1, 2, 3, 8}) {
    std::vector<uint8_t> copy(8 * 6, 0), half(8 * 6, 0);
    ZoomLPYUV420Y(copy.data(), 16, 1024, 8, src.data(), width, 6);
    ZoomYUV422HY(half.data(), 16, 2048, 8, src.data(), width, 6);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(copy[y * 8 + x], src[y * 16 + x]);
        ASSERT_EQ(half[y * 8 + x], src[(2 * y) * 16 + 2 * x]);
      }
    }
  }
  std::vector<uint8_t> bilinear(16 * 12, 0);
  ZoomYUV420Y_bilinear(bilinear.data(), 16, 1024, 16, src.data(), 16, 12);
  EXPECT_EQ(bilinear, src);  // Weight-0 neighbours past the source are not read.
}

TEST(SearchImage, ChromaZoomersPutUFirst) {
  const std::vector<uint8_t> u = ramp(8 * 4, 1), v = ramp(8 * 4, 100);
  std::vector<uint8_t> out_u(8 * 4), out_v(8 * 4);
  ZoomYUV420UV(out_u.data(), out_v.data(), 2048, 8, u.data(), v.data(), 8, 4, 8);
  EXPECT_EQ(out_u, u);
  EXPECT_EQ(out_v, v);
  ZoomYUV420UV(out_u.data(), out_v.data(), 4096, 8, u.data(), v.data(), 4, 2, 8);
  EXPECT_EQ(out_u[1], u[2]);
  EXPECT_EQ(out_u[8 + 1], u[2 * 8 + 2]);
  const std::vector<uint8_t> vu = ramp(16 * 4, 3);
  ZoomLPYUV420UV(out_u.data(), out_v.data(), 2048, 8, vu.data(), 8, 4, 16);
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(out_u[c], vu[2 * c + 1]);
    EXPECT_EQ(out_v[c], vu[2 * c]);
  }
  ZoomLPYIUV422UV(out_u.data(), out_v.data(), 2048, 8, vu.data(), 8, 2, 16);
  EXPECT_EQ(out_u[8], vu[2 * 16]);  // Row 1 reads chroma row (512 + 2 x 2048) >> 11 = 2.
  ZoomYUV422HUV(out_u.data(), out_v.data(), 2048, 8, u.data(), v.data(), 8, 1, 8);
  EXPECT_EQ(out_u[0], u[8]);  // The odd multiples of the step: row 1.
}

TEST(SearchImage, SkinGateClearsLabelsByGroup) {
  EXPECT_FALSE(not_skin_gated(0, 0));
  EXPECT_TRUE(not_skin_fine(0, 0));
  EXPECT_TRUE(not_skin_plain(128, 128));
  // Six pixels: U high and V low is not skin.
  const std::vector<uint8_t> u = {200, 200, 200, 200, 200, 128};
  const std::vector<uint8_t> v = {60, 60, 60, 60, 60, 128};
  struct Case {
    std::vector<uint8_t> labels, expected;
  } cases[] = {
      {{1, 1, 2, 2, 1, 1}, {0, 0, 0, 0, 0, 1}},
      {{2, 1, 1, 1, 3, 1}, {2, 1, 1, 1, 0, 1}},
      {{0, 1, 1, 1, 1, 2}, {0, 0, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> labels = c.labels, out_u(6), out_v(6);
    ZoomYUV420UV_WithSkin(out_u.data(), out_v.data(), 2048, labels.data(), u.data(), v.data(), 6, 1,
                          6, 6, 6);
    EXPECT_EQ(labels, c.expected);
    EXPECT_EQ(out_u, u);
  }
}

TEST(SearchImage, PackedAndRgbBuilders) {
  std::vector<uint8_t> zeros(8 * 4, 0), y(4 * 4), u(2 * 2), v(2 * 2);
  ZoomYUV_NEGUYV422(y.data(), u.data(), v.data(), 2, 8, 1024, 4, zeros.data(), 4, 4);
  EXPECT_EQ(y, std::vector<uint8_t>(16, 255));
  EXPECT_EQ(u, std::vector<uint8_t>(4, 255));
  const std::vector<uint8_t> yuyv = {1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 11, 30, 12, 40, 13, 50};
  ZoomYUV_YUV422(y.data(), u.data(), v.data(), 2, 8, 1024, 4, yuyv.data(), 4, 2);
  EXPECT_EQ(std::vector<uint8_t>(y.begin() + 4, y.begin() + 8),
            (std::vector<uint8_t>{10, 11, 12, 13}));
  EXPECT_EQ(u[1], 40);
  EXPECT_EQ(v[1], 50);

  // Pure red, 2 x 2: chroma from the odd column of the odd row.
  const std::vector<uint8_t> bgr = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
  std::vector<uint8_t> ry(4), ru(1), rv(1);
  ZoomYUV_B8G8R8_still(ry.data(), ru.data(), rv.data(), 1, 6, 1024, 2, bgr.data(), 2, 2);
  EXPECT_EQ(ry, std::vector<uint8_t>(4, 76));
  EXPECT_EQ(ru[0], 85);
  EXPECT_EQ(rv[0], 255);
  const std::vector<uint8_t> red565 = {0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8};
  ZoomR5G6B5_YUV(ry.data(), 4, 1024, 2, 1, red565.data(), 2, 2, ru.data(), rv.data());
  EXPECT_EQ(ry, std::vector<uint8_t>(4, 74));
  EXPECT_EQ(ru[0], 86);
  EXPECT_EQ(rv[0], 252);
  QfImage image_u{}, image_v{};
  std::vector<uint8_t> u4(4), v4(4);
  image_u.imageData = u4.data();
  image_u.widthStep = 4;
  image_v.imageData = v4.data();
  ZoomYUV_B8G8R8(ry.data(), &image_u, &image_v, 6, 1024, 2, bgr.data(), 2, 2);
  EXPECT_EQ(u4[0], 85);
}

// A 41 x 41 crop of a small source around a centre near its left edge: the bounds keep every read
// inside (the guard of a tight buffer under the sanitizer), x0 is a multiple of 4, and the columns
// before it keep what the caller cleared them to.
TEST(SearchImage, CropZoomersStayInsideTheSource) {
  const int width = 50, height = 40;
  const std::vector<uint8_t> plane = ramp(width * height, 5);
  for (float factor : {1.0f, 1.3f, 2.0f}) {
    for (int cx : {2, 25, 48}) {
      std::vector<uint8_t> crop(41 * 41, 0xEE), bilinear(41 * 41, 0xEE);
      TrackerImage image{};
      image.plane0 = const_cast<uint8_t*>(plane.data());
      ZoomYUV420Y_NN_rect(crop.data(), 41, &image, width, width, height, 41, 41, factor, cx, 20);
      ZoomYUV420Y_bilinear_rect(bilinear.data(), 41, plane.data(), width, width, height, 41, 41,
                                factor, cx, 20);
      const int m = static_cast<int>(factor * 1024.0);
      const int half = (m * 41 + 512) >> 11;
      if (cx < half) {
        const int first = [&] {
          for (int x = 0; x < 41; ++x) {
            if (crop[20 * 41 + x] != 0xEE) return x;
          }
          return 41;
        }();
        EXPECT_EQ(first % 4, 0);
        EXPECT_GE(first, 4);
      }
      const int left = cx - ((20 * m + 512) >> 10);
      const int top = 20 - ((20 * m + 512) >> 10);
      const int x = 24;
      if (cx != 25) continue;  // Column 24 lies inside the crop range for the middle centre.
      EXPECT_EQ(crop[20 * 41 + x],
                plane[(top + ((512 + 20 * m) >> 10)) * width + left + ((512 + x * m) >> 10)]);
    }
  }
  // The first column written left of a centre near the edge: qL = 4 and 8 put the nearest members
  // at the next multiple of 4 above and the bilinear one at qL itself; qL = 3 and 5 round up alike.
  struct FirstColumn {
    int cx, nearest, bilinear;
  };
  for (const FirstColumn& c : {FirstColumn{17, 8, 4}, FirstColumn{13, 12, 8}, FirstColumn{18, 4, 4},
                               FirstColumn{16, 8, 8}}) {
    std::vector<uint8_t> crop(41 * 41, 0xEE), bilinear(41 * 41, 0xEE);
    TrackerImage image{};
    image.plane0 = const_cast<uint8_t*>(plane.data());
    ZoomYUV420Y_NN_rect(crop.data(), 41, &image, width, width, height, 41, 41, 1.0f, c.cx, 20);
    ZoomYUV420Y_bilinear_rect(bilinear.data(), 41, plane.data(), width, width, height, 41, 41, 1.0f,
                              c.cx, 20);
    auto first = [](const std::vector<uint8_t>& out) {
      int x = 0;
      while (x < 41 && out[20 * 41 + x] == 0xEE) ++x;
      return x;
    };
    EXPECT_EQ(first(crop), c.nearest) << c.cx;
    EXPECT_EQ(first(bilinear), c.bilinear) << c.cx;
  }
  // 0x901 inverts every written column, the last odd ones too.
  std::vector<uint8_t> packed(2 * 10 * 10, 0), crop(41 * 41, 0);
  ZoomNEGUYV422Y_NN_rect(crop.data(), 41, packed.data(), 20, 10, 10, 41, 41, 1.0f, 5, 5);
  EXPECT_EQ(crop[20 * 41 + 20], 255);
}

// The packed 4:2:2 zoomers over noise at several steps and widths, against checksums taken before
// they read the layout description: luma and both chroma planes.
TEST(SearchImage, PackedZoomersKeepTheirChecksums) {
  constexpr int kSourceWidth = 60, kSourceHeight = 40, kPitch = 2 * kSourceWidth + 6;
  std::vector<uint8_t> source(kPitch * kSourceHeight);
  fill_with_noise(source, 5);
  const struct {
    decltype(ZoomYUV_YUV422)* zoom;
    uint32_t checksum;
  } cases[] = {
      {ZoomYUV_YUV422, 737232967u}, {ZoomYUV_UYV422, 178947770u}, {ZoomYUV_NEGUYV422, 313031294u}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    for (const int step : {700, 1024, 1433, 2100}) {
      for (const int width : {20, 27}) {
        const int height = 17, chroma_pitch = width / 2 + 1;
        std::vector<uint8_t> y(width * height, 7), u(chroma_pitch * height, 7),
            v(chroma_pitch * height, 7);
        c.zoom(y.data(), u.data(), v.data(), chroma_pitch, kPitch, step, width, source.data(),
               width, height);
        bytes.insert(bytes.end(), y.begin(), y.end());
        bytes.insert(bytes.end(), u.begin(), u.end());
        bytes.insert(bytes.end(), v.begin(), v.end());
      }
    }
    EXPECT_EQ(checksum(bytes), c.checksum);
  }
}

}  // namespace
}  // namespace quarnel
