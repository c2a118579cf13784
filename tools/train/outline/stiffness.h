// The shape models' stiffness: a factor on their eigenvalues, and so on their limits, chosen on
// faces the classifiers did not learn from, through the library's own search.
#pragma once

#include <vector>

#include "train/outline/samples.h"
#include "train/outline/training.h"

namespace quarnel {

// The stiffness that serves the held-out faces best, among `factors`.
float choose_stiffness(const Built& built, const TrainedShape& shape,
                       const std::vector<WorkFace>& held, const std::vector<float>& factors);

// Read the global model, or the single-eye models, back from the options' directory and rescale
// their eigenvalues by the stiffness that serves faces from the options' first judged index on.
int judge_only(const Options& options, const SceneSource& source);
int judge_eyes(const Options& options, const SceneSource& source);

}  // namespace quarnel
