// The skin masks' region fills against the bodies they had before base's stack fill took them:
// the small-area removal, the face mask's move and the seeded growth, over random masks small
// enough that their stacks run full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/image/formats.h"
#include "base/image/image.h"
#include "base/mask/mask.h"
#include "base/numeric.h"
#include "quarnel/skin.h"
#include "skin/masks.h"

namespace quarnel {
namespace {

constexpr int32_t kSettledMask = 219;
constexpr int64_t kSmallAreaSum = 8 * 255;
constexpr uint8_t kInRegion = 255;
constexpr uint8_t kScanned = 128;

int32_t plain_remove_small_areas(MemHandle memory, Mask* mask) {
  if (mask == nullptr || mask->data == nullptr) return kErrInvalidParam;
  const Rect area = intersect(mask->valid, rect_of_size(mask->width, mask->height));
  if (area.empty()) return kOk;
  const int32_t w = area.width();
  const int32_t h = area.height();
  Buffer<uint8_t> marker = Buffer<uint8_t>::zeroed(memory, int64_t{w} * h);
  Buffer<Point> stack = Buffer<Point>::allocate(memory, int64_t{w} * h);
  if (!marker || !stack) return kErrOutOfMemory;
  auto pixel = [&](int32_t x, int32_t y) -> uint8_t& {
    return mask->data[ptrdiff_t{y + area.top} * mask->pitch + x + area.left];
  };
  auto mark = [&](int32_t x, int32_t y) -> uint8_t& { return marker[ptrdiff_t{y} * w + x]; };
  for (int32_t sy = 0; sy < h; ++sy) {
    for (int32_t sx = 0; sx < w; ++sx) {
      if (pixel(sx, sy) == 0 || mark(sx, sy) != 0) continue;
      int64_t sum = 0;
      Rect box = {sx, sy, sx, sy};
      int32_t top = 0;
      stack[top++] = {sx, sy};
      mark(sx, sy) = kInRegion;
      while (top > 0) {
        const Point p = stack[--top];
        sum += pixel(p.x, p.y);
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
               std::max(box.bottom, p.y)};
        const Point next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const Point& n : next) {
          if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || top + 3 > stack.size()) continue;
          if (pixel(n.x, n.y) == 0 || mark(n.x, n.y) != 0) continue;
          mark(n.x, n.y) = kInRegion;
          stack[top++] = n;
        }
      }
      for (int32_t y = box.top; y <= box.bottom; ++y) {
        for (int32_t x = box.left; x <= box.right; ++x) {
          if (mark(x, y) == kInRegion && sum < kSmallAreaSum) pixel(x, y) = 0;
          mark(x, y) = kScanned;
        }
      }
    }
  }
  return kOk;
}

int32_t plain_move_face_mask(MemHandle memory, const Mask* skin, Mask* face, const Rect* rect) {
  if (skin == nullptr || face == nullptr || rect == nullptr || skin->data == nullptr ||
      face->data == nullptr) {
    return kErrInvalidParam;
  }
  if (face->width != skin->width || face->height != skin->height) return kErrSizeMismatch;
  const int32_t w = skin->width;
  const int32_t h = skin->height;
  const int32_t half_w = rect->width() / 2;
  const int32_t half_h = rect->height() / 2;
  const int32_t cx = (rect->right + rect->left) / 2;
  const int32_t cy = (rect->bottom + rect->top) / 2;
  Mask work{};
  if (int32_t result = PL31MaskCreate(memory, &work, w, h)) return result;
  PL31MaskCpy(skin, &work);
  const int64_t radius = 2 * square<int64_t>(std::max(half_w, half_h));
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = work.data + ptrdiff_t{y} * work.pitch;
    for (int32_t x = 0; x < w; ++x) {
      if (row[x] <= 14 || square<int64_t>(x - cx) + square<int64_t>(y - cy) > radius) row[x] = 0;
    }
  }
  PL31MaskSet(face, 0);
  face->valid = {cx, cy, cx, cy};
  const int32_t a = half_w / 2;
  const int32_t b = half_h / 2;
  int32_t result = kOk;
  if (a != 0 && b != 0) {
    const int64_t a2 = square<int64_t>(a);
    const int64_t b2 = square<int64_t>(b);
    const int64_t wx = a2 < b2 ? 256 * b2 / a2 : 256;
    const int64_t wy = a2 < b2 ? 256 : 256 * a2 / b2;
    const int64_t limit = a2 < b2 ? 256 * b2 : 256 * a2;
    const int64_t capacity = int64_t{w} * h / 4;
    Buffer<Point> stack = Buffer<Point>::allocate(memory, std::max<int64_t>(capacity, 1));
    if (!stack) {
      PL31MaskRelease(memory, &work);
      return kErrOutOfMemory;
    }
    const Rect area = intersect(*rect, rect_of_size(w, h));
    for (int32_t y = area.top; y < area.bottom; ++y) {
      for (int32_t x = area.left; x < area.right; ++x) {
        if (wx * square<int64_t>(x - cx) + wy * square<int64_t>(y - cy) >= limit) continue;
        uint8_t* start = work.data + ptrdiff_t{y} * work.pitch + x;
        if (*start == 0 || face->data[ptrdiff_t{y} * face->pitch + x] != 0) continue;
        Rect box = {x, y, x + 1, y + 1};
        {
          int64_t top = 0;
          stack[top++] = {x, y};
          face->data[ptrdiff_t{y} * face->pitch + x] = *start;
          *start = 0;
          while (top > 0) {
            const Point p = stack[--top];
            box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1),
                   std::max(box.bottom, p.y + 1)};
            const Point next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
            for (const Point& n : next) {
              if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || top >= capacity - 4) continue;
              uint8_t* value = work.data + ptrdiff_t{n.y} * work.pitch + n.x;
              if (*value == 0) continue;
              face->data[ptrdiff_t{n.y} * face->pitch + n.x] = *value;
              *value = 0;
              stack[top++] = n;
            }
          }
        }
        PL31RectUnion(&face->valid, &face->valid, &box);
      }
    }
    face->valid = intersect(face->valid, rect_of_size(w, h));
    if (face->valid.empty()) result = kSkinMaskTooCoarse;
  }
  PL31MaskRelease(memory, &work);
  return result;
}

