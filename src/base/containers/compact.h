// Compaction of slot arrays that keep their entries in parallel fields.
#pragma once

#include <cstdint>

namespace quarnel {

// Fills every free slot, first to last, with the last kept slot behind it: `move(from, to)` copies
// slot `from` into `to` and frees `from`. The kept slots end up first; gives how many there are.
template <typename Kept, typename Move>
int32_t compact_slots(int32_t slots, Kept kept, Move move) {
  int32_t count = 0;
  for (int32_t i = 0; i < slots; ++i) {
    if (kept(i)) {
      ++count;
      continue;
    }
    int32_t from = slots - 1;
    while (from > i && !kept(from)) --from;
    if (from <= i) continue;
    move(from, i);
    ++count;
  }
  return count;
}

}  // namespace quarnel
