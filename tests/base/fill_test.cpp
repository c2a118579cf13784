/*
 * Runs mask fills, lines, convex outlines and region labelling on small masks drawn as digit
 * strings, then compares the pixels, the returned counts and the rectangles. The PL31 fills stay
 * inside the mask's own valid rectangle, and the seed fills overwrite it with the box they report,
 * so a test sets it again before the next call. A MakeupMask is a view over the same pixels, so
 * rows() shows what a qfm call wrote through it. Calls within a test often build on the pixels
 * left by earlier ones, so their order matters.
 */
#include "base/mask/fill.h"

#include <gtest/gtest.h>

#include <random>

#include "base/mask_support.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

using Rows = std::vector<std::vector<int>>;

int32_t plus_value(int32_t pixel, int32_t value) { return pixel + value; }
int32_t doubled(int32_t pixel) { return 2 * pixel; }

TEST(MaskFill, ReplacesMatchingPixelsInsideTheRectangle) {
  TestMask mask({"0120", "2010"});
  mask->valid = {};
  EXPECT_EQ(PL31MaskFill(mask.get(), nullptr, 0, nullptr, 255), 0);
  EXPECT_EQ(mask.rows(), (Rows{{0, 1, 2, 0}, {2, 0, 1, 0}}));
  // Right and bottom are exclusive: this is columns 1 to 3 of both rows. The pixels 1, 2 and 1
  // exceed 0 and gain 5, while the 2 in column 0 lies outside and stays.
  mask->valid = {1, 0, 4, 2};
  EXPECT_EQ(PL31MaskFill(mask.get(), qfmfunIsMore, 0, plus_value, 5), 3);
  EXPECT_EQ(mask.rows(), (Rows{{0, 6, 7, 0}, {2, 0, 6, 0}}));
  PL31MaskFill_Spec(mask.get(), 0, 9);
  EXPECT_EQ(mask.rows(), (Rows{{0, 6, 7, 9}, {2, 9, 6, 9}}));
  const MakeupMask whole = mask.makeup();
  // The view takes in column 0 too. The 0 and the 2 are below 3, and both count although doubling
  // leaves the 0 unchanged: matches are counted, not changes.
  EXPECT_EQ(qfmMaskFill(&whole, 0, qfmfunIsLess, 3, doubled, 0), 2);
  EXPECT_EQ(mask.rows()[0][0], 0);
  EXPECT_EQ(mask.rows()[1][0], 4);
  EXPECT_TRUE(mask.padding_intact());
}

TEST(MaskFill, SeedFillBoxesWhatItFilled) {
  TestMask mask({"00900", "09000", "00000", "99999"});
  mask->valid = {0, 0, 5, 3};
  EXPECT_EQ(PL31MaskFillBySeed(nullptr, mask.get(), 4, 0, nullptr, 0, nullptr, 5), 13);
  EXPECT_EQ(mask.rows(),
            (Rows{{5, 5, 9, 5, 5}, {5, 9, 5, 5, 5}, {5, 5, 5, 5, 5}, {9, 9, 9, 9, 9}}));
  EXPECT_EQ(mask->valid, (Rect{0, 0, 5, 3}));
  mask->valid = {1, 1, 5, 4};
  // The seed now holds 5 and no longer matches 0. Nothing is filled, yet valid shrinks to a
  // one-pixel box at the seed.
  EXPECT_EQ(PL31MaskFillBySeed(nullptr, mask.get(), 2, 2, nullptr, 0, nullptr, 5), 0);
  EXPECT_EQ(mask->valid, (Rect{2, 2, 3, 3}));
  TestPool tiny(32);
  mask->valid = {1, 1, 5, 4};
  // Here the seed does match, but 32 bytes are too few for the fill to work in. The count is again
  // 0; the box is one pixel at the rectangle's corner (1, 1), not at the seed.
  EXPECT_EQ(PL31MaskFillBySeed(tiny.handle(), mask.get(), 2, 2, nullptr, 5, nullptr, 0), 0);
  EXPECT_EQ(mask->valid, (Rect{1, 1, 2, 2}));
}

