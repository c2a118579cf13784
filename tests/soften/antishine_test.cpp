// Shine removal through QPL_Antishine on a portrait with a planted highlight.
#include <gtest/gtest.h>

#include "base/image/image.h"
#include "scene.h"
#include "skin/soften/antishine.h"

namespace quarnel {
namespace {

// A round highlight, brightest in the middle, planted on the forehead.
SkinFrame with_highlight(const Portrait& portrait, Layout layout, Rect& spot) {
  SkinFrame frame(portrait.photo, layout);
  // Just above the brows: the astronaut's fringe covers the rest of her forehead.
  const auto points = portrait.face.points();
  const int cx = (points[24].x + points[29].x) / 2;
  const int cy = (points[24].y + points[29].y) / 2 - static_cast<int>(portrait.face.eye_span() / 8);
  const int radius = 6;
  spot = {cx - radius, cy - radius, cx + radius + 1, cy + radius + 1};
  for (int y = spot.top; y < spot.bottom; ++y) {
    for (int x = spot.left; x < spot.right; ++x) {
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 > radius * radius) continue;
      const uint32_t pixel = get_pixel(frame.frame.view(), x, y);
      const int luma = static_cast<int>(pixel >> 16);
      const int lifted = std::min(255, luma + 70 - d2 * 40 / (radius * radius));
      set_pixel(frame.frame.view(), x, y, static_cast<uint32_t>(lifted) << 16 | (pixel & 0xFFFF));
    }
  }
  return frame;
}

double mean_luma(const SkinFrame& frame, const Rect& r) {
  double sum = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) sum += frame.luma(x, y);
  }
  return sum / (r.width() * r.height());
}

// The astronaut twice side by side, the same highlight planted on both foreheads: `spot` on the
// left face, `twin` on the right.
struct Twins {
  Portrait pair;
  SkinFrame frame;
  Rect spot, twin;
};

Twins twins_with_highlights() {
  const Portrait& single = astronaut();
  Portrait pair{Photo(1024, 512), single.face};
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 1024; ++x) pair.photo.at(x, y) = single.photo.at(x % 512, y);
  }
  Rect spot;
  SkinFrame frame = with_highlight(pair, Layout::kNv21, spot);
  const Rect twin = {spot.left + 512, spot.top, spot.right + 512, spot.bottom};
  for (int y = spot.top; y < spot.bottom; ++y) {
    for (int x = spot.left; x < spot.right; ++x) {
      set_pixel(frame.frame.view(), x + 512, y, get_pixel(frame.frame.view(), x, y));
    }
  }
  return {pair, frame, spot, twin};
}

TEST(SkinAntishine, DimsAHighlightPlantedOnTheForehead) {
  const Portrait& portrait = astronaut();
  for (const Layout layout : {Layout::kNv21, Layout::kYuyv}) {
    Rect spot;
    SkinFrame frame = with_highlight(portrait, layout, spot);
    const SkinFrame before = frame;
    SkinScene scene(frame, portrait);
    EXPECT_EQ(QPL_SetAntishineLevel(scene.engine, 100), kOk);
    EXPECT_EQ(QPL_Antishine(scene.engine, &frame.image, &frame.image, nullptr), kOk);
    picture(before, "shine_before");
    picture(frame, "shine_after");
    const double was = mean_luma(before, spot);
    const double now = mean_luma(frame, spot);
    printf("highlight %.1f -> %.1f\n", was, now);
    EXPECT_LT(now, was - 5);
  }
}

