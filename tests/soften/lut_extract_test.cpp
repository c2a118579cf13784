// The lookup-table extractor: the table read per pixel with its pair's chroma, the face rectangle,
// refusals, and the video form's first frames and averaging.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "models/skin_likelihood.h"
#include "quarnel/frame_soften.h"
#include "quarnel/skin_extract.h"
#include "skin/soften/frame_kernels.h"

namespace quarnel {
namespace {

struct Extractor {
  LutSkinExtractor* handle = nullptr;
  Extractor() { EXPECT_EQ(QSE_Create_LoopupTable(nullptr, &handle), 0); }
  ~Extractor() { QSE_Release_LoopupTable(handle); }
};

// A uniform NV21 (or NV12) or YUYV image.
struct Uniform {
  std::vector<uint8_t> luma, chroma;
  Offscreen view{};
  Uniform(uint32_t code, int width, int height, int y, int u, int v) {
    view.format = code;
    view.width = width;
    view.height = height;
    if (code == kMattingYuyv) {
      luma.resize(static_cast<size_t>(width) * 2 * height);
      for (size_t i = 0; i < luma.size(); i += 4) {
        luma[i] = luma[i + 2] = static_cast<uint8_t>(y);
        luma[i + 1] = static_cast<uint8_t>(u);
        luma[i + 3] = static_cast<uint8_t>(v);
      }
      view.pi32Pitch[0] = 2 * width;
    } else {
      luma.assign(static_cast<size_t>(width) * height, static_cast<uint8_t>(y));
      chroma.resize(static_cast<size_t>(width) * height / 2);
      for (size_t i = 0; i < chroma.size(); i += 2) {
        chroma[i] = static_cast<uint8_t>(code == kMattingNv12 ? u : v);
        chroma[i + 1] = static_cast<uint8_t>(code == kMattingNv12 ? v : u);
      }
      view.ppu8Plane[1] = chroma.data();
      view.pi32Pitch[0] = view.pi32Pitch[1] = width;
    }
    view.ppu8Plane[0] = luma.data();
  }
};

struct Mask {
  std::vector<uint8_t> data;
  MattingMask view{};
  Mask(int width, int height) : data(static_cast<size_t>((width + 3) / 4 * 4) * height, 9) {
    view = {data.data(), (width + 3) / 4 * 4, width, height};
  }
  uint8_t at(int x, int y) const { return data[static_cast<size_t>(y) * view.pitch + x]; }
};

TEST(LutExtract, ReadsTheTableForEveryFormat) {
  const uint8_t skin = quarnel_skin_likelihood[skin_likelihood_cell(150, 110, 150)];
  const uint8_t grey = quarnel_skin_likelihood[skin_likelihood_cell(150, 128, 128)];
  ASSERT_GT(skin, 200);
  ASSERT_LT(grey, 40);
  for (uint32_t code : {kMattingNv21, kMattingNv12, kMattingYuyv}) {
    for (int colour = 0; colour < 2; ++colour) {
      SCOPED_TRACE(testing::Message() << code << " " << colour);
      Extractor e;
      Uniform image(code, 160, 120, 150, colour ? 110 : 128, colour ? 150 : 128);
      Mask mask(20, 15);
      ASSERT_EQ(QSE_Image_AllSkinExtract_LoopupTable(e.handle, &image.view, &mask.view, nullptr),
                0);
      EXPECT_EQ(mask.at(0, 0), colour ? skin : grey);
      EXPECT_EQ(mask.at(19, 13), colour ? skin : grey);
      // The odd last row of the semi-planar codes gets no pixels from the conversion.
      EXPECT_EQ(mask.at(7, 14),
                code == kMattingYuyv ? (colour ? skin : grey) : quarnel_skin_likelihood[0]);
    }
  }
}

// The chroma plane is sampled at the luma's steps: a 16 x 56 frame on a 2 x 7 mask steps by 8 rows,
// so the third pair of mask rows takes chroma row 16 (a step taken from the chroma plane's own
// height, 28 / 3 rows, would land on row 19).
// Noise in each format at sizes that sample unevenly: every mask byte and the result, against
// checksums taken before the extractor read its formats' layouts from the description.
TEST(LutExtract, EveryFormatKeepsItsChecksum) {
  const struct {
    uint32_t code;
    uint32_t checksum;
  } cases[] = {
      {kMattingNv21, 1124679774u}, {kMattingNv12, 3705353549u}, {kMattingYuyv, 3454221596u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    uint32_t hash = 0;
    for (const auto& [width, height, mask_width, mask_height] :
         {std::array{162, 98, 21, 13}, std::array{64, 48, 16, 12}, std::array{40, 30, 17, 9}}) {
      Uniform image(c.code, width, height, 0, 0, 0);
      uint32_t seed = c.code * 2654435761u;
      for (std::vector<uint8_t>* plane : {&image.luma, &image.chroma}) {
        for (uint8_t& byte : *plane) {
          seed = seed * 1664525u + 1013904223u;
          byte = static_cast<uint8_t>(seed >> 24);
        }
      }
      Extractor extractor;
      Mask mask(mask_width, mask_height);
      const int32_t result =
          QSE_Image_AllSkinExtract_LoopupTable(extractor.handle, &image.view, &mask.view, nullptr);
      hash = hash * 31u + static_cast<uint32_t>(result);
      for (const uint8_t byte : mask.data) hash = hash * 16777619u ^ byte;
    }
    EXPECT_EQ(hash, c.checksum);
  }
}

TEST(LutExtract, ChromaFollowsTheLumaSteps) {
  const uint8_t skin = quarnel_skin_likelihood[skin_likelihood_cell(150, 110, 150)];
  const uint8_t grey = quarnel_skin_likelihood[skin_likelihood_cell(150, 128, 128)];
  ASSERT_NE(skin, grey);
  Extractor e;
  Uniform image(kMattingNv21, 16, 56, 150, 128, 128);
  image.chroma[16 * 16] = 150;
  image.chroma[16 * 16 + 1] = 110;
  Mask mask(2, 7);
  ASSERT_EQ(QSE_Image_AllSkinExtract_LoopupTable(e.handle, &image.view, &mask.view, nullptr), 0);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(mask.at(0, y), y / 2 == 2 ? skin : grey) << y;
}

TEST(LutExtract, FaceRectangleBoundsTheLookup) {
  Extractor e;
  Uniform image(kMattingNv21, 320, 240, 150, 110, 150);
  Mask mask(40, 30);
  Rect face{80, 40, 240, 200};
  const LutFaceList faces{&face, 1};
  ASSERT_EQ(QSE_Image_AllSkinExtract_LoopupTable(e.handle, &image.view, &mask.view, &faces), 0);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 5 && y < 25;
      ASSERT_EQ(mask.at(x, y) != 0, inside) << x << "," << y;
    }
  }
  // A face past the image is clipped; an empty list looks nothing up.
  Rect wide{-800, -800, 8000, 8000};
  const LutFaceList outside{&wide, 1};
  EXPECT_EQ(QSE_Image_AllSkinExtract_LoopupTable(e.handle, &image.view, &mask.view, &outside), 0);
  EXPECT_NE(mask.at(39, 28), 0);
  const LutFaceList empty{&face, 0};
  EXPECT_EQ(QSE_Image_AllSkinExtract_LoopupTable(e.handle, &image.view, &mask.view, &empty), 0);
  EXPECT_EQ(mask.at(20, 15), 0);
}

TEST(LutExtract, Refusals) {
  Extractor e;
  Uniform image(kMattingNv21, 64, 48, 150, 110, 150);
  Mask mask(8, 6);
  Offscreen other = image.view;
  other.format = kMattingYuv;
  EXPECT_EQ(QSE_Image_AllSkinExtract_LoopupTable(e.handle, nullptr, &mask.view, nullptr), 2);
  EXPECT_EQ(QSE_Image_AllSkinExtract_LoopupTable(e.handle, &image.view, nullptr, nullptr), 2);
  EXPECT_EQ(QSE_Image_AllSkinExtract_LoopupTable(e.handle, &other, &mask.view, nullptr), 2);
  EXPECT_EQ(QSE_Video_AllSkinExtract_LoopupTable(e.handle, &other, &mask.view, nullptr), 1);
  EXPECT_EQ(QSE_Video_AllSkinExtract_LoopupTable(e.handle, nullptr, &mask.view, nullptr), 2);
  EXPECT_EQ(QSE_Create_LoopupTable(nullptr, nullptr), 2);
  // The lookup reads only packed Y0 U Y1 V of the mask's own size.
  Offscreen short_packed{};
  short_packed.format = kMattingYuyv;
  short_packed.width = 8;
  short_packed.height = 5;
  EXPECT_EQ(QSE_LUTLookup(&image.view, &mask.view, nullptr), 2);
  EXPECT_EQ(QSE_LUTLookup(&short_packed, &mask.view, nullptr), 2);
  // Of the mask's size, but without pixels, or with a pitch narrower than a row.
  short_packed.height = 6;
  EXPECT_EQ(QSE_LUTLookup(&short_packed, &mask.view, nullptr), 2);
  std::vector<uint8_t> pairs(8 * 2 * 6);
  short_packed.ppu8Plane[0] = pairs.data();
  short_packed.pi32Pitch[0] = 14;
  EXPECT_EQ(QSE_LUTLookup(&short_packed, &mask.view, nullptr), 2);
  short_packed.pi32Pitch[0] = 16;
  EXPECT_EQ(QSE_LUTLookup(&short_packed, &mask.view, nullptr), 0);
  QSE_Release_LoopupTable(nullptr);
}

// Reset before the first frame: frames 1 and 2 stand alone, frame 3 is averaged with frame 2's
// smoothed mask. A mask of another size starts afresh.
TEST(LutExtract, VideoFirstFramesAndAveraging) {
  Extractor e;
  Uniform skin(kMattingNv12, 160, 128, 150, 110, 150);
  Uniform grey(kMattingNv12, 160, 128, 60, 200, 60);
  Mask mask(20, 16);
  resetToFirstFrame(e.handle);
  ASSERT_EQ(QSE_Video_AllSkinExtract_LoopupTable(e.handle, &skin.view, &mask.view, nullptr), 0);
  const int alone = mask.at(10, 4);
  const int half = alone / 2;
  EXPECT_GT(alone, 150);
  ASSERT_EQ(QSE_Video_AllSkinExtract_LoopupTable(e.handle, &grey.view, &mask.view, nullptr), 0);
  EXPECT_EQ(mask.at(10, 4), 0);
  ASSERT_EQ(QSE_Video_AllSkinExtract_LoopupTable(e.handle, &skin.view, &mask.view, nullptr), 0);
  EXPECT_NEAR(mask.at(10, 4), half, 2);
  ASSERT_EQ(QSE_Video_AllSkinExtract_LoopupTable(e.handle, &skin.view, &mask.view, nullptr), 0);
  const int blended = (alone + half) / 2;
  EXPECT_NEAR(mask.at(10, 4), blended, 2);
  Mask larger(40, 32);
  ASSERT_EQ(QSE_Video_AllSkinExtract_LoopupTable(e.handle, &grey.view, &larger.view, nullptr), 0);
  EXPECT_EQ(larger.at(20, 8), 0);
  ASSERT_EQ(QSE_Video_AllSkinExtract_LoopupTable(e.handle, &skin.view, &larger.view, nullptr), 0);
  EXPECT_NEAR(larger.at(20, 8), half, 2);
}

}  // namespace
}  // namespace quarnel