TEST(MaskFill, LimitedFillWritesTheDestination) {
  TestMask source({"1111", "1101", "0111"}), limit({"1111", "1111", "1100"}), out(4, 3);
  const MakeupMask from = source.makeup(), in = limit.makeup(), to = out.makeup();
  Rect box{};
  // A pixel must match in the source and be set in the limit; the source itself is left alone. Row
  // 0 gives 4, row 1 gives 3 and row 2 only column 1, because the limit is 0 from column 2 on: 8
  // in all.
  EXPECT_EQ(qfmMaskFillBySeedEx(nullptr, &from, &to, &box, &in, 0, 0, nullptr, 1, nullptr, 7), 8);
  EXPECT_EQ(out.rows(), (Rows{{7, 7, 7, 7}, {7, 7, 0, 7}, {0, 7, 0, 0}}));
  // This box is inclusive: 3 and 2 are the last column and row filled, where valid would hold 4
  // and 3.
  EXPECT_EQ(box, (Rect{0, 0, 3, 2}));
  // A seed outside the mask, as landmarks anywhere give, fills nothing and reads nothing.
  for (const Point seed : {Point{-1, 0}, Point{4, 1}, Point{0, 3}, Point{200, -90}}) {
    EXPECT_EQ(
        qfmMaskFillBySeedEx(nullptr, &from, &to, &box, &in, seed.x, seed.y, nullptr, 1, nullptr, 9),
        0);
    EXPECT_EQ(box, (Rect{seed.x, seed.y, seed.x, seed.y}));
  }
  EXPECT_EQ(out.rows(), (Rows{{7, 7, 7, 7}, {7, 7, 0, 7}, {0, 7, 0, 0}}));
  EXPECT_TRUE(source.padding_intact() && out.padding_intact());
}

