/*
 * Resets an engine over frames and face lists, then checks the state that the reset leaves in the
 * context, the parameter block, the face info and the log. Most tests go through the fixture,
 * whose engine and caught log carry over from one reset to the next within a test, so a test that
 * resets twice clears or plants state in between. Tests of the tracked and joint paths call
 * QNV_VideoImageDiff before the reset. The remaining tests call the roll, status and feature-input
 * helpers directly, and one runs an engine on its own pool to follow its memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/landmark_slots.h"
#include "engine/faces_fixture.h"
#include "engine/feature_input.h"
#include "engine/key_points.h"
#include "engine/params.h"
#include "engine/reset.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

using ResetTest = PipelineTest;

// Searches by name and throws on a miss, so a misspelt name stops the test instead of reading
// another feature's status. The reference points into what pipeline_features() hands out, which
// therefore has to outlive the call.
const PipelineFeature& feature_named(const char* name) {
  for (const PipelineFeature& feature : pipeline_features()) {
    if (std::string(feature.name) == name) return feature;
  }
  throw std::runtime_error(name);
}

int32_t status(const ParamBlock& block, const char* name, int face) {
  return status_at(status_of(block, feature_named(name)), face);
}

TEST_F(ResetTest, NoFacesWriteTheDefaultsAndStopBeforeMakeup) {
  const Frame frame(Layout::kNv21, 64, 48);
  CallerFaces faces;
  ASSERT_EQ(reset(frame, faces, false), kOk);
  EXPECT_EQ(context().face_count, 0);
  EXPECT_EQ(info_.lFaceNum, 0);
  // The caller's info gets pointers into the context's own arrays, not copies, so what it shows
  // changes with the next reset.
  EXPECT_EQ(info_.key_sheet, context().key_sheet.data());
  EXPECT_EQ(info_.second_table, context().second_table.data());
  // Twenty features start unsupported, lower liner, lower lash and tattoos undefined.
  for (const PipelineFeature& feature : pipeline_features()) {
    // The std::string makes this a comparison of text; two plain char pointers would compare
    // addresses.
    const bool undefined = feature.name == std::string("eEyeLowerLiner") ||
                           feature.name == std::string("eEyeLowerLash") ||
                           feature.name == std::string("eLipTattoos");
    // Slot 31 is read although the face count is 0, which shows that the defaults reach slots that
    // hold no face.
    EXPECT_EQ(status_at(status_of(param_, feature), 31),
              undefined ? kStatusUndefined : kStatusUnsupported)
        << feature.name;
  }
  EXPECT_EQ(param_.remove_shine.area, 45);
  EXPECT_EQ(param_.skin_bright.ruddy_level, 30);
  EXPECT_EQ(param_.foundation.colour, 0xEAC599u);
  EXPECT_EQ(param_.eye_shadow.level_count, 1);
  EXPECT_EQ(param_.eye_shadow.levels[3], 50);
  EXPECT_EQ(param_.blush.colours[0], 0x5D3BFEu);
  EXPECT_EQ(param_.lip_tattoos.level, 50);
  EXPECT_EQ(param_.slender_face.level, 30);
  EXPECT_TRUE(CaughtLog::has("Face(all) QPL_ResetFacesInImage OK!"));
  // This line belongs to the step after the early stop, so its absence is the evidence that the
  // reset ended there.
  EXPECT_FALSE(CaughtLog::has("Default Parameter Face"));
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): blocks are copied whole, padding too.
  EXPECT_EQ(std::memcmp(&param_, &context().params, sizeof param_), 0);
}

TEST_F(ResetTest, RefusesBadImagesAndCounts) {
  CallerFaces faces;
  Frame frame(Layout::kNv21, 64, 48);
  Offscreen empty = frame.host();
  empty.width = 0;
  EXPECT_EQ(QNV_ResetFaceInImage(engine_, &empty, &faces.faces, nullptr, nullptr, nullptr, 0),
            kErrInvalidParam);
  EXPECT_EQ(QNV_ResetFaceInImage(nullptr, nullptr, &faces.faces, nullptr, nullptr, nullptr, 0),
            kErrInvalidParam);
  faces.faces.lFaceNum = -1;
  EXPECT_EQ(reset(frame, faces, false), kErrInvalidParam);
}

// A face off the quarter turns gets no landmarks, is flagged, and loses every landmark feature;
// the six skin-wide features stay disabled.
TEST_F(ResetTest, ARolledFaceIsFlaggedAndInvalid) {
  const Frame frame(Layout::kNv21, 320, 240);
  CallerFaces faces;
  // A roll of 30 lies between the quarter turns 0 and 90, so no orientation matches and the
  // context keeps 0 for it.
  faces.add({100, 60, 220, 180}, 30);
  ASSERT_EQ(reset(frame, faces, false), kOk);
  EXPECT_EQ(context().orientations[0], 0);
  EXPECT_EQ(context().outlines[0].count, 0);
  EXPECT_TRUE(is_flagged(context().landmark_flags, 0));
  EXPECT_TRUE(CaughtLog::has("Face(0) Outline error! Unsupported Roll!\n"));
  for (const PipelineFeature& feature : pipeline_features()) {
    // least_points separates the two groups: nonzero means the feature needs landmarks and becomes
    // invalid, zero means it works on the skin alone.
    EXPECT_EQ(status_at(status_of(param_, feature), 0),
              feature.least_points ? kStatusInvalid : kStatusDisable)
        << feature.name;
  }
  // A flagged face's record is released.
  EXPECT_EQ(context().key_sheet[0].contour.points, nullptr);
  // Slot 1 has no face and keeps its points, so the release touches the flagged slot and not the
  // whole sheet.
  EXPECT_NE(context().key_sheet[1].contour.points, nullptr);
}

TEST_F(ResetTest, OnlyTheFirstEightFacesCanBeFlagged) {
  const Frame frame(Layout::kNv21, 640, 480);
  CallerFaces faces;
  // All ten faces have the same unsupported roll, so faces 7 and 9 differ only in their index.
  // Face 9 spans x from 540 to 590, still inside the 640-pixel frame.
  for (int face = 0; face < 10; ++face) faces.add({face * 60, 10, face * 60 + 50, 60}, 30);
  ASSERT_EQ(reset(frame, faces, false), kOk);
  EXPECT_TRUE(is_flagged(context().landmark_flags, 7));
  EXPECT_FALSE(is_flagged(context().landmark_flags, 9));
  // Face 9 has no landmarks all the same: unsupported, not invalid.
  EXPECT_EQ(status(param_, "eEyeLiner", 9), kStatusUnsupported);
  EXPECT_EQ(status(param_, "eSkinSoften", 9), kStatusDisable);
}

TEST_F(ResetTest, CallerLandmarksOfSixteenPointsSwitchTheKind) {
  const Frame frame(Layout::kNv21, 320, 240);
  Point points[16];
  // Each point is different, (100, 80), (105, 83) and so on, so a point that lands in the wrong
  // part is noticed.
  for (int i = 0; i < 16; ++i) points[i] = {100 + 5 * i, 80 + 3 * i};
  CallerFaces faces;
  faces.add({100, 60, 220, 180}, 0, points, 16);
  ASSERT_EQ(reset(frame, faces, true), kOk);
  EXPECT_EQ(context().mode & kModeLandmarkKindMask, kModeLandmarks16);
  const KeyPointRecord& record = info_.key_sheet[0];
  // The counts add up to 15, one less than the points given: point 14 has no place in the record.
  const int32_t counts[8] = {2, 2, 2, 2, 2, 1, 4, 0};
  // The parts are read as an array that starts at contour, which relies on the record keeping its
  // eight entries side by side in this order.
  const OutlineEntry* parts = &record.contour;
  for (int part = 0; part < 8; ++part) EXPECT_EQ(parts[part].count, counts[part]) << part;
  EXPECT_EQ(record.contour.points[1], points[13]);
  EXPECT_EQ(record.left_eye.points[1], points[3]);
  EXPECT_EQ(record.nose.points[0], points[15]);
  EXPECT_EQ(record.outer_lip.points[3], points[11]);
  EXPECT_EQ(status(param_, "eEyeLiner", 0), kStatusUnsupported);
  EXPECT_EQ(status(param_, "eBlush", 0), kStatusDisable);
  EXPECT_EQ(status(param_, "eCheekLift", 0), kStatusUnsupported);
  // The converter takes the record back to the same points; the chin slot stays.
  OutlineRecord outline{};
  // A marker is planted in the slot that the record cannot supply. The converter must leave it
  // alone, so the loop below expects (7, 7) at index 14 and the caller's points elsewhere.
  outline.points[14] = {7, 7};
  _KeySheetToOutline(&record, &outline);
  EXPECT_EQ(outline.count, 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(outline.points[i], (i == 14 ? Point{7, 7} : points[i])) << i;
  }
}

TEST_F(ResetTest, NinetyFivePointRecordsFollowTheLipBits) {
  const Portrait& portrait = astronaut();
  const Frame frame(portrait.photo);
  CallerFaces faces;
  faces.add(portrait.face);
  const auto points = portrait.face.points();
  struct Case {
    uint32_t lip_bits;
    int32_t outer, inner;
  };
  // Without lip bits the outer lip has 4 points and the inner 2. When both bits are set, the
  // four-point form wins and the inner lip is empty.
  for (const Case& c :
       {Case{0, 4, 2}, Case{kModeLips7, 7, 7}, Case{kModeLips4 | kModeLips7, 4, 0}}) {
    ASSERT_EQ(reset(frame, faces, true, kModeHostStill | c.lip_bits), kOk);
    const KeyPointRecord& record = info_.key_sheet[0];
    EXPECT_EQ(record.outer_lip.count, c.outer);
    EXPECT_EQ(record.inner_lip.count, c.inner);
    EXPECT_EQ(record.outer_lip.points[0], points[kMouthLeft]);
    // The last outer point depends on the form: seven points end at the lower lip's left, four at
    // its bottom.
    EXPECT_EQ(record.outer_lip.points[c.outer - 1],
              points[c.outer == 7 ? kLowerLipLeft : kLowerLipBottom]);
    // The middle brow point is calculated, not copied: the halved sum of slots 21 and 26, in whole
    // pixels. For x values 101 and 104 that is 205 / 2 = 102.
    const Point mid = {(points[21].x + points[26].x) / 2, (points[21].y + points[26].y) / 2};
    EXPECT_EQ(record.left_brow.points[1], mid);
    EXPECT_EQ(record.right_eye.points[2], points[kRightEyeOuter]);
  }
}

// Repeated resets of rolled and upright faces give every record back to the pool.
TEST(ResetMemory, RecordsAndInstancesComeBack) {
  CaughtLog::install();
  TestPool pool(1 << 20);
  EngineHandle engine = nullptr;
  ASSERT_EQ(QNV_Create(pool.handle(), nullptr, &engine), kOk);
  const Frame frame(Layout::kNv21, 320, 240);
  const Offscreen image = frame.host();
  CallerFaces faces;
  faces.add({100, 60, 220, 180}, 30);
  // Rolls of 30 and 60 are both off the quarter turns, so each run takes the path that releases a
  // face's record.
  faces.add({10, 10, 90, 90}, 60);
  int32_t after_first = 0;
  for (int run = 0; run < 4; ++run) {
    ASSERT_EQ(QNV_ResetFaceInImage(engine, &image, &faces.faces, nullptr, nullptr, nullptr,
                                   kModeHostStill),
              kOk);
    // The baseline is taken after the first reset, because the engine may keep what that reset
    // allocates. Later runs must leave the largest free block at the same size; a record lost on
    // each run would shrink it sooner or later.
    if (run == 0) after_first = pool.largest_free();
    EXPECT_EQ(pool.largest_free(), after_first) << run;
  }
  QNV_Release(engine);
  // Checked only after the release, since a live engine still holds blocks. This also finds small
  // losses that the largest free block does not reveal.
  EXPECT_TRUE(pool.is_all_free());
  CaughtLog::remove();
}

TEST(StillFromVideo, RollsTurnWithTheStillAndItsMirror) {
  struct Case {
    int32_t roll, quarters, flipped, vertical, expected;
  };
  // The first rows are the look-up table of codes, {1, 2, 3, 4} being 0, 90, 270 and 180.
  for (const Case& c : {Case{0, 1, 0, 0, 270}, Case{90, 1, 0, 0, 0}, Case{270, 1, 0, 0, 180},
                        Case{180, 1, 0, 0, 90}, Case{0, 2, 0, 0, 180}, Case{0, 3, 0, 0, 90},
                        Case{90, 3, 0, 0, 180}, Case{0, 0, 1, 1, 180}, Case{90, 0, 1, 1, 90},
                        Case{90, 0, 1, 0, 270}, Case{180, 0, 1, 0, 180}, Case{30, 1, 0, 0, 300}}) {
    // Each quarter takes 90 off the roll, modulo 360: 0 with one quarter gives 270, and 30 gives
    // 300. A flip mirrors it instead: 180 - roll when vertical, so 90 stays 90, and 360 - roll
    // otherwise, so 90 becomes 270.
    EXPECT_EQ(turned_roll(c.roll, c.quarters, c.flipped, c.vertical), c.expected)
        << c.roll << " " << c.quarters;
  }
}

TEST_F(ResetTest, TrackedFacesAreCarriedIntoATurnedStill) {
  // The last video frame, 640 x 480, held one face.
  Frame video(Layout::kNv21, 640, 480);
  // The context is filled by hand as if tracking had just run. previous_image holds pointers to
  // the planes of `video`, so that frame has to stay alive as long as they are in use.
  context().previous_image = video.host();
  context().face_count = 1;
  context().rects[0] = {300, 200, 400, 300};
  context().rolls[0] = 0;
  QNV_VideoImageDiff(engine_, 90);
  const Frame still(Layout::kNv21, 960, 1280);
  const Offscreen image = still.host();
  // No face list is passed, so the reset has to take its faces from the tracked ones in the
  // context.
  ASSERT_EQ(
      QNV_ResetFaceInImage(engine_, &image, nullptr, nullptr, nullptr, &info_, kModeNoLandmarks),
      kOk);
  EXPECT_TRUE(CaughtLog::has("Get The image face rect from FT!\n"));
  ASSERT_EQ(context().face_count, 1);
  // Centre (350, 250) lies 30 right of and 10 above the frame's centre, doubled and turned.
  EXPECT_EQ(context().rects[0], (Rect{360, 600, 560, 800}));
  EXPECT_EQ(context().rolls[0], 270);
  EXPECT_EQ(context().orientations[0], kOrient270);
  // Shapes that cannot be matched end the reset.
  const Frame odd(Layout::kNv21, 1000, 1001);
  const Offscreen odd_image = odd.host();
  // 1000 x 1001 is nearly square, while the video frame and the first still are both 4:3, lying or
  // standing.
  EXPECT_EQ(QNV_ResetFaceInImage(engine_, &odd_image, nullptr, nullptr, nullptr, nullptr, 0),
            kErrSizeMismatch);
}

TEST_F(ResetTest, TheJointPathSearchesNoFacesAndClearsTheThird) {
  QNV_VideoImageDiff(engine_, 0);
  const Frame frame(Layout::kNv21, 320, 240);
  CallerFaces faces;
  ASSERT_EQ(reset(frame, faces, false, kModeLandmarks95), kOk);
  EXPECT_FALSE(CaughtLog::has("Video Outline"));
  const Portrait& portrait = astronaut();
  const Frame photo(portrait.photo);
  faces.add(portrait.face.box(), 0);
  faces.add({10, 10, 60, 60}, 0);
  faces.add({400, 400, 500, 500}, 0);
  // A count is planted in the third slot, so the 0 expected below proves that the reset cleared it
  // and not that it was never set.
  context().outlines[2].count = 95;
  ASSERT_EQ(reset(photo, faces, false, kModeLandmarks95), kOk);
  EXPECT_TRUE(CaughtLog::has("Face Video Outline OK!"));
  EXPECT_EQ(context().outlines[0].count, 95);
  EXPECT_EQ(context().outlines[2].count, 0);
  EXPECT_EQ(status(param_, "eEyeLiner", 2), kStatusUnsupported);
}

// The joint search covers the first two faces. With one or two faces, points found on either keep
// the tracker going; with more, the tracker always starts again. Both record slots are reported.
TEST_F(ResetTest, TheJointPathRestartsTheTrackerUnlessItCoversEveryFace) {
  QNV_VideoImageDiff(engine_, 0);
  const Portrait& portrait = astronaut();
  const Frame photo(portrait.photo);
  for (const auto& [faces_given, restarts] : {std::pair{1, false}, {3, true}}) {
    CallerFaces faces;
    faces.add(portrait.face.box(), 0);
    if (faces_given == 3) {
      faces.add({10, 10, 60, 60}, 0);
      faces.add({400, 400, 500, 500}, 0);
    }
    // Both the restart mark and the log outlive a reset, so they are cleared here; otherwise the
    // first case could decide the second.
    context().tracker_restart = 0;
    CaughtLog::text().clear();
    ASSERT_EQ(reset(photo, faces, false, kModeLandmarks95), kOk);
    EXPECT_EQ(context().tracker_restart != 0, restarts) << faces_given;
    EXPECT_EQ(CaughtLog::has("Video Outline Invalid!"), restarts) << faces_given;
    EXPECT_TRUE(CaughtLog::has("----Face(0) Video Outline Pts=95\n")) << faces_given;
    EXPECT_TRUE(CaughtLog::has("----Face(1) ")) << faces_given;
  }
}

// The real descent search, face by face, on a portrait: 27 slots filled and the key sheet built.
TEST_F(ResetTest, SearchesLandmarksOfAnUprightFace) {
  const Portrait& portrait = astronaut();
  const Frame frame(portrait.photo);
  CallerFaces faces;
  // Only the box and an upright roll go in. The points therefore come from the search, and the
  // labelled ones serve just for comparison.
  faces.add(portrait.face.box(), 0);
  ASSERT_EQ(reset(frame, faces, false), kOk);
  EXPECT_TRUE(CaughtLog::has("Face(0) Outline OK!"));
  const OutlineRecord& outline = context().outlines[0];
  // The count gives the size of the outline's layout, not the number of slots that the search
  // filled.
  EXPECT_EQ(outline.count, 95);
  const Point eye = outline.points[kLeftEyeOuter];
  // The search need not hit the label exactly: an eighth of the distance between the eyes is
  // allowed, so the tolerance grows with the face.
  EXPECT_NEAR(eye.x, portrait.face.points()[kLeftEyeOuter].x, portrait.face.eye_span() / 8);
  EXPECT_EQ(info_.key_sheet[0].left_eye.points[0], eye);
  for (const char* name : {"eEyeLiner", "eSlenderFace", "eSkinSoften", "eLipTattoos"}) {
    EXPECT_EQ(status(param_, name, 0), kStatusDisable) << name;
  }
}

TEST(FaceFeatureStatus, MarksWhatEachLandmarkCountCannotServe) {
  const std::vector<std::string> skin_wide = {"eRemoveShine", "eSkinSoften", "eSkinBright",
                                              "eFoundation",  "eSkinColor",  "eSkinTone"};
  const std::vector<std::string> with_four = {
      "eDeblemish",  "eEyeBright",     "eDepouch",      "eEyeLiner", "eEyeLowerLiner",
      "eEyeShadow",  "eEyeLash",       "eEyeLowerLash", "eBlush",    "eLipstick",
      "eLipTattoos", "eNoseHighlight", "eCheekLift"};
  // A subset of the four-point list: sixteen points win back deblemish, eye bright, depouch, blush
  // and lipstick.
  const std::vector<std::string> with_sixteen = {"eEyeLiner",      "eEyeLowerLiner", "eEyeShadow",
                                                 "eEyeLash",       "eEyeLowerLash",  "eLipTattoos",
                                                 "eNoseHighlight", "eCheekLift"};
  auto has = [](const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  OutlineRecord outlines[kMaxFaces] = {};
  // 26 is more than 16 but serves no landmark feature, just like 0: the counts are matched
  // exactly, not as thresholds.
  for (const int32_t count : {4, 16, 95, 26, 0}) {
    // The function writes only the statuses it rules out and leaves the others as they were,
    // undefined in a new block. A block shared between counts would keep the marks of the count
    // before.
    ParamBlock block{};
    block.image_a.level = 77;
    outlines[3].count = count;
    _SetFaceFeatureStatus(outlines, 0, &block, 3);
    for (const PipelineFeature& feature : pipeline_features()) {
      const bool unsupported = count == 4    ? has(with_four, feature.name)
                               : count == 16 ? has(with_sixteen, feature.name)
                               : count == 95 ? false
                                             : !has(skin_wide, feature.name);
      EXPECT_EQ(status_at(status_of(block, feature), 3),
                unsupported ? kStatusUnsupported : kStatusUndefined)
          << feature.name << " " << count;
    }
    EXPECT_EQ(block.image_a.level, 77);
  }
  // A flagged face is invalid for all but the skin-wide features; faces past 7 have no flag.
  ParamBlock block{};
  outlines[3].count = 95;
  // Each face has four bits in the flag word, so face 3 starts at bit 3 * 4 = 12, and the 32 bits
  // end with face 7.
  _SetFaceFeatureStatus(outlines, 0x4u << 12, &block, 3);
  EXPECT_EQ(block.eye_liner.status[3], kStatusInvalid);
  EXPECT_EQ(block.skin_tone.status[3], kStatusUndefined);
  _SetFaceFeatureStatus(outlines, 0xFFFFFFFFu, &block, 40);
}

// The feature detector gets chroma right after luma, at the pitch it expects.
TEST(FeatureInput, PacksPlanesThatDoNotFollowOneAnother) {
  const Frame frame(astronaut().photo, Layout::kNv21, 8);
  const Offscreen image = frame.host();
  const FeatureInput same(nullptr, image);
  // Planes that already follow one another are passed on without a copy, so the pointer is the
  // caller's own.
  EXPECT_EQ(same.image().data, image.ppu8Plane[0]);
  // Chroma elsewhere, at a wider pitch.
  std::vector<uint8_t> chroma(static_cast<size_t>(image.height / 2) * (image.width + 40), 0);
  Offscreen apart = image;
  apart.ppu8Plane[1] = chroma.data();
  apart.pi32Pitch[1] = image.width + 40;
  for (int y = 0; y < image.height / 2; ++y) {
    std::copy_n(image.ppu8Plane[1] + y * image.pi32Pitch[1], image.width,
                chroma.data() + y * apart.pi32Pitch[1]);
  }
  const FeatureInput packed(nullptr, apart);
  ASSERT_TRUE(packed.ok());
  const FeatureImage& fed = packed.image();
  // A different pointer shows that the planes were copied into a new buffer.
  ASSERT_NE(fed.data, image.ppu8Plane[0]);
  EXPECT_EQ(fed.pitch, image.pi32Pitch[0]);
  // The detector gets a single pointer and pitch, so chroma has to begin exactly pitch * height
  // bytes in, and its rows are found at the luma's pitch.
  const uint8_t* fed_chroma = fed.data + fed.pitch * fed.height;
  // Every 37th chroma row is sampled. Chroma has half the rows of luma, so row y is paired with
  // luma row 2 * y, which stays inside the image. Only `width` bytes are compared, as the padding
  // is not part of the picture.
  for (int y = 0; y < image.height / 2; y += 37) {
    EXPECT_TRUE(std::equal(fed_chroma + y * fed.pitch, fed_chroma + y * fed.pitch + image.width,
                           image.ppu8Plane[1] + y * image.pi32Pitch[1]));
    EXPECT_TRUE(std::equal(fed.data + 2 * y * fed.pitch, fed.data + 2 * y * fed.pitch + image.width,
                           image.ppu8Plane[0] + 2 * y * image.pi32Pitch[0]));
  }
}

}  // namespace
}  // namespace quarnel
