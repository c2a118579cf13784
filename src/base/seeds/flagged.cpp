// Regions of flagged masks, one a call, and the clearing of their flags.
#include <algorithm>

#include "base/mask/stack_fill.h"
#include "base/resize/resize.h"
#include "base/seeds/seeds.h"

namespace quarnel {
namespace {

constexpr uint8_t kVisited = 1;
// How far the fill and the clearing may reach beyond the valid rectangle.
constexpr int kReach = 4;

bool unvisited(uint8_t pixel) { return pixel != 0 && (pixel & kVisited) == 0; }

}  // namespace

int32_t PL31CatchEachConnectedMask(MemHandle memory, Mask* flagged, Mask* region,
                                   int32_t* start_row, int32_t* sum) {
  const int64_t capacity = (int64_t{flagged->width} + 8) * (flagged->height + 8);
  auto stack = Buffer<StackPoint<int16_t>>::allocate(memory, capacity);
  if (!stack) return 0;
  const ByteView pixels = view_of(*flagged);
  const Rect valid = flagged->valid;
  Point seed{-1, -1};
  for (int y = *start_row; y < valid.bottom && seed.y < 0; ++y) {
    for (int x = valid.left; x < valid.right; ++x) {
      if (unvisited(pixels.at(x, y))) {
        seed = {x, y};
        break;
      }
    }
  }
  if (seed.y < 0) return 0;

  PL31MaskSet(region, 0);
  const ByteView copy = view_of(*region);
  const Rect reach = intersect(inflate(valid, kReach, kReach), pixels.bounds());
  Rect extremes{seed.x, seed.y, seed.x, seed.y};
  int32_t count = 0, total = 0;
  // The fill stops at each side of the reach only when it moves towards that side: a seed found
  // above the reach still fills down and across. `from` is the point whose neighbours are asked
  // about, the last one visited.
  Point from = seed;
  const auto visit = [&](int x, int y) {
    uint8_t& pixel = pixels.at(x, y);
    if (!unvisited(pixel)) return false;
    copy.at(x, y) = pixel;
    total += pixel;
    pixel |= kVisited;
    extremes = unite(extremes, {x, y, x, y});
    ++count;
    from = {x, y};
    return true;
  };
  const auto wanted = [&](int x, int y) {
    const bool inside = y > from.y   ? y < reach.bottom
                        : y < from.y ? y >= reach.top
                        : x < from.x ? x >= reach.left
                                     : x < reach.right;
    return inside && unvisited(pixels.at(x, y));
  };
  stack_fill(stack.data(), capacity, seed.x, seed.y, visit, wanted, FillOrder::kBelowFirst);
  region->valid = {std::max(extremes.left, valid.left), std::max(extremes.top, valid.top),
                   std::min(extremes.right + 1, valid.right),
                   std::min(extremes.bottom + 1, valid.bottom)};
  if (sum) *sum = total;
  *start_row = seed.y;
  return count;
}

void PL31ClearMaskFlag(const Mask* mask) {
  if (mask->valid.empty()) return;
  const Rect area =
      intersect(inflate(mask->valid, kReach, kReach), rect_of_size(mask->width, mask->height));
  const ByteView pixels = view_of(*mask).crop(area);
  for (int y = 0; y < pixels.height; ++y) {
    uint8_t* __restrict row = pixels.row(y);
    for (int x = 0; x < pixels.width; ++x) row[x] &= static_cast<uint8_t>(~kVisited);
  }
}

int32_t PL31SmoothMask(MemHandle memory, const Mask* source, Mask* destination, int32_t window) {
  // Dropped on purpose: a destination of another size is smoothed as it stands.
  if (source != destination) (void)PL31MaskCpy(source, destination);
  Rect& area = destination->valid;
  area = inflate(area, window / 2, window / 2);
  PL31RectTrim(&area, 0, 0, destination->width, destination->height);
  if (area.empty()) return kOk;
  uint8_t* const corner = view_of(*destination).row(area.top) + area.left;
  return PL31SmoothBlock(memory, corner, destination->pitch, kBlockU8, corner, destination->pitch,
                         kBlockU8, area.width(), area.height(), window);
}

}  // namespace quarnel
