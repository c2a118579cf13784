// train eye CORPUS TABLE [--seed S] [--minutes M]
//
// Trains the open-eye cascade of the eye-centre engine: 8 stages of LUT Haar features over 20 x 20
// windows. Positives are the image-left eyes of upright `train` faces and the mirrored image-right
// ones, cut as the engine's search does: a window of 0.33 to 0.44 of the face box whose centre,
// plus (2, 1) pixels of the 68-pixel crop, is the eye centre, jittered by up to 2 window pixels.
// Negatives are backgrounds and the rest of the face crops (brows, nose, hair, cheeks), mined
// after each stage among the windows the cascade so far passes. Feature values, normalisation and
// bins are the library's own.
#include <omp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "common/photo_file.h"
#include "features/cascades/hid_cascade.h"
#include "features/eye/lut_cascade.h"
#include "train/boost.h"
#include "train/gray.h"
#include "train/table_bytes.h"

namespace quarnel {
namespace {

constexpr int kSide = 20;
// An integral image has one more row and column than its window, so 21 x 21 = 441 sums.
constexpr int kCells = (kSide + 1) * (kSide + 1);
constexpr int kStageCount = 8;
constexpr int kWeak[kStageCount] = {5, 8, 12, 16, 22, 28, 34, 40};
constexpr int kNegatives = 14000;
constexpr double kCropPixel = 0.75 / 68;  // Face-box sides per crop pixel.

// Rectangle 0 is the whole area and rectangle 1 a part of it, or for type 6 a second area of the
// same size. Only type 5 uses rectangle 2.
struct EyeFeature {
  int type = 1;
  std::array<uint32_t, 3> rects{};
};

// One byte each, x lowest: pack(1, 2, 3, 4) is 0x04030201. Each value must stay below 256, which a
// window of 20 ensures.
uint32_t pack(int x, int y, int w, int h) {
  return static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(w) << 16 |
         static_cast<uint32_t>(h) << 24;
}

// One window: its integral (by the library) and 2^28 / deviation of its inner 18 x 18.
struct Window {
  int32_t sums[kCells];
  int32_t inv;
};

// Returns false for a window without contrast, which cannot be normalised; callers then drop the
// window.
bool make_window(const uint8_t* patch, Window* window) {
  int32_t squares[kCells];
  iqfIntegralImage_8u32s_C1R(patch, kSide, window->sums, (kSide + 1) * 4, squares, (kSide + 1) * 4,
                             kSide, kSide);
  const auto box = [](const int32_t* s) {
    // Sum over columns and rows 1 to 18, from the four corners of the integral; the outermost ring
    // of pixels is left out.
    return int64_t{s[19 * 21 + 19]} + s[1 * 21 + 1] - s[1 * 21 + 19] - s[19 * 21 + 1];
  };
  const int64_t sum = box(window->sums), square = box(squares);
  // This is 324 squared times the variance of the 324 pixels, so its root is 324 times the
  // standard deviation. A deviation of 10 gray levels gives 3240 and an inv of 82850.
  const int64_t variance = 18 * 18 * square - sum * sum;
  if (variance <= 0) return false;
  const auto deviation = static_cast<int32_t>(
      qmfb_qfSqrt64(static_cast<uint32_t>(variance), static_cast<uint32_t>(variance >> 32)));
  window->inv = deviation > 0 ? (1 << 28) / deviation : 0;
  return window->inv > 0;
}

// Gives the booster its training windows and its random features. The positives come first and the
// negatives after them, so an index below positives() is a positive one; sums_ and inv_ must be
// filled in that same order.
class EyeFamily {
 public:
  using Feature = EyeFeature;
  EyeFamily(const std::vector<Window>& positives, const std::vector<Window>& negatives)
      : positives_(static_cast<int>(positives.size())) {
    for (const auto* set : {&positives, &negatives})
      for (const Window& w : *set) {
        sums_.insert(sums_.end(), w.sums, w.sums + kCells);
        inv_.push_back(w.inv);
      }
  }
  int count() const { return static_cast<int>(inv_.size()); }
  int positives() const { return positives_; }
  const int32_t* inv() const { return inv_.data(); }
  // The layout is taken on the first window. As the windows lie kCells apart in sums_, the same
  // layout serves window i with an offset of i * kCells.
  LutLayout layout(const Feature& f) const {
    return lut_feature_layout(f.type, f.rects[0], f.rects[1], 1024, sums_.data(), kSide + 1);
  }
  void differences(const Feature& f, int32_t* out) const {
    const LutLayout l = layout(f);
    for (int i = 0; i < count(); ++i) out[i] = lut_feature_value(f.type, l, i * kCells);
  }
  // Draws sizes and places until one fits the window. The size is a multiple of a unit of 1 to 9,
  // so that halves and thirds come out in whole pixels.
  Feature random_feature(int kind, std::mt19937_64& random) const {
    const auto pick = [&](int lo, int hi) {
      // Both ends are included.
      return lo + static_cast<int>(random() % static_cast<uint64_t>(hi - lo + 1));
    };
    Feature f;
    f.type = kind;
    for (;;) {
      const int unit_w = pick(1, 9), unit_h = pick(1, 9);
      int w = unit_w, h = unit_h;
      if (kind == 1 || kind == 5) w = 2 * unit_w;
      if (kind == 3) w = 3 * unit_w;
      if (kind == 2 || kind == 5) h = 2 * unit_h;
      if (kind == 4) h = 3 * unit_h;
      // A type 3 unit of 9 would be 27 wide, for example, and is drawn again.
      if (w > kSide || h > kSide) continue;
      const int x = pick(0, kSide - w), y = pick(0, kSide - h);
      f.rects = {pack(x, y, w, h), 0, 0};
      switch (kind) {
        case 1:
          f.rects[1] = pack(x, y, w / 2, h);
          break;
        case 2:
          f.rects[1] = pack(x, y, w, h / 2);
          break;
        case 3:
          f.rects[1] = pack(x + w / 3, y, w / 3, h);
          break;
        case 4:
          f.rects[1] = pack(x, y + h / 3, w, h / 3);
          break;
        case 5:
          // Two quarters on the diagonal, upper left and lower right.
          f.rects[1] = pack(x, y, w / 2, h / 2);
          f.rects[2] = pack(x + w / 2, y + h / 2, w / 2, h / 2);
          break;
        default: {  // 6: a rectangle of the same size above, below or beside.
          if (random() % 2) {
            const int y2 = pick(0, kSide - h);
            // The second rectangle must differ from the first. The continue belongs to the for
            // loop, so size and place are both drawn anew.
            if (y2 == y) continue;
            f.rects[1] = pack(x, y2, w, h);
          } else {
            const int x2 = pick(0, kSide - w);
            if (x2 == x) continue;
            f.rects[1] = pack(x2, y, w, h);
          }
        }
      }
      return f;
    }
  }
  // Only the type of f is kept; the rectangles are a fresh draw.
  Feature neighbour(const Feature& f, std::mt19937_64& random) const {
    return random_feature(f.type, random);
  }

