// The global 95-point model: its trained tables and its creation from them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "landmarks/outline/level_search.h"

namespace quarnel {

inline constexpr int32_t kGvsGlobalPoints = 95;
inline constexpr int32_t kGvsGlobalModes = 30;
inline constexpr int32_t kGvsGlobalWeak = 50;  // Weak classifiers per list.
inline constexpr int32_t kGvsGlobalLists = 148;
inline constexpr int32_t kGvsGlobalTableOffset = 0;

// The compiled-in tables, in build order: level 0, 1, 2, active points ascending, 50 weak
// classifiers each.
struct GvsGlobalTables {
  const uint8_t* configs;     // {kind, dx, dy, width, height} per weak classifier.
  const float* ranges;        // {min, max} per weak classifier.
  const float* mean;          // 95 (x, y) in the 200 x 200 frame.
  const float* eigenvalues;   // 30, largest first.
  const float* eigenvectors;  // 190 rows of 30.
};

// Which points each level searches: 95, 39 and 14.
struct GvsGlobalMasks {
  uint8_t level[kGvsLevels][kGvsGlobalPoints];
};
constexpr GvsGlobalMasks make_global_masks() {
  GvsGlobalMasks m{};
  for (int j = 0; j < kGvsGlobalPoints; ++j) m.level[0][j] = 1;
  for (int j = 1; j <= 61; j += 2) m.level[1][j] = 1;
  for (int j : {66, 68, 69, 71, 75, 78, 81, 84}) m.level[1][j] = 1;
  for (int j : {39, 42, 45, 48, 51, 54, 57, 60, 66, 71, 75, 78, 81, 84}) m.level[2][j] = 1;
  return m;
}
inline constexpr GvsGlobalMasks kGvsGlobalMasks = make_global_masks();

// The trained tables built into the library; null while none are.
const GvsGlobalTables* builtin_global_tables();

// The global model from the given tables and the outline classifier table.
GvsGlobalModel* create_global_model(MemHandle memory, const uint8_t* table,
                                    const GvsGlobalTables& tables);

}  // namespace quarnel
