// Replacement, the pixel-stack seed fills and the makeup engine's callbacks.
#include "base/mask/fill.h"

#include <algorithm>

#include "base/mask/pixel_rule.h"
#include "base/mask/stack_fill.h"

namespace quarnel {
namespace {

template <typename NewValue>
int32_t replace(ByteView area, const PixelMatch& matches, const NewValue& value_of) {
  int32_t count = 0;
  for (int y = 0; y < area.height; ++y) {
    uint8_t* row = area.row(y);
    for (int x = 0; x < area.width; ++x) {
      if (!matches(row[x])) continue;
      row[x] = value_of(row[x]);
      ++count;
    }
  }
  return count;
}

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

// 4-connected from the seed by base's stack fill: a written pixel pushes all its neighbours in the
// area, left into the slot it was taken from, then right, up and down. A seed outside the area
// fills nothing, as one that does not match.
template <typename NewValue>
FillResult stack_fill(MemHandle memory, const StackFill& fill, Point seed,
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
  const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
  stack_fill(stack.data(), fill.capacity, seed.x, seed.y, visit, inside, FillOrder::kLeftFirst);
  return result;
}

}  // namespace

int32_t PL31MaskFill(const Mask* mask, PixelTest test, int32_t key, PixelValue value_of,
                     int32_t value) {
  if (mask->valid.empty()) return 0;
  return replace(view_of(*mask).crop(mask->valid), {test, key}, SkinValue{value_of, value});
}

void PL31MaskFill_Spec(const Mask* mask, int32_t from, int32_t to) {
  PL31MaskFill(mask, nullptr, from, nullptr, to);
}

int32_t qfmMaskFill(const MakeupMask* mask, int32_t, PixelTest test, int32_t key,
                    MakeupPixelValue value_of, int32_t value) {
  return replace(view_of(*mask), {test, key}, MakeupValue{value_of, value});
}

int32_t PL31MaskFillBySeed(MemHandle memory, Mask* mask, int32_t x, int32_t y, PixelTest test,
                           int32_t key, PixelValue value_of, int32_t value) {
  const Rect rect = mask->valid;
  const ByteView inside = view_of(*mask).crop(rect);
  const StackFill fill{inside, inside, nullptr, area(rect)};
  const Point seed{x - rect.left, y - rect.top};
  const FillResult result = stack_fill(memory, fill, seed, {test, key}, SkinValue{value_of, value});
  const Rect box = result.allocated ? result.extremes : Rect{};
  mask->valid = {rect.left + box.left, rect.top + box.top,
                 std::min(rect.left + box.right + 1, mask->width),
                 std::min(rect.top + box.bottom + 1, mask->height)};
  return result.count;
}

int32_t qfmMaskFillBySeedEx(MemHandle memory, const MakeupMask* source,
                            const MakeupMask* destination, Rect* box, const MakeupMask* limit,
                            int32_t x, int32_t y, PixelTest test, int32_t key,
                            MakeupPixelValue value_of, int32_t value) {
  int32_t written = 0;
  // Without its stack the fill answers 0, as when it reaches nothing.
  (void)fill_by_seed_within(memory, source, destination, box, limit, x, y, test, key, value_of,
                            value, &written);
  return written;
}

int32_t fill_by_seed_within(MemHandle memory, const MakeupMask* source,
                            const MakeupMask* destination, Rect* box, const MakeupMask* limit,
                            int32_t x, int32_t y, PixelTest test, int32_t key,
                            MakeupPixelValue value_of, int32_t value, int32_t* written) {
  const ConstByteView limit_view = limit ? view_of(*limit) : ConstByteView{};
  const StackFill fill{view_of(*source), view_of(*destination), limit ? &limit_view : nullptr,
                       4 * int64_t{source->width} * source->height};
  const FillResult result =
      stack_fill(memory, fill, {x, y}, {test, key}, MakeupValue{value_of, value});
  if (box) *box = result.extremes;
  *written = result.count;
  return result.allocated ? kOk : kErrOutOfMemory;
}

int32_t qfmfunIsLess(int32_t a, int32_t b) { return a < b; }
int32_t qfmfunIsMore(int32_t a, int32_t b) { return a > b; }
int32_t qfmfunIsEqual(int32_t a, int32_t b) { return a == b; }
int32_t qfmfunSetSrc(int32_t a, int32_t) { return a; }
int32_t qfmfunSub(int32_t a, int32_t b) { return a > b ? a - b : 0; }
int32_t qfmfunMax(int32_t a, int32_t b) { return std::max(a, b); }
int32_t qfmfunMin(int32_t a, int32_t b) { return std::min(a, b); }

int32_t qfmfunMinColor(int32_t a, int32_t b) {
  int32_t least = 0;
  for (int shift : {0, 8, 16}) least |= std::min(a >> shift & 255, b >> shift & 255) << shift;
  return least;
}

}  // namespace quarnel
