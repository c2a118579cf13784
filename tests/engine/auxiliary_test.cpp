/*
 * Tests the skin mask helpers, rectangle drawing and the engine calls for masks, copied faces and
 * the outline search. The mask helpers work on small masks drawn as text and need no engine. The
 * engine tests first load a frame with its faces, since face indices are checked against that
 * list. The outline search takes two calls in order: one prepares a face, the next uses the
 * preparation up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cmath>

#include "base/image/image.h"
#include "base/landmark_slots.h"
#include "engine/faces_fixture.h"
#include "engine/outline_search.h"
#include "engine/skin_masks.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// A mask drawn as rows of '.' (0) and digits.
struct DrawnMask {
  // Owns the pixels that view points at. A copied DrawnMask would still view the bytes of the one
  // it was copied from.
  std::vector<uint8_t> bytes;
  MaskView view{};

  // Every row must be at least as long as the first, which sets the width, and there must be a
  // first row. Characters other than '.' must be digits, as each is stored as its distance from
  // '0'.
  explicit DrawnMask(std::initializer_list<const char*> rows) {
    const int32_t width = static_cast<int32_t>(std::string(*rows.begin()).size());
    // Rows are padded to a multiple of four bytes, so a width of 10 has a pitch of 12. Pixels must
    // be reached through the pitch.
    const int32_t pitch = (width + 3) & ~3;
    bytes.assign(static_cast<size_t>(pitch) * rows.size(), 0);
    int32_t y = 0;
    for (const char* row : rows) {
      for (int32_t x = 0; x < width; ++x) {
        bytes[y * pitch + x] = row[x] == '.' ? 0 : static_cast<uint8_t>(row[x] - '0');
      }
      ++y;
    }
    view = {bytes.data(), width, static_cast<int32_t>(rows.size()), pitch};
  }
};

TEST(SkinMaskRegion, SeedsOnRingsAboveAndBelowAndFillsTheConnectedPart) {
  const DrawnMask mask({
      "..........",
      ".33.......",
      ".3......77",
      "..........",
      ".....5....",
      ".....55...",
  });
  Point seed{};
  // From (5, 3): ring 1 finds the 5 below before anything else.
  ASSERT_TRUE(find_seed(mask.view, {5, 3}, seed));
  EXPECT_EQ(seed, (Point{5, 4}));
  // From (2, 3) ring 1 finds the 3 above first, left to right.
  ASSERT_TRUE(find_seed(mask.view, {2, 3}, seed));
  EXPECT_EQ(seed, (Point{1, 2}));
  // Skin only beside the centre, off the ring's rows, is not found.
  const DrawnMask side({
      "......",
      "......",
      "9.....",
  });
  EXPECT_FALSE(find_seed(side.view, {5, 2}, seed));

  DrawnMask work(
      {"..........", "..........", "..........", "..........", "..........", ".........."});
  ASSERT_TRUE(fill_region(nullptr, mask.view, work.view, {1, 2}));
  // The fill copies the mask's own value, not a flag, and climbs from the seed at (1, 2) to (1, 1)
  // and on to (2, 1).
  EXPECT_EQ(work.view.at(1, 1), 3);
  EXPECT_EQ(work.view.at(2, 1), 3);
  EXPECT_EQ(work.view.at(1, 2), 3);
  // The 7s and 5s are skin as well, but zeros separate them from the seed, so they stay out.
  EXPECT_EQ(work.view.at(8, 2), 0);
  EXPECT_EQ(work.view.at(5, 4), 0);
}

TEST(SkinMaskRegion, FillsAFullMaskAndFailsWithoutMemory) {
  // The stack, one entry a pixel, never runs out on a mask with no holes.
  const DrawnMask full({"111", "111", "111"});
  DrawnMask work({"...", "...", "..."});
  ASSERT_TRUE(fill_region(nullptr, full.view, work.view, {1, 1}));
  // Compares the padding too: each row is 3 pixels in 4 bytes, and the fourth must still be 0.
  EXPECT_EQ(work.bytes, full.bytes);
  TestPool tiny(64);
  // Both masks are temporaries that live until the end of this statement, so their views hold for
  // the whole call.
  EXPECT_FALSE(fill_region(tiny.handle(), DrawnMask({"1111111111"}).view,
                           DrawnMask({".........."}).view, {0, 0}));
}

TEST(SkinMaskRegion, MasksOfUnequalSizeCombineOverTheirOverlap) {
  DrawnMask into({"1111", "1111"});
  const DrawnMask wide({"99999999", "99999999", "99999999"});
  const SkinMask a = {4, 2, 0, into.view.pitch, into.bytes.data()};
  // SkinMask holds a writable pointer, hence the cast. The bytes belong to a const object, so this
  // mask may only be read.
  const SkinMask b = {8, 3, 0, wide.view.pitch, const_cast<uint8_t*>(wide.bytes.data())};
  take_maximum(a, b);
  // The last pixel the two masks share: the overlap is 4 x 2, though the second mask is 8 x 3.
  EXPECT_EQ(into.view.at(3, 1), 9);
  EXPECT_EQ(into.bytes.size(), 8u);
}

using AuxiliaryTest = PipelineTest;

TEST_F(AuxiliaryTest, SkinMaskCallsCheckTheirArguments) {
  const Frame frame(astronaut().photo);
  CallerFaces faces;
  faces.add(astronaut().face);
  ASSERT_EQ(reset(frame, faces, true), kOk);
  uint8_t data[16] = {1};
  AreaMask mask = {data, 4, {0, 0, 4, 4}};
  // One face was loaded, so index 1 is out of range, while -1 is accepted and addresses no single
  // face.
  EXPECT_EQ(QNV_SetSkinMask(nullptr, -1, &mask), kErrInvalidParam);
  EXPECT_EQ(QNV_SetSkinMask(engine_, 1, &mask), kErrInvalidParam);
  EXPECT_EQ(QNV_SetSkinMask(engine_, -1, nullptr), kErrInvalidParam);
  // With left equal to right the rectangle is empty, which counts as a bad argument.
  mask.rect.left = 4;
  EXPECT_EQ(QNV_SetSkinMask(engine_, -1, &mask), kErrInvalidParam);
  mask.rect = {0, 0, 4, 4};
  // Face 0 exists, so this is not a bad index: the engine refuses a mask for one face while the
  // skin is shared. Index 1 above fails the range check instead.
  EXPECT_EQ(QNV_SetSkinMask(engine_, 0, &mask), kErrSharedSkin);
  EXPECT_EQ(QNV_SetSkinMask(engine_, -1, &mask), kOk);
  EXPECT_TRUE(CaughtLog::has("QPL_SkinMaskSet Face=-1 OK\n"));
  AreaMask out{};
  EXPECT_EQ(QNV_GetSkinMask(engine_, 0, &out), kErrSharedSkin);
  EXPECT_EQ(QNV_GetSkinMask(engine_, 1, &out), kErrInvalidParam);
  EXPECT_EQ(QNV_GetSkinMask(engine_, -1, nullptr), kErrInvalidParam);
  const int32_t all = QNV_GetSkinMask(engine_, -1, &out);
  // Either answer will do, as the point is only that the request is not taken for a bad argument.
  EXPECT_TRUE(all == kOk || all == kErrNoSkinMask);
  // The makeup getters refuse faces the engine does not have.
  MakeupPoints left{}, right{};
  AreaMask lips{};
  EXPECT_EQ(QNV_GetBrowCurve(engine_, -1, &left, &right), kErrInvalidParam);
  EXPECT_EQ(QNV_GetLipMask(engine_, 1, &lips), kErrInvalidParam);
  EXPECT_EQ(QNV_GetEyeMask(nullptr, 0, &lips, &lips), kErrInvalidParam);
}

TEST_F(AuxiliaryTest, CopiesFacesAndReadsLandmarks) {
  const Frame frame(astronaut().photo);
  CallerFaces faces;
  faces.add(astronaut().face);
  ASSERT_EQ(reset(frame, faces, true), kOk);
  // Set by hand so that the copy has a known previous image to carry over.
  context().previous_image = frame.host();
  EngineHandle other = nullptr;
  ASSERT_EQ(QNV_Create(nullptr, nullptr, &other), kOk);
  EXPECT_EQ(QNV_CopyInfo(other, nullptr), kErrInvalidParam);
  EXPECT_EQ(QNV_CopyInfo(nullptr, engine_), kErrInvalidParam);
  ASSERT_EQ(QNV_CopyInfo(other, engine_), kOk);
  Point points[kLandmarkCount] = {};
  int32_t count = 0;
  Rect rect{};
  QNV_GetFeaturePoints(other, 0, points, &count, &rect);
  EXPECT_EQ(count, 95);
  EXPECT_EQ(points[kChin], astronaut().face.points()[kChin]);
  EXPECT_EQ(rect, astronaut().face.box());
  // The same plane address shows that the copy shares the caller's pixels instead of duplicating
  // them, so the frame has to outlive both engines' use of it.
  EXPECT_EQ(context_of(other)->previous_image.ppu8Plane[0], frame.host().ppu8Plane[0]);
  // No real count is negative, so -7 still being there proves that a refused face leaves the
  // output alone.
  count = -7;
  QNV_GetFeaturePoints(other, 32, points, &count, &rect);
  EXPECT_EQ(count, -7);
  QNV_Release(other);
}

TEST(DrawRect, DrawsFourClippedBands) {
  Frame frame(Layout::kGray, 12, 10);
  const Offscreen image = frame.interior();
  // Bands three wide: rows 0..2 and 7..9 over columns 1..10, columns 0..2 and 9..11 over
  // rows 1..8.
  const Rect rect = {1, 1, 11, 9};
  _DrawRectInImage(&image, &rect, 0xFF0000, 1);
  const ByteView luma = frame.luma();
  std::string drawn;
  for (int y = 0; y < 10; ++y) {
    // Only whether a pixel was touched matters here, not the grey that the colour turns into.
    for (int x = 0; x < 12; ++x) drawn += luma.row(y)[x] ? '#' : '.';
    drawn += '\n';
  }
  // Right and bottom are exclusive, so the bands centre on column 10 and row 8. The four corner
  // pixels lie outside both pairs of bands and stay blank.
  EXPECT_EQ(drawn,
            ".##########.\n"
            "############\n"
            "############\n"
            "###......###\n"
            "###......###\n"
            "###......###\n"
            "###......###\n"
            "############\n"
            "############\n"
            ".##########.\n");
  const Rect corner = {-3, -3, 2, 2};
  _DrawRectInImage(&image, &corner, 0xFF0000, 2);  // Clipped, never written outside.
}

TEST_F(AuxiliaryTest, PreparesTheOutlineSearchOfATurnedFace) {
  // Declared before the engine and checked after its release, so anything the search fails to give
  // back shows up at the end.
  TestPool pool(8 << 20);
  EngineHandle engine = nullptr;
  const EngineInitParams no_tables{};  // No outline table: the search refuses to run.
  ASSERT_EQ(QNV_Create(pool.handle(), &no_tables, &engine), kOk);
  const Frame frame(Layout::kYuyv, 400, 300);
  for (int y = 0; y < 300; ++y) {
    // Each luma byte holds its column number modulo 256, so a sampled value tells which source
    // column it came from.
    for (int x = 0; x < 400; ++x)
      frame.view().plane[0][y * frame.view().pitch[0] + 2 * x] = x & 0xFF;
  }
  CallerFaces faces;
  faces.add({150, 100, 250, 200}, 30);
  faces.add({150, 100, 250, 200}, 90);
  const Offscreen image = frame.host();
  ASSERT_EQ(
      QNV_ResetFaceInImage(engine, &image, &faces.faces, nullptr, nullptr, nullptr, kModeHostStill),
      kOk);
  EngineContext& context = *context_of(engine);
  EXPECT_EQ(QNV_KeySheetToServer(engine, 2), nullptr);
  EXPECT_EQ(QNV_KeySheetToServer(engine, -1), nullptr);
  // At 90 degrees the image itself is searched.
  ASSERT_EQ(QNV_KeySheetToServer(engine, 1), &context.outline_search.window);
  EXPECT_EQ(context.outline_search.work_image.ppu8Plane[0], nullptr);
  EXPECT_EQ(context.outline_search.back[0], 1.0f);
  // At 30 degrees a turned work image is made, and a second preparation frees the first's.
  ASSERT_NE(QNV_KeySheetToServer(engine, 0), nullptr);
  ASSERT_NE(QNV_KeySheetToServer(engine, 0), nullptr);
  const OutlineSearch& search = context.outline_search;
  ASSERT_NE(search.work_image.ppu8Plane[0], nullptr);
  // The work image's centre shows the grown rectangle's centre.
  const uint8_t* centre = search.work_image.ppu8Plane[0] + 400 * search.work_image.pi32Pitch[0];
  // The first three entries of back turn a work image position into a source column.
  const float* m = search.back;
  // Luma is every second byte, hence 2 * 400. The value read must be the rounded source column,
  // near 200, the middle of 150 and 250 and low enough not to wrap.
  EXPECT_EQ(centre[2 * 400], static_cast<int>(std::lround(m[0] * 400 + m[1] * 400 + m[2])));
  EXPECT_NEAR(m[0] * 400 + m[1] * 400 + m[2], 200, 1);
  Point shape[kLandmarkCount];
  // The missing table makes the call fail, yet it still frees the work image and ends the
  // preparation.
  EXPECT_EQ(QNV_OutlineByKeySheet(engine, shape, nullptr), kErrNoOutlineTable);
  EXPECT_EQ(search.work_image.ppu8Plane[0], nullptr);
  EXPECT_EQ(QNV_OutlineByKeySheet(engine, shape, nullptr), kErrInvalidParam);  // Not prepared.
  // Prepared once more so that the release finds a live work image and has to free it.
  QNV_KeySheetToServer(engine, 0);
  QNV_Release(engine);
  EXPECT_TRUE(pool.is_all_free());
}

}  // namespace
}  // namespace quarnel
