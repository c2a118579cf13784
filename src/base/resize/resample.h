// The resamplers: one nearest-sample kernel, in which destination sample (l, k) copies source
// sample (columns(l), rows(k)); one for pairs of packed Y0 U Y1 V; and one bilinear kernel over
// taps. What differs between the engines is the walk, the rule that maps a destination index to a
// source index (or to two, with a weight), so each walk below is a named type, and a kernel is a
// template over the walks of its columns and rows, chosen once outside the pixel loop.
//
// A walk trusts its arguments: the caller keeps every index it gives inside the source (the
// clamping walks say so), and the kernel checks nothing. The kernels read and write in raster
// order and do not assume that source and destination lie apart.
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
    const T* from = source.row(rows(k));
    T* to = destination.row(k);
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
    const uint8_t* from = source.row(rows(k));
    uint8_t* to = destination.row(k);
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

// The two samples that a destination index reads, and the second's weight.
struct BilinearTap {
  int first;
  int second;
  int32_t fraction;
};

// Tap k of a walk scaled by from / to in `shift` bits of fraction: the position
// (k * from << shift) / to, in 64 bits and truncated; its whole part, at most `last_first`, is the
// first sample, the one after it, at most from - 1, the second. A `last_first` of from - 1 lets the
// last sample stand alone; from - 2 keeps a neighbour to its right.
struct ScaledTaps {
  int from;
  int to;
  int shift;
  int last_first;
  BilinearTap operator()(int k) const {
    const int64_t position = (int64_t{k} * from << shift) / to;
    const int first = std::min(static_cast<int>(position >> shift), last_first);
    return {first, std::min(first + 1, from - 1),
            static_cast<int32_t>(position & ((int64_t{1} << shift) - 1))};
  }
};

// Tap k of a Q10 walk whose first centre lies half a step in, counted from tap `start`: the
// position t = (start + k) step + (step >> 1) - 512 is floored onto `origin` by t >> 10, both
// samples are clamped into [0, last], and the fraction is t & 1023.
struct CentredQ10Taps {
  int origin;
  int step;
  int start;
  int last;
  BilinearTap operator()(int k) const {
    const int32_t position = (start + k) * step + (step >> 1) - 512;
    const int first = origin + (position >> 10);
    return {std::clamp(first, 0, last), std::clamp(first + 1, 0, last), position & 1023};
  }
};

// Pixels of `channels` interleaved bytes. With weights w = 2^shift, a sample is
// ((a (w - fx) + b fx) (w - fy) + (c (w - fx) + d fx) fy) >> 2 shift, truncated; exact in 32 bits
// for shifts up to 11.
template <typename Columns, typename Rows>
void resample_bilinear(ConstByteView source, ByteView destination, int channels, int shift,
                       Columns columns, Rows rows) {
  const int32_t one = int32_t{1} << shift;
  for (int k = 0; k < destination.height; ++k) {
    const BilinearTap row = rows(k);
    const uint8_t* upper_row = source.row(row.first);
    const uint8_t* lower_row = source.row(row.second);
    uint8_t* to = destination.row(k);
    for (int l = 0; l < destination.width; ++l) {
      const BilinearTap column = columns(l);
      const int left = channels * column.first, right = channels * column.second;
      for (int channel = 0; channel < channels; ++channel) {
        const int32_t upper = upper_row[left + channel] * (one - column.fraction) +
                              upper_row[right + channel] * column.fraction;
        const int32_t lower = lower_row[left + channel] * (one - column.fraction) +
                              lower_row[right + channel] * column.fraction;
        to[channels * l + channel] = static_cast<uint8_t>(
            (upper * (one - row.fraction) + lower * row.fraction) >> (2 * shift));
      }
    }
  }
}

}  // namespace quarnel
