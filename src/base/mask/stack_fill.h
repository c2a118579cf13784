// The one 4-connected flood fill: an explicit stack of points, taken from the top.
//
// The taken entry's slot receives its first neighbour, so the walk goes the order's first way
// first. `visit` decides whether a taken point belongs (and marks it); `wanted` decides whether a
// neighbour is put on the stack at all, and must refuse points outside the caller's area. It is
// asked only about the neighbours of the point last visited. A point is expanded only while the
// slot it was taken from lies below capacity - spare: a spare of 3 lets its four pushes reach the
// last slot, the usual 4 keeps one slot free. A full stack leaves the fill incomplete, and where it
// stops depends on the order and the spare. The result is the number of entries ever put on the
// stack, the seed included: a pixel reached from two sides before it is taken counts twice, which
// the region filters that use this count rely on.
#pragma once

#include <cstdint>

namespace quarnel {

template <typename P>
struct StackPoint {
  P x;
  P y;
};

// The order in which a taken point's neighbours are pushed; the first is taken next.
enum class FillOrder : uint8_t {
  kBelowFirst,  // Below, left, right, above.
  kLeftFirst,   // Left, right, above, below.
};

struct FillStep {
  int8_t dx;
  int8_t dy;
};
inline constexpr FillStep kBelowFirstSteps[4] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}};
inline constexpr FillStep kLeftFirstSteps[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

template <typename P, typename Visit, typename Wanted>
int64_t stack_fill(StackPoint<P>* stack, int64_t capacity, int32_t x, int32_t y, Visit&& visit,
                   Wanted&& wanted, FillOrder order = FillOrder::kBelowFirst, int32_t spare = 4) {
  if (capacity < 1) return 0;
  const FillStep* steps = order == FillOrder::kBelowFirst ? kBelowFirstSteps : kLeftFirstSteps;
  int64_t top = 0;
  int64_t pushed = 1;
  stack[0] = {static_cast<P>(x), static_cast<P>(y)};
  while (top >= 0) {
    const int64_t index = top--;
    const int32_t px = stack[index].x;
    const int32_t py = stack[index].y;
    if (!visit(px, py) || index >= capacity - spare) continue;
    for (int k = 0; k < 4; ++k) {
      const int32_t nx = px + steps[k].dx, ny = py + steps[k].dy;
      if (!wanted(nx, ny)) continue;
      stack[++top] = {static_cast<P>(nx), static_cast<P>(ny)};
      ++pushed;
    }
  }
  return pushed;
}

}  // namespace quarnel
