/*
 * Checks how feature statuses and values merge from one parameter block into another, first
 * through the helpers alone and then through QNV_UpdateFaceInfo on a live engine. A block holds
 * one set of values per feature but a status for each of its kMaxFaces face slots, and the
 * statuses decide whether the values are taken. The engine tests write their faces straight into
 * the context, so neither a detection nor a reset has to run first.
 */
#include <cstring>

#include "engine/engine_fixture.h"
#include "engine/params.h"

namespace quarnel {
namespace {

TEST(StatusUpdate, MergesOneFaceAndGuardsInvalidAndUnsupported) {
  struct Case {
    int8_t old_status, new_status, result;
    const char* log;
  };
  // Invalid and unsupported hold against an enable, which only logs a warning, and disabling an
  // unsupported feature logs nothing. An offered status that is not enable, disable or undefined,
  // such as -1, also leaves the old one in place.
  const Case cases[] = {
      {kStatusDisable, kStatusEnable, kStatusEnable, "----11 Enable eEyeLiner!\n"},
      {kStatusEnable, kStatusDisable, kStatusDisable, "----11 Disable eEyeLiner!\n"},
      {kStatusEnable, kStatusUndefined, kStatusEnable,
       "----11 Undefined eEyeLiner. Def Parameter Used!\n"},
      {kStatusInvalid, kStatusEnable, kStatusInvalid,
       "----11 Warning: eEyeLiner Invalid! Can't Enable it!\n"},
      {kStatusUnsupported, kStatusEnable, kStatusUnsupported,
       "----11 Warning: eEyeLiner Unsupport! Can't Enable it!\n"},
      {kStatusUnsupported, kStatusDisable, kStatusUnsupported, ""},
      {kStatusDisable, kStatusInvalid, kStatusDisable,
       "----11 Warning: eEyeLiner wrong new status will be skiped!\n"},
      {kStatusDisable, -1, kStatusDisable,
       "----11 Warning: eEyeLiner wrong new status will be skiped!\n"},
  };
  CaughtLog::install();
  for (const Case& c : cases) {
    int8_t to[kMaxFaces] = {};
    int8_t from[kMaxFaces] = {};
    to[5] = c.old_status;
    from[5] = c.new_status;
    CaughtLog::text().clear();
    // 11 is only the number printed in the log, while 5 is the slot that is merged.
    _StatusUpdate(11, to, from, 5, "eEyeLiner");
    EXPECT_EQ(to[5], c.result);
    EXPECT_EQ(CaughtLog::text(), c.log);
  }
  int8_t to[kMaxFaces] = {};
  CaughtLog::text().clear();
  // Face -1 logs one line for the whole array, not one per slot. The number is padded to two
  // places, so 3 prints with a space where 11 fills both.
  _StatusUpdate(3, to, to, -1, "eDepouch");
  EXPECT_EQ(CaughtLog::text(), "---- 3 Undefined eDepouch. Def Parameter Used!\n");
  CaughtLog::remove();
}

// Values pass only where both blocks enable the feature, so the value tests start with every
// pipeline feature enabled in every slot and zero elsewhere.
ParamBlock enabled_block() {
  ParamBlock block{};
  for (const PipelineFeature& feature : pipeline_features()) {
    QNV_Set_Status(status_of(block, feature), kStatusEnable, -1);
  }
  return block;
}

TEST(ParamUpdate, TakesValuesOnlyWhereBothEnableAndSkipsNegativeOnes) {
  ImageRecord records[3] = {};
  ParamBlock to = enabled_block();
  to.skin_soften.level = 50;
  to.eye_bright.level = 50;
  to.eye_liner.upper_model = &records[0];
  to.eye_shadow.model = &records[1];
  to.foundation.colour = 0xEAC599;
  ParamBlock from = enabled_block();
  from.skin_soften.level = 80;
  from.eye_bright.level = -1;
  // With its top bit set this colour is negative as a signed number, and it is skipped like the
  // level of -1 above.
  from.foundation.colour = 0x80000000u;
  from.teeth_white.level = 70;
  // The disable itself is merged, but the level of 70 is not: the destination stays at 0.
  QNV_Set_Status(from.teeth_white.status, kStatusDisable, 0);
  from.lip_tattoos.model = &records[2];
  _ParamUpdate(&to, &from, 0, 1);
  EXPECT_EQ(to.skin_soften.level, 80);
  EXPECT_EQ(to.eye_bright.level, 50);
  EXPECT_EQ(to.foundation.colour, 0xEAC599u);
  EXPECT_EQ(to.teeth_white.level, 0);
  EXPECT_EQ(to.teeth_white.status[0], kStatusDisable);
  // A missing liner model keeps the engine's, a missing shadow model replaces it.
  EXPECT_EQ(to.eye_liner.upper_model, &records[0]);
  EXPECT_EQ(to.eye_shadow.model, nullptr);
  EXPECT_EQ(to.lip_tattoos.model, &records[2]);
}

TEST(ParamUpdate, CountsAboveFourStayInsideTheirArrays) {
  ParamBlock to = enabled_block();
  // The counts start at 1, so a count taken from the source would show.
  to.eye_shadow.level_count = 1;
  to.eye_shadow.colour_count = 1;
  ParamBlock from = enabled_block();
  for (int i = 0; i < 4; ++i) {
    from.eye_shadow.levels[i] = 10 + i;
    from.eye_shadow.sparkle_intensities[i] = 20 + i;
    from.blush.levels[i] = 30 + i;
  }
  // These counts exceed the four elements of the arrays. The elements are still copied up to index
  // 3, and a colour count of 1000 or 5 is stored as 4.
  from.eye_shadow.level_count = 9;
  from.eye_shadow.colour_count = 1000;
  from.eye_shadow.glitter_intensity = 7;
  from.blush.level_count = 0x7FFFFFFF;
  from.blush.colour_count = 5;
  _ParamUpdate(&to, &from, 0, 1);
  EXPECT_EQ(to.eye_shadow.levels[3], 13);
  EXPECT_EQ(to.eye_shadow.level_count, 1);  // Never taken.
  EXPECT_EQ(to.eye_shadow.colour_count, 4);
  EXPECT_EQ(to.eye_shadow.sparkle_intensities[3], 23);
  EXPECT_EQ(to.eye_shadow.glitter_intensity, 7);
  EXPECT_EQ(to.blush.levels[3], 33);
  EXPECT_EQ(to.blush.colour_count, 4);
}

TEST(ParamUpdate, FaceRangesStayInsideTheSlots) {
  ParamBlock from = enabled_block();
  from.slender_face.level = 90;
  // A count of 0 stands for all 32 slots. Other ranges are cut to the slots that exist: 30 with 5
  // leaves 30 and 31, -3 with 5 covers -3 to 1 and leaves 0 and 1, and 32 with 3 leaves none.
  for (const auto& [first, count, merged] :
       {std::tuple{0, 0, 32}, {30, 5, 2}, {-3, 5, 2}, {31, 1, 1}, {32, 3, 0}}) {
    ParamBlock to{};
    // Every slot starts disabled, so each one counted as enabled below was reached by the merge.
    QNV_Set_Status(to.slender_face.status, kStatusDisable, -1);
    _ParamUpdate(&to, &from, first, count);
    int enabled = 0;
    for (int face = 0; face < kMaxFaces; ++face) enabled += to.slender_face.status[face] == 1;
    EXPECT_EQ(enabled, merged) << first << ", " << count;
  }
}

TEST(ParamBlockCopy, LeavesTheImageFeaturesOfTheDestination) {
  ParamBlock from;
  // Every byte is 0x5A, so a copied 32-bit field reads 0x5A5A5A5A. The pointers in this block are
  // meaningless and must not be followed.
  std::memset(&from, 0x5A, sizeof from);
  ParamBlock to{};
  to.catch_light.level = 3;
  to.image_a.level = 4;
  _CopyParam(&from, &to);
  EXPECT_EQ(to.catch_light.level, 3);
  EXPECT_EQ(to.image_a.level, 4);
  // A copied pointer would carry the fill pattern, so null shows that this feature was left out
  // too.
  EXPECT_EQ(to.image_b.reference, nullptr);
  EXPECT_EQ(to.skin_tone.colour, 0x5A5A5A5Au);
  EXPECT_EQ(to.eye_liner.level, 0x5A5A5A5A);
  EXPECT_EQ(to.slender_face.level, 0x5A5A5A5A);
}

TEST(StatusHelpers, SetOneOrAllAndReadUnsigned) {
  int8_t statuses[kMaxFaces] = {};
  QNV_Set_Status(statuses, kStatusEnable, -1);
  // 200 does not fit a signed byte and is held as -56. The getter reads the byte as unsigned, 256
  // - 56 = 200.
  QNV_Set_Status(statuses, 200, 4);
  // Slot 32 is one past the end, so the write is ignored; reads at -1 and 32 answer 0.
  QNV_Set_Status(statuses, kStatusInvalid, 32);
  EXPECT_EQ(QNV_Get_Status(statuses, 31), kStatusEnable);
  EXPECT_EQ(QNV_Get_Status(statuses, 4), 200);
  EXPECT_EQ(QNV_Get_Status(statuses, -1), 0);
  EXPECT_EQ(QNV_Get_Status(statuses, 32), 0);
}

class UpdateFaceInfoTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base SetUp creates the engine, and context() looks it up, so it has to run before the
    // lines below.
    EngineTest::SetUp();
    context().face_count = 2;
    context().output_face_count = 2;
    context().rects[0] = {10, 20, 110, 120};
    context().rects[1] = {200, 20, 300, 120};
    context().rolls[1] = 90;
    context().confidences[1] = 77;
  }
};

