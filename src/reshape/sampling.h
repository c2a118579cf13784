// Sample access shared by the warps, for each layout that they read (base/image/reshape_formats.h).
//
// A kernel is a template over the layout and reads describe(L) as a constant. The warps move U and
// V alike: they copy the nearest chroma sample, or pair of samples, of the pixel they sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/image/reshape_formats.h"

namespace quarnel {

template <Layout L>
inline constexpr LayoutInfo kInfoOf = describe(L);

// One plane holds luma and chroma.
template <Layout L>
inline constexpr bool kPacked = kInfoOf<L>.plane_count == 1;

// Chroma on every row: 4:2:2.
template <Layout L>
inline constexpr bool kFullHeightChroma = kInfoOf<L>.chroma_shift_y == 0;

// The luma samples of a plane or of a packed row.
template <Layout L>
struct Luma {
  uint8_t* data;
  int32_t pitch;

  static constexpr int offset(int x) { return kInfoOf<L>.y_at(x); }
  uint8_t* row(int y) const { return data + static_cast<ptrdiff_t>(y) * pitch; }
  int32_t at(int x, int y) const { return row(y)[offset(x)]; }
  void set(int x, int y, int32_t value) const { row(y)[offset(x)] = static_cast<uint8_t>(value); }

  // Along x on both rows with fx, then between the rows with fy; fractions are Q15.
  int32_t bilinear(int x, int y, int32_t fx, int32_t fy) const {
    const uint8_t* upper = row(y);
    const uint8_t* lower = upper + pitch;
    const int32_t a = upper[offset(x)], b = upper[offset(x + 1)];
    const int32_t c = lower[offset(x)], d = lower[offset(x + 1)];
    const int32_t top = a * 32768 + (b - a) * fx;
    const int32_t bottom = c * 32768 + (d - c) * fx;
    return static_cast<int32_t>((top + ((int64_t{bottom - top} * fy) >> 15)) >> 15);
  }
  int32_t horizontal(int x, int y, int32_t fx) const {
    const uint8_t* line = row(y);
    const int32_t a = line[offset(x)];
    return a + (((line[offset(x + 1)] - a) * fx) >> 15);
  }
  int32_t vertical(int x, int y, int32_t fy) const {
    const int32_t a = row(y)[offset(x)];
    return a + (((row(y + 1)[offset(x)] - a) * fy) >> 15);
  }
};

// The chroma planes of a planar or semi-planar layout, each with its pitch, counted in chroma rows
// and in the chroma samples of a row (a pair of bytes in an interleaved plane).
template <Layout L>
struct Chroma {
  uint8_t* u;
  int32_t u_pitch;
  uint8_t* v;
  int32_t v_pitch;

  // The chroma of sample `sample` in chroma row `line` from sample `from_sample` of row `from_line`
  // in `from`.
  void copy(const Chroma& from, int from_sample, int from_line, int sample, int line) const {
    constexpr LayoutInfo kInfo = kInfoOf<L>;
    u[static_cast<ptrdiff_t>(line) * u_pitch + kInfo.u.at(sample)] =
        from.u[static_cast<ptrdiff_t>(from_line) * from.u_pitch + kInfo.u.at(from_sample)];
    v[static_cast<ptrdiff_t>(line) * v_pitch + kInfo.v.at(sample)] =
        from.v[static_cast<ptrdiff_t>(from_line) * from.v_pitch + kInfo.v.at(from_sample)];
  }
};

// Of planes given in the order of a record's planes.
template <Layout L>
Chroma<L> chroma_of(uint8_t* const* planes, const int32_t* pitches) {
  constexpr LayoutInfo kInfo = kInfoOf<L>;
  return {planes[kInfo.u.plane], pitches[kInfo.u.plane], planes[kInfo.v.plane],
          pitches[kInfo.v.plane]};
}

// Which chroma bytes an odd pixel of a packed row takes from source pixel sx: those of the pair
// that holds sx, or the two chroma bytes nearest sx in the row, so that an odd sx takes the pair's
// first chroma byte from the following pair (U still lands on U and V on V).
enum class PackedChroma : uint8_t { kPairOfPixel, kNearestBytes };

// The chroma of the pair of destination pixel dx, when dx is odd, from source pixel sx.
template <Layout L, PackedChroma kRule>
void copy_packed_chroma(const uint8_t* source_row, uint8_t* destination_row, int sx, int dx) {
  constexpr LayoutInfo kInfo = kInfoOf<L>;
  constexpr bool kUFirst = kInfo.u.offset < kInfo.v.offset;
  if ((dx & 1) == 0) return;
  const int next = kRule == PackedChroma::kNearestBytes ? sx + 1 : sx;
  destination_row[kInfo.u_at(dx)] = source_row[kInfo.u_at(kUFirst ? next : sx)];
  destination_row[kInfo.v_at(dx)] = source_row[kInfo.v_at(kUFirst ? sx : next)];
}

}  // namespace quarnel
