// The skin-colour family through QPL_SkinComplexion on a real portrait.
#include <gtest/gtest.h>

#include "base/image/image.h"
#include "scene.h"
#include "skin/soften/colour.h"

namespace quarnel {
namespace {

// The portrait with a grey ramp, 0 to 255 over the width, in its top eight rows.
SkinFrame with_ramp(const Portrait& portrait, Layout layout) {
  // The upper eight rows are overwritten after the photo is loaded, so the tests can read a known
  // tone at a known column whatever the portrait shows there. Below them the photo stays as it
  // was.
  SkinFrame frame(portrait.photo, layout);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < frame.image.width; ++x) {
      // Integer division by width - 1 puts 0 in the first column and exactly 255 in the last. At
      // width 512, column 256 gets 256 * 255 / 511 = 127. The width has to be at least 2.
      const uint32_t luma = static_cast<uint32_t>(x * 255 / (frame.image.width - 1));
      // Luma goes in bits 16 to 23 and both chroma components are 128, so the ramp is neutral
      // grey.
      set_pixel(frame.frame.view(), x, y, luma << 16 | 0x8080);
    }
  }
  return frame;
}

// The levels default to 0, so a test names just the effect it wants and the others stay off. The
// tone colour has a value of its own but comes with tone levels of 0.
struct Levels {
  int complexion = 0, foundation = 0, ruddy = 0, bronzer = 0, tone_bright = 0, tone_colour = 0;
  uint32_t tone_colour_rgb = 0x3060C0;
};

// Runs the effect in place on a ramped portrait and hands back the changed frame. All the levels
// in the struct are set explicitly, so nothing depends on what the engine starts with.
SkinFrame complexion(const Portrait& portrait, const Levels& levels, Layout layout = Layout::kNv21,
                     uint32_t flags = 0x100010) {
  SkinFrame frame = with_ramp(portrait, layout);
  SkinScene scene(frame, portrait, flags);
  QPL_SetSkinComplexionLevel(scene.engine, levels.complexion, levels.foundation);
  QPL_SetSkinRuddyLevel(scene.engine, levels.ruddy);
  QPL_SetSkinBronzerLevel(scene.engine, levels.bronzer);
  QPL_SetSkinToneColor(scene.engine, levels.tone_colour_rgb);
  QPL_SetSkinToneLevel(scene.engine, levels.tone_bright, levels.tone_colour);
  // Source and destination are the same record, because the entry refuses two different ones.
  // EXPECT is used since ASSERT returns without a value and would not compile in a function that
  // returns a frame.
  EXPECT_EQ(QPL_SkinComplexion(scene.engine, &frame.image, &frame.image, nullptr), kOk);
  return frame;
}

