/*
 * Hands out 32-byte aligned blocks from MMemAlloc, runs bump arenas, and builds image and matrix
 * headers. A record just in front of each aligned block lets qf_free recognise it and find its raw
 * allocation. An arena serves requests from one allocation; once that cannot hold a request, the
 * request gets an aligned block of its own, linked into a ring that starts in the arena's
 * allocation. qf_free can release such a block early, and destroying the arena frees those still
 * linked.
 */
#include "base/containers/qf_memory.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "base/numeric.h"
#include "quarnel/memory.h"

namespace quarnel {
namespace {

// Every aligned block is preceded by this record. The tag, sealed with the raw address, and the
// raw address lying just before the block tell our blocks from any other memory, an arena's
// contents included.
struct BlockHeader {
  uint32_t tag;
  void* raw;
};

// Fallback blocks of an arena are chained through a link at the start of their raw allocation, so
// that freeing one alone unlinks it and destroying the arena frees the rest.
struct Link {
  Link* prev;
  Link* next;
};

constexpr uint32_t kPlainTag = 0x51466C31;
constexpr uint32_t kArenaTag = 0x51466C32;
constexpr uint32_t kLargestBlock = 1u << 30;
constexpr uintptr_t kAlignment = 32;
// What the arena rounds to: 4 bytes on 32-bit targets, as pools align; pointers' size elsewhere.
constexpr int32_t kArenaStep = static_cast<int32_t>(alignof(void*));

// Mixing in the address ties a tag to one allocation; both halves go in, so 64-bit addresses count
// in full.
uint32_t sealed(uint32_t tag, const void* raw) {
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(raw));
  return tag ^ static_cast<uint32_t>(address) ^ static_cast<uint32_t>(address >> 32);
}

BlockHeader header_of(const void* block) {
  return load<BlockHeader>(static_cast<const uint8_t*>(block) - sizeof(BlockHeader));
}

void* aligned_alloc_with(uint32_t size, size_t prefix, uint32_t tag, MemHandle memory) {
  // The limit also keeps `total` within the int32_t that MMemAlloc takes.
  if (size > kLargestBlock) return nullptr;
  // The 48 spare bytes leave at least 16 in front of the block for the header and still cover the
  // largest shift of 47.
  const uint32_t total = size + static_cast<uint32_t>(prefix) + 48;
  auto* raw = static_cast<uint8_t*>(MMemAlloc(memory, static_cast<int32_t>(total)));
  if (!raw) return nullptr;
  // The last aligned address at or before raw + prefix + 47.
  uint8_t* block = align_up(raw + prefix + 48 - kAlignment, static_cast<int>(kAlignment));
  store(block - sizeof(BlockHeader), BlockHeader{sealed(tag, raw), raw});
  return block;
}

Link* sentinel_of(QfMemManager* manager) {
  // The chain's sentinel lies just behind the arena, in the manager's own block.
  return reinterpret_cast<Link*>(manager->base + round_up(manager->capacity, 8));
}

// A header over `data`, whose rows are the usual width step apart.
QfImage image_header(int32_t width, int32_t height, uint32_t depth, int32_t channels, void* data) {
  return {kImageHeaderSize,
          width,
          height,
          depth,
          channels,
          image_width_step(width, depth, channels),
          static_cast<uint8_t*>(data)};
}

}  // namespace

void* qf_alloc(uint32_t size, MemHandle memory) {
  return aligned_alloc_with(size, 0, kPlainTag, memory);
}

void* qf_alloc_zeroed(uint32_t size, MemHandle memory) {
  void* block = aligned_alloc_with(size, 0, kPlainTag, memory);
  if (block) {
    const BlockHeader header = header_of(block);
    // Only the slack before the header is zeroed; wiping the header would stop qf_free from
    // knowing the block. With a 16-byte header and a raw address 8 past a multiple of 32, the
    // block starts 24 bytes on and `before` is 8.
    const size_t before =
        static_cast<size_t>(static_cast<uint8_t*>(block) - static_cast<uint8_t*>(header.raw)) -
        sizeof(BlockHeader);
    std::memset(header.raw, 0, before);
    std::memset(block, 0, size);
  }
  return block;
}