 private:
  int positives_;
  std::vector<int32_t> sums_;
  std::vector<int32_t> inv_;
};

using Stage = TrainedStage<EyeFeature>;

// The library's stage arithmetic on one window.
bool passes(const std::vector<Stage>& stages, const Window& window) {
  // A window must pass each stage in turn and is dropped at its first failure. With no stages yet
  // everything passes, so the first stage learns from unfiltered negatives.
  for (const Stage& stage : stages) {
    int32_t sum = 0;
    for (const auto& weak : stage.weak) {
      const LutLayout l = lut_feature_layout(weak.feature.type, weak.feature.rects[0],
                                             weak.feature.rects[1], 1024, window.sums, kSide + 1);
      const int32_t value = lut_feature_value(weak.feature.type, l, 0);
      sum += weak.lookup.values[sparse_bin(weak.lookup.bias, weak.lookup.scale, window.inv, value)];
    }
    if (sum <= stage.threshold) return false;
  }
  return true;
}

std::vector<uint8_t> table_of(const std::vector<Stage>& stages) {
  std::vector<uint8_t> table;
  // Room for the table's size in bytes, which is known only at the end.
  put<int32_t>(table, 0);
  put<int32_t>(table, static_cast<int32_t>(stages.size()));
  put<int32_t>(table, kSide);
  put<int32_t>(table, kSide);
  for (const Stage& stage : stages) {
    int32_t counts[kLutTypes] = {};
    for (const auto& weak : stage.weak) ++counts[weak.feature.type - 1];
    put<int32_t>(table, static_cast<int32_t>(stage.weak.size()));
    for (int32_t count : counts) put(table, count);
    // passes() asks for a sum above the threshold, so the table holds the smallest sum that
    // passes: 101 for a threshold of 100.
    put<int32_t>(table, stage.threshold + 1);
    // The features are written grouped by type, in line with the counts above. The stage's sum
    // does not depend on their order.
    for (int type = 1; type <= kLutTypes; ++type) {
      for (const auto& weak : stage.weak) {
        if (weak.feature.type != type) continue;
        for (int r = 0; r < (type == 5 ? 3 : 2); ++r) put(table, weak.feature.rects[r]);
        for (int16_t value : weak.lookup.values) put<int32_t>(table, value);
        put<int32_t>(table, 8192 - weak.lookup.bias);
        put<int32_t>(table, weak.lookup.scale);
      }
    }
  }
  const int32_t size = static_cast<int32_t>(table.size());
  // Overwrites the first four bytes; the size includes them.
  store(table.data(), size);
  return table;
}

// The engine's view of a face: eye centre of one side, the window's side, in photo pixels.
struct EyeSample {
  int photo;
  // Set for the eye on the image's right, whose window is flipped so that the cascade learns one
  // kind of eye.
  bool mirror;
  float x, y;  // Eye centre.
  float side;  // Face box side.
};

struct Eye2 {
  float x, y;
};

// A 20 x 20 window of side `window` photo pixels centred at (x, y), mirrored on request.
void cut(const Gray& gray, float x, float y, float window, bool mirror, uint8_t* patch) {
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      // Offsets run from -9.5 to 9.5, so the window is symmetric about its centre and flipping it
      // leaves the centre in place. A window of 40 photo pixels is sampled every 2 pixels.
      const float u = (mirror ? (kSide - 1 - i) : i) + 0.5f - kSide / 2.0f;
      const float v = j + 0.5f - kSide / 2.0f;
      patch[j * kSide + i] = static_cast<uint8_t>(std::lround(
          std::clamp(sample(gray, x + u * window / kSide, y + v * window / kSide), 0.0f, 255.0f)));
    }
}

int run(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: train eye CORPUS TABLE [--seed S] [--minutes M]\n");
    return 2;
  }
  const std::string corpus = argv[2], path = argv[3];
  uint64_t seed = 1;
  double minutes = 18;
  // Options are read in pairs; an unknown one is passed over with its value.
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--seed") seed = std::stoull(argv[i + 1]);
    if (std::string(argv[i]) == "--minutes") minutes = std::stod(argv[i + 1]);
  }
  const auto started = std::chrono::steady_clock::now();
  std::mt19937_64 random(seed);
  auto crops = read_face_crops(corpus, Split::kTrain);
  // Shuffled before the cut to 3000, so that the faces kept are spread over the whole corpus.
  std::shuffle(crops.begin(), crops.end(), random);
  crops.resize(std::min<size_t>(crops.size(), 3000));
  const auto backgrounds = read_backgrounds(corpus, Split::kTrain);
  std::vector<Gray> photos(crops.size());
  std::vector<Gray> scenery(std::min<size_t>(backgrounds.size(), 1500));
