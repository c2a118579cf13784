// Arrays that skin records keep from one call to the next: taken straight from the memory handle
// with PL31JMemAlloc and given back with PL31JMemFree, so that every owner frees them alike.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/memory/memory_names.h"

namespace quarnel {

// Null for a count of 0 or less, for one whose bytes pass 31 bits, and when memory runs out.
template <typename T>
T* allocate_array(MemHandle memory, int64_t count) {
  const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
  if (count <= 0 || bytes > INT32_MAX) return nullptr;
  return static_cast<T*>(PL31JMemAlloc(memory, static_cast<int32_t>(bytes)));
}

template <typename T>
T* allocate_zeroed(MemHandle memory, int64_t count) {
  T* array = allocate_array<T>(memory, count);
  if (array != nullptr) {
    std::memset(static_cast<void*>(array), 0, static_cast<size_t>(count) * sizeof(T));
  }
  return array;
}

}  // namespace quarnel
