// The global 95-point model: its masks, its trained tables and its creation from them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "landmarks/outline/point_model.h"

namespace quarnel {

inline constexpr int32_t kGvsGlobalPoints = kLandmarkCount;
inline constexpr int32_t kGvsGlobalModes = 30;
inline constexpr int32_t kGvsGlobalLists = 148;
inline constexpr int32_t kGvsGlobalTableOffset = 0;

// Which points each level searches: 95, 39 and 14. The trainer trains a list for each, in this
// order. The coarsest level searches four contour points (3, 7, 11, 15) and not the eyelids'
// middles: its shape update otherwise pulls the contour inward where the starting shape put it.
struct GvsGlobalMasks {
  uint8_t level[kGvsLevels][kGvsGlobalPoints];
};
constexpr GvsGlobalMasks make_global_masks() {
  GvsGlobalMasks m{};
  for (int j = 0; j < kGvsGlobalPoints; ++j) m.level[0][j] = 1;
  for (int j = 1; j <= 61; j += 2) m.level[1][j] = 1;
  for (int j : {66, 68, 69, 71, 75, 78, 81, 84}) m.level[1][j] = 1;
  for (int j : {3, 7, 11, 15, 39, 45, 51, 57, 66, 71, 75, 78, 81, 84}) m.level[2][j] = 1;
  return m;
}
inline constexpr GvsGlobalMasks kGvsGlobalMasks = make_global_masks();

// The trained tables built into the library (their lookup tables come from the caller's
// classifier table); null if they are not whole.
const PointModelTables* builtin_global_tables();

// The global model from the given tables; `table` is the outline classifier table, of which the
// model reads the global section unless the tables carry their own lookup tables.
GvsGlobalModel* create_global_model(MemHandle memory, const uint8_t* table,
                                    const PointModelTables& tables);

}  // namespace quarnel