TEST(SkinComplexion, BrighteningRaisesMidTonesWithTheLevelAndKeepsBlackAndWhite) {
  const Portrait& portrait = astronaut();
  const int w = 512;
  // Holds the mid tone of the preceding level. Level 0 has no predecessor, so it supplies the
  // baseline and the comparison starts at 25.
  int previous_mid = -1;
  for (const int level : {0, 25, 50, 75, 100}) {
    Levels levels;
    levels.complexion = level;
    const SkinFrame frame = complexion(portrait, levels);
    picture(frame, "bright_" + std::to_string(level));
    // Row 3 lies inside the eight ramp rows, and column 256 starts at luma 127.
    const int mid = frame.luma(w / 2, 3);
    printf("level %d: black %d quarter %d mid %d white %d\n", level, frame.luma(0, 3),
           frame.luma(w / 4, 3), mid, frame.luma(w - 1, 3));
    // Both ends of the ramp are fixed points: brightening may bend the curve between them but must
    // not lift black or lower white.
    EXPECT_EQ(frame.luma(0, 3), 0);
    EXPECT_EQ(frame.luma(w - 1, 3), 255);
    if (level > 0) {
      // Each step of 25 levels has to add at least 4 to the mid tone, so a curve that flattens out
      // at high levels fails too.
      EXPECT_GT(mid, previous_mid + 3) << level;
    }
    previous_mid = mid;
  }
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Pixels whose mask cell and the cells around it are 0, after the run on `scene`.
std::vector<Point> far_from_skin(const SkinEngine& engine, int width, int height) {
  // Collects sample points, every third pixel in both directions from row 8 down, whose 5 x 5
  // block of mask cells is 0. The neighbours count because zooming the mask interpolates between
  // cells, so a pixel in a zero cell can still get some weight from the next one.
  std::vector<Point> far;
  const Mask& mask = engine.mask;
  const int s = engine.mask_scale;
  for (int y = 8; y < height; y += 3) {
    for (int x = 0; x < width; x += 3) {
      bool clear = true;
      for (int j = -2; j <= 2 && clear; ++j) {
        for (int i = -2; i <= 2 && clear; ++i) {
          // Dividing by the scale turns a pixel into its cell: at scale 4, x = 30 is cell 7, and
          // columns 5 to 9 are looked at. Clamping repeats the border cells, which keeps the index
          // inside the mask at the frame's edges.
          const int mx = std::clamp(x / s + i, 0, mask.width - 1);
          const int my = std::clamp(y / s + j, 0, mask.height - 1);
          clear = mask.data[my * mask.pitch + mx] == 0;
        }
      }
      if (clear) far.push_back({x, y});
    }
  }
  return far;
}

// A frame before and after one effect, with the points away from skin. The list stays empty when
// the run built no mask.
struct Outcome {
  SkinFrame before;
  SkinFrame after;
  std::vector<Point> far;
  int32_t result;
};

// Takes plain function pointers, so the lambdas passed as settings cannot capture anything. Both
// frames start from the same photo and the scene works on the second.
Outcome run(const Portrait& portrait, Layout layout, void (*settings)(SkinEngine*),
            int32_t (*entry)(SkinEngine*, const SkinImage*, SkinImage*, void*)) {
  Outcome out{SkinFrame(portrait.photo, layout), SkinFrame(portrait.photo, layout), {}, 0};
  SkinScene scene(out.after, portrait);
  // Complexion and foundation are switched off before the settings run, so they do not mix into
  // another effect's result. The order matters: the foundation case sets its level again through
  // settings.
  QPL_SetSkinComplexionLevel(scene.engine, 0, 0);
  settings(scene.engine);
  out.result = entry(scene.engine, &out.after.image, &out.after.image, nullptr);
  // The points are collected here because the mask is reached through the scene's engine, and the
  // scene ends with this function. An engine with no work to do leaves the mask null.
  if (scene.engine->mask.data != nullptr) {
    out.far = far_from_skin(*scene.engine, out.after.image.width, out.after.image.height);
  }
  return out;
}

// Returns the largest change of a single component, not a sum: 0x808080 against 0x828180 gives 2.
// An empty point list also gives 0, so a caller that relies on a low result should check the
// list's size first.
int largest_change_far(const Outcome& o) {
  int largest = 0;
  for (const Point p : o.far) {
    const uint32_t a = get_pixel(o.before.frame.view(), p.x, p.y);
    const uint32_t b = get_pixel(o.after.frame.view(), p.x, p.y);
    for (int shift : {0, 8, 16}) {
      largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 255) -
                                           static_cast<int>((b >> shift) & 255)));
    }
  }
  return largest;
}

// The mean change per pixel over the skin patches, with the three components added together: luma
// up 2 and one chroma down 1 everywhere gives 3.0, not 1.0. Without any patch pixels the result is
// 0 / 0, a NaN, which fails an EXPECT_GT.
double cheek_change(const Outcome& o, const Portrait& portrait) {
  double sum = 0;
  int n = 0;
  for (const Rect& patch : skin_patches(portrait.face)) {
    for (int y = patch.top; y < patch.bottom; ++y) {
      for (int x = patch.left; x < patch.right; ++x) {
        const uint32_t a = get_pixel(o.before.frame.view(), x, y);
        const uint32_t b = get_pixel(o.after.frame.view(), x, y);
        for (int shift : {0, 8, 16}) {
          sum +=
              std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
        }
        ++n;
      }
    }
  }
  return sum / n;
}

