// Sample access shared by the radial warps, for the four YUV families the engine serves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarnel/types.h"

namespace quarnel {

enum class Family {
  kPlanar,      // 0x601, 0x603, 0x605: Y, U and V planes.
  kSemiPlanar,  // 0x801, 0x802, 0x803: Y plane and interleaved chroma pairs.
  kYuyv,        // 0x501: Y0 U Y1 V.
  kY1vy0u,      // 0x506: Y1 V Y0 U, the second pixel's luma first.
};

constexpr bool is_packed(Family family) {
  return family == Family::kYuyv || family == Family::kY1vy0u;
}

// The luma samples of a plane or of a packed row.
template <Family F>
struct Luma {
  uint8_t* data;
  int32_t pitch;

  static constexpr int offset(int x) {
    if constexpr (F == Family::kYuyv) return 2 * x;
    if constexpr (F == Family::kY1vy0u) return 4 * (x >> 1) + ((x & 1) != 0 ? 0 : 2);
    return x;
  }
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

inline uint8_t* plane_at(uint8_t* plane, int32_t pitch, int x, int y) {
  return plane + static_cast<ptrdiff_t>(y) * pitch + x;
}

// Chroma copies by the nearest sample, in the units each family counts in.
inline void copy_planar_chroma(const Offscreen& source, const Offscreen& destination, int sx,
                               int sy, int dx, int dy) {
  for (int plane = 1; plane < 3; ++plane) {
    *plane_at(destination.ppu8Plane[plane], destination.pi32Pitch[plane], dx, dy) =
        *plane_at(source.ppu8Plane[plane], source.pi32Pitch[plane], sx, sy);
  }
}

inline void copy_chroma_pair(const Offscreen& source, const Offscreen& destination, int sx, int sy,
                             int dx, int dy) {
  const uint8_t* from = plane_at(source.ppu8Plane[1], source.pi32Pitch[1], sx, sy);
  uint8_t* to = plane_at(destination.ppu8Plane[1], destination.pi32Pitch[1], dx, dy);
  to[0] = from[0];
  to[1] = from[1];
}

// For an odd destination pixel: the chroma bytes round the source pixel sx. An odd sx takes its
// first chroma byte from the following pair, so that U lands on U and V on V.
inline void copy_packed_chroma(const uint8_t* source_row, uint8_t* destination_row, int sx,
                               int dx) {
  if ((dx & 1) == 0) return;
  const uint8_t first = source_row[2 * sx + 1];
  const uint8_t second = source_row[2 * sx + 3];
  const bool odd = (sx & 1) != 0;
  destination_row[2 * dx - 1] = odd ? second : first;
  destination_row[2 * dx + 1] = odd ? first : second;
}

// For an odd destination pixel: its pair's chroma bytes from the source pair that holds pixel sx.
inline void copy_packed_pair(const uint8_t* source_row, uint8_t* destination_row, int sx, int dx) {
  if ((dx & 1) == 0) return;
  const uint8_t* from = source_row + 4 * (sx >> 1);
  uint8_t* to = destination_row + 4 * (dx >> 1);
  to[1] = from[1];
  to[3] = from[3];
}

inline void copy_packed_chroma(const Offscreen& source, const Offscreen& destination, int sx,
                               int sy, int dx, int dy) {
  copy_packed_chroma(plane_at(source.ppu8Plane[0], source.pi32Pitch[0], 0, sy),
                     plane_at(destination.ppu8Plane[0], destination.pi32Pitch[0], 0, dy), sx, dx);
}

}  // namespace quarnel
