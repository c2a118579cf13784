// The face skin mask made face by face by the skin extractor's matting.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/image/formats.h"
#include "common/frame.h"
#include "common/portraits.h"
#include "quarnel/skin.h"
#include "quarnel/skin_extract.h"
#include "skin/masks.h"

namespace quarnel {
namespace {

// Builds a quarter-size face mask from a framed portrait and checks one sample inside the face and
// one near the corner, without an extractor handle, with a new one and with the same one again.
// The same test then makes calls that end in an error code, first with no faces and then with a
// format the extractor refuses. A second test checks the mapping from skin codes to the
// extractor's own codes.
TEST(SkinPerFaceMask, MattesThePortraitWithAndWithoutAHandle) {
  const Portrait portrait = framed_portrait(640, 480);
  const Frame frame(portrait.photo, Layout::kNv21);
  const SkinImage image = frame.skin();
  Rect face = portrait.face.box();
  int32_t roll = 0;
  OutlineRecord outline{};
  const auto points = portrait.face.points();
  std::copy(points.begin(), points.end(), outline.points);
  outline.count = kLandmarkCount;
  SkinExtractor* handle = nullptr;
  ASSERT_EQ(QSE_Create(nullptr, &handle), kOk);
  // The handle comes twice so that the second pass meets whatever the first left in it.
  for (SkinExtractor* extractor : {static_cast<SkinExtractor*>(nullptr), handle, handle}) {
    Mask mask{};
    ASSERT_EQ(PL31MaskCreate(nullptr, &mask, 160, 120), kOk);
    ASSERT_EQ(PL31FaceMaskFromFaceRectEx(nullptr, extractor, &image, &face, 1, &roll, &outline, 4,
                                         4, &mask, nullptr, kSkinMaskFromExtractor),
              kOk);
    EXPECT_EQ(mask.valid.right, 160);
    // The mask is a quarter of the photo, so halving for the midpoint and scaling by 4 become one
    // division: edges 200 and 440 give 640 / 8 = 80.
    const Point centre = {(face.left + face.right) / 8, (face.top + face.bottom) / 8};
    EXPECT_EQ(mask.data[centre.y * mask.pitch + centre.x], 255);
    EXPECT_EQ(mask.data[2 * mask.pitch + 2], 0);
    PL31MaskRelease(nullptr, &mask);
  }
  // No faces with a handle forgets the handle's faces.
  Mask mask{};
  ASSERT_EQ(PL31MaskCreate(nullptr, &mask, 160, 120), kOk);
  EXPECT_EQ(PL31FaceMaskFromFaceRectEx(nullptr, handle, &image, nullptr, 0, nullptr, nullptr, 4, 4,
                                       &mask, nullptr, kSkinMaskFromExtractor),
            kSkinExtractNoFaces);
  // Planar 4:2:2 has a per-face code, which the extractor refuses.
  SkinImage planar = image;
  // Only the format code changes, while the planes stay those of the NV21 frame; the call is
  // expected to end with the refusal code.
  planar.format = kSkinI422;
  EXPECT_EQ(PL31FaceMaskFromFaceRectEx(nullptr, nullptr, &planar, &face, 1, &roll, nullptr, 4, 4,
                                       &mask, nullptr, kSkinMaskFromExtractor),
            kSkinExtractUnsupportedFormat);
  PL31MaskRelease(nullptr, &mask);
  QSE_Release(handle);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// The skin codes that the extractor is handed, under its own codes; the whole-image extractor
// takes no three-plane frame.
TEST(SkinMattingCode, EachSkinCodeUnderTheExtractorsCode) {
  // 0 stands for no code, the answer expected for formats the extractor does not take and for an
  // unknown value.
  const struct {
    uint32_t skin, per_face, whole_image;
  } cases[] = {
      {kSkinYuyv, kMattingYuyv, kMattingYuyv},
      {kSkinNv16, kMattingNv16, kMattingNv16},
      {kSkinNv12, kMattingNv12, kMattingNv12},
      {kSkinNv21, kMattingNv21, kMattingNv21},
      {kSkinI422, kMattingI422, 0},
      {kSkinI420, kMattingI420, 0},
      {kSkinBgr, 0, 0},
      {kSkinYuv, 0, 0},
      {kSkinUyvy, 0, 0},
      {kSkinI444, 0, 0},
      {kSkinGray, 0, 0},
      {0x12345678, 0, 0},
  };
  for (const auto& c : cases) {
    // The flag picks the column: false is per face, true the whole image.
    EXPECT_EQ(skin_matting_code(c.skin, false), c.per_face) << std::hex << c.skin;
    EXPECT_EQ(skin_matting_code(c.skin, true), c.whole_image) << std::hex << c.skin;
  }
}

}  // namespace
}  // namespace quarnel
