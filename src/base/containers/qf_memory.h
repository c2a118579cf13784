// The aligned allocator, the bump arena and the 28-byte image header that the detector, the tracker
// and the feature detector share.
//
// Blocks from `fpqf_qfAlloc` are 32-byte aligned; the word before a block keeps the memory layer's
// own address. The arena (a "memory manager") is one memory-layer block whose first 16 bytes are
// its header; allocations bump through the rest and fall back to aligned heap blocks when it is
// full. Those fallback blocks are tagged and chained, so that destroying the arena frees those that
// their owners did not free themselves.
#pragma once

#include <cstdint>

#include "quarnel/types.h"

namespace quarnel {

// The image header. Field order is the contract; 28 bytes on 32-bit targets.
struct QfImage {
  int32_t nSize;  // kImageHeaderSize, on every target.
  int32_t width;
  int32_t height;
  uint32_t depth;  // Bits per channel; bit 31 set means signed.
  int32_t nChannels;
  int32_t widthStep;  // Bytes per row, a multiple of 4.
  uint8_t* imageData;
};
QUARNEL_ASSERT_SIZE_32(QfImage, 28);

// A view of an image header as a matrix (six words).
struct QfMat {
  uint32_t type;  // kMatSignature | element type | kMatContinuous.
  int32_t step;   // Bytes between rows; 0 for a single row.
  int32_t refcount;
  uint8_t* data;
  int32_t rows;
  int32_t cols;
};
QUARNEL_ASSERT_SIZE_32(QfMat, 24);

// The first word that marks an image header.
inline constexpr int32_t kImageHeaderSize = 28;

inline constexpr uint32_t kDepth8u = 8;
inline constexpr uint32_t kDepth8s = 0x80000008;
inline constexpr uint32_t kDepth16s = 0x80000010;
inline constexpr uint32_t kDepth32s = 0x80000020;
inline constexpr uint32_t kDepth32f = 32;
inline constexpr uint32_t kDepth64f = 64;
inline constexpr uint32_t kDepth64s = 0x80000040;
inline constexpr uint32_t kDepthSigned = 0x80000000;

inline constexpr uint32_t kMatSignature = 0x42420000;
inline constexpr uint32_t kMatContinuous = 0x200;
inline constexpr uint32_t kMatTypeMask = 31;
// Element types as the matrix header counts them.
inline constexpr int32_t kElement8u = 0;
inline constexpr int32_t kElement8s = 1;
inline constexpr int32_t kElement16s = 2;
inline constexpr int32_t kElement32s = 3;
inline constexpr int32_t kElement32f = 4;
inline constexpr int32_t kElement64f = 5;
inline constexpr int32_t kElement64s = 6;

// The bump arena's header, at the start of its own block.
struct QfMemManager {
  uint8_t* base;
  MemHandle memory;
  int32_t used;
  int32_t capacity;
};
QUARNEL_ASSERT_SIZE_32(QfMemManager, 16);

// Row bytes of an image header: the row rounded up to a multiple of 4 bytes.
constexpr int32_t image_width_step(int32_t width, uint32_t depth, int32_t channels) {
  return static_cast<int32_t>(
      ((static_cast<uint32_t>(width) * static_cast<uint32_t>(channels) * (depth & 0x7FFFFFFF) +
        31) >>
       5)
      << 2);
}

void* qf_alloc(uint32_t size, MemHandle memory);
// The same with the whole raw block zeroed, for the families whose blocks start at zero.
void* qf_alloc_zeroed(uint32_t size, MemHandle memory);
void qf_free(void** block, MemHandle memory);
// `zeroed` clears the whole block, arena included.
QfMemManager* qf_create_manager(int32_t size, MemHandle memory, bool zeroed = false);
void* qf_alloc_mem(int32_t size, QfMemManager* manager);
QfMemManager* qf_rewind_manager(QfMemManager* manager);
void qf_destroy_manager(QfMemManager** manager);
QfImage* qf_create_image_header(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                                void* data, QfMemManager* manager);
QfImage* qf_create_image(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                         QfMemManager* manager, bool zeroed = false);
// Images of the families that take their headers and pixels straight from an allocator
// (`alloc` is qf_alloc, qf_alloc_zeroed or a family's forward to one).
QfImage* qf_create_image_from(void* (*alloc)(uint32_t, MemHandle), int32_t width, int32_t height,
                              uint32_t depth, int32_t channels, MemHandle memory);
QfImage* qf_create_image_header_from(void* (*alloc)(uint32_t, MemHandle), int32_t width,
                                     int32_t height, uint32_t depth, int32_t channels, void* data,
                                     MemHandle memory);
// A matrix header over `data`: rows x cols elements of `element` (a type & 31), rows `step` bytes
// apart, where 0 and 0x7FFFFFFF mean packed rows; a single row has step 0. Null where a row's bytes
// pass 31 bits, or where the rows are narrower than their elements (the header then half written).
QfMat* qf_init_mat(QfMat* header, int32_t rows, int32_t cols, uint32_t element, uint8_t* data,
                   int32_t step);
QfMat* qf_get_mat(const void* source, QfMat* matrix, int32_t* coi);

extern "C" {
// The feature base's names for the element tables: element types by ((depth & 255) >> 2) + (1 for
// a signed depth), 255 where none exists; element bytes by matrix type & 31, 0 for element code 7.
extern const uint8_t iqmfb_qfDepthToType[18];
extern const int32_t iqmfb_qfPixSize[32];
}  // extern "C"

// Bytes per element of a matrix type (0 for an unknown one).
inline int32_t mat_element_bytes(uint32_t type) { return iqmfb_qfPixSize[type & kMatTypeMask]; }
constexpr int32_t mat_element_type(uint32_t type) {
  return static_cast<int32_t>(type & kMatTypeMask);
}

extern "C" {
void* fpqf_qfAlloc(uint32_t size, MemHandle memory);
void fpqf_qfFree(void** block, MemHandle memory);
QfMemManager* fpqf_qfCreateMemManager(int32_t size, MemHandle memory);
void* fpqf_qfAllocMem(int32_t size, QfMemManager* manager);
QfMemManager* fpqf_qfRewindMemManager(QfMemManager* manager);
void fpqf_qfDestroyMemManager(QfMemManager** manager);
QfImage* fpqf_qfCreateImageHeader(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                                  void* data, QfMemManager* manager);
QfImage* fpqf_qfCreateImage(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                            QfMemManager* manager);
QfMat* fpqf_qfGetMat(const void* source, QfMat* matrix, int32_t* coi);

// The tracker's family of the same calls, so that its containers call only their own members.
void* fpqf_qfAlloc_FT(uint32_t size, MemHandle memory);
void fpqf_qfFree_FT(void** block, MemHandle memory);
QfMemManager* fpqf_qfCreateMemManager_FT(int32_t size, MemHandle memory);
void* fpqf_qfAllocMem_FT(int32_t size, QfMemManager* manager);
void fpqf_qfDestroyMemManager_FT(QfMemManager** manager);
QfImage* fpqf_qfCreateImageHeader_FT(int32_t width, int32_t height, uint32_t depth,
                                     int32_t channels, void* data, QfMemManager* manager);
QfImage* fpqf_qfCreateImage_FT(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                               QfMemManager* manager);
}

}  // namespace quarnel
