/*
 * Exercises three forms of mask: Mask, which carries a valid rectangle beside its pixels;
 * MakeupMask, a bare plane with pitch and size; and AreaMask, placed by a rectangle in image
 * coordinates. The PL31, qfvideomskd and qfm calls overlap in purpose but differ in error codes,
 * window sizes and results for empty input, so the tests pin them separately. Where a call needs a
 * temporary, the tests pass a null handle for the normal case and a tiny TestPool to make it fail.
 */
#include "base/mask/mask.h"

#include <gtest/gtest.h>

#include "base/mask_support.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

using Rows = std::vector<std::vector<int>>;

// Intersection takes the larger near edges and the smaller far ones even when they cross: a and b
// do not meet, and left 6 with right 4 comes back as it is. A caller has to test for an empty
// result itself.
TEST(Rect, HelpersNeverNormalise) {
  Rect a{0, 0, 4, 4}, b{6, 1, 9, 3}, out{};
  EXPECT_EQ(*PL31RectIntersect(&out, &a, &b), (Rect{6, 1, 4, 3}));
  EXPECT_EQ(*qfmRectUnion(&out, &a, &b), (Rect{0, 0, 9, 4}));
  EXPECT_EQ(*PL31RectTrim(&a, 1, -5, 3, 9), (Rect{1, 0, 3, 4}));
  EXPECT_EQ(*qfmRectTrim(&out, &b, 7, 0, 20, 2), (Rect{7, 1, 9, 2}));
  EXPECT_EQ(*qfmRectSet(&out, 1, 2, 3, 4), (Rect{1, 2, 3, 4}));
}

TEST(Mask, CreationAlignsThePitchAndFailureLeavesOnlyTheData) {
  TestPool pool(256);
  // The stale values show which fields a call writes. Success rounds the width of 9 up to a pitch
  // of 12 and empties valid; failure clears data but leaves the pitch of 7, so pitch alone does
  // not tell whether the mask exists.
  Mask mask{reinterpret_cast<uint8_t*>(1), 7, 7, 7, {1, 2, 3, 4}};
  ASSERT_EQ(PL31MaskCreate(pool.handle(), &mask, 9, 5), kOk);
  EXPECT_EQ(mask.pitch, 12);
  EXPECT_EQ(mask.valid, Rect{});
  Mask refused{reinterpret_cast<uint8_t*>(1), 7, 7, 7, {1, 2, 3, 4}};
  EXPECT_EQ(qfvideomskd_MaskCreate(pool.handle(), &refused, 100, 100), kErrOutOfMemory);
  EXPECT_EQ(refused.data, nullptr);
  EXPECT_EQ(refused.pitch, 7);
  PL31MaskRelease(pool.handle(), &mask);
  PL31MaskRelease(pool.handle(), nullptr);
  EXPECT_TRUE(pool.is_all_free());
}

TEST(Mask, CopiesReportMismatchesInTheirOwnCodes) {
  TestMask a(8, 6), b(8, 7), c(8, 6);
  a.at(7, 5) = 9;
  a->valid = {1, 1, 2, 2};
  EXPECT_EQ(PL31MaskCpy(a.get(), b.get()), kErrSizeMismatch);
  EXPECT_EQ(qfvideomskd_MaskCpy(a.get(), b.get()), -202);
  const MakeupMask makeup_a = a.makeup(), makeup_b = b.makeup();
  EXPECT_EQ(qfmMaskCpy(&makeup_a, &makeup_b), kErrUnknown);
  EXPECT_EQ(PL31MaskCpy(a.get(), a.get()), kOk);
  EXPECT_EQ(PL31MaskCpy(a.get(), c.get()), kOk);
  EXPECT_EQ(c.rows(), a.rows());
  EXPECT_EQ(c->valid, (Rect{1, 1, 2, 2}));
  EXPECT_TRUE(c.padding_intact() && b.padding_intact());
}

