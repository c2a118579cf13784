// The context API, mask detection on a real portrait, and the non-local filter's main rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/portraits.h"
#include "skin/context.h"
#include "skin/masks.h"
#include "skin/nl_filter.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// Drives the skin engine through its public calls in the order they need: QPL_Init,
// QPL_ResetFacesInImage with an image and faces, QPL_SkinMaskDetect, QPL_UnInit. The images come
// from nv21_of and yuv_of, which convert a photo into a byte vector plus a SkinImage whose plane
// pointers lead into that vector, so the vector must live, unresized, as long as the image is
// used. The later tests call mask, pixel and filter helpers directly on small arrays whose results
// can be worked out by hand.
struct Nv21 {
  std::vector<uint8_t> bytes;
  SkinImage image{};
};

// Studio-range BT.601 NV21 of a photo, in the skin format enum.
Nv21 nv21_of(const Photo& photo) {
  Nv21 out;
  // Clearing the lowest bit makes both sides even, because one V, U pair serves 2 x 2 pixels; a
  // photo 5 pixels wide gives an image 4 wide.
  const int w = photo.width & ~1, h = photo.height & ~1;
  out.bytes.resize(static_cast<size_t>(w) * h * 3 / 2);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = photo.at(x, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // The weights sum to 220, so white gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235, and
      // black gives 16.
      out.bytes[y * w + x] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      // Chroma is taken from the top left pixel of each 2 x 2 group, not averaged over the four.
      if (x % 2 == 0 && y % 2 == 0) {
        // One pair of two bytes covers two columns, so the even x is already the byte offset
        // within the chroma row, and the chroma rows share the luma pitch w.
        uint8_t* vu = out.bytes.data() + w * h + (y / 2) * w + x;
        vu[0] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        vu[1] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
      }
    }
  }
  // Both plane pointers lead into out.bytes. Returning out moves or elides the vector, which keeps
  // its buffer, so they stay valid; a copy of the struct would still point at the bytes of its
  // source.
  out.image = {w, h, kSkinFormatNv21, {w, w}, {out.bytes.data(), out.bytes.data() + w * h}};
  return out;
}

// The same photo as packed Y, U, V.
Nv21 yuv_of(const Photo& photo) {
  Nv21 out;
  // No rounding to even sizes here: each pixel carries its own U and V, so odd photos convert
  // whole.
  const int w = photo.width, h = photo.height;
  out.bytes.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = photo.at(x, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      uint8_t* pixel = out.bytes.data() + 3 * (y * w + x);
      pixel[0] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      pixel[1] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
      pixel[2] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
  }
  out.image = {w, h, kSkinFormatYuv, {3 * w}, {out.bytes.data()}};
  return out;
}

