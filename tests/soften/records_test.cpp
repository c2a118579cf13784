// The skin engine's public calls over records that cannot be true to their buffers: each refuses
// them with kErrInvalidParam before it reads a pixel, and takes the true record as before.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/frame.h"
#include "common/portraits.h"
#include "quarnel/skin.h"
#include "support/lying_records.h"

namespace quarnel {
namespace {

using Call = std::function<int32_t(SkinEngine*, const SkinImage&, SkinImage&)>;

TEST(SkinRecords, EveryEntryRefusesARecordThatCannotHoldItsFormat) {
  const Portrait portrait = framed_portrait(96, 96);
  Rect face = portrait.face.box();
  auto points = portrait.face.points();
  OutlineEntry outline{points.data(), kLandmarkCount};
  const SkinFaces faces = {&face, nullptr, &outline, 1, nullptr};
  SkinMask mask{};
  const std::pair<const char*, Call> calls[] = {
      {"soften", [](SkinEngine* e, const SkinImage& s,
                    SkinImage& d) { return QPL_SkinSoften(e, &s, &d, nullptr); }},
      {"antishine", [](SkinEngine* e, const SkinImage& s,
                       SkinImage& d) { return QPL_Antishine(e, &s, &d, nullptr); }},
      {"complexion", [](SkinEngine* e, const SkinImage& s,
                        SkinImage& d) { return QPL_SkinComplexion(e, &s, &d, nullptr); }},
      {"mend", [](SkinEngine* e, const SkinImage& s,
                  SkinImage&) { return QPL_SkinMend(e, &s, const_cast<SkinImage*>(&s), nullptr); }},
      {"reflector",
       [](SkinEngine* e, const SkinImage& s, SkinImage&) {
         return QPL_ReflectorEffect(e, &s, const_cast<SkinImage*>(&s), nullptr);
       }},
      {"mask", [&mask](SkinEngine* e, const SkinImage& s,
                       SkinImage&) { return QPL_SkinMaskDetect(e, nullptr, &s, &mask); }},
      {"copy", [](SkinEngine*, const SkinImage& s, SkinImage& d) { return QPL_Cpy(&s, &d); }},
      {"translation",
       [](SkinEngine*, const SkinImage& s, SkinImage& d) { return QPL_ImgFmtTrans(&s, &d); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    Frame frame(portrait.photo);
    const Frame original = frame;
    SkinEngine* engine = nullptr;
    ASSERT_EQ(QPL_Init(nullptr, 0, &engine), kOk);
    QPL_SetSkinMendLevel(engine, 60);
    QPL_SetReflectorLevel(engine, 60);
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
