// The skin engine's public calls over records that cannot be true to their buffers: each refuses
// them with kErrInvalidParam before it reads a pixel, and takes the true record as before.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/frame.h"
#include "common/portraits.h"
#include "quarnel/skin.h"
#include "support/skin_record_checks.h"

namespace quarnel {
namespace {

// Reduces the skin entry points to one call shape and hands the table to the shared check, which
// gives each call a new frame and engine, tries seven false records, compares the pixels, then
// tries the true one. That last try only has to answer something other than kErrInvalidParam.
TEST(SkinRecords, EveryEntryRefusesARecordThatCannotHoldItsFormat) {
  const Portrait portrait = framed_portrait(96, 96);
  Rect face = portrait.face.box();
  auto points = portrait.face.points();
  // Holds a pointer into `points`, and `faces` points at `face` and this entry, so all of them
  // must outlive the check below.
  OutlineEntry outline{points.data(), kLandmarkCount};
  const SkinFaces faces = {&face, nullptr, &outline, 1, nullptr};
  SkinMask mask{};
  const NamedSkinCall calls[] = {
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
         // Works in place, so the third argument goes unused; the cast is sound because the check
         // passes one non-const record as both images.
         return QPL_ReflectorEffect(e, &s, const_cast<SkinImage*>(&s), nullptr);
       }},
      {"mask", [&mask](SkinEngine* e, const SkinImage& s,
                       SkinImage&) { return QPL_SkinMaskDetect(e, nullptr, &s, &mask); }},
      {"copy", [](SkinEngine*, const SkinImage& s, SkinImage& d) { return QPL_Cpy(&s, &d); }},
      {"translation",
       [](SkinEngine*, const SkinImage& s, SkinImage& d) { return QPL_ImgFmtTrans(&s, &d); }},
  };
  // The lambda runs once for each table entry, after QPL_Init and before the faces are reset.
  expect_lying_records_refused(portrait, faces, calls, [](SkinEngine* engine) {
    QPL_SetSkinMendLevel(engine, 60);
    QPL_SetReflectorLevel(engine, 60);
  });
}

}  // namespace
}  // namespace quarnel
