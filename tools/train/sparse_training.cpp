/*
 * Trains a sparse cascade stage by stage and saves the table after each, so that a later run can
 * continue from the file. The variables `stages` and `table` hold the same cascade in two forms:
 * passes() filters positives and turned faces by the first, mine() scans photos with the second,
 * so both must change together. Each round keeps the positives that still pass, gathers negatives
 * the cascade still accepts, and boosts a new stage on the two sets. The loop ends at the
 * requested stage count, when time runs short or when too few negatives are left.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "common/photo_file.h"
#include "train/detector_training.h"
#include "train/negative_mining.h"
#include "train/sparse_table.h"

namespace quarnel {
namespace {

// Weak classifiers per stage; the first stage's three look at 8 cells each.
constexpr int kWeakPerStage[] = {3,  10, 15,  20,  30,  40,  52,  65,  75,
                                 85, 90, 100, 110, 120, 130, 140, 150, 150};

// Shows the first 400 bytes of the stack, which are the patch itself at full resolution.
Photo tile(const StackedWindow& window) {
  Gray gray(kSparseWindow, kSparseWindow);
  std::copy_n(window.stack, kPatchPixels, gray.pixels.begin());
  return photo_of(gray);
}

// Each positive window's weight: `dark_weight` for the darkest third of the crops by cheek luma
// (`dark`, when given), times `dim_weight` for the darkest third of the windows by their own mean;
// empty when both are 1.
std::vector<double> positive_weights(const std::vector<StackedWindow>& positives,
                                     const std::vector<char>& dark, const Options& options) {
  if (options.dark_weight == 1 && options.dim_weight == 1) return {};
  std::vector<double> weights(positives.size(), 1.0);
  for (size_t i = 0; i < dark.size(); ++i)
    if (dark[i]) weights[i] *= options.dark_weight;
  if (options.dim_weight != 1) {
    std::vector<int> sums(positives.size());
    for (size_t i = 0; i < positives.size(); ++i)
      sums[i] = std::accumulate(positives[i].stack, positives[i].stack + kPatchPixels, 0);
    std::vector<int> sorted = sums;
    // Puts the sum of rank size / 3 at its sorted place without a full sort. Of 9 distinct sums,
    // index 3 holds the fourth smallest, so exactly three lie below the limit; windows equal to
    // the limit keep their weight.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 3, sorted.end());
    const int limit = sorted.empty() ? 0 : sorted[sorted.size() / 3];
    for (size_t i = 0; i < positives.size(); ++i)
      if (sums[i] < limit) weights[i] *= options.dim_weight;
  }
  return weights;
}

}  // namespace

int train_sparse(const Options& options) {
  const auto started = Clock::now();
  std::vector<uint8_t> table;
  std::vector<SparseStageData> stages;
  if (std::filesystem::exists(options.table)) {
    table = read_file(options.table);
    stages = read_sparse_table(table);
    // An existing file that yields no stages ends the run here, before anything is written over
    // it.
    if (stages.empty()) {
      std::fprintf(stderr, "%s is not a sparse table\n", options.table.c_str());
      return 1;
    }
    // Drops the last stages so that they are trained again. The table is rebuilt because mine()
    // reads it, but the file keeps the old stages until the next one is trained. A keep below 1,
    // or not below the stage count, changes nothing.
    if (options.keep >= 1 && options.keep < static_cast<int>(stages.size())) {
      stages.resize(options.keep);
      table = sparse_table(stages, static_cast<uint32_t>(options.seed));
    }
  }
  std::printf("%s: %zu stages so far\n", options.pose->name.c_str(), stages.size());
  const auto sources = load_sources(options, options.seed);
  const std::vector<Gray> fills = fills_of(sources);
  const auto crops = read_face_crops(options.corpus, Split::kTrain);
  const std::vector<int> roomy = roomy_crops(crops);
  std::vector<float> scales;
  std::vector<char> dark;
  std::vector<StackedWindow> positives =
      face_windows(crops, *options.pose, copies_of(options), fills, options.seed * 7919, &scales,
                   options.dark_copies, options.occluders, options.low_light,
                   options.dark_weight != 1 ? &dark : nullptr);
  const std::vector<double> weights = positive_weights(positives, dark, options);
  std::printf("%zu positive windows, %zu negative photos, %.0f s\n", positives.size(),
              sources.size(), seconds_since(started));
  // Seconds the previous stage took, which stage_fits() gets along with the time limit; zero
  // before this run's first stage.
  double last_stage = 0;
  while (static_cast<int>(stages.size()) < options.stages) {
    if (!stage_fits(started, last_stage, options.minutes)) break;
    const auto stage_start = Clock::now();
    const int index = static_cast<int>(stages.size());
    // A negative tight_from turns tight stages off, and upright_from works the same way.
    const bool tight = options.tight_from >= 0 && index >= options.tight_from;
    const double large_window = tight ? options.large_window : 0.0;
    const double upright_roll =
        options.upright_from >= 0 && index >= options.upright_from ? options.upright_roll : 0.0;
    // Filtered afresh from all positives in each round, so a positive left out by a tight stage's
    // size limit is not lost from the list. The weights are pushed in step with the windows, or
    // stay empty when there are none.
    std::vector<StackedWindow> kept;
    std::vector<double> kept_weights;
    for (size_t i = 0; i < positives.size(); ++i)
      if ((!tight || scales[i] <= options.tight_window) && passes(stages, positives[i])) {
        kept.push_back(positives[i]);
        if (!weights.empty()) kept_weights.push_back(weights[i]);
      }
    double background_rate = 0, crop_rate = 0;
    // The seed depends only on the option and the stage index, so a resumed run uses the same seed
    // for a stage as an unbroken one.
    auto negatives = mine(sources, table, index, *options.pose, large_window, upright_roll,
                          options.seed * 1000003 + index, &background_rate, &crop_rate);
    // Turned faces (and in tight stages, larger windows) that still pass take up to an eighth of
    // the negatives.
    const auto turned =
        turned_face_patches(crops, roomy, *options.pose, fills, options.seed * 7777 + index, 8000,
                            large_window, options.occluders);
    size_t turned_kept = 0;
    for (size_t at = 0; at < turned.size() && turned_kept < kNegatives / 8; at += kPatchPixels) {
      const StackedWindow window = stack_window(turned.data() + at);
      // A turned face that an earlier stage already rejects would teach the new stage nothing.
      if (!passes(stages, window)) continue;
      negatives[turned_kept++ % negatives.size()] = window;
    }
    std::printf("stage %d: %zu turned faces still pass\n", index, turned_kept);
    // The library's scan and the trainer's own sums must agree on every mined window.
    int disagreements = 0;
    // Turned faces were tested above and add nothing here. The count is only reported and does not
    // stop training.
    for (const auto& window : negatives) disagreements += !passes(stages, window);
    // The stages trained before this one are already on disk, so stopping here loses none of them.
    if (negatives.size() < 200) {
      std::printf("stage %d: only %zu negatives left; stopping\n", index, negatives.size());
      break;
    }
    if (!options.sheet.empty()) {
      std::vector<Photo> tiles;
      // Stepping by 97 spreads the tiles over the whole set: of 1000 windows it takes 0, 97, 194
      // and so on. As 97 is prime, a window can repeat only when the count is a multiple of it.
      for (size_t i = 0; i < 64 && i < kept.size(); ++i)
        tiles.push_back(tile(kept[i * 97 % kept.size()]));
      for (size_t i = 0; i < 64 && i < negatives.size(); ++i)
        tiles.push_back(tile(negatives[i * 617 % negatives.size()]));
      write_png(options.sheet + std::to_string(index) + ".png", contact_sheet(tiles, 16, 40));
    }
    SparseFamily family(kept, negatives);
    Booster<SparseFamily> booster(family);
    StageSettings settings;
    // Stages past the end of the list use its last entry, so index 17 and above ask for 150.
    settings.weak_count = kWeakPerStage[std::min<size_t>(index, std::size(kWeakPerStage) - 1)];
    // If each stage lost just its allowed share, 18 stages would keep about 0.999^4 * 0.997^14 =
    // 0.955 of the positives.
    settings.hit_rate = index < 4 ? 0.999 : 0.997;
    settings.max_weak = index == 0 ? 3 : 3 * settings.weak_count;
    settings.target_false_rate = options.false_rate;
    settings.positive_weights = kept_weights;
    if (index == 0) settings.kinds = {4};
    std::mt19937_64 random(options.seed * 31 + index);
    double false_rate = 0;
    stages.push_back(booster.train_stage(settings, random, &false_rate));
    // Rebuilt from all stages so that the next call to mine() scans with the new one included.
    table = sparse_table(stages, static_cast<uint32_t>(options.seed));
    write_table(options.table, table);
    if (!options.mirror.empty()) write_table(options.mirror, mirrored_sparse_table(table));
    last_stage = seconds_since(stage_start);
    std::printf(
        "stage %d: %d weak, %zu/%zu positives, %zu negatives (windows passing a background %.1f, "
        "a crop %.1f; %d disagreements), false rate %.3f, %.0f s\n",
        index, static_cast<int>(stages.back().weak.size()), kept.size(), positives.size(),
        negatives.size(), background_rate, crop_rate, disagreements, false_rate, last_stage);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace quarnel
