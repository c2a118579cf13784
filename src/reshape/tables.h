// The reshaping engine's constant tables. Each is computed here from its formula.
#pragma once

#include <array>
#include <cstdint>

namespace quarnel {

// The reciprocal seed of 1 + i/8 in Q14: 16384 * 8 / (8 + i).
inline constexpr std::array<int32_t, 8> __ozm_rcp_tab = [] {
  std::array<int32_t, 8> table{};
  for (int i = 0; i < 8; ++i) table[i] = 16384 * 8 / (8 + i);
  return table;
}();

// A Q15 value v in [32768, 4194304) has the reciprocal 2^30 / v ~ inverseTable[v >> 12]: entry k is
// 2^18 / k rounded to nearest. Entries 853 and 948 are one off that rule, as the table has always
// been.
inline constexpr std::array<int32_t, 1024> inverseTable = [] {
  std::array<int32_t, 1024> table{};
  for (int k = 1; k < 1024; ++k) table[k] = ((1 << 19) / k + 1) / 2;
  table[853] = 308;
  table[948] = 276;
  return table;
}();

// The morph's edge-pinning weight at d whole pixels from an edge of its region:
// floor(2^27 / (4 d^2 + 4 d + 17)) - 513, falling from 7894647 to 0 at d = 255.
inline constexpr std::array<int32_t, 256> weightTable = [] {
  std::array<int32_t, 256> table{};
  for (int d = 0; d < 256; ++d) table[d] = (1 << 27) / (4 * d * d + 4 * d + 17) - 513;
  return table;
}();

static_assert(weightTable[0] == 7894647 && weightTable[1] == 5368196 && weightTable[2] == 3273090 &&
              weightTable[3] == 2064375 && weightTable[4] == 1383174 && weightTable[8] == 439545 &&
              weightTable[16] == 120951 && weightTable[32] == 31134 && weightTable[64] == 7544 &&
              weightTable[128] == 1518 && weightTable[192] == 392 && weightTable[250] == 21 &&
              weightTable[254] == 5 && weightTable[255] == 0);
static_assert(inverseTable[8] == 32768 && inverseTable[1] == 262144);

// Working index nOzmPtMap[k] of the region builder holds face point k.
inline constexpr std::array<int32_t, 12> nOzmPtMap = {0, 7, 8, 10, 1, 2, 3, 4, 6, 5, 9, 11};

}  // namespace quarnel