// Does nothing, and leaves the pointer as it is, unless the record shows that the block came from
// aligned_alloc_with. `memory` must be the handle it was allocated with; for an arena's fallback
// block that is the arena's own. The pointer is cleared on success, so a second call through it
// does nothing.
void qf_free(void** block, MemHandle memory) {
  if (!block || !*block) return;
  if (reinterpret_cast<uintptr_t>(*block) % kAlignment != 0) return;
  const BlockHeader header = header_of(*block);
  // The block starts between 16 and 47 bytes past its raw address and prefix.
  const auto lies_after = [&](size_t prefix) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(header.raw) + prefix;
    const uintptr_t at = reinterpret_cast<uintptr_t>(*block);
    return at >= start + kAlignment / 2 && at < start + kAlignment + kAlignment / 2;
  };
  // A copied record still carries a matching seal, so the distance from the raw address is checked
  // as well; it differs by sizeof(Link) between the two kinds.
  const bool arena = header.tag == sealed(kArenaTag, header.raw) && lies_after(sizeof(Link));
  if (!arena && !(header.tag == sealed(kPlainTag, header.raw) && lies_after(0))) return;
  if (arena) {
    Link link = load<Link>(header.raw);
    // The sentinel is part of the ring, so both neighbours exist even for the only block.
    store(&link.prev->next, link.next);
    store(&link.next->prev, link.prev);
  }
  *block = nullptr;
  MMemFree(memory, header.raw);
}

QfMemManager* qf_create_manager(int32_t size, MemHandle memory, bool zeroed) {
  if (size < 1 || size > static_cast<int32_t>(kLargestBlock)) return nullptr;
  const int32_t total = static_cast<int32_t>(sizeof(QfMemManager)) + kArenaStep +
                        round_up(size, 8) + static_cast<int32_t>(sizeof(Link)) + 8;
  auto* block = static_cast<uint8_t*>(MMemAlloc(memory, total));
  if (!block) return nullptr;
  if (zeroed) std::memset(block, 0, static_cast<size_t>(total));
  auto* manager = reinterpret_cast<QfMemManager*>(block);
  manager->base = align_up(block + sizeof(QfMemManager), kArenaStep);
  manager->memory = memory;
  manager->used = 0;
  manager->capacity = size;
  Link* sentinel = sentinel_of(manager);
  sentinel->prev = sentinel->next = sentinel;
  return manager;
}

// Memory from the arena is aligned only to kArenaStep, while a fallback block is aligned to 32
// bytes, so callers can count on no more than the smaller.
void* qf_alloc_mem(int32_t size, QfMemManager* manager) {
  if (!manager || size < 0) return nullptr;
  const int32_t rounded = round_up(size, kArenaStep);
  // `used` never passes `capacity`, so the difference cannot go negative. With a capacity of 10
  // and a step of 8, a request for 3 takes 8 bytes and the next one, for 1, gets a block of its
  // own.
  if (manager->capacity - manager->used >= rounded) {
    uint8_t* result = manager->base + manager->used;
    manager->used += rounded;
    return result;
  }
  void* block =
      aligned_alloc_with(static_cast<uint32_t>(size), sizeof(Link), kArenaTag, manager->memory);
  if (!block) return nullptr;
  Link* sentinel = sentinel_of(manager);
  auto* link = static_cast<Link*>(header_of(block).raw);
  store(link, Link{sentinel, sentinel->next});
  // The old first block must be reached through sentinel->next before the next line replaces it.
  sentinel->next->prev = link;
  sentinel->next = link;
  return block;
}

// Later requests reuse the arena's memory, so pointers into it must no longer be in use. Fallback
// blocks stay allocated until they are freed or the arena is destroyed.
QfMemManager* qf_rewind_manager(QfMemManager* manager) {
  if (manager) manager->used = 0;
  return manager;
}

void qf_destroy_manager(QfMemManager** manager) {
  if (!manager || !*manager) return;
  // The handle and the sentinel live in the manager's own block, so that block is freed last, and
  // each `next` is read before its link goes.
  MemHandle memory = (*manager)->memory;
  Link* sentinel = sentinel_of(*manager);
  for (Link* link = sentinel->next; link != sentinel;) {
    Link* next = load<Link>(link).next;
    MMemFree(memory, link);
    link = next;
  }
  MMemFree(memory, *manager);
  *manager = nullptr;
}

QfImage* qf_create_image_header(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                                void* data, QfMemManager* manager) {
  auto* image = static_cast<QfImage*>(qf_alloc_mem(sizeof(QfImage), manager));
  if (!image) return nullptr;
  *image = image_header(width, height, depth, channels, data);
  return image;
}

QfImage* qf_create_image(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                         QfMemManager* manager, bool zeroed) {
  const int64_t pixels = int64_t{height} * image_width_step(width, depth, channels);
  const int64_t bytes = round_up<int64_t>(static_cast<int64_t>(sizeof(QfImage)), 4) + pixels;
  if (height < 0 || bytes > kLargestBlock) return nullptr;
  auto* block = static_cast<uint8_t*>(qf_alloc_mem(static_cast<int32_t>(bytes), manager));
  if (!block) return nullptr;
  if (zeroed) std::memset(block, 0, static_cast<size_t>(bytes));
  auto* image = reinterpret_cast<QfImage*>(block);
  *image = image_header(width, height, depth, channels,
                        block + round_up<int64_t>(static_cast<int64_t>(sizeof(QfImage)), 4));
  return image;
}

