// Owners of what the block allocator's engines (the detector and the tracker) make and release by
// a pair of calls: a record whose release takes the memory handle and the address of its pointer,
// a block of qf_alloc, an object built in one, and a bump arena.
//
// Each gives back what it holds when it goes out of scope, by the call that pairs with its maker.
// A null maker's result gives an empty owner, which converts to false; release() hands the record
// on to the handle that outlives the call, and the engine's destroyer takes it back with hold().
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "base/containers/qf_memory.h"

namespace quarnel {

template <typename T, void (*kRelease)(MemHandle, T**)>
struct QfRelease {
  MemHandle memory = nullptr;
  void operator()(T* held) const { kRelease(memory, &held); }
};

template <typename T, void (*kRelease)(MemHandle, T**)>
using QfHeld = std::unique_ptr<T, QfRelease<T, kRelease>>;

template <typename Owner>
Owner hold(MemHandle memory, typename Owner::pointer held) {
  return Owner(held, {memory});
}

namespace qf_held_detail {
template <typename T>
void free_block(MemHandle memory, T** block) {
  qf_free(reinterpret_cast<void**>(block), memory);
}
template <typename T>
void destroy(MemHandle memory, T** object) {
  (*object)->~T();
  free_block(memory, object);
}
inline void destroy_arena(MemHandle /*memory*/, QfMemManager** arena) { qf_destroy_manager(arena); }
}  // namespace qf_held_detail

// `bytes` from qf_alloc, as it gives them.
template <typename T>
using QfAllocation = QfHeld<T, qf_held_detail::free_block<T>>;
template <typename T>
[[nodiscard]] QfAllocation<T> qf_allocation(MemHandle memory, uint32_t bytes) {
  return QfAllocation<T>(static_cast<T*>(qf_alloc(bytes, memory)), {memory});
}

// An array of `count` elements from qf_alloc; empty for a negative count or more than 2^30 bytes.
template <typename T>
[[nodiscard]] QfAllocation<T> qf_array(MemHandle memory, int64_t count) {
  if (count < 0 || count > (int64_t{1} << 30) / static_cast<int64_t>(sizeof(T)))
    return hold<QfAllocation<T>>(memory, nullptr);
  return qf_allocation<T>(memory, static_cast<uint32_t>(count * static_cast<int64_t>(sizeof(T))));
}

// One object in a block of qf_alloc, its members without initialiser zeroed.
template <typename T>
using QfObject = QfHeld<T, qf_held_detail::destroy<T>>;
template <typename T>
[[nodiscard]] QfObject<T> qf_object(MemHandle memory) {
  void* block = qf_alloc(sizeof(T), memory);
  return QfObject<T>(block ? new (block) T{} : nullptr, {memory});
}

// A bump arena, with every header and image carved from it.
using QfArenaHeld = QfHeld<QfMemManager, qf_held_detail::destroy_arena>;
[[nodiscard]] inline QfArenaHeld qf_arena(int32_t bytes, MemHandle memory) {
  return QfArenaHeld(qf_create_manager(bytes, memory), {memory});
}

}  // namespace quarnel
