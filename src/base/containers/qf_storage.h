// Block storages, block-linked sequences and the union-find partition of the detector family.
//
// A storage hands out memory in blocks of one size (8064 bytes by default) and carves them front
// to back; a child storage borrows its blocks from its parent and gives them back. A sequence
// stores fixed-size elements in blocks carved from a storage, never moving an element once
// written; clearing keeps its blocks for the next pushes. Failure is a null result, never a code.
//
// The bodies are shared by every family of names; `QfAllocator` says where a family's blocks come
// from and whether they start zeroed.
#pragma once

#include <cstdint>

#include "base/containers/qf_memory.h"

namespace quarnel {

struct QfMemBlock {
  QfMemBlock* prev;
  QfMemBlock* next;
};

struct QfMemStorage {
  uint32_t signature;  // kStorageSignature.
  QfMemBlock* bottom;
  QfMemBlock* top;
  QfMemStorage* parent;
  int32_t block_size;
  int32_t free_space;
};
QUARNEL_ASSERT_SIZE_32(QfMemStorage, 24);

struct QfSeqBlock {
  QfSeqBlock* prev;
  QfSeqBlock* next;
  int32_t start_index;
  int32_t count;  // Elements; on the free list, the data capacity in bytes.
  uint8_t* data;
};
QUARNEL_ASSERT_SIZE_32(QfSeqBlock, 20);

struct QfSeq {
  uint32_t flags;
  int32_t header_size;
  void* h_prev;
  void* h_next;
  void* v_prev;
  void* v_next;
  int32_t total;
  int32_t elem_size;
  uint8_t* block_max;
  uint8_t* ptr;
  int32_t delta_elems;
  QfMemStorage* storage;
  QfSeqBlock* free_blocks;
  QfSeqBlock* first;
};
QUARNEL_ASSERT_SIZE_32(QfSeq, 56);

inline constexpr uint32_t kStorageSignature = 0x42890000;
inline constexpr uint32_t kSeqSignature = 0x42990000;
inline constexpr int32_t kDefaultBlockSize = 8064;
// The smallest header a caller may ask a sequence for: the record's size on 32-bit targets, which
// callers pass on every target. The record itself is carved whatever the size asked.
inline constexpr int32_t kSeqHeaderSize = 56;

// Where a family's blocks come from.
struct QfAllocator {
  void* (*alloc)(uint32_t size, MemHandle memory);
  void (*free)(void** block, MemHandle memory);
};
inline constexpr QfAllocator kDetectorAllocator = {fpqf_qfAlloc, fpqf_qfFree};
inline constexpr QfAllocator kTrackerAllocator = {fpqf_qfAlloc_FT, fpqf_qfFree_FT};

// The predicate of a partition: non-zero when two elements belong to one class.
using QfEqual = int32_t (*)(const void* a, const void* b, void* user);

QfMemStorage* qf_create_storage(const QfAllocator& family, int32_t block_size, MemHandle memory);
QfMemStorage* qf_create_child_storage(const QfAllocator& family, QfMemStorage* parent,
                                      MemHandle memory);
void qf_release_storage(const QfAllocator& family, QfMemStorage** storage, MemHandle memory);
void qf_clear_storage(const QfAllocator& family, QfMemStorage* storage, MemHandle memory);
// Where a storage's next allocation would start: saved and put back by the families that borrow
// blocks this way.
struct QfStoragePosition {
  QfMemBlock* top;
  int32_t free_space;
};
QfMemStorage* qf_save_storage_position(QfMemStorage* storage, QfStoragePosition* position);
QfMemStorage* qf_restore_storage_position(QfMemStorage* storage, const QfStoragePosition* position);
// The growth step of a sequence; 0 means 1024 / element size. Left unchanged when it cannot hold.
void qf_set_seq_block_size(QfSeq* seq, int32_t elements);

QfSeq* qf_create_seq(const QfAllocator& family, int32_t flags, int32_t header_size,
                     int32_t elem_size, QfMemStorage* storage, MemHandle memory);
void* qf_seq_push(const QfAllocator& family, QfSeq* seq, const void* element, MemHandle memory);
void* qf_get_seq_elem(const QfSeq* seq, int32_t index, QfSeqBlock** block);
QfSeq* qf_clear_seq(QfSeq* seq);
int32_t qf_partition_seq(const QfAllocator& family, MemHandle memory, QfSeq* seq,
                         QfMemStorage* storage, QfSeq** labels, QfEqual equal, void* user,
                         int32_t is_set);

extern "C" {
QfMemStorage* fpqf_qfCreateMemStorage(int32_t block_size, MemHandle memory);
QfMemStorage* fpqf_qfCreateChildMemStorage(QfMemStorage* parent, MemHandle memory);
void fpqf_qfReleaseMemStorage(QfMemStorage** storage, MemHandle memory);
void fpqf_qfClearMemStorage(QfMemStorage* storage, MemHandle memory);
QfSeq* fpqf_qfCreateSeq(int32_t flags, int32_t header_size, int32_t elem_size,
                        QfMemStorage* storage, MemHandle memory);
void* fpqf_qfSeqPush(QfSeq* seq, const void* element, MemHandle memory);
void* fpqf_qfGetSeqElem(const QfSeq* seq, int32_t index, QfSeqBlock** block);
QfSeq* fpqf_qfClearSeq(QfSeq* seq);
int32_t fpqf_qfPartitionSeq(MemHandle memory, QfSeq* seq, QfMemStorage* storage, QfSeq** labels,
                            QfEqual equal, void* user, int32_t is_set);

// The tracker's family.
QfMemStorage* fpqf_qfCreateMemStorage_FT(int32_t block_size, MemHandle memory);
QfMemStorage* fpqf_qfCreateChildMemStorage_FT(QfMemStorage* parent, MemHandle memory);
void fpqf_qfReleaseMemStorage_FT(QfMemStorage** storage, MemHandle memory);
QfSeq* fpqf_qfCreateSeq_FT(int32_t flags, int32_t header_size, int32_t elem_size,
                           QfMemStorage* storage, MemHandle memory);
void* fpqf_qfSeqPush_FT(QfSeq* seq, const void* element, MemHandle memory);
void* fpqf_qfGetSeqElem_FT(const QfSeq* seq, int32_t index, QfSeqBlock** block);
QfSeq* fpqf_qfClearSeq_FT(QfSeq* seq);
int32_t fpqf_qfPartitionSeq_FT(MemHandle memory, QfSeq* seq, QfMemStorage* storage, QfSeq** labels,
                               QfEqual equal, void* user, int32_t is_set);
}

}  // namespace quarnel