// The packed 4:2:2 layouts hold the same pixels in other byte orders: shine removal on one mask
// finds and dims the same shine in each, to the byte.
TEST(SkinAntishine, EveryPackedLayoutGivesTheSamePixels) {
  const Portrait& portrait = astronaut();
  Rect spot;
  SkinFrame yuyv = with_highlight(portrait, Layout::kYuyv, spot);
  SkinScene scene(yuyv, portrait);
  ASSERT_EQ(QPL_SkinMaskDetect(scene.engine, nullptr, nullptr, nullptr), kOk);
  const Mask mask = scene.engine->mask;
  const auto dereflect = [&](Layout layout) {
    const ImageView& from = yuyv.frame.view();
    Frame frame(layout, from.width, from.height);
    for (int y = 0; y < from.height; ++y) {
      for (int x = 0; x < from.width; ++x) set_pixel(frame.view(), x, y, get_pixel(from, x, y));
    }
    const SkinImage image = frame.skin();
    EXPECT_EQ(PL31FaceDereflect(nullptr, &image, &mask, 100, 100, nullptr, 0), kOk);
    return frame;
  };
  const Frame reference = dereflect(Layout::kYuyv);
  EXPECT_FALSE(reference == yuyv.frame);
  for (const Layout layout : {Layout::kUyvy, Layout::kY1vy0u}) {
    const Frame other = dereflect(layout);
    int differing = 0;
    for (int y = 0; y < reference.view().height; ++y) {
      for (int x = 0; x < reference.view().width; ++x) {
        differing += get_pixel(other.view(), x, y) != get_pixel(reference.view(), x, y);
      }
    }
    EXPECT_EQ(differing, 0) << static_cast<int>(layout);
  }
  // The layouts whose luma the search does not read are refused before a byte is touched, among
  // them Y8U4V4, whose groups of eight the correction would otherwise have to keep whole.
  for (const Layout layout : {Layout::kY8u4v4, Layout::kYyuv, Layout::kI444, Layout::kGray}) {
    const ImageView& from = yuyv.frame.view();
    Frame frame(layout, from.width, from.height);
    for (int y = 0; y < from.height; ++y) {
      for (int x = 0; x < from.width; ++x) set_pixel(frame.view(), x, y, get_pixel(from, x, y));
    }
    const Frame before = frame;
    const SkinImage image = frame.skin();
    EXPECT_EQ(PL31FaceDereflect(nullptr, &image, &mask, 100, 100, nullptr, 0),
              kErrUnsupportedFormat)
        << static_cast<int>(layout);
    EXPECT_TRUE(frame == before) << static_cast<int>(layout);
  }
}

// Two faces side by side: each is corrected through its own part of the mask; level 0 changes
// nothing.
TEST(SkinAntishine, TreatsEveryFaceAndNothingAtLevelZero) {
  auto [pair, frame, spot, second] = twins_with_highlights();
  const Portrait& single = astronaut();
  const SkinFrame before = frame;
  SkinEngine* engine = nullptr;
  ASSERT_EQ(QPL_Init(nullptr, 0x100010, &engine), kOk);
  Rect faces[2] = {single.face.box(), single.face.box()};
  faces[1].left += 512;
  faces[1].right += 512;
  const SkinFaces list = {faces, nullptr, nullptr, 2, nullptr};
  ASSERT_EQ(QPL_ResetFacesInImage(engine, &frame.image, &list), kOk);
  QPL_SetAntishineLevel(engine, 0);
  EXPECT_EQ(QPL_Antishine(engine, &frame.image, &frame.image, nullptr), kOk);
  EXPECT_TRUE(frame.frame == before.frame);
  QPL_SetAntishineLevel(engine, 100);
  EXPECT_EQ(QPL_Antishine(engine, &frame.image, &frame.image, nullptr), kOk);
  EXPECT_LT(mean_luma(frame, spot), mean_luma(before, spot) - 5);
  EXPECT_LT(mean_luma(frame, second), mean_luma(before, second) - 5);
  QPL_UnInit(engine);
}

// A whole-image mask holds skin far from the faces too: with one face given, the highlight on the
// second, ungiven face's forehead (skin by its colour, but no face of the call's) stays as it was.
TEST(SkinAntishine, LeavesSkinFarFromItsOnlyFaceAlone) {
  auto [pair, frame, spot, far] = twins_with_highlights();
  const SkinFrame before = frame;
  SkinScene scene(frame, pair);
  QPL_SetAntishineLevel(scene.engine, 100);
  EXPECT_EQ(QPL_Antishine(scene.engine, &frame.image, &frame.image, nullptr), kOk);
  EXPECT_LT(mean_luma(frame, spot), mean_luma(before, spot) - 5);
  EXPECT_EQ(mean_luma(frame, far), mean_luma(before, far));
}

// A face on a blue wall gives the mask step nothing to grow from: like every effect, shine removal
// reports that as success and leaves the photo.
TEST(SkinAntishine, AFaceWithoutSkinIsNothingToDo) {
  SkinFrame frame(Photo(128, 128, 0xFF2040C0));
  const SkinFrame before = frame;
  SkinEngine* engine = nullptr;
  ASSERT_EQ(QPL_Init(nullptr, 0, &engine), kOk);
  Rect face = {32, 32, 96, 96};
  const SkinFaces faces = {&face, nullptr, nullptr, 1, nullptr};
  ASSERT_EQ(QPL_ResetFacesInImage(engine, &frame.image, &faces), kOk);
  EXPECT_EQ(QPL_SkinSoften(engine, &frame.image, &frame.image, nullptr), kOk);
  EXPECT_EQ(QPL_Antishine(engine, &frame.image, &frame.image, nullptr), kOk);
  EXPECT_TRUE(frame.frame == before.frame);
  QPL_UnInit(engine);
}

