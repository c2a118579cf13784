// Movable owners of memory that comes from the caller's memory handle.
//
// They check their size arithmetic and align for their element type, beyond the word that a pool
// gives on 32-bit targets. A failed allocation gives an empty owner, which converts to false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "quarnel/memory.h"

namespace quarnel {

// Null for a negative count, a total beyond 31 bits or no memory. A count of 0 succeeds.
void* allocate_aligned(MemHandle memory, int64_t count, size_t element_size, size_t alignment);
void free_aligned(MemHandle memory, void* block, size_t alignment);

// An array of plain values.
template <typename T>
class Buffer {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));

 public:
  Buffer() = default;
  Buffer(Buffer&& other) noexcept { swap(other); }
  Buffer& operator=(Buffer&& other) noexcept {
    Buffer(std::move(other)).swap(*this);
    return *this;
  }
  ~Buffer() { free_aligned(memory_, data_, alignof(T)); }

  // The elements start with no particular value.
  [[nodiscard]] static Buffer allocate(MemHandle memory, int64_t count) {
    Buffer buffer;
    buffer.memory_ = memory;
    buffer.data_ = static_cast<T*>(allocate_aligned(memory, count, sizeof(T), alignof(T)));
    buffer.size_ = buffer.data_ ? static_cast<int>(count) : 0;
    return buffer;
  }

  [[nodiscard]] static Buffer zeroed(MemHandle memory, int64_t count) {
    Buffer buffer = allocate(memory, count);
    if (buffer) std::memset(static_cast<void*>(buffer.data_), 0, buffer.size_ * sizeof(T));
    return buffer;
  }

  explicit operator bool() const { return data_ != nullptr; }
  T* data() const { return data_; }
  int size() const { return size_; }
  T& operator[](ptrdiff_t index) const { return data_[index]; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  std::span<T> span() const { return {data_, static_cast<size_t>(size_)}; }

  // Hands the block to a record that is freed with MMemFree.
  [[nodiscard]] T* release() {
    static_assert(alignof(T) <= 4, "a wider alignment may have moved the block's start");
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

 private:
  void swap(Buffer& other) {
    std::swap(memory_, other.memory_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

  MemHandle memory_ = nullptr;
  T* data_ = nullptr;
  int size_ = 0;
};

// One object. An engine's creator release()s it as the opaque handle, and its destroyer adopt()s
// it.
template <typename T>
class Owned {
 public:
  Owned() = default;
  Owned(Owned&& other) noexcept { swap(other); }
  Owned& operator=(Owned&& other) noexcept {
    Owned(std::move(other)).swap(*this);
    return *this;
  }
  ~Owned() { reset(); }

  // Without arguments, members that have no initialiser are zeroed.
  template <typename... Args>
  [[nodiscard]] static Owned create(MemHandle memory, Args&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    void* block = allocate_aligned(memory, 1, sizeof(T), alignof(T));
    return adopt(memory, block ? new (block) T{std::forward<Args>(args)...} : nullptr);
  }

  static Owned adopt(MemHandle memory, T* object) {
    Owned owned;
    owned.memory_ = memory;
    owned.object_ = object;
    return owned;
  }

  explicit operator bool() const { return object_ != nullptr; }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }

  [[nodiscard]] T* release() { return std::exchange(object_, nullptr); }

  void reset() {
    if (T* object = release()) {
      object->~T();
      free_aligned(memory_, object, alignof(T));
    }
  }

 private:
  void swap(Owned& other) {
    std::swap(memory_, other.memory_);
    std::swap(object_, other.object_);
  }

  MemHandle memory_ = nullptr;
  T* object_ = nullptr;
};

// Runs an action when its scope ends: for records that are made and released by a pair of calls.
template <typename Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { action_(); }

 private:
  Action action_;
};

}  // namespace quarnel
