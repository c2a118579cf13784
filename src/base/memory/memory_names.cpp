#include "base/memory/memory_names.h"

#include "base/plane.h"

namespace quarnel {
namespace {

int32_t pitch_of(int32_t bytes) { return wrapping_add(bytes, 3) & ~3; }

}  // namespace

void* qnvJMemAlloc(MemHandle memory, int32_t size) { return MMemAlloc(memory, size); }
void* PL31JMemAlloc(MemHandle memory, int32_t size) { return MMemAlloc(memory, size); }
void* qfvideomskd_JMemAlloc(MemHandle memory, int32_t size) { return MMemAlloc(memory, size); }

void qnvJMemFree(MemHandle memory, void* block) { MMemFree(memory, block); }
void PL31JMemFree(MemHandle memory, void* block) { MMemFree(memory, block); }
void qfvideomskd_JMemFree(MemHandle memory, void* block) { MMemFree(memory, block); }

void* qnvJMemSet(void* to, int32_t value, int32_t count) { return MMemSet(to, value, count); }
void* PL31JMemSet(void* to, int32_t value, int32_t count) { return MMemSet(to, value, count); }
void* qfvideomskd_JMemSet(void* to, int32_t value, int32_t count) {
  return MMemSet(to, value, count);
}

void* qnvJMemCpy(void* to, const void* from, int32_t count) { return MMemCpy(to, from, count); }
void* PL31JMemCpy(void* to, const void* from, int32_t count) { return MMemCpy(to, from, count); }
void* qfvideomskd_JMemCpy(void* to, const void* from, int32_t count) {
  return MMemCpy(to, from, count);
}

int32_t qnvJMemLength(int32_t bytes) { return pitch_of(bytes); }
int32_t PL31JMemLength(int32_t bytes) { return pitch_of(bytes); }
int32_t qfvideomskd_JMemLength(int32_t bytes) { return pitch_of(bytes); }

void qnvJImgMemCpy(uint8_t* to, int32_t to_pitch, const uint8_t* from, int32_t from_pitch,
                   int32_t row_bytes, int32_t rows) {
  copy_plane({from, row_bytes, rows, from_pitch}, ByteView{to, row_bytes, rows, to_pitch});
}
void PL31JImgMemCpy(uint8_t* to, int32_t to_pitch, const uint8_t* from, int32_t from_pitch,
                    int32_t row_bytes, int32_t rows) {
  qnvJImgMemCpy(to, to_pitch, from, from_pitch, row_bytes, rows);
}
void qfvideomskd_JImgMemCpy(uint8_t* to, int32_t to_pitch, const uint8_t* from, int32_t from_pitch,
                            int32_t row_bytes, int32_t rows) {
  qnvJImgMemCpy(to, to_pitch, from, from_pitch, row_bytes, rows);
}
void qfmJImgMemCpy(uint8_t* to, int32_t to_pitch, const uint8_t* from, int32_t from_pitch,
                   int32_t row_bytes, int32_t rows) {
  qnvJImgMemCpy(to, to_pitch, from, from_pitch, row_bytes, rows);
}

MemHandle qnvJMemMgrCreate(void* buffer, int32_t length) { return MMemMgrCreate(buffer, length); }
MemHandle PL31JMemMgrCreate(void* buffer, int32_t length) { return MMemMgrCreate(buffer, length); }

MemHandle qnvJMemMgrDestroy(MemHandle pool) { return MMemMgrDestroy(pool); }
MemHandle PL31JMemMgrDestroy(MemHandle pool) { return MMemMgrDestroy(pool); }

int32_t PL31JGetMaxAllocMemSize(MemHandle memory) {
  constexpr int32_t kStep = 256 << 10;
  int32_t size = 20 * kStep;
  while (size > 0 && !Buffer<uint8_t>::allocate(memory, size)) size -= kStep;
  return size;
}

}  // namespace quarnel
