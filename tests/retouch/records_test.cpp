// The retouching entries over records that cannot be true to their buffers: each refuses them with
// kErrInvalidParam before it reads a pixel, and takes the true record as before.
#include <gtest/gtest.h>

#include <functional>

#include "common/frame.h"
#include "common/portraits.h"
#include "quarnel/skin.h"
#include "support/lying_records.h"

namespace quarnel {
namespace {

using Call = std::function<int32_t(SkinEngine*, const SkinImage&, SkinImage&)>;

TEST(RetouchRecords, EveryEntryRefusesARecordThatCannotHoldItsFormat) {
  const Portrait portrait = framed_portrait(96, 96);
  Rect face = portrait.face.box();
  auto points = portrait.face.points();
  OutlineEntry outline{points.data(), kLandmarkCount};
  const SkinFaces faces = {&face, nullptr, &outline, 1, nullptr};
  const std::pair<const char*, Call> calls[] = {
      {"teeth", [](SkinEngine* e, const SkinImage& s,
                   SkinImage& d) { return QPL_Teeth_Whitening(e, &s, &d, nullptr); }},
      {"de-pouch", [](SkinEngine* e, const SkinImage& s,
                      SkinImage& d) { return QPL_DePouch(e, &s, &d, nullptr, nullptr); }},
      {"eyes", [](SkinEngine* e, const SkinImage& s,
                  SkinImage& d) { return QPL_Eye_Brightening(e, &s, &d, nullptr); }},
      {"deblemish", [](SkinEngine* e, const SkinImage& s,
                       SkinImage& d) { return QPL_Deblemish(e, &s, &d, nullptr, nullptr); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    Frame frame(portrait.photo);
    const Frame original = frame;
    SkinEngine* engine = nullptr;
    ASSERT_EQ(QPL_Init(nullptr, 0, &engine), kOk);
    const SkinImage record = frame.skin();
    ASSERT_EQ(QPL_ResetFacesInImage(engine, &record, &faces), kOk);
    for (SkinImage lying : lying_skin_records(record)) {
      EXPECT_EQ(call(engine, lying, lying), kErrInvalidParam) << lying.format;
    }
    EXPECT_EQ(frame, original);
    SkinImage same = record;
    EXPECT_NE(call(engine, same, same), kErrInvalidParam);
    QPL_UnInit(engine);
  }
}

}  // namespace
}  // namespace quarnel