TEST(Mask, RangePullsInTheFarEdges) {
  TestMask mask(10, 10);
  mask.at(2, 3) = 1;
  PL31MaskRange(mask.get());
  EXPECT_EQ(mask->valid, (Rect{2, 3, 3, 4}));
  mask.at(2, 3) = 0;
  mask.at(9, 9) = 1;
  PL31MaskRange(mask.get());
  // The far edges are one past the last set pixel but go no higher than 9, the last index of a
  // side of 10. A pixel at (9, 9) therefore gives a box without width or height, where (2, 3) gave
  // one of 1 x 1.
  EXPECT_EQ(mask->valid, (Rect{9, 9, 9, 9}));
  mask.at(9, 9) = 0;
  qfvideomskd_MaskRange(mask.get());
  EXPECT_EQ(mask->valid, Rect{});
}

TEST(Mask, BoxesOfPixelsUnlikeAValue) {
  TestMask blank(8, 6);
  blank->valid = {10, 20, 10, 20};
  Rect out{};
  // With no pixel unlike 0 the box is degenerate, and its top equals its bottom in all three
  // forms. The makeup form gives 8, 6, 1, 6; the qfvideomskd form adds the corner (10, 20) of
  // valid to that; the PL31 form does too but has 1 instead of 8 for the left edge.
  EXPECT_EQ(*PL31MaskValidRect(&out, blank.get(), 0), (Rect{11, 26, 11, 26}));
  EXPECT_EQ(*qfvideomskd_MaskValidRect(&out, blank.get(), 0), (Rect{18, 26, 11, 26}));
  const MakeupMask makeup = blank.makeup();
  EXPECT_EQ(*qfmMaskValid(&out, &makeup, 0), (Rect{8, 6, 1, 6}));

  TestMask marked({"00000000", "00100000", "00000030", "01000000"});
  marked->valid = {1, 1, 5, 5};
  // Marks lie at (2, 1), (6, 2) and (1, 3), so the box is 1, 1, 7, 4 in mask coordinates, and the
  // corner (1, 1) of valid moves it to 2, 2, 8, 5. Column 6 lies outside valid, which shifts the
  // result but does not limit the scan.
  EXPECT_EQ(*PL31MaskValidRect(&out, marked.get(), 0), (Rect{2, 2, 8, 5}));
  const MakeupMask makeup_marked = marked.makeup();
  EXPECT_EQ(*qfmMaskValid(&out, &makeup_marked, 0), (Rect{1, 1, 7, 4}));
}

TEST(Mask, LineRangeAndCentre) {
  const uint8_t row[] = {0, 5, 9, 5, 0};
  // The low half holds the first matching column and the high half one past the last, here 1 and
  // 4. With no match the low half is the length, 5, and the high half 0.
  EXPECT_EQ(PL31MaskLineRange(row, 5, 5), (4 << 16) | 1);
  EXPECT_EQ(PL31MaskLineRange(row, 5, 10), 5);
  EXPECT_EQ(PL31MaskLineRange(row, 0, 0), 0);

  TestMask mask({"0000", "0990", "0090"});
  int32_t centre[2] = {-1, -1};
  // The result is row first, then column, as means cut to whole numbers: columns sum to 5, and 5 /
  // 3 gives 1 where rounding would give 2.
  qfvideomskd_MaskCenter(centre, mask.get(), 9);
  EXPECT_EQ(centre[0], 1);  // Rows 1, 1, 2.
  EXPECT_EQ(centre[1], 1);  // Columns 1, 2, 2.
  qfvideomskd_MaskCenter(centre, mask.get(), 10);
  EXPECT_EQ(centre[0], 0);
  EXPECT_EQ(centre[1], 0);
}

