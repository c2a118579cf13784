// The region step of PL31CatchEachConnectedMask around a walk over its stack: where the next
// region starts, what a taken pixel is copied, flagged and counted as, and the box and sum that
// the region reports.
//
// A walk is called as walk(stack, capacity, seed, reach, open, visit): it starts from the seed,
// takes the entry on top of the stack and calls visit(x, y), which takes the pixel when it is still
// open; from a taken pixel it pushes the open neighbours below, left, right and above, in that
// order, the last pushed taken first, each only while it keeps inside `reach` on the side it moves
// towards, and only while the taken slot lies below capacity - 4. The library's walk is base's
// stack fill; any walk that takes the same points in the same order catches the same region.
#pragma once

#include <algorithm>

#include "base/buffer.h"
#include "base/mask/mask.h"
#include "base/mask/stack_fill.h"
#include "base/seeds/seeds.h"

namespace quarnel {

inline constexpr uint8_t kRegionVisited = 1;
// How far the fill and the clearing may reach beyond the valid rectangle.
inline constexpr int kRegionReach = 4;

template <typename Walk>
int32_t catch_region_with(Walk&& walk, MemHandle memory, Mask* flagged, Mask* region,
                          int32_t* start_row, int32_t* sum) {
  const int64_t capacity = (int64_t{flagged->width} + 8) * (flagged->height + 8);
  auto stack = Buffer<StackPoint<int16_t>>::allocate(memory, capacity);
  if (!stack) return 0;
  const ByteView pixels = view_of(*flagged);
  const Rect valid = flagged->valid;
  const auto open = [&](int x, int y) {
    const uint8_t pixel = pixels.at(x, y);
    return pixel != 0 && (pixel & kRegionVisited) == 0;
  };
  Point seed{-1, -1};
  for (int y = *start_row; y < valid.bottom && seed.y < 0; ++y) {
    for (int x = valid.left; x < valid.right; ++x) {
      if (open(x, y)) {
        seed = {x, y};
        break;
      }
    }
  }
  if (seed.y < 0) return 0;

  PL31MaskSet(region, 0);
  const ByteView copy = view_of(*region);
  const Rect reach = intersect(inflate(valid, kRegionReach, kRegionReach), pixels.bounds());
  Rect extremes{seed.x, seed.y, seed.x, seed.y};
  int32_t count = 0, total = 0;
  const auto visit = [&](int x, int y) {
    if (!open(x, y)) return false;
    uint8_t& pixel = pixels.at(x, y);
    copy.at(x, y) = pixel;
    total += pixel;
    pixel |= kRegionVisited;
    extremes = unite(extremes, {x, y, x, y});
    ++count;
    return true;
  };
  walk(stack.data(), capacity, seed, reach, open, visit);
  region->valid = {std::max(extremes.left, valid.left), std::max(extremes.top, valid.top),
                   std::min(extremes.right + 1, valid.right),
                   std::min(extremes.bottom + 1, valid.bottom)};
  if (sum) *sum = total;
  *start_row = seed.y;
  return count;
}

}  // namespace quarnel
