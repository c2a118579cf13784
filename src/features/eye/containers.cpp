/*
 * Binds the shared storage, sequence and partition code to one allocate and free pair, and builds
 * images and matrix headers from the same pair. Many functions only forward their arguments, so
 * their behaviour is that of the shared code; the matrix header functions and the integral add
 * checks of their own. No state is kept here: the caller hands in the memory handle on each call
 * that allocates or frees, and should pass the same handle for a block's whole life. Refusals show
 * as a null result or, for the integral, as untouched output.
 */
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "features/eye/containers.h"

namespace quarnel {
namespace {

// Goes along with each storage and sequence call that may take or return blocks, so growing,
// clearing and releasing all use this one pair. Mixing in another allocator would free a block
// through the wrong heap call.
constexpr QfAllocator kEyeAllocator = {STOLVO_ecl_qfAlloc, STOLVO_ecl_qfFree};
constexpr int32_t kDepthCodeNone = 7;

}  // namespace

extern "C" {

// The zeroing is part of the contract: the engine's band fallback stores only positive responses
// and reads every other cell as zero.
void* STOLVO_ecl_qfAlloc(uint32_t size, MemHandle memory) { return qf_alloc_zeroed(size, memory); }
void STOLVO_ecl_qfFree(void** block, MemHandle memory) { qf_free(block, memory); }

QfImage* STOLVO_ecl_qfCreateImage(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                                  MemHandle memory) {
  // The shape is checked before anything is allocated, so a refused size or depth costs no memory
  // and gives null.
  if (!qf_image_shape_ok(width, height, depth, channels)) return nullptr;
  return qf_create_image_from(STOLVO_ecl_qfAlloc, width, height, depth, channels, memory);
}
QfImage* STOLVO_ecl_qfCreateImageHeader(int32_t width, int32_t height, uint32_t depth,
                                        int32_t channels, void* data, MemHandle memory) {
  if (!qf_image_shape_ok(width, height, depth, channels)) return nullptr;
  return qf_create_image_header_from(STOLVO_ecl_qfAlloc, width, height, depth, channels, data,
                                     memory);
}
void STOLVO_ecl_qfReleaseImage(QfImage** image, MemHandle memory) {
  // One free covers the whole image, with no separate call for the pixels. A null `image` is
  // ignored.
  if (image) qf_free(reinterpret_cast<void**>(image), memory);
}
void STOLVO_ecl_qfReleaseImageHeader(QfImage** header, MemHandle memory) {
  // Frees the header record alone; the `data` handed over at creation is not released here and
  // stays with its owner.
  if (header) qf_free(reinterpret_cast<void**>(header), memory);
}

QfMat* STOLVO_ecl_qfInitMatHeader(QfMat* header, int32_t rows, int32_t cols, int32_t type,
                                  void* data, int32_t step) {
  // The low three bits of `type` are the depth code, and code 7 names no depth. On null the given
  // header has not been written.
  if (!header || (type & 7) == kDepthCodeNone || rows < 1 || cols < 1) return nullptr;
  return qf_init_mat(header, rows, cols, static_cast<uint32_t>(type) & kMatTypeMask,
                     static_cast<uint8_t*>(data), step);
}

// The base's view: the same header for every record, through the same depth codes.
QfMat* STOLVO_ecl_qfGetMat(const void* arr, QfMat* header, int32_t* coi) {
  return qfGetMat(arr, header, coi);
}

QfMat* STOLVO_ecl_qfCreateMatHeader(int32_t rows, int32_t cols, int32_t type, MemHandle memory) {
  const uint32_t element = static_cast<uint32_t>(type) & kMatTypeMask;
  const int64_t row_bytes = int64_t{cols} * mat_element_bytes(element);
  // The upper limit leaves room for the rounding to a multiple of 4 below, which adds at most 3
  // and must still fit the 32-bit step.
  if (rows < 1 || cols < 1 || row_bytes <= 0 || row_bytes > INT32_MAX - 3) return nullptr;
  auto* header = static_cast<QfMat*>(STOLVO_ecl_qfAlloc(sizeof(QfMat), memory));
  if (!header) return nullptr;
  // Rows are padded to 4 bytes. Five one-byte columns give row_bytes 5 and padded 8, so with
  // several rows the step is 8 and the continuous flag stays off; eight such columns need no
  // padding and set it. A single row has step 0 and is continuous whatever its width.
  const int32_t padded = static_cast<int32_t>((row_bytes + 3) & ~int64_t{3});
  header->step = rows > 1 ? padded : 0;
  header->type = kMatSignature | element;
  if (padded == row_bytes || rows == 1) header->type |= kMatContinuous;
  return header;
}

QfSize STOLVO_ecl_qfGetSize(const void* arr) { return qfGetSize(arr); }

QfMemStorage* STOLVO_ecl_qfCreateMemStorage(int32_t block_size, MemHandle memory) {
  return qf_create_storage(kEyeAllocator, block_size, memory);
}
QfMemStorage* STOLVO_ecl_qfCreateChildMemStorage(QfMemStorage* parent, MemHandle memory) {
  return qf_create_child_storage(kEyeAllocator, parent, memory);
}
void STOLVO_ecl_qfClearMemStorage(QfMemStorage* storage, MemHandle memory) {
  qf_clear_storage(kEyeAllocator, storage, memory);
}
void STOLVO_ecl_qfReleaseMemStorage(QfMemStorage** storage, MemHandle memory) {
  qf_release_storage(kEyeAllocator, storage, memory);
}
QfMemStorage* STOLVO_ecl_qfSaveMemStoragePos(QfMemStorage* storage, QfStoragePosition* position) {
  return qf_save_storage_position(storage, position);
}
QfMemStorage* STOLVO_ecl_qfRestoreMemStoragePos(QfMemStorage* storage,
                                                const QfStoragePosition* position) {
  return qf_restore_storage_position(storage, position);
}
QfSeq* STOLVO_ecl_qfCreateSeq(int32_t flags, int32_t header_size, int32_t elem_size,
                              QfMemStorage* storage, MemHandle memory) {
  return qf_create_seq(kEyeAllocator, flags, header_size, elem_size, storage, memory);
}
void STOLVO_ecl_qfSetSeqBlockSize(QfSeq* seq, int32_t delta_elems) {
  qf_set_seq_block_size(seq, delta_elems);
}
void* STOLVO_ecl_qfSeqPush(QfSeq* seq, const void* element, MemHandle memory) {
  return qf_seq_push(kEyeAllocator, seq, element, memory);
}
void* STOLVO_ecl_qfGetSeqElem(const QfSeq* seq, int32_t index, QfSeqBlock** block) {
  return qf_get_seq_elem(seq, index, block);
}
QfSeq* STOLVO_ecl_qfClearSeq(QfSeq* seq) { return qf_clear_seq(seq); }
int32_t STOLVO_ecl_qfPartitionSeq(MemHandle memory, QfSeq* seq, QfMemStorage* storage,
                                  QfSeq** labels, QfEqual equal, void* user, int32_t is_set) {
  return qf_partition_seq(kEyeAllocator, memory, seq, storage, labels, equal, user, is_set);
}

// Sums in 32 bits: exact while width x height x 255^2 < 2^31, which holds for the engine's crops.
void STOLVO_ecl_qfIntegral(const void* src, void* sum, void* square_sum) {
  QfMat src_view, sum_view, square_view;
  const QfMat* source = STOLVO_ecl_qfGetMat(src, &src_view, nullptr);
  QfMat* sums = STOLVO_ecl_qfGetMat(sum, &sum_view, nullptr);
  if (!source || !sums) return;
  QfMat* squares = square_sum ? STOLVO_ecl_qfGetMat(square_sum, &square_view, nullptr) : nullptr;
  if (square_sum && !squares) return;
  const int32_t width = source->cols, height = source->rows;
  // The table has one row and one column more than the source, so that any rectangle, even at the
  // top or left edge, is four lookups with no special case.
  if (sums->cols != width + 1 || sums->rows != height + 1) return;
  if (mat_element_type(source->type) != kElement8u || mat_element_type(sums->type) != kElement32s)
    return;
  if (squares && (squares->cols != sums->cols || squares->rows != sums->rows ||
                  mat_element_type(squares->type) != kElement32s))
    return;
  // A step of 0, as single-row headers have, is replaced by the tight row size in bytes: a source
  // 100 wide has 101 sums a row, hence 404.
  const int32_t sum_step = sums->step ? sums->step : (width + 1) * 4;
  const int32_t square_step = squares && squares->step ? squares->step : (width + 1) * 4;
  integral_8u32s(source->data, source->step ? source->step : width,
                 reinterpret_cast<int32_t*>(sums->data), sum_step,
                 squares ? reinterpret_cast<int32_t*>(squares->data) : nullptr, square_step, width,
                 height);
}

// The integer square root, rounded down.
uint32_t STOLVO_ecl_qfSqrt_32(uint32_t value) { return floor_sqrt(value); }

}  // extern "C"
}  // namespace quarnel
