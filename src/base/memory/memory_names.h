// The memory layer under each engine's prefix. The library's own code uses Buffer and Plane.
#pragma once

#include "quarnel/memory.h"

namespace quarnel {
extern "C" {

void* qnvJMemAlloc(MemHandle memory, int32_t size);
decltype(qnvJMemAlloc) PL31JMemAlloc, qfvideomskd_JMemAlloc;

void qnvJMemFree(MemHandle memory, void* block);
decltype(qnvJMemFree) PL31JMemFree, qfvideomskd_JMemFree;

void* qnvJMemSet(void* to, int32_t value, int32_t count);
decltype(qnvJMemSet) PL31JMemSet, qfvideomskd_JMemSet;

void* qnvJMemCpy(void* to, const void* from, int32_t count);
decltype(qnvJMemCpy) PL31JMemCpy, qfvideomskd_JMemCpy;

// The pitch of a row: the next multiple of 4.
int32_t qnvJMemLength(int32_t bytes);
decltype(qnvJMemLength) PL31JMemLength, qfvideomskd_JMemLength;

// Copies nothing when both pointers are the same, whatever the pitches.
void qnvJImgMemCpy(uint8_t* to, int32_t to_pitch, const uint8_t* from, int32_t from_pitch,
                   int32_t row_bytes, int32_t rows);
decltype(qnvJImgMemCpy) PL31JImgMemCpy, qfvideomskd_JImgMemCpy, qfmJImgMemCpy;

MemHandle qnvJMemMgrCreate(void* buffer, int32_t length);
decltype(qnvJMemMgrCreate) PL31JMemMgrCreate;

MemHandle qnvJMemMgrDestroy(MemHandle pool);
decltype(qnvJMemMgrDestroy) PL31JMemMgrDestroy;

// The largest multiple of 256 KB, up to 5 MB, that can be allocated.
int32_t PL31JGetMaxAllocMemSize(MemHandle memory);

}  // extern "C"
}  // namespace quarnel
