// The skin likelihood of a studio-swing colour, 0 to 255: 16 x 128 x 128 cells indexed by
// (Y >> 4) * 16384 + (U >> 1) * 128 + (V >> 1). Real skin of every tone reads near 255, neutral
// grey below 15, clear non-skin 0. Made by tools/train/skin_table.cpp (docs/models.md).
#pragma once

#include <cstdint>

extern "C" const uint8_t quarnel_skin_likelihood[];
extern "C" const uint32_t quarnel_skin_likelihood_size;

namespace quarnel {

inline constexpr int kSkinLikelihoodCells = 16 * 128 * 128;

inline int skin_likelihood_cell(int y, int u, int v) {
  return (y >> 4) * 16384 + (u >> 1) * 128 + (v >> 1);
}

}  // namespace quarnel
