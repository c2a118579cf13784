// The parameter block's features as the merge, the copies and the status marking walk them.
#pragma once

#include <cstddef>
#include <span>

#include "quarnel/engine.h"

namespace quarnel {

// One of the 23 features that have a pipeline step.
struct PipelineFeature {
  int32_t number;  // As the merge log counts: a lower liner or lash shares its upper's.
  const char* name;
  size_t offset;  // Of the feature, whose first member is its status vector.
  // Takes the feature's values from `from` where both blocks enable it.
  void (*take)(ParamBlock& to, const ParamBlock& from);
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

}  // namespace quarnel
