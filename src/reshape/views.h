// C++ helpers over the work views.
#pragma once

#include "quarnel/memory.h"
#include "quarnel/types.h"

namespace quarnel {

// A copy of a region in memory of the engine's handle, freed at the end of its scope.
class TemporaryImage {
 public:
  TemporaryImage() = default;
  TemporaryImage(const TemporaryImage&) = delete;
  TemporaryImage& operator=(const TemporaryImage&) = delete;
  ~TemporaryImage();

  [[nodiscard]] int32_t clone(MemHandle memory, const Offscreen& source);
  Offscreen& image() { return image_; }

 private:
  MemHandle memory_ = nullptr;
  Offscreen image_{};
  bool owns_ = false;
};

// A view of `image` at `rect`, which lies inside it.
Offscreen view_at(const Offscreen& image, const Rect& rect);

}  // namespace quarnel