TEST(Mask, ZoomOutSamplesNearestAndOffsetShifts) {
  TestMask source({"1234", "5678"}), half(2, 1, 1);
  EXPECT_EQ(PL31MaskZoomOut(source.get(), half.get()), kOk);
  EXPECT_EQ(half.rows(), (Rows{{1, 3}}));
  TestMask empty(0, 1);
  EXPECT_EQ(PL31MaskZoomOut(source.get(), empty.get()), kErrInvalidParam);

  source->valid = {0, 0, 4, 2};
  EXPECT_EQ(qfvideomskd_MaskOffset(nullptr, source.get(), 1, -1), kOk);
  // Shifting right by 1 and up by 1 puts 5678 in the upper row without its 8 and zeroes the
  // vacated column and row. valid ends up empty although pixels remain set.
  EXPECT_EQ(source.rows(), (Rows{{0, 5, 6, 7}, {0, 0, 0, 0}}));
  EXPECT_EQ(source->valid, Rect{});
  EXPECT_TRUE(source.padding_intact());
  TestPool tiny(64);
  TestMask big(40, 40);
  EXPECT_EQ(qfvideomskd_MaskOffset(tiny.handle(), big.get(), 1, 1), kErrOutOfMemory);
}

TEST(Mask, SetOperationsWorkInsideTheirRectangles) {
  TestMask a({"5555", "5555"}), b({"1919", "1919"}), out(4, 2);
  a->valid = {0, 0, 3, 2};
  b->valid = {1, 0, 4, 1};
  PL31MaskIntersect(a.get(), b.get(), out.get());  // out = b, then min with a inside both.
  EXPECT_EQ(out->valid, (Rect{1, 0, 3, 1}));
  // The rectangles meet in columns 1 and 2 of row 0, so only those take the minimum with a: 9
  // becomes 5 and 1 stays. The 9 in column 3 is b's, copied unchanged.
  EXPECT_EQ(out.rows(), (Rows{{1, 5, 1, 9}, {1, 9, 1, 9}}));

  PL31MaskUnion(a.get(), b.get(), a.get());  // Max inside b's rectangle, into a.
  EXPECT_EQ(a->valid, (Rect{0, 0, 4, 2}));
  EXPECT_EQ(a.rows(), (Rows{{5, 9, 5, 9}, {5, 5, 5, 5}}));

  TestMask c({"5555", "5555"}), d({"1090", "0000"});
  PL31MaskSub(c.get(), d.get(), out.get());
  // Subtraction stops at 0: 5 - 9 gives 0 where a byte would wrap to 252.
  EXPECT_EQ(out.rows(), (Rows{{4, 5, 0, 5}, {5, 5, 5, 5}}));
  EXPECT_EQ(out->valid, (Rect{0, 0, 4, 2}));

  TestMask e({"5555"}), none({"9999"}), target({"7777"});
  none->valid = {};
  target->valid = {};
  // none is empty here too, yet target keeps its 7s, so an empty destination rectangle takes
  // precedence over an empty other one.
  PL31MaskIntersect(target.get(), none.get(), target.get());  // Destination rectangle empty.
  EXPECT_EQ(target.rows(), (Rows{{7, 7, 7, 7}}));
  PL31MaskIntersect(e.get(), none.get(), e.get());  // Other rectangle empty: all cleared.
  EXPECT_EQ(e.rows(), (Rows{{0, 0, 0, 0}}));
}

TEST(Mask, SquareMorphologyKeepsTheBorder) {
  TestMask mask({"99999", "99999", "99099", "99999", "99999"});
  TestMask out(5, 5);
  PL31MaskErode(nullptr, mask.get(), out.get(), 3);
  EXPECT_EQ(
      out.rows(),
      (Rows{{9, 9, 9, 9, 9}, {9, 0, 0, 0, 9}, {9, 0, 0, 0, 9}, {9, 0, 0, 0, 9}, {9, 9, 9, 9, 9}}));
  for (int size : {0, 1}) {
    PL31MaskErode(nullptr, mask.get(), mask.get(), size);
    EXPECT_EQ(mask.at(2, 2), 0);
    EXPECT_EQ(mask.at(1, 2), 9);
  }
  // Source and destination are the same, so neighbours must be read before they are overwritten.
  // Pixel (2, 2) has only zeros in its window and stays 0; reading the new 9 at (1, 1) would turn
  // it into 9.
  PL31MaskDilate(nullptr, out.get(), out.get(), 3);
  EXPECT_EQ(out.rows()[1], (std::vector<int>{9, 9, 9, 9, 9}));
  EXPECT_EQ(out.rows()[2], (std::vector<int>{9, 9, 0, 9, 9}));
  TestPool tiny(32);
  PL31MaskErode(tiny.handle(), out.get(), out.get(), 3);  // No temporary: unchanged.
  EXPECT_EQ(out.rows()[2], (std::vector<int>{9, 9, 0, 9, 9}));
}

