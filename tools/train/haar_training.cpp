/*
 * Trains a LUT Haar cascade stage by stage on integral images of face windows and a fixed pool of
 * negatives. The pool joins displaced faces, turned faces and windows mined from the photos, and
 * is built once per run before the stage loop. Each stage is fitted to the positives and pool
 * windows that pass the stages before it, so the growing `stages` vector both filters the data and
 * is what gets written out. A table already on disk supplies the first stages.
 */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/numeric.h"
#include "common/photo_file.h"
#include "common/uniform.h"
#include "train/detector_training.h"
#include "train/haar_family.h"
#include "train/negative_mining.h"

namespace quarnel {
namespace {

// Faces shifted by a quarter of their side or more, or at another scale: the verification's
// first pair replaces the box, so near misses must not pass.
std::vector<IntegralWindow> displaced_faces(const std::vector<FaceCrop>& crops, const Pose& pose,
                                            const std::vector<Gray>& fills, uint64_t seed) {
  std::vector<std::vector<IntegralWindow>> per_crop(crops.size());
#pragma omp parallel for schedule(dynamic, 8)
  // Takes every other crop. Each iteration writes only its own slot of `per_crop`, so the threads
  // need no lock.
  for (int index = 0; index < static_cast<int>(crops.size()); index += 2) {
    const FaceCrop& crop = crops[index];
    if (crop.face.yaw < pose.min_yaw || crop.face.yaw > pose.max_yaw) continue;
    const Gray gray = luma_of(read_photo(crop.path));
    // The shift binds before the xor, so each crop gets a generator from the seed and its index,
    // and its draws do not depend on which thread runs it.
    std::mt19937_64 random(seed ^ static_cast<uint64_t>(index) << 16);
    for (int copy = 0; copy < 3; ++copy) {
      FaceLabel face = crop.face;
      const double angle = uniform(random, 0, 2 * M_PI);
      const double distance = uniform(random, 0.25, 0.6);
      // Copies 0 and 1 are shifted and copy 2 is rescaled about the true centre. A face of side
      // 100 moves by 25 to 60 pixels, or is cut with side 60 or 170.
      if (copy < 2) {
        face.centre.x += static_cast<float>(std::cos(angle) * distance * face.side);
        face.centre.y += static_cast<float>(std::sin(angle) * distance * face.side);
      } else {
        face.side *= random() % 2 ? 0.6f : 1.7f;
      }
      uint8_t patch[kPatchPixels];
      if (face_window(gray, face, pose.roll, Jitter{0.1, 1.0, 10.0}, fills, random, patch))
        per_crop[index].push_back(integral_window(patch));
    }
  }
  std::vector<IntegralWindow> windows;
  // Joining in crop order, not in the order threads finish, keeps the pool the same from run to
  // run.
  for (auto& list : per_crop) windows.insert(windows.end(), list.begin(), list.end());
  return windows;
}

}  // namespace

int train_haar(const Options& options) {
  const auto started = Clock::now();
  std::vector<HaarStageData> stages;
  if (std::filesystem::exists(options.table)) {
    stages = read_haar_table(read_file(options.table));
    if (stages.empty()) {
      std::fprintf(stderr, "%s is not a LUT Haar table\n", options.table.c_str());
      return 1;
    }
  }
  std::printf("%s LUT Haar: %zu stages so far\n", options.pose->name.c_str(), stages.size());
  const auto sources = load_sources(options, options.seed);
  const std::vector<Gray> fills = fills_of(sources);
  const auto crops = read_face_crops(options.corpus, Split::kTrain);
  // Positives: less jitter than the scan's, since the verification searches five sizes itself.
  const std::vector<IntegralWindow> positives = integral_windows(face_patches(
      crops, *options.pose, copies_of(options), Jitter{0.1, 1.0, 10.0}, fills,
      options.seed * 104729, nullptr, options.dark_copies, options.occluders, options.low_light));
  // The pool of negatives: what the sparse cascade lets through, random windows, and near misses.
  std::vector<IntegralWindow> pool = displaced_faces(crops, *options.pose, fills, options.seed);
  {
    const auto turned =
        integral_windows(turned_face_patches(crops, roomy_crops(crops), *options.pose, fills,
                                             options.seed * 7777, 20000, 0.0, options.occluders));
    pool.insert(pool.end(), turned.begin(), turned.end());
  }
  {
    const std::vector<uint8_t> sparse = read_file(options.sparse);
    std::vector<int> all;
    for (size_t i = 0; i < sources.size(); ++i) all.push_back(static_cast<int>(i));
    // Four stages short of the table: a strong cascade lets too few windows through to fill the
    // pool in a few passes, and the windows the whole cascade passes are among these.
    const int stages_to_run = std::max(1, load<int32_t>(sparse.data() + 4) - 4);
    std::vector<StackedWindow> found;
    double rate = 0;
    // Pass 0 mines up to `options.pool` windows through the shortened sparse cascade. Pass 1 asks
    // for 0 stages, which makes mine_from scan without a table, and adds up to 30000 unfiltered
    // windows.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<StackedWindow> part;
      mine_from(sources, all, sparse, pass == 0 ? stages_to_run : 0, *options.pose, 0.0, 0.0,
                options.seed * 7 + pass, pass == 0 ? options.pool : 30000, part, &rate);
      std::printf("pool: %zu windows %s (%.1f a photo)\n", part.size(),
                  pass == 0 ? "passing the sparse cascade" : "at random", rate);
      for (const auto& window : part) pool.push_back(integral_window(window.stack));
    }
  }
  std::printf("%zu positives, %zu negatives in the pool, %.0f s\n", positives.size(), pool.size(),
              seconds_since(started));
  constexpr int kHaarWeak[] = {3, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  double last_stage = 0;
  while (static_cast<int>(stages.size()) < options.stages) {
    if (!stage_fits(started, last_stage, options.minutes)) break;
    const auto stage_start = Clock::now();
    const int index = static_cast<int>(stages.size());
    std::vector<IntegralWindow> kept, negatives;
    // Filters the full set again for each stage, as `stages` has grown by one since the last.
    for (const auto& window : positives)
      if (haar_passes(stages, window)) kept.push_back(window);
    std::mt19937_64 pick(options.seed * 13 + index);
    std::vector<int> order(pool.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // The pool lies in blocks by origin, displaced faces first. Without the shuffle, the cut at
    // kNegatives would favour the early blocks.
    std::shuffle(order.begin(), order.end(), pick);
    for (int i : order) {
      if (negatives.size() >= static_cast<size_t>(kNegatives)) break;
      if (haar_passes(stages, pool[i])) negatives.push_back(pool[i]);
    }
    if (negatives.size() < 200) {
      std::printf("stage %d: only %zu negatives left; stopping\n", index, negatives.size());
      break;
    }
    HaarFamily family(kept, negatives);
    Booster<HaarFamily> booster(family);
    StageSettings settings;
    // Stages 0, 1 and 2 get 3, 10 and 15, and stage 11 and later stay at 100. Stage 0 may not
    // exceed its 3, while later ones may double theirs, so stage 1 can reach 20.
    settings.weak_count = kHaarWeak[std::min<size_t>(index, std::size(kHaarWeak) - 1)];
    settings.max_weak = index == 0 ? 3 : 2 * settings.weak_count;
    settings.target_false_rate = 0.4;
    // Losses multiply over stages: twelve that each kept exactly 0.998 would keep about 0.976 of
    // the faces.
    settings.hit_rate = 0.998;
    settings.kinds = {0, 1, 2, 3, 4};
    std::mt19937_64 random(options.seed * 37 + index);
    double false_rate = 0;
    stages.push_back(booster.train_stage(settings, random, &false_rate));
    // Rewrites the whole table after each stage, so an interrupted run loses only the stage in
    // progress.
    write_table(options.table, haar_table(stages));
    if (!options.mirror.empty()) write_table(options.mirror, mirrored_haar_table(stages));
    last_stage = seconds_since(stage_start);
    std::printf("stage %d: %zu weak, %zu/%zu positives, %zu negatives, false rate %.3f, %.0f s\n",
                index, stages.back().weak.size(), kept.size(), positives.size(), negatives.size(),
                false_rate, last_stage);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace quarnel