// Uses the single-block layout of qf_create_image, header first, but takes the block from the
// given allocator, whose matching release must free it.
QfImage* qf_create_image_from(void* (*alloc)(uint32_t, MemHandle), int32_t width, int32_t height,
                              uint32_t depth, int32_t channels, MemHandle memory) {
  const int64_t head = round_up<int64_t>(static_cast<int64_t>(sizeof(QfImage)), 4);
  const int64_t bytes = head + int64_t{height} * image_width_step(width, depth, channels);
  if (height < 0 || bytes > kLargestBlock) return nullptr;
  auto* block = static_cast<uint8_t*>(alloc(static_cast<uint32_t>(bytes), memory));
  if (!block) return nullptr;
  auto* image = reinterpret_cast<QfImage*>(block);
  *image = image_header(width, height, depth, channels, block + head);
  return image;
}

QfImage* qf_create_image_header_from(void* (*alloc)(uint32_t, MemHandle), int32_t width,
                                     int32_t height, uint32_t depth, int32_t channels, void* data,
                                     MemHandle memory) {
  auto* image = static_cast<QfImage*>(alloc(sizeof(QfImage), memory));
  if (!image) return nullptr;
  *image = image_header(width, height, depth, channels, data);
  return image;
}

extern "C" {

const uint8_t iqmfb_qfDepthToType[18] = {255, 255, 0,   1,   255, 2,   255, 255, 4,
                                         3,   255, 255, 255, 255, 255, 255, 5,   6};

const int32_t iqmfb_qfPixSize[32] = {1, 1, 2, 4,  4,  8,  8,  0, 2, 2, 4, 8,  8,  16, 16, 0,
                                     3, 3, 6, 12, 12, 24, 24, 0, 4, 4, 8, 16, 16, 32, 32, 0};

}  // extern "C"

QfMat* qf_init_mat(QfMat* header, int32_t rows, int32_t cols, uint32_t element, uint8_t* data,
                   int32_t step) {
  const int64_t row_bytes = int64_t{cols} * mat_element_bytes(element);
  if (row_bytes > INT32_MAX) return nullptr;
  // A single row is stored with step 0 and counts as continuous. With 2 rows of 3 columns at 4
  // bytes, a step of 16 is kept without the continuous flag, 12 sets it, and 8 gives null.
  const int32_t minimal = rows > 1 ? static_cast<int32_t>(row_bytes) : 0;
  header->type = kMatSignature | element;
  header->data = data;
  header->rows = rows;
  header->cols = cols;
  header->refcount = 0;
  if (step == 0 || step == 0x7FFFFFFF) {
    header->step = minimal;
    header->type |= kMatContinuous;
    return header;
  }
  if (step < minimal) return nullptr;  // Rows narrower than their elements.
  header->step = rows > 1 ? step : 0;
  if (header->step == minimal) header->type |= kMatContinuous;
  return header;
}

// Takes a matrix or an image header, told apart by the upper half of the first word. A matrix
// comes back as the caller's own object with `matrix` untouched; an image is described in
// `matrix`, which shares its pixels.
QfMat* qf_get_mat(const void* source, QfMat* matrix, int32_t* coi) {
  if (!source || !matrix) return nullptr;
  if (coi) *coi = 0;
  if ((load<uint32_t>(source) & 0xFFFF0000) == kMatSignature) {
    auto* view = static_cast<QfMat*>(const_cast<void*>(source));
    return view->data ? view : nullptr;
  }
  const auto* image = static_cast<const QfImage*>(source);
  if (image->nSize != kImageHeaderSize || !image->imageData) return nullptr;
  // Depth / 4, plus one when signed: a depth of 8 gives 2, or 3 if signed. The masked depth can
  // reach 255 and the index 64, past the table's end, hence the bound below; a code of 255 means
  // the depth is refused.
  const uint32_t index = ((image->depth & 0xFF) >> 2) + ((image->depth & kDepthSigned) ? 1 : 0);
  const int32_t code = index < std::size(iqmfb_qfDepthToType) ? iqmfb_qfDepthToType[index] : 255;
  if (code == 255 || image->width < 1 || image->height < 1) return nullptr;
  const uint32_t type = static_cast<uint32_t>(code + 8 * (image->nChannels - 1)) & kMatTypeMask;
  return qf_init_mat(matrix, image->height, image->width, type, image->imageData, image->widthStep);
}

}  // namespace quarnel