// The steps build on each other: the mask setter is checked only after the reset, because
// mask_scale is derived from the 640 x 480 image that the reset stored.
TEST(SkinContext, LifecycleResetAndMaskSetter) {
  SkinEngine* engine = nullptr;
  ASSERT_EQ(QPL_Init(nullptr, 0x100010, &engine), kOk);
  EXPECT_EQ(engine->extractor, nullptr);
  EXPECT_EQ(engine->levels.soften_model, 0x103);
  EXPECT_EQ(engine->reference[kHistogramBlue][0], 1473);
  EXPECT_EQ(engine->reference[kHistogramRed][255], 113560);
  // The planes are null on purpose: the reset has to accept an image by its description alone,
  // without pixels.
  SkinImage image = {640, 480, kSkinFormatNv21, {640, 640}, {nullptr, nullptr}};
  Rect rects[2] = {{10, 10, 50, 50}, {100, 100, 200, 200}};
  Point points[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  OutlineEntry outlines[2] = {{points, 4}, {nullptr, 0}};
  const SkinFaces faces = {rects, nullptr, outlines, 2, nullptr};
  ASSERT_EQ(QPL_ResetFacesInImage(engine, &image, &faces), kOk);
  // The caller's kSkinFormatNv21 is stored as the internal kSkinNv21, so code behind the context
  // compares against the second set of names.
  EXPECT_EQ(engine->image.format, kSkinNv21);
  EXPECT_EQ(engine->rolls, nullptr);
  // The engine keeps its own copy of the outline points: the address differs from the caller's
  // array while the fourth point still has its value. An outline of count 0 keeps a null pointer.
  EXPECT_NE(engine->outlines[0].points, points);
  EXPECT_EQ(engine->outlines[0].points[3], (Point{7, 8}));
  EXPECT_EQ(engine->outlines[1].points, nullptr);
  EXPECT_EQ(QPL_ResetFacesInImage(engine, nullptr, &faces), kErrInvalidParam);

  std::vector<uint8_t> pixels(100 * 80, 9);
  SkinMask mask = {100, 80, 0, 100, pixels.data()};
  ASSERT_EQ(QPL_SkinMaskSet(engine, &mask), kOk);
  // 640 / 100 and 480 / 80 both give a whole-number scale of 6.
  EXPECT_EQ(engine->mask_scale, 6);
  EXPECT_EQ(engine->mask.data[99], 9);
  // Refused in turn: a zero width, null pixels, a mask wider than the 640-pixel image, and a pitch
  // of 99 that cannot hold a row of 100.
  for (const SkinMask bad :
       {SkinMask{0, 80, 0, 100, pixels.data()}, SkinMask{100, 80, 0, 100, nullptr},
        SkinMask{1000, 80, 0, 1000, pixels.data()}, SkinMask{100, 80, 0, 99, pixels.data()}}) {
    EXPECT_EQ(QPL_SkinMaskSet(engine, &bad), kErrInvalidParam);
  }
  // A mask may point at the engine's own buffer as long as it shrinks: 50 x 40 in the held 100 x
  // 80 is accepted and the scale becomes 640 / 50 = 12. The 120 x 80 request on the same buffer
  // needs 9600 bytes where 8000 were set, and is refused.
  SkinMask own = {50, 40, 0, engine->mask.pitch, engine->mask.data};
  ASSERT_EQ(QPL_SkinMaskSet(engine, &own), kOk);
  EXPECT_EQ(engine->mask_scale, 12);
  SkinMask larger = {120, 80, 0, 120, engine->mask.data};
  EXPECT_EQ(QPL_SkinMaskSet(engine, &larger), kErrInvalidParam);
  // A null mask is a valid request, while a null engine is an error even with a good mask.
  EXPECT_EQ(QPL_SkinMaskSet(engine, nullptr), kOk);
  EXPECT_EQ(QPL_SkinMaskSet(nullptr, &mask), kErrInvalidParam);

  SkinImage translated;
  // Format 16 has no translation and must pass through with its value unchanged.
  const SkinImage untouched = {1, 1, 16, {}, {}};
  EXPECT_EQ(QPL_TransToInteriorImgFmt(&translated, &untouched)->format, 16u);
  EXPECT_EQ(QPL_GetPellaniVersion()->build, 10605);
  QPL_UnInit(engine);
  QPL_UnInit(nullptr);
}

TEST(SkinContext, NoFacesWithoutWholeImageFlagsIsRefused) {
  SkinEngine* engine = nullptr;
  ASSERT_EQ(QPL_Init(nullptr, 0, &engine), kOk);
  SkinMask out{};
  // The flags are 0 and QPL_ResetFacesInImage was not called, so the engine has no face to work
  // from. The answer is the specific kSkinNoFaces and not a general parameter error.
  EXPECT_EQ(QPL_SkinMaskDetect(engine, nullptr, nullptr, &out), kSkinNoFaces);
  QPL_UnInit(engine);
}

TEST(SkinContext, DetectsTheSkinOfAPortraitOnceAndCachesIt) {
  const Portrait& portrait = astronaut();
  Nv21 photo = nv21_of(portrait.photo);
  // The same portrait runs through the whole-image path (0x100010) and the path that works from
  // the given face (0), and both must meet the same thresholds.
  for (const uint32_t flags : {0x100010u, 0x0u}) {
    SkinEngine* engine = nullptr;
    ASSERT_EQ(QPL_Init(nullptr, flags, &engine), kOk);
    Rect face = portrait.face.box();
    const SkinFaces faces = {&face, nullptr, nullptr, 1, nullptr};
    ASSERT_EQ(QPL_ResetFacesInImage(engine, &photo.image, &faces), kOk);
    SkinMask mask{};
    ASSERT_EQ(QPL_SkinMaskDetect(engine, nullptr, nullptr, &mask), kOk) << flags;
    EXPECT_EQ(mask.width, 512 / 4);
    EXPECT_EQ(engine->mask_scale, 4);
    // The middle of the face is skin, the top corners (sky and background) are not.
    const Point centre = {(face.left + face.right) / 8, (face.top + face.bottom) / 8};
    // Left plus right divided by 8 is the centre (divided by 2) in mask pixels (divided by the
    // scale of 4): edges 200 and 280 give mask column 60, which is image column 240.
    EXPECT_GT(mask.data[centre.y * mask.pitch + centre.x], 100) << flags;
    EXPECT_LT(mask.data[2 * mask.pitch + 2], 50) << flags;
    SkinMask again{};
    ASSERT_EQ(QPL_SkinMaskDetect(engine, nullptr, nullptr, &again), kOk);
    // Equal addresses show that the second call returned the mask already held and did not build
    // another.
    EXPECT_EQ(again.data, mask.data);
    QPL_UnInit(engine);
  }
}

// A context in a memory pool holds the faces, their rolls and outlines and its workers there, finds
// the mask it finds on the heap, and gives every block back.
TEST(SkinContext, WorksInAMemoryPool) {
  const Portrait& portrait = astronaut();
  Nv21 photo = yuv_of(portrait.photo);
  std::array<Point, kLandmarkCount> points = portrait.face.points();
  Rect face = portrait.face.box();
  int32_t roll = 0;
  OutlineEntry outline = {points.data(), kLandmarkCount};
  const SkinFaces faces = {&face, &roll, &outline, 1, nullptr};
  TestPool pool(8 << 20);
  std::vector<uint8_t> masks[2];
  // A null handle makes the first round use the heap; the second round repeats the same calls with
  // the pool.
  for (MemHandle memory : {MemHandle{nullptr}, pool.handle()}) {
    SkinEngine* engine = nullptr;
    ASSERT_EQ(QPL_Init(memory, kSkinWholeImage, &engine), kOk);
    ASSERT_EQ(QPL_ResetFacesInImage(engine, &photo.image, &faces), kOk);
    SkinMask mask{};
    ASSERT_EQ(QPL_SkinMaskDetect(engine, nullptr, nullptr, &mask), kOk);
    // The pixels are copied out before QPL_UnInit ends the engine they came from. The index is the
    // comparison's 0 or 1, heap first. Whole rows up to the pitch are compared, so the two masks
    // must agree in pitch and padding too.
    masks[memory != nullptr].assign(mask.data, mask.data + mask.pitch * mask.height);
    QPL_UnInit(engine);
  }
  EXPECT_EQ(masks[0], masks[1]);
  EXPECT_TRUE(pool.is_all_free());
}

// Every flag combination with the face's landmarks as 95, 16 and 4 points: the colour model with
// its exclusions and the neck fade, the refinement, and the extractor of the video mode.
TEST(SkinContext, EveryMaskPathWithLandmarks) {
  const Portrait& portrait = astronaut();
  Nv21 nv21 = nv21_of(portrait.photo);
  Nv21 yuv = yuv_of(portrait.photo);
  std::array<Point, kLandmarkCount> all = portrait.face.points();
  // Each entry is an index into the full landmark array, so the 16-point outline is a subset of
  // the same face; the four points are in turn slots 39, 57, 75 and 81.
  constexpr int kSlotsOf16[16] = {39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9, 67};
  Point sixteen[16];
  for (int i = 0; i < 16; ++i) sixteen[i] = all[kSlotsOf16[i]];
  const Point four[4] = {sixteen[0], sixteen[7], sixteen[8], sixteen[10]};
  // An outline with more points than the landmark count: the entries after the copied ones stay at
  // (0, 0), and detection must still succeed with them.
  std::array<Point, 120> too_many{};
  std::copy(all.begin(), all.end(), too_many.begin());
  struct Case {
    Point* points;
    int32_t count;
  };
  for (const Case c : {Case{all.data(), 95}, Case{sixteen, 16}, Case{const_cast<Point*>(four), 4},
                       Case{too_many.data(), 120}}) {
    for (const uint32_t flags : {0x0u, 0x10u, 0x10010u, 0x110010u, 0x100000u}) {
      SkinEngine* engine = nullptr;
      ASSERT_EQ(QPL_Init(nullptr, flags, &engine), kOk);
      // Bit 0x10000 alone decides whether QPL_Init creates an extractor, whatever the other bits
      // are.
      EXPECT_EQ(engine->extractor != nullptr, (flags & 0x10000) != 0);
      Rect face = portrait.face.box();
      int32_t roll = 0;
      OutlineEntry outline = {c.points, c.count};
      const SkinFaces faces = {&face, &roll, &outline, 1, nullptr};
      // The refinement refuses NV21, the whole-image extractor everything but its four layouts.
      const bool refines = (flags & 0x100010) == 0x10;
      // Of the five flag values, 0x10 and 0x10010 have bit 0x10 without 0x100000 and so get the
      // packed image; the other three get NV21.
      ASSERT_EQ(QPL_ResetFacesInImage(engine, refines ? &yuv.image : &nv21.image, &faces), kOk);
      SkinMask mask{};
      const int32_t result = QPL_SkinMaskDetect(engine, nullptr, nullptr, &mask);
      if ((flags & 0x100010) == 0x100000) {
        // The per-face extractor is not this engine's to judge; it must only not crash.
        QPL_UnInit(engine);
        continue;
      }
      ASSERT_EQ(result, kOk) << std::hex << flags << std::dec << " " << c.count;
      const Point centre = {(face.left + face.right) / 8, (face.top + face.bottom) / 8};
      EXPECT_GT(mask.data[centre.y * mask.pitch + centre.x], 60) << std::hex << flags;
      QPL_UnInit(engine);
    }
  }
}

TEST(SkinMaskHelpers, SoftBinsAndSmallAreas) {
  std::vector<int32_t> histogram(PL31SkinMaskHistoLen());
  // Y = 10 lies only in the luma bins centred at 32 (the first 256), with 42 parts of 64.
  PL31HistoAccumulate(10u << 16 | 128u << 8 | 128u, histogram.data(), 256);
  int32_t first = 0;
  int32_t rest = 0;
  for (int32_t i = 0; i < 1024; ++i) (i < 256 ? first : rest) += histogram[i];
  // A distance of 22 from the centre 32 leaves 64 - 22 = 42 parts, which comes to 168 over the
  // first 256 bins. The other 22 parts go to no bin, hence the zero rest.
  EXPECT_EQ(first, (42 * 256 * 16 * 16) >> 14);
  EXPECT_EQ(rest, 0);
  std::vector<uint8_t> pixels(16 * 4, 0);
  Mask mask = {pixels.data(), 16, 16, 4, {0, 0, 16, 4}};
  // Two runs on either side of the size limit: 7 pixels in row 0 are erased and 8 pixels in row 2
  // (offset 32 at pitch 16) stay. The blank row 1 keeps them from joining into one area.
  for (int x = 0; x < 7; ++x) pixels[x] = 255;
  for (int x = 0; x < 8; ++x) pixels[32 + x] = 255;
  ASSERT_EQ(PL31RemoveSmallAreaMask(nullptr, &mask), kOk);
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[32], 255);
}

