// An owner of an array from the block allocator (qf_alloc), for the engines that allocate through
// it: freed by qf_free when the owner goes. It checks the byte count and zeroes the elements;
// a count of 0 or less owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "base/containers/qf_memory.h"

namespace quarnel {

template <typename T>
class QfBlock {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  QfBlock() = default;
  QfBlock(QfBlock&& other) noexcept { swap(other); }
  QfBlock& operator=(QfBlock&& other) noexcept {
    QfBlock(std::move(other)).swap(*this);
    return *this;
  }
  QfBlock(const QfBlock&) = delete;
  QfBlock& operator=(const QfBlock&) = delete;
  ~QfBlock() { qf_free(reinterpret_cast<void**>(&data_), memory_); }

  [[nodiscard]] static QfBlock zeroed(MemHandle memory, int32_t count) {
    QfBlock block;
    if (count <= 0 ||
        static_cast<uint64_t>(count) > std::numeric_limits<uint32_t>::max() / sizeof(T)) {
      return block;
    }
    block.memory_ = memory;
    block.data_ =
        static_cast<T*>(qf_alloc_zeroed(static_cast<uint32_t>(count * sizeof(T)), memory));
    return block;
  }

  explicit operator bool() const { return data_ != nullptr; }
  T* get() const { return data_; }
  T& operator[](ptrdiff_t index) const { return data_[index]; }

 private:
  void swap(QfBlock& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(memory_, other.memory_);
  }

  T* data_ = nullptr;
  MemHandle memory_ = nullptr;
};

}  // namespace quarnel
