// The first-fit pool: a chain of blocks that tile the caller's buffer, closed by an end marker. No
// two free blocks are ever adjacent.
//
// Each block is an 8-byte header and its data. A block's size keeps header and data together a
// multiple of the pool's alignment, and the first header lies 8 bytes before an aligned address,
// so every data pointer is aligned. With the 4-byte alignment of 32-bit targets this is the plain
// rule: sizes are multiples of 4 and the pool starts at its buffer's first word.
#include "base/memory/pool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "base/numeric.h"
#include "quarnel/memory.h"

namespace quarnel {
namespace {

struct Block {
  static constexpr int32_t kEndMarker = -1;

  int32_t size;  // Of the data that follows; with the header, a multiple of kPoolAlignment.
  int32_t used;

  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
  Block* next() { return reinterpret_cast<Block*>(data() + size); }
  bool is_end() const { return size == kEndMarker; }
  bool is_free() const { return !is_end() && !used; }
};

constexpr int32_t kHeaderBytes = sizeof(Block);
// The least remainder that is worth a block of its own.
constexpr int32_t kMinRemainder = 32;
constexpr int32_t kMinRemainderOnShrink = 33;

// The data size of a block that holds `size` bytes, or 0 when no block can.
int32_t block_size(int32_t size) {
  if (size <= 0) return 0;
  const int64_t rounded = round_up<int64_t>(int64_t{size} + kHeaderBytes, kPoolAlignment);
  const int64_t data = rounded - kHeaderBytes;
  return data <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(data) : 0;
}

void absorb_next_if_free(Block* block) {
  if (block->next()->is_free()) block->size += block->next()->size + kHeaderBytes;
}

void trim(Block* block, int32_t size, int32_t min_remainder) {
  const int32_t remainder = block->size - size - kHeaderBytes;
  if (remainder < min_remainder) return;
  block->size = size;
  absorb_next_if_free(new (block->next()) Block{remainder, 0});
}

struct Found {
  Block* previous = nullptr;
  Block* block = nullptr;
};

Found find_block(MemHandle pool, const void* data) {
  Block* previous = nullptr;
  for (auto* block = static_cast<Block*>(pool); !block->is_end(); block = block->next()) {
    if (block->data() == data) return {previous, block};
    previous = block;
  }
  return {};
}

}  // namespace

MemHandle MMemMgrCreate(void* buffer, int32_t length) {
  if (!buffer) return nullptr;
  // The first header, and the end marker with it, lie 8 bytes before an aligned address.
  const auto address = reinterpret_cast<uintptr_t>(buffer);
  const auto skipped = static_cast<int64_t>(
      round_up<uintptr_t>(address + kHeaderBytes, kPoolAlignment) - kHeaderBytes - address);
  const int64_t usable =
      ((int64_t{length} - skipped - kHeaderBytes) & ~int64_t{kPoolAlignment - 1}) + kHeaderBytes;
  const int64_t data_bytes = usable - 2 * kHeaderBytes;
  if (data_bytes <= 0) return nullptr;
  auto* first =
      new (static_cast<uint8_t*>(buffer) + skipped) Block{static_cast<int32_t>(data_bytes), 0};
  new (first->next()) Block{Block::kEndMarker, 0};
  return first;
}

MemHandle MMemMgrDestroy(MemHandle pool) { return pool; }

void* MMemAllocStatic(MemHandle pool, int32_t size) {
  size = block_size(size);
  if (!pool || size == 0) return nullptr;
  for (auto* block = static_cast<Block*>(pool); !block->is_end(); block = block->next()) {
    if (block->used || block->size < size) continue;
    trim(block, size, kMinRemainder);
    block->used = 1;
    return block->data();
  }
  return nullptr;
}

void MMemFreeStatic(MemHandle pool, void* block) {
  if (!pool || !block) return;
  const Found found = find_block(pool, block);
  if (!found.block) return;
  found.block->used = 0;
  absorb_next_if_free(found.block);
  if (found.previous && found.previous->is_free()) absorb_next_if_free(found.previous);
}

void* MMemReallocStatic(MemHandle pool, void* block, int32_t size) {
  if (!pool || block_size(size) == 0) return nullptr;
  if (!block) return MMemAllocStatic(pool, size);
  Block* current = find_block(pool, block).block;
  if (!current) return nullptr;
  size = block_size(size);

  if (current->size >= size) {
    trim(current, size, kMinRemainderOnShrink);
    return block;
  }
  if (current->next()->is_free() && current->size + current->next()->size >= size) {
    absorb_next_if_free(current);
    trim(current, size, kMinRemainder);
    return block;
  }
  void* moved = MMemAllocStatic(pool, size);
  if (!moved) return nullptr;
  std::memcpy(moved, block, current->size);
  MMemFreeStatic(pool, block);
  return moved;
}

int32_t GetMaxAllocMemSize(MemHandle pool) {
  if (!pool) return kResultInvalidParam;
  int32_t largest = 0;
  for (auto* block = static_cast<Block*>(pool); !block->is_end(); block = block->next()) {
    if (!block->used) largest = std::max(largest, block->size);
  }
  return largest;
}

}  // namespace quarnel
