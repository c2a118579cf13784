#include "base/buffer.h"

#include <algorithm>
#include <limits>

#include "base/memory/pool.h"

namespace quarnel {
namespace {

// The heap aligns for any type. A pool block that is not aligned enough is over-allocated
// instead, and the byte before the aligned address says how far that lies from the block's start.
bool needs_shift(MemHandle memory, size_t alignment) {
  return memory != nullptr && alignment > static_cast<size_t>(kPoolAlignment);
}

}  // namespace

void* allocate_aligned(MemHandle memory, int64_t count, size_t element_size, size_t alignment) {
  const auto slack = static_cast<int64_t>(needs_shift(memory, alignment) ? alignment : 0);
  const auto element_bytes = static_cast<int64_t>(element_size);
  if (count < 0 || count > (std::numeric_limits<int32_t>::max() - slack) / element_bytes) {
    return nullptr;
  }
  const int64_t bytes = std::max<int64_t>(count * element_bytes, 1) + slack;
  auto* block = static_cast<uint8_t*>(MMemAlloc(memory, static_cast<int32_t>(bytes)));
  if (!block || slack == 0) return block;

  const size_t shift = alignment - reinterpret_cast<uintptr_t>(block) % alignment;
  block[shift - 1] = static_cast<uint8_t>(shift);
  return block + shift;
}

void free_aligned(MemHandle memory, void* block, size_t alignment) {
  if (!block) return;
  auto* bytes = static_cast<uint8_t*>(block);
  MMemFree(memory, needs_shift(memory, alignment) ? bytes - bytes[-1] : bytes);
}

}  // namespace quarnel
