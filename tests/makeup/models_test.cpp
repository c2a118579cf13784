/*
 * Feeds template blobs to QFM_SetModelData and reads the resulting slots of the context. The real
 * built-in blob is checked against known sizes and points, while small blobs assembled by the
 * builder below exercise single records, broken records and limits. A parse works through the
 * records in order, so what was stored before a bad record stays in place. The last test covers
 * the setters that take one model directly.
 */
#include <gtest/gtest.h>

#include "makeup_fixture.h"

namespace quarnel {
namespace {

class Blob {
 public:
  Blob& word(int32_t value) {
    // Words are written with the low byte first, so 0x12 becomes 12 00 00 00. Going through an
    // unsigned type keeps the shifts well defined for negative values, and -1 becomes four FF
    // bytes.
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(bits >> shift));
    return *this;
  }
  // A record with `planes` planes of pitch 4 and height 2 (when the format has planes).
  Blob& record(int32_t type, const std::vector<int32_t>& points, const std::vector<int32_t>& values,
               int32_t format, int planes) {
    // A record is its type, the point count and coordinates, the value count and values, then
    // width, height and format, and for each plane a pitch followed by the pixel rows. Coordinates
    // come in pairs, so six numbers are counted as three points.
    word(type).word(static_cast<int32_t>(points.size() / 2));
    for (int32_t v : points) word(v);
    word(static_cast<int32_t>(values.size()));
    for (int32_t v : values) word(v);
    word(3).word(2).word(format);
    for (int plane = 0; plane < planes; ++plane) {
      word(4);
      // Plane 0 starts with 0 and plane 1 with 16, so a test can tell which plane a pointer leads
      // to.
      for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(plane * 16 + i));
    }
    return *this;
  }
  int32_t size() const { return static_cast<int32_t>(bytes.size()); }
  std::vector<uint8_t> bytes;
};

TEST(Models, TheBuiltInBlobFillsItsFiveSlots) {
  const Engine engine = make_engine();
  const auto& blob = builtin_blob();
  ASSERT_EQ(blob.size(), 457652u);
  ASSERT_EQ(QFM_SetModelData(engine.get(), blob.data(), static_cast<int32_t>(blob.size())), kOk);
  const struct {
    const MakeupModel& model;
    int width, height, count;
  } cases[] = {{engine->eyeModel, 200, 86, 4},
               {engine->sparkleModel, 608, 608, 0},
               {engine->glitterModel, 256, 184, 2},
               {engine->lipModel, 120, 95, 6},
               {engine->glossModel, 120, 100, 6}};
  for (const auto& [model, width, height, count] : cases) {
    EXPECT_EQ(model.image.format, kInteriorGray);
    EXPECT_EQ(model.image.width, width);
    EXPECT_EQ(model.image.height, height);
    EXPECT_EQ(model.image.pi32Pitch[0], width);
    EXPECT_EQ(model.count, count);
  }
  // A template's reference point may lie outside its image, as this negative x shows, so points
  // must not be clamped or rejected.
  EXPECT_EQ(engine->eyeModel.points[0], (Point{-4, 52}));
  EXPECT_EQ(engine->lipModel.points[5], (Point{59, 66}));
  EXPECT_EQ(engine->blushModel.image.format, 0u);
}

TEST(Models, RecordsCarryTheirPlanesValuesAndSlots) {
  const Engine engine = make_engine();
  // This marks the fourth colour beforehand. The blush record carries three values, and the slot
  // after them must keep what it had.
  engine->blushColor[3] = 0x123456;
  Blob blob;
  blob.record(0, {1, 2, 3, 4, 5, 6}, {11, 12, 13}, 0x12, 2)
      .record(5, {}, {}, 0x23, 0)
      .record(16, {}, {}, 0x11, 1)
      .record(7, {}, {21}, 0x11, 1);
  ASSERT_EQ(QFM_SetModelData(engine.get(), blob.bytes.data(), blob.size()), kOk);
  const MakeupModel& blush = engine->blushModel;
  EXPECT_EQ(blush.image.format, kInteriorGray2);
  EXPECT_EQ(blush.count, 3);
  EXPECT_EQ(blush.points[2], (Point{5, 6}));
  EXPECT_EQ(blush.image.ppu8Plane[1][0], 16);
  EXPECT_EQ(engine->blushColorNum, 3);
  EXPECT_EQ(engine->blushColor[2], 13u);
  EXPECT_EQ(engine->blushColor[3], 0x123456u);
  EXPECT_EQ(engine->upperEyeLineModel.image.format, kInteriorYuyv);
  EXPECT_EQ(engine->upperEyeLineModel.image.ppu8Plane[0], nullptr);
  EXPECT_EQ(engine->shadowColorNum, 1);
  EXPECT_EQ(engine->shadowColor[0], 21u);
}

