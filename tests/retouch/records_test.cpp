// The retouching entries over records that cannot be true to their buffers: each refuses them with
// kErrInvalidParam before it reads a pixel, and takes the true record as before.
#include <gtest/gtest.h>

#include <functional>

#include "common/frame.h"
#include "common/portraits.h"
#include "quarnel/skin.h"
#include "support/skin_record_checks.h"

namespace quarnel {
namespace {

TEST(RetouchRecords, EveryEntryRefusesARecordThatCannotHoldItsFormat) {
  const Portrait portrait = framed_portrait(96, 96);
  Rect face = portrait.face.box();
  auto points = portrait.face.points();
  OutlineEntry outline{points.data(), kLandmarkCount};
  const SkinFaces faces = {&face, nullptr, &outline, 1, nullptr};
  const NamedSkinCall calls[] = {
      {"teeth", [](SkinEngine* e, const SkinImage& s,
                   SkinImage& d) { return QPL_Teeth_Whitening(e, &s, &d, nullptr); }},
      {"de-pouch", [](SkinEngine* e, const SkinImage& s,
                      SkinImage& d) { return QPL_DePouch(e, &s, &d, nullptr, nullptr); }},
      {"eyes", [](SkinEngine* e, const SkinImage& s,
                  SkinImage& d) { return QPL_Eye_Brightening(e, &s, &d, nullptr); }},
      {"deblemish", [](SkinEngine* e, const SkinImage& s,
                       SkinImage& d) { return QPL_Deblemish(e, &s, &d, nullptr, nullptr); }},
  };
  expect_lying_records_refused(portrait, faces, calls);
}

}  // namespace
}  // namespace quarnel
