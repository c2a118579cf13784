/*
 * Drives the blush calls of the engine on a real portrait and on small hand-made inputs, then
 * reads the painted frame back to see what changed. The shared helper sets up a fresh engine in a
 * fixed order (image, model data, landmarks, optional face mask, template, intensity, colours),
 * paints and returns the frame with the result code. Painting happens in place through a record
 * that describes the frame's own pixels, so the tests compare against a separate unpainted copy.
 * Other tests set up the engine by hand to reach error codes, intensities that differ between
 * planes and templates of the wrong shape, and two call the weight and mask-fading functions
 * directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "makeup_fixture.h"

namespace quarnel {
namespace {

// A face mask like the skin engine's: the whole face skin, at a quarter of the photo's width.
std::vector<uint8_t> face_mask(const Photo& photo, const FaceLabel& face, int scale) {
  // Division drops any columns and rows left over when the photo is not a multiple of the scale.
  const int width = photo.width / scale, height = photo.height / scale;
  // Each row is padded to a multiple of four bytes, so a width of 126 takes 128. Whoever describes
  // this buffer must give the same pitch, or the rows shear.
  std::vector<uint8_t> mask(static_cast<size_t>((width + 3) & ~3) * height, 0);
  const Rect box = face.box();
  // A mask cell is judged by its top left photo pixel alone: at scale 4, cell (10, 5) is set if
  // photo pixel (40, 20) lies in the face box.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (contains(box, Point{x * scale, y * scale})) mask[y * ((width + 3) & ~3) + x] = 255;
  return mask;
}

struct Blushed {
  Frame frame;
  int32_t result;
};

Blushed blush(const Portrait& portrait, Layout layout, bool all_points, const MakeupModel& model,
              int32_t level, bool with_face_mask = true) {
  Frame frame(portrait.photo, layout);
  const Offscreen image = makeup_record(frame);
  const Engine engine = make_engine();
  QFM_SetInputImage(engine.get(), &image);
  QFM_SetModelData(engine.get(), builtin_blob().data(),
                   static_cast<int32_t>(builtin_blob().size()));
  // With all_points false only the 27 descent points are supplied, so the tuning call has to work
  // on this array before the same array is handed over as the outline.
  auto points = all_points ? portrait.face.points() : portrait.face.descent_points();
  QFM_AutoTuneOutlinePts(engine.get(), points.data(), kLandmarkCount);
  QFM_SetInputFaceOutline(engine.get(), points.data(), kLandmarkCount);
  const std::vector<uint8_t> mask = face_mask(portrait.photo, portrait.face, 4);
  // The width, height and pitch here repeat the arithmetic of face_mask at scale 4 and must change
  // with it. The record only points at the vector, which therefore stays alive until after
  // QFM_Blush.
  const int mask_width = portrait.photo.width / 4;
  const Offscreen mask_record{kMakeupGray,
                              mask_width,
                              portrait.photo.height / 4,
                              {const_cast<uint8_t*>(mask.data())},
                              {(mask_width + 3) & ~3}};
  if (with_face_mask) QFM_SetFaceMask(engine.get(), &mask_record);
  QFM_SetBlushModel(engine.get(), &model);
  QFM_SetBlushIntensity(engine.get(), level);
  // The default template has two planes and needs one colour for each; any other count makes
  // QFM_Blush fail.
  const uint32_t colours[2] = {0x00FFFFFF, 0x6D80E1};
  QFM_SetBlushMultiColor(engine.get(), colours, 2);
  const int32_t result = QFM_Blush(engine.get(), &image);
  // The frame is moved out only after painting, since image refers to its pixels.
  return {std::move(frame), result};
}

// The mean of how much the red rose against green over a patch.
double redder(const Photo& before, const Photo& after, Point centre, int radius) {
  // Taking red minus green cancels a change that hits both channels alike: (200, 150) becoming
  // (190, 140) scores 0, while (205, 140) scores 15. The patch has (2 * radius + 1) squared
  // pixels, 81 for a radius of 4, and is not clipped here, so it must lie inside both photos.
  double sum = 0;
  int count = 0;
  for (int y = centre.y - radius; y <= centre.y + radius; ++y) {
    for (int x = centre.x - radius; x <= centre.x + radius; ++x) {
      const auto red_minus_green = [](uint32_t argb) {
        return static_cast<int>((argb >> 16) & 0xFF) - static_cast<int>((argb >> 8) & 0xFF);
      };
      sum += red_minus_green(after.at(x, y)) - red_minus_green(before.at(x, y));
      ++count;
    }
  }
  return sum / count;
}

TEST(Blush, TheDefaultStyleLaysItOnBothCheeksAndNowhereElse) {
  const Portrait& portrait = astronaut();
  const MakeupModel& model = default_style().at(kTagBlush)->model;
  for (const Layout layout : {Layout::kNv21, Layout::kYuyv}) {
    for (const bool all_points : {true, false}) {
      SCOPED_TRACE(all_points ? "95 points" : "27 points");
      const Blushed made = blush(portrait, layout, all_points, model, 80);
      ASSERT_EQ(made.result, kOk);
      // The unpainted photo takes the same trip through the layout, so conversion losses appear on
      // both sides and the exact comparisons below see only the paint.
      const Photo before = Frame(portrait.photo, layout).to_photo(), after = made.frame.to_photo();
      const auto p = portrait.face.points();
      // The test point lies a third of the way from p[39] to p[75] across and two fifths of the
      // way down: (30, 100) and (60, 150) give (40, 120). The full landmarks place it even in the
      // 27-point runs.
      const Point left = {(2 * p[39].x + p[75].x) / 3, (3 * p[39].y + 2 * p[75].y) / 5};
      const Point right = {(2 * p[57].x + p[81].x) / 3, (3 * p[57].y + 2 * p[81].y) / 5};
      EXPECT_GT(redder(before, after, left, 4), 8);
      EXPECT_GT(redder(before, after, right, 4), 8);
      // The eyes, the mouth and everything outside the face box stay.
      for (const Point spared : {p[42], p[54], midpoint(p[42], p[48]), p[84]}) {
        EXPECT_EQ(after.at(spared.x, spared.y), before.at(spared.x, spared.y));
      }
      const Rect box = portrait.face.box();
      for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
          if (!contains(box, Point{x, y})) {
            // An ASSERT ends the test at the first bad pixel instead of reporting thousands.
            ASSERT_EQ(after.at(x, y), before.at(x, y));
          }
    }
  }
}

TEST(Blush, AZeroLevelOrAMismatchedColourCountPaintsNothing) {
  const Portrait& portrait = astronaut();
  const MakeupModel& model = default_style().at(kTagBlush)->model;
  const Photo before = Frame(portrait.photo, Layout::kNv21).to_photo();
  EXPECT_EQ(blush(portrait, Layout::kNv21, true, model, 0).frame.to_photo(), before);
  // This engine never gets landmarks or model data, so the codes expected below must be returned
  // without them.
  const Engine engine = make_engine();
  ASSERT_EQ(QFM_SetBlushModel(engine.get(), &model), kOk);
  Frame frame(portrait.photo, Layout::kNv21);
  const Offscreen image = makeup_record(frame);
  EXPECT_EQ(QFM_Blush(engine.get(), &image), kMakeupBadColourCount);  // One colour, two planes.
  // The setter accepts a zeroed model; the missing template is reported only when painting.
  MakeupModel empty{};
  ASSERT_EQ(QFM_SetBlushModel(engine.get(), &empty), kOk);
  EXPECT_EQ(QFM_Blush(engine.get(), &image), kMakeupNoTemplate);
  const uint32_t too_many[5] = {};
  EXPECT_EQ(QFM_SetBlushMultiColor(engine.get(), too_many, 5), kMakeupBadColourCount);
  EXPECT_EQ(QFM_SetBlushMultiColor(engine.get(), too_many, 0), kMakeupBadColourCount);
}

TEST(Blush, WeightsOfTheIntensities) {
  // The table fits two straight lines meeting at 50: 64 * i / 50 below it and 64 + 192 * (i - 50)
  // / 50 above. So 51 gives 67.84, cut to 67, and 75 gives 64 + 96 = 160. The last two cases hold
  // the ends at 0 and 256.
  const struct {
    int32_t intensity, weight;
  } cases[] = {{25, 32}, {50, 64}, {51, 67}, {75, 160}, {100, 256}, {-5, 0}, {1 << 30, 256}};
  for (const auto& [intensity, weight] : cases) EXPECT_EQ(blush_weight(intensity), weight);
}

TEST(Blush, PlanesWithUnequalIntensitiesArePaintedOneByOne) {
  const Portrait& portrait = astronaut();
  const MakeupModel& model = default_style().at(kTagBlush)->model;
  const Engine equal = make_engine(), unequal = make_engine();
  Frame a(portrait.photo, Layout::kNv21), b(portrait.photo, Layout::kNv21);
  const Offscreen ia = makeup_record(a), ib = makeup_record(b);
  auto points = portrait.face.points();
  const uint32_t colours[2] = {0x00FFFFFF, 0x6D80E1};
  // The zero comes first, so the second engine passes only if the plane after it is still painted.
  const int32_t same[2] = {60, 60}, different[2] = {0, 60};
  // Each array decays to a pointer inside its pair, which gives both pairs one type and lets them
  // share a braced list. The length is lost, hence the explicit 2 below.
  for (const auto& [engine, intensities] :
       {std::pair{equal.get(), same}, std::pair{unequal.get(), different}}) {
    QFM_SetModelData(engine, builtin_blob().data(), static_cast<int32_t>(builtin_blob().size()));
    QFM_SetInputFaceOutline(engine, points.data(), kLandmarkCount);
    QFM_SetBlushModel(engine, &model);
    QFM_SetBlushMultiIntensity(engine, intensities, 2);
    QFM_SetBlushMultiColor(engine, colours, 2);
  }
  ASSERT_EQ(QFM_Blush(equal.get(), &ia), kOk);
  ASSERT_EQ(QFM_Blush(unequal.get(), &ib), kOk);
  const Photo before = Frame(portrait.photo, Layout::kNv21).to_photo();
  const Point cheek = midpoint(points[39], points[75]);
  // Both results must redden the cheek, but they are not compared with each other.
  EXPECT_GT(redder(before, a.to_photo(), cheek, 3), 2);
  EXPECT_GT(redder(before, b.to_photo(), cheek, 3), 2);
}

TEST(Blush, TemplatesOfTheWrongShapeAreRefused) {
  const Engine engine = make_engine();
  QFM_SetModelData(engine.get(), builtin_blob().data(),
                   static_cast<int32_t>(builtin_blob().size()));
  auto points = astronaut().face.points();
  QFM_SetInputFaceOutline(engine.get(), points.data(), kLandmarkCount);
  std::vector<uint8_t> pixels(16 * 16, 100);
  Point four[4] = {{1, 1}, {8, 1}, {1, 8}, {8, 8}};
  // The model only points at pixels and four, so both must outlive it. It is set again after every
  // edit below, so no step relies on the engine noticing a change by itself.
  MakeupModel model{{kMakeupGray, 16, 16, {pixels.data()}, {16}}, four, 4};
  QFM_SetBlushModel(engine.get(), &model);
  Frame frame(astronaut().photo, Layout::kNv21);
  const Offscreen image = makeup_record(frame);
  EXPECT_EQ(QFM_Blush(engine.get(), &image), kMakeupBadPointCount);
  Rect left, right;
  EXPECT_EQ(QFM_GetBlushArea(engine.get(), &left, &right), kMakeupBadTemplatePoints);
  // Three points are an accepted count, as the blank template at the end shows, so the next codes
  // come from the image alone.
  model.count = 3;
  model.image.ppu8Plane[0] = nullptr;
  QFM_SetBlushModel(engine.get(), &model);
  EXPECT_EQ(QFM_Blush(engine.get(), &image), kMakeupTemplateFormat);
  model.image.ppu8Plane[0] = pixels.data();
  model.image.pi32Pitch[0] = 8;  // Shorter than a row.
  QFM_SetBlushModel(engine.get(), &model);
  EXPECT_EQ(QFM_Blush(engine.get(), &image), kMakeupTemplateFormat);
  std::fill(pixels.begin(), pixels.end(), 0);  // A blank template paints nothing.
  model.image.pi32Pitch[0] = 16;
  QFM_SetBlushModel(engine.get(), &model);
  const Frame before = frame;
  EXPECT_EQ(QFM_Blush(engine.get(), &image), kOk);
  EXPECT_EQ(frame, before);
}

TEST(Blush, TheFaceMaskFadesTheBlushCellByCell) {
  // A face mask of 4 x 4 cells over 16 x 16 pixels, 255 in its left half and 0 in its right.
  uint8_t face_pixels[16] = {255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0};
  const MakeupMask face{face_pixels, 4, 4, 4};
  OwnedMask mask({0, 0, 16, 16}, 200);
  // With 16 pixels over 4 columns a cell is 4 pixels wide, and the fade blends between
  // neighbouring cell values.
  ASSERT_EQ(fade_by_face_mask(mask.mask, face, 16), kOk);
  EXPECT_EQ(mask.at(0, 0), (200 * 255) >> 8);
  // Pixel 6 is two pixels into the cell that runs from 255 to 0: 4080 - 2040 = 2040, times 32768
  // and shifted by 19 is 127, and 200 * 127 >> 8 is 99.
  EXPECT_EQ(mask.at(6, 0), (200 * ((32768 * (255 * 16 - 2 * 4 * 255)) >> 19)) >> 8);
  EXPECT_EQ(mask.at(9, 0), 0);
  EXPECT_EQ(mask.at(14, 14), 200);  // Outside the whole cells.
  const MakeupMask empty{nullptr, 0, 0, 0};
  EXPECT_EQ(fade_by_face_mask(mask.mask, empty, 16), kMakeupFailed);
  const MakeupMask wide{face_pixels, 4, 4, 4};
  // A width of 3 leaves less than one pixel for each of the 4 cells, so the call fails.
  EXPECT_EQ(fade_by_face_mask(mask.mask, wide, 3), kMakeupFailed);
}

}  // namespace
}  // namespace quarnel
