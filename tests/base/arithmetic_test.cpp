/*
 * Checks the byte-plane arithmetic: thresholds, offset and gain, saturating sums and differences,
 * the floor of the base-2 logarithm and width alignment. The checked entry points take a format
 * code with each plane and run on small guarded planes with hand-computed results, including the
 * format pairs they must refuse. The raw kernels are then compared with their formulas over noise,
 * at several widths and start offsets. A fresh output plane holds zeros, and the tests rely on
 * that to show that a refused call wrote nothing.
 */
#include "base/arithmetic/arithmetic.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/guarded_plane.h"
#include "base/image/formats.h"
#include "base/numeric.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

// The codes decide how the same bytes are read: under kU8 the byte 0x9C is 156, under kI8 it is
// -100.
constexpr uint32_t kU8 = 16;
constexpr uint32_t kI8 = 272;

// The samples sit just below, at and just above the threshold of 100, which pins the comparison as
// strictly greater: 100 falls on the low side in each mode. Mode 9 gives the same bytes as mode 0,
// so an unknown mode falls back to it.
TEST(Arithmetic, ThresholdModes) {
  const GuardedPlane source(3, 1, {99, 100, 101});
  for (const auto& [mode, expected] : {std::pair{1, std::vector<uint8_t>{255, 255, 0}},
                                       {2, {0, 0, 101}},
                                       {3, {99, 100, 0}},
                                       {4, {99, 100, 255}},
                                       {5, {255, 255, 101}},
                                       {0, {0, 0, 255}},
                                       {9, {0, 0, 255}}}) {
    const GuardedPlane out(3, 1);
    PL31ImgThresh(source.view.data, 3, out.view.data, 3, 3, 1, 100, mode);
    EXPECT_EQ(out.rows(), expected) << mode;
  }
  // The threshold is not limited to the byte range. With -1 even the sample 0 lies above it, and
  // with 255 no sample can. Source and destination are one plane here, so each sample must be read
  // before it is overwritten.
  const GuardedPlane in_place(3, 1, {0, 7, 255});
  PL31ImgThresh(in_place.view.data, 3, in_place.view.data, 3, 3, 1, -1, 0);
  EXPECT_EQ(in_place.rows(), (std::vector<uint8_t>{255, 255, 255}));
  PL31ImgThresh(in_place.view.data, 3, in_place.view.data, 3, 3, 1, 255, 0);
  EXPECT_EQ(in_place.rows(), (std::vector<uint8_t>{0, 0, 0}));
}

// Zero and negative values have no logarithm and give 0. The pair 1023 and 1024 shows the floor, 9
// and then 10, and the last two rows need a full 64-bit scan.
TEST(Arithmetic, Log2FloorOverTheWholeRange) {
  for (const auto& [value, expected] : {std::pair<int64_t, int32_t>{-5, 0},
                                        {0, 0},
                                        {1, 0},
                                        {2, 1},
                                        {3, 1},
                                        {4, 2},
                                        {1023, 9},
                                        {1024, 10},
                                        {int64_t{1} << 31, 31},
                                        {std::numeric_limits<int64_t>::max(), 62}}) {
    EXPECT_EQ(log2_floor(value), expected) << value;
  }
}

// The step depends on the layout: packed pairs round 5 up to 6, while the 8-pixel groups and NV21
// round it up to 8. An aligned width stays as it is, and a negative one becomes 0.
TEST(Arithmetic, Align) {
  EXPECT_EQ(PL31ImgAlign(kSkinYuyv, 5), 6);
  EXPECT_EQ(PL31ImgAlign(kSkinY8u4v4, 5), 8);
  EXPECT_EQ(PL31ImgAlign(kSkinNv21, 5), 8);
  EXPECT_EQ(PL31ImgAlign(kSkinYuv, 4), 4);
  EXPECT_EQ(PL31ImgAlign(kSkinBgr, 0), 0);
  EXPECT_EQ(PL31ImgAlign(kSkinGray, -3), 0);
}

