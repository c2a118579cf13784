// The detector's and the tracker's names for the shared containers.
#include "base/containers/qf_storage.h"

namespace quarnel {

// Reached through a pointer in `kDetectorAllocator`, so the signature has to stay that of
// `QfAllocator::alloc`.
void* fpqf_qfAlloc(uint32_t size, MemHandle memory) { return qf_alloc(size, memory); }
// The partner of `fpqf_qfAlloc` in that table: storage records, and the blocks of a storage
// without a parent, come back here on release.
void fpqf_qfFree(void** block, MemHandle memory) { qf_free(block, memory); }
// No argument carries `zeroed`, so its default of false applies and this name cannot ask for a
// cleared arena.
QfMemManager* fpqf_qfCreateMemManager(int32_t size, MemHandle memory) {
  return qf_create_manager(size, memory);
}
void* fpqf_qfAllocMem(int32_t size, QfMemManager* manager) { return qf_alloc_mem(size, manager); }
QfMemManager* fpqf_qfRewindMemManager(QfMemManager* manager) { return qf_rewind_manager(manager); }
void fpqf_qfDestroyMemManager(QfMemManager** manager) { qf_destroy_manager(manager); }
QfImage* fpqf_qfCreateImageHeader(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                                  void* data, QfMemManager* manager) {
  return qf_create_image_header(width, height, depth, channels, data, manager);
}
// `zeroed` stays false here too, so callers should not count on the pixels starting at zero.
QfImage* fpqf_qfCreateImage(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                            QfMemManager* manager) {
  return qf_create_image(width, height, depth, channels, manager);
}
QfMat* fpqf_qfGetMat(const void* source, QfMat* matrix, int32_t* coi) {
  return qf_get_mat(source, matrix, coi);
}

}  // namespace quarnel

namespace quarnel {

// A storage does not record which allocator made it. The detector's names pass
// `kDetectorAllocator` on every such call, so a storage made here belongs with the names without
// `_FT` for its whole life.
QfMemStorage* fpqf_qfCreateMemStorage(int32_t block_size, MemHandle memory) {
  return qf_create_storage(kDetectorAllocator, block_size, memory);
}
// A null parent gives null, not a storage without a parent.
QfMemStorage* fpqf_qfCreateChildMemStorage(QfMemStorage* parent, MemHandle memory) {
  return qf_create_child_storage(kDetectorAllocator, parent, memory);
}
// Takes the address of the caller's pointer so that it can be set to null.
void fpqf_qfReleaseMemStorage(QfMemStorage** storage, MemHandle memory) {
  qf_release_storage(kDetectorAllocator, storage, memory);
}
// The tracker's names below have no counterpart to this call.
void fpqf_qfClearMemStorage(QfMemStorage* storage, MemHandle memory) {
  qf_clear_storage(kDetectorAllocator, storage, memory);
}
QfSeq* fpqf_qfCreateSeq(int32_t flags, int32_t header_size, int32_t elem_size,
                        QfMemStorage* storage, MemHandle memory) {
  return qf_create_seq(kDetectorAllocator, flags, header_size, elem_size, storage, memory);
}
// `memory` is used only when the sequence has to take a new block from the allocator; most pushes
// just write into room already there.
void* fpqf_qfSeqPush(QfSeq* seq, const void* element, MemHandle memory) {
  return qf_seq_push(kDetectorAllocator, seq, element, memory);
}
// Reading allocates nothing, so neither a family nor a memory handle is needed.
void* fpqf_qfGetSeqElem(const QfSeq* seq, int32_t index, QfSeqBlock** block) {
  return qf_get_seq_elem(seq, index, block);
}
// No allocator here either: the emptied blocks stay on the sequence's own free list.
QfSeq* fpqf_qfClearSeq(QfSeq* seq) { return qf_clear_seq(seq); }
// A result of 0 can mean an empty sequence or a failure; `*labels` is null after running out of
// memory.
int32_t fpqf_qfPartitionSeq(MemHandle memory, QfSeq* seq, QfMemStorage* storage, QfSeq** labels,
                            QfEqual equal, void* user, int32_t is_set) {
  return qf_partition_seq(kDetectorAllocator, memory, seq, storage, labels, equal, user, is_set);
}

}  // namespace quarnel

namespace quarnel {

// Does the same work as `fpqf_qfAlloc`; only the name that `kTrackerAllocator` points to differs.
void* fpqf_qfAlloc_FT(uint32_t size, MemHandle memory) { return qf_alloc(size, memory); }
void fpqf_qfFree_FT(void** block, MemHandle memory) { qf_free(block, memory); }
QfMemManager* fpqf_qfCreateMemManager_FT(int32_t size, MemHandle memory) {
  return qf_create_manager(size, memory);
}
void* fpqf_qfAllocMem_FT(int32_t size, QfMemManager* manager) {
  return qf_alloc_mem(size, manager);
}
void fpqf_qfDestroyMemManager_FT(QfMemManager** manager) { qf_destroy_manager(manager); }
QfImage* fpqf_qfCreateImageHeader_FT(int32_t width, int32_t height, uint32_t depth,
                                     int32_t channels, void* data, QfMemManager* manager) {
  return qf_create_image_header(width, height, depth, channels, data, manager);
}
QfImage* fpqf_qfCreateImage_FT(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                               QfMemManager* manager) {
  return qf_create_image(width, height, depth, channels, manager);
}
// Storages made here carry on with the `_FT` names, which pass `kTrackerAllocator` throughout.
QfMemStorage* fpqf_qfCreateMemStorage_FT(int32_t block_size, MemHandle memory) {
  return qf_create_storage(kTrackerAllocator, block_size, memory);
}
// The parent should be a tracker storage, because blocks move between parent and child and are
// finally freed by the parent's family.
QfMemStorage* fpqf_qfCreateChildMemStorage_FT(QfMemStorage* parent, MemHandle memory) {
  return qf_create_child_storage(kTrackerAllocator, parent, memory);
}
void fpqf_qfReleaseMemStorage_FT(QfMemStorage** storage, MemHandle memory) {
  qf_release_storage(kTrackerAllocator, storage, memory);
}
QfSeq* fpqf_qfCreateSeq_FT(int32_t flags, int32_t header_size, int32_t elem_size,
                           QfMemStorage* storage, MemHandle memory) {
  return qf_create_seq(kTrackerAllocator, flags, header_size, elem_size, storage, memory);
}
void* fpqf_qfSeqPush_FT(QfSeq* seq, const void* element, MemHandle memory) {
  return qf_seq_push(kTrackerAllocator, seq, element, memory);
}
void* fpqf_qfGetSeqElem_FT(const QfSeq* seq, int32_t index, QfSeqBlock** block) {
  return qf_get_seq_elem(seq, index, block);
}
QfSeq* fpqf_qfClearSeq_FT(QfSeq* seq) { return qf_clear_seq(seq); }
// The scratch storage used while partitioning also comes from the tracker's allocator.
int32_t fpqf_qfPartitionSeq_FT(MemHandle memory, QfSeq* seq, QfMemStorage* storage, QfSeq** labels,
                               QfEqual equal, void* user, int32_t is_set) {
  return qf_partition_seq(kTrackerAllocator, memory, seq, storage, labels, equal, user, is_set);
}

}  // namespace quarnel
