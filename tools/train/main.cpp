// train sparse CORPUS TABLE [--pose frontal|yaw60|roll30] [--stages N] [--minutes M] [--seed S]
//                          [--mirror TABLE] [--keep K] [--tight-from T] [--tight-window W]
//                          [--large-window L] [--false-rate F] [--copies C] [--dark-copies C]
//                          [--occluders N] [--low-light N] [--dim-backgrounds N]
//                          [--upright-from U] [--upright-roll R]
// train haar CORPUS TABLE --sparse SPARSE_TABLE [--pool P] [the same options]
// train score-sparse|score-haar CORPUS TABLE [--pose P] [--seed S] [--mirror TABLE]
// train eye CORPUS TABLE [--seed S]: the open-eye cascade (eye_cascade.cpp).
// train nose|mouth|face CORPUS TABLE [--seed S]: the packed feature cascades (feature_cascade.cpp).
//
// Trains a sparse or LUT Haar cascade on the corpus's `train` rows, stage by stage, and writes
// TABLE after each stage. An existing TABLE is resumed: its stages are kept and the next ones are
// trained, so that a long training runs as several short ones. Every random choice follows from the
// seed and the stage number. Threads: OMP_NUM_THREADS.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "common/corpus.h"
#include "common/photo_file.h"
#include "common/uniform.h"
#include "train/face_windows.h"
#include "train/haar_family.h"
#include "train/occluders.h"
#include "train/sparse_table.h"

