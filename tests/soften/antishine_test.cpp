// Shine removal through QPL_Antishine on a portrait with a planted highlight.
#include <gtest/gtest.h>

#include "base/image/image.h"
#include "scene.h"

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

}  // namespace
}  // namespace quarnel
