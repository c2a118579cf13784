// The base library's arena, heap blocks, image headers and version, over the shared containers.
#include <cstdint>
#include <cstring>

#include "base/numeric.h"

#include "features/base/stolvo.h"
#include "quarnel/features.h"

namespace quarnel {

// Puts the library's C entry points for arenas, blocks and images over shared helpers, adding the
// checks and choices that belong to this interface. Both image makers go through one shape test
// before the helper runs, and give null when it fails. Size queries accept either a matrix or an
// image and tell them apart by their headers.
bool qf_image_shape_ok(int32_t width, int32_t height, uint32_t depth, int32_t channels) {
  // The sign flag is dropped first, so signed and unsigned depths pass the same width test.
  const uint32_t bits = depth & ~kDepthSigned;
  if (width < 0 || height < 0 || channels < 1 || channels > 4) return false;
  if (bits != 8 && bits != 16 && bits != 32 && bits != 64) return false;
  // A row is padded to whole 32-bit words: 5 pixels of 3 channels at 8 bits are 120 bits, hence 16
  // bytes. The 64-bit product keeps the test itself from overflowing.
  return (int64_t{width} * channels * bits + 31) / 32 * 4 <= INT32_MAX;
}

extern "C" {

// The whole block starts zeroed, arena included.
QfMemManager* STOLVO_qfCreateMemManager(int32_t capacity, MemHandle memory) {
  return qf_create_manager(capacity, memory, true);
}
void* STOLVO_qfAllocMem(int32_t size, QfMemManager* manager) { return qf_alloc_mem(size, manager); }
QfMemManager* STOLVO_qfRewindMemManager(QfMemManager* manager) {
  return qf_rewind_manager(manager);
}
void STOLVO_qfDestroyMemManager(QfMemManager** manager) { qf_destroy_manager(manager); }
void* qfAlloc(uint32_t size, MemHandle memory) { return qf_alloc(size, memory); }
void qfFree(void** block, MemHandle memory) { qf_free(block, memory); }

QfImage* qfCreateImageHeader(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                             void* data, QfMemManager* manager) {
  if (!qf_image_shape_ok(width, height, depth, channels)) return nullptr;
  return qf_create_image_header(width, height, depth, channels, data, manager);
}
// Pixels start zeroed.
QfImage* qfCreateImage(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                       QfMemManager* manager) {
  if (!qf_image_shape_ok(width, height, depth, channels)) return nullptr;
  return qf_create_image(width, height, depth, channels, manager, true);
}
// Frees only what the arena had to take from the heap; the rest ends with the arena.
void qfReleaseImageHeader(QfImage** header, MemHandle memory) {
  if (header) qf_free(reinterpret_cast<void**>(header), memory);
}
void qfReleaseImage(QfImage** image, MemHandle memory) {
  // The header's address is the one thing handed to qf_free; no separate call is made for the
  // pixels.
  if (image) qf_free(reinterpret_cast<void**>(image), memory);
}

QfSize qfGetSize(const void* arr) {
  if (!arr) return {0, 0};
  // The first 32 bits decide: a matrix has its signature in the high half. What matches neither
  // kind gives 0 x 0, the same as null.
  if ((load<uint32_t>(arr) & 0xFFFF0000) == kMatSignature) {
    const auto* matrix = static_cast<const QfMat*>(arr);
    return {matrix->cols, matrix->rows};
  }
  const auto* image = static_cast<const QfImage*>(arr);
  if (image->nSize == kImageHeaderSize) return {image->width, image->height};
  return {0, 0};
}

QfMat* qfGetMat(const void* arr, QfMat* header, int32_t* coi) {
  return qf_get_mat(arr, header, coi);
}

const FeatureVersion* Quarnel_Stolvo_GetVersion() {
  // One record serves all callers and lives as long as the program, so the returned pointer must
  // not be freed.
  static FeatureVersion version;
  // The numbers are repeated in the text below, and the two must change together.
  version = {3, 0, 3000, 87, {}, {}, {}};
  // strncpy fills the rest of the field with zeros but adds no terminator when the text fills it,
  // so each text must stay shorter than its field.
  std::strncpy(version.version, "Quarnel feature base 3.0.3000.87", sizeof version.version);
  std::strncpy(version.date, "07/28/2014", sizeof version.date);
  std::strncpy(version.notice, "Copyright the Quarnel authors.", sizeof version.notice);
  return &version;
}

}  // extern "C"
}  // namespace quarnel
