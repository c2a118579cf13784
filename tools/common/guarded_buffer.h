// Test buffers that end at a guard page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace quarnel {

// Zeroed bytes that end at an inaccessible page, so that an overrun faults on every target. Under
// AddressSanitizer they are a heap block instead, which guards both ends.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size = 0);

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::span<uint8_t> span() const { return {data_, size_}; }

 private:
  struct Unmap {
    size_t length;
    void operator()(uint8_t* mapping) const;
  };

  std::unique_ptr<uint8_t, Unmap> mapping_;
  uint8_t* data_;
  size_t size_;
};

}  // namespace quarnel
