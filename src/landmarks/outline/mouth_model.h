// The mouth model: its trained tables and its creation from them.
#pragma once

#include <cstdint>

#include "landmarks/outline/point_model.h"

namespace quarnel {

inline constexpr int32_t kGvsMouthPoints = 20;
inline constexpr int32_t kGvsMouthSets = 3;  // A, B and C.
inline constexpr int32_t kGvsMouthStages = 3;
inline constexpr int32_t kGvsBoxStages = 6;
inline constexpr int32_t kGvsMouthBoxOffset = 614400;
inline constexpr int32_t kGvsMouthRefineOffset = 628480;
inline constexpr int32_t kGvsMouthSetOffsets[kGvsMouthSets] = {692480, 884480, 1076480};
inline constexpr int32_t kGvsMouthShapeModels = 5;

// Level, upper lip, lower lip, open mouth, refinement.
inline constexpr int32_t kGvsMouthModelPoints[kGvsMouthShapeModels] = {20, 12, 12, 8, 20};
inline constexpr int32_t kGvsMouthModelModes[kGvsMouthShapeModels] = {20, 12, 13, 9, 17};
inline constexpr float kGvsMouthModelLimits[kGvsMouthShapeModels] = {1, 3, 3, 3, 3};

struct MouthTables {
  const uint8_t* set_configs[kGvsMouthSets];  // 3,000 weak classifiers each.
  const float* set_ranges[kGvsMouthSets];
  const float* set_thresholds[kGvsMouthSets];  // [level][point][stage].
  const uint8_t* box_configs;                  // 220.
  const float* box_ranges;
  const float* box_thresholds;    // 6.
  const uint8_t* refine_configs;  // 1,000.
  const float* refine_ranges;
  const float* means;         // The five models' means, one after the other: 72 points.
  const float* eigenvalues;   // 71.
  const float* eigenvectors;  // 2,224: each model's rows of its modes.
};

// The trained tables built into the library; null if they are not whole.
const MouthTables* builtin_mouth_tables();

GvsMouthModel* create_mouth_model(MemHandle memory, const uint8_t* table,
                                  const MouthTables& tables);

}  // namespace quarnel
