// Teeth whitening, eye brightening and de-pouch on a portrait, and their entries' refusals.
#include <gtest/gtest.h>

#include <tuple>

#include "common/portraits.h"
#include "retouch/retouch_fixture.h"
#include "skin/retouch/spots.h"

namespace quarnel {
namespace {

// Runs the three retouching effects in place on a portrait and measures the result against a copy
// taken beforehand. Landmark slots give the boxes to measure, and the means over them take their
// pixels by the luma of the untouched copy. A scene must be built first, since it creates the
// engine and gives it the face; levels are set on that engine before an effect runs. Other tests
// call the tooth mask, the pouch wipe and the small numeric helpers directly, without a scene.
struct Chroma {
  double y = 0, u = 0, v = 0;
  int count = 0;
};

// Mean Y, U and V over the pixels of a box whose before-image luma passes `floor`.
Chroma mean_in(const Nv21& image, const Nv21& reference, const Rect& box, int floor) {
  Chroma c;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      // The test is on the reference, not on the measured image, so the means before and after an
      // effect cover the same pixels even when it moves luma across the floor.
      if (reference.y(x, y) < floor) continue;
      c.y += image.y(x, y);
      // Four luma pixels share one chroma pair in NV21, so a pair weighs in once for each of its
      // pixels that passes.
      c.u += image.u(x, y);
      c.v += image.v(x, y);
      ++c.count;
    }
  }
  // With no pixel passing, the means stay 0 instead of dividing by zero.
  if (c.count > 0) {
    c.y /= c.count;
    c.u /= c.count;
    c.v /= c.count;
  }
  return c;
}

// Smallest box holding the landmarks in the given slots, widened by `grow` on each side. Right and
// bottom are exclusive, hence the + 1: points (10, 20) and (14, 18) give {10, 18, 15, 21}, and a
// grow of 2 makes that {8, 16, 17, 23}.
Rect box_of(const std::array<Point, kLandmarkCount>& p, std::initializer_list<int> slots,
            int grow) {
  // Starts inside out so that the first point sets all four sides; an empty slot list would leave
  // it so.
  Rect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const int s : slots) {
    r = {std::min(r.left, p[s].x), std::min(r.top, p[s].y), std::max(r.right, p[s].x + 1),
         std::max(r.bottom, p[s].y + 1)};
  }
  return {r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
}

// GoogleTest builds a new fixture for each test, so edits in place do not carry over. The members
// initialise in the order declared, and later ones read earlier ones, so the order matters.
class PortraitEffects : public ::testing::Test {
 protected:
  Portrait portrait = framed_portrait(1200, 900);
  std::array<Point, kLandmarkCount> landmarks = portrait.face.points();
  Rect face = portrait.face.box();
  Nv21 image = nv21_of(portrait.photo);
  // copy() points the planes at the new bytes; a plain copy of the struct would still refer to the
  // buffer being edited.
  Nv21 before = image.copy();
};

TEST_F(PortraitEffects, TeethGetLighterAndLessYellow) {
  SkinScene scene(image, face, landmarks);
  ASSERT_EQ(QPL_SetTeethWhiteningLevel(scene.engine, 80), 0);
  ASSERT_EQ(QPL_Teeth_Whitening(scene.engine, &image.image, &image.image, nullptr), 0);
  const Rect mouth = box_of(landmarks, {75, 78, 81, 84}, 0);
  const Chroma was = mean_in(before, before, mouth, 150);
  const Chroma now = mean_in(image, before, mouth, 150);
  // Keeps the means from resting on a handful of bright pixels.
  ASSERT_GT(was.count, 50);
  EXPECT_GT(now.y, was.y + 2) << was.y << " -> " << now.y;
  // Yellow is low in U, so a U that does not fall means the teeth got no yellower.
  EXPECT_GE(now.u, was.u) << "U (blue) " << was.u << " -> " << now.u;
  // From the top of the face to 10 rows above the mouth, the luma must stay practically as it was.
  EXPECT_LT(luma_change(before, image, {face.left, face.top, face.right, mouth.top - 10}), 0.01);
}

