// The descriptor's lookup tables. Each is a formula, evaluated when the library is compiled.
#pragma once

#include <array>
#include <cstdint>

namespace quarnel {

// trunc(atan2(|dy|, dx)) in degrees, 0..180, at [|dy|][dx + 255].
inline constexpr int kSdmOrientationColumns = 511;
using SdmOrientationTable = std::array<std::array<int16_t, kSdmOrientationColumns>, 256>;
extern const SdmOrientationTable kSdmOrientationTable;
// sqrt(dx^2 + dy^2) to the nearest integer, 0..361, at [|dx|][|dy|].
using SdmMagnitudeTable = std::array<std::array<int16_t, 256>, 256>;
extern const SdmMagnitudeTable kSdmMagnitudeTable;
static_assert(sizeof(SdmOrientationTable) == 256 * kSdmOrientationColumns * sizeof(int16_t),
              "the rows of a table follow one another without gaps");

// The orientation table as the search's flat [256][511] array.
inline const int16_t* sdm_orientation_table() { return kSdmOrientationTable[0].data(); }

// A position's first cell or bin and that one's share of the weight; the next one takes the rest.
struct SdmShare {
  int8_t index;
  int8_t weight;
};

// Window position p 0..15: cell floor((2p - 3) / 8) with weight 8 - ((2p - 3) mod 8) of 8.
inline constexpr std::array<SdmShare, 16> kSdmCellTable = [] {
  std::array<SdmShare, 16> table{};
  for (int p = 0; p < 16; ++p) {
    const int value = 2 * p - 3;
    const int cell = value >= 0 ? value / 8 : -((-value + 7) / 8);
    table[p] = {static_cast<int8_t>(cell), static_cast<int8_t>(8 - (value - 8 * cell))};
  }
  return table;
}();

// Orientation o 0..359 degrees: bin floor((2o - 45) / 90) with weight 90 - ((2o - 45) mod 90)
// of 90. Bin k is centred on 22.5 + 45 k degrees.
inline constexpr std::array<SdmShare, 360> kSdmBinTable = [] {
  std::array<SdmShare, 360> table{};
  for (int o = 0; o < 360; ++o) {
    const int value = 2 * o - 45;
    const int bin = value >= 0 ? value / 90 : -((-value + 89) / 90);
    table[o] = {static_cast<int8_t>(bin), static_cast<int8_t>(90 - (value - 90 * bin))};
  }
  return table;
}();

// The two bins of a first bin b, wrapped into 0..7, at b + 1 and b + 2.
inline constexpr std::array<uint8_t, 10> kSdmBinMap = {7, 0, 1, 2, 3, 4, 5, 6, 7, 0};

// Half-degree bin edges for locate_bin, and two further tables that lie with them unread.
inline constexpr std::array<int32_t, 8> kSdmBinEdges = {45, 135, 225, 315, 405, 495, 585, 675};
inline constexpr std::array<int32_t, 4> kSdmSpareSteps[2] = {{3, 11, 13, 15}, {3, 11, 13, 15}};

}  // namespace quarnel
