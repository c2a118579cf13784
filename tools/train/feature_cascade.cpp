// train nose|mouth|face CORPUS TABLE [--seed S] [--stages N] [--search-grid 1]
//
// Trains a packed feature cascade of the feature detector: boosted stumps on two or three weighted
// rectangles, with real-valued responses (Q40) and stage thresholds that keep 99.5 % of the
// positives that reach them. Positives come from upright `train` faces: the 18 x 13 nose window
// centred between the wings at their height, its side edges at the outermost nose points, the
// 18 x 13 mouth window tight on the outer lip, the 20 x 20 face window on the corpus's face box;
// jittered by a window pixel and 10 % in size, and mirrored. Negatives are the rest of the face
// crops and backgrounds, mined before each stage among the windows the stages so far pass.
//
// The face search binds its cascade from the third stage on and screens windows by skin, band and
// edge tests in place of the first two stages; so the face kind trains those two on raw windows
// and mines every later stage with the stages from the third on. Its windows are sampled from
// box-reduced copies, as the search's rectangle sums see them.
//
// Feature values, weights and the deviation term are the library's own binding at scale 1; the
// windows are stacked into one image so that one binding serves them all.
// g++ 12 sees a zero-sized region in the inlined vector growth of table_of; a false positive.
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/landmark_slots.h"
#include "common/corpus.h"
#include "common/photo_file.h"
#include "features/cascades/hid_cascade.h"
#include "train/gray.h"
#include "train/table_bytes.h"

namespace quarnel {
namespace {

// The window and the stages of one kind; set once at the start of a run.
struct Kind {
  int width, height;
  std::vector<int> stumps;  // Per stage.
  int first_run_stage;      // The first stage the search evaluates.
};
const Kind kPartKind = {18, 13, {6, 10, 14, 20, 26, 32, 40, 48}, 0};
const Kind kFaceKind = {20, 20, {4, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 96}, 2};
int window_width = 18, window_height = 13;  // Of the kind being trained.
constexpr int kNegatives = 12000;
constexpr double kQ40 = 1099511627776.0;

struct Stump {
  std::vector<std::array<int, 5>> rects;  // weight, x, y, width, height.
  int32_t threshold = 0;
  int64_t below = 0, above = 0;
};
struct StageData {
  int64_t threshold = 0;
  std::vector<Stump> stumps;
};

std::vector<uint8_t> table_of(const std::vector<StageData>& stages) {
  std::vector<uint8_t> table;
  put<int32_t>(table, 0);
  table.push_back(static_cast<uint8_t>(stages.size()));
  table.push_back(window_width);
  table.push_back(window_height);
  int32_t stumps = 0;
  for (const StageData& stage : stages) {
    put<int32_t>(table, static_cast<int32_t>(stage.stumps.size()));
    put(table, stage.threshold);
    for (const Stump& stump : stage.stumps) {
      ++stumps;
      put(table, stump.below);
      put(table, stump.above);
      table.push_back(0);
      table.push_back(0xFF);
      put(table, stump.threshold);
      table.push_back(0);
      table.push_back(static_cast<uint8_t>(stump.rects.size()));
      for (const auto& r : stump.rects)
        for (int v : r) table.push_back(static_cast<uint8_t>(static_cast<int8_t>(v)));
    }
  }
  const int32_t size = 160 + 24 * static_cast<int32_t>(stages.size()) + 144 * stumps;
  store(table.data(), size);
  return table;
}

// Windows stacked top to bottom in one image, with the library's integrals.
class Stack {
 public:
  explicit Stack(const std::vector<std::vector<uint8_t>>& windows)
      : count_(static_cast<int>(windows.size())) {
    const int rows = window_height * std::max(count_, 1);
    pixels_.resize(static_cast<size_t>(window_width + 2) * static_cast<size_t>(rows));
    for (int i = 0; i < count_; ++i)
      for (int y = 0; y < window_height; ++y)
        std::memcpy(&pixels_[(static_cast<size_t>(i) * window_height + y) * (window_width + 2)],
                    &windows[i][static_cast<size_t>(y) * window_width], window_width);
    image_ = {28, window_width + 2, rows, kDepth8u, 1, window_width + 4, nullptr};
    image_.widthStep = window_width + 2;
    image_.imageData = pixels_.data();
    sums_.resize(static_cast<size_t>(window_width + 3) * static_cast<size_t>(rows + 1));
    squares_.resize(sums_.size());
    sum_ = {28,
            window_width + 3,
            rows + 1,
            kDepth32s,
            1,
            (window_width + 3) * 4,
            reinterpret_cast<uint8_t*>(sums_.data())};
    square_ = {28,
               window_width + 3,
               rows + 1,
               kDepth32s,
               1,
               (window_width + 3) * 4,
               reinterpret_cast<uint8_t*>(squares_.data())};
    image_.widthStep = window_width + 2;
    iqfIntegralImage_8u32s_C1R(pixels_.data(), window_width + 2, sums_.data(),
                               (window_width + 3) * 4, squares_.data(), (window_width + 3) * 4,
                               window_width + 2, rows);
  }
  int count() const { return count_; }
  int32_t offset(int i) const { return i * window_height * (window_width + 3); }
  const QfImage* sum() const { return &sum_; }
  const QfImage* square() const { return &square_; }

