// The skin masks' region fills over base's stack fill against the same masks over a plain stack
// loop: the small-area removal, the face mask's move and the seeded growth, over random masks
// small enough that the move's and the growth's stacks run full, where the order of neighbours
// and the bound decide what is reached. The small-area removal pushes each pixel once into a
// stack of one entry per pixel, which cannot run full for a region large enough to stay, so
// there only what the fill reaches shows.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/geometry.h"
#include "base/image/formats.h"
#include "base/image/image.h"
#include "base/mask/mask.h"
#include "quarnel/skin.h"
#include "skin/masks.h"
#include "skin/region_fills.h"

namespace quarnel {
namespace {

// The plain form of the masks' fills: a stack of points taken from the top; a taken point that
// `visit` accepts pushes its neighbours in `order` while fewer than capacity - spare entries wait.
struct PlainFill {
  Point order[4];
  int64_t spare;

  template <typename P, typename Visit, typename Wanted>
  void operator()(P* stack, int64_t capacity, int32_t x, int32_t y, Visit& visit,
                  Wanted& wanted) const {
    using Coordinate = decltype(P::x);
    int64_t top = 0;
    stack[top++] = {static_cast<Coordinate>(x), static_cast<Coordinate>(y)};
    while (top > 0) {
      const P p = stack[--top];
      if (!visit(p.x, p.y)) continue;
      for (const Point& step : order) {
        if (top + spare >= capacity) continue;
        const int32_t nx = p.x + step.x, ny = p.y + step.y;
        if (wanted(nx, ny))
          stack[top++] = {static_cast<Coordinate>(nx), static_cast<Coordinate>(ny)};
      }
    }
  }
};

// The orders and bounds the masks' fills have always had.
constexpr PlainFill kSmallAreaFill = {{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}, 2};
constexpr PlainFill kFaceMoveFill = {{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}, 4};
constexpr PlainFill kGrowthFill = {{{0, 1}, {-1, 0}, {1, 0}, {0, -1}}, 4};

// A mask of its own storage, the pitch a little wider than the width.
struct OwnedMask {
  std::vector<uint8_t> bytes;
  Mask mask;
  OwnedMask(int32_t width, int32_t height)
      : bytes(static_cast<size_t>(width + 2) * height, 0),
        mask{bytes.data(), width + 2, width, height, {0, 0, width, height}} {}
  OwnedMask(const OwnedMask& other) : bytes(other.bytes), mask(other.mask) {
    mask.data = bytes.data();
  }
  OwnedMask& operator=(const OwnedMask&) = delete;
};

// Random values where a pixel is set, with `density` in 256ths of the pixels set.
OwnedMask random_mask(std::mt19937& random, int32_t width, int32_t height, uint32_t density) {
  OwnedMask result(width, height);
  for (uint8_t& byte : result.bytes) {
    byte = random() % 256 < density ? static_cast<uint8_t>(1 + random() % 255) : 0;
  }
  return result;
}

TEST(SkinRegionFills, SmallAreaRemovalMatchesAPlainFill) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 600; ++trial) {
    const int32_t width = 1 + static_cast<int32_t>(random() % 12);
    const int32_t height = 1 + static_cast<int32_t>(random() % 12);
    OwnedMask mask = random_mask(random, width, height, 64 + random() % 193);
    // Small values, so that the sum of a region decides whether it stays.
    if (trial % 2 == 0) {
      for (uint8_t& byte : mask.bytes) byte = static_cast<uint8_t>(byte % 40);
    }
    if (trial % 5 == 0) mask.mask.valid = {1, 0, width, height - 1};
    OwnedMask expected = mask;
    ASSERT_EQ(remove_small_areas(nullptr, &expected.mask, kSmallAreaFill), kOk);
    ASSERT_EQ(PL31RemoveSmallAreaMask(nullptr, &mask.mask), kOk);
    ASSERT_EQ(mask.bytes, expected.bytes) << trial << ": " << width << "x" << height;
  }
}