TEST(MaskFill, ScanLineFillOfAFullRectangle) {
  TestMask mask(10, 10);
  std::vector<int32_t> stack(300);
  EXPECT_EQ(PL31MaskFillBySeed_ScanLine_Spec(mask.get(), 3, 4, 0, 1, stack.data(), 300), 100);
  EXPECT_EQ(mask->valid, (Rect{0, 0, 10, 10}));
  EXPECT_EQ(PL31MaskFillBySeed_ScanLine_Spec(mask.get(), 3, 4, 0, 2, stack.data(), 300), 0);

  // A stack of two spans drops the rest: the fill stops short and stays inside the stack.
  TestMask comb({"0000000", "0909090", "0909090", "0909090"});
  // Six ints are offered as the stack, three to a span; the seventh is a sentinel. Open pixels are
  // 7 in row 0 and 3 in each of four columns, 19 in all, and the two cut columns miss rows 2 and
  // 3, which leaves 15.
  std::vector<int32_t> small(7, -7);
  const int filled = PL31MaskFillBySeed_ScanLine_Spec(comb.get(), 0, 0, 0, 1, small.data(), 6);
  EXPECT_EQ(filled, 15);  // Of 19: columns 4 and 6 lost their spans below row 1.
  EXPECT_EQ(small[6], -7);

  TestMask one_row({"0000000", "0010000", "0000000"});
  // A rectangle one row high has no neighbouring row to scan, so the run over columns 3 to 6 needs
  // no stack, even though rows 0 and 2 hold matching zeros.
  one_row->valid = {0, 1, 7, 2};
  stack.assign(300, -7);
  EXPECT_EQ(PL31MaskFillBySeed_ScanLine_Spec(one_row.get(), 5, 1, 0, 4, stack.data(), 300), 4);
  EXPECT_EQ(one_row.rows(),
            (Rows{{0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 4, 4, 4, 4}, {0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(one_row->valid, (Rect{3, 1, 7, 2}));
  EXPECT_EQ(stack[0], -7);  // No span was pushed.
}

TEST(MaskFill, MakeupScanLineFillCountsAllButTheSeed) {
  TestMask source(5, 5), out(5, 5);
  const MakeupMask from = source.makeup(), to = out.makeup();
  Rect box{};
  EXPECT_EQ(qfmMaskFillBySeed(nullptr, &from, &to, &box, 2, 2, nullptr, 0, nullptr, 255), 24);
  EXPECT_EQ(out.rows(), Rows(5, std::vector<int>(5, 255)));
  // The edges are mixed: right 5 is one past the last filled column, but bottom 4 is the last
  // filled row.
  EXPECT_EQ(box, (Rect{0, 0, 5, 4}));
  EXPECT_EQ(qfmMaskFillBySeed(nullptr, &from, &to, &box, 5, 2, nullptr, 0, nullptr, 1), 0);

  TestMask line({"090", "090", "090"}), line_out(3, 3);
  const MakeupMask line_from = line.makeup(), line_to = line_out.makeup();
  EXPECT_EQ(qfmMaskFillBySeed(nullptr, &line_from, &line_to, &box, 1, 1, nullptr, 9, nullptr, 1),
            2);
  // Right stays at 1, the seed's own column, so a caller cannot always read it as one past the
  // end.
  EXPECT_EQ(box, (Rect{1, 0, 1, 2}));  // No run reaches right of the seed's column.
}

// Every fill reaches the same 4-connected pixels when its stack is large enough.
TEST(MaskFill, TheFourFillsAgreeOnRandomMasks) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 40; ++trial) {
    const int width = 5 + trial % 13, height = 4 + trial % 7;
    TestMask pixels(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.at(x, y) = random() % 3 == 0 ? 9 : 0;
    }
    const int seed_x = static_cast<int>(random() % width),
              seed_y = static_cast<int>(random() % height);
    // The seed must be open, or the fills would reach nothing and agree trivially, and filled - 1
    // would be negative.
    pixels.at(seed_x, seed_y) = 0;
    const MakeupMask source = pixels.makeup();

    TestMask by_stack(width, height), by_span(width, height), by_ex(width, height),
        by_scan(width, height);
    for (TestMask* copy : {&by_stack, &by_span}) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) copy->at(x, y) = pixels.at(x, y);
      }
    }
    const int filled =
        PL31MaskFillBySeed(nullptr, by_stack.get(), seed_x, seed_y, nullptr, 0, nullptr, 1);
    // Room for as many three-int spans as there are pixels. A dropped span would stop this fill
    // short and break the agreement.
    std::vector<int32_t> stack(3 * width * height);
    EXPECT_EQ(PL31MaskFillBySeed_ScanLine_Spec(by_span.get(), seed_x, seed_y, 0, 1, stack.data(),
                                               static_cast<int>(stack.size())),
              filled);
    EXPECT_EQ(by_span.rows(), by_stack.rows());
    EXPECT_EQ(by_span->valid, by_stack->valid);

    const MakeupMask ex = by_ex.makeup(), scan = by_scan.makeup();
    EXPECT_EQ(qfmMaskFillBySeedEx(nullptr, &source, &ex, nullptr, nullptr, seed_x, seed_y, nullptr,
                                  0, nullptr, 1),
              filled);
    EXPECT_EQ(
        qfmMaskFillBySeed(nullptr, &source, &scan, nullptr, seed_x, seed_y, nullptr, 0, nullptr, 1),
        filled - 1);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        EXPECT_EQ(by_ex.at(x, y), by_stack.at(x, y) == 1);
        EXPECT_EQ(by_scan.at(x, y), by_stack.at(x, y) == 1);
      }
    }
  }
}

TEST(MaskFill, HollowsInsideARingAreFilled) {
  TestMask plane({"0000000", "0ccccc0", "0c050c0", "0c000c0", "0ccccc0", "0000000"});  // c: 255.
  // Pixels below 128 that cannot be reached from the plane's edge become 77. The 5 in the middle
  // is below 128 too, so it is filled along with the zeros around it.
  EXPECT_EQ(qfmFillHollowInGray(nullptr, plane->data, plane->pitch, 7, 6, qfmfunIsLess, 128, 77),
            kOk);
  EXPECT_EQ(plane.rows()[2], (std::vector<int>{0, 255, 77, 77, 77, 255, 0}));
  EXPECT_EQ(plane.rows()[3], (std::vector<int>{0, 255, 77, 77, 77, 255, 0}));
  EXPECT_EQ(plane.rows()[0], std::vector<int>(7, 0));
  TestPool tiny(32);
  EXPECT_EQ(qfmFillHollowInGray(tiny.handle(), plane->data, plane->pitch, 7, 6, nullptr, 0, 1),
            kErrOutOfMemory);
}

