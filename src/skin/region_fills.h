// The skin masks' region fills: the small-area removal, the face mask's move and the seeded
// growth, each written over the 4-connected fill it is given.
//
// A fill is called as fill(stack, capacity, x, y, visit, wanted). From (x, y) it takes points
// from the top of `stack` (`capacity` entries), asks `visit` of each (false: not expanded) and
// pushes the neighbours that `wanted` accepts while the stack has room; `wanted` refuses points
// outside the mask. The exported calls pass base's stack fill in the order of neighbours and the
// bound that each has always had: a full stack leaves a region incomplete, and where it stops
// depends on both. Taking the fill as a parameter lets a test run the same mask logic over a plain
// loop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/image/image.h"
#include "base/mask/mask.h"
#include "base/numeric.h"
#include "base/seeds/seeds.h"
#include "quarnel/skin.h"
#include "skin/masks.h"

namespace quarnel {

// Clears each 4-connected region of the mask's valid area whose values sum to less than eight
// full pixels. The fill's stack holds one entry per pixel of the area.
template <typename Fill>
int32_t remove_small_areas(MemHandle memory, Mask* mask, Fill&& fill) {
  // A region whose values sum to less than this is cleared.
  constexpr int64_t kSmallAreaSum = 8 * 255;
  // Marks of the scan: in the region being filled, and done.
  constexpr uint8_t kInRegion = 255;
  constexpr uint8_t kScanned = 128;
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
      mark(sx, sy) = kInRegion;
      auto visit = [&](int32_t x, int32_t y) {
        sum += pixel(x, y);
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
        return true;
      };
      auto wanted = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h || pixel(x, y) == 0 || mark(x, y) != 0) {
          return false;
        }
        mark(x, y) = kInRegion;
        return true;
      };
      fill(stack.data(), stack.size(), sx, sy, visit, wanted);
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

// The face's own part of the skin mask: the regions reached from its central ellipse within its
// circle, moved out of a copy of `skin` into `face`. The fill's stack holds a quarter of the
// mask's pixels (at least one entry).
template <typename Fill>
int32_t move_face_mask(MemHandle memory, const Mask* skin, Mask* face, const Rect* rect,
                       Fill&& fill) {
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
  (void)PL31MaskCpy(skin, &work);  // Made at the skin mask's size just above.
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
    const int64_t capacity = std::max<int64_t>(int64_t{w} * h / 4, 1);
    Buffer<Point> stack = Buffer<Point>::allocate(memory, capacity);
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
        face->data[ptrdiff_t{y} * face->pitch + x] = *start;
        *start = 0;
        auto visit = [&](int32_t px, int32_t py) {
          box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px + 1),
                 std::max(box.bottom, py + 1)};
          return true;
        };
        auto wanted = [&](int32_t nx, int32_t ny) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) return false;
          uint8_t* value = work.data + ptrdiff_t{ny} * work.pitch + nx;
          if (*value == 0) return false;
          face->data[ptrdiff_t{ny} * face->pitch + nx] = *value;
          *value = 0;
          return true;
        };
        fill(stack.data(), capacity, x, y, visit, wanted);
        PL31RectUnion(&face->valid, &face->valid, &box);
      }
    }
    face->valid = intersect(face->valid, rect_of_size(w, h));
    if (face->valid.empty()) result = kSkinMaskTooCoarse;
  }
  PL31MaskRelease(memory, &work);
  return result;
}

// Grows the mask from each seed while the crop's colour stays near the seed's, within the ellipse
// of axes a and b about the centre when there is one. The fill's stack holds one entry per pixel
// of the mask.
template <typename Fill>
int32_t grow_skin_mask(MemHandle memory, const SkinImage* crop, Mask* mask, SeedList* seeds,
                       const Point16* centre, int32_t a, int32_t b, Fill&& fill) {
  // Mask values above this are not grown over.
  constexpr int32_t kSettledMask = 219;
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
    const Point16 start = seeds->points[s];
    if (start.x < 0 || start.y < 0 || start.x >= w || start.y >= h) continue;
    // A point is marked when taken, so one reached from two sides waits on the stack twice.
    auto visit = [&](int32_t x, int32_t y) {
      uint8_t& seen = visited[ptrdiff_t{y} * w + x];
      if (seen != 0) return false;
      seen = 1;
      ++previous_visits;
      uint8_t& m = mask->data[ptrdiff_t{y} * mask->pitch + x];
      if (m > kSettledMask) return false;
      if (centre != nullptr &&
          wx * square<int64_t>(x - centre->x) + wy * square<int64_t>(y - centre->y) >= limit) {
        return false;
      }
      const uint32_t here = PL31ImgGetPixel(crop, x, y);
      const int32_t dy = static_cast<int32_t>((here >> 16) & 0xFF) - ys;
      const int32_t du = static_cast<int32_t>((here >> 8) & 0xFF) - us;
      const int32_t dv = static_cast<int32_t>(here & 0xFF) - vs;
      const int32_t u = 255 - 4 * dv * dv - ((dy * dy) >> 5) - 2 * du * du;
      if (u <= 63 || u < m) return false;
      m = static_cast<uint8_t>(u);
      return true;
    };
    auto wanted = [&](int32_t x, int32_t y) {
      return x >= 0 && y >= 0 && x < w && y < h && visited[ptrdiff_t{y} * w + x] == 0;
    };
    fill(stack.data(), capacity, start.x, start.y, visit, wanted);
  }
  return kOk;
}

}  // namespace quarnel