int32_t plain_grow_skin_mask(MemHandle memory, const SkinImage* crop, Mask* mask, SeedList* seeds,
                             const Point16* centre, int32_t a, int32_t b) {
  if (seeds == nullptr || seeds->count <= 0) return kSkinNoSkin;
  if (crop == nullptr || mask == nullptr) return kErrInvalidParam;
  const int32_t w = mask->width;
  const int32_t h = mask->height;
  const int64_t capacity = int64_t{w} * h;
  Buffer<Point16> stack = Buffer<Point16>::allocate(memory, capacity);
  if (!stack) return kErrOutOfMemory;
  Buffer<uint8_t> visited = Buffer<uint8_t>::zeroed(memory, capacity);
  if (!visited) return kErrOutOfMemory;
  int64_t wx = 0, wy = 0, limit = 0;
  if (centre != nullptr) {
    if (a <= 0 || b <= 0) return kOk;
    if (b < a) {
      wx = 64;
      wy = int64_t{64} * a / b;
      limit = int64_t{64} * a;
    } else {
      wy = 64;
      wx = int64_t{64} * b / a;
      limit = int64_t{64} * b;
    }
  }
  int32_t previous_visits = 2;
  for (int32_t s = 0; s < seeds->count; ++s) {
    if (previous_visits > 1) std::memset(visited.data(), 0, static_cast<size_t>(capacity));
    previous_visits = 0;
    const uint32_t colour = seeds->colours[s];
    const int32_t ys = (colour >> 16) & 0xFF;
    const int32_t us = (colour >> 8) & 0xFF;
    const int32_t vs = colour & 0xFF;
    int64_t top = 0;
    const Point16 start = seeds->points[s];
    if (start.x < 0 || start.y < 0 || start.x >= w || start.y >= h) continue;
    stack[top++] = start;
    while (top > 0) {
      const Point16 p = stack[--top];
      uint8_t& seen = visited[ptrdiff_t{p.y} * w + p.x];
      if (seen != 0) continue;
      seen = 1;
      ++previous_visits;
      uint8_t& m = mask->data[ptrdiff_t{p.y} * mask->pitch + p.x];
      if (m > kSettledMask) continue;
      if (centre != nullptr &&
          wx * square<int64_t>(p.x - centre->x) + wy * square<int64_t>(p.y - centre->y) >= limit) {
        continue;
      }
      const uint32_t here = PL31ImgGetPixel(crop, p.x, p.y);
      const int32_t dy = static_cast<int32_t>((here >> 16) & 0xFF) - ys;
      const int32_t du = static_cast<int32_t>((here >> 8) & 0xFF) - us;
      const int32_t dv = static_cast<int32_t>(here & 0xFF) - vs;
      const int32_t u = 255 - 4 * dv * dv - ((dy * dy) >> 5) - 2 * du * du;
      if (u <= 63 || u < m) continue;
      m = static_cast<uint8_t>(u);
      const Point16 next[4] = {{p.x, static_cast<int16_t>(p.y + 1)},
                               {static_cast<int16_t>(p.x - 1), p.y},
                               {static_cast<int16_t>(p.x + 1), p.y},
                               {p.x, static_cast<int16_t>(p.y - 1)}};
      for (const Point16& n : next) {
        if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || top >= capacity - 4) continue;
        if (visited[ptrdiff_t{n.y} * w + n.x] == 0) stack[top++] = n;
      }
    }
  }
  return kOk;
}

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

TEST(SkinRegionFills, SmallAreaRemovalMatchesItsPlainBody) {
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
    ASSERT_EQ(plain_remove_small_areas(nullptr, &expected.mask), kOk);
    ASSERT_EQ(PL31RemoveSmallAreaMask(nullptr, &mask.mask), kOk);
    ASSERT_EQ(mask.bytes, expected.bytes) << trial << ": " << width << "x" << height;
  }
}

TEST(SkinRegionFills, FaceMaskMoveMatchesItsPlainBody) {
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
    const int32_t want = plain_move_face_mask(nullptr, &skin.mask, &expected.mask, &rect);
    ASSERT_EQ(PL31MoveFaceMask(nullptr, &skin.mask, &face.mask, &rect), want) << trial;
    ASSERT_EQ(face.bytes, expected.bytes) << trial << ": " << width << "x" << height;
    ASSERT_EQ(face.mask.valid, expected.mask.valid) << trial;
  }
}

TEST(SkinRegionFills, SeededGrowthMatchesItsPlainBody) {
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
    const int32_t want = plain_grow_skin_mask(nullptr, &crop, &expected.mask, &seeds,
                                              ellipse ? &centre : nullptr, a, b);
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