TEST(Models, ARecordThatDoesNotFitStopsTheParse) {
  Blob good;
  // A valid record with four points goes first in each blob. Its slot must stay filled although
  // the broken tail makes the whole call fail.
  good.record(14, {0, 0, 1, 1, 2, 2, 3, 3}, {}, 0x11, 1);
  const struct {
    const char* what;
    Blob tail;
  } cases[] = {
      {"cut short", Blob().word(9).word(0).word(0).word(4).word(4).word(0x11).word(4)},
      {"negative count", Blob().word(9).word(-1)},
      {"pitch below the width", Blob().word(9).word(0).word(0).word(8).word(1).word(0x11).word(4)},
      {"negative height", Blob().word(9).word(0).word(0).word(4).word(-4).word(0x11).word(4)},
  };
  for (const auto& [what, tail] : cases) {
    SCOPED_TRACE(what);
    const Engine engine = make_engine();
    Blob blob = good;
    blob.bytes.insert(blob.bytes.end(), tail.bytes.begin(), tail.bytes.end());
    EXPECT_EQ(QFM_SetModelData(engine.get(), blob.bytes.data(), blob.size()), kErrInvalidParam);
    EXPECT_EQ(engine->eyeModel.count, 4);
    EXPECT_EQ(engine->sparkleModel.image.format, 0u);
  }
  const Engine engine = make_engine();
  Blob colours;
  // Five colours are more than the blush slots can take. The call has its own error for this, and
  // the colour count stays at its default of 1.
  colours.record(0, {}, {1, 2, 3, 4, 5}, 0x11, 1);
  EXPECT_EQ(QFM_SetModelData(engine.get(), colours.bytes.data(), colours.size()),
            kMakeupBadColourCount);
  EXPECT_EQ(engine->blushColorNum, 1);
  EXPECT_EQ(QFM_SetModelData(engine.get(), nullptr, 0), kOk);
  EXPECT_EQ(QFM_SetModelData(nullptr, nullptr, 4), kErrInvalidParam);
}

TEST(Models, SettersConvertAndTheLipSettersNeedLipPoints) {
  const Engine engine = make_engine();
  uint8_t pixels[8] = {};
  MakeupModel model{{kMakeupBgr, 1, 1, {pixels}, {4}}, nullptr, 0};
  ASSERT_EQ(QFM_SetEyeShadowModel(engine.get(), &model), kOk);
  EXPECT_EQ(engine->shadowModel.image.format, kInteriorBgr);
  // No outline has been set, so the lip setters refuse before looking at the model. Setting
  // lipMode by hand then stands in for an outline: the lip template fails on its zero points,
  // while the tattoo accepts the same model.
  EXPECT_EQ(QFM_SetLipModel(engine.get(), &model), kMakeupNoPoints);
  EXPECT_EQ(QFM_SetLipTattoosModel(engine.get(), &model), kMakeupNoPoints);
  engine->lipMode = kMakeupLip14;
  EXPECT_EQ(QFM_SetLipModel(engine.get(), &model), kMakeupBadPointCount);
  EXPECT_EQ(QFM_SetLipTattoosModel(engine.get(), &model), kOk);
  EXPECT_EQ(QFM_SetBlushModel(nullptr, &model), kErrInvalidParam);
}

}  // namespace
}  // namespace quarnel
