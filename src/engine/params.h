// The parameter block's features as the defaults, the merge, the copies, the dump, the status
// marking and the pipeline's steps walk them: one table, one entry per feature with a step.
#pragma once

#include <cstddef>
#include <span>

#include "quarnel/engine.h"

namespace quarnel {

struct Pipeline;

// Where a feature's step runs. A feature of no phase is served by another's step (brightening by
// softening's, a lower liner or lash by its upper's).
enum class Phase : uint8_t { kNone, kSkin, kMakeup, kReshape };

// One of the 23 features that have a pipeline step. A feature served by another's step leaves the
// step's members at their defaults.
struct PipelineFeature {
  int32_t number;  // As the merge log counts: a lower liner or lash shares its upper's.
  const char* name;
  size_t offset;  // Of the feature, whose first member is its status vector.
  // Takes the feature's values from `from` where both blocks enable it.
  void (*take)(ParamBlock& to, const ParamBlock& from);
  // The reset's defaults: every face's status, and the values (the block starts zeroed).
  int8_t default_status;
  void (*defaults)(ParamBlock& block);
  // Writes the feature's line of the final dump; null when it shares its upper's line.
  void (*dump)(const ParamBlock& block) = nullptr;
  // The fewest landmarks the feature can work from: 0 for the six skin-wide features, which
  // are never marked invalid, else 4, 16 or 95.
  int32_t least_points;
  Phase phase = Phase::kNone;
  int32_t order = 0;              // Among the pipeline's steps; phases run in turn.
  const char* label = nullptr;    // Of the step's Skip and OK messages.
  const char* ok_tabs = nullptr;  // Between "OK!" and "time=".
  int32_t reports = 0;            // Progress reports after the step.
  // The step's sub-engine calls for one face, once it is enabled; or, with `own_messages`, the
  // whole step with its Skip and OK messages.
  void (*run)(Pipeline& pipeline, int32_t face) = nullptr;
  bool own_messages = false;
};

std::span<const PipelineFeature> pipeline_features();

inline int8_t* status_of(ParamBlock& block, const PipelineFeature& feature) {
  return reinterpret_cast<int8_t*>(&block) + feature.offset;
}
inline const int8_t* status_of(const ParamBlock& block, const PipelineFeature& feature) {
  return reinterpret_cast<const int8_t*>(&block) + feature.offset;
}

inline int32_t status_at(const int8_t* statuses, int face) {
  return static_cast<uint8_t>(statuses[face]);
}

// Zeroes the block, then writes every feature's defaults.
void write_default_params(ParamBlock& block);

// Whether a face whose outline holds `count` points can be served.
inline bool serves_landmark_count(const PipelineFeature& feature, int32_t count) {
  if (feature.least_points == 0) return true;
  if (count != 4 && count != 16 && count != kLandmarkCount) return false;
  return count >= feature.least_points;
}

}  // namespace quarnel
