// An owner of one block from take_block, given back by give_block when it goes out of scope unless
// it was released to the record that holds it.
#pragma once

#include <cstring>
#include <memory>

#include "landmarks/outline/operations.h"

namespace quarnel {

struct GiveBlock {
  MemHandle memory = nullptr;
  void operator()(void* block) const { give_block(memory, block); }
};

template <typename T>
using OutlineBlock = std::unique_ptr<T, GiveBlock>;

// One record with every byte 0; empty for no memory.
template <typename T>
OutlineBlock<T> take_zeroed(MemHandle memory) {
  OutlineBlock<T> record(static_cast<T*>(take_block(memory, sizeof(T))), {memory});
  if (record) std::memset(static_cast<void*>(record.get()), 0, sizeof(T));
  return record;
}

}  // namespace quarnel
