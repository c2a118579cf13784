// The bright-hole fill of shine removal, written over the 4-connected fill it is given.
//
// The fill is called as fill(stack, capacity, width, x, y, visit, wanted): from (x, y), over
// `stack` of `capacity` indices y * width + x, it takes points from the top, asks `visit` of each
// and pushes the neighbours that `wanted` accepts. `wanted` marks what it accepts, so every point
// is pushed once and a stack of the rectangle's area never fills; which piece a point joins then
// does not depend on the fill's order. Taking the fill as a parameter lets a test run the same
// hole logic over a plain loop.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/mask/mask.h"
#include "skin/soften/antishine.h"

namespace quarnel {

// What PL31FillBrightHole does (antishine.h), over the given fill.
template <typename Fill>
int32_t fill_bright_holes(MemHandle memory, Mask* mask, const LumaPlane* luma, int32_t label,
                          int32_t threshold, Fill&& fill) {
  const auto at = [mask](int32_t x, int32_t y) -> uint8_t& {
    return mask->data[ptrdiff_t{y} * mask->pitch + x];
  };
  const auto luma_at = [luma](int32_t x, int32_t y) -> int32_t {
    return luma->data[ptrdiff_t{y} * luma->step * luma->pitch + ptrdiff_t{x} * luma->step];
  };
  const Rect r = mask->valid;
  const int32_t w = r.width(), h = r.height();
  if (w <= 0 || h <= 0) return kOk;
  const int64_t area = int64_t{w} * h;
  Buffer<int32_t> seen = Buffer<int32_t>::zeroed(memory, area);
  Buffer<int32_t> stack = Buffer<int32_t>::allocate(memory, area);
  Buffer<int32_t> piece = Buffer<int32_t>::allocate(memory, area);
  if (!seen || !stack || !piece) return kErrOutOfMemory;
  for (int64_t start = 0; start < area; ++start) {
    const int32_t sx = r.left + static_cast<int32_t>(start % w);
    const int32_t sy = r.top + static_cast<int32_t>(start / w);
    if (seen[start] != 0 || at(sx, sy) == label) continue;
    int64_t count = 0;
    bool touches_edge = false;
    seen[start] = 1;
    auto visit = [&](int32_t x, int32_t y) {
      piece[count++] = y * w + x;
      touches_edge = touches_edge || x == 0 || y == 0 || x == w - 1 || y == h - 1;
      return true;
    };
    auto wanted = [&](int32_t x, int32_t y) {
      if (x < 0 || y < 0 || x >= w || y >= h) return false;
      const int32_t next = y * w + x;
      if (seen[next] != 0 || at(r.left + x, r.top + y) == label) return false;
      seen[next] = 1;
      return true;
    };
    fill(stack.data(), area, w, sx - r.left, sy - r.top, visit, wanted);
    if (touches_edge || count * 16 > area) continue;
    for (int64_t i = 0; i < count; ++i) {
      const int32_t x = r.left + piece[i] % w, y = r.top + piece[i] / w;
      uint8_t& value = at(x, y);
      if (luma_at(x, y) > threshold && (value == 0 || value > 63)) {
        value = static_cast<uint8_t>(label);
      }
    }
  }
  return kOk;
}

}  // namespace quarnel