TEST(Mask, CrossErosionClearsTheBorderAndStopsAtZero) {
  TestMask mask({"99999", "99999", "99099", "99999", "99999"});
  // The cross reaches along row and column only, so the diagonal neighbours of the hole keep their
  // 9. The outer ring is zeroed, yet a 2 x 2 mask, which has no inner pixel, is left alone.
  EXPECT_EQ(PL31MaskErod_Cross(nullptr, mask.get(), mask.get(), 1), kOk);
  EXPECT_EQ(
      mask.rows(),
      (Rows{{0, 0, 0, 0, 0}, {0, 9, 0, 9, 0}, {0, 0, 0, 0, 0}, {0, 9, 0, 9, 0}, {0, 0, 0, 0, 0}}));
  TestMask small({"99", "99"});
  EXPECT_EQ(PL31MaskErod_Cross(nullptr, small.get(), small.get(), 1), kOk);
  EXPECT_EQ(small.rows(), (Rows{{9, 9}, {9, 9}}));
  EXPECT_EQ(PL31MaskErod_Cross(nullptr, nullptr, small.get(), 1), kErrInvalidParam);
}

TEST(MakeupMask, ClippedMorphologyReachesTheBorder) {
  TestMask mask({"99999", "99999", "99099", "99999", "99999"}), out(5, 5);
  const MakeupMask from = mask.makeup(), to = out.makeup();
  // The last argument is a radius here: 1 covers the 3 x 3 window that size 3 does for
  // PL31MaskErode. Windows are cut at the edge, so border pixels take part too, which is how the
  // dot in row 2 below reaches rows 0 and 3 at radius 2.
  EXPECT_EQ(qfmMaskErode(nullptr, &from, &to, 1), kOk);
  EXPECT_EQ(
      out.rows(),
      (Rows{{9, 9, 9, 9, 9}, {9, 0, 0, 0, 9}, {9, 0, 0, 0, 9}, {9, 0, 0, 0, 9}, {9, 9, 9, 9, 9}}));
  EXPECT_EQ(qfmMaskErode(nullptr, &from, &to, 3), kOk);  // Every window holds the hole.
  EXPECT_EQ(out.rows(), Rows(5, std::vector<int>(5, 0)));

  TestMask dot({"0000000", "0000000", "0005000", "0000000"}), wide(7, 4);
  const MakeupMask dot_mask = dot.makeup(), wide_mask = wide.makeup();
  EXPECT_EQ(qfmMaskDilate(nullptr, &dot_mask, &wide_mask, 2), kOk);
  EXPECT_EQ(wide.rows()[0], (std::vector<int>{0, 5, 5, 5, 5, 5, 0}));
  EXPECT_EQ(wide.rows()[3], (std::vector<int>{0, 5, 5, 5, 5, 5, 0}));
  TestPool tiny(32);
  EXPECT_EQ(qfmMaskDilate(tiny.handle(), &dot_mask, &wide_mask, 2), kErrOutOfMemory);
  EXPECT_TRUE(wide.padding_intact());
}

