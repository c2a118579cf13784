// What both cascade loaders take first: the record with its table's header words (stages, window
// width and height), the block of its window areas and its stages, zeroed. No table, no scale, a
// stage count below 1 or other than the parent's, or a block that cannot be had leaves the head
// incomplete, and what it took goes with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "base/containers/qf_held.h"
#include "base/numeric.h"

namespace quarnel {

// The loaders walk a table whose size they are not told with this limit, which no table reaches.
inline constexpr int64_t kUnsizedTable = int64_t{1} << 40;
// The bound of a loader's shared block; a table that asks for more is refused.
inline constexpr int64_t kLargestCascadeBlock = int64_t{1} << 30;

template <typename Cascade, typename Stage>
struct CascadeHead {
  QfAllocation<Cascade> record;
  QfAllocation<int32_t> areas;
  QfAllocation<Stage> stages;

  explicit operator bool() const { return record && areas && stages; }

  // The record, which now holds its blocks: its release call gives them back.
  [[nodiscard]] Cascade* release() {
    static_cast<void>(areas.release());
    static_cast<void>(stages.release());
    return record.release();
  }
};

template <typename Cascade, typename Stage>
CascadeHead<Cascade, Stage> cascade_head(MemHandle memory, const Cascade* parent,
                                         const uint8_t* table, int32_t scale_count) {
  CascadeHead<Cascade, Stage> head;
  if (!table || scale_count < 1) return head;
  head.record = qf_allocation<Cascade>(memory, sizeof(Cascade));
  if (!head.record) return head;
  Cascade* cascade = head.record.get();
  std::memset(static_cast<void*>(cascade), 0, sizeof(Cascade));
  cascade->stage_count = load<int32_t>(table + 4);
  cascade->scale_count = scale_count;
  cascade->window_width = load<int32_t>(table + 8);
  cascade->window_height = load<int32_t>(table + 12);
  if (cascade->stage_count < 1 || (parent && parent->stage_count != cascade->stage_count))
    return head;
  // Room for two words a scale, of which the areas take one.
  head.areas = qf_allocation<int32_t>(memory, 8 * static_cast<uint32_t>(scale_count));
  head.stages =
      qf_allocation<Stage>(memory, sizeof(Stage) * static_cast<uint32_t>(cascade->stage_count));
  if (!head.areas || !head.stages) return head;
  cascade->window_areas = head.areas.get();
  cascade->stages = head.stages.get();
  std::memset(static_cast<void*>(cascade->stages), 0, sizeof(Stage) * cascade->stage_count);
  return head;
}

}  // namespace quarnel
