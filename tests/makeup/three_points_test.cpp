/*
 * Checks warps given by two triples of points, the first in the template and the second in the
 * face, where each template point has to land on its partner. Single points and rectangles come
 * first, then whole masks, then the small matrix routines. A mask from qfmCreateMaskByThreePts
 * goes back through qfmAreaMaskRelease. A result of kOk can still leave it empty, so its data has
 * to be looked at as well. Triples on a straight line draw nothing in mode 0, but modes 5 and 6 do
 * draw them.
 */
#include <gtest/gtest.h>

#include "makeup_fixture.h"

namespace quarnel {
namespace {

constexpr Point kIdentity[3] = {{0, 0}, {10, 0}, {0, 10}};

TEST(ThreePoints, PointsRoundByAddingAHalf) {
  // x' = x / 4: template (0, 0), (40, 0), (0, 40) onto the identity triple.
  const Point wide[3] = {{0, 0}, {40, 0}, {0, 40}};
  // The half is added to negative values too, and the sum is cut towards zero: -2.5 + 0.5 gives
  // -2, and -0.6 + 0.5 = -0.1 gives 0, where rounding down would give -1.
  EXPECT_EQ(qfmDeformPtByThreePts({10, 0}, wide, kIdentity).x, 3);    // 2.5
  EXPECT_EQ(qfmDeformPtByThreePts({-10, 0}, wide, kIdentity).x, -2);  // -2.5
  const Point tenfold[3] = {{0, 0}, {100, 0}, {0, 100}};
  EXPECT_EQ(qfmDeformPtByThreePts({-6, 0}, tenfold, kIdentity).x, 0);  // -0.6
  const Rect rect = qfmDeformRectByThreePts({0, 0, 40, 20}, wide, kIdentity);
  EXPECT_EQ(rect, (Rect{0, 0, 10, 5}));
}

TEST(ThreePoints, DegenerateTriplesAndEmptyTargetsDrawNothing) {
  OwnedMask templ({0, 0, 8, 8}, 200);
  // Three points on a line, or two that coincide, span no area, so the affine mapping between the
  // triples has no inverse to sample the template with.
  const Point line[3] = {{0, 0}, {5, 5}, {10, 10}};
  const Point repeated[3] = {{3, 3}, {3, 3}, {9, 1}};
  for (const Point* face : {line, repeated}) {
    AreaMask out{};
    EXPECT_EQ(qfmCreateMaskByThreePts(nullptr, &templ.mask, kIdentity, face, &out, 0, 0), kOk);
    EXPECT_EQ(out.data, nullptr);
  }
  // Wholly above and left of the image.
  const Point away[3] = {{-100, -100}, {-90, -100}, {-100, -90}};
  // The 8 by 8 template lands at -100 to -92 in both directions, so nothing is left once it is cut
  // to the image.
  AreaMask out{};
  EXPECT_EQ(qfmCreateMaskByThreePts(nullptr, &templ.mask, kIdentity, away, &out, 0, 0), kOk);
  EXPECT_EQ(out.data, nullptr);
}

TEST(ThreePoints, TheWarpKeepsCellsInsideTheTemplate) {
  OwnedMask templ({0, 0, 8, 8}, 0);
  // The value tells where it came from: column 5 of row 3 holds 53, so swapped axes or a shift by
  // one would show.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) templ.at(x, y) = static_cast<uint8_t>(10 * x + y);
  AreaMask out{};
  ASSERT_EQ(qfmCreateMaskByThreePts(nullptr, &templ.mask, kIdentity, kIdentity, &out, 0, 7), kOk);
  EXPECT_EQ(out.rect, (Rect{0, 0, 8, 8}));
  EXPECT_EQ(out.data[3 * out.pitch + 5], 53);
  EXPECT_EQ(out.data[7 * out.pitch + 2], 7);  // The last row starts no cell: the fill stays.
  // The last column starts no cell either: the template holds 72 here, but the fill value 7, given
  // as the last argument, remains.
  EXPECT_EQ(out.data[2 * out.pitch + 7], 7);
  qfmAreaMaskRelease(nullptr, &out);
}

TEST(ThreePoints, ReducedAndSplattedWarpsCoverTheSmallTarget) {
  OwnedMask templ({0, 0, 64, 64}, 255);
  const Point big[3] = {{0, 0}, {64, 0}, {0, 64}};
  // The triples shrink the template to a quarter, from 64 pixels to 16, and move it to (10, 10),
  // hence the rectangle from 10 to 26.
  const Point small[3] = {{10, 10}, {26, 10}, {10, 26}};
  for (const int mode : {3, 4}) {
    SCOPED_TRACE(mode);
    AreaMask out{};
    ASSERT_EQ(qfmCreateMaskByThreePts(nullptr, &templ.mask, big, small, &out, mode, 0), kOk);
    EXPECT_EQ(out.rect, (Rect{10, 10, 26, 26}));
    EXPECT_EQ(out.data[6 * out.pitch + 6], 255);
    qfmAreaMaskRelease(nullptr, &out);
  }
}

TEST(ThreePoints, CombinedWarpsTakeTheMaximumOrCut) {
  OwnedMask templ({0, 0, 8, 8}, 130);
  OwnedMask maximum({0, 0, 8, 8}, 100), cut({0, 0, 8, 8}, 100);
  qfmDeformByThreePts_Arm(&templ.mask, kIdentity, kIdentity, &maximum.mask, qfmfunMax);
  qfmDeformByThreePts_Arm(&templ.mask, kIdentity, kIdentity, &cut.mask, qfmfunSub);
  EXPECT_EQ(maximum.at(2, 2), 130);
  // The cut ends at 0 although 130 is more than the 100 below it; a wrapped uint8_t would show
  // 226.
  EXPECT_EQ(cut.at(2, 2), 0);
  // The last row and column start no cell, so the target keeps its own 100 there.
  EXPECT_EQ(cut.at(7, 7), 100);
}

TEST(ThreePoints, MatrixInversesOfEverySize) {
  const float three[9] = {2, 0, 0, 0, 4, 0, 1, 0, 1};
  float inverse[9];
  qfmMatrixInverse(three, inverse, 3);
  EXPECT_FLOAT_EQ(inverse[0], 0.5f);
  EXPECT_FLOAT_EQ(inverse[6], -0.5f);
  float singular[4] = {1, 2, 2, 4}, kept[4] = {9, 9, 9, 9};
  // The determinant is 1 * 4 - 2 * 2 = 0. With no inverse to write, the output keeps what it held.
  qfmMatrixInverse(singular, kept, 2);
  EXPECT_EQ(kept[0], 9);
  // The zero in the top left corner forces an elimination to swap rows before it can divide. The
  // inverse of a permutation is its transpose, which gives the expected values.
  float permutation[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  float inverted[16];
  qfmMatrixInverse(permutation, inverted, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(inverted[i * 4 + j], permutation[j * 4 + i]);
  float product[4];
  const float a[4] = {1, 2, 3, 4}, b[4] = {0, 1, 1, 0};
  // Multiplying by b on the right swaps the columns of a, so the product is 2, 1, 4, 3.
  qfmMatrixMulti(a, 2, 2, b, 2, 2, product);
  EXPECT_EQ(product[0], 2);
  EXPECT_EQ(product[3], 3);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

TEST(ThreePoints, StraightTriplesBendToASimilarity) {
  OwnedMask templ({0, 0, 40, 20}, 0);
  for (int y = 5; y < 15; ++y)
    for (int x = 10; x < 30; ++x) templ.at(x, y) = 200;
  const Point p[3] = {{0, 10}, {20, 10}, {40, 10}};
  const Point moved[3] = {{100, 60}, {120, 60}, {140, 60}};
  AreaMask out{};
  Rect reported{};
  ASSERT_EQ(qfmDeformMskByThreePts_BSplin(nullptr, &templ.mask, p, moved, &out, 0, &reported), kOk);
  EXPECT_EQ(reported, out.rect);
  // Reads the mask in image coordinates. It captures out by reference, so it also serves the later
  // masks with their own rectangles.
  const auto at = [&](int x, int y) {
    return out.data[(y - out.rect.top) * out.pitch + (x - out.rect.left)];
  };
  // The triple moves by (100, 50), so (120, 60) reads the template at (20, 10), inside the block
  // of 200, and (103, 52) reads (3, 2), outside it.
  EXPECT_EQ(at(120, 60), 200);
  EXPECT_EQ(at(103, 52), 0);
  qfmAreaMaskRelease(nullptr, &out);
  // A third of the size: drawn three times larger and reduced.
  const Point small[3] = {{100, 60}, {107, 60}, {113, 60}};
  ASSERT_EQ(qfmCreateMaskByThreePts(nullptr, &templ.mask, p, small, &out, 6, 0), kOk);
  EXPECT_GT(at(107, 60), 150);
  qfmAreaMaskRelease(nullptr, &out);
  // The target runs down the image while the template's triple runs across it; this is an error
  // here, not an empty mask.
  const Point vertical[3] = {{100, 60}, {101, 70}, {100, 80}};
  EXPECT_EQ(qfmDeformMskByThreePts_BSplin(nullptr, &templ.mask, p, vertical, &out, 0, &reported),
            kErrInvalidParam);
  // The spline path of mode 5.
  ASSERT_EQ(qfmCreateMaskByThreePts(nullptr, &templ.mask, p, moved, &out, 5, 0), kOk);
  EXPECT_GT(at(120, 60), 150);
  qfmAreaMaskRelease(nullptr, &out);
}

}  // namespace
}  // namespace quarnel