TEST(SkinColourFamily, RuddinessAndToneActOnSkinOnly) {
  const Portrait& portrait = astronaut();
  const Outcome ruddy = run(
      portrait, Layout::kNv21, [](SkinEngine* e) { QPL_SetSkinRuddyLevel(e, 100); },
      QPL_SkinComplexion);
  ASSERT_EQ(ruddy.result, kOk);
  // Guards the next check, which would pass on an empty list.
  ASSERT_GT(ruddy.far.size(), 1000u);
  // Away from the skin only the rounding of the colour round trip remains.
  EXPECT_LE(largest_change_far(ruddy), 2);
  EXPECT_GT(cheek_change(ruddy, portrait), 1.0);
  for (const Layout layout : {Layout::kNv21, Layout::kNv12, Layout::kYuyv}) {
    const Outcome tone = run(
        portrait, layout, [](SkinEngine* e) { QPL_SetSkinToneLevel(e, 60, 80); },
        QPL_SkinComplexion);
    ASSERT_EQ(tone.result, kOk);
    // Tone gets no rounding allowance, unlike ruddiness: where the mask is 0 the pixels must come
    // back exactly.
    EXPECT_EQ(largest_change_far(tone), 0);
    EXPECT_GT(cheek_change(tone, portrait), 3.0);
  }
}

// Foundation, bronzer, mend and the reflector serve packed Y0 U Y1 V only.
TEST(SkinColourFamily, YuyvOnlyKernelsChangeYuyvAndLeaveNv21) {
  const Portrait& portrait = astronaut();
  using Settings = void (*)(SkinEngine*);
  using Entry = int32_t (*)(SkinEngine*, const SkinImage*, SkinImage*, void*);
  // Each setting is paired with the entry that applies it, as mend and the reflector have entries
  // of their own. The position in this list is the index in the failure messages and the picture
  // names.
  const std::pair<Settings, Entry> effects[] = {
      {[](SkinEngine* e) { QPL_SetSkinComplexionLevel(e, 0, 100); }, QPL_SkinComplexion},
      {[](SkinEngine* e) { QPL_SetSkinBronzerLevel(e, 100); }, QPL_SkinComplexion},
      {[](SkinEngine* e) { QPL_SetSkinMendLevel(e, 100); }, QPL_SkinMend},
      {[](SkinEngine* e) { QPL_SetReflectorLevel(e, 100); }, QPL_ReflectorEffect},
  };
  int index = 0;
  for (const auto& [settings, entry] : effects) {
    // In NV21 the call still answers kOk and the frame must be equal to its source, so a layout
    // these effects do not serve is not an error.
    const Outcome nv21 = run(portrait, Layout::kNv21, settings, entry);
    EXPECT_EQ(nv21.result, kOk) << index;
    EXPECT_TRUE(nv21.after.frame == nv21.before.frame) << index;
    const Outcome yuyv = run(portrait, Layout::kYuyv, settings, entry);
    EXPECT_EQ(yuyv.result, kOk) << index;
    EXPECT_GT(cheek_change(yuyv, portrait), 1.0) << index;
    EXPECT_EQ(largest_change_far(yuyv), 0) << index;
    picture(yuyv.after, "yuyv_" + std::to_string(index));
    ++index;
  }
}