#pragma omp parallel for schedule(dynamic, 8)
  // Each thread writes only its own elements of the presized vector, so no lock is needed.
  for (int i = 0; i < static_cast<int>(photos.size()); ++i)
    photos[i] = luma_of(read_photo(crops[i].path));
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 0; i < static_cast<int>(scenery.size()); ++i)
    scenery[i] = luma_of(read_photo(backgrounds[i].path));

  std::vector<EyeSample> eyes;
  std::vector<Window> positives;
  for (size_t i = 0; i < crops.size(); ++i) {
    const FaceLabel& face = crops[i].face;
    // Only nearly frontal, upright faces with a low doubt give positives.
    if (std::fabs(face.yaw) > 25 || std::fabs(face.roll) > 12 || face.doubt > 5) continue;
    float centres[2][2] = {};
    for (int k = 0; k < 12; ++k) {
      // Landmarks 39 to 50 average to one eye's centre and 51 to 62 to the other's.
      const int a = k < 7 ? 39 + k : 46 + (k - 7), b = k < 7 ? 51 + k : 58 + (k - 7);
      centres[0][0] += face.landmarks[a].x / 12, centres[0][1] += face.landmarks[a].y / 12;
      centres[1][0] += face.landmarks[b].x / 12, centres[1][1] += face.landmarks[b].y / 12;
    }
    for (int e = 0; e < 2; ++e) {
      // The side is decided by position in the image, not by which landmarks the eye has.
      const bool left = centres[e][0] < centres[1 - e][0];
      eyes.push_back({static_cast<int>(i), !left, centres[e][0], centres[e][1], face.side});
    }
  }
  std::uniform_real_distribution<float> unit(0, 1);
  for (const EyeSample& eye : eyes) {
    // Each eye gives two windows that differ in size and jitter, less those that make_window
    // refuses.
    for (int copy = 0; copy < 2; ++copy) {
      const float window = eye.side * (0.33f + 0.11f * unit(random));
      const float pixel = window / kSide;
      // The window's centre lies (2, 1) crop pixels before the eye (after mirroring).
      const float crop = eye.side * static_cast<float>(kCropPixel);
      // The sign changes with the flip, so that the eye lies right of the centre in both kinds of
      // patch. For a face side of 200 a crop pixel is 2.2 photo pixels and the shift 4.4, before a
      // jitter of up to 2 window pixels.
      const float dx = (eye.mirror ? 2 : -2) * crop + (unit(random) * 4 - 2) * pixel;
      const float dy = -1 * crop + (unit(random) * 4 - 2) * pixel;
      uint8_t patch[kSide * kSide];
      cut(photos[eye.photo], eye.x + dx, eye.y + dy, window, eye.mirror, patch);
      Window w;
      if (make_window(patch, &w)) positives.push_back(w);
    }
  }
  std::printf("%zu eyes, %zu positives\n", eyes.size(), positives.size());
  std::vector<std::vector<Eye2>> eyes_of(crops.size());
  for (const EyeSample& eye : eyes) eyes_of[eye.photo].push_back({eye.x, eye.y});

  // Negatives: anywhere in backgrounds; in face crops away from both eyes.
  const auto draw_negative = [&](std::mt19937_64& local, Window* w) {
    uint8_t patch[kSide * kSide];
    const bool face = local() % 2 == 0;
    if (face) {
      const size_t i = local() % crops.size();
      const FaceLabel& label = crops[i].face;
      // From 0.25 to 0.55 of the face side, a wider range than that of the positives.
      const float window = label.side * (0.25f + 0.3f * static_cast<float>(local() % 1000) / 1000);
      const float x =
          label.centre.x + label.side * (static_cast<float>(local() % 1000) / 1000 - 0.5f) * 1.3f;
      // Subtracting 0.6 rather than 0.5 moves the range upwards: from 0.78 face sides above the
      // centre to 0.52 below it.
      const float y =
          label.centre.y + label.side * (static_cast<float>(local() % 1000) / 1000 - 0.6f) * 1.3f;
      // Positive windows are centred at most about 0.09 face sides from their eye, so 0.12 keeps
      // these negatives clear of them.
      for (const Eye2& eye : eyes_of[i])
        if (std::hypot(eye.x - x, eye.y - y) < 0.12f * label.side) return false;
      cut(photos[i], x, y, window, local() % 2, patch);
    } else {
      const Gray& gray = scenery[local() % scenery.size()];
      // For a 640 x 480 background the window is 12 to 251 pixels. The floor of 13 keeps the
      // modulus above zero for tiny images.
      const float window =
          static_cast<float>(12 + local() % static_cast<uint64_t>(std::max(
                                                13, std::min(gray.width, gray.height) / 2)));
      cut(gray, static_cast<float>(local() % static_cast<uint64_t>(gray.width)),
          static_cast<float>(local() % static_cast<uint64_t>(gray.height)), window, false, patch);
    }
    return make_window(patch, w);
  };

  std::vector<Stage> stages;
  for (int s = 0; s < kStageCount; ++s) {
    std::vector<Window> negatives;
    int64_t tried = 0;
#pragma omp parallel
    {
      // Each stage and thread has its own sequence. The threads add their finds in no fixed order,
      // so with several threads the same seed need not give the same negatives.
      std::mt19937_64 local(seed * 1000003 + static_cast<uint64_t>(s) * 7919 +
                            static_cast<uint64_t>(omp_get_thread_num()));
      std::vector<Window> found;
      while (true) {
        bool full;
#pragma omp critical
        // Read under the lock because other threads may be inserting. The limit on tries ends the
        // search when the cascade passes too few windows to fill the set. Both critical sections
        // are unnamed and so share one lock.
        full = negatives.size() >= static_cast<size_t>(kNegatives) || tried > 400000000;
        if (full) break;
        // Windows are tried in batches of 64 outside the lock, so that threads seldom wait for
        // each other.
        for (int n = 0; n < 64; ++n) {
          Window w;
          if (draw_negative(local, &w) && passes(stages, w)) found.push_back(w);
        }
#pragma omp critical
        {
          tried += 64;
          negatives.insert(negatives.end(), found.begin(), found.end());
        }
        found.clear();
      }
    }
    // Threads finish the batch they are in, so the set can overshoot.
    negatives.resize(std::min<size_t>(negatives.size(), static_cast<size_t>(kNegatives)));
    std::vector<Window> kept;
    // Positives that an earlier stage rejects can no longer reach this one, so it does not train
    // on them.
    for (const Window& w : positives)
      if (passes(stages, w)) kept.push_back(w);
    std::printf("stage %d: %zu positives, %zu negatives from %lld windows\n", s, kept.size(),
                negatives.size(), static_cast<long long>(tried));
    std::fflush(stdout);
    EyeFamily family(kept, negatives);
    Booster<EyeFamily> booster(family);
    StageSettings settings;
    settings.weak_count = settings.max_weak = kWeak[s];
    // If each stage keeps 0.995 of its positives, eight stages keep about 0.96.
    settings.hit_rate = 0.995;
    settings.kinds = {1, 2, 3, 4, 5, 6};
    settings.candidates = 800;
    settings.refinements = 10;
    // A generator apart from the mining ones, so the stage's random sequence depends on the seed
    // and stage number alone.
    std::mt19937_64 stage_random(seed * 31 + static_cast<uint64_t>(s));
    double false_rate = 0;
    // The new stage joins the cascade here, so the next round's mining and filtering already apply
    // it.
    stages.push_back(booster.train_stage(settings, stage_random, &false_rate));
    std::printf("  false rate %.4f\n", false_rate);
    // The whole table is written anew after each stage, so a run stopped during the next one
    // leaves the stages finished so far.
    const std::vector<uint8_t> table = table_of(stages);
    write_file(path, table.data(), table.size());
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60;
    // The time limit only prints a note; training goes on to the last stage.
    if (spent > minutes && s + 1 < kStageCount) std::printf("  over time, going on\n");
  }
  return 0;
}

}  // namespace

int train_eye_main(int argc, char** argv) { return run(argc, argv); }

}  // namespace quarnel