 private:
  int count_;
  std::vector<uint8_t> pixels_;
  std::vector<int32_t> sums_, squares_;
  QfImage image_{}, sum_{}, square_{};
};

// A cascade of the given stages bound to the stack at scale 1.
struct Bound {
  std::vector<uint8_t> table;
  HidCascade* cascade = nullptr;
  Bound(const std::vector<StageData>& stages, const Stack& stack) : table(table_of(stages)) {
    cascade = qmfb_LoadHidCascade(nullptr, table.data());
    qmfb_qfSetImagesForHidHaarClassifierCascade(cascade, stack.sum(), stack.square(), 0, 1.0);
  }
  ~Bound() { qmfb_qfReleaseHidHaarClassifierCascade(&cascade, nullptr); }
};

Stump random_stump(std::mt19937_64& random) {
  const auto pick = [&](int lo, int hi) {
    return lo + static_cast<int>(random() % static_cast<uint64_t>(hi - lo + 1));
  };
  for (;;) {
    const int kind = pick(0, 4);
    const int w = pick(2, window_width), h = pick(2, window_height);
    const int x = pick(0, window_width - w), y = pick(0, window_height - h);
    Stump s;
    s.rects.push_back({-1, x, y, w, h});
    if (kind == 0 && w % 2 == 0)
      s.rects.push_back({2, x, y, w / 2, h});
    else if (kind == 1 && h % 2 == 0)
      s.rects.push_back({2, x, y, w, h / 2});
    else if (kind == 2 && w % 3 == 0)
      s.rects.push_back({3, x + w / 3, y, w / 3, h});
    else if (kind == 3 && h % 3 == 0)
      s.rects.push_back({3, x, y + h / 3, w, h / 3});
    else if (kind == 4 && w % 2 == 0 && h % 2 == 0) {
      s.rects.push_back({2, x, y, w / 2, h / 2});
      s.rects.push_back({2, x + w / 2, y + h / 2, w / 2, h / 2});
    } else {
      continue;
    }
    return s;
  }
}

// v x 2^31 / R of every window for one stump, through the library's binding; NaN without variance.
void ratios(const Stump& stump, const Stack& stack, std::vector<double>& out) {
  StageData probe;
  probe.stumps = {stump};
  Bound bound({probe}, stack);
  const HidStage& stage = bound.cascade->stages[0];
  const HidFeature& feature = *stage.classifiers[0].hidFeature;
  out.resize(static_cast<size_t>(stack.count()));
  for (int i = 0; i < stack.count(); ++i) {
    const int32_t o = stack.offset(i);
    const int64_t deviation = hid_window_deviation(*bound.cascade, o);
    uint32_t value = 0;
    for (const HidScaledRect& r : feature.rects) {
      if (!r.p0) break;
      value += static_cast<uint32_t>(r.weight) *
               static_cast<uint32_t>(r.p0[o] - r.p1[o] - r.p2[o] + r.p3[o]);
    }
    out[i] = deviation > 0 ? static_cast<double>(static_cast<int32_t>(value)) * 2147483648.0 /
                                 static_cast<double>(deviation)
                           : NAN;
  }
}

// A photo and, for the face kind, its copies reduced by 2 x 2 box averages, each half the last.
using Pyramid = std::vector<Gray>;

Pyramid pyramid_of(Gray gray, bool reduced) {
  Pyramid levels;
  levels.push_back(std::move(gray));
  while (reduced && std::min(levels.back().width, levels.back().height) >= 16) {
    const Gray& last = levels.back();
    Gray half(last.width / 2, last.height / 2);
    for (int y = 0; y < half.height; ++y)
      for (int x = 0; x < half.width; ++x)
        half.at(x, y) =
            static_cast<uint8_t>((last.at(2 * x, 2 * y) + last.at(2 * x + 1, 2 * y) +
                                  last.at(2 * x, 2 * y + 1) + last.at(2 * x + 1, 2 * y + 1) + 2) /
                                 4);
    levels.push_back(std::move(half));
  }
  return levels;
}

// The window of `width` photo pixels centred on (cx, cy), from the level whose pixel is at most a
// window pixel.
void cut(const Pyramid& pyramid, float cx, float cy, float width, bool mirror,
         std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(window_width) * static_cast<size_t>(window_height));
  const float pixel = width / static_cast<float>(window_width);
  int level = 0;
  while (level + 1 < static_cast<int>(pyramid.size()) && static_cast<float>(2 << level) <= pixel)
    ++level;
  const Gray& g = pyramid[level];
  const float unit = static_cast<float>(1 << level);
  for (int j = 0; j < window_height; ++j)
    for (int i = 0; i < window_width; ++i) {
      const float u = (static_cast<float>(mirror ? window_width - 1 - i : i) + 0.5f -
                       static_cast<float>(window_width) / 2) *
                      pixel;
      const float v =
          (static_cast<float>(j) + 0.5f - static_cast<float>(window_height) / 2) * pixel;
      const float x = level ? (cx + u + 0.5f) / unit - 0.5f : cx + u;
      const float y = level ? (cy + v + 0.5f) / unit - 0.5f : cy + v;
      out[static_cast<size_t>(j) * window_width + i] =
          static_cast<uint8_t>(std::lround(std::clamp(sample(g, x, y), 0.0f, 255.0f)));
    }
}

// A square window of `width` centred on (cx, cy) within the photo, give or take 2 % of it.
bool inside(const Gray& g, float cx, float cy, float width) {
  const float half = width / 2, slack = 0.02f * width;
  return cx - half >= -slack && cy - half >= -slack &&
         cx + half <= static_cast<float>(g.width) + slack &&
         cy + half <= static_cast<float>(g.height) + slack;
}

int run(int argc, char** argv) {
  const std::string name = argv[1], corpus = argv[2], path = argv[3];
  uint64_t seed = 1;
  for (int i = 4; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--seed") seed = std::stoull(argv[i + 1]);
  int stage_limit = 1 << 30;
  for (int i = 4; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--stages") stage_limit = std::stoi(argv[i + 1]);
  // The search's pixel i shows the region at i search pixels from its edge (nearest sampling, not
  // the pixel's middle) and a box maps back from its edges; with --search-grid 1 the nose or mouth
  // is cut half a window pixel right of and below the window's middle, so that the search's boxes
  // come out centred on it.
  bool search_grid = false;
  for (int i = 4; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--search-grid") search_grid = std::stoi(argv[i + 1]) != 0;
  const bool nose = name == "nose", face = name == "face";
  const Kind& kind = face ? kFaceKind : kPartKind;
  window_width = kind.width;
  window_height = kind.height;
  std::mt19937_64 random(seed);
  auto crops = read_face_crops(corpus, Split::kTrain);
  std::shuffle(crops.begin(), crops.end(), random);
  crops.resize(std::min<size_t>(crops.size(), face ? 4000 : 2500));
  const auto backgrounds = read_backgrounds(corpus, Split::kTrain);
  std::vector<Pyramid> photos(crops.size()), scenery(std::min<size_t>(backgrounds.size(), 1200));
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 0; i < static_cast<int>(photos.size()); ++i)
    photos[i] = pyramid_of(luma_of(read_photo(crops[i].path)), face);
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 0; i < static_cast<int>(scenery.size()); ++i)
    scenery[i] = pyramid_of(luma_of(read_photo(backgrounds[i].path)), face);

  struct Target {
    float x, y, width;
  };
  std::vector<Target> targets(crops.size(), {0, 0, 0});
  std::vector<std::vector<uint8_t>> positives;
  std::uniform_real_distribution<float> unit(0, 1);
  for (size_t i = 0; i < crops.size(); ++i) {
    const FaceLabel& f = crops[i].face;
    if (std::fabs(f.yaw) > 25 || std::fabs(f.roll) > 12 || f.doubt > 5) continue;
    if (face) {
      targets[i] = {f.centre.x, f.centre.y, f.side};
    } else {
      const int first = nose ? 63 : 75, last = nose ? 74 : 86;
      float low = 1e9f, high = -1e9f, mean_y = 0;
      for (int k = first; k <= last; ++k) {
        low = std::min(low, f.landmarks[k].x);
        high = std::max(high, f.landmarks[k].x);
        mean_y += f.landmarks[k].y / static_cast<float>(last - first + 1);
      }
      // The nose outline climbs the bridge to the eyes, so its mean lies far above the nose that
      // the mouth search is placed from; the nose window is centred at the wings' height instead.
      if (nose) mean_y = (f.landmarks[kNoseLeftWing].y + f.landmarks[kNoseRightWing].y) / 2;
      targets[i] = {(low + high) / 2, mean_y, high - low};
    }
    for (int copy = 0; copy < 2; ++copy) {
      const float width = targets[i].width * (0.9f + 0.2f * unit(random));
      const float pixel = width / window_width;
      std::vector<uint8_t> window;
      if (face) {
        // Only face windows inside the photo: most crops end about at the face box, and a window
        // filled past the edge would teach the fill.
        const float x = targets[i].x + (unit(random) * 2 - 1) * pixel;
        const float y = targets[i].y + (unit(random) * 2 - 1) * pixel;
        if (!inside(photos[i][0], x, y, width)) continue;
        cut(photos[i], x, y, width, copy == 1, window);
      } else {
        const float shift = search_grid ? pixel / 2 : 0.0f;
        cut(photos[i], targets[i].x + (unit(random) * 2 - 1) * pixel + (copy == 1 ? shift : -shift),
            targets[i].y + (unit(random) * 2 - 1) * pixel - shift, width, copy == 1, window);
      }
      positives.push_back(window);
    }
  }
  std::printf("%zu positives\n", positives.size());
  std::vector<StageData> stages;
  const int stage_count = std::min(static_cast<int>(kind.stumps.size()), stage_limit);
  for (int s = 0; s < stage_count; ++s) {
    // Before the first stage the search runs, windows are taken as they come.
    const bool raw = static_cast<int>(stages.size()) <= kind.first_run_stage;
    const Stack positive_stack(positives);
    std::vector<std::vector<uint8_t>> kept;
    {
      Bound bound(stages, positive_stack);
      for (int i = 0; i < positive_stack.count(); ++i)
        if (raw || qmfb_qfRunHidHaarClassifierCascade(bound.cascade, 0, i * window_height,
                                                      kind.first_run_stage) == 1)
          kept.push_back(positives[i]);
    }
    std::vector<std::vector<uint8_t>> negatives;
    int64_t tried = 0;
    std::mt19937_64 local(seed * 7919 + static_cast<uint64_t>(s));
    while (negatives.size() < static_cast<size_t>(kNegatives) && tried < 60000000) {
      std::vector<std::vector<uint8_t>> batch(4096);
      // The windows are drawn in order and cut in parallel.
      struct Job {
        const Pyramid* source;
        float x, y, width;
      };
      std::vector<Job> jobs(batch.size(), {nullptr, 0, 0, 0});
      size_t job = 0;
      const auto defer = [&](const Pyramid& g, float x, float y, float width, bool,
                             std::vector<uint8_t>&) {
        jobs[job] = {&g, x, y, width};
      };
      for (auto& window : batch) {
        job = static_cast<size_t>(&window - batch.data());
        if (local() % 2) {
          const size_t i = local() % crops.size();
          const FaceLabel& f = crops[i].face;
          const float width =
              f.side * (face ? 0.3f + 1.2f * static_cast<float>(local() % 1000) / 1000
                             : 0.15f + 0.4f * static_cast<float>(local() % 1000) / 1000);
          const float reach = face ? 2.0f : 1.2f;
          const float x =
              f.centre.x + f.side * (static_cast<float>(local() % 1000) / 1000 - 0.5f) * reach;
          const float y =
              f.centre.y + f.side * (static_cast<float>(local() % 1000) / 1000 - 0.5f) * reach;
          // Windows near the target are left out; the face search must tell the face box from
          // boxes a little smaller, larger or off it, so its margin is narrower.
          const float shift = face ? 0.12f : 0.25f, size = face ? 0.2f : 0.4f;
          if (targets[i].width > 0 && std::fabs(x - targets[i].x) < shift * targets[i].width &&
              std::fabs(y - targets[i].y) < shift * targets[i].width &&
              std::fabs(width / targets[i].width - 1) < size) {
            window.clear();
            continue;
          }
          if (face && !inside(photos[i][0], x, y, width)) continue;
          defer(photos[i], x, y, width, false, window);
        } else {
          const Pyramid& g = scenery[local() % scenery.size()];
          const int shorter = std::min(g[0].width, g[0].height);
          const float width =
              face ? static_cast<float>(20 + local() % static_cast<uint64_t>(std::max(21, shorter)))
                   : static_cast<float>(10 +
                                        local() % static_cast<uint64_t>(std::max(11, shorter / 2)));
          defer(g, static_cast<float>(local() % static_cast<uint64_t>(g[0].width)),
                static_cast<float>(local() % static_cast<uint64_t>(g[0].height)), width, false,
                window);
        }
      }
#pragma omp parallel for schedule(dynamic, 64)
      for (int k = 0; k < static_cast<int>(batch.size()); ++k)
        if (jobs[k].source)
          cut(*jobs[k].source, jobs[k].x, jobs[k].y, jobs[k].width, false, batch[k]);
      batch.erase(
          std::remove_if(batch.begin(), batch.end(), [](const auto& w) { return w.empty(); }),
          batch.end());
      tried += static_cast<int64_t>(batch.size());
      const Stack stack(batch);
      Bound bound(stages, stack);
      StageData flat;  // For the deviation of windows before the first stage.
      flat.stumps = {random_stump(local)};
      Bound probe({flat}, stack);
      for (int i = 0; i < stack.count() && negatives.size() < static_cast<size_t>(kNegatives); ++i)
        if (raw ? hid_window_deviation(*probe.cascade, stack.offset(i)) > 0
                : qmfb_qfRunHidHaarClassifierCascade(bound.cascade, 0, i * window_height,
                                                     kind.first_run_stage) == 1)
          negatives.push_back(batch[i]);
    }
    std::printf("stage %d: %zu positives, %zu negatives from %lld\n", s, kept.size(),
                negatives.size(), static_cast<long long>(tried));
    std::fflush(stdout);
    std::vector<std::vector<uint8_t>> all = kept;
    const int positives_count = static_cast<int>(kept.size());
    all.insert(all.end(), negatives.begin(), negatives.end());
    const Stack stack(all);
    const int count = stack.count();
    std::vector<double> weights(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      weights[i] =
          i < positives_count ? 0.5 / positives_count : 0.5 / std::max(1, count - positives_count);
    std::vector<double> sums(static_cast<size_t>(count), 0.0);
    StageData stage;
    std::mt19937_64 stage_random(seed * 31 + static_cast<uint64_t>(s));
    for (int round = 0; round < kind.stumps[s]; ++round) {
      std::vector<Stump> candidates(face ? 1500 : 600);
      for (auto& c : candidates) c = random_stump(stage_random);
      std::vector<double> errors(candidates.size(), 1e9);
      std::vector<int32_t> thresholds(candidates.size());
#pragma omp parallel for schedule(dynamic, 4)
      for (int c = 0; c < static_cast<int>(candidates.size()); ++c) {
        std::vector<double> r;
        ratios(candidates[c], stack, r);
        std::vector<std::pair<double, int>> order;
        for (int i = 0; i < count; ++i)
          if (!std::isnan(r[i])) order.push_back({r[i], i});
        std::sort(order.begin(), order.end());
        double total_pos = 0, total_neg = 0;
        for (const auto& [v, i] : order)
          (i < positives_count ? total_pos : total_neg) += weights[i];
        double below_pos = 0, below_neg = 0;
        for (size_t k = 0; k + 1 < order.size(); ++k) {
          const int i = order[k].second;
          (i < positives_count ? below_pos : below_neg) += weights[i];
          if (order[k].first == order[k + 1].first) continue;
          const double z = std::sqrt(below_pos * below_neg) +
                           std::sqrt((total_pos - below_pos) * (total_neg - below_neg));
          if (z < errors[c]) {
            errors[c] = z;
            thresholds[c] = static_cast<int32_t>(
                std::clamp((order[k].first + order[k + 1].first) / 2, -2.1e9, 2.1e9));
          }
        }
      }
      const size_t best =
          static_cast<size_t>(std::min_element(errors.begin(), errors.end()) - errors.begin());
      Stump stump = candidates[best];
      stump.threshold = thresholds[best];
      std::vector<double> r;
      ratios(stump, stack, r);
      double w[2][2] = {};  // [side][positive]
      // The library compares v with (R t) >> 31, that is the ratio with t.
      for (int i = 0; i < count; ++i) {
        const int side = std::isnan(r[i]) ? 1 : (r[i] < stump.threshold ? 0 : 1);
        w[side][i < positives_count] += weights[i];
      }
      const double eps = 1.0 / count;
      const double alpha[2] = {0.5 * std::log((w[0][1] + eps) / (w[0][0] + eps)),
                               0.5 * std::log((w[1][1] + eps) / (w[1][0] + eps))};
      stump.below = static_cast<int64_t>(std::llround(std::clamp(alpha[0], -4.0, 4.0) * kQ40));
      stump.above = static_cast<int64_t>(std::llround(std::clamp(alpha[1], -4.0, 4.0) * kQ40));
      double total = 0;
      for (int i = 0; i < count; ++i) {
        const int side = std::isnan(r[i]) ? 1 : (r[i] < stump.threshold ? 0 : 1);
        const double a = static_cast<double>(side ? stump.above : stump.below) / kQ40;
        sums[i] += a;
        weights[i] *= std::exp(i < positives_count ? -a : a);
        total += weights[i];
      }
      for (double& weight : weights) weight /= total;
      stage.stumps.push_back(stump);
    }
    // The threshold keeps 99.5 % of the positives, evaluated by the library.
    stages.push_back(stage);
    {
      Bound bound(stages, stack);
      std::vector<int64_t> positive_sums;
      const HidStage& hs = bound.cascade->stages[s];
      for (int i = 0; i < positives_count; ++i) {
        const int64_t deviation = hid_window_deviation(*bound.cascade, stack.offset(i));
        if (deviation > 0)
          positive_sums.push_back(
              hid_stage_sum(hs, stack.offset(i), static_cast<int32_t>(deviation)));
      }
      std::sort(positive_sums.begin(), positive_sums.end());
      const size_t at = static_cast<size_t>(0.005 * static_cast<double>(positive_sums.size()));
      stages.back().threshold = (positive_sums.empty() ? 0 : positive_sums[at]) - kHidStageMargin;
    }
    const std::vector<uint8_t> table = table_of(stages);
    write_file(path, table.data(), table.size());
  }
  return 0;
}

}  // namespace

int train_feature_main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(
        stderr,
        "usage: train nose|mouth|face CORPUS TABLE [--seed S] [--stages N] [--search-grid 1]\n");
    return 2;
  }
  return run(argc, argv);
}

}  // namespace quarnel