TEST(SkinColourFamily, SkinBeautyLiftsSkinInEveryLayout) {
  const Portrait& portrait = astronaut();
  for (const Layout layout : {Layout::kYuyv, Layout::kNv21, Layout::kNv12}) {
    // The same limits apply with multithreading on and off.
    for (const int32_t threads : {1, 0}) {
      Outcome o{SkinFrame(portrait.photo, layout), SkinFrame(portrait.photo, layout), {}, 0};
      SkinScene scene(o.after, portrait);
      QPL_EnableMultiThread(scene.engine, threads);
      QPL_SetSkinComplexionLevel(scene.engine, 100, 100);
      // This path takes the mask as given, so detection has to run before it.
      ASSERT_EQ(QPL_SkinMaskDetect(scene.engine, nullptr, nullptr, nullptr), kOk);
      SkinImage interior;
      // The result is read from o.after without copying anything back, so the interior record has
      // to refer to the same pixels.
      QPL_TransToInteriorImgFmt(&interior, &o.after.image);
      PL31ImgChunky2Plannar(&interior);
      o.result = PL31SkinBeautyByMask(scene.engine, &interior, &interior);
      o.far = far_from_skin(*scene.engine, o.after.image.width, o.after.image.height);
      EXPECT_EQ(o.result, kOk);
      EXPECT_GT(cheek_change(o, portrait), 2.0) << static_cast<int>(layout) << " " << threads;
      EXPECT_EQ(largest_change_far(o), 0) << static_cast<int>(layout);
    }
  }
}

// The mask is read by its own cells: a valid rectangle that does not start at (0, 0) changes
// nothing.
TEST(SkinColourFamily, TheMaskIsAddressedWhateverItsValidRectangle) {
  const Portrait& portrait = astronaut();
  std::vector<SkinFrame> results;
  for (const int left : {0, 9}) {
    SkinFrame frame(portrait.photo, Layout::kYuyv);
    SkinScene scene(frame, portrait, 0);
    ASSERT_EQ(QPL_SkinMaskDetect(scene.engine, nullptr, nullptr, nullptr), kOk);
    // Just the rectangle's corner moves; the cells stay as detected. An effect that offset its
    // reads by valid.left would see the mask shifted by 9 cells and produce a different frame.
    scene.engine->mask.valid.left = left;
    scene.engine->mask.valid.top = left;
    QPL_SetSkinComplexionLevel(scene.engine, 40, 60);
    QPL_SetSkinRuddyLevel(scene.engine, 50);
    QPL_SetSkinToneLevel(scene.engine, 50, 50);
    QPL_SetSkinMendLevel(scene.engine, 50);
    ASSERT_EQ(QPL_SkinComplexion(scene.engine, &frame.image, &frame.image, nullptr), kOk);
    ASSERT_EQ(QPL_SkinMend(scene.engine, &frame.image, &frame.image, nullptr), kOk);
    results.push_back(frame);
  }
  EXPECT_TRUE(results[0].frame == results[1].frame);
}

