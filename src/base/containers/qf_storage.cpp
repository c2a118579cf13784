/*
 * Carves pieces out of equal-sized blocks, builds append-only sequences on them and groups a
 * sequence's elements into classes. A push writes at the sequence's `ptr`; once that reaches
 * `block_max`, `add_block` finds room, going through `carve` and `next_block` when the storage
 * must supply it, and a child storage takes its block from its parent's chain. Single pieces are
 * not freed: memory goes back in whole blocks, to the allocator or to the parent. Since neither
 * record stores the allocator family, calls on one object have to pass the same one, and children
 * have to be released before their parents.
 */
#include "base/containers/qf_storage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"

namespace quarnel {
namespace {

constexpr int32_t kBlockHeader = static_cast<int32_t>(sizeof(QfMemBlock));
// Rounded up so that element data starts 8-byte aligned: the 20-byte record takes 24 bytes on
// 32-bit targets.
constexpr int32_t kSeqBlockRecord = round_up(static_cast<int32_t>(sizeof(QfSeqBlock)), 8);

int32_t block_room(const QfMemStorage& storage) { return storage.block_size - kBlockHeader; }

// The free part is the tail of the top block, so its start follows from `free_space` alone. `top`
// must not be null.
uint8_t* free_start(const QfMemStorage& storage) {
  return reinterpret_cast<uint8_t*>(storage.top) + storage.block_size - storage.free_space;
}

// Makes the next block current: a spare one, a new one, or for a child one borrowed from its
// parent. False leaves the storage (and its parent) as it was.
bool next_block(const QfAllocator& family, QfMemStorage* storage, MemHandle memory) {
  if (!storage) return false;
  // Blocks after `top` are spares, left by a clear, a restored position or a released child. Their
  // old contents are simply overwritten.
  if (storage->top && storage->top->next) {
    storage->top = storage->top->next;
    storage->free_space = block_room(*storage);
    return true;
  }
  QfMemBlock* block = nullptr;
  if (!storage->parent) {
    block =
        static_cast<QfMemBlock*>(family.alloc(static_cast<uint32_t>(storage->block_size), memory));
    if (!block) return false;
  } else {
    QfMemStorage* parent = storage->parent;
    // The parent is advanced only to obtain a block. Its position is put back afterwards, so it
    // goes on carving its own current block where it stopped.
    QfMemBlock* saved_top = parent->top;
    const int32_t saved_free = parent->free_space;
    if (!next_block(family, parent, memory)) return false;
    block = parent->top;
    if (saved_top) {
      parent->top = saved_top;
      parent->free_space = saved_free;
    } else {
      parent->top = parent->bottom;
      parent->free_space = parent->bottom ? block_room(*parent) : 0;
    }
    // True when the parent had no blocks before: the new one is its only block, and lending it
    // leaves the parent empty.
    if (block == parent->top) {
      parent->top = parent->bottom = nullptr;
      parent->free_space = 0;
    } else {
      // Otherwise the block sits right after the parent's top and is unlinked, so that parent and
      // child never both own it.
      parent->top->next = block->next;
      if (block->next) block->next->prev = parent->top;
    }
  }
  // `top` has no successor at this point, since a spare would have been used above, so the block
  // goes at the end of the chain.
  block->next = nullptr;
  block->prev = storage->top;
  if (storage->top) {
    storage->top->next = block;
  } else {
    storage->bottom = block;
  }
  storage->top = block;
  storage->free_space = block_room(*storage);
  return true;
}

void* carve(const QfAllocator& family, QfMemStorage* storage, uint32_t size, MemHandle memory) {
  if (!storage) return nullptr;
  if (!storage->top || static_cast<uint32_t>(storage->free_space) < size) {
    // A piece cannot span blocks. Checking before `next_block` keeps an impossible request from
    // using up a block.
    if (size > static_cast<uint32_t>(block_room(*storage) & ~7)) return nullptr;
    if (!next_block(family, storage, memory)) return nullptr;
  }
  uint8_t* result = free_start(*storage);
  // Rounding the remainder down keeps the next start 8-byte aligned. On a 32-bit target, 20 bytes
  // from a fresh 8064-byte block leave 8036, rounded to 8032, so the next piece starts at offset
  // 32, which is 24 past the first.
  storage->free_space = (storage->free_space - static_cast<int32_t>(size)) & ~7;
  return result;
}

// Empties a storage of its blocks. Without a parent they are freed; a child's are spliced in after
// the parent's top, in their order, where `next_block` finds them as spares.
void give_back(const QfAllocator& family, QfMemStorage* storage, MemHandle memory) {
  QfMemBlock* block = storage->bottom;
  QfMemStorage* parent = storage->parent;
  QfMemBlock* after = parent ? parent->top : nullptr;
  while (block) {
    // Read first, because the block is freed or relinked below.
    QfMemBlock* next = block->next;
    if (!parent) {
      void* raw = block;
      // The parent has no blocks at all, so the first one returned becomes its current block, with
      // all its room free.
      family.free(&raw, memory);
    } else if (!after && !parent->bottom) {
      block->prev = block->next = nullptr;
      parent->bottom = parent->top = block;
      parent->free_space = block_room(*parent);
      after = block;
    } else {
      if (!after) after = parent->top;
      block->prev = after;
      block->next = after->next;
      if (after->next) after->next->prev = block;
      after->next = block;
      after = block;
    }
    block = next;
  }
  storage->top = storage->bottom = nullptr;
  storage->free_space = 0;
}

// Elements per new sequence block: about 1 KB worth, capped by what one storage block holds. For
// 12-byte elements that is 85; with 256-byte blocks on a 32-bit target the room is 224 bytes and
// the step drops to 18.
int32_t growth_step(int32_t elem_size, int32_t block_size) {
  int32_t step = 1024 / elem_size;
  const int32_t room = (block_size - kBlockHeader - static_cast<int32_t>(sizeof(QfSeqBlock))) & ~7;
  if (int64_t{elem_size} * step > room) step = room / elem_size;
  return step;
}

// Room for more elements: a freed block, the last block grown in place, or a new block.
bool add_block(const QfAllocator& family, QfSeq* seq, MemHandle memory) {
  if (!seq) return false;
  // Blocks left by `qf_clear_seq` come first. Their `count` already holds a capacity in bytes,
  // which is what the linking code below expects.
  QfSeqBlock* block = seq->free_blocks;
  if (block) {
    seq->free_blocks = block->next;
  } else {
    QfMemStorage* storage = seq->storage;
    if (!storage || !storage->top) {
      if (!storage) return false;
    }
    // The last block can grow if it ends where the storage's free space begins. Up to 7 bytes of
    // alignment padding may lie between; the unsigned cast turns a negative distance into a large
    // one, which fails the test.
    if (storage->top && seq->block_max &&
        static_cast<uintptr_t>(free_start(*storage) - seq->block_max) <= 7 &&
        storage->free_space >= seq->elem_size) {
      const int32_t grow = std::min(storage->free_space / seq->elem_size, seq->delta_elems);
      seq->block_max += grow * seq->elem_size;
      // Recomputed from the new end, because growth starts at the old `block_max`, not at the
      // aligned free start. `ptr` needs no change, so the elements stay contiguous.
      storage->free_space = static_cast<int32_t>(reinterpret_cast<uint8_t*>(storage->top) +
                                                 storage->block_size - seq->block_max) &
                            ~7;
      return true;
    }
    int32_t want = seq->elem_size * seq->delta_elems + kSeqBlockRecord;
    if (!storage->top || storage->free_space < want) {
      // A remainder that holds at least a third of the step is used rather than abandoned. The 31
      // with the strict comparison leaves at least 32 bytes for the block record, enough for
      // 32-bit and 64-bit pointers.
      const int32_t smallest = std::max(1, seq->delta_elems / 3) * seq->elem_size + 31;
      if (storage->top && storage->free_space > smallest) {
        // Cut to whole elements: with 12-byte elements, 400 free bytes and a 24-byte record, 31
        // elements fit and `want` is 396.
        want = ((storage->free_space - kSeqBlockRecord) / seq->elem_size) * seq->elem_size +
               kSeqBlockRecord;
      } else {
        if (!next_block(family, storage, memory)) return false;
        if (storage->free_space < want) return false;
      }
    }
    auto* bytes =
        static_cast<uint8_t*>(carve(family, storage, static_cast<uint32_t>(want), memory));
    if (!bytes) return false;
    block = reinterpret_cast<QfSeqBlock*>(bytes);
    block->data = bytes + kSeqBlockRecord;
    // Bytes for now; it turns into an element count once `block_max` has been set from it.
    block->count = want - kSeqBlockRecord;
    block->prev = block->next = nullptr;
  }
  // The blocks form a ring, so `first->prev` is the last block.
  if (!seq->first) {
    block->prev = block->next = block;
    seq->first = block;
  } else {
    QfSeqBlock* last = seq->first->prev;
    block->prev = last;
    block->next = seq->first;
    last->next = block;
    seq->first->prev = block;
  }
  seq->ptr = block->data;
  seq->block_max = block->data + block->count;
  block->start_index = block == block->prev ? 0 : block->prev->start_index + block->prev->count;
  // Must follow the `block_max` line, which reads the capacity from this field.
  block->count = 0;
  return true;
}

}  // namespace

QfMemStorage* qf_create_storage(const QfAllocator& family, int32_t block_size, MemHandle memory) {
  auto* storage = static_cast<QfMemStorage*>(family.alloc(sizeof(QfMemStorage), memory));
  if (!storage) return nullptr;
  // Needed because a family's allocator may return memory that is not zeroed. The zeros mean no
  // blocks, no parent and no free space; the first block is taken on first use.
  std::memset(storage, 0, sizeof(QfMemStorage));
  storage->signature = kStorageSignature;
  storage->block_size = block_size < 1 ? kDefaultBlockSize : round_up(block_size, 8);
  return storage;
}

QfMemStorage* qf_create_child_storage(const QfAllocator& family, QfMemStorage* parent,
                                      MemHandle memory) {
  if (!parent) return nullptr;
  // The child must have the parent's block size, because blocks pass between them and each storage
  // measures a block by its own `block_size`.
  QfMemStorage* child = qf_create_storage(family, parent->block_size, memory);
  if (child) child->parent = parent;
  return child;
}

void qf_release_storage(const QfAllocator& family, QfMemStorage** storage, MemHandle memory) {
  if (!storage) return;
  QfMemStorage* record = *storage;
  *storage = nullptr;
  if (!record) return;
  give_back(family, record, memory);
  void* raw = record;
  family.free(&raw, memory);
}

// Everything carved from the storage is invalid afterwards, sequence headers included. A child
// returns its blocks; a storage without a parent keeps them and starts again at the bottom one.
void qf_clear_storage(const QfAllocator& family, QfMemStorage* storage, MemHandle memory) {
  if (!storage) return;
  if (storage->parent) {
    give_back(family, storage, memory);
    return;
  }
  storage->top = storage->bottom;
  storage->free_space = storage->bottom ? block_room(*storage) : 0;
}

QfMemStorage* qf_save_storage_position(QfMemStorage* storage, QfStoragePosition* position) {
  if (storage && position) *position = {storage->top, storage->free_space};
  return storage;
}

QfMemStorage* qf_restore_storage_position(QfMemStorage* storage,
                                          const QfStoragePosition* position) {
  // Blocks added since the save stay in the chain as spares. The saved top must still belong to
  // this storage, so a position must not outlive a release or the clearing of a child.
  if (!storage || !position || position->free_space > storage->block_size) return storage;
  storage->top = position->top;
  storage->free_space = position->free_space;
  // The position was saved before the storage had a block, so carving restarts at the bottom one.
  if (!storage->top) {
    storage->top = storage->bottom;
    storage->free_space = storage->bottom ? block_room(*storage) : 0;
  }
  return storage;
}

void qf_set_seq_block_size(QfSeq* seq, int32_t elements) {
  if (!seq || !seq->storage || elements < 0) return;
  if (elements == 0) elements = 1024 / seq->elem_size;
  const int32_t room =
      (seq->storage->block_size - kBlockHeader - static_cast<int32_t>(sizeof(QfSeqBlock))) & ~7;
  // Capped like `growth_step`, in 64 bits so that a large request cannot overflow. If not even one
  // element fits, the old step stays.
  if (int64_t{seq->elem_size} * elements > room) elements = room / seq->elem_size;
  if (elements == 0) return;
  seq->delta_elems = elements;
}

QfSeq* qf_create_seq(const QfAllocator& family, int32_t flags, int32_t header_size,
                     int32_t elem_size, QfMemStorage* storage, MemHandle memory) {
  if (!storage || header_size < kSeqHeaderSize || elem_size < 1 || elem_size > 1024) return nullptr;
  // The record is larger with 64-bit pointers than the 56 bytes a caller may ask for, so the
  // larger size is carved and cleared, while `header_size` keeps the number asked.
  const auto carved = static_cast<uint32_t>(std::max(header_size, int32_t{sizeof(QfSeq)}));
  auto* seq = static_cast<QfSeq*>(carve(family, storage, carved, memory));
  if (!seq) return nullptr;
  std::memset(seq, 0, carved);
  seq->flags = kSeqSignature | (static_cast<uint32_t>(flags) & 0xFFFF);
  seq->header_size = header_size;
  seq->elem_size = elem_size;
  seq->storage = storage;
  seq->delta_elems = growth_step(elem_size, storage->block_size);
  return seq;
}

void* qf_seq_push(const QfAllocator& family, QfSeq* seq, const void* element, MemHandle memory) {
  if (!seq) return nullptr;
  // Both pointers are null in a new or cleared sequence, so its first push also goes through
  // `add_block`.
  if (seq->ptr >= seq->block_max && !add_block(family, seq, memory)) return nullptr;
  uint8_t* slot = seq->ptr;
  // A null element still takes a slot, whose bytes are left as they were for the caller to fill.
  if (element) std::memcpy(slot, element, static_cast<size_t>(seq->elem_size));
  seq->ptr += seq->elem_size;
  seq->first->prev->count += 1;
  seq->total += 1;
  return slot;
}

void* qf_get_seq_elem(const QfSeq* seq, int32_t index, QfSeqBlock** block) {
  if (!seq || seq->total <= 0) return nullptr;
  // Indexes wrap once in either direction: with 5 elements, -1 gives 4 and 7 gives 2, while 10 and
  // -6 give null.
  if (index < 0) index += seq->total;
  if (index >= seq->total) index -= seq->total;
  if (index < 0 || index >= seq->total) return nullptr;
  QfSeqBlock* current = seq->first;
  // Walks block by block, so the cost grows with the number of blocks before the element. The
  // range check guarantees that the walk ends.
  while (index >= current->count) {
    index -= current->count;
    current = current->next;
  }
  if (block) *block = current;
  return current->data + static_cast<ptrdiff_t>(index) * seq->elem_size;
}

// Takes blocks off the end one at a time and puts each at the head of the free list. The first
// block is freed last, so later pushes reuse the blocks in their original order.
QfSeq* qf_clear_seq(QfSeq* seq) {
  if (!seq) return nullptr;
  while (seq->total > 0) {
    QfSeqBlock* last = seq->first->prev;
    const int32_t removed = std::min(seq->total, last->count);
    last->count -= removed;
    seq->total -= removed;
    seq->ptr -= removed * seq->elem_size;
    if (last->count > 0) continue;
    if (last == last->prev) {
      last->count =
          static_cast<int32_t>(seq->block_max - last->data) + last->start_index * seq->elem_size;
      last->data = seq->block_max - last->count;
      seq->first = nullptr;
      seq->ptr = seq->block_max = nullptr;
      seq->total = 0;
    } else {
      // `count` switches from elements to capacity in bytes; `ptr` is back at the block's data
      // here.
      last->count = static_cast<int32_t>(seq->block_max - seq->ptr);
      QfSeqBlock* previous = last->prev;
      // The previous block was full when its successor was added, so its end is both the write
      // position and the limit.
      seq->block_max = seq->ptr = previous->data + previous->count * seq->elem_size;
      previous->next = last->next;
      last->next->prev = previous;
    }
    last->next = seq->free_blocks;
    seq->free_blocks = last;
  }
  return seq;
}

namespace {

// A union-find node. `parent` is null at a root, `element` points into the caller's sequence or is
// null for a skipped element, and `rank` matters only at a root.
struct PartitionNode {
  PartitionNode* parent;
  const void* element;
  int32_t rank;
};

PartitionNode* root_of(PartitionNode* node) {
  while (node->parent) node = node->parent;
  return node;
}

}  // namespace

int32_t qf_partition_seq(const QfAllocator& family, MemHandle memory, QfSeq* seq,
                         QfMemStorage* storage, QfSeq** labels, QfEqual equal, void* user,
                         int32_t is_set) {
  if (!labels || !seq || !equal) return 0;
  if (!storage) storage = seq->storage;
  if (!storage) return 0;
  // Without memory partway the result is 0 classes and no labels.
  *labels = nullptr;
  // Nodes live in a child storage, so releasing it returns their blocks to `storage` as spares.
  // The labels are carved from `storage` itself and survive.
  QfMemStorage* scratch = qf_create_child_storage(family, storage, memory);
  QfSeq* nodes =
      scratch ? qf_create_seq(family, 0, sizeof(QfSeq), sizeof(PartitionNode), scratch, memory)
              : nullptr;
  QfSeq* result =
      nodes ? qf_create_seq(family, 0, sizeof(QfSeq), sizeof(int32_t), storage, memory) : nullptr;
  if (!result) {
    qf_release_storage(family, &scratch, memory);
    return 0;
  }
  const int32_t count = seq->total;
  for (int32_t i = 0; i < count; ++i) {
    const void* element = qf_get_seq_elem(seq, i, nullptr);
    PartitionNode node{nullptr, element, 0};
    // With `is_set`, an element whose first 32-bit integer is negative is left out and gets the
    // label -1.
    if (is_set && load<int32_t>(element) < 0) node.element = nullptr;
    if (!qf_seq_push(family, nodes, &node, memory)) {
      qf_release_storage(family, &scratch, memory);
      return 0;
    }
  }
  // The nodes never move once pushed, so pointers into the sequence stay valid.
  for (int32_t i = 0; i < count; ++i) {
    auto* node = static_cast<PartitionNode*>(qf_get_seq_elem(nodes, i, nullptr));
    if (!node->element) continue;
    PartitionNode* root = root_of(node);
    // Each ordered pair is tested, so `equal` need not be symmetric: a match in either direction
    // joins two classes. The number of calls grows with the square of `count`.
    for (int32_t j = 0; j < count; ++j) {
      auto* other = static_cast<PartitionNode*>(qf_get_seq_elem(nodes, j, nullptr));
      if (j == i || !other->element || !equal(node->element, other->element, user)) continue;
      PartitionNode* other_root = root_of(other);
      if (other_root == root) continue;
      // The tree of lower rank goes under the other, which keeps paths short; on a tie the
      // surviving root's rank rises by one.
      if (root->rank > other_root->rank) {
        other_root->parent = root;
      } else {
        root->parent = other_root;
        if (root->rank == other_root->rank) other_root->rank += 1;
        root = other_root;
      }
      // Both paths are flattened to point straight at the joined root. The next link is read
      // before it is overwritten.
      for (PartitionNode* walk = other; walk != root;) {
        PartitionNode* up = walk->parent;
        walk->parent = root;
        walk = up;
      }
      for (PartitionNode* walk = node; walk != root;) {
        PartitionNode* up = walk->parent;
        walk->parent = root;
        walk = up;
      }
    }
  }
  int32_t classes = 0;
  for (int32_t i = 0; i < count; ++i) {
    auto* node = static_cast<PartitionNode*>(qf_get_seq_elem(nodes, i, nullptr));
    int32_t label = -1;
    if (node->element) {
      PartitionNode* root = root_of(node);
      // The rank now doubles as the class number, stored inverted so that a negative value means
      // already numbered: class 0 is kept as -1, class 1 as -2. Numbers follow first appearance,
      // so if only the first and third of three elements match, the labels are 0, 1, 0 and the
      // result is 2.
      if (root->rank >= 0) root->rank = ~classes++;
      label = ~root->rank;
    }
    if (!qf_seq_push(family, result, &label, memory)) {
      qf_release_storage(family, &scratch, memory);
      return 0;
    }
  }
  *labels = result;
  qf_release_storage(family, &scratch, memory);
  return classes;
}

}  // namespace quarnel
