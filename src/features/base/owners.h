// Owners of what the feature detector allocates through its own calls: heap blocks, images,
// storages and arenas. Each frees what it holds by the call that pairs with its maker when it goes
// out of scope, or earlier by reset() where a step wants the memory back before it goes on.
//
// They take the maker's result as it is; a null one gives an empty owner, which converts to
// false. They are movable, not copyable. release() hands the held object over to a record that
// frees it later.
#pragma once

#include <utility>

#include "features/base/stolvo.h"
#include "quarnel/memory.h"

namespace quarnel {

template <typename T, void (*kRelease)(T**, MemHandle)>
class QfOwner {
 public:
  QfOwner() = default;
  QfOwner(T* held, MemHandle memory) : held_(held), memory_(memory) {}
  QfOwner(QfOwner&& other) noexcept
      : held_(std::exchange(other.held_, nullptr)), memory_(other.memory_) {}
  QfOwner& operator=(QfOwner&& other) noexcept {
    reset();
    held_ = std::exchange(other.held_, nullptr);
    memory_ = other.memory_;
    return *this;
  }
  QfOwner(const QfOwner&) = delete;
  QfOwner& operator=(const QfOwner&) = delete;
  ~QfOwner() { reset(); }

  void reset() {
    if (held_) kRelease(&held_, memory_);
    held_ = nullptr;
  }

  [[nodiscard]] T* release() { return std::exchange(held_, nullptr); }

  explicit operator bool() const { return held_ != nullptr; }
  T* get() const { return held_; }
  T* operator->() const { return held_; }

 private:
  T* held_ = nullptr;
  MemHandle memory_ = nullptr;
};

namespace owners_detail {
template <typename T>
void free_block(T** block, MemHandle memory) {
  qfFree(reinterpret_cast<void**>(block), memory);
}
inline void destroy_arena(QfMemManager** manager, MemHandle /*memory*/) {
  STOLVO_qfDestroyMemManager(manager);
}
}  // namespace owners_detail

// A block from qfAlloc, of bytes or of records.
template <typename T>
using QfBlock = QfOwner<T, owners_detail::free_block<T>>;
using QfBytes = QfBlock<uint8_t>;
// An image from qfCreateImage's heap twins (the crops), freed with qfReleaseImage.
using QfImageOwner = QfOwner<QfImage, qfReleaseImage>;
// A block storage, with every sequence made in it.
using QfStorageOwner = QfOwner<QfMemStorage, qfReleaseMemStorage>;
// A structuring element.
using QfElementOwner = QfOwner<QfStructuringElement, STOLVO_qfReleaseStructuringElement>;
// A bump arena, with every header and image made in it.
using QfArena = QfOwner<QfMemManager, owners_detail::destroy_arena>;

}  // namespace quarnel