// A pool that holds the reached mask but not a border flood's span table must not turn the
// background into hollow.
TEST(MaskFill, HollowFillInAnySmallPoolAnswersOutOfMemoryOrTheRightPlane) {
  // The background inside the plane's edge is reached only through the flood.
  const std::initializer_list<const char*> ring = {"000000000", "000000000", "00ccccc00",
                                                   "00c050c00", "00c000c00", "00ccccc00",
                                                   "000000000", "000000000"};
  TestMask expected(ring);
  ASSERT_EQ(
      qfmFillHollowInGray(nullptr, expected->data, expected->pitch, 9, 8, qfmfunIsLess, 128, 77),
      kOk);
  int out_of_memory = 0;
  // The sweep tries 125 pool sizes, so that memory can run out at different points of the fill.
  for (int32_t bytes = 32; bytes <= 1024; bytes += 8) {
    SCOPED_TRACE(bytes);
    TestPool pool(bytes);
    TestMask plane(ring);
    const int32_t result =
        qfmFillHollowInGray(pool.handle(), plane->data, plane->pitch, 9, 8, qfmfunIsLess, 128, 77);
    if (result == kErrOutOfMemory) {
      ++out_of_memory;
    } else {
      ASSERT_EQ(result, kOk);
      EXPECT_EQ(plane.rows(), expected.rows());
    }
    // Memory must return to the pool after a failure as well, so this follows both outcomes.
    EXPECT_TRUE(pool.is_all_free());
  }
  EXPECT_GT(out_of_memory, 0);
}

TEST(MaskLine, IntegerLinesIncludeBothEnds) {
  TestMask plane(5, 4);
  // The line falls half a row per column, and exact halves stay on the upper row: column 1 (0.5)
  // is on row 0, column 3 (1.5) on row 1.
  PL31MaskDrawLine(plane->data, plane->pitch, 0, 0, 4, 2, nullptr, 1);
  // Equal ends draw nothing: row 3 stays 0.
  PL31MaskDrawLine(plane->data, plane->pitch, 3, 3, 3, 3, nullptr, 2);
  EXPECT_EQ(plane.rows(),
            (Rows{{1, 1, 0, 0, 0}, {0, 0, 1, 1, 0}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}}));
  qfvideomskd_MaskDrawLine(plane->data, plane->pitch, 4, 3, 4, 0, plus_value, 5);
  EXPECT_EQ(plane.rows()[2][4], 6);
  EXPECT_EQ(plane.rows()[0][4], 5);
}

TEST(MaskLine, GrayLinesStepInFixedPointAndClip) {
  TestMask plane(6, 4);
  // The slope is 0.4 rows per column. Column 4, at 1.6, is still on row 1, so this is not rounding
  // to the nearest row.
  qfmDrawLineInGray(plane->data, plane->pitch, 6, 4, {0, 0}, {5, 2}, 1, 0);
  EXPECT_EQ(plane.rows(),
            (Rows{{1, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0}}));
  TestMask thick(6, 4);
  qfmDrawLineInGray(thick->data, thick->pitch, 6, 4, {1, 3}, {1, 0}, 2, 1);
  EXPECT_EQ(thick.rows(), Rows(4, std::vector<int>{2, 2, 2, 0, 0, 0}));
  // Ends far outside the plane touch only what lies inside it.
  TestMask clipped(6, 4, 0);
  qfmDrawLineInGray(clipped->data, clipped->pitch, 6, 4, {-50, 2}, {60, 2}, 3, 0);
  qfmDrawLineInGray(clipped->data, clipped->pitch, 6, 4, {5, -40}, {5, 40}, 4, 2);
  qfmDrawLineInGray(clipped->data, clipped->pitch, 6, 4, {-9, -9}, {9, 9}, 5, 1);
  // Row 2 shows the order of drawing: 3 everywhere, then 4 over columns 3 to 5 (5 plus or minus 2,
  // cut at the edge), then the diagonal's 5 over columns 1 to 3.
  EXPECT_EQ(clipped.rows()[2], (std::vector<int>{3, 5, 5, 5, 4, 4}));

  TestMask dot(3, 3);
  qfmDrawFloatLineInGray(dot->data, dot->pitch, 0, 0, {1, 2}, {1, 2}, 1, 9);
  EXPECT_EQ(dot.at(1, 2), 9);
  TestMask scaled(5, 3);
  qfmDrawFloatLineInGray(scaled->data, scaled->pitch, 0, 0, {0, 0}, {64, 33}, 16, 1);
  EXPECT_EQ(scaled.rows(), (Rows{{1, 0, 0, 0, 0}, {0, 1, 1, 0, 0}, {0, 0, 0, 1, 1}}));
}