TEST(SkinRegionFills, FaceMaskMoveMatchesAPlainFill) {
  std::mt19937 random(12);
  for (int trial = 0; trial < 600; ++trial) {
    const int32_t width = 1 + static_cast<int32_t>(random() % 14);
    const int32_t height = 1 + static_cast<int32_t>(random() % 14);
    const OwnedMask skin = random_mask(random, width, height, 96 + random() % 161);
    const int32_t left = static_cast<int32_t>(random() % (width + 1)) - 1;
    const int32_t top = static_cast<int32_t>(random() % (height + 1)) - 1;
    const Rect rect = {left, top, left + 1 + static_cast<int32_t>(random() % (width + 2)),
                       top + 1 + static_cast<int32_t>(random() % (height + 2))};
    OwnedMask face = random_mask(random, width, height, 128);
    OwnedMask expected = face;
    const int32_t want = move_face_mask(nullptr, &skin.mask, &expected.mask, &rect, kFaceMoveFill);
    ASSERT_EQ(PL31MoveFaceMask(nullptr, &skin.mask, &face.mask, &rect), want) << trial;
    ASSERT_EQ(face.bytes, expected.bytes) << trial << ": " << width << "x" << height;
    ASSERT_EQ(face.mask.valid, expected.mask.valid) << trial;
  }
}

TEST(SkinRegionFills, SeededGrowthMatchesAPlainFill) {
  std::mt19937 random(13);
  int64_t grown = 0;
  for (int trial = 0; trial < 600; ++trial) {
    // Masks of up to 4 pixels give the stack no room beyond the seed.
    const int32_t side = trial % 4 == 0 ? 4 : 12;
    const int32_t width = 1 + static_cast<int32_t>(random() % side);
    const int32_t height = 1 + static_cast<int32_t>(random() % side);
    // Colours near the seeds', so that most pixels grow and some stop the growth.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = static_cast<uint8_t>(100 + random() % 40);
      pixels[i + 1] = static_cast<uint8_t>(122 + random() % 6);
      pixels[i + 2] = static_cast<uint8_t>(152 + random() % 6);
    }
    const SkinImage crop = {width, height, kSkinYuv, {width * 3}, {pixels.data()}};
    OwnedMask mask = random_mask(random, width, height, 48);
    Point16 points[3];
    uint32_t colours[3];
    const int32_t count = 1 + static_cast<int32_t>(random() % 3);
    for (int32_t i = 0; i < count; ++i) {
      // Now and then a seed outside the mask, which grows nothing.
      points[i] = {static_cast<int16_t>(static_cast<int32_t>(random() % (width + 1)) - (i == 2)),
                   static_cast<int16_t>(random() % height)};
      colours[i] = (100 + random() % 40) << 16 | (122 + random() % 6) << 8 | (152 + random() % 6);
    }
    SeedList seeds = {points, colours, count};
    const Point16 centre = {static_cast<int16_t>(random() % width),
                            static_cast<int16_t>(random() % height)};
    const bool ellipse = trial % 3 == 0;
    const int32_t a = 1 + static_cast<int32_t>(random() % 6);
    const int32_t b = 1 + static_cast<int32_t>(random() % 6);
    const OwnedMask initial = mask;
    OwnedMask expected = mask;
    const int32_t want = grow_skin_mask(nullptr, &crop, &expected.mask, &seeds,
                                        ellipse ? &centre : nullptr, a, b, kGrowthFill);
    ASSERT_EQ(
        PL31GrowSkinMask(nullptr, &crop, &mask.mask, &seeds, ellipse ? &centre : nullptr, a, b),
        want);
    ASSERT_EQ(mask.bytes, expected.bytes) << trial << ": " << width << "x" << height;
    for (size_t i = 0; i < mask.bytes.size(); ++i) grown += mask.bytes[i] != initial.bytes[i];
  }
  // Most of the pixels grow, so the fill is exercised.
  EXPECT_GT(grown, 8000);
}

}  // namespace
}  // namespace quarnel