// The gain is in 1/256 units, so 256 means 1 and 384 means 1.5. Tune adds the offset and scales;
// Multi scales only, and reports a status.
TEST(Arithmetic, TuneAndGain) {
  const GuardedPlane unsigned_source(3, 1, {5, 30, 200}), out(3, 1);
  PL31ImgTune(unsigned_source.view.data, 3, kU8, out.view.data, 3, kU8, 3, 1, -10, 256);
  EXPECT_EQ(out.rows(), (std::vector<uint8_t>{0, 20, 190}));
  PL31ImgTune(unsigned_source.view.data, 3, kU8, out.view.data, 3, kU8, 3, 1, 100, 256);
  EXPECT_EQ(out.rows(), (std::vector<uint8_t>{105, 130, 255}));
  PL31ImgTune(unsigned_source.view.data, 3, kU8, out.view.data, 3, kU8, 3, 1, 0, 256);
  EXPECT_EQ(out.rows(), unsigned_source.rows());
  // The offset and the sample add beyond 32 bits and saturate, rather than wrap to 0.
  PL31ImgTune(unsigned_source.view.data, 3, kU8, out.view.data, 3, kU8, 3, 1, INT32_MAX, 1);
  EXPECT_EQ(out.rows(), (std::vector<uint8_t>{255, 255, 255}));
  const GuardedPlane signed_source(3, 1, {0x9C, 50, 0xFF}), signed_out(3, 1);  // -100, 50, -1
  // -100 * 1.5 saturates at -128, stored as 0x80. -1 * 1.5 comes out as -2, so Tune does not add
  // Multi's rounding half: (-384 + 128) >> 8 would give -1.
  PL31ImgTune(signed_source.view.data, 3, kI8, signed_out.view.data, 3, kI8, 3, 1, 0, 384);
  EXPECT_EQ(signed_out.rows(), (std::vector<uint8_t>{0x80, 75, 0xFE}));
  const GuardedPlane untouched(3, 1);
  // Source and destination formats differ, so Tune writes nothing and the plane keeps its zeros.
  PL31ImgTune(signed_source.view.data, 3, kI8, untouched.view.data, 3, kU8, 3, 1, 0, 384);
  EXPECT_EQ(untouched.rows(), std::vector<uint8_t>(3));

  const GuardedPlane multiplied(3, 1);
  EXPECT_EQ(
      PL31ImgMulti(unsigned_source.view.data, 3, kU8, multiplied.view.data, 3, kU8, 3, 1, 384),
      kOk);
  EXPECT_EQ(multiplied.rows(), (std::vector<uint8_t>{8, 45, 255}));  // 200 * 1.5 saturates.
  const GuardedPlane one(1, 1, {1});
  PL31ImgMulti(one.view.data, 1, kU8, one.view.data, 1, kU8, 1, 1, 384);
  EXPECT_EQ(one.view.at(0, 0), 2);  // (384 + 128) >> 8
  EXPECT_EQ(PL31ImgMulti(signed_source.view.data, 3, kI8, signed_out.view.data, 3, kI8, 3, 1, 512),
            kOk);
  EXPECT_EQ(signed_out.rows(), (std::vector<uint8_t>{0x80, 100, 0xFE}));
  // Unlike Tune, which copies at offset 0 and gain 256, Multi returns kOk at unit gain and leaves
  // the destination alone. A caller with separate planes has to copy the samples itself.
  const GuardedPlane kept(3, 1);
  EXPECT_EQ(PL31ImgMulti(unsigned_source.view.data, 3, kU8, kept.view.data, 3, kU8, 3, 1, 256),
            kOk);
  EXPECT_EQ(kept.rows(), std::vector<uint8_t>(3)) << "a gain of 256 copies nothing";
  EXPECT_EQ(PL31ImgMulti(unsigned_source.view.data, 3, kU8, kept.view.data, 3, kI8, 3, 1, 300),
            kErrBlockFormats);
  // Equal codes on both sides are not enough; the code itself must be one that Multi handles.
  EXPECT_EQ(PL31ImgMulti(unsigned_source.view.data, 3, 0x13, kept.view.data, 3, 0x13, 3, 1, 300),
            kErrBlockFormats);
  EXPECT_EQ(kept.rows(), std::vector<uint8_t>(3));
}

