/*
 * Mattes faces out of portraits, in single photos and in video, and checks the masks, the error
 * codes and that each block goes back to the pool. Faces gathers boxes, rolls and outlines in the
 * form the extractor takes, matting_image labels a frame with a format code, and cover and
 * centre_column turn a mask into numbers to compare. Photo calls stand alone, while video calls
 * carry a matte and a rectangle for each face from frame to frame in numbered slots. Tests of
 * video therefore depend on the order of frames, and some read the slots straight from the
 * extractor.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "common/frame.h"
#include "common/portraits.h"
#include "matting/extractor.h"
#include "matting/face_matting.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// A portrait's face as the extractor takes it: its box, roll 0 and its 95 points.
struct Faces {
  // The vectors run in parallel: entry i of each describes the same face.
  std::vector<Rect> rects;
  std::vector<int32_t> rolls;
  std::vector<std::array<Point, kLandmarkCount>> points;
  std::vector<OutlineEntry> outlines;
  SkinFaceInfo info{};

  void add(const FaceLabel& face) {
    rects.push_back(face.box());
    rolls.push_back(0);
    points.push_back(face.points());
  }
  SkinFaceInfo* get(bool with_points = true) {
    // The outlines are built afresh at each call because they point into points, whose arrays move
    // when add makes the vector grow. What get returns is therefore good only until the next add
    // or get.
    outlines.clear();
    for (auto& array : points) outlines.push_back({array.data(), kLandmarkCount});
    // Without points the outline pointer is null, and the extractor has just the box and roll to
    // go by.
    info = {rects.data(), rolls.data(), with_points ? outlines.data() : nullptr,
            static_cast<int32_t>(rects.size())};
    return &info;
  }
};

Offscreen matting_image(const Frame& frame, uint32_t code) {
  Offscreen image = frame.host();
  // Only the label changes, not the pixels, so the code has to agree with the layout the frame was
  // made in, unless a test wants a mismatch.
  image.format = code;
  return image;
}

// The share of the face box's middle, and of the far corners of the photo, that the mask
// holds at 128 or more.
struct Cover {
  double face, corners;
};

Cover cover(const MattingMask& mask, const Rect& box, int photo_width) {
  // The scale is taken from the widths and used for y as well, so the mask must have the photo's
  // proportions. A 160-wide mask of a 640-wide photo gives 0.25, and photo row 100 is read from
  // mask row 25.
  const double scale = static_cast<double>(mask.width) / photo_width;
  const auto on = [&](int x, int y) {
    return mask.data[static_cast<ptrdiff_t>(y * scale) * mask.pitch +
                     static_cast<int>(x * scale)] >= 128;
  };
  int64_t inside = 0, count = 0;
  // A quarter is left off at each side, so hair and background at the edges of the box do not
  // count. The box needs some extent, or the division by count below has nothing to divide by.
  for (int y = box.top + box.height() / 4; y < box.bottom - box.height() / 4; ++y) {
    for (int x = box.left + box.width() / 4; x < box.right - box.width() / 4; ++x) {
      inside += on(x, y);
      ++count;
    }
  }
  int64_t corners = 0, corner_count = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Looks at a 20 by 20 square in the top left corner and its mirror image in the top right
      // one, 800 samples in all.
      corners += on(x, y) + on(photo_width - 1 - x, y);
      corner_count += 2;
    }
  }
  return {static_cast<double>(inside) / count, static_cast<double>(corners) / corner_count};
}

TEST(FaceExtract, MattesAPortraitIntoAMaskItMakesAndGivesItBack) {
  TestPool pool(32 << 20);
  const Portrait portrait = framed_portrait(640, 480);
  const Frame frame(portrait.photo, Layout::kNv21);
  const Offscreen image = matting_image(frame, kMattingNv21);
  for (bool with_points : {true, false}) {
    SkinExtractor* extractor = nullptr;
    ASSERT_EQ(QSE_Create(pool.handle(), &extractor), kOk);
    Faces faces;
    faces.add(portrait.face);
    MattingMask mask{};
    ASSERT_EQ(QSE_Image_SkinExtract(extractor, &image, faces.get(with_points), &mask), kOk);
    // The face is 213 pixels wide: the mask is the photo divided by 213 / 70.
    EXPECT_EQ(mask.width, static_cast<int>(640 / (faces.rects[0].width() / 70.0f)));
    const Cover c = cover(mask, faces.rects[0], 640);
    EXPECT_GT(c.face, 0.9) << with_points;
    // Exactly zero: not one sample in the upper corners may reach 128.
    EXPECT_EQ(c.corners, 0.0) << with_points;
    // A second call makes a new mask, which the extractor keeps until it is released; the first
    // is now the caller's.
    MattingMask again{};
    ASSERT_EQ(QSE_Image_SkinExtract(extractor, &image, faces.get(with_points), &again), kOk);
    qfvideomskd_MskRelease(pool.handle(), &mask);
    // Frees the second mask along with the handle, so the test must not release it too.
    QSE_Release(extractor);
    EXPECT_TRUE(pool.is_all_free());
  }
}

TEST(FaceExtract, RefusesWhatItCannotUseAndLeavesNoMask) {
  TestPool pool(8 << 20);
  const Portrait portrait = framed_portrait(320, 240);
  const Frame frame(portrait.photo, Layout::kNv21);
  Offscreen image = matting_image(frame, kMattingNv21);
  SkinExtractor* extractor = nullptr;
  ASSERT_EQ(QSE_Create(pool.handle(), &extractor), kOk);
  Faces faces;
  faces.add(portrait.face);
  MattingMask mask{};
  EXPECT_EQ(QSE_Image_SkinExtract(nullptr, &image, faces.get(), &mask), kSkinExtractNull);
  EXPECT_EQ(QSE_Video_SkinExtract(nullptr, &image, faces.get(), &mask), kSkinExtractNull);
  // A copy of the record, so its count and pointer can be changed without touching the one in
  // faces. With no faces the answer is kSkinExtractNoFaces; with a face announced but no boxes it
  // is kSkinExtractNull.
  SkinFaceInfo none = *faces.get();
  none.count = 0;
  EXPECT_EQ(QSE_Image_SkinExtract(extractor, &image, &none, &mask), kSkinExtractNoFaces);
  EXPECT_EQ(QSE_Video_SkinExtract(extractor, &image, &none, &mask), kSkinExtractNoFaces);
  none.rects = nullptr;
  none.count = 1;
  EXPECT_EQ(QSE_Image_SkinExtract(extractor, &image, &none, &mask), kSkinExtractNull);
  for (uint32_t format : {kMattingBgr, kMattingI422, 77u}) {
    image.format = format;
    EXPECT_EQ(QSE_Image_SkinExtract(extractor, &image, faces.get(), &mask),
              kSkinExtractUnsupportedFormat);
    EXPECT_EQ(QSE_Video_SkinExtract(extractor, &image, faces.get(), &mask),
              kSkinExtractUnsupportedFormat);
  }
  image.format = kMattingNv21;
  // Records that cannot be true to their buffers.
  for (const int plane : {0, 1}) {
    Offscreen narrow = image;
    // In this layout a luma row and a row of interleaved chroma both take as many bytes as the
    // photo is wide, so 318 is too narrow for 320 pixels in either plane.
    narrow.pi32Pitch[plane] = image.width - 2;
    Offscreen missing = image;
    missing.ppu8Plane[plane] = nullptr;
    for (const Offscreen* lying : {&narrow, &missing}) {
      EXPECT_EQ(QSE_Image_SkinExtract(extractor, lying, faces.get(), &mask), kSkinExtractInvalid);
      EXPECT_EQ(QSE_Video_SkinExtract(extractor, lying, faces.get(), &mask), kSkinExtractInvalid);
      const Rect crop{0, 0, 64, 64};
      Offscreen out{};
      EXPECT_EQ(QSE_CropZoomImage(pool.handle(), lying, 0.5f, &crop, &out), kSkinExtractInvalid);
    }
  }
  std::vector<uint8_t> bytes(64 * 30);
  MattingMask odd = {bytes.data(), 64, 64, 30};  // 320 / 64 is not 240 / 30.
  EXPECT_EQ(QSE_Image_SkinExtract(extractor, &image, faces.get(), &odd), kSkinExtractMaskMismatch);
  Faces many;
  for (int i = 0; i < 21; ++i) many.add(portrait.face);
  EXPECT_EQ(QSE_Video_SkinExtract(extractor, &image, many.get(), &mask), kSkinExtractTooManyFaces);
  // Still empty after every refusal so far, although the format, the faces and the planes are
  // checked at different steps.
  EXPECT_EQ(mask.data, nullptr);
  // A face without extent.
  faces.rects[0].right = faces.rects[0].left;
  faces.rects[0].bottom = faces.rects[0].top;
  EXPECT_EQ(QSE_Image_SkinExtract(extractor, &image, faces.get(false), &mask),
            kSkinExtractNoExtent);
  EXPECT_EQ(mask.data, nullptr);
  QSE_Release(extractor);
  EXPECT_TRUE(pool.is_all_free());
}

TEST(FaceExtract, GeometryOfCropsAndReductions) {
  struct CropCase {
    int32_t roll;
    Rect expected;
  };
  const Rect face = {100, 100, 200, 200};
  // An upright face 100 pixels wide gets 25 at the sides, 60 above and 100 below. The margins turn
  // with the roll: at 180 the 100 lie above, taking the top to 0, and at 90 they lie to the right,
  // giving 200 + 100 = 300.
  for (const CropCase& c : {CropCase{0, {75, 40, 225, 300}}, CropCase{180, {75, 0, 225, 260}},
                            CropCase{90, {40, 75, 300, 225}}}) {
    Rect crop;
    ASSERT_EQ(QSE_GetCropRect(&face, c.roll, 1000, 1000, 15, &crop), kOk);
    EXPECT_EQ(std::vector<int32_t>({crop.left, crop.top, crop.right, crop.bottom}),
              std::vector<int32_t>(
                  {c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
        << c.roll;
  }
  // A rolled face widens its crop on all sides and stays inside the image.
  Rect crop;
  ASSERT_EQ(QSE_GetCropRect(&face, 45, 1000, 1000, 15, &crop), kOk);
  EXPECT_LT(crop.left, face.left);
  EXPECT_GT(crop.bottom, face.bottom);
  EXPECT_EQ(QSE_GetCropRect(&face, 0, 1000, 1000, 15, nullptr), kSkinExtractInvalid);

  float factor = 0;
  const Rect tall = {0, 0, 200, 300};
  ASSERT_EQ(QSE_GetZoomScale(&tall, 130, 0, 1, &factor), kOk);
  EXPECT_FLOAT_EQ(factor, 2.0f);
  ASSERT_EQ(QSE_GetZoomScale(&tall, 40, 0, 3, &factor), kOk);
  EXPECT_FLOAT_EQ(factor, 1.0f);
  EXPECT_EQ(QSE_GetZoomScale(nullptr, 40, 0, 3, &factor), kSkinExtractInvalid);

  int32_t w = 0, h = 0;
  qfvideomskd_GetRolledSize(640, 480, 0, &w, &h);
  // Sizes are measured between the outermost pixels, so 640 x 480 gives 639 x 479, and a quarter
  // turn swaps the two.
  EXPECT_EQ(std::vector<int32_t>({w, h}), std::vector<int32_t>({639, 479}));
  qfvideomskd_GetRolledSize(640, 480, 90, &w, &h);
  EXPECT_EQ(std::vector<int32_t>({w, h}), std::vector<int32_t>({479, 639}));
  qfvideomskd_GetRolledSize(100, 100, 45, &w, &h);
  // 99 * (sin 45 + cos 45) = 140.007, cut to 140; starting from 100 instead of 99 would give 141.
  EXPECT_EQ(std::vector<int32_t>({w, h}), std::vector<int32_t>({140, 140}));

  Point points[2] = {{-5, 3}, {130, 90}};
  SkinOneFace one = {{-3, 2, 120, 50}, 0, 2, points};
  // Box and points are clamped in place to the last valid pixel, 99 across and 59 down for an
  // image of 100 x 60. Point (130, 90) becomes (99, 59), while values already inside stay as they
  // are.
  ASSERT_EQ(QSE_AdjustFaceRect(&one, 100, 60), kOk);
  EXPECT_EQ(
      std::vector<int32_t>({one.rect.left, one.rect.right, points[0].x, points[1].x, points[1].y}),
      std::vector<int32_t>({0, 99, 0, 99, 59}));
  // A negative count is refused outright, so it cannot reach the loop over the points.
  one.point_count = -1;
  EXPECT_EQ(QSE_AdjustFaceRect(&one, 100, 60), kSkinExtractInvalid);
  EXPECT_EQ(QSE_AdjustFaceRect(nullptr, 100, 60), kSkinExtractNull);
}

// The centre column of the mask's values of 128 or more, in photo pixels.
double centre_column(const MattingMask& mask, int photo_width) {
  double sum = 0, count = 0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      if (mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x] < 128) continue;
      sum += x;
      ++count;
    }
  }
  // The mean column is scaled back to the photo: column 60 of a 120-wide mask of 480 pixels gives
  // 240. An empty mask gives -1, which lies far from the face boxes compared with it and so fails
  // the check.
  return count > 0 ? sum / count * photo_width / mask.width : -1;
}

TEST(FaceExtract, SlowVideoMatteFollowsAMovingPortraitAndFacesComeAndGo) {
  TestPool pool(64 << 20);
  const Portrait still = framed_portrait(480, 360);
  SkinExtractor* extractor = nullptr;
  ASSERT_EQ(QSE_Create(pool.handle(), &extractor), kOk);
  std::vector<uint8_t> bytes(120 * 90);
  // One mask supplied by the test serves all frames, at a quarter of the photo's size in both
  // directions.
  MattingMask mask = {bytes.data(), 120, 120, 90};
  int tracked = 0;
  for (int frame_index = 0; frame_index < 100; ++frame_index) {
    // The face swings 60 pixels left and right.
    const int shift = (frame_index % 40 < 20 ? frame_index % 40 : 40 - frame_index % 40) * 3 - 30;
    const Mapping move = Mapping::similarity({240, 180}, {240.0f + shift, 180}, 1, 0);
    const Portrait portrait = {warped(still.photo, move, 480, 360), still.face.mapped(move)};
    const Frame frame(portrait.photo, Layout::kNv21);
    const Offscreen image = matting_image(frame, kMattingNv21);
    Faces faces;
    faces.add(portrait.face);
    // For ten frames a second face comes in, so a slot has to be opened for it and given up again
    // without disturbing the first.
    if (frame_index >= 40 && frame_index < 50) faces.add(portrait.face.mirrored(480));
    int32_t result;
    if (frame_index >= 70 && frame_index < 73) {
      // Three frames without faces in the middle of the run. They answer with an error, and the
      // frame after them has to succeed again.
      SkinFaceInfo none{};
      result = QSE_Video_SkinExtract(extractor, &image, &none, &mask);
      EXPECT_EQ(result, kSkinExtractNoFaces);
      continue;
    }
    // Points are handed over in every other frame only, so tracking must not rely on having them
    // each time.
    result = QSE_Video_SkinExtract(extractor, &image, faces.get(frame_index % 2 == 0), &mask);
    ASSERT_EQ(result, kOk) << frame_index;
    const Rect box = faces.rects[0];
    // With two faces the mean column would mix both, so the position is checked only when there is
    // one.
    if (faces.rects.size() == 1) {
      const double centre = centre_column(mask, 480);
      EXPECT_NEAR(centre, (box.left + box.right) / 2.0, box.width() / 8.0) << frame_index;
    }
    // Tracked: the face's slot holds a matte that the next frame starts from.
    tracked += cover(mask, box, 480).face > 0.8 && extractor->slot_has_matte[0];
  }
  // 97 of the 100 frames reach the count, so at most six may miss. That leaves room for the start
  // and for picking the face up again after the gap.
  EXPECT_GT(tracked, 90);
  QSE_Release(extractor);
  EXPECT_TRUE(pool.is_all_free());
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Faces at the edges, outside, tiny, huge, rolled, and with 4 or 16 points: every call ends
// cleanly and gives every block back.
TEST(FaceExtract, SurvivesOddFacesInPhotoAndVideo) {
  TestPool pool(48 << 20);
  const Portrait portrait = framed_portrait(320, 240);
  const Frame frame(portrait.photo, Layout::kNv21);
  const Offscreen image = matting_image(frame, kMattingNv21);
  const Rect box = portrait.face.box();
  struct Case {
    Rect rect;
    int32_t roll;
    int32_t points;  // 0, 4, 16 or 95.
  };
  const Case cases[] = {
      {{-40, -40, 30, 30}, 0, 0},
      {{300, 200, 400, 300}, 0, 0},
      {{100, 100, 103, 103}, 0, 0},
      {{-100, -100, 500, 400}, 0, 0},
      {box, 45, 0},
      {box, 90, 0},
      {box, 180, 0},
      {box, 270, 0},
      {box, 0, 4},
      {box, 0, 16},
      {box, 0, 95},
      {{0, 0, 320, 240}, 300, 0},
  };
  const auto all = portrait.face.points();
  // Picks 16 of the portrait's landmarks. The order matters, because points of an outline are told
  // apart by their index alone.
  constexpr int kSixteen[16] = {39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9, 67};
  for (const Case& c : cases) {
    std::vector<Point> points;
    if (c.points == 95) points.assign(all.begin(), all.end());
    if (c.points == 16)
      for (int k : kSixteen) points.push_back(all[k]);
    if (c.points == 4) points = {all[39], all[57], all[75], all[81]};
    // The cases are const and the record takes plain pointers, so box and roll are copied. The
    // photo and video calls below share these copies.
    Rect rect = c.rect;
    int32_t roll = c.roll;
    OutlineEntry outline = {points.data(), c.points};
    SkinFaceInfo info = {&rect, &roll, c.points ? &outline : nullptr, 1};
    SkinExtractor* extractor = nullptr;
    // A new extractor for each case, so that no slot or matte of an earlier face can influence it.
    ASSERT_EQ(QSE_Create(pool.handle(), &extractor), kOk);
    MattingMask mask{};
    const int32_t photo = QSE_Image_SkinExtract(extractor, &image, &info, &mask);
    // A face with nothing usable inside the photo may be refused for want of extent; any other
    // error fails the test.
    EXPECT_TRUE(photo == kOk || photo == kSkinExtractNoExtent) << photo << " case " << (&c - cases);
    std::vector<uint8_t> bytes(80 * 60);
    MattingMask video_mask = {bytes.data(), 80, 80, 60};
    // The first frame opens the slot and the later ones may continue from it, so both ways through
    // the video code are taken.
    for (int frame_index = 0; frame_index < 3; ++frame_index) {
      const int32_t video = QSE_Video_SkinExtract(extractor, &image, &info, &video_mask);
      // A new face is matted from its initial region alone; with none, the cut has no colours.
      EXPECT_TRUE(video == kOk || video == kSkinExtractNoExtent || video == kSkinExtractZeroScale)
          << video << " case " << (&c - cases) << " frame " << frame_index;
    }
    QSE_Release(extractor);
    EXPECT_TRUE(pool.is_all_free()) << c.rect.left << " " << c.roll;
  }
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Two faces side by side, handed in swapped order: the first takes the slot that followed it,
// and the second, which looks only at the slots from its own index on, starts afresh.
TEST(FaceExtract, FacesKeepTheirSlotsAndLookOnlyFromTheirOwnIndex) {
  const Portrait half = framed_portrait(320, 240);
  Photo photo(640, 240);
  // Both halves show the same portrait, so the faces differ in position only and the slots have to
  // be matched by place.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 640; ++x) photo.at(x, y) = half.photo.at(x % 320, y);
  const Frame frame(photo, Layout::kNv21);
  const Offscreen image = matting_image(frame, kMattingNv21);
  // A plain shift by 320 pixels, with no scaling or turning, takes the left face to the right one.
  const Mapping right = Mapping::similarity({0, 0}, {320, 0}, 1, 0);
  Faces in_order;
  in_order.add(half.face);
  in_order.add(half.face.mapped(right));
  Faces swapped;
  swapped.add(half.face.mapped(right));
  swapped.add(half.face);
  SkinExtractor* extractor = nullptr;
  ASSERT_EQ(QSE_Create(nullptr, &extractor), kOk);
  std::vector<uint8_t> bytes(160 * 60);
  MattingMask mask = {bytes.data(), 160, 160, 60};
  // Two frames in the same order settle the left face in slot 0 and the right one in slot 1 before
  // the order is swapped.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(QSE_Video_SkinExtract(extractor, &image, in_order.get(), &mask), kOk);
  ASSERT_TRUE(extractor->slot_rect[0] && extractor->slot_rect[1]);
  // The mask is 160 wide, so 80 is the line between the two faces: the left one starts before it.
  EXPECT_LT(extractor->slot_rect[0]->left, 80);
  ASSERT_EQ(QSE_Video_SkinExtract(extractor, &image, swapped.get(), &mask), kOk);
  // The pointer is null while a slot has no rectangle, so it is checked before it is read.
  ASSERT_TRUE(extractor->slot_rect[0]);
  EXPECT_GT(extractor->slot_rect[0]->left, 80);  // The right face now holds slot 0.
  QSE_Release(extractor);
}

}  // namespace
}  // namespace quarnel
