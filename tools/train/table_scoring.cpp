#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/photo_file.h"
#include "train/detector_training.h"
#include "train/haar_family.h"
#include "train/sparse_table.h"

namespace quarnel {
namespace {

// Scales each stage's lookup values (and threshold) so that true faces score about
// `target`: the score is the mean of the stages' margins over 1024. A stage keeps the share of
// positives it passed; values saturate at the 16-bit limits, and a stage is scaled no further than
// its 99th percentile of lookup magnitudes allows.
template <typename Stage, typename Window, typename Sum>
void rescale(std::vector<Stage>& stages, const std::vector<Window>& positives, double target,
             double hit_rate, Sum&& stage_sum) {
  std::vector<const Window*> alive;
  alive.reserve(positives.size());
  for (const auto& window : positives) alive.push_back(&window);
  for (auto& stage : stages) {
    std::vector<int32_t> before;
    before.reserve(alive.size());
    for (const Window* w : alive) before.push_back(stage_sum(stage, *w));
    std::vector<int32_t> margins;
    for (int32_t sum : before)
      if (sum > stage.threshold) margins.push_back(sum - stage.threshold);
    if (margins.empty()) break;
    std::nth_element(margins.begin(), margins.begin() + margins.size() / 2, margins.end());
    const double median = std::max(1, margins[margins.size() / 2]);
    std::vector<int> magnitudes;
    for (const auto& weak : stage.weak)
      for (int16_t v : weak.lookup.values) magnitudes.push_back(std::abs(v));
    std::nth_element(magnitudes.begin(), magnitudes.begin() + magnitudes.size() * 99 / 100,
                     magnitudes.end());
    const double room = 32767.0 / std::max(1, magnitudes[magnitudes.size() * 99 / 100]);
    const double factor = std::clamp(target * 1024 / median, 0.25, room);
    size_t failed = before.size() - margins.size();
    // When asked for, a stage keeps `hit_rate` of the positives that reach it, whatever its
    // threshold was (a table scored before can be scored again at another rate).
    if (hit_rate > 0)
      failed = static_cast<size_t>((1 - hit_rate) * static_cast<double>(before.size()));
    for (auto& weak : stage.weak)
      for (int16_t& v : weak.lookup.values)
        v = static_cast<int16_t>(std::clamp<long>(std::lround(v * factor), -32767, 32767));
    std::vector<int32_t> after;
    after.reserve(alive.size());
    for (const Window* w : alive) after.push_back(stage_sum(stage, *w));
    std::vector<int32_t> sorted = after;
    std::sort(sorted.begin(), sorted.end());
    stage.threshold = sorted[std::min(failed, sorted.size() - 1)] - 1;
    std::vector<const Window*> next;
    for (size_t i = 0; i < alive.size(); ++i)
      if (after[i] > stage.threshold) next.push_back(alive[i]);
    std::printf("stage: median margin %.0f, factor %.2f, %zu of %zu positives pass\n", median,
                factor, next.size(), alive.size());
    alive = next;
  }
}

}  // namespace

int rescale_table(const Options& options, const std::string& kind) {
  const auto crops = read_face_crops(options.corpus, Split::kTrain);
  const std::vector<Gray> fills;
  if (kind == "score-sparse") {
    auto stages = read_sparse_table(read_file(options.table));
    const auto positives = face_windows(crops, *options.pose, 1, fills, options.seed * 7919);
    rescale(
        stages, positives, 100.0, options.hit_rate,
        [](const SparseStageData& stage, const StackedWindow& w) { return stage_sum(stage, w); });
    const auto table = sparse_table(stages, static_cast<uint32_t>(options.seed));
    write_table(options.table, table);
    if (!options.mirror.empty()) write_table(options.mirror, mirrored_sparse_table(table));
    return 0;
  }
  auto stages = read_haar_table(read_file(options.table));
  const std::vector<IntegralWindow> positives = integral_windows(
      face_patches(crops, *options.pose, 1, Jitter{}, fills, options.seed * 104729));
  rescale(
      stages, positives, 100.0, options.hit_rate,
      [](const HaarStageData& stage, const IntegralWindow& w) { return haar_stage_sum(stage, w); });
  write_table(options.table, haar_table(stages));
  if (!options.mirror.empty()) write_table(options.mirror, mirrored_haar_table(stages));
  return 0;
}

}  // namespace quarnel