TEST(SkinColourFamily, SettersAndEntryChecks) {
  EXPECT_EQ(QPL_SetSkinRuddyLevel(nullptr, 1), kErrInvalidParam);
  EXPECT_EQ(QPL_SetSkinToneColor(nullptr, 1), kErrInvalidParam);
  SkinFrame frame(astronaut().photo);
  SkinScene scene(frame, astronaut());
  SkinEngine& e = *scene.engine;
  // An argument of -1 leaves complexion at 30, while the foundation level beside it is stored as
  // given.
  QPL_SetSkinComplexionLevel(&e, -1, 70);
  EXPECT_EQ(e.levels.complexion, 30);
  EXPECT_EQ(e.levels.complexion_colour_level, 70);
  QPL_SetSkinRuddyLevel(&e, 40);
  // The setters differ on negatives: ruddy keeps 40 when given -5, whereas mend stores -5 and
  // ignores -1.
  QPL_SetSkinRuddyLevel(&e, -5);
  EXPECT_EQ(e.levels.ruddy, 40);
  QPL_SetSkinMendLevel(&e, -5);
  EXPECT_EQ(e.levels.mend, -5);
  QPL_SetSkinMendLevel(&e, -1);
  EXPECT_EQ(e.levels.mend, -5);
  QPL_SetSkinToneLevel(&e, 10, -1);
  EXPECT_EQ(e.tone_level, 10);
  EXPECT_EQ(e.tone_colour_level, 0);
  // The strength is a step and not a ramp from 0: level 15 still gives nothing and 16 starts at
  // 21.
  EXPECT_EQ(foundation_strength(15), 0);
  EXPECT_EQ(foundation_strength(16), 21);
  EXPECT_EQ(foundation_strength(100), 60);
  // Two records of one image are not one image.
  SkinImage copy = frame.image;
  EXPECT_EQ(QPL_SkinComplexion(&e, &frame.image, &copy, nullptr), kErrInvalidParam);
  EXPECT_EQ(QPL_SkinMend(&e, &frame.image, &copy, nullptr), kErrInvalidParam);
  EXPECT_EQ(QPL_SkinComplexion(&e, nullptr, &copy, nullptr), kErrInvalidParam);
  // This copy is both another record and another size, and the answer is the size error, so sizes
  // are compared before identity.
  copy.height -= 2;
  EXPECT_EQ(QPL_SkinComplexion(&e, &frame.image, &copy, nullptr), kErrSizeMismatch);
  // All levels off: nothing is touched and no mask is built.
  QPL_SetSkinComplexionLevel(&e, 0, 0);
  QPL_SetSkinRuddyLevel(&e, 0);
  QPL_SetSkinToneLevel(&e, 0, 0);
  EXPECT_EQ(QPL_SkinComplexion(&e, &frame.image, &frame.image, nullptr), kOk);
  EXPECT_EQ(e.mask.data, nullptr);
  // Levels far out of range compute and saturate.
  SkinFrame packed(astronaut().photo, Layout::kYuyv);
  SkinScene extreme(packed, astronaut());
  // INT32_MIN + 1 is the lowest value whose negation still fits int32_t. The checks cover the
  // result codes, not the pixels.
  for (const int32_t level : {INT32_MAX, INT32_MIN + 1}) {
    QPL_SetSkinComplexionLevel(extreme.engine, level, level);
    QPL_SetSkinRuddyLevel(extreme.engine, level);
    QPL_SetSkinBronzerLevel(extreme.engine, level);
    QPL_SetSkinToneLevel(extreme.engine, level, level);
    QPL_SetSkinMendLevel(extreme.engine, level);
    QPL_SetReflectorLevel(extreme.engine, level);
    QPL_SetAntishineLevel(extreme.engine, level);
    QPL_SetAntishineArea(extreme.engine, level);
    for (auto entry : {QPL_SkinComplexion, QPL_SkinMend, QPL_ReflectorEffect, QPL_Antishine}) {
      EXPECT_EQ(entry(extreme.engine, &packed.image, &packed.image, nullptr), kOk) << level;
    }
  }
  // A 4:4:4 photo fails in the first step that has work to do.
  SkinFrame planar(astronaut().photo, Layout::kI444);
  SkinScene other(planar, astronaut());
  QPL_SetSkinComplexionLevel(other.engine, 50, 0);
  EXPECT_EQ(QPL_SkinComplexion(other.engine, &planar.image, &planar.image, nullptr),
            kErrUnsupportedFormat);
}