namespace quarnel {
namespace {

using Clock = std::chrono::steady_clock;

// Weak classifiers per stage; the first stage's three look at 8 cells each.
constexpr int kWeakPerStage[] = {3,  10, 15,  20,  30,  40,  52,  65,  75,
                                 85, 90, 100, 110, 120, 130, 140, 150, 150};
constexpr int kNegatives = 40000;
constexpr int kCopies = 2;

// Turned faces are fewer: each is cut more often.
int copies_of(const Pose& pose) { return pose.min_yaw > 0 ? 3 * kCopies : kCopies; }

struct Options {
  std::string corpus;
  std::string table;
  std::string mirror;
  std::string sheet;    // Draws samples of each stage's windows.
  std::string sparse;   // For the LUT Haar kind: the sparse table whose windows it must judge.
  double hit_rate = 0;  // For scoring: a stricter share of positives for every stage.
  const Pose* pose = pose_named("frontal");
  int stages = 12;
  int keep = -1;  // Resumes from only the first `keep` stages of an existing table.
  // From stage `tight_from` on, positives are windows at most `tight_window` times the face's side
  // and windows of `large_window` times or more over a face are negatives: the scan keeps the first
  // of its levels, from the largest down, where windows group, so its boxes come out the face's
  // size only if larger windows fail. Stages before it pass the full +-20 % of scale, which the
  // scan's carried windows (failures from stage 11 on) and the tracker (stages 0 to 8) rely on.
  int tight_from = -1;
  double tight_window = 1.1;
  double large_window = 1.2;
  // For the roll models, from stage `upright_from` on the face crops that the scan mines are first
  // turned so that their faces lie within `upright_roll` degrees of upright, and every window at
  // such a face is a negative: the scan's windows at nearly upright faces are what must not outvote
  // the frontal model's.
  int upright_from = -1;
  double upright_roll = 12;
  double false_rate = 0.3;  // The share of a sparse stage's negatives it may pass.
  int copies = 0;       // Positive windows cut from each face and its mirror; 0: the pose's own.
  int dark_copies = 0;  // More copies of the darkest third of the faces, by cheek luma.
  // One positive window and one cut turned face in `occluders` wear glasses or headwear; 0: none.
  int occluders = 0;
  // One positive window in `low_light` is cut from a low-light version of its crop; 0: none.
  int low_light = 0;
  // As many backgrounds again as one in `dim_backgrounds` join the negatives' photos in low light;
  // 0: none.
  int dim_backgrounds = 0;
  int pool = 80000;  // For the LUT Haar kind: windows mined through the sparse table.
  double minutes = 18;
  uint64_t seed = 1;
};

int copies_of(const Options& options) {
  return options.copies > 0 ? options.copies : copies_of(*options.pose);
}

// Photos the negatives come from: backgrounds, and face crops whose faces are marked.
struct NegativeSource {
  Gray gray;
  bool has_face = false;
  FaceLabel face;  // In `gray`'s pixels.
};

// The backgrounds, then the face crops, then with `dim_backgrounds` above 0 every such background
// again in low light.
std::vector<NegativeSource> load_sources(const Options& options, uint64_t seed) {
  const auto backgrounds = read_backgrounds(options.corpus, Split::kTrain);
  auto crops = read_face_crops(options.corpus, Split::kTrain);
  std::mt19937_64 random(seed);
  std::shuffle(crops.begin(), crops.end(), random);
  crops.resize(std::min<size_t>(crops.size(), 2500));
  const int plain = static_cast<int>(backgrounds.size() + crops.size());
  const int every = options.dim_backgrounds;
  const int dim = every > 0 ? (static_cast<int>(backgrounds.size()) + every - 1) / every : 0;
  std::vector<NegativeSource> sources(static_cast<size_t>(plain + dim));
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 0; i < static_cast<int>(sources.size()); ++i) {
    const bool is_crop = i >= static_cast<int>(backgrounds.size()) && i < plain;
    const std::string& path = is_crop     ? crops[i - backgrounds.size()].path
                              : i < plain ? backgrounds[i].path
                                          : backgrounds[(i - plain) * every].path;
    double zoom = 1;
    Photo photo = read_photo(path);
    if (i >= plain) {
      // A dark room or a street at night: the light drawn as for the faces, its shadow's edge
      // about the middle.
      std::mt19937_64 light_random(seed ^ (static_cast<uint64_t>(i) << 32) ^ 0x5DEECE66Dull);
      FaceLabel middle;
      middle.centre = {photo.width / 2.0f, photo.height / 2.0f};
      middle.side = static_cast<float>(std::min(photo.width, photo.height)) / 2;
      photo = in_low_light(photo, random_low_light(light_random, photo, middle), light_random());
    }
    sources[i].gray = fitted(luma_of(photo), 320, &zoom);
    if (is_crop) {
      sources[i].has_face = true;
      FaceLabel face = crops[i - backgrounds.size()].face;
      face.centre = {static_cast<float>((face.centre.x + 0.5) / zoom - 0.5),
                     static_cast<float>((face.centre.y + 0.5) / zoom - 0.5)};
      face.side = static_cast<float>(face.side / zoom);
      sources[i].face = face;
    }
  }
  return sources;
}

// What fills a face window where it leaves its crop: backgrounds among every seventh source, at
// most 400.
std::vector<Gray> fills_of(const std::vector<NegativeSource>& sources) {
  std::vector<Gray> fills;
  for (size_t i = 0; i < sources.size() && fills.size() < 400; i += 7)
    if (!sources[i].has_face) fills.push_back(sources[i].gray);
  return fills;
}

// Whether a window of a crop may be a negative: any turned window, and upright ones away from the
// face or at another scale (for the roll models, upright faces too).
// With `large_window` above 0, an upright window of that many times the face or more over it is a
// negative too; with `upright_roll` above 0, so is one over a face within that roll of upright.
bool negative_window(const NegativeSource& source, const Pose& pose, double large_window,
                     double upright_roll, double scale, int x, int y, int rotation) {
  if (!source.has_face || rotation != 1) return true;
  const double side = kSparseWindow * scale;
  const double centre_x = (x + 10) * scale - 0.5, centre_y = (y + 10) * scale - 0.5;
  const double distance =
      std::hypot(centre_x - source.face.centre.x, centre_y - source.face.centre.y);
  const double ratio = side / source.face.side;
  const bool at_face = distance < 0.4 * source.face.side && ratio > 1 / 1.6 && ratio < 1.6;
  if (!at_face) return true;
  if (large_window > 0 && ratio >= large_window) return true;
  if (upright_roll > 0 && std::fabs(source.face.roll) <= upright_roll) return true;
  return pose.rejects_upright && std::fabs(source.face.roll - pose.roll) > 19;
}

// Windows of the given photos that pass the cascade so far, up to `quota`. `pass_rate` gets the
// passing windows per photo scanned. With `upright_roll` above 0 each face crop is first turned
// about its face to a roll drawn within that many degrees of upright.
void mine_from(const std::vector<NegativeSource>& sources, std::vector<int> order,
               const std::vector<uint8_t>& table, int stages, const Pose& pose, double large_window,
               double upright_roll, uint64_t seed, size_t quota,
               std::vector<StackedWindow>& negatives, double* pass_rate) {
  int64_t passed = 0, scanned_photos = 0;
  constexpr int kChunk = 256;
  const int cap = stages == 0 ? 12 : 24;
  const size_t goal = negatives.size() + quota;
  // Late stages exhaust the photos: further passes scan them again at other level offsets.
  for (int round = 0; round < 3 && negatives.size() < goal; ++round) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    std::mt19937_64 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    for (size_t start = 0; start < order.size() && negatives.size() < goal; start += kChunk) {
      const int end = static_cast<int>(std::min(order.size(), start + kChunk));
      std::vector<std::vector<ScanHit>> hits(end - start);
      std::vector<int64_t> counts(end - start);
#pragma omp parallel
      {
        SparseScanner scanner(stages ? &table : nullptr, stages);
#pragma omp for schedule(dynamic, 1)
        for (int n = static_cast<int>(start); n < end; ++n) {
          const NegativeSource& source = sources[order[n]];
          std::mt19937_64 local(seed ^ (static_cast<uint64_t>(order[n]) << 24));
          const double first = uniform(local, 1.0, 1.2);
          const bool flip = local() % 2;
          Gray gray = flip ? mirrored(source.gray) : source.gray;
          NegativeSource placed;
          placed.has_face = source.has_face;
          placed.face = source.face;
          if (flip) placed.face.centre.x = gray.width - 1 - source.face.centre.x;
          if (upright_roll > 0 && source.has_face) {
            const double roll = flip ? -source.face.roll : source.face.roll;
            const double target = uniform(local, -upright_roll, upright_roll);
            gray = rotated(gray, placed.face.centre.x, placed.face.centre.y, target - roll);
            placed.face.roll = static_cast<float>(target);
          }
          counts[n - start] = scanner.scan(
              gray, first, true,
              [&](double scale, int x, int y, int rotation) {
                return negative_window(placed, pose, large_window, upright_roll, scale, x, y,
                                       rotation);
              },
              cap, local, hits[n - start]);
        }
      }
      for (int n = 0; n < end - static_cast<int>(start); ++n) {
        passed += counts[n];
        ++scanned_photos;
        for (const ScanHit& hit : hits[n]) {
          if (negatives.size() >= goal) break;
          negatives.push_back(stack_window(hit.patch));
        }
      }
    }
  }
  *pass_rate = static_cast<double>(passed) / std::max<int64_t>(1, scanned_photos);
}