TEST(MaskConvex, DrawsTheEnvelopeOutline) {
  TestMask mask({"0000000", "0009000", "0090900", "0900090", "0090900", "0009000"});
  mask->valid = {0, 1, 7, 6};
  PL31MaskConvex(mask.get(), nullptr, 9, nullptr, 5);
  EXPECT_EQ(mask.rows(), (Rows{{0, 0, 0, 0, 0, 0, 0},
                               {0, 0, 0, 5, 0, 0, 0},
                               {0, 0, 5, 0, 5, 0, 0},
                               {0, 5, 0, 0, 0, 5, 0},
                               {0, 0, 5, 0, 5, 0, 0},
                               {0, 0, 0, 5, 0, 0, 0}}));
  // Two points leave an envelope of a single line. The drawn 9 is itself more than 5, so drawn
  // pixels go on matching.
  TestMask corner({"9000", "0000", "0009"});
  const MakeupMask makeup = corner.makeup();
  // The chains see what the sides drew, which still matches here.
  qfmMaskConvex(&makeup, qfmfunIsMore, 5, nullptr, 9);
  EXPECT_EQ(corner.rows(), (Rows{{9, 9, 0, 0}, {0, 0, 9, 0}, {0, 0, 0, 9}}));
}

TEST(MaskRegions, FourConnectedLabelsAndTheBorderBit) {
  TestMask full({"999", "999", "999"}), centre({"000", "090", "000"});
  int16_t labels[9];
  RegionEntry table[4];
  PL31MaskColor(full->data, 3, 3, full->pitch, nullptr, 9, labels, table, 4);
  EXPECT_EQ(table[labels[4] - 1].size, 9);
  EXPECT_EQ(table[labels[4] - 1].root & kTouchesBorder, kTouchesBorder);
  PL31MaskColor(centre->data, 3, 3, centre->pitch, nullptr, 9, labels, table, 4);
  EXPECT_EQ(labels[0], 0);
  EXPECT_EQ(table[labels[4] - 1].size, 1);
  EXPECT_EQ(table[labels[4] - 1].root & kTouchesBorder, 0);

  // A U merges two regions that started apart.
  TestMask u({"90909", "90909", "99999"});
  int16_t u_labels[15];
  PL31MaskColor(u->data, 5, 3, u->pitch, nullptr, 9, u_labels, table, 4);
  // Three arms of 2 pixels and a base of 5 make 11, and the label found at any of these places
  // must lead to that merged size.
  for (int at : {0, 2, 4, 10, 14}) EXPECT_EQ(table[u_labels[at] - 1].size, 11) << at;
}

TEST(MaskRegions, TablesStayWithinTheirBits) {
  // A checkerboard of 20000 single pixels, and one region of 40000.
  TestMask board(200, 200), solid(200, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) board.at(x, y) = (x + y) % 2 ? 9 : 0;
  }
  std::vector<int16_t> labels(200 * 200);
  std::vector<RegionEntry> table(20000, RegionEntry{-1, -1});
  PL31MaskColor(board->data, 200, 200, board->pitch, nullptr, 9, labels.data(), table.data(),
                20000);
  // The table has room for 20000 entries, yet labels stop at 16384: the root index shares its
  // field with the border bit, so 16383 is the highest index.
  EXPECT_EQ(*std::max_element(labels.begin(), labels.end()), 16384);
  EXPECT_EQ(table[16384].size, -1);  // Not made.
  EXPECT_EQ(table[16383].root & (kTouchesBorder - 1), 16383);
  PL31MaskColor(solid->data, 200, 200, solid->pitch, nullptr, 0, labels.data(), table.data(), 4);
  EXPECT_EQ(table[0].size, 32767);
}

