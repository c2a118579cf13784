// The first-fit pool: a chain of blocks that tile the caller's buffer, closed by an end marker. No
// two free blocks are ever adjacent.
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

  int32_t size;  // Of the data that follows; a multiple of 4.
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

bool is_valid_request(int32_t size) {
  return size > 0 && size <= std::numeric_limits<int32_t>::max() - 3;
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
  const auto skipped = static_cast<int>(-reinterpret_cast<uintptr_t>(buffer) & 3);
  const int64_t data_bytes = ((int64_t{length} - skipped) & ~3) - 2 * kHeaderBytes;
  if (data_bytes <= 0) return nullptr;
  auto* first =
      new (static_cast<uint8_t*>(buffer) + skipped) Block{static_cast<int32_t>(data_bytes), 0};
  new (first->next()) Block{Block::kEndMarker, 0};
  return first;
}

MemHandle MMemMgrDestroy(MemHandle pool) { return pool; }

void* MMemAllocStatic(MemHandle pool, int32_t size) {
  if (!pool || !is_valid_request(size)) return nullptr;
  size = round_up(size, 4);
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
  if (!pool || !is_valid_request(size)) return nullptr;
  if (!block) return MMemAllocStatic(pool, size);
  Block* current = find_block(pool, block).block;
  if (!current) return nullptr;
  size = round_up(size, 4);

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