TEST(SkinImageHelpers, SinglePixelsStayInsideTheImage) {
  // A 4 x 2 gray image followed by guard bytes.
  std::vector<uint8_t> bytes(4 * 2 + 4, 0);
  SkinImage image{4, 2, kSkinFormatGray, {4}, {bytes.data()}};
  // A gray value travels in bits 16 to 23, where Y sits in the packed colours. Pixel (3, 1) is
  // byte 1 * 4 + 3 = 7, the last one of the image.
  QPL_SetPixel(&image, 3, 1, 0x7Bu << 16);
  EXPECT_EQ(bytes[7], 0x7B);
  EXPECT_EQ(QPL_GetPixel(&image, 3, 1) >> 16, 0x7Bu);
  // A check of the buffer alone would not do: (4, 0) would land on byte 4, the first pixel of row
  // 1, and (0, 2) on the first guard byte. Each coordinate has to be checked against its own side.
  for (const Point outside : {Point{4, 0}, Point{-1, 0}, Point{0, 2}, Point{0, -1}}) {
    QPL_SetPixel(&image, outside.x, outside.y, 0xFFu << 16);
    EXPECT_EQ(QPL_GetPixel(&image, outside.x, outside.y), 0u);
  }
  // Of the 12 bytes only the one written inside the image may be non-zero.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 11);
  SkinImage empty = image;
  empty.plane[0] = nullptr;
  QPL_SetPixel(&empty, 0, 0, 0);
  EXPECT_EQ(QPL_GetPixel(&empty, 0, 0), 0u);
}

