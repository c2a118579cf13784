#include "quarnel/memory.h"

#include <cstdlib>
#include <cstring>

namespace quarnel {

void* MMemAlloc(MemHandle memory, int32_t size) {
  if (memory) return MMemAllocStatic(memory, size);
  return size < 0 ? nullptr : std::malloc(size);
}

void MMemFree(MemHandle memory, void* block) {
  if (memory) {
    MMemFreeStatic(memory, block);
  } else {
    std::free(block);
  }
}

void* MMemRealloc(MemHandle memory, void* block, int32_t size) {
  return MMemReallocStatic(memory, block, size);
}

void* MMemSet(void* destination, int32_t value, int32_t count) {
  return count > 0 ? std::memset(destination, value, count) : destination;
}

void* MMemCpy(void* destination, const void* source, int32_t count) {
  return count > 0 ? std::memcpy(destination, source, count) : destination;
}

void* MMemMove(void* destination, const void* source, int32_t count) {
  return count > 0 ? std::memmove(destination, source, count) : destination;
}

int32_t MMemCmp(const void* first, const void* second, int32_t count) {
  return count > 0 ? std::memcmp(first, second, count) : 0;
}

}  // namespace quarnel
