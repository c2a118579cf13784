// Replacement, the pixel-stack seed fills and the makeup engine's callbacks.
#include "base/mask/fill.h"

#include <algorithm>

#include "base/mask/pixel_rule.h"
#include "base/mask/seed_fill.h"

namespace quarnel {
namespace {

// Rewrites the mask pixels that a test and key choose with what a value callback gives, by plain
// scan or by connectivity. replace() visits an area once in raster order and serves the two
// whole-area fills. The seed fills hand a SeedWalk to shared templates, which supply the stack and
// the visit callback, while the walk sets the order and the bounds. The small functions at the end
// take two integers each and serve as tests, value callbacks and combine operations.
template <typename NewValue>
int32_t replace(ByteView area, const PixelMatch& matches, const NewValue& value_of) {
  int32_t count = 0;
  for (int y = 0; y < area.height; ++y) {
    uint8_t* row = area.row(y);
    for (int x = 0; x < area.width; ++x) {
      if (!matches(row[x])) continue;
      // The old pixel feeds the callback, and the scan never returns to it, so a new value that
      // matches again is not replaced twice.
      row[x] = value_of(row[x]);
      ++count;
    }
  }
  return count;
}

// The seed fills' walk by base's stack fill, whose left-first order pushes left into the taken
// slot, and whose default spare of 4 expands a point only while its slot lies below capacity - 4.
struct SeedWalk {
  template <typename Visit>
  void operator()(StackPoint<int16_t>* stack, int64_t capacity, Point seed, int width, int height,
                  Visit&& visit) const {
    const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
    // The count of pushes is not the count of pixels written, which visit keeps.
    (void)stack_fill(stack, capacity, seed.x, seed.y, visit, inside, FillOrder::kLeftFirst);
  }
};

}  // namespace

int32_t PL31MaskFill(const Mask* mask, PixelTest test, int32_t key, PixelValue value_of,
                     int32_t value) {
  // An empty rectangle answers 0 before any crop is made from it.
  if (mask->valid.empty()) return 0;
  return replace(view_of(*mask).crop(mask->valid), {test, key}, SkinValue{value_of, value});
}

void PL31MaskFill_Spec(const Mask* mask, int32_t from, int32_t to) {
  // With no callbacks given, `from` travels as the key and `to` as the value; the count is
  // dropped.
  PL31MaskFill(mask, nullptr, from, nullptr, to);
}

int32_t qfmMaskFill(const MakeupMask* mask, int32_t, PixelTest test, int32_t key,
                    MakeupPixelValue value_of, int32_t value) {
  return replace(view_of(*mask), {test, key}, MakeupValue{value_of, value});
}

int32_t PL31MaskFillBySeed(MemHandle memory, Mask* mask, int32_t x, int32_t y, PixelTest test,
                           int32_t key, PixelValue value_of, int32_t value) {
  return mask_fill_by_seed_with(SeedWalk{}, memory, mask, x, y, test, key, value_of, value);
}

int32_t qfmMaskFillBySeedEx(MemHandle memory, const MakeupMask* source,
                            const MakeupMask* destination, Rect* box, const MakeupMask* limit,
                            int32_t x, int32_t y, PixelTest test, int32_t key,
                            MakeupPixelValue value_of, int32_t value) {
  return makeup_fill_by_seed_with(SeedWalk{}, memory, source, destination, box, limit, x, y, test,
                                  key, value_of, value);
}

int32_t fill_by_seed_within(MemHandle memory, const MakeupMask* source,
                            const MakeupMask* destination, Rect* box, const MakeupMask* limit,
                            int32_t x, int32_t y, PixelTest test, int32_t key,
                            MakeupPixelValue value_of, int32_t value, int32_t* written) {
  // The count alone cannot tell a fill of no pixels from a stack that was not had, so the template
  // reports the allocation through this flag.
  bool allocated = false;
  *written = makeup_fill_by_seed_with(SeedWalk{}, memory, source, destination, box, limit, x, y,
                                      test, key, value_of, value, &allocated);
  return allocated ? kOk : kErrOutOfMemory;
}

int32_t qfmfunIsLess(int32_t a, int32_t b) { return a < b; }
int32_t qfmfunIsMore(int32_t a, int32_t b) { return a > b; }
int32_t qfmfunIsEqual(int32_t a, int32_t b) { return a == b; }
int32_t qfmfunSetSrc(int32_t a, int32_t) { return a; }
// Stops at zero: 9 and 5 give 4, but 5 and 9 give 0.
int32_t qfmfunSub(int32_t a, int32_t b) { return a > b ? a - b : 0; }
int32_t qfmfunMax(int32_t a, int32_t b) { return std::max(a, b); }
int32_t qfmfunMin(int32_t a, int32_t b) { return std::min(a, b); }

int32_t qfmfunMinColor(int32_t a, int32_t b) {
  int32_t least = 0;
  // The shift binds before the mask. 0x102030 with 0x201040 gives 0x101030; bits 24 and up come
  // out zero.
  for (int shift : {0, 8, 16}) least |= std::min(a >> shift & 255, b >> shift & 255) << shift;
  return least;
}

}  // namespace quarnel
