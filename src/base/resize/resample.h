// The one nearest-sample resampler: destination sample (l, k) copies source sample
// (columns(l), rows(k)). What differs between the engines is the walk, the rule that maps a
// destination index to a source index, so each walk below is a named type, and the kernel is a
// template over the walks of its columns and rows, chosen once outside the pixel loop.
//
// A walk trusts its arguments: the caller keeps every index it gives inside the source (the
// clamping walks say so), and the kernel checks nothing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "base/plane.h"
#include "base/resize/zoom.h"

namespace quarnel {

// (512 + k * step) >> 10: a Q10 step from half a step in.
struct Q10Walk {
  int step;
  int operator()(int k) const { return zoom_q10(k, step); }
};

// origin + ((k * step) >> 16) in 64 bits, the shifted part at most `last`: a 16.16 position from
// 0.
struct Q16Walk {
  int64_t step;
  int64_t last = INT64_MAX;
  int origin = 0;
  int operator()(int k) const {
    return origin + static_cast<int>(std::min((k * step) >> 16, last));
  }
};

// origin + ((128 + k * step) >> 8), clamped into [0, last]: an 8.8 position from half a step in.
struct Q8CentredWalk {
  int origin;
  int step;
  int last;
  int operator()(int k) const {
    return std::clamp(static_cast<int>(origin + ((128 + int64_t{k} * step) >> 8)), 0, last);
  }
};

// k * from / to in 64 bits, truncated.
struct ScaledWalk {
  int from;
  int to;
  int operator()(int k) const { return static_cast<int>(int64_t{k} * from / to); }
};

// k * step: every step-th sample.
struct EveryWalk {
  int step;
  int operator()(int k) const { return k * step; }
};

// The source index nearest to k * from / to, exact halves going down, at most from - 1.
struct NearestWalk {
  int from;
  int to;
  int operator()(int k) const {
    const auto index =
        static_cast<int>((int64_t{to} - 1 + 2 * int64_t{k} * from) / (2 * int64_t{to}));
    return index > from - 1 ? index - 1 : index;
  }
};

// floor(k * step + offset) with the product in single precision and the sum in double, at most
// `last`.
struct FloatWalk {
  float step;
  double offset;
  int last;
  int operator()(int k) const {
    return std::min(static_cast<int>(std::floor(static_cast<float>(k) * step + offset)), last);
  }
};

template <typename T, typename Columns, typename Rows>
void resample_nearest(std::type_identity_t<PlaneView<const T>> source, PlaneView<T> destination,
                      Columns columns, Rows rows) {
  for (int k = 0; k < destination.height; ++k) {
    const T* __restrict from = source.row(rows(k));
    T* __restrict to = destination.row(k);
    for (int l = 0; l < destination.width; ++l) to[l] = from[columns(l)];
  }
}

// Packed Y0 U Y1 V, a pair of pixels at a time: destination pair j takes its lumas at pixels
// columns(2j) and columns(2j + 1) and the chroma of the source pair that holds the second. An odd
// last destination pixel is left.
template <typename Columns, typename Rows>
void resample_yuyv_pairs(ConstByteView source, ByteView destination, int width, Columns columns,
                         Rows rows) {
  for (int k = 0; k < destination.height; ++k) {
    const uint8_t* __restrict from = source.row(rows(k));
    uint8_t* __restrict to = destination.row(k);
    for (int j = 0; j < width / 2; ++j) {
      const int x0 = columns(2 * j), x1 = columns(2 * j + 1);
      const uint8_t* pair = from + 4 * (x1 / 2);
      to[4 * j] = from[2 * x0];
      to[4 * j + 1] = pair[1];
      to[4 * j + 2] = from[2 * x1];
      to[4 * j + 3] = pair[3];
    }
  }
}

}  // namespace quarnel
