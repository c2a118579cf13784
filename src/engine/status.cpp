// What a face's landmarks let the engine do: the unsupported and invalid marks of a face.
#include "engine/params.h"
#include "engine/reset.h"

namespace quarnel {

void _SetFaceFeatureStatus(const OutlineRecord* outlines, uint32_t flags, ParamBlock* block,
                           int32_t face) {
  if (!outlines || !block || face < 0 || face >= kMaxFaces) return;
  ParamBlock working = *block;
  _CopyParam(block, &working);
  const int32_t count = outlines[face].count;
  const bool flagged = is_flagged(flags, face);
  for (const PipelineFeature& feature : pipeline_features()) {
    int8_t* statuses = status_of(working, feature);
    if (!serves_landmark_count(feature, count)) statuses[face] = kStatusUnsupported;
    if (flagged && feature.least_points > 0) statuses[face] = kStatusInvalid;
  }
  _CopyParamBack(&working, block);
}

}  // namespace quarnel
