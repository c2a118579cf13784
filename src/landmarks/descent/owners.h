// Owners of what the descent search allocates: its aligned blocks, its work images and a handle
// half under construction. Each gives back what it holds by the call that pairs with its maker
// when it goes out of scope; a null maker's result gives an empty owner, which converts to false.
#pragma once

#include <utility>

#include "landmarks/descent/operations.h"
#include "quarnel/descent.h"

namespace quarnel {

template <typename T, void (*kRelease)(MemHandle, T*)>
class SdmOwner {
 public:
  SdmOwner() = default;
  SdmOwner(MemHandle memory, T* held) : memory_(memory), held_(held) {}
  SdmOwner(SdmOwner&& other) noexcept
      : memory_(other.memory_), held_(std::exchange(other.held_, nullptr)) {}
  SdmOwner& operator=(SdmOwner&& other) noexcept {
    SdmOwner(std::move(other)).swap(*this);
    return *this;
  }
  SdmOwner(const SdmOwner&) = delete;
  SdmOwner& operator=(const SdmOwner&) = delete;
  ~SdmOwner() {
    if (held_ != nullptr) kRelease(memory_, held_);
  }

  explicit operator bool() const { return held_ != nullptr; }
  T* get() const { return held_; }
  T* operator->() const { return held_; }
  // Hands what is held to a record that its own release frees.
  [[nodiscard]] T* release() { return std::exchange(held_, nullptr); }

 private:
  void swap(SdmOwner& other) {
    std::swap(memory_, other.memory_);
    std::swap(held_, other.held_);
  }

  MemHandle memory_ = nullptr;
  T* held_ = nullptr;
};

namespace sdm_owners_detail {
template <typename T>
void free_block(MemHandle memory, T* block) {
  sdm_free(memory, block);
}
inline void release_instance(MemHandle memory, SdmInstance* instance) {
  sdm_release_one(memory, &instance);
}
}  // namespace sdm_owners_detail

// A block from sdm_allocate.
template <typename T>
using SdmBlock = SdmOwner<T, sdm_owners_detail::free_block<T>>;
// A work image from CreateImage.
using SdmImageOwner = SdmOwner<SdmWorkImage, ReleaseImage>;
// One half of the handle, whose release frees every block its record holds.
using SdmInstanceOwner = SdmOwner<SdmInstance, sdm_owners_detail::release_instance>;

}  // namespace quarnel
