#include "base/reduce/reduce.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/colour/colour.h"
#include "base/image/image.h"
#include "common/frame.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

std::vector<uint8_t> pixel_bytes(const Frame& packed, int x, int y) {
  const uint8_t* pixel = packed.view().plane_row(0, y) + 3 * x;
  return {pixel[0], pixel[1], pixel[2]};
}

TEST(Reduce, YuyvAveragesOnlyIntoYuyv) {
  const Frame source(Layout::kYuyv, 8, 2, 3);
  // Row 0: Y 10 20 30 40 ..., U 100 and V 200 per pair; row 1 adds 1 to everything.
  for (int y = 0; y < 2; ++y) {
    uint8_t* row = source.view().plane_row(0, y);
    for (int pair = 0; pair < 4; ++pair) {
      row[4 * pair] = static_cast<uint8_t>(10 * (2 * pair + 1) + y);
      row[4 * pair + 1] = static_cast<uint8_t>(100 + pair + y);
      row[4 * pair + 2] = static_cast<uint8_t>(10 * (2 * pair + 2) + y);
      row[4 * pair + 3] = static_cast<uint8_t>(200 + pair + y);
    }
  }
  const SkinImage from = source.skin();
  const Frame yuyv(Layout::kYuyv, 4, 1, 1);
  const SkinImage into_yuyv = yuyv.skin();
  PL31ReduceImage(&from, &into_yuyv, 2, 2);
  // Y0 = (10 + 20 + 11 + 21) / 4; U = (100 + 101 + 101 + 102) / 4, truncated.
  EXPECT_EQ(std::vector<uint8_t>(yuyv.bytes().begin(), yuyv.bytes().begin() + 8),
            (std::vector<uint8_t>{15, 101, 35, 201, 55, 103, 75, 203}));

  const Frame packed(Layout::kYuv, 4, 1);
  const SkinImage into_packed = packed.skin();
  PL31ReduceImage(&from, &into_packed, 2, 2);
  EXPECT_EQ(pixel_bytes(packed, 0, 0), (std::vector<uint8_t>{10, 100, 200}));
  EXPECT_EQ(pixel_bytes(packed, 1, 0), (std::vector<uint8_t>{30, 101, 201}));
  EXPECT_EQ(pixel_bytes(packed, 3, 0), (std::vector<uint8_t>{70, 103, 203}));

  const Frame copy(Layout::kYuyv, 8, 2, 5);
  const SkinImage into_copy = copy.skin();
  PL31ReduceImage(&from, &into_copy, 1, 1);
  for (const Point at : {Point{0, 0}, {5, 1}, {7, 1}}) {
    EXPECT_EQ(PL31ImgGetPixel(&into_copy, at.x, at.y), PL31ImgGetPixel(&from, at.x, at.y));
  }
}

TEST(Reduce, UyvyAndY1vy0uAverageCells) {
  for (Layout layout : {Layout::kUyvy, Layout::kY1vy0u}) {
    const Frame source(layout, 4, 2);
    const SkinImage from = source.skin();
    for (int x = 0; x < 4; ++x) {
      for (int y = 0; y < 2; ++y) {
        PL31ImgSetPixel(&from, x, y, (10u * (x + 1) + y) << 16 | (50u + x / 2 + y) << 8 | 90);
      }
    }
    const Frame halved(Layout::kYuv, 2, 1), rows(Layout::kYuv, 4, 1);
    const SkinImage into_halved = halved.skin(), into_rows = rows.skin();
    PL31ReduceImage(&from, &into_halved, 2, 1);
    EXPECT_EQ(pixel_bytes(halved, 0, 0), (std::vector<uint8_t>{15, 50, 90}));
    EXPECT_EQ(pixel_bytes(halved, 1, 0), (std::vector<uint8_t>{35, 51, 90}));
    PL31ReduceImage(&from, &into_rows, 1, 2);  // Means over the two rows.
    EXPECT_EQ(pixel_bytes(rows, 0, 0), (std::vector<uint8_t>{10, 50, 90}));
    EXPECT_EQ(pixel_bytes(rows, 3, 0), (std::vector<uint8_t>{40, 51, 90}));
  }
}

