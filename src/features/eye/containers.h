// The eye-centre engine's own containers: every block comes straight from the heap of the
// engine's memory handle and starts zeroed, so a buffer that is never written reads as zero.
// Storages, sequences and the partition are the shared ones; images and matrix headers have the
// base library's layouts.
#pragma once

#include "features/base/owners.h"
#include "features/base/stolvo.h"

namespace quarnel {
extern "C" {

void* STOLVO_ecl_qfAlloc(uint32_t size, MemHandle memory);
void STOLVO_ecl_qfFree(void** block, MemHandle memory);
QfImage* STOLVO_ecl_qfCreateImage(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                                  MemHandle memory);
QfImage* STOLVO_ecl_qfCreateImageHeader(int32_t width, int32_t height, uint32_t depth,
                                        int32_t channels, void* data, MemHandle memory);
void STOLVO_ecl_qfReleaseImage(QfImage** image, MemHandle memory);
void STOLVO_ecl_qfReleaseImageHeader(QfImage** header, MemHandle memory);
QfMat* STOLVO_ecl_qfInitMatHeader(QfMat* header, int32_t rows, int32_t cols, int32_t type,
                                  void* data, int32_t step);
QfMat* STOLVO_ecl_qfGetMat(const void* arr, QfMat* header, int32_t* coi);
QfMat* STOLVO_ecl_qfCreateMatHeader(int32_t rows, int32_t cols, int32_t type, MemHandle memory);
QfSize STOLVO_ecl_qfGetSize(const void* arr);

QfMemStorage* STOLVO_ecl_qfCreateMemStorage(int32_t block_size, MemHandle memory);
QfMemStorage* STOLVO_ecl_qfCreateChildMemStorage(QfMemStorage* parent, MemHandle memory);
void STOLVO_ecl_qfClearMemStorage(QfMemStorage* storage, MemHandle memory);
void STOLVO_ecl_qfReleaseMemStorage(QfMemStorage** storage, MemHandle memory);
QfMemStorage* STOLVO_ecl_qfSaveMemStoragePos(QfMemStorage* storage, QfStoragePosition* position);
QfMemStorage* STOLVO_ecl_qfRestoreMemStoragePos(QfMemStorage* storage,
                                                const QfStoragePosition* position);
QfSeq* STOLVO_ecl_qfCreateSeq(int32_t flags, int32_t header_size, int32_t elem_size,
                              QfMemStorage* storage, MemHandle memory);
void STOLVO_ecl_qfSetSeqBlockSize(QfSeq* seq, int32_t delta_elems);
void* STOLVO_ecl_qfSeqPush(QfSeq* seq, const void* element, MemHandle memory);
void* STOLVO_ecl_qfGetSeqElem(const QfSeq* seq, int32_t index, QfSeqBlock** block);
QfSeq* STOLVO_ecl_qfClearSeq(QfSeq* seq);
int32_t STOLVO_ecl_qfPartitionSeq(MemHandle memory, QfSeq* seq, QfMemStorage* storage,
                                  QfSeq** labels, QfEqual equal, void* user, int32_t is_set);

void STOLVO_ecl_qfIntegral(const void* src, void* sum, void* square_sum);
uint32_t STOLVO_ecl_qfSqrt_32(uint32_t value);
[[nodiscard]] int32_t STOLVO_ecl_CropLumaRegion(const Offscreen* image, QfImage* destination,
                                                int32_t x, int32_t y, int32_t w, int32_t h,
                                                int32_t mirror, int32_t orientation);

}  // extern "C"

namespace eye_owners_detail {
template <typename T>
void free_block(T** block, MemHandle memory) {
  STOLVO_ecl_qfFree(reinterpret_cast<void**>(block), memory);
}
}  // namespace eye_owners_detail

// Owners of the eye engine's own images, storages and blocks (features/base/owners.h).
using EclImageOwner = QfOwner<QfImage, STOLVO_ecl_qfReleaseImage>;
using EclStorageOwner = QfOwner<QfMemStorage, STOLVO_ecl_qfReleaseMemStorage>;
template <typename T>
using EclBlock = QfOwner<T, eye_owners_detail::free_block<T>>;
using EclWordsOwner = EclBlock<int32_t>;
using EclBytes = EclBlock<uint8_t>;

}  // namespace quarnel
