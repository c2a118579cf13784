#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "base/plane.h"
#include "common/guarded_buffer.h"

namespace quarnel {

// A plane of samples whose last row ends at a guard page, with `padding` more in every pitch.
template <typename T>
struct GuardedPlaneOf {
  GuardedPlaneOf(int width, int height, int padding = 0)
      : buffer(sizeof(T) * static_cast<size_t>((width + padding) * (height - 1) + width)),
        view{reinterpret_cast<T*>(buffer.data()), width, height, width + padding} {}
  GuardedPlaneOf(int width, int height, std::initializer_list<T> samples)
      : GuardedPlaneOf(width, height) {
    std::copy(samples.begin(), samples.end(), view.data);
  }

  std::vector<T> rows() const {
    std::vector<T> samples;
    for (int y = 0; y < view.height; ++y) {
      samples.insert(samples.end(), view.row(y), view.row(y) + view.width);
    }
    return samples;
  }
  int pitch_bytes() const { return view.pitch * static_cast<int>(sizeof(T)); }

  GuardedBuffer buffer;
  PlaneView<T> view;
};

using GuardedPlane = GuardedPlaneOf<uint8_t>;

}  // namespace quarnel
