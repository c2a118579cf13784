// Compaction of slot arrays that keep their entries in parallel fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>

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

// Copies slot `from` of every parallel field into slot `to`; a field whose entries are arrays (a
// row of history) is copied element by element.
template <typename... Fields>
void copy_slot(int32_t from, int32_t to, Fields*... fields) {
  const auto copy_entry = [](const auto& source, auto& destination) {
    if constexpr (std::is_array_v<std::remove_reference_t<decltype(source)>>) {
      std::copy(std::begin(source), std::end(source), std::begin(destination));
    } else {
      destination = source;
    }
  };
  (copy_entry(fields[from], fields[to]), ...);
}

// Gives slot `at` of every field its zero value.
template <typename... Fields>
void clear_slot(int32_t at, Fields*... fields) {
  ((fields[at] = Fields{}), ...);
}

}  // namespace quarnel