TEST(Mask, NegativeWindowsStayInsideTheMask) {
  const Rows pixels{{9, 9, 9, 9}, {9, 0, 9, 9}, {9, 9, 9, 9}};
  for (int size : {-1, -3, -8}) {
    SCOPED_TRACE(size);
    TestMask mask({"9999", "9099", "9999"}), out(4, 3);
    PL31MaskErode(nullptr, mask.get(), mask.get(), size);
    PL31MaskDilate(nullptr, mask.get(), out.get(), size);
    EXPECT_EQ(out.rows(), pixels);
    EXPECT_EQ(PL31MaskErod_Cross(nullptr, mask.get(), mask.get(), size), kOk);
    EXPECT_EQ(mask.rows(), pixels);
    const MakeupMask from = mask.makeup(), to = out.makeup();
    EXPECT_EQ(qfmMaskErode(nullptr, &from, &to, size), kOk);
    EXPECT_EQ(out.rows(), pixels);
    EXPECT_EQ(qfmMaskDilate(nullptr, &from, &to, size), kOk);
    EXPECT_EQ(out.rows(), pixels);
    EXPECT_TRUE(mask.padding_intact() && out.padding_intact());
  }
}

TEST(MakeupMask, ImagesAndMasksShareTheirPlane) {
  TestMask mask(6, 2);
  const MakeupMask makeup = mask.makeup();
  Offscreen image{};
  // The image borrows the mask's pixels, so it is usable only while they live.
  qfmMask2Img(&makeup, &image);
  EXPECT_EQ(image.format, kInteriorGray);
  MakeupMask back{};
  qfmImg2Mask(&image, &back);
  EXPECT_EQ(back.data, makeup.data);
  EXPECT_EQ(back.pitch, 9);
  image.format = kInteriorYuv;
  qfmImg2Mask(&image, &back);
  EXPECT_EQ(back.data, nullptr);
  SkinImage skin{};
  PL31Mask2Img(mask.get(), &skin);
  EXPECT_EQ(skin.format, kSkinGray);
  EXPECT_EQ(skin.pitch[0], 9);
  EXPECT_EQ(skin.plane[0], mask->data);
}

TEST(MakeupMask, SmoothEdgeFeathersRunsAlongRowsThenColumns) {
  TestMask dot({"000", "0c0", "000"});  // 'c' reads as 255.
  dot.at(1, 1) = 200;
  // A lone pixel is a run in its row and in its column, yet it drops by 50 once, to 150 and not
  // 100.
  EXPECT_EQ(qfmSmoothEdge_U8(nullptr, dot->data, dot->pitch, 3, 3, 50, 1), kOk);
  EXPECT_EQ(dot.at(1, 1), 150);

  TestMask row(9, 1), last(8, 1);
  for (int x = 1; x <= 6; ++x) row.at(x, 0) = 200;
  for (int x = 2; x <= 7; ++x) last.at(x, 0) = 200;
  // One row high, so the column pass lowers each pixel by its own ramp of one: 20 * 3.
  qfmSmoothEdge_U8(nullptr, row->data, row->pitch, 9, 1, 20, 3);
  EXPECT_EQ(row.rows()[0], (std::vector<int>{0, 140, 140, 140, 140, 140, 140, 0, 0}));
  TestMask tall(9, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 1; x <= 6; ++x) tall.at(x, y) = 200;
  }
  qfmSmoothEdge_U8(nullptr, tall->data, tall->pitch, 9, 8, 20, 3);
  // A run from the first row to the last gets a ramp at its start only.
  EXPECT_EQ(tall.rows()[4], (std::vector<int>{0, 140, 160, 180, 180, 160, 140, 0, 0}));
  EXPECT_EQ(tall.rows()[0], (std::vector<int>{0, 140, 140, 140, 140, 140, 140, 0, 0}));
  qfmSmoothEdge_U8(nullptr, last->data, last->pitch, 8, 1, 20, 3);
  EXPECT_EQ(last.at(7, 0), 140);  // Only the column pass, as the row pass leaves the end.
  TestMask tall_last(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 2; x <= 7; ++x) tall_last.at(x, y) = 200;
  }
  qfmSmoothEdge_U8(nullptr, tall_last->data, tall_last->pitch, 8, 8, 20, 3);
  EXPECT_EQ(tall_last.rows()[4], (std::vector<int>{0, 0, 140, 160, 180, 200, 200, 200}));

  // The row pass goes on past the ramp it laid, so a run shorter than the length keeps its far
  // end; the column pass takes every run.
  TestMask short_run(9, 8);
  for (int y = 0; y < 8; ++y) short_run.at(1, y) = short_run.at(2, y) = 200;
  qfmSmoothEdge_U8(nullptr, short_run->data, short_run->pitch, 9, 8, 20, 3);
  EXPECT_EQ(short_run.rows()[4], (std::vector<int>{0, 140, 160, 0, 0, 0, 0, 0, 0}));
  // A length below 1 lowers nothing.
  for (int length : {0, -2}) {
    EXPECT_EQ(qfmSmoothEdge_U8(nullptr, short_run->data, short_run->pitch, 9, 8, 20, length), kOk);
    EXPECT_EQ(short_run.rows()[4], (std::vector<int>{0, 140, 160, 0, 0, 0, 0, 0, 0}));
  }
}