TEST(Arithmetic, SaturatingAddAndSubtract) {
  // The detail bytes are signed: 10, -10, -128 and 127. The sums 260, -5, -128 and 327 all leave
  // the byte range, so each output is a limit.
  const GuardedPlane level(4, 1, {250, 5, 0, 200}), detail(4, 1, {10, 0xF6, 0x80, 0x7F});
  const GuardedPlane sum(4, 1), difference(4, 1);
  ASSERT_EQ(
      PL31ImgAdd(level.view.data, 4, kU8, detail.view.data, 4, kI8, sum.view.data, 4, kU8, 4, 1),
      kOk);
  EXPECT_EQ(sum.rows(), (std::vector<uint8_t>{255, 0, 0, 255}));
  const GuardedPlane other(4, 1, {0, 200, 0, 255});
  ASSERT_EQ(PL31ImgSubtract(other.view.data, 4, kU8, level.view.data, 4, kU8, difference.view.data,
                            4, kI8, 4, 1),
            kOk);
  // 0 - 250, 200 - 5, 0 - 0, 255 - 200.
  EXPECT_EQ(difference.rows(), (std::vector<uint8_t>{0x80, 127, 0, 55}));
  const GuardedPlane untouched(4, 1);
  // Add takes unsigned plus signed into unsigned, and Subtract takes unsigned minus unsigned into
  // signed. A wrong sign on one plane is refused before anything is written.
  EXPECT_EQ(PL31ImgAdd(level.view.data, 4, kU8, detail.view.data, 4, kI8, untouched.view.data, 4,
                       kI8, 4, 1),
            kErrBlockFormats);
  EXPECT_EQ(PL31ImgSubtract(level.view.data, 4, kU8, detail.view.data, 4, kI8, untouched.view.data,
                            4, kI8, 4, 1),
            kErrBlockFormats);
  EXPECT_EQ(untouched.rows(), std::vector<uint8_t>(4));
}

// Rows of any width and start, padded pitches, in place: each pixel as its formula says.
TEST(Arithmetic, KernelsGiveEveryPixelItsFormula) {
  for (int width : {1, 2, 3, 7, 33}) {
    for (int offset : {0, 1, 3}) {
      SCOPED_TRACE(testing::Message() << width << " from " << offset);
      // At least five bytes of padding follow each row, so the check one past the row stays inside
      // the buffer, even on the last row.
      const int height = 3, pitch = width + offset + 5;
      GuardedPlane a(pitch, height), b(pitch, height), out(pitch, height);
      fill_with_noise(a.buffer.span(), width);
      fill_with_noise(b.buffer.span(), width + 100);
      const uint8_t* first = a.view.data + offset;
      const uint8_t* second = b.view.data + offset;
      uint8_t* to = out.view.data + offset;
      PL31ImgAdd_U8_I8_U8_ARM(first, pitch, reinterpret_cast<const int8_t*>(second), pitch, to,
                              pitch, width, height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int expected =
              std::clamp(first[y * pitch + x] + static_cast<int8_t>(second[y * pitch + x]), 0, 255);
          ASSERT_EQ(to[y * pitch + x], expected);
        }
        ASSERT_EQ(to[y * pitch + width], 0) << "one past the row";
      }
      // The output still holds the sums; each pixel of the row is compared again, so a stale one
      // would show unless it happened to match.
      PL31ImgSubtract_U8_U8_I8_ARM(first, pitch, second, pitch, reinterpret_cast<int8_t*>(to),
                                   pitch, width, height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int expected = std::clamp(first[y * pitch + x] - second[y * pitch + x], -128, 127);
          ASSERT_EQ(static_cast<int8_t>(to[y * pitch + x]), expected);
        }
      }
      // The product overwrites its own source, so the inputs are copied first. The copy starts at
      // the buffer's beginning, which is why its index adds the offset that in_place already
      // includes.
      std::vector<uint8_t> before(b.buffer.span().begin(), b.buffer.span().end());
      auto* in_place = reinterpret_cast<int8_t*>(b.view.data + offset);
      PL31ImgMultiConst_I8_ARM(in_place, pitch, in_place, pitch, width, height, -300);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int s = static_cast<int8_t>(before[offset + y * pitch + x]);
          // The shift rounds half up after adding 128: a sample of 1 gives -172 >> 8 = -1, and
          // -128 gives 150, clamped to 127.
          ASSERT_EQ(in_place[y * pitch + x], std::clamp((-300 * s + 128) >> 8, -128, 127));
        }
      }
    }
  }
}

}  // namespace
}  // namespace quarnel
