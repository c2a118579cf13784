// Freeing the detector's blocks by value through the memory layer.
#pragma once

#include <cstdint>

#include "base/containers/qf_memory.h"

namespace quarnel {

// Frees `block` (null is allowed) with the handle it came from.
inline void free_block(MemHandle memory, void* block) { qf_free(&block, memory); }

// As free_block, but keeps a block that lies inside the caller's buffer [region, region + bytes).
inline void free_outside(MemHandle memory, void* block, const void* region, int32_t bytes) {
  const auto at = reinterpret_cast<uintptr_t>(block), start = reinterpret_cast<uintptr_t>(region);
  if (region && at >= start && at - start < static_cast<uintptr_t>(bytes)) return;
  free_block(memory, block);
}

}  // namespace quarnel