// Three quarters from backgrounds and the rest from turned faces, parts of faces and faces at the
// wrong scale; backgrounds fill in when the crops run short.
std::vector<StackedWindow> mine(const std::vector<NegativeSource>& sources,
                                const std::vector<uint8_t>& table, int stages, const Pose& pose,
                                double large_window, double upright_roll, uint64_t seed,
                                double* background_rate, double* crop_rate) {
  std::vector<int> backgrounds, crops;
  for (size_t i = 0; i < sources.size(); ++i)
    (sources[i].has_face ? crops : backgrounds).push_back(static_cast<int>(i));
  std::vector<StackedWindow> negatives;
  mine_from(sources, crops, table, stages, pose, large_window, upright_roll, seed + 1,
            kNegatives / 4, negatives, crop_rate);
  mine_from(sources, backgrounds, table, stages, pose, large_window, 0.0, seed,
            kNegatives - negatives.size(), negatives, background_rate);
  return negatives;
}

Photo tile(const StackedWindow& window) {
  Gray gray(kSparseWindow, kSparseWindow);
  std::copy_n(window.stack, kPatchPixels, gray.pixels.begin());
  return photo_of(gray);
}

// Faces turned by a quarter, a half or three quarters: one false face locks the scan's
// orientation, so these must fail in every stage. Half are at their own scale; the other half fill
// a window 1.15 to 1.75 times their size, off centre, since a coarse level meets a face so. Those
// come from crops with room around the face, as the scan of tight crops cannot cut them. With
// `large_window` above 0 a quarter are faces in the pose's own orientation in windows of
// `large_window` to 1.75 times their size. One in `occluders` wears glasses or headwear.
std::vector<uint8_t> turned_face_patches(const std::vector<FaceCrop>& crops,
                                         const std::vector<int>& roomy, const Pose& pose,
                                         const std::vector<Gray>& fills, uint64_t seed, int count,
                                         double large_window = 0, int occluders = 0) {
  std::vector<uint8_t> patches(static_cast<size_t>(count) * kPatchPixels);
  std::vector<char> made(count, 0);
#pragma omp parallel for schedule(dynamic, 8)
  for (int n = 0; n < count; ++n) {
    std::mt19937_64 random(seed ^ static_cast<uint64_t>(n) << 20);
    const bool larger = n % 2 == 1 && !roomy.empty();
    const bool upright_large = large_window > 0 && larger && n % 4 == 3;
    const FaceCrop& crop =
        larger ? crops[roomy[random() % roomy.size()]] : crops[random() % crops.size()];
    const bool mirror = random() % 2;
    Gray gray = luma_of(read_photo(crop.path));
    FaceLabel face = crop.face;
    if (mirror) {
      face = crop.face.mirrored(gray.width);
      gray = mirrored(gray);
    }
    Gray scratch;
    const Gray& source = maybe_occluded(gray, face, occluders,
                                        seed ^ static_cast<uint64_t>(n) << 20, fills, scratch);
    Jitter jitter;
    if (larger) {
      const double smallest = upright_large ? large_window : 1.15;
      const double grow = std::exp(uniform(random, std::log(smallest), std::log(1.75)));
      const double reach = 0.5 * (grow - 1) * face.side;
      face.centre.x += static_cast<float>(uniform(random, -reach, reach));
      face.centre.y += static_cast<float>(uniform(random, -reach, reach));
      face.side = static_cast<float>(face.side * grow);
      jitter.log_scale = 0.03;
    }
    float quarter = 90.0f * static_cast<float>(1 + random() % 3);
    if (upright_large) {
      quarter = 0;
      jitter.roll = 10;
    }
    // For the roll models, a quarter of them are nearly upright faces, which are the frontal
    // model's.
    if (pose.rejects_upright && n % 4 == 2) {
      quarter = -pose.roll;
      jitter.roll = 10;
    }
    made[n] = face_window(source, face, pose.roll + quarter, jitter, fills, random,
                          patches.data() + static_cast<size_t>(n) * kPatchPixels);
  }
  std::vector<uint8_t> kept;
  for (int n = 0; n < count; ++n)
    if (made[n])
      kept.insert(kept.end(), patches.begin() + static_cast<ptrdiff_t>(n) * kPatchPixels,
                  patches.begin() + static_cast<ptrdiff_t>(n + 1) * kPatchPixels);
  return kept;
}

