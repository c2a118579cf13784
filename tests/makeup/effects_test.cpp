// The lip and eye effects of the full style on a real portrait, and their helpers' edge cases.
#include <gtest/gtest.h>

#include <functional>

#include "makeup/lip.h"
#include "makeup_fixture.h"
#include "support/fail_points.h"

namespace quarnel {
namespace {

// These are keys into the map that full_style() returns. The tests fetch them with at(), so a
// style file lacking one of them throws instead of handing an effect an empty model.
constexpr int32_t kTagLiner = 15, kTagLowerLiner = 16, kTagLash = 17, kTagShadow = 19,
                  kTagTattoo = 23;

// One run of an effect. Both photos have gone through the same pixel layout, so they can be
// compared channel by channel, and `result` is what the paint callback answered.
struct Painted {
  Photo before, after;
  int32_t result;
};

// Runs `paint` on the astronaut through a context set up as the integrated engine does.
template <typename Paint>
Painted paint_portrait(Layout layout, bool all_points, Paint&& paint) {
  const Portrait& portrait = astronaut();
  // The record made from this frame refers to the frame's own pixels, so the effect paints in
  // place and the frame has to stay alive until it is converted back to a photo below.
  Frame frame(portrait.photo, layout);
  const Offscreen image = makeup_record(frame);
  const Engine engine = make_engine();
  QFM_SetInputImage(engine.get(), &image);
  QFM_EnableAdaptiveLipMask(engine.get(), 1);
  QFM_SetModelData(engine.get(), builtin_blob().data(),
                   static_cast<int32_t>(builtin_blob().size()));
  // `auto` makes a copy of the points, so whatever the tuning call writes into it reaches the
  // outline setter without altering the portrait shared by the tests.
  auto points = all_points ? portrait.face.points() : portrait.face.descent_points();
  QFM_AutoTuneOutlinePts(engine.get(), points.data(), kLandmarkCount);
  QFM_SetInputFaceOutline(engine.get(), points.data(), kLandmarkCount);
  const int32_t result = paint(engine.get(), &image);
  // The untouched side is converted through a second frame of the same layout rather than taken
  // from the portrait directly. Losses from the layout, such as shared chroma, then appear on both
  // sides, and a pixel the effect left alone compares as exactly 0.
  return {Frame(portrait.photo, layout).to_photo(), frame.to_photo(), result};
}

// Gives the largest difference among the three low bytes of a pixel and ignores the top byte. For
// 0xFFB4A096 against 0xFFB0A59A the differences are 4, 5 and 4, so the answer is 5. The casts to
// int come before the subtraction because unsigned values would wrap when the pixel got brighter.
int change_at(const Painted& painted, Point at) {
  int largest = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    largest = std::max(largest,
                       std::abs(static_cast<int>((painted.before.at(at.x, at.y) >> shift) & 0xFF) -
                                static_cast<int>((painted.after.at(at.x, at.y) >> shift) & 0xFF)));
  }
  return largest;
}

// Averages the signed luma change over a square of 2 * radius + 1 pixels a side, 81 pixels for a
// radius of 4, so brighter and darker pixels cancel out. The centre must lie at least `radius`
// pixels from each edge of the photo, and the radius must not be negative, or the count stays 0.
double mean_luma_gain(const Painted& painted, Point centre, int radius) {
  double sum = 0;
  int count = 0;
  for (int y = centre.y - radius; y <= centre.y + radius; ++y) {
    for (int x = centre.x - radius; x <= centre.x + radius; ++x) {
      const auto luma = [](uint32_t argb) {
        // The weights add up to 1, so raising all three channels of a pixel by 1 raises its luma
        // by 1.
        return 0.299 * ((argb >> 16) & 0xFF) + 0.587 * ((argb >> 8) & 0xFF) + 0.114 * (argb & 0xFF);
      };
      sum += luma(painted.after.at(x, y)) - luma(painted.before.at(x, y));
      ++count;
    }
  }
  return sum / count;
}

TEST(Lips, LipstickColoursTheLipsAndSparesTheSkin) {
  // Both point sets must give a usable lip mask. The places measured below come from the full set
  // in either case, so the two runs are held to the same pixels.
  for (const bool all_points : {true, false}) {
    const Painted painted =
        paint_portrait(Layout::kNv21, all_points, [](MakeupEngine* e, const Offscreen* image) {
          QFM_SetLipStickIntensity(e, 80);
          // A new context starts with a gloss intensity of 50, so it is set to 0 here to make sure
          // that a change on the lips comes from the lipstick.
          QFM_SetLipGlossIntensity(e, 0);
          QFM_SetLipStickColor(e, 0x4F3FC0);
          return QFM_LipStick(e, image);
        });
    ASSERT_EQ(painted.result, kOk);
    const auto p = astronaut().face.points();
    EXPECT_GT(change_at(painted, midpoint(p[78], p[89])), 3);  // The upper lip.
    EXPECT_GT(change_at(painted, midpoint(p[84], p[93])), 3);  // The lower lip.
    for (const Point skin : {midpoint(p[39], p[75]), p[9], p[67]})
      EXPECT_EQ(change_at(painted, skin), 0);
  }
}

TEST(Lips, GlossBrightensTheLips) {
  const Painted painted =
      paint_portrait(Layout::kNv21, true, [](MakeupEngine* e, const Offscreen* image) {
        QFM_SetLipStickIntensity(e, 0);
        QFM_SetLipGlossIntensity(e, 100);
        return QFM_LipStick(e, image);
      });
  ASSERT_EQ(painted.result, kOk);
  const auto p = astronaut().face.points();
  double gain = 0;
  // One brightened lip is enough, since the larger of the two gains is kept. The maximum starts
  // from 0, so a lip that got darker counts as no gain.
  for (const Point lip : {midpoint(p[78], p[89]), midpoint(p[84], p[93])})
    gain = std::max(gain, mean_luma_gain(painted, lip, 4));
  EXPECT_GT(gain, 1.0);
  EXPECT_EQ(change_at(painted, p[67]), 0);
}

// Paints the portrait with `set_up` and then `effect`, the allocation `failing` of the effect
// failing (none for 0), and expects `expected`. The effect's allocations are counted in `count`.
template <typename SetUp, typename Effect>
void paint_failing(int64_t failing, SetUp set_up, Effect effect, int32_t expected, int64_t* count) {
  // Each call goes through paint_portrait again and so gets a new context and a new frame. Nothing
  // that an earlier failed attempt left in a context can affect the next one.
  const int32_t result =
      paint_portrait(Layout::kNv21, true, [&](MakeupEngine* e, const Offscreen* image) {
        set_up(e);
        // The reset comes after `set_up`, which keeps the allocations of the context and the
        // setters out of the count. Allocation 1 is thus the first one the effect itself makes.
        fail_points::reset();
        fail_points::fail_allocation(failing);
        const int32_t answer = effect(e, image);
        *count = fail_points::allocations();
        // The count has been read by now. Resetting before the return keeps the armed failure away
        // from the teardown and conversions that follow the effect.
        fail_points::reset();
        return answer;
      }).result;
  EXPECT_EQ(result, expected) << "allocation " << failing << " failing";
}

// Whichever of the effect's allocations fails, it answers out of memory; it makes at least `least`.
template <typename SetUp, typename Effect>
void expect_out_of_memory_whichever_fails(SetUp set_up, Effect effect, int64_t least) {
  // A first run with no failure armed finds out how many allocations the effect makes. The loop
  // then repeats the run once for each, so with 3 allocations it fails number 1, then 2, then 3.
  int64_t allocations = 0;
  paint_failing(0, set_up, effect, kOk, &allocations);
  // Without this floor, an effect that stopped allocating, or returned early, would leave the loop
  // with nothing to fail and the test would pass without checking anything.
  ASSERT_GE(allocations, least);
  for (int64_t failing = 1; failing <= allocations; ++failing) {
    int64_t ignored = 0;
    paint_failing(failing, set_up, effect, kErrOutOfMemory, &ignored);
  }
}

// Whichever allocation of the gloss fails, it answers out of memory: a flood without room for its
// spans, in the lip template or in the gloss mask, is not taken for a whole mask.
TEST(Lips, GlossAnswersOutOfMemoryWhicheverAllocationFails) {
  expect_out_of_memory_whichever_fails(
      [](MakeupEngine* e) {
        // The lipstick starts at 50 in a new context and would otherwise paint as well. At 0 the
        // run is left to the gloss.
        QFM_SetLipStickIntensity(e, 0);
        QFM_SetLipGlossIntensity(e, 100);
      },
      QFM_LipStick, 2);
}

TEST(Lips, TattoosNeedTheirTemplate) {
  const MakeupModel& tattoo = full_style().at(kTagTattoo)->model;
  const Painted painted =
      paint_portrait(Layout::kNv21, true, [&](MakeupEngine* e, const Offscreen* image) {
        // The tattoo intensity is 0 in a new context, so it has to be raised before the effect has
        // anything to paint or a missing template to report.
        QFM_SetLipTattoosIntensity(e, 60);
        // The first call runs before a model is set and must report the missing template. Another
        // answer is turned into kErrUnknown, which fails the assertion on the result outside,
        // because the callback can hand back just one code.
        if (QFM_LipTattoos(e, image) != kMakeupNoTemplate) return kErrUnknown;
        QFM_SetLipTattoosModel(e, &tattoo);
        return QFM_LipTattoos(e, image);
      });
  ASSERT_EQ(painted.result, kOk);
  EXPECT_NE(painted.after, painted.before);
  EXPECT_EQ(change_at(painted, astronaut().face.points()[67]), 0);
}

// Whichever allocation of the tattoo fails, it answers out of memory: the grey-backed template's
// flood over the open mouth, without room for its stack, does not leave the pattern unfaded.
TEST(Lips, TattoosAnswerOutOfMemoryWhicheverAllocationFails) {
  const MakeupModel& tattoo = full_style().at(kTagTattoo)->model;
  expect_out_of_memory_whichever_fails(
      [&](MakeupEngine* e) {
        QFM_SetLipTattoosIntensity(e, 60);
        QFM_SetLipTattoosModel(e, &tattoo);
      },
      QFM_LipTattoos, 4);  // Among them the three masks and the stack of the flood.
}

// Without a lip template the lip mask is empty, and a missing tattoo is still reported.
TEST(Lips, MissingTattooIsReportedOverAnEmptyLipMask) {
  const Painted painted =
      paint_portrait(Layout::kNv21, true, [](MakeupEngine* e, const Offscreen* image) {
        // paint_portrait has already loaded the built-in blob, which fills the lip template, so an
        // all-zero model is put in its place. The tattoo model is left unset, and that is the
        // condition the effect has to report.
        const MakeupModel none{};
        QFM_SetLipModel(e, &none);
        QFM_SetLipTattoosIntensity(e, 60);
        return QFM_LipTattoos(e, image);
      });
  EXPECT_EQ(painted.result, kMakeupNoTemplate);
  EXPECT_EQ(painted.after, painted.before);
}

TEST(Eyes, LinerAndLashesFollowTheLidsAndShadowSparesTheEye) {
  const auto& style = full_style();
  const Painted lined =
      paint_portrait(Layout::kNv21, true, [&](MakeupEngine* e, const Offscreen* image) {
        QFM_SetUpperEyeLineModel(e, &style.at(kTagLiner)->model);
        QFM_SetLowerEyeLineModel(e, &style.at(kTagLowerLiner)->model);
        QFM_SetEyeLineIntensity(e, 80);
        QFM_SetEyeLineColor(e, 0x101010);
        QFM_SetUpperEyeLashModel(e, &style.at(kTagLash)->model);
        QFM_SetLashIntensity(e, 80);
        const int32_t line = QFM_EyeLine(e, image);
        // The lashes are painted over the liner in the same frame, but just when the liner
        // succeeded. An early failure therefore reaches `lined.result` and is not hidden by a
        // later kOk.
        return line != kOk ? line : QFM_EyeLash(e, image);
      });
  ASSERT_EQ(lined.result, kOk);
  const auto p = astronaut().face.points();
  // The changes at the two lid points are added together, so the threshold applies to the pair and
  // one strongly painted point can carry it.
  EXPECT_GT(change_at(lined, p[42]) + change_at(lined, p[54]), 20);
  EXPECT_EQ(change_at(lined, p[9]), 0);

  for (const Layout layout : {Layout::kYuyv, Layout::kNv21}) {
    const Painted shaded =
        paint_portrait(layout, true, [&](MakeupEngine* e, const Offscreen* image) {
          QFM_SetEyeShadowModel(e, &style.at(kTagShadow)->model);
          const int32_t levels[2] = {80, 80};
          QFM_SetEyeShadowMultiIntensity(e, levels, 2);
          QFM_SetEyeShadowMultiColor(e, style.at(kTagShadow)->colours.data(), 2);
          QFM_SetEyeGlitterIntensity(e, 100);
          return QFM_EyeShadow(e, image);
        });
    ASSERT_EQ(shaded.result, kOk);
    // Above the lid, not inside the opening.
    int above = 0;
    // Scans the eleven rows from 12 to 2 pixels above the lid point: with p[42].y at 100 these are
    // rows 88 to 98. The strongest change in the band counts, because the shadow need not colour
    // each pixel of it.
    for (int y = p[42].y - 12; y < p[42].y - 1; ++y) {
      for (int x = p[39].x; x <= p[45].x; ++x) above = std::max(above, change_at(shaded, {x, y}));
    }
    EXPECT_GT(above, 3);
    // The midpoint between p[42] and p[48] lies in the eye opening. A difference of 1 is tolerated
    // there, unlike on the bare skin points of the other tests, which must stay exactly equal.
    EXPECT_LE(change_at(shaded, midpoint(p[42], p[48])), 1);
  }
}

TEST(Eyes, SparkleAndGlitterAddLightOnPackedPairsOnly) {
  const auto& style = full_style();
  std::vector<Photo> results;
  for (const Layout layout : {Layout::kYuyv, Layout::kNv21}) {
    const Painted glitter =
        paint_portrait(layout, true, [&](MakeupEngine* e, const Offscreen* image) {
          QFM_SetEyeShadowModel(e, &style.at(kTagShadow)->model);
          // With the shadow itself at 0, light added by the sparkle and glitter layers is the one
          // change left to observe.
          QFM_SetEyeShadowIntensity(e, 0);
          const int32_t sparkle[4] = {100, 100, 0, 0};
          QFM_SetEyeSparkleMultiIntensity(e, sparkle, 2);
          QFM_SetEyeGlitterIntensity(e, 100);
          return QFM_EyeShadow(e, image);
        });
    ASSERT_EQ(glitter.result, kOk);
    if (layout == Layout::kYuyv) {
      EXPECT_NE(glitter.after, glitter.before);
    } else {
      // On the NV21 layout the call still answers kOk but leaves the picture as it was, so a
      // caller cannot tell from the result whether sparkle was added.
      EXPECT_EQ(glitter.after, glitter.before);
    }
  }
}

TEST(Eyes, EffectsRefuseWhatTheyCannotUse) {
  const Engine engine = make_engine();
  Frame frame(astronaut().photo, Layout::kNv21);
  const Offscreen image = makeup_record(frame);
  // A new context has a liner intensity of 50, so the effect goes on to look for the outline and
  // finds none. At intensity 0, as in the next call, it succeeds without needing the points.
  EXPECT_EQ(QFM_EyeLine(engine.get(), &image), kMakeupNoPoints);
  QFM_SetEyeLineIntensity(engine.get(), 0);
  EXPECT_EQ(QFM_EyeLine(engine.get(), &image), kOk);
  auto points = astronaut().face.points();
  // The blob fills the eye, sparkle, glitter, lip and gloss slots. Lash and shadow templates come
  // from a style, so those effects still lack theirs after this call.
  QFM_SetModelData(engine.get(), builtin_blob().data(),
                   static_cast<int32_t>(builtin_blob().size()));
  QFM_SetInputFaceOutline(engine.get(), points.data(), kLandmarkCount);
  EXPECT_EQ(QFM_EyeLash(engine.get(), &image), kMakeupNoTemplate);
  Rect left, right;
  QFM_SetUpperEyeLashModel(engine.get(), &full_style().at(kTagLash)->model);
  EXPECT_EQ(QFM_GetEyeLashArea(engine.get(), &left, &right), kMakeupNoTemplate);
  EXPECT_EQ(QFM_EyeShadow(engine.get(), &image), kMakeupNoTemplate);
  EXPECT_EQ(QFM_GetEyeShadowArea(engine.get(), &left, &right), kMakeupNoTemplate);
}

TEST(LipHelpers, TrimmingSixPointsAndCurveMasks) {
  // The side that is cleared depends on the direction from the first point to the second. Going
  // from x = 10 to x = 0 clears row 5 and keeps row 4, and swapping the points reverses that. Row
  // 5, which lies on the line, goes with the lower side both times.
  OwnedMask mask({0, 0, 12, 10}, 9);
  qfmTrimMaskBy2Pt(&mask.mask, {10, 5}, {0, 5}, nullptr, 0);
  EXPECT_EQ(mask.at(3, 4), 9);
  EXPECT_EQ(mask.at(3, 5), 0);
  OwnedMask other({0, 0, 12, 10}, 9);
  qfmTrimMaskBy2Pt(&other.mask, {0, 5}, {10, 5}, nullptr, 0);
  EXPECT_EQ(other.at(3, 4), 0);
  EXPECT_EQ(other.at(3, 5), 9);

  // Four lip points give two corners, a top and a bottom, with nothing on the inner lips. Both
  // inner points then fall midway between top and bottom: (180 + 230) / 2 = 205 at x = 150.
  const Point four[6] = {{100, 200}, {150, 180}, {200, 200}, {150, 230}};
  Point six[6];
  ASSERT_EQ(qfmTuneLipPtsToSix(nullptr, nullptr, four, kMakeupLip4, nullptr, nullptr, six), kOk);
  EXPECT_EQ(six[4], (Point{150, 205}));
  EXPECT_EQ(six[5], (Point{150, 205}));
  EXPECT_EQ(qfmTuneLipPtsToSix(nullptr, nullptr, four, 0, nullptr, nullptr, six),
            kMakeupBadLipMode);

  // Curve points are fixed-point numbers with 15 fractional bits, so this is a square from (10,
  // 10) to (30, 30) in pixels. Plain pixel values here would describe a shape smaller than one
  // pixel.
  Point square[4] = {
      {10 << 15, 10 << 15}, {30 << 15, 10 << 15}, {30 << 15, 30 << 15}, {10 << 15, 30 << 15}};
  const Curve outer{square, 4};
  AreaMask filled{};
  ASSERT_EQ(qfmCreateLipMaskByCurve(nullptr, &outer, nullptr, 0x8000, &filled), kOk);
  const auto value = [&](int x, int y) {
    // The mask covers its own rectangle rather than the whole image, so image coordinates are
    // first shifted by its left and top, and rows are stepped by the pitch, not the width.
    return filled.data[(y - filled.rect.top) * filled.pitch + (x - filled.rect.left)];
  };
  EXPECT_EQ(value(20, 20), 255);
  EXPECT_EQ(value(filled.rect.left, filled.rect.top), 0);
  // The mask's storage belongs to the caller after a successful call and is released with the same
  // null memory handle that it was created with.
  qfmAreaMaskRelease(nullptr, &filled);
  const Curve empty{square, 0};
  EXPECT_EQ(qfmCreateLipMaskByCurve(nullptr, &empty, nullptr, 0x8000, &filled), kMakeupBadLipMode);
}

TEST(Deformation, ControlPointsLandExactlyAndSingularSplinesFail) {
  // Sixteen by sixteen pixels numbered from 0 to 255 give each pixel a value of its own, so a
  // value found in the output identifies the template pixel it came from.
  std::vector<uint8_t> pixels(16 * 16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  const Offscreen templ{kInteriorGray, 16, 16, {pixels.data()}, {16}};
  const Point p[4] = {{2, 2}, {13, 2}, {13, 13}, {2, 13}};
  const Point q[4] = {{22, 21}, {35, 22}, {34, 36}, {21, 34}};
  Offscreen out{};
  Point origin{};
  ASSERT_EQ(qfmDeformation(nullptr, &templ, &out, &origin, p, q, 4, 7, 0), kOk);
  // The output starts at `origin`, not at (0, 0), so the target point is shifted by it first.
  // Control point 1 must carry template pixel (13, 2), whose value is 2 * 16 + 13 = 45.
  EXPECT_EQ(out.ppu8Plane[0][(q[1].y - origin.y) * out.pi32Pitch[0] + (q[1].x - origin.x)],
            pixels[2 * 16 + 13]);
  qfmImgRelease(nullptr, &out);
  ASSERT_EQ(qfmDeformation(nullptr, &templ, &out, &origin, p, q, 4, 7, 3), kOk);
  EXPECT_GT(out.width, 10);
  qfmImgRelease(nullptr, &out);
  // All four source points lie on one diagonal, which makes the spline's equations singular. The
  // call must fail and leave no image behind.
  const Point line[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_EQ(qfmDeformation(nullptr, &templ, &out, &origin, line, q, 4, 7, 3), kMakeupFailed);
  EXPECT_EQ(out.ppu8Plane[0], nullptr);
  // With a last argument of 4 the call answers kOk but produces no image, so a caller has to look
  // at the plane pointer as well as the result.
  EXPECT_EQ(qfmDeformation(nullptr, &templ, &out, &origin, p, q, 4, 7, 4), kOk);
  EXPECT_EQ(out.ppu8Plane[0], nullptr);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// The eye points of a 26-point outline: a left eye `width` wide at (50, 50) and a right eye 30
// wide.
std::array<Point, 26> lid_points(int width) {
  // Entries not set here stay at (0, 0). A width of 64 puts the left eye's corners at x = 50 and
  // 114 and its lid points at x = 82, which still leaves a gap before the right eye at 120.
  std::array<Point, 26> points{};
  points[4] = {50, 50};
  points[22] = {50 + width / 2, 44};
  points[6] = {50 + width, 50};
  points[23] = {50 + width / 2, 56};
  points[8] = {120, 50};
  points[24] = {135, 44};
  points[10] = {150, 50};
  points[25] = {135, 56};
  return points;
}

TEST(Eyes, TheAutomaticLineDeepensALidWideEnough) {
  // The right eye is 30 wide in both runs, so the left eye alone decides the outcome: at 30 the
  // frame must stay identical, and at 64 it must change.
  for (const int width : {30, 64}) {
    Photo photo(200, 100, 0xFFB4A096);
    for (int x = 40; x < 160; ++x) photo.at(x, 44) = 0xFF302820;  // A dark lash line.
    Frame frame(photo, Layout::kYuyv);
    const Frame before = frame;
    const Offscreen image = makeup_record(frame);
    const Engine engine = make_engine();
    const std::array<Point, 26> points = lid_points(width);
    QFM_SetInputFaceOutline(engine.get(), points.data(), 26);
    ASSERT_EQ(QFM_AutoEyeLineFix(engine.get(), &image), kOk);
    if (width == 30) {
      EXPECT_EQ(frame, before);
    } else {
      EXPECT_NE(frame, before);
    }
  }
}

// Whichever allocation fails, the automatic line answers out of memory and gives everything back:
// a band whose outside flood had no room for its spans is not darkened whole as a success.
TEST(Eyes, TheAutomaticLineAnswersOutOfMemoryWhicheverAllocationFails) {
  Photo photo(200, 100, 0xFFB4A096);
  for (int x = 40; x < 160; ++x) photo.at(x, 44) = 0xFF302820;
  const std::array<Point, 26> points = lid_points(64);
  const Engine engine = make_engine();
  QFM_SetInputFaceOutline(engine.get(), points.data(), 26);
  Frame frame(photo, Layout::kYuyv);
  const Offscreen image = makeup_record(frame);
  ASSERT_EQ(QFM_AutoEyeLineFix(engine.get(), &image), kOk);  // The engine keeps the eye curves.
  fail_points::reset();
  // The count is taken from this second run. The first one also built the eye curves that the
  // engine keeps, and counting those allocations would make the loop arm failures that a later run
  // never reaches.
  ASSERT_EQ(QFM_AutoEyeLineFix(engine.get(), &image), kOk);
  const int64_t allocations = fail_points::allocations();
  ASSERT_GE(allocations, 4);  // Each side's band, minima, lumas and the flood's spans.
  const int64_t held = fail_points::heap_blocks();
  for (int64_t failing = 1; failing <= allocations; ++failing) {
    fail_points::reset();
    fail_points::fail_allocation(failing);
    // The effect paints in place, so each attempt starts from a newly converted frame instead of
    // one that an earlier run has already darkened.
    Frame again(photo, Layout::kYuyv);
    const Offscreen record = makeup_record(again);
    EXPECT_EQ(QFM_AutoEyeLineFix(engine.get(), &record), kErrOutOfMemory)
        << "allocation " << failing << " failing";
    // `held` was read while the engine kept its curves. A block leaked on the failing path would
    // raise the number, and a curve released by mistake would lower it.
    EXPECT_EQ(fail_points::heap_blocks(), held);
  }
  fail_points::reset();
}

TEST(Eyes, ShadowAreaMapsATwoPointTemplateOntoEachEye) {
  std::vector<uint8_t> plane(40 * 20, 100);
  // The template's corners are 32 apart and the eye's are 40, a scale of 1.25. The left edge is
  // therefore 100 - 4 * 1.25 = 95 and the top 100 - 15 * 1.25 = 81.25, which is why the comparison
  // allows a difference of 1.
  Point corners[2] = {{4, 15}, {36, 15}};
  MakeupModel model{};
  model.image = {kInteriorGray, 40, 20, {plane.data()}, {40}};
  model.points = corners;
  model.count = 2;
  // Left eye: outer corner, top, inner corner, bottom; right eye: inner corner first.
  const Point left_eye[4] = {{100, 100}, {120, 90}, {140, 100}, {120, 108}};
  const Point right_eye[4] = {{200, 100}, {220, 90}, {240, 100}, {220, 108}};
  Rect left{}, right{};
  ASSERT_EQ(qfmEyeShadowArea(left_eye, right_eye, &model, &left, &right), kOk);
  // A similarity of scale 40 / 32: the corners land on the eye's corners.
  const struct {
    Rect got, expected;
  } cases[] = {{left, {95, 81, 145, 106}}, {right, {196, 81, 246, 106}}};
  for (const auto& c : cases) {
    EXPECT_NEAR(c.got.left, c.expected.left, 1);
    EXPECT_NEAR(c.got.top, c.expected.top, 1);
    EXPECT_NEAR(c.got.right, c.expected.right, 1);
    EXPECT_NEAR(c.got.bottom, c.expected.bottom, 1);
  }
  EXPECT_EQ(qfmEyeShadowArea(left_eye, right_eye, nullptr, &left, &right), kMakeupNoTemplate);
  Point four[4] = {{4, 15}, {20, 2}, {36, 15}, {20, 18}};
  model.points = four;
  model.count = 4;
  EXPECT_EQ(qfmEyeShadowArea(left_eye, right_eye, &model, &left, &right), kMakeupBadPointCount);
  // The point count is still the unsupported 4 here, so this also fixes the order of the checks: a
  // format of 0 means there is no template, and that is reported before the count.
  model.image.format = 0;
  EXPECT_EQ(qfmEyeShadowArea(left_eye, right_eye, &model, &left, &right), kMakeupNoTemplate);
}

// Records that cannot be true to their buffers, the NV21 portrait under the code of a layout of
// more bytes a pixel or more planes and with a pitch narrower than a row: every effect, set up to
// paint, refuses them before it reads a pixel, as does the input image's setter.
TEST(MakeupRecords, EveryEffectRefusesARecordThatCannotHoldItsFormat) {
  const auto& style = full_style();
  using Effect = std::function<int32_t(MakeupEngine*, const Offscreen*)>;
  // Each painting entry raises its intensity and sets the template it needs. Otherwise a zero
  // intensity or a missing template could end the call before the record's format mattered.
  const std::pair<const char*, Effect> effects[] = {
      {"lipstick",
       [](MakeupEngine* e, const Offscreen* image) {
         QFM_SetLipStickIntensity(e, 80);
         return QFM_LipStick(e, image);
       }},
      {"tattoo",
       [&](MakeupEngine* e, const Offscreen* image) {
         QFM_SetLipTattoosIntensity(e, 60);
         QFM_SetLipTattoosModel(e, &style.at(kTagTattoo)->model);
         return QFM_LipTattoos(e, image);
       }},
      {"liner",
       [&](MakeupEngine* e, const Offscreen* image) {
         QFM_SetUpperEyeLineModel(e, &style.at(kTagLiner)->model);
         QFM_SetEyeLineIntensity(e, 80);
         return QFM_EyeLine(e, image);
       }},
      {"lashes",
       [&](MakeupEngine* e, const Offscreen* image) {
         QFM_SetUpperEyeLashModel(e, &style.at(kTagLash)->model);
         QFM_SetLashIntensity(e, 80);
         return QFM_EyeLash(e, image);
       }},
      {"shadow",
       [&](MakeupEngine* e, const Offscreen* image) {
         QFM_SetEyeShadowModel(e, &style.at(kTagShadow)->model);
         QFM_SetEyeShadowIntensity(e, 80);
         return QFM_EyeShadow(e, image);
       }},
      {"blush",
       [&](MakeupEngine* e, const Offscreen* image) {
         QFM_SetBlushModel(e, &style.at(kTagBlush)->model);
         QFM_SetBlushIntensity(e, 80);
         const uint32_t colours[2] = {0x00FFFFFF, 0x6D80E1};
         QFM_SetBlushMultiColor(e, colours, 2);
         return QFM_Blush(e, image);
       }},
      {"eye line fix",
       [](MakeupEngine* e, const Offscreen* image) { return QFM_AutoEyeLineFix(e, image); }},
      {"rectangle",
       [](MakeupEngine*, const Offscreen* image) {
         const Rect rect{10, 10, 40, 40};
         return QFM_DrawRect(image, &rect, 2, 0xFFFFFF);
       }},
      {"input image",
       [](MakeupEngine* e, const Offscreen* image) { return QFM_SetInputImage(e, image); }},
  };
  for (const auto& [name, named_effect] : effects) {
    // A lambda cannot capture a structured binding before C++20, so the effect gets an ordinary
    // reference for the callback below.
    const Effect& effect = named_effect;
    for (const uint32_t code : {kMakeupBgr, kMakeupYuv, kMakeupYuyv, kMakeupI444, kMakeupNv21}) {
      SCOPED_TRACE(testing::Message() << name << ", code " << code);
      const Painted painted =
          paint_portrait(Layout::kNv21, true, [&](MakeupEngine* e, const Offscreen* image) {
            Offscreen lying = *image;
            lying.format = code;
            // The format code is true for this one, so the pitch has to be what is wrong: an NV21
            // chroma row holds interleaved pairs and needs as many bytes as the image is wide.
            if (code == kMakeupNv21) lying.pi32Pitch[1] = image->width - 2;
            return effect(e, &lying);
          });
      EXPECT_EQ(painted.result, kErrInvalidParam);
      EXPECT_EQ(painted.after, painted.before);
    }
  }
}

}  // namespace
}  // namespace quarnel
