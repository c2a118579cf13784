#pragma once

#include "common/guarded_buffer.h"
#include "quarnel/memory.h"

namespace quarnel {

// A memory pool that can tell whether everything came back. Small ones make allocations fail.
class TestPool {
 public:
  explicit TestPool(int32_t bytes)
      : buffer_(bytes), handle_(MMemMgrCreate(buffer_.data(), bytes)), capacity_(largest_free()) {}

  MemHandle handle() const { return handle_; }
  int32_t largest_free() const { return GetMaxAllocMemSize(handle_); }
  bool is_all_free() const { return largest_free() == capacity_; }

 private:
  GuardedBuffer buffer_;
  MemHandle handle_;
  int32_t capacity_;
};

}  // namespace quarnel