// The crops whose face fills at most 0.7 of the shorter side.
std::vector<int> roomy_crops(const std::vector<FaceCrop>& crops) {
  std::vector<char> roomy(crops.size(), 0);
#pragma omp parallel for schedule(dynamic, 16)
  for (int i = 0; i < static_cast<int>(crops.size()); ++i) {
    const Photo photo = read_photo(crops[i].path);
    roomy[i] = crops[i].face.side < 0.7 * std::min(photo.width, photo.height);
  }
  std::vector<int> indices;
  for (size_t i = 0; i < crops.size(); ++i)
    if (roomy[i]) indices.push_back(static_cast<int>(i));
  return indices;
}

void write_table(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temporary = path + ".part";
  write_file(temporary, bytes.data(), bytes.size());
  std::filesystem::rename(temporary, path);
}

int train_sparse(const Options& options) {
  const auto started = Clock::now();
  std::vector<uint8_t> table;
  std::vector<SparseStageData> stages;
  if (std::filesystem::exists(options.table)) {
    table = read_file(options.table);
    stages = read_sparse_table(table);
    if (stages.empty()) {
      std::fprintf(stderr, "%s is not a sparse table\n", options.table.c_str());
      return 1;
    }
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
  std::vector<StackedWindow> positives =
      face_windows(crops, *options.pose, copies_of(options), fills, options.seed * 7919, &scales,
                   options.dark_copies, options.occluders, options.low_light);
  std::printf("%zu positive windows, %zu negative photos, %.0f s\n", positives.size(),
              sources.size(), std::chrono::duration<double>(Clock::now() - started).count());
  double last_stage = 0;
  while (static_cast<int>(stages.size()) < options.stages) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    if (elapsed + 1.2 * last_stage > options.minutes * 60) break;
    const auto stage_start = Clock::now();
    const int index = static_cast<int>(stages.size());
    const bool tight = options.tight_from >= 0 && index >= options.tight_from;
    const double large_window = tight ? options.large_window : 0.0;
    const double upright_roll =
        options.upright_from >= 0 && index >= options.upright_from ? options.upright_roll : 0.0;
    std::vector<StackedWindow> kept;
    for (size_t i = 0; i < positives.size(); ++i)
      if ((!tight || scales[i] <= options.tight_window) && passes(stages, positives[i]))
        kept.push_back(positives[i]);
    double background_rate = 0, crop_rate = 0;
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
      if (!passes(stages, window)) continue;
      negatives[turned_kept++ % negatives.size()] = window;
    }
    std::printf("stage %d: %zu turned faces still pass\n", index, turned_kept);
    // The library's scan and the trainer's own sums must agree on every mined window.
    int disagreements = 0;
    for (const auto& window : negatives) disagreements += !passes(stages, window);
    if (negatives.size() < 200) {
      std::printf("stage %d: only %zu negatives left; stopping\n", index, negatives.size());
      break;
    }
    if (!options.sheet.empty()) {
      std::vector<Photo> tiles;
      for (size_t i = 0; i < 64 && i < kept.size(); ++i)
        tiles.push_back(tile(kept[i * 97 % kept.size()]));
      for (size_t i = 0; i < 64 && i < negatives.size(); ++i)
        tiles.push_back(tile(negatives[i * 617 % negatives.size()]));
      write_png(options.sheet + std::to_string(index) + ".png", contact_sheet(tiles, 16, 40));
    }
    SparseFamily family(kept, negatives);
    Booster<SparseFamily> booster(family);
    StageSettings settings;
    settings.weak_count = kWeakPerStage[std::min<size_t>(index, std::size(kWeakPerStage) - 1)];
    settings.hit_rate = index < 4 ? 0.999 : 0.997;
    settings.max_weak = index == 0 ? 3 : 3 * settings.weak_count;
    settings.target_false_rate = options.false_rate;
    if (index == 0) settings.kinds = {4};
    std::mt19937_64 random(options.seed * 31 + index);
    double false_rate = 0;
    stages.push_back(booster.train_stage(settings, random, &false_rate));
    table = sparse_table(stages, static_cast<uint32_t>(options.seed));
    write_table(options.table, table);
    if (!options.mirror.empty()) write_table(options.mirror, mirrored_sparse_table(table));
    last_stage = std::chrono::duration<double>(Clock::now() - stage_start).count();
    std::printf(
        "stage %d: %d weak, %zu/%zu positives, %zu negatives (windows passing a background %.1f, "
        "a crop %.1f; %d disagreements), false rate %.3f, %.0f s\n",
        index, static_cast<int>(stages.back().weak.size()), kept.size(), positives.size(),
        negatives.size(), background_rate, crop_rate, disagreements, false_rate, last_stage);
    std::fflush(stdout);
  }
  return 0;
}

