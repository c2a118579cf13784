// Regions of flagged masks, one a call, and the clearing of their flags.
#include <algorithm>

#include "base/mask/stack_fill.h"
#include "base/resize/resize.h"
#include "base/seeds/flagged_region.h"
#include "base/seeds/seeds.h"

namespace quarnel {
namespace {

// Base's stack fill, taking the neighbours below first. It stops at each side of the reach only
// when it moves towards that side: a seed found above the reach still fills down and across.
// `from` is the point whose neighbours are asked about, the last one visited.
struct FlaggedWalk {
  template <typename Open, typename Visit>
  void operator()(StackPoint<int16_t>* stack, int64_t capacity, Point seed, const Rect& reach,
                  Open&& open, Visit&& visit) const {
    Point from = seed;
    const auto take = [&](int x, int y) {
      if (!visit(x, y)) return false;
      from = {x, y};
      return true;
    };
    const auto wanted = [&](int x, int y) {
      const bool inside = y > from.y   ? y < reach.bottom
                          : y < from.y ? y >= reach.top
                          : x < from.x ? x >= reach.left
                                       : x < reach.right;
      return inside && open(x, y);
    };
    // The count of pushes is not the region's count, which visit keeps.
    (void)stack_fill(stack, capacity, seed.x, seed.y, take, wanted, FillOrder::kBelowFirst);
  }
};

}  // namespace

int32_t PL31CatchEachConnectedMask(MemHandle memory, Mask* flagged, Mask* region,
                                   int32_t* start_row, int32_t* sum) {
  return catch_region_with(FlaggedWalk{}, memory, flagged, region, start_row, sum);
}

void PL31ClearMaskFlag(const Mask* mask) {
  if (mask->valid.empty()) return;
  const Rect area = intersect(inflate(mask->valid, kRegionReach, kRegionReach),
                              rect_of_size(mask->width, mask->height));
  const ByteView pixels = view_of(*mask).crop(area);
  for (int y = 0; y < pixels.height; ++y) {
    uint8_t* __restrict row = pixels.row(y);
    for (int x = 0; x < pixels.width; ++x) row[x] &= static_cast<uint8_t>(~kRegionVisited);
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
