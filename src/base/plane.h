// A two-dimensional array of samples: PlaneView looks at one, Plane owns one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/numeric.h"

namespace quarnel {

template <typename T>
struct PlaneView {
  T* data = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // In elements, not bytes.

  T* row(int y) const { return data + static_cast<ptrdiff_t>(y) * pitch; }
  T& at(int x, int y) const { return row(y)[x]; }
  Rect bounds() const { return rect_of_size(width, height); }
  bool empty() const { return width <= 0 || height <= 0; }

  // The rectangle must lie inside bounds().
  PlaneView crop(const Rect& rect) const {
    return {row(rect.top) + rect.left, rect.width(), rect.height(), pitch};
  }

  operator PlaneView<const T>() const { return {data, width, height, pitch}; }
};

using ByteView = PlaneView<uint8_t>;
using ConstByteView = PlaneView<const uint8_t>;

template <typename T>
void fill_plane(PlaneView<T> plane, std::type_identity_t<T> value) {
  for (int y = 0; y < plane.height; ++y) std::fill_n(plane.row(y), plane.width, value);
}

// Copies the source's size. The planes are either the same or apart.
template <typename T>
void copy_plane(std::type_identity_t<PlaneView<const T>> source, PlaneView<T> destination) {
  if (source.data == destination.data || source.empty()) return;
  for (int y = 0; y < source.height; ++y) {
    std::memcpy(destination.row(y), source.row(y), source.width * sizeof(T));
  }
}

// The pitch is the width rounded up to a multiple of 4 elements. A negative or overflowing size, or
// no memory, gives a plane that converts to false.
template <typename T>
class Plane {
 public:
  Plane() = default;

  [[nodiscard]] static Plane allocate(MemHandle memory, int width, int height) {
    return Plane(Buffer<T>::allocate(memory, element_count(width, height)), width, height);
  }

  [[nodiscard]] static Plane zeroed(MemHandle memory, int width, int height) {
    return Plane(Buffer<T>::zeroed(memory, element_count(width, height)), width, height);
  }

  explicit operator bool() const { return static_cast<bool>(samples_); }
  T* data() const { return samples_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return round_up(width_, 4); }
  T* row(int y) const { return view().row(y); }
  T& at(int x, int y) const { return row(y)[x]; }

  PlaneView<T> view() const { return {data(), width_, height_, pitch()}; }
  operator PlaneView<T>() const { return view(); }
  operator PlaneView<const T>() const { return view(); }

 private:
  Plane(Buffer<T> samples, int width, int height)
      : samples_(std::move(samples)),
        width_(samples_ ? width : 0),
        height_(samples_ ? height : 0) {}

  static int64_t element_count(int width, int height) {
    const int64_t pitch = round_up<int64_t>(width, 4);
    return width < 0 || height < 0 || pitch > INT32_MAX ? -1 : pitch * height;
  }

  Buffer<T> samples_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace quarnel