// Faces shifted by a quarter of their side or more, or at another scale: the verification's
// first pair replaces the box, so near misses must not pass.
std::vector<IntegralWindow> displaced_faces(const std::vector<FaceCrop>& crops, const Pose& pose,
                                            const std::vector<Gray>& fills, uint64_t seed) {
  std::vector<std::vector<IntegralWindow>> per_crop(crops.size());
#pragma omp parallel for schedule(dynamic, 8)
  for (int index = 0; index < static_cast<int>(crops.size()); index += 2) {
    const FaceCrop& crop = crops[index];
    if (crop.face.yaw < pose.min_yaw || crop.face.yaw > pose.max_yaw) continue;
    const Gray gray = luma_of(read_photo(crop.path));
    std::mt19937_64 random(seed ^ static_cast<uint64_t>(index) << 16);
    for (int copy = 0; copy < 3; ++copy) {
      FaceLabel face = crop.face;
      const double angle = uniform(random, 0, 2 * M_PI);
      const double distance = uniform(random, 0.25, 0.6);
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
  for (auto& list : per_crop) windows.insert(windows.end(), list.begin(), list.end());
  return windows;
}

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
              std::chrono::duration<double>(Clock::now() - started).count());
  constexpr int kHaarWeak[] = {3, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  double last_stage = 0;
  while (static_cast<int>(stages.size()) < options.stages) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    if (elapsed + 1.2 * last_stage > options.minutes * 60) break;
    const auto stage_start = Clock::now();
    const int index = static_cast<int>(stages.size());
    std::vector<IntegralWindow> kept, negatives;
    for (const auto& window : positives)
      if (haar_passes(stages, window)) kept.push_back(window);
    std::mt19937_64 pick(options.seed * 13 + index);
    std::vector<int> order(pool.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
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
    settings.weak_count = kHaarWeak[std::min<size_t>(index, std::size(kHaarWeak) - 1)];
    settings.max_weak = index == 0 ? 3 : 2 * settings.weak_count;
    settings.target_false_rate = 0.4;
    settings.hit_rate = 0.998;
    settings.kinds = {0, 1, 2, 3, 4};
    std::mt19937_64 random(options.seed * 37 + index);
    double false_rate = 0;
    stages.push_back(booster.train_stage(settings, random, &false_rate));
    write_table(options.table, haar_table(stages));
    if (!options.mirror.empty()) write_table(options.mirror, mirrored_haar_table(stages));
    last_stage = std::chrono::duration<double>(Clock::now() - stage_start).count();
    std::printf("stage %d: %zu weak, %zu/%zu positives, %zu negatives, false rate %.3f, %.0f s\n",
                index, stages.back().weak.size(), kept.size(), positives.size(), negatives.size(),
                false_rate, last_stage);
    std::fflush(stdout);
  }
  return 0;
}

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

int usage() {
  std::fprintf(
      stderr,
      "usage: train sparse CORPUS TABLE [--pose frontal|yaw60|roll30] [--stages N]\n"
      "                    [--minutes M] [--seed S] [--mirror TABLE] [--keep K]\n"
      "                    [--tight-from T] [--tight-window W] [--large-window L]\n"
      "                    [--false-rate F] [--copies C] [--dark-copies C] [--occluders N]\n"
      "                    [--low-light N] [--dim-backgrounds N]\n"
      "                    [--upright-from U] [--upright-roll R]\n"
      "       train haar CORPUS TABLE --sparse SPARSE_TABLE [--pool P] [the same options]\n"
      "       train score-sparse|score-haar CORPUS TABLE [--pose P] [--seed S] [--mirror M]\n"
      "                    [--hit-rate H]\n");
  return 2;
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
int train_eye_main(int argc, char** argv);
int train_feature_main(int argc, char** argv);
}  // namespace quarnel

int main(int argc, char** argv) {
  using namespace quarnel;
  const std::string kind = argc > 1 ? argv[1] : "";
  if (kind == "eye") return train_eye_main(argc, argv);
  if (kind == "nose" || kind == "mouth" || kind == "face") return train_feature_main(argc, argv);
  const bool scoring = kind == "score-sparse" || kind == "score-haar";
  if (argc < 4 || (kind != "sparse" && kind != "haar" && !scoring)) return usage();
  Options options;
  options.corpus = argv[2];
  options.table = argv[3];
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--pose")
      options.pose = pose_named(value);
    else if (flag == "--stages")
      options.stages = std::atoi(value.c_str());
    else if (flag == "--minutes")
      options.minutes = std::atof(value.c_str());
    else if (flag == "--seed")
      options.seed = std::strtoull(value.c_str(), nullptr, 10);
    else if (flag == "--mirror")
      options.mirror = value;
    else if (flag == "--sheet")
      options.sheet = value;
    else if (flag == "--sparse")
      options.sparse = value;
    else if (flag == "--keep")
      options.keep = std::atoi(value.c_str());
    else if (flag == "--false-rate")
      options.false_rate = std::atof(value.c_str());
    else if (flag == "--tight-window")
      options.tight_window = std::atof(value.c_str());
    else if (flag == "--large-window")
      options.large_window = std::atof(value.c_str());
    else if (flag == "--tight-from")
      options.tight_from = std::atoi(value.c_str());
    else if (flag == "--copies")
      options.copies = std::atoi(value.c_str());
    else if (flag == "--dark-copies")
      options.dark_copies = std::atoi(value.c_str());
    else if (flag == "--occluders")
      options.occluders = std::atoi(value.c_str());
    else if (flag == "--low-light")
      options.low_light = std::atoi(value.c_str());
    else if (flag == "--dim-backgrounds")
      options.dim_backgrounds = std::atoi(value.c_str());
    else if (flag == "--pool")
      options.pool = std::atoi(value.c_str());
    else if (flag == "--upright-from")
      options.upright_from = std::atoi(value.c_str());
    else if (flag == "--upright-roll")
      options.upright_roll = std::atof(value.c_str());
    else if (flag == "--hit-rate")
      options.hit_rate = std::atof(value.c_str());
    else
      return usage();
  }
  if (!options.pose || (kind == "haar" && options.sparse.empty())) return usage();
  if (options.upright_from >= 0 && (!options.pose->rejects_upright || kind != "sparse"))
    return usage();
  if (scoring) return rescale_table(options, kind);
  return kind == "haar" ? train_haar(options) : train_sparse(options);
}