TEST(MaskRegions, EightConnectedRegionsWithRecords) {
  TestMask mask({"99000", "09000", "00900", "00000", "00099"});
  mask->valid = {0, 0, 4, 5};
  // Labels are packed by the rectangle's width of 4, not the mask's 5, so row y starts at y * 4.
  std::vector<int32_t> labels(4 * 5);
  ConnectedRegion* regions = nullptr;
  TestPool pool(8192);
  EXPECT_EQ(PL31GetAllConnectRgn(pool.handle(), mask.get(), 0, labels.data(), &regions), 2);
  // The pixels (0, 0) and (1, 0) are 9 but get no label. The first region therefore counts 2, (1,
  // 1) and (2, 2), which touch only at a corner.
  EXPECT_EQ(labels[0] + labels[1] + labels[4], 0);  // The first row and column.
  EXPECT_EQ(labels[1 * 4 + 1], 1);
  EXPECT_EQ(labels[2 * 4 + 2], 1);
  EXPECT_EQ(labels[4 * 4 + 3], 2);
  ASSERT_NE(regions, nullptr);
  EXPECT_EQ(regions[0].count, 2);
  EXPECT_EQ(regions[0].left, 1);
  EXPECT_EQ(regions[0].bottom, 2);
  EXPECT_EQ(regions[1].count, 1);
  EXPECT_EQ(regions[1].right, 3);  // Column 4 lies outside the rectangle.
  MMemFree(pool.handle(), regions);
  EXPECT_TRUE(pool.is_all_free());

  TestMask corner({"0000", "0900", "0090", "0000"});
  std::vector<int32_t> corner_labels(16);
  EXPECT_EQ(qfvideomskd_GetAllConnectRgn(nullptr, corner.get(), 0, corner_labels.data(), &regions),
            1);
  MMemFree(nullptr, regions);
  EXPECT_EQ(PL31GetAllConnectRgn(nullptr, nullptr, 0, corner_labels.data(), &regions),
            kErrInvalidParam);
}

TEST(MaskRegions, WaveShapesUniteUnderTheSmallestLabel) {
  // Two arms that meet only at the bottom right, by the up-right neighbour.
  TestMask mask({"00000", "09090", "09090", "09900"});
  std::vector<int32_t> labels(20);
  ConnectedRegion* regions = nullptr;
  // Pixel (2, 3) touches (3, 2) only diagonally; with four neighbours the arms would stay two
  // regions.
  EXPECT_EQ(PL31GetAllConnectRgn(nullptr, mask.get(), 0, labels.data(), &regions), 1);
  EXPECT_EQ(regions[0].count, 6);
  MMemFree(nullptr, regions);
  // Label 5 leads through 2 to root 1, and label 4 to root 3. The smaller root wins: 3 is hung
  // under 1, and 5 is shortened to point straight at 1.
  int32_t table[] = {0, 1, 1, 3, 3, 2};
  EXPECT_EQ(PL31UnionLabel(table, 5, 4), 1);
  EXPECT_EQ(table[5], 1);
  EXPECT_EQ(table[3], 1);
}

TEST(MaskCallbacks, CompareAndCombine) {
  EXPECT_EQ(qfmfunIsLess(1, 2) + qfmfunIsMore(1, 2) + qfmfunIsEqual(2, 2), 2);
  EXPECT_EQ(qfmfunSub(3, 5), 0);
  EXPECT_EQ(qfmfunSub(5, 3), 2);
  EXPECT_EQ(qfmfunSetSrc(4, 9) + qfmfunMax(4, 9) + qfmfunMin(4, 9), 17);
  // The minimum is taken byte by byte: 7F and 20 give 20, 10 and 70 give 10, F0 and 20 give 20.
  EXPECT_EQ(qfmfunMinColor(0x7F10F0, 0x207020), 0x201020);
}

}  // namespace
}  // namespace quarnel