// A tooth mask made by the caller at another size is worked at that size, from the reduced crop
// reduced again; one larger than the reduced crop is refused.
TEST_F(PortraitEffects, ToothMaskWorksAtTheSizeItIsGiven) {
  SkinImage interior{};
  QPL_TransToInteriorImgFmt(&interior, &image.image);
  const Point mouth[4] = {landmarks[75], landmarks[78], landmarks[81], landmarks[84]};
  // An empty mask leaves the size to the call; that size is the limit for the masks made below.
  Mask fresh{};
  ASSERT_EQ(PL31TW_ToothMask(nullptr, &interior, &face, 0, nullptr, mouth, 4, &fresh), 0);
  const int w = fresh.width, h = fresh.height;
  EXPECT_GT(fresh.valid.right, fresh.valid.left);
  PL31MaskRelease(nullptr, &fresh);
  // Half size and equal size are accepted, while one extra column or a doubled height is refused.
  // The int{} keeps the tuples of one type, which a braced list in a range-for needs.
  for (const auto& [width, height, code] :
       {std::tuple{w / 2, h / 2, 0}, std::tuple{w, h, 0},
        std::tuple{w + 1, h, int{kErrSizeMismatch}}, std::tuple{w, 2 * h, int{kErrSizeMismatch}}}) {
    Mask given{};
    ASSERT_EQ(PL31MaskCreate(nullptr, &given, width, height), 0);
    EXPECT_EQ(PL31TW_ToothMask(nullptr, &interior, &face, 0, nullptr, mouth, 4, &given), code)
        << width << " x " << height;
    EXPECT_LE(given.valid.right, width);
    EXPECT_LE(given.valid.bottom, height);
    PL31MaskRelease(nullptr, &given);
  }
}

TEST_F(PortraitEffects, EyesBrightenInLumaOnly) {
  SkinScene scene(image, face, landmarks);
  ASSERT_EQ(QPL_Eye_Brightening(scene.engine, &image.image, &image.image, nullptr), 0);
  const Rect eye = box_of(landmarks, {39, 42, 45, 48}, 2);
  EXPECT_GT(luma_change(before, image, eye), 0.2);
  // The chroma plane follows width * height bytes of luma, so this compares the V and U bytes of
  // the whole image.
  EXPECT_EQ(
      std::vector<uint8_t>(image.bytes.begin() + image.width * image.height, image.bytes.end()),
      std::vector<uint8_t>(before.bytes.begin() + image.width * image.height, before.bytes.end()));
}

TEST_F(PortraitEffects, TheSkinUnderTheEyesLightens) {
  SkinScene scene(image, face, landmarks);
  ASSERT_EQ(QPL_DePouch(scene.engine, &image.image, &image.image, nullptr, nullptr), 0);
  const Point a = landmarks[39], b = landmarks[45];
  const int span = b.x - a.x;
  // The box runs from a quarter to three quarters of the eye's span below its corners: with
  // corners (300, 400) and (380, 404) the span is 80, the middle row 402, and the rows go from 422
  // up to 462.
  const Rect under{a.x, (a.y + b.y) / 2 + span / 4, b.x, (a.y + b.y) / 2 + span * 3 / 4};
  const Chroma was = mean_in(before, before, under, 0);
  const Chroma now = mean_in(image, before, under, 0);
  EXPECT_GT(now.y, was.y + 1) << was.y << " -> " << now.y;
}

// A work rectangle thinner than one cell of the pouch mask, as landmarks anywhere give, leaves the
// eye as it is.
TEST_F(PortraitEffects, AThinPouchRectangleWipesNothing) {
  const Point pouch[4] = {{600, 400}, {620, 402}, {640, 400}, {620, 404}};
  // One row high, one column wide, and two by two.
  for (const Rect& work :
       {Rect{600, 400, 700, 401}, Rect{600, 400, 601, 500}, Rect{600, 400, 602, 402}}) {
    EXPECT_EQ(PL31DP_WipeEye(nullptr, &image.image, 100, &work, pouch, 1), kOk);
  }
  EXPECT_EQ(image.bytes, before.bytes);
}

