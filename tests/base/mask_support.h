#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "base/mask/mask.h"
#include "common/guarded_buffer.h"

namespace quarnel {

// A mask whose last row ends at a guard page. The bytes between width and pitch hold 0xEE, so a
// write there or a read of them shows.
class TestMask {
 public:
  TestMask(int width, int height, int padding = 3)
      : buffer_(static_cast<size_t>(width + padding) * height),
        mask_{buffer_.data(), width + padding, width, height, {0, 0, width, height}} {
    for (int y = 0; y < height; ++y) {
      std::fill_n(mask_.data + y * mask_.pitch, width, 0);
      std::fill_n(mask_.data + y * mask_.pitch + width, padding, 0xEE);
    }
  }
  // Rows of digits: '0' to '9' are 0 to 9, any other character is 255.
  TestMask(std::initializer_list<const char*> rows, int padding = 3)
      : TestMask(static_cast<int>(std::string(*rows.begin()).size()), static_cast<int>(rows.size()),
                 padding) {
    int y = 0;
    for (const char* row : rows) {
      for (int x = 0; row[x]; ++x) at(x, y) = row[x] >= '0' && row[x] <= '9' ? row[x] - '0' : 255;
      ++y;
    }
  }
  TestMask(const TestMask&) = delete;

  Mask* get() { return &mask_; }
  const Mask* get() const { return &mask_; }
  Mask& operator*() { return mask_; }
  Mask* operator->() { return &mask_; }
  uint8_t& at(int x, int y) { return mask_.data[y * mask_.pitch + x]; }
  MakeupMask makeup() const { return {mask_.data, mask_.pitch, mask_.width, mask_.height}; }
  ByteView view() const { return view_of(mask_); }

  // The pixels, a row at a time.
  std::vector<std::vector<int>> rows() const {
    std::vector<std::vector<int>> rows(mask_.height);
    for (int y = 0; y < mask_.height; ++y) {
      rows[y].assign(mask_.data + y * mask_.pitch, mask_.data + y * mask_.pitch + mask_.width);
    }
    return rows;
  }
  bool padding_intact() const {
    for (int y = 0; y < mask_.height; ++y) {
      for (int x = mask_.width; x < mask_.pitch; ++x) {
        if (mask_.data[y * mask_.pitch + x] != 0xEE) return false;
      }
    }
    return true;
  }

 private:
  GuardedBuffer buffer_;
  Mask mask_;
};

}  // namespace quarnel