// An 8 x 8 work mask of skin with a 2 x 2 bright region in the middle, and its luma.
struct Fixture {
  uint8_t cells[8 * 8];
  uint8_t luma[8 * 8];
  Mask mask{cells, 8, 8, 8, {0, 0, 8, 8}};
  LumaPlane plane{luma, 8, 1};
  Fixture() {
    for (int i = 0; i < 64; ++i) {
      cells[i] = kShineSkin;
      luma[i] = 120;
    }
    for (int y = 3; y < 5; ++y) {
      for (int x = 3; x < 5; ++x) {
        cells[y * 8 + x] = kShineCandidate;
        luma[y * 8 + x] = 200;
      }
    }
  }
};

TEST(SkinShineMasks, ClassifyMeasureAndRelabel) {
  Fixture f;
  EXPECT_EQ(PL31MidBrightByMask(&f.plane, &f.mask, kShineSkin), 120);
  EXPECT_EQ(PL31MidBrightByMask(&f.plane, &f.mask, kShineCandidate), 200);
  EXPECT_EQ(PL31IsReflectArea(&f.mask, kShineSkin, kShineCandidate), 1);
  EXPECT_EQ(PL31IsReflectAreaByLumin(&f.mask, kShineCandidate, &f.plane), 1);
  // The region moved to the edge meets the missing neighbours there: not shine.
  f.cells[3 * 8 + 3] = f.cells[3 * 8 + 4] = f.cells[4 * 8 + 3] = f.cells[4 * 8 + 4] = kShineSkin;
  f.cells[0] = f.cells[1] = f.cells[8] = f.cells[9] = kShineCandidate;
  EXPECT_EQ(PL31IsReflectArea(&f.mask, kShineSkin, kShineCandidate), 0);
  Fixture g;
  PL31ReflectMaskBySkin(&g.plane, &g.mask, kShineSkin, 7, 119);
  EXPECT_EQ(g.cells[0], 7);
  EXPECT_EQ(g.cells[3 * 8 + 3], kShineCandidate);
  Fixture h;
  EXPECT_EQ(PL31ShinkMask(nullptr, &h.mask, kShineSkin, 9), kOk);
  EXPECT_EQ(h.cells[0], 9);
  EXPECT_EQ(h.cells[2 * 8 + 3], 9);  // Next to the region.
  EXPECT_EQ(h.cells[1 * 8 + 1], kShineSkin);
  EXPECT_EQ(h.mask.valid, (Rect{1, 1, 7, 7}));
  Fixture hole;
  EXPECT_EQ(PL31FillBrightHole(nullptr, &hole.mask, &hole.plane, kShineSkin, 150), kOk);
  EXPECT_EQ(hole.cells[3 * 8 + 3], kShineSkin);
  PL31Trans2SkinVal(&hole.mask, 200);
  EXPECT_EQ(hole.cells[0], 0);
}

TEST(SkinShineMasks, BorderMeanAndBlend) {
  uint8_t block_bytes[4 * 4], label_bytes[4 * 4], mask_bytes[4 * 4], copy_bytes[4 * 4];
  for (int i = 0; i < 16; ++i) {
    block_bytes[i] = static_cast<uint8_t>(100 + i);
    label_bytes[i] = 5;
    mask_bytes[i] = 255;
    copy_bytes[i] = 0;
  }
  PL31B block = {block_bytes, kBlockU8, 4, 4, 4};
  const Mask labels = {label_bytes, 4, 4, 4, {0, 0, 4, 4}};
  EXPECT_EQ(PL31MeanBrightBorder(nullptr, &block, &labels, 5), 0);  // 16 pixels: too small.
  const PL31B weights = {mask_bytes, kBlockU8, 4, 4, 4};
  const PL31B copy = {copy_bytes, kBlockU8, 4, 4, 4};
  PL31BlendByMask(&weights, &block, &copy, 50);
  // w = (255 * 32768) >> 16 = 127: 100 * 127 >> 8.
  EXPECT_EQ(block_bytes[0], 49);
}

}  // namespace
}  // namespace quarnel