// A block of 24 x 24 valid samples with margins of 8.
struct FilterBlock {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(40 * 40);
  PL31CB block{};
  FilterBlock() {
    // The block points into this object's own vector, so a copied FilterBlock would still refer to
    // the bytes of its source.
    block.data = bytes.data();
    block.format = kBlockU8;
    block.width = block.height = block.pitch = 40;
    block.left = block.top = block.right = block.bottom = 8;
    block.image_width = block.image_height = 24;
  }
};

TEST(NonLocalFilter, EntryRulesPreFilterAndSmoothing) {
  std::vector<uint8_t> levels(16 * 16, 200);
  PL31LevelMap map = {levels.data(), 16, 16, 16, {4, 4, 4, 4}, 8, 8};
  FilterBlock noisy;
  for (size_t i = 0; i < noisy.bytes.size(); ++i) {
    // A repeatable pattern with values from 114 to 126 stands in for noise around 120.
    noisy.bytes[i] = static_cast<uint8_t>(120 + ((i * 7919) % 13) - 6);
  }
  // Source and destination are the same block in each call, so the input has to be saved for the
  // comparisons.
  const std::vector<uint8_t> before = noisy.bytes;
  PL31FltBlockParam parameters = {256, 0, 0, 0x10, nullptr, {0, 0}};
  EXPECT_EQ(PL31Flt_Block(nullptr, &noisy.block, &map, &parameters, &noisy.block), kOk);
  EXPECT_EQ(noisy.bytes, before);
  parameters.level = 0;
  // Flag 0x8 without 0x10 is an error, while 0x18 is accepted and leaves the samples as they are;
  // only 0x10 by itself smooths here.
  parameters.flags = 0x8;
  EXPECT_EQ(PL31Flt_Block(nullptr, &noisy.block, &map, &parameters, &noisy.block), kErrFilterFlags);
  parameters.flags = 0x18;
  EXPECT_EQ(PL31Flt_Block(nullptr, &noisy.block, &map, &parameters, &noisy.block), kOk);
  EXPECT_EQ(noisy.bytes, before);
  parameters.flags = 0x10;
  ASSERT_EQ(PL31Flt_Block(nullptr, &noisy.block, &map, &parameters, &noisy.block), kOk);
  auto spread = [](const std::vector<uint8_t>& bytes) {
    int low = 255, high = 0;
    // Only the 24 x 24 valid samples count, columns and rows 8 to 31, not the margins.
    for (int y = 8; y < 32; ++y) {
      for (int x = 8; x < 32; ++x) {
        low = std::min<int>(low, bytes[y * 40 + x]);
        high = std::max<int>(high, bytes[y * 40 + x]);
      }
    }
    return high - low;
  };
  EXPECT_LT(spread(noisy.bytes), spread(before));
  // A flat cell with the pre-filter on stays flat at its mean.
  FilterBlock flat;
  std::fill(flat.bytes.begin(), flat.bytes.end(), 77);
  std::fill(levels.begin(), levels.end(), 1);
  parameters.flags = 0x11;
  ASSERT_EQ(PL31Flt_Block(nullptr, &flat.block, &map, &parameters, &flat.block), kOk);
  EXPECT_EQ(flat.bytes, std::vector<uint8_t>(40 * 40, 77));
  // A zero map leaves everything.
  std::fill(levels.begin(), levels.end(), 0);
  // The smoothing call changed the samples, so they are restored before the zero map is tried.
  noisy.bytes = before;
  parameters.flags = 0x10;
  ASSERT_EQ(PL31Flt_Block(nullptr, &noisy.block, &map, &parameters, &noisy.block), kOk);
  EXPECT_EQ(noisy.bytes, before);
}