TEST(AreaMask, LivesInImageCoordinates) {
  TestPool pool(512);
  AreaMask area{}, other{};
  const Rect at{10, 20, 15, 23}, beside{13, 21, 20, 30};
  ASSERT_EQ(qfmAreaMaskCreate(pool.handle(), &area, &at), kOk);
  ASSERT_EQ(qfmAreaMaskCreate(pool.handle(), &other, &beside), kOk);
  EXPECT_EQ(area.pitch, 8);
  qfmAreaMaskSet(&area, 0x107);
  EXPECT_EQ(area.data[23], 7);  // The bytes beyond the width too.
  qfmAreaMaskSet(&other, 1);
  qfmAreaMaskCpy(&other, &area);
  Rect box{};
  EXPECT_EQ(*qfmAreaMaskValid(&box, &area, nullptr, 1), (Rect{13, 21, 15, 23}));
  // Without a test function a pixel matches when it equals the key. No pixel is 3, and the answer
  // is then a 1 x 1 box at the area's corner, not an empty one, so it looks like a hit there.
  EXPECT_EQ(*qfmAreaMaskValid(&box, &area, nullptr, 3), (Rect{10, 20, 11, 21}));
  const PixelTest above_five = [](int32_t pixel, int32_t key) -> int32_t { return pixel > key; };
  EXPECT_EQ(*qfmAreaMaskValid(&box, &area, above_five, 5), (Rect{10, 20, 15, 23}));

  AreaMask part{};
  const Rect corner{12, 21, 100, 100};
  // part points into area's pixels, one row of 8 down and 2 columns in, so it is not released and
  // goes stale once area is.
  qfmAreaMaskTrim(&part, &area, &corner);
  EXPECT_EQ(part.rect, (Rect{12, 21, 15, 23}));
  EXPECT_EQ(part.data, area.data + 8 + 2);
  MakeupMask view{};
  qfmAreaMask2Mask(&view, &part);
  EXPECT_EQ(view.width, 3);
  EXPECT_EQ(view.height, 2);
  qfmAreaMaskOffset(&part, &area, 2, 3);
  // The offset moves only the near edges: 20 + 3 is 23, which meets the bottom edge and leaves no
  // rows.
  EXPECT_EQ(part.rect, (Rect{12, 23, 15, 23}));

  qfmAreaMaskRelease(pool.handle(), &area);
  EXPECT_EQ(area.pitch, 0);
  qfmAreaMaskRelease(pool.handle(), &other);
  EXPECT_TRUE(pool.is_all_free());
  const Rect huge{0, 0, 1000, 1000};
  EXPECT_EQ(qfmAreaMaskCreate(pool.handle(), &area, &huge), kErrOutOfMemory);
}

}  // namespace
}  // namespace quarnel