TEST_F(PortraitEffects, EntriesRefuseBadArgumentsAndLevelZeroDoesNothing) {
  SkinScene scene(image, face, landmarks);
  // Only the width differs; the record still points at the same planes, so the refusals below come
  // from the size.
  SkinImage half = image.image;
  half.width /= 2;
  EXPECT_EQ(QPL_Teeth_Whitening(nullptr, &image.image, &image.image, nullptr), kErrInvalidParam);
  EXPECT_EQ(QPL_Teeth_Whitening(scene.engine, &image.image, &half, nullptr), kErrSizeMismatch);
  EXPECT_EQ(QPL_DePouch(scene.engine, nullptr, &image.image, nullptr, nullptr), kErrInvalidParam);
  EXPECT_EQ(QPL_Eye_Brightening(scene.engine, &half, &image.image, nullptr), kErrSizeMismatch);
  // Deblemish has its own codes for a null engine and a null destination, unlike the entries
  // above.
  EXPECT_EQ(QPL_Deblemish(nullptr, &image.image, &image.image, nullptr, nullptr),
            kErrUnsupportedFormat);
  EXPECT_EQ(QPL_Deblemish(scene.engine, &image.image, nullptr, nullptr, nullptr),
            kSkinNullDestination);
  EXPECT_EQ(QPL_SetTeethWhiteningLevel(scene.engine, 0), 0);
  EXPECT_EQ(QPL_SetEyeBrightLevel(scene.engine, 0), 0);
  EXPECT_EQ(QPL_SetDepouchLevel(scene.engine, 0), 0);
  EXPECT_EQ(QPL_Teeth_Whitening(scene.engine, &image.image, &image.image, nullptr), 0);
  EXPECT_EQ(QPL_Eye_Brightening(scene.engine, &image.image, &image.image, nullptr), 0);
  EXPECT_EQ(QPL_DePouch(scene.engine, &image.image, &image.image, nullptr, nullptr), 0);
  // Nothing restores the image in between, so this also shows that the refused calls wrote
  // nothing.
  EXPECT_EQ(image.bytes, before.bytes);
}

TEST(SpotHelpers, ScalesRatiosAndRandomSteps) {
  EXPECT_EQ(PL31TW_GetReduceScale(181, 181), 1);  // 32,761 pixels.
  EXPECT_EQ(PL31TW_GetReduceScale(32769, 1), 2);
  // A scale of 4 would leave 1,000,000 / 16 = 62,500 pixels, above the 32,769 that already needed
  // reducing.
  EXPECT_EQ(PL31TW_GetReduceScale(1000, 1000), 8);  // 1,000,000 / 64 = 15,625.
  const Rect small{0, 0, 256, 256};
  const Rect large{0, 0, 1000, 1000};
  // 256 x 256 is exactly 65,536, so a size equal to the limit is not reduced. For the large one a
  // ratio of 3 leaves about 111,111 pixels and 4 leaves 62,500.
  EXPECT_EQ(PL31_GetReduceRatio(&small, 65536), 1);
  EXPECT_EQ(PL31_GetReduceRatio(&large, 65536), 4);
  EXPECT_EQ(_Random(1), 48271);
  // The step multiplies by 48271 modulo 2^31 - 1: 48271 squared is 2,330,089,441, less
  // 2,147,483,647 gives 182,605,794.
  EXPECT_EQ(_Random(48271), 182605794);
  // k-means keeps one sample's labels and counts it.
  KMeansPoint point{1, 2, 3};
  uint8_t label = 0;
  // Starting at 7 shows that the call sets the counts afresh and does not add to them.
  int32_t counts[3] = {7, 7, 7};
  EXPECT_EQ(_KMeans_Opti(nullptr, &point, 1, nullptr, 3, &label, 10, 2, counts), 0);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 0);
}

}  // namespace
}  // namespace quarnel