TEST(SkinColourTables, CurvesAndTargetTables) {
  int32_t t[256];
  // The six numbers are the three control points. At x = 100 the curve parameter is about 0.4495,
  // which gives y = 175.2 and entry 175. Entries past the last point's x of 250 hold its y, 255.
  ASSERT_EQ(_QuadBezierLUT(nullptr, 0, 0, 100, 250, 250, 255, t), kOk);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[10], 25);
  EXPECT_EQ(t[50], 105);
  EXPECT_EQ(t[100], 175);
  EXPECT_EQ(t[128], 204);
  EXPECT_EQ(t[200], 246);
  EXPECT_EQ(t[250], 255);
  EXPECT_EQ(t[255], 255);
  // The expected values pin the function's own sampling and not the ideal curve: at x = 25 the
  // curve is at 191.25 and the table holds 193, and entry 0 is 4 although the curve starts at 0.
  ASSERT_EQ(_QuadBezierLUT(nullptr, 0, 0, 25, 255, 50, 255, t), kOk);
  EXPECT_EQ(t[0], 4);
  EXPECT_EQ(t[10], 95);
  EXPECT_EQ(t[25], 193);
  EXPECT_EQ(t[40], 246);
  EXPECT_EQ(t[49], 255);
  ASSERT_EQ(_QuadBezierLUT(nullptr, 0, 0, 50, 170, 255, 210, t), kOk);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[10], 29);
  EXPECT_EQ(t[50], 99);
  EXPECT_EQ(t[128], 164);
  EXPECT_EQ(t[230], 204);
  EXPECT_EQ(t[255], 210);
  EXPECT_EQ(_QuadBezierLUT(nullptr, 0, 0, 1, 1, 2, 2, nullptr), kErrInvalidParam);
  uint8_t u[256];
  // At level 100 the dark half follows x * x / 128, so 64 gives 32. The bright half mirrors it:
  // 255 - 63 * 63 / 128 truncates to 223 at 192.
  _EnhanceContrast(100, u);
  EXPECT_EQ(u[32], 8);
  EXPECT_EQ(u[64], 32);
  EXPECT_EQ(u[96], 72);
  EXPECT_EQ(u[160], 184);
  EXPECT_EQ(u[192], 223);
  // The table pulls values towards the target, strongly when near and weakly when far: 20 lands on
  // 10, but 255 moves just to 253.
  EXPECT_EQ(_GetObjNearValue(10, u), 10);
  EXPECT_EQ(u[5], 9);
  EXPECT_EQ(u[20], 10);
  EXPECT_EQ(u[100], 22);
  EXPECT_EQ(u[128], 37);
  EXPECT_EQ(u[200], 123);
  EXPECT_EQ(u[255], 253);
  _GetObjNearValue(0, u);
  EXPECT_EQ(u[0], 0);
}

// A 4 x 2 mask zoomed by 2 into a strip wider than the cells by 2 columns.
TEST(SkinColourTables, ZoomInterpolatesAndFadesTheMargins) {
  uint8_t cells[8] = {0, 100, 200, 40, 80, 80, 80, 80};
  Mask mask = {cells, 4, 4, 2, {0, 0, 4, 2}};
  uint8_t pixels[10 * 4] = {};
  // The pitch of 10 exceeds the width of 8, so pixels[10] starts the second row and there is room
  // to widen the strip later.
  Mask out = {pixels, 10, 8, 4, {0, 0, 8, 4}};
  ASSERT_EQ(_ZoomMaskRect(nullptr, &mask, 0, 0, 4, 2, 2, &out), kOk);
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[1], 50);   // Half way to the right neighbour.
  EXPECT_EQ(pixels[10], 40);  // Half way to the lower neighbour.
  EXPECT_EQ(pixels[7], 40);   // The last cell has no right neighbour.
  // Three cells zoomed by 2 fill six columns, so columns 6 to 9 are margin. Cell 2 holds 200, the
  // value the margin starts from.
  out.width = 10;
  ASSERT_EQ(_ZoomMaskRect(nullptr, &mask, 0, 0, 3, 2, 2, &out), kOk);
  EXPECT_EQ(pixels[6], 200);  // The margin starts at the last cell and fades.
  EXPECT_LT(pixels[9], pixels[7]);
  // Four cells need eight columns, so a strip of four is refused.
  out.width = 4;
  EXPECT_EQ(_ZoomMaskRect(nullptr, &mask, 0, 0, 4, 2, 2, &out), kErrInvalidParam);
}

TEST(SkinColourTables, ReflectorOnAFullyMaskedWhitePixel) {
  uint8_t cells[4] = {255, 255, 255, 255};
  const Mask mask = {cells, 2, 2, 2, {0, 0, 2, 2}};
  uint8_t pixels[4 * 2 * 4];
  // Packed pixels alternate luma and chroma: the even bytes are white and the odd ones neutral.
  // The effect must lower luma from 255 to 209 and leave chroma at 128.
  for (int i = 0; i < 32; i += 2) {
    pixels[i] = 255;
    pixels[i + 1] = 128;
  }
  const Rect rect = {0, 0, 2, 2};
  ASSERT_EQ(_ReflectorEffect_YUYV(nullptr, pixels, 8, &mask, &rect, 2, 100), kOk);
  EXPECT_EQ(pixels[0], 209);
  EXPECT_EQ(pixels[1], 128);
}

}  // namespace
}  // namespace quarnel
