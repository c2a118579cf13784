// The one flood fill of spot retouching: an explicit stack of points, taken from the top.
//
// The taken entry's slot receives its first neighbour, so the walk goes down first. `visit`
// decides whether a taken point belongs (and marks it); `wanted` decides whether a neighbour is
// put on the stack at all. A point is expanded only while the slot it was taken from lies below
// capacity - 4, so every push stays inside the buffer. The result is the number of entries ever
// put on the stack, the seed included: a pixel reached from two sides before it is taken counts
// twice, which the region filters that use this count rely on.
#pragma once

#include <cstdint>

namespace quarnel {

template <typename P>
struct StackPoint {
  P x;
  P y;
};

// Neighbour order: below, left, right, above.
template <typename P, typename Visit, typename Wanted>
int64_t stack_fill(StackPoint<P>* stack, int64_t capacity, int32_t x, int32_t y, Visit&& visit,
                   Wanted&& wanted) {
  if (capacity < 1) return 0;
  int64_t top = 0;
  int64_t pushed = 1;
  stack[0] = {static_cast<P>(x), static_cast<P>(y)};
  while (top >= 0) {
    const int64_t index = top--;
    const int32_t px = stack[index].x;
    const int32_t py = stack[index].y;
    if (!visit(px, py) || index >= capacity - 4) continue;
    const int32_t nx[4] = {px, px - 1, px + 1, px};
    const int32_t ny[4] = {py + 1, py, py, py - 1};
    for (int k = 0; k < 4; ++k) {
      if (!wanted(nx[k], ny[k])) continue;
      stack[++top] = {static_cast<P>(nx[k]), static_cast<P>(ny[k])};
      ++pushed;
    }
  }
  return pushed;
}

}  // namespace quarnel