TEST(Reduce, PlanarLayoutsSampleTheCellsCorner) {
  for (Layout layout :
       {Layout::kNv21, Layout::kNv12, Layout::kI420, Layout::kI422, Layout::kNv16}) {
    SCOPED_TRACE(static_cast<int>(layout));
    const Frame source(layout, 8, 4, 2);
    fill_with_noise(source.bytes(), static_cast<uint32_t>(layout));
    const SkinImage from = source.skin();
    for (int factor : {1, 2}) {
      const Frame packed(Layout::kYuv, 8 / factor, 4 / factor);
      const SkinImage into = packed.skin();
      PL31ReduceImage(&from, &into, factor, factor);
      for (int y = 0; y < 4 / factor; ++y) {
        for (int x = 0; x < 8 / factor; ++x) {
          const uint32_t word = PL31ImgGetPixel(&from, x * factor, y * factor);
          ASSERT_EQ(
              pixel_bytes(packed, x, y),
              (std::vector<uint8_t>{static_cast<uint8_t>(word >> 16),
                                    static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)}))
              << x << "," << y << " factor " << factor;
        }
      }
    }
  }
  // By hand: NV21 with factors 2 takes V and U from bytes 2x and 2x + 1 of chroma row y.
  const Frame nv21(Layout::kNv21, 4, 4);
  nv21.view().plane_row(1, 1)[2] = 77;
  nv21.view().plane_row(1, 1)[3] = 66;
  nv21.view().plane_row(0, 2)[2] = 55;
  const SkinImage from = nv21.skin();
  const Frame packed(Layout::kYuv, 2, 2);
  const SkinImage into = packed.skin();
  PL31ReduceImage(&from, &into, 2, 2);
  EXPECT_EQ(pixel_bytes(packed, 1, 1), (std::vector<uint8_t>{55, 66, 77}));
}

TEST(Reduce, RgbConvertsAndOtherLayoutsKeepTheirOwn) {
  const Frame white(Photo(2, 2, argb_of(255, 255, 255)), Layout::kBgr);
  const Frame rgb565(Photo(2, 2, argb_of(255, 255, 255)), Layout::kRgb565);
  const Frame packed(Layout::kYuv, 1, 1);
  const SkinImage into = packed.skin();
  const uint32_t expected = rgb_to_yuv(0xFFFFFF);
  for (const Frame* frame : {&white, &rgb565}) {
    const SkinImage from = frame->skin();
    PL31ReduceImage(&from, &into, 2, 2);
    EXPECT_EQ(PL31ImgGetPixel(&into, 0, 0), frame == &white ? expected : rgb_to_yuv(0xF8FCF8));
  }
  const Frame gray(Layout::kGray, 4, 2), small(Layout::kGray, 2, 1);
  gray.view().plane_row(0, 0)[2] = 9;
  const SkinImage from = gray.skin(), to = small.skin();
  PL31ReduceImage(&from, &to, 2, 2);
  EXPECT_EQ(small.view().plane_row(0, 0)[1], 9);
}

TEST(Reduce, AnOddDestinationOfAPairLayoutKeepsItsLastColumn) {
  const Frame source(Layout::kUyvy, 6, 1);
  fill_with_noise(source.bytes());
  const SkinImage from = source.skin();
  Frame packed(Layout::kYuv, 3, 1);
  std::fill(packed.bytes().begin(), packed.bytes().end(), 0xAB);
  const SkinImage into = packed.skin();
  PL31ReduceImage(&from, &into, 2, 1);
  EXPECT_EQ(pixel_bytes(packed, 2, 0), (std::vector<uint8_t>{0xAB, 0xAB, 0xAB}));
  EXPECT_NE(pixel_bytes(packed, 1, 0), (std::vector<uint8_t>{0xAB, 0xAB, 0xAB}));
}

// Every layout at several factors into packed YUV, and into its own layout where the reduction
// writes that (YUYV and the layouts it copies pixel by pixel), against checksums taken before the
// reduction chose its way by the layout's description.
TEST(Reduce, EveryLayoutKeepsItsChecksum) {
  const struct {
    Layout layout;
    bool into_own;
    uint32_t checksum;
  } cases[] = {
      {Layout::kGray, true, 1751058469u},    {Layout::kYuv, true, 120563645u},
      {Layout::kRgb, false, 986474488u},     {Layout::kBgr, false, 3758883689u},
      {Layout::kRgb565, false, 1292386583u}, {Layout::kYuyv, true, 2511948647u},
      {Layout::kUyvy, false, 3597712996u},   {Layout::kY1vy0u, false, 4210012217u},
      {Layout::kYyuv, true, 2772385115u},    {Layout::kY8u4v4, true, 3667094439u},
      {Layout::kI444, true, 584464241u},     {Layout::kI422, false, 4092340334u},
      {Layout::kNv16, false, 247195488u},    {Layout::kI420, false, 1441191891u},
      {Layout::kNv12, false, 281816470u},    {Layout::kNv21, false, 2889278404u},
  };
  for (const auto& c : cases) {
    const Frame source(c.layout, 24, 12);
    fill_with_noise(source.bytes(), static_cast<uint32_t>(c.layout));
    const SkinImage from = source.skin();
    std::vector<uint8_t> bytes;
    for (const auto& [sx, sy] :
         {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 2}, std::pair{4, 3}}) {
      for (const Layout into : {Layout::kYuv, c.layout}) {
        if (into == c.layout && !c.into_own) continue;
        const Frame reduced(into, 24 / sx, 12 / sy);
        const SkinImage to = reduced.skin();
        PL31ReduceImage(&from, &to, sx, sy);
        bytes.insert(bytes.end(), reduced.bytes().begin(), reduced.bytes().end());
      }
    }
    EXPECT_EQ(checksum(bytes), c.checksum) << static_cast<int>(c.layout);
  }
}

}  // namespace
}  // namespace quarnel