TEST_F(UpdateFaceInfoTest, MergesTheBlockAndHandsItAndTheFacesBack) {
  QNV_Set_Status(context().params.skin_soften.status, kStatusDisable, -1);
  ParamBlock block{};
  QNV_Set_Status(block.skin_soften.status, kStatusEnable, -1);
  block.skin_soften.level = 66;
  FaceList faces{};
  faces.lFaceNum = 2;
  FaceList faces_out{};
  // The same block is input and output, so its values must be merged before the result is copied
  // over it. The face list passed in has empty rectangles; they are not adopted, and faces_out
  // receives those of the context.
  EXPECT_EQ(QNV_UpdateFaceInfo(engine_, nullptr, &faces, nullptr, &block, &block, &faces_out), kOk);
  EXPECT_TRUE(CaughtLog::has("Don't support for face zoom or tuned\n"));
  EXPECT_EQ(block.skin_soften.level, 66);
  EXPECT_EQ(block.skin_soften.status[1], kStatusEnable);
  // The block offers enable in all 32 slots, but slot 2 lies past the two faces and keeps the
  // context's disable.
  EXPECT_EQ(block.skin_soften.status[2], kStatusDisable);
  EXPECT_EQ(faces_out.lFaceNum, 2);
  EXPECT_EQ(faces_out.rects[1], context().rects[1]);
  EXPECT_EQ(faces_out.roll[1], 90);
  EXPECT_EQ(faces_out.confidence[1], 77);
  // Unlike the setters, this call answers kOk for a null engine.
  EXPECT_EQ(QNV_UpdateFaceInfo(nullptr, nullptr, nullptr, nullptr, &block, nullptr, nullptr), kOk);
}

