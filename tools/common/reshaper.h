// A reshaping engine of one effect type set to its levels, for benchmarks and tools: released
// with the value.
#pragma once

#include <array>
#include <cstdint>

#include "quarnel/reshape.h"

namespace quarnel {

class Reshaper {
 public:
  // `levels` holds the effect's level and, for the combined type, the eyes' (0 otherwise).
  Reshaper(int32_t type, std::array<int32_t, 2> levels, int32_t mode = kReshapeStill)
      : levels_(levels) {
    if (OZM_Init(nullptr, type, mode, &handle_) != kOk) {
      handle_ = nullptr;
      return;
    }
    OZM_SetIntensity(handle_, levels_.data());
  }
  ~Reshaper() {
    if (handle_ != nullptr) OZM_UnInit(handle_);
  }
  Reshaper(const Reshaper&) = delete;
  Reshaper& operator=(const Reshaper&) = delete;

  bool ok() const { return handle_ != nullptr; }
  void* handle() const { return handle_; }
  const int32_t* levels() const { return levels_.data(); }

 private:
  void* handle_ = nullptr;
  std::array<int32_t, 2> levels_;
};

}  // namespace quarnel
