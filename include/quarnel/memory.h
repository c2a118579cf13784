// The memory layer that every engine allocates through.
//
// A null handle means the process heap. Any other handle is a first-fit pool laid over a buffer of
// the caller's: it keeps no state outside that buffer, aligns blocks to 4 bytes on 32-bit targets
// and for any type on 64-bit ones, and takes no lock, so a pool belongs to one thread at a time.
// Failure is a null pointer.
#pragma once

#include "quarnel/types.h"

namespace quarnel {
extern "C" {

// Lays a fresh pool over the buffer, which stays the caller's. Null if 16 bytes or fewer are
// usable.
MemHandle MMemMgrCreate(void* buffer, int32_t length);
// A pool owns nothing, so this only returns its argument.
MemHandle MMemMgrDestroy(MemHandle pool);

// A negative size gives null; so does a size of 0 from a pool.
void* MMemAlloc(MemHandle memory, int32_t size);
void MMemFree(MemHandle memory, void* block);
// Pools only: with a null handle it gives null. A failure leaves the block as it was.
void* MMemRealloc(MemHandle memory, void* block, int32_t size);

// The same three for a pool alone. A pointer that the pool did not hand out is ignored.
void* MMemAllocStatic(MemHandle pool, int32_t size);
void MMemFreeStatic(MemHandle pool, void* block);
void* MMemReallocStatic(MemHandle pool, void* block, int32_t size);

// The largest request that the pool would grant. A null handle gives 2.
int32_t GetMaxAllocMemSize(MemHandle pool);

// memset, memcpy, memmove and memcmp. A count of 0 or less touches nothing.
void* MMemSet(void* destination, int32_t value, int32_t count);
void* MMemCpy(void* destination, const void* source, int32_t count);
void* MMemMove(void* destination, const void* source, int32_t count);
int32_t MMemCmp(const void* first, const void* second, int32_t count);

}  // extern "C"
}  // namespace quarnel