TEST_F(UpdateFaceInfoTest, RefusesKeySheetsItCannotUse) {
  FaceListEx sheet_faces{};
  ParamBlock block{};
  block.skin_soften.level = 1;
  ParamBlock out{};
  sheet_faces.lFaceNum = 1;
  EXPECT_EQ(QNV_UpdateFaceInfo(engine_, nullptr, nullptr, &sheet_faces, &block, &out, nullptr),
            kErrNoKeyPoints);
  KeyPointRecord sheet[kMaxFaces] = {};
  sheet_faces.key_sheet = sheet;
  // The context holds faces 0 and 1, so 1 with 2 runs one past them and -1 starts before them. In
  // the last pair the sum of first and count exceeds the largest int32_t, so the range cannot be
  // judged by a plain addition.
  for (const auto& [first, count] : {std::pair{1, 2}, {-1, 1}, {0x7FFFFFFF, 1}}) {
    sheet_faces.first_face = first;
    sheet_faces.lFaceNum = count;
    EXPECT_EQ(QNV_UpdateFaceInfo(engine_, nullptr, nullptr, &sheet_faces, &block, &out, nullptr),
              kErrBadOrientation);
  }
  EXPECT_EQ(out.skin_soften.level, 0);  // Nothing is merged or copied after a refusal.
}

// Two equal contour points mean "no landmarks"; a part that promises points without an array is
// never read and counts the same.
TEST_F(UpdateFaceInfoTest, KeySheetWithoutLandmarksClearsTheOutline) {
  Point contour[2] = {{5, 5}, {5, 5}};
  KeyPointRecord sheet[kMaxFaces] = {};
  sheet[0].contour = {contour, 2};
  sheet[1].contour = {nullptr, 2};
  sheet[1].left_eye = {nullptr, 4};
  // Both outlines start with 95 points, so the zeros below come from the update.
  context().outlines[0].count = 95;
  context().outlines[1].count = 95;
  FaceListEx sheet_faces{};
  sheet_faces.key_sheet = sheet;
  sheet_faces.lFaceNum = 2;
  EXPECT_EQ(QNV_UpdateFaceInfo(engine_, nullptr, nullptr, &sheet_faces, nullptr, nullptr, nullptr),
            kOk);
  EXPECT_EQ(context().outlines[0].count, 0);
  EXPECT_EQ(context().outlines[1].count, 0);
}

}  // namespace
}  // namespace quarnel
