/*
 * Checks the matting library's image, face and mask records and its simple zooms on small inputs
 * whose results can be worked out by hand. A test builds its records, calls the library and
 * compares exact values and return codes. Images and copied face records take their memory from a
 * TestPool local to the test, and must be released before the pool is asked whether it is all
 * free. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "matting/matting.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// The size of 5 x 3 is odd on purpose of the check: a width of 4 would not show how pitches are
// rounded.
TEST(MattingRecords, ImagesHaveThePitchesOfTheirFormat) {
  struct Case {
    uint32_t format;
    int32_t pitch0, pitch1;
  };
  TestPool pool(1 << 16);
  // The pitches are multiples of four: YUYV needs 10 bytes and gets 12, BGR needs 15 and gets 16,
  // luma needs 5 and gets 8. Packed formats report 0 for the second plane.
  for (const Case& c :
       {Case{kMattingYuyv, 12, 0}, Case{kMattingBgr, 16, 0}, Case{kMattingNv21, 8, 4},
        Case{kMattingI420, 8, 4}, Case{kMattingNv16, 8, 4}}) {
    Offscreen image{};
    ASSERT_EQ(qfvideomskd_ImgCreate(pool.handle(), &image, c.format, 5, 3), kOk);
    EXPECT_EQ(image.pi32Pitch[0], c.pitch0) << c.format;
    EXPECT_EQ(image.pi32Pitch[1], c.pitch1) << c.format;
    qfvideomskd_ImgRelease(pool.handle(), &image);
  }
  Offscreen image{};
  EXPECT_EQ(qfvideomskd_ImgCreate(pool.handle(), &image, kMattingI422, 5, 3),
            kSkinExtractUnsupportedFormat);
  // This covers the released images and the refused one, which must not keep memory.
  EXPECT_TRUE(pool.is_all_free());

  PlainImage* bytes = qfvideomskd_CreateImg(pool.handle(), 10, 3, 8, 1);
  PlainImage* words = qfvideomskd_CreateImg(pool.handle(), 10, 3, 32, 1);
  ASSERT_TRUE(bytes && words);
  // Ten 8-bit samples are padded to 12 bytes; ten 32-bit ones fill 40 and need no padding. Row 2
  // then starts at 2 * 12 = 24.
  EXPECT_EQ(bytes->step, 12);
  EXPECT_EQ(words->step, 40);
  EXPECT_EQ(bytes->rows[2], bytes->data + 24);
  qfvideomskd_ReleaseImg(pool.handle(), &bytes);
  qfvideomskd_ReleaseImg(pool.handle(), &words);
  // The release takes the address of the pointer and clears it.
  EXPECT_EQ(bytes, nullptr);
  EXPECT_TRUE(pool.is_all_free());
}

TEST(MattingRecords, FaceRollsComeFromTheEyes) {
  struct Case {
    Point a, b;
    int32_t roll;
  };
  // The roll grows anticlockwise on a screen whose y points down: b up and to the right of a is
  // 45, straight above is 90, and straight below is 270, not -90.
  for (const Case& c : {Case{{100, 200}, {160, 200}, 0}, Case{{100, 200}, {160, 140}, 45},
                        Case{{160, 200}, {100, 200}, 180}, Case{{100, 200}, {100, 100}, 90},
                        Case{{100, 100}, {100, 200}, 270}}) {
    std::vector<Point> points(kLandmarkCount, Point{50, 50});
    // Both landmarks of a pair get the same point, so the line between the pairs runs exactly from
    // a to b.
    points[39] = points[45] = c.a;
    points[51] = points[57] = c.b;
    Rect rect{-5, 10, 900, 20};
    // A start value that no case expects, so that a roll of 0 must have been written.
    int32_t roll = 7;
    OutlineEntry outline{points.data(), kLandmarkCount};
    SkinFaceInfo faces{&rect, &roll, &outline, 1};
    ASSERT_EQ(qfvideomskd_FaceinfoAdjust(&faces, 640, 480), kOk);
    EXPECT_EQ(roll, c.roll) << c.b.x << "," << c.b.y;
    // The rectangle is cut to the last pixel of the frame: -5 becomes 0 and 900 becomes 639.
    EXPECT_EQ(rect, (Rect{0, 10, 639, 20}));
  }
}

TEST(MattingRecords, FaceInfoCopiesAndResizesIntoArraysOfItsOwn) {
  TestPool pool(1 << 16);
  Rect rect{101, 50, 201, 150};
  Point points[4] = {{101, 60}, {181, 60}, {120, 130}, {170, 130}};
  OutlineEntry outline{points, 4};
  const SkinFaceInfo source{&rect, nullptr, &outline, 1};
  SkinFaceInfo resized{};
  ASSERT_EQ(qfvideomskd_FaceinfoResize(pool.handle(), 2.0f, 2.0f, &source, &resized), kOk);
  // The factors divide: 101 and 201 come out as 50 and 100, the fractions dropped.
  EXPECT_EQ(resized.rects[0], (Rect{50, 25, 100, 75}));
  EXPECT_EQ(resized.outlines[0].points[0], (Point{50, 30}));
  // The source has no rolls, yet the result has an array of them, set to 0.
  EXPECT_EQ(resized.rolls[0], 0);
  // The source's points must be unchanged, or the result would be sharing them.
  EXPECT_EQ(points[0], (Point{101, 60}));
  qfvideomskd_FaceinfoRelease(pool.handle(), &resized);
  EXPECT_TRUE(pool.is_all_free());

  SkinFaceInfo copy{};
  EXPECT_EQ(qfvideomskd_FaceinfoCpy(pool.handle(), &source, nullptr), kSkinExtractNull);
  // Each bad record has one thing wrong: here the count, next the missing rectangles, then a
  // factor of zero.
  const SkinFaceInfo none{&rect, nullptr, nullptr, 0};
  EXPECT_EQ(qfvideomskd_FaceinfoCpy(pool.handle(), &none, &copy), kSkinExtractNoFaces);
  const SkinFaceInfo no_rects{nullptr, nullptr, nullptr, 1};
  EXPECT_EQ(qfvideomskd_FaceinfoCpy(pool.handle(), &no_rects, &copy), kSkinExtractNoRects);
  EXPECT_EQ(qfvideomskd_FaceinfoResize(pool.handle(), 0.0f, 1.0f, &source, &copy),
            kSkinExtractInvalid);

  // Out of memory part way leaves nothing behind.
  TestPool tight(96);
  EXPECT_EQ(qfvideomskd_FaceinfoCpy(tight.handle(), &source, &copy), kErrOutOfMemory);
  // Nothing is released by the test before this check, so the failed copy must have given back
  // what it took.
  EXPECT_TRUE(tight.is_all_free());
}

TEST(MattingRecords, RectanglesMapIntoAReducedCrop) {
  const Rect source{10, 10, 50, 50};
  Rect mapped{};
  // 50 / 2 = 25 is cut to 20, the size itself and not the size less one.
  ASSERT_EQ(qfvideomskd_TransformRect(&source, &mapped, 20, 20, 0, 0, 2.0f), kOk);
  EXPECT_EQ(mapped, (Rect{5, 5, 20, 20}));
  // The crop's corner is subtracted before the division: (10 - 20) / 2 = -5 is raised to 0, (10 -
  // 4) / 2 = 3, (50 - 20) / 2 = 15 and (50 - 4) / 2 = 23.
  ASSERT_EQ(qfvideomskd_TransformRect(&source, &mapped, 100, 100, 20, 4, 2.0f), kOk);
  EXPECT_EQ(mapped, (Rect{0, 3, 15, 23}));
  EXPECT_EQ(qfvideomskd_TransformRect(&source, &mapped, 20, 20, 0, 0, 0.0f), kSkinExtractNull);
}

TEST(MattingRecords, MaskOperations) {
  std::vector<uint8_t> a(8 * 3, 0), b(8 * 3, 0);
  // The pitch is 8 and the width 6, so offset 8 + 2 is row 1, column 2, and the last two bytes of
  // a row are padding.
  MattingMask first{a.data(), 8, 6, 3}, second{b.data(), 8, 6, 3};
  a[8 + 2] = 200;
  a[16 + 4] = 90;
  b[8 + 2] = 100;
  b[5] = 30;
  ASSERT_EQ(qfvideomskd_UnionMask(&first, &second), kOk);
  // The union keeps the larger value of each pixel and writes it to the second mask.
  EXPECT_EQ(b[8 + 2], 200);
  EXPECT_EQ(b[16 + 4], 90);
  EXPECT_EQ(b[5], 30);
  MattingMask narrow{a.data(), 8, 5, 3};
  EXPECT_EQ(qfvideomskd_UnionMask(&narrow, &second), kSkinExtractInvalid);

  Rect bound{};
  ASSERT_EQ(qfvideomskd_MskBound(&second, 30, &bound), kOk);
  // The bound looks for pixels equal to the value: 90 and 200 are in the mask too but do not widen
  // the box. Its edges are inclusive, so one pixel gives equal corners.
  EXPECT_EQ(bound, (Rect{5, 0, 5, 0}));
  ASSERT_EQ(qfvideomskd_MskBound(&second, 77, &bound), kOk);
  // A value that is absent is no error, but the old box must be cleared.
  EXPECT_EQ(bound, (Rect{}));

  ASSERT_EQ(qfvideomskd_Thres_Msk(&first, 90), kOk);
  EXPECT_EQ(a[8 + 2], 255);
  // 90 itself falls to 0, so a pixel must be above the threshold to become 255.
  EXPECT_EQ(a[16 + 4], 0);
}

// A 640 x 480 NV21 frame reduced to 320 x 240 takes every other sample of luma and chroma.
TEST(MattingZoom, NearestReductionOfSemiPlanarFrames) {
  TestPool pool(1 << 20);
  Offscreen source{}, reduced{};
  ASSERT_EQ(qfvideomskd_ImgCreate(pool.handle(), &source, kMattingNv21, 640, 480), kOk);
  ASSERT_EQ(qfvideomskd_ImgCreate(pool.handle(), &reduced, kMattingNv21, 320, 240), kOk);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) source.ppu8Plane[0][y * 640 + x] = static_cast<uint8_t>(x + y);
  }
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 640; ++x)
      source.ppu8Plane[1][y * 640 + x] = static_cast<uint8_t>(3 * x + y);
  }
  ASSERT_EQ(qfvideomskd_ImgZoomOut_Simple(pool.handle(), &source, &reduced), kOk);
  // Sample (7, 5) comes from (14, 10), whose value is 14 + 10.
  EXPECT_EQ(reduced.ppu8Plane[0][5 * 320 + 7], static_cast<uint8_t>(14 + 10));
  // Chroma row 3, pair 7 comes from chroma row 6, pair 14.
  EXPECT_EQ(reduced.ppu8Plane[1][3 * 320 + 14], static_cast<uint8_t>(3 * 28 + 6));
  EXPECT_EQ(reduced.ppu8Plane[1][3 * 320 + 15], static_cast<uint8_t>(3 * 29 + 6));

  // These copies share the planes of the two frames and differ in format alone, so they are not
  // released. Two I420 images are unsupported; a mixed pair is invalid.
  Offscreen planar = source;
  planar.format = kMattingI420;
  Offscreen planar_out = reduced;
  planar_out.format = kMattingI420;
  EXPECT_EQ(qfvideomskd_ImgZoomOut_Simple(pool.handle(), &planar, &planar_out),
            kSkinExtractUnsupportedFormat);
  EXPECT_EQ(qfvideomskd_ImgZoomOut_Simple(pool.handle(), &source, &planar_out),
            kSkinExtractInvalid);
  qfvideomskd_ImgRelease(pool.handle(), &source);
  qfvideomskd_ImgRelease(pool.handle(), &reduced);
  EXPECT_TRUE(pool.is_all_free());
}

TEST(MattingZoom, SemiPlanarToYuyvLeavesAnOddLastRow) {
  TestPool pool(1 << 12);
  Offscreen nv21{}, yuyv{};
  ASSERT_EQ(qfvideomskd_ImgCreate(pool.handle(), &nv21, kMattingNv21, 4, 3), kOk);
  ASSERT_EQ(qfvideomskd_ImgCreate(pool.handle(), &yuyv, kMattingYuyv, 4, 3), kOk);
  // The pitch equals the width of 4, so the luma rows start at 10, 14 and 18.
  std::iota(nv21.ppu8Plane[0], nv21.ppu8Plane[0] + 12, 10);
  nv21.ppu8Plane[1][0] = 200;  // V
  nv21.ppu8Plane[1][1] = 100;  // U
  nv21.ppu8Plane[1][2] = 201;
  nv21.ppu8Plane[1][3] = 101;
  ASSERT_EQ(qfvideomskd_ImgTrans(&nv21, &yuyv), kOk);
  const std::vector<uint8_t> row0(yuyv.ppu8Plane[0], yuyv.ppu8Plane[0] + 8);
  const std::vector<uint8_t> row1(yuyv.ppu8Plane[0] + 8, yuyv.ppu8Plane[0] + 16);
  const std::vector<uint8_t> row2(yuyv.ppu8Plane[0] + 16, yuyv.ppu8Plane[0] + 24);
  EXPECT_EQ(row0, (std::vector<uint8_t>{10, 100, 11, 200, 12, 101, 13, 201}));
  // Row 1 has luma of its own but repeats the chroma of row 0.
  EXPECT_EQ(row1, (std::vector<uint8_t>{14, 100, 15, 200, 16, 101, 17, 201}));
  EXPECT_EQ(row2, std::vector<uint8_t>(8, 0));
  qfvideomskd_ImgRelease(pool.handle(), &nv21);
  qfvideomskd_ImgRelease(pool.handle(), &yuyv);
}

TEST(MattingZoom, CropsAndReducesAYuyvFace) {
  TestPool pool(1 << 20);
  Offscreen photo{}, face{};
  ASSERT_EQ(qfvideomskd_ImgCreate(pool.handle(), &photo, kMattingYuyv, 400, 300), kOk);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x)
      photo.ppu8Plane[0][y * photo.pi32Pitch[0] + 2 * x] = static_cast<uint8_t>(y);
  }
  const Rect rect{100, 50, 300, 250};
  ASSERT_EQ(qfvideomskd_ImgLocZoom(pool.handle(), &photo, 2.0f, &rect, &face), kOk);
  EXPECT_EQ(face.width, 100);
  EXPECT_EQ(face.height, 100);
  EXPECT_EQ(face.ppu8Plane[0][0], 50);
  // Luma holds its row number, so the last of the 100 rows shows that the crop starts at 50 and
  // moves by 2: 50 + 198 = 248.
  EXPECT_EQ(face.ppu8Plane[0][99 * face.pi32Pitch[0]], 50 + 99 * 2);
  // One pixel wide, which is less than a pixel after the reduction by 2.
  const Rect empty{100, 50, 101, 250};
  Offscreen none{};
  EXPECT_EQ(qfvideomskd_ImgLocZoom(pool.handle(), &photo, 2.0f, &empty, &none),
            kSkinExtractInvalid);
  qfvideomskd_ImgRelease(pool.handle(), &face);
  qfvideomskd_ImgRelease(pool.handle(), &photo);
  EXPECT_TRUE(pool.is_all_free());
}

}  // namespace
}  // namespace quarnel
