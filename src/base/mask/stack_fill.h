// The one 4-connected flood fill: an explicit stack of points, taken from the top.
//
// The taken entry's slot receives its first neighbour, so the walk goes the order's first way
// first. `visit` decides whether a taken point belongs (and marks it); `wanted` decides whether a
// neighbour is put on the stack at all, and must refuse points outside the caller's area. It is
// asked only about the neighbours of the point last visited. By default a point is expanded only
// while the slot it was taken from lies below capacity - spare: a spare of 3 lets its four pushes
// reach the last slot, the usual 4 keeps one slot free; `FillLimit` names the other bound, on each
// push. A full stack leaves the fill incomplete, and where it stops depends on the order, the limit
// and the spare. The result is the number of entries ever put on the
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

// Where a full stack stops a fill.
struct FillLimit {
  enum class Kind : uint8_t {
    kPerPoint,  // A taken point is expanded only while its slot lies below capacity - spare.
    kPerPush,   // A neighbour is pushed only while fewer than capacity - spare entries wait.
  };
  Kind kind;
  int32_t spare;
};

inline constexpr FillLimit per_point(int32_t spare) { return {FillLimit::Kind::kPerPoint, spare}; }
inline constexpr FillLimit per_push(int32_t spare) { return {FillLimit::Kind::kPerPush, spare}; }

// The stack's entries as the caller's points: any record with x and y.
template <typename E>
struct PointEntries {
  E* data;
  void put(int64_t slot, int32_t x, int32_t y) const {
    data[slot] = {static_cast<decltype(E::x)>(x), static_cast<decltype(E::y)>(y)};
  }
  int32_t x(int64_t slot) const { return data[slot].x; }
  int32_t y(int64_t slot) const { return data[slot].y; }
};

// The stack's entries as indices y * width + x into the caller's area.
struct IndexEntries {
  int32_t* data;
  int32_t width;
  void put(int64_t slot, int32_t x, int32_t y) const { data[slot] = y * width + x; }
  int32_t x(int64_t slot) const { return data[slot] % width; }
  int32_t y(int64_t slot) const { return data[slot] / width; }
};

// The fill over any entries and limit. A fill that marks a pixel as it pushes it does so in
// `wanted`, marks the seed itself before the call, and lets `visit` answer true: every point is
// then on the stack at most once, and under kPerPush a full stack drops the neighbours that find
// no room, unmarked.
// Answers how many points were pushed, which a caller that counts in `visit` may drop.
template <typename Entries, typename Visit, typename Wanted>
int64_t stack_fill_with(Entries stack, int64_t capacity, int32_t x, int32_t y, Visit&& visit,
                        Wanted&& wanted, FillOrder order, FillLimit limit) {
  if (capacity < 1) return 0;
  const FillStep* steps = order == FillOrder::kBelowFirst ? kBelowFirstSteps : kLeftFirstSteps;
  const bool per_point = limit.kind == FillLimit::Kind::kPerPoint;
  const int64_t room = capacity - limit.spare;
  int64_t top = 0;
  int64_t pushed = 1;
  stack.put(0, x, y);
  while (top >= 0) {
    const int64_t index = top--;
    const int32_t px = stack.x(index);
    const int32_t py = stack.y(index);
    if (!visit(px, py) || (per_point && index >= room)) continue;
    for (int k = 0; k < 4; ++k) {
      if (!per_point && top + 1 >= room) continue;
      const int32_t nx = px + steps[k].dx, ny = py + steps[k].dy;
      if (!wanted(nx, ny)) continue;
      stack.put(++top, nx, ny);
      ++pushed;
    }
  }
  return pushed;
}

template <typename P, typename Visit, typename Wanted>
int64_t stack_fill(StackPoint<P>* stack, int64_t capacity, int32_t x, int32_t y, Visit&& visit,
                   Wanted&& wanted, FillOrder order = FillOrder::kBelowFirst, int32_t spare = 4) {
  return stack_fill_with(PointEntries<StackPoint<P>>{stack}, capacity, x, y, visit, wanted, order,
                         per_point(spare));
}

}  // namespace quarnel
