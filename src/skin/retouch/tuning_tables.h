// Edge-stopping weights of the eyes' recursive smoother, indexed by an absolute difference d.
//   gentle: 255 (1 - d / 255)^2, steep: 255 (1 - d / 255)^6, both rounded to the nearest integer.
// The steep table is 0 from d = 165 on.
#pragma once

#include <array>
#include <cstdint>

namespace quarnel {

constexpr std::array<uint8_t, 256> make_edge_weights(int power) {
  std::array<uint8_t, 256> table{};
  int64_t scale = 1;
  for (int i = 1; i < power; ++i) scale *= 255;
  for (int d = 0; d < 256; ++d) {
    int64_t value = 1;
    for (int i = 0; i < power; ++i) value *= 255 - d;
    table[d] = static_cast<uint8_t>((value + scale / 2) / scale);
  }
  return table;
}

inline constexpr std::array<uint8_t, 256> kGentleWeights = make_edge_weights(2);
inline constexpr std::array<uint8_t, 256> kSteepWeights = make_edge_weights(6);

static_assert(kGentleWeights[1] == 253 && kGentleWeights[128] == 63);
static_assert(kSteepWeights[1] == 249 && kSteepWeights[50] == 69 && kSteepWeights[100] == 13);
static_assert(kSteepWeights[164] == 1 && kSteepWeights[165] == 0);

}  // namespace quarnel
