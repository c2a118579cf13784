// The base library's names for the shared block storages, sequences and partition.
#include "features/base/stolvo.h"

namespace quarnel {
namespace {
// Binds the shared container functions to qfAlloc and qfFree, so every call here that can take or
// give back blocks goes through the same pair. The memory handle is passed on with each call and
// not kept here, and all results are handed back unchanged.
constexpr QfAllocator kBaseAllocator = {qfAlloc, qfFree};
}  // namespace

extern "C" {

QfMemStorage* qfCreateMemStorage(int32_t block_size, MemHandle memory) {
  return qf_create_storage(kBaseAllocator, block_size, memory);
}
QfMemStorage* qfCreateChildMemStorage(QfMemStorage* parent, MemHandle memory) {
  return qf_create_child_storage(kBaseAllocator, parent, memory);
}
void qfClearMemStorage(QfMemStorage* storage, MemHandle memory) {
  qf_clear_storage(kBaseAllocator, storage, memory);
}
void qfReleaseMemStorage(QfMemStorage** storage, MemHandle memory) {
  qf_release_storage(kBaseAllocator, storage, memory);
}
QfSeq* qfCreateSeq(int32_t flags, int32_t header_size, int32_t elem_size, QfMemStorage* storage,
                   MemHandle memory) {
  return qf_create_seq(kBaseAllocator, flags, header_size, elem_size, storage, memory);
}
void* qfSeqPush(QfSeq* seq, const void* element, MemHandle memory) {
  return qf_seq_push(kBaseAllocator, seq, element, memory);
}
// Reading an element takes no allocator and no memory handle, unlike qfSeqPush, which may need a
// new block.
void* qfGetSeqElem(const QfSeq* seq, int32_t index, QfSeqBlock** block) {
  return qf_get_seq_elem(seq, index, block);
}
// Also without allocator or handle, so clearing a sequence cannot return blocks to the heap.
QfSeq* qfClearSeq(QfSeq* seq) { return qf_clear_seq(seq); }
int32_t qfPartitionSeq(MemHandle memory, QfSeq* seq, QfMemStorage* storage, QfSeq** labels,
                       QfEqual equal, void* user, int32_t is_set) {
  return qf_partition_seq(kBaseAllocator, memory, seq, storage, labels, equal, user, is_set);
}

}  // extern "C"
}  // namespace quarnel
