// The pixel-stack seed fills of the mask family: which pixel a fill takes and what it writes, the
// box it reports and the room it has, around a walk over the stack.
//
// A walk is called as walk(stack, capacity, seed, width, height, visit): it starts from the seed,
// takes the entry on top of the stack, asks visit(x, y) whether the pixel is written, and for a
// written one pushes its neighbours inside width x height, left into the slot it was taken from,
// then right, up and down, only while that slot lies below capacity - 4. The library's walk is
// base's stack fill; any walk that takes the same points in the same order fills the same pixels.
#pragma once

#include <algorithm>

#include "base/buffer.h"
#include "base/mask/mask.h"
#include "base/mask/pixel_rule.h"
#include "base/mask/stack_fill.h"

namespace quarnel {

struct StackFill {
  ConstByteView source;
  ByteView destination;
  const ConstByteView* limit;
  int64_t capacity;
};

struct FillResult {
  int32_t count;
  Rect extremes;  // Inclusive, starting at the seed.
  bool allocated;
};

// 4-connected from the seed. A pixel is written when the source matches, the limit (if any) is
// non-zero, and the destination does not hold the new value already. A seed outside the area fills
// nothing, as one that does not match.
template <typename Walk, typename NewValue>
FillResult seed_fill_with(Walk&& walk, MemHandle memory, const StackFill& fill, Point seed,
                          const PixelMatch& matches, const NewValue& value_of) {
  FillResult result{0, {seed.x, seed.y, seed.x, seed.y}, false};
  const int width = fill.destination.width;
  const int height = fill.destination.height;
  if (seed.x < 0 || seed.y < 0 || seed.x >= width || seed.y >= height) {
    result.allocated = true;
    return result;
  }
  // An empty rectangle has no room even for the seed.
  auto stack = Buffer<StackPoint<int16_t>>::allocate(memory, fill.capacity);
  if (!stack || fill.capacity < 1) return result;
  result.allocated = true;
  const auto visit = [&](int x, int y) {
    const uint8_t pixel = fill.source.at(x, y);
    if (!matches(pixel) || (fill.limit && fill.limit->at(x, y) == 0)) return false;
    const uint8_t value = value_of(pixel);
    uint8_t& target = fill.destination.at(x, y);
    if (target == value) return false;
    target = value;
    ++result.count;
    result.extremes = unite(result.extremes, {x, y, x, y});
    return true;
  };
  walk(stack.data(), fill.capacity, seed, width, height, visit);
  return result;
}

// Of PL31MaskFillBySeed: inside the valid rectangle, which becomes the box of the fill (empty when
// the stack cannot be had).
template <typename Walk>
int32_t mask_fill_by_seed_with(Walk&& walk, MemHandle memory, Mask* mask, int32_t x, int32_t y,
                               PixelTest test, int32_t key, PixelValue value_of, int32_t value) {
  const Rect rect = mask->valid;
  const ByteView inside = view_of(*mask).crop(rect);
  const StackFill fill{inside, inside, nullptr, area(rect)};
  const Point seed{x - rect.left, y - rect.top};
  const FillResult result =
      seed_fill_with(walk, memory, fill, seed, {test, key}, SkinValue{value_of, value});
  const Rect box = result.allocated ? result.extremes : Rect{};
  mask->valid = {rect.left + box.left, rect.top + box.top,
                 std::min(rect.left + box.right + 1, mask->width),
                 std::min(rect.top + box.bottom + 1, mask->height)};
  return result.count;
}

// Of qfmMaskFillBySeedEx: over the whole source, with room for four entries a pixel. `allocated`,
// if given, says whether the stack could be had (nothing is written when it could not).
template <typename Walk>
int32_t makeup_fill_by_seed_with(Walk&& walk, MemHandle memory, const MakeupMask* source,
                                 const MakeupMask* destination, Rect* box, const MakeupMask* limit,
                                 int32_t x, int32_t y, PixelTest test, int32_t key,
                                 MakeupPixelValue value_of, int32_t value,
                                 bool* allocated = nullptr) {
  const ConstByteView limit_view = limit ? view_of(*limit) : ConstByteView{};
  const StackFill fill{view_of(*source), view_of(*destination), limit ? &limit_view : nullptr,
                       4 * int64_t{source->width} * source->height};
  const FillResult result =
      seed_fill_with(walk, memory, fill, {x, y}, {test, key}, MakeupValue{value_of, value});
  if (box) *box = result.extremes;
  if (allocated) *allocated = result.allocated;
  return result.count;
}

}  // namespace quarnel