TEST(NonLocalFilter, KernelFigures) {
  uint8_t a[64], b[64];
  std::memset(a, 10, 64);
  std::memset(b, 11, 64);
  EXPECT_EQ(PL31DiffAbsSum(a, 8, a, 8, kBlockU8), 0);
  // The figure is the squared sum of differences divided by 64: 64 samples differing by 1 give 64
  // * 64 / 64 = 64. The unknown format 0x30 yields 0, the same as a perfect match.
  EXPECT_EQ(PL31DiffAbsSum(a, 8, b, 8, kBlockU8), 64);
  EXPECT_EQ(PL31DiffAbsSum(a, 8, b, 8, 0x30), 0);
  // 1592 / 16 is 99.5. The 16-bit variant multiplies by the truncated reciprocal 65535 / 16 =
  // 4095, so (1592 + 8) * 4095 >> 16 is 99, while the 32-bit variant reaches 1600 / 16 = 100.
  uint16_t sums[1] = {1592};
  uint8_t source[1] = {0};
  uint8_t out[1];
  PL31ImgFromSum_U8_U16(out, 1, source, 1, sums, 1, 16, 0);
  EXPECT_EQ(out[0], 99);
  uint32_t wide[1] = {1592};
  PL31ImgFromSum_U8_U32(out, 1, source, 1, wide, 1, 16, 0);
  EXPECT_EQ(out[0], 100);
}

}  // namespace
}  // namespace quarnel
