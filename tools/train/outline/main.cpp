// train_outline CORPUS DIRECTORY [--models global,eyes,left,right,mouth] [--faces N] [--seed S]
// train_outline CORPUS DIRECTORY --judge-global FIRST [--models global|left] [--faces N]
//
// Trains the outline search's tables from the corpus's `train` faces and writes them into
// DIRECTORY (src/models in the project): each model's compiled-in file (outline_global.bin,
// outline_eyes.bin, outline_left_eye.bin, outline_right_eye.bin, outline_mouth.bin, laid out as
// src/models/outline.h describes) and its sections of the classifier table
// outline_classifiers.bin, which a run reads back so that models can be trained one run at a
// time. The shape models come from every fit face's labels and their mirror images; the
// classifiers from N faces placed in scenes (2,500 by default), warped two or four times each at
// every level.
// The global model's stiffness (a factor on its eigenvalues, and so on its limits) is chosen on
// the held-out faces. --judge-global chooses it again for the models in DIRECTORY without
// training, on faces from index FIRST of the list on (--models left: the single-eye models).
// Every random choice follows from the seed. Threads: OMP_NUM_THREADS.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/photo.h"
#include "landmarks/outline/eye_models.h"
#include "landmarks/outline/global_model.h"
#include "train/outline/lists.h"
#include "train/outline/shapes.h"

namespace quarnel {
namespace {

using Clock = std::chrono::steady_clock;
using Outline = std::array<PointF, kLandmarkCount>;

constexpr size_t kTableBytes = 1268480;
constexpr int kWeak = 50;
// How far beyond a contour point the crop must reach on each level, in face sides: half a window
// and some of the warp's shift.
constexpr float kContourMargin[3] = {0.06f, 0.10f, 0.17f};

struct Options {
  std::string corpus;
  std::string directory;
  std::set<std::string> models = {"global", "eyes", "left", "right", "mouth"};
  int faces = 2500;
  uint64_t seed = 20261229;
  int judge_from = -1;  // Only choose the stiffness of the global model (--models global) or of
                        // the single-eye models (--models left) in DIRECTORY, on faces from this
                        // index of the shuffled list on, which their training did not use.
};

// Little-endian writer of the model files.
struct Bytes {
  std::vector<uint8_t> data;
  void tag(const char* magic) {
    data.insert(data.end(), magic, magic + 4);
    u32(1);
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  void floats(const std::vector<float>& v) {
    for (float f : v) f32(f);
  }
  void points(const Points& p) {
    for (const PointF& q : p) f32(q.x), f32(q.y);
  }
};

void put_lut(uint8_t* at, const OutlineLookup& lookup) {
  for (int b = 0; b < 32; ++b) {
    at[2 * b] = static_cast<uint8_t>(lookup.values[b] & 0xFF);
    at[2 * b + 1] = static_cast<uint8_t>((lookup.values[b] >> 8) & 0xFF);
  }
}

// Configurations, ranges and lookup tables of a run of lists, in build order.
struct Built {
  std::vector<uint8_t> configs;
  std::vector<float> ranges;
  std::vector<uint8_t> luts;
  void add(const std::vector<OutlineWeak>& list) {
    for (const OutlineWeak& w : list) {
      const OutlineFeature& f = w.feature;
      configs.insert(configs.end(), {f.kind, f.dx, f.dy, f.width, f.height});
      ranges.push_back(w.lookup.min);
      ranges.push_back(w.lookup.max);
      luts.resize(luts.size() + 64);
      put_lut(luts.data() + luts.size() - 64, w.lookup);
    }
  }
};

std::vector<Outline> label_outlines(const SceneSource& source) {
  std::vector<Outline> outlines;
  for (const FaceCrop& crop : source.crops) {
    for (const FaceLabel& face : {crop.face, crop.face.mirrored(0)}) {
      Outline o;
      for (int i = 0; i < kLandmarkCount; ++i) o[i] = {face.landmarks[i].x, face.landmarks[i].y};
      outlines.push_back(o);
    }
  }
  return outlines;
}

TrainedShape shape_of(ShapeKind kind, const std::vector<Outline>& outlines) {
  std::vector<Points> shapes;
  for (const Outline& o : outlines) {
    // The lower-lip model learns the mouths that are not wide open as the search tells them,
    // the open-mouth model the others.
    if (kind == ShapeKind::kLowerLip && mouth_open(o)) continue;
    if (kind == ShapeKind::kOpenLip && !mouth_open(o)) continue;
    shapes.push_back(model_points(kind, o));
  }
  TrainedShape trained = train_shape(kind, shapes);
  std::printf("shape %d: %zu shapes, eigenvalues %.2f %.2f %.2f ... %.3f\n", static_cast<int>(kind),
              shapes.size(), trained.eigenvalues[0], trained.eigenvalues[1], trained.eigenvalues[2],
              trained.eigenvalues.back());
  return trained;
}

Shape2D* shape2d(const Points& points, float scale) {
  Shape2D* s = makeShape2D(nullptr, static_cast<int32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    s->points[2 * i] = points[i].x * scale;
    s->points[2 * i + 1] = points[i].y * scale;
  }
  return s;
}

Jitter level_jitter(int level, double shift_scale) {
  constexpr Jitter kJitter[3] = {{0.03, 2.5, 0.025}, {0.04, 3.5, 0.04}, {0.06, 5, 0.06}};
  Jitter j = kJitter[level];
  j.shift *= shift_scale;
  return j;
}

// How one model's classifiers see their points.
struct PointTask {
  ShapeKind kind;
  int level;
  int side;                  // Frame side.
  int width, height;         // Window.
  float offset_x, offset_y;  // The point lies at the window's corner plus these.
  std::vector<int> points;   // Model points with a classifier on this level.
  std::vector<int> reach;    // Per model point: how far the negatives may lie.
  bool vote;                 // Positives one pixel around, negatives at least three off.
  double shift_scale;
  int context = 0;       // Mouth sets B and C: the window shifted by this on x.
  float offset_13 = -1;  // Mouth point stage: point 13's own y offset.
  int contour = -1;      // Points up to this learn only from faces whose crop reaches well
                         // beyond the contour.
  int copies = 2;        // Warps of each face.
};

// Positives and negatives of every point of a task, over all faces.
std::vector<WindowSet> collect(const PointTask& task, const std::vector<WorkFace>& faces,
                               const Points& mean, uint64_t seed) {
  const int n = shape_points(task.kind);
  std::vector<std::vector<std::vector<Window>>> positive(faces.size()), negative(faces.size());
  Shape2D* level_mean = shape2d(mean, 1.0f / static_cast<float>(1 << task.level));
#pragma omp parallel
  {
    OwnedFrame owned(task.side);
    std::vector<uint8_t> gray_block;
#pragma omp for schedule(dynamic, 8)
    for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
      positive[f].resize(n);
      negative[f].resize(n);
      const WorkFace& face = faces[f];
      if (face.width == 0) continue;
      std::mt19937_64 random(seed ^ (static_cast<uint64_t>(f) * 0x9E3779B97F4A7C15ull));
      const ImageChar* gray = face.image(gray_block);
      const Points truth = model_points(task.kind, face.truth);
      for (int copy = 0; copy < task.copies; ++copy) {
        const Points in_frame =
            warp_near(gray, truth, level_mean, level_jitter(task.level, task.shift_scale), random,
                      owned.frame);
        for (int j : task.points) {
          if (j <= task.contour && face.contour_margin[j] < kContourMargin[task.level]) continue;
          const float oy = j == 13 && task.offset_13 >= 0 ? task.offset_13 : task.offset_y;
          const int px = static_cast<int>(std::lround(in_frame[j].x - task.offset_x));
          const int py = static_cast<int>(std::lround(in_frame[j].y - oy));
          const int jitter = task.vote ? 1 : 0;
          const int qx = px + static_cast<int>(random() % (2 * jitter + 1)) - jitter + task.context;
          const int qy = py + static_cast<int>(random() % (2 * jitter + 1)) - jitter;
          if (window_inside(owned.frame, qx, qy, task.width, task.height))
            positive[f][j].push_back(read_window(owned.frame, qx, qy, task.width, task.height));
          const int reach = task.reach[j], near = task.vote ? 2 : 1;
          for (int k = 0, tries = 0; k < 4 && tries < 40; ++tries) {
            const int dx = static_cast<int>(random() % (2 * reach + 1)) - reach;
            const int dy = static_cast<int>(random() % (2 * reach + 1)) - reach;
            if (std::abs(dx) <= near && std::abs(dy) <= near) continue;
            const int x = px + dx + task.context, y = py + dy;
            if (!window_inside(owned.frame, x, y, task.width, task.height)) continue;
            negative[f][j].push_back(read_window(owned.frame, x, y, task.width, task.height));
            ++k;
          }
        }
      }
    }
  }
  freeShape2D(nullptr, &level_mean);
  std::vector<WindowSet> sets(n);
  for (int j : task.points) {
    WindowSet& set = sets[j];
    set.width = task.width;
    set.height = task.height;
    for (auto& face : positive)
      for (Window& w : face[j]) set.windows.push_back(std::move(w));
    set.positives = static_cast<int>(set.windows.size());
    for (auto& face : negative)
      for (Window& w : face[j]) set.windows.push_back(std::move(w));
  }
  return sets;
}

uint64_t list_seed(uint64_t seed, int model, int level, int point, int set = 0) {
  return seed * 1000003 + model * 100000 + level * 1000 + point * 10 + set;
}

// Checks on a few windows that the library scores a list as the trainer does.
void check_library(const WindowSet& set, const std::vector<OutlineWeak>& list) {
  const std::vector<int32_t> sums = running_sums(set, list, static_cast<int>(list.size()));
  for (size_t i = 0; i < set.windows.size(); i += std::max<size_t>(1, set.windows.size() / 7)) {
    int32_t library = 0;
    for (const OutlineWeak& w : list)
      library += library_score(w, set.windows[i], set.width, set.height);
    if (library != sums[i]) {
      std::fprintf(stderr, "the library scores a window %d, the trainer %d\n", library, sums[i]);
      std::exit(1);
    }
  }
}

// How well a list ranks its positive above its negatives: the share of negatives that score
// below the median positive.
double separation(const WindowSet& set, const std::vector<OutlineWeak>& list) {
  std::vector<int32_t> sums = running_sums(set, list, static_cast<int>(list.size()));
  std::vector<int32_t> positives(sums.begin(), sums.begin() + set.positives);
  if (positives.empty()) return 0;
  std::nth_element(positives.begin(), positives.begin() + positives.size() / 2, positives.end());
  const int32_t median = positives[positives.size() / 2];
  size_t below = 0;
  for (size_t i = set.positives; i < sums.size(); ++i) below += sums[i] < median;
  return static_cast<double>(below) / std::max<size_t>(1, sums.size() - set.positives);
}

// Trains the lists of one point model, level 0 first, points ascending.
Built train_point_model(ShapeKind kind, int model_id, const TrainedShape& shape,
                        const std::vector<WorkFace>& faces, const Options& options, int window,
                        float offset_x, float offset_y, bool vote,
                        const std::vector<std::vector<int>>& active,
                        const std::vector<std::vector<int>>& reach, double shift_scale) {
  Built built;
  for (int level = 0; level < 3; ++level) {
    const auto start = Clock::now();
    PointTask task{kind,     level,         200 >> level, window, window,     offset_x,
                   offset_y, active[level], reach[level], vote,   shift_scale};
    if (kind == ShapeKind::kGlobal) task.contour = 18;
    // The global and single-eye models learn from four warps of each face, the others from two.
    if (kind != ShapeKind::kEyes) task.copies = 4;
    std::vector<WindowSet> sets =
        collect(task, faces, shape.mean, list_seed(options.seed, model_id, level, 99));
    double separated = 0;
    for (int j : task.points) {
      std::mt19937_64 random(list_seed(options.seed, model_id, level, j));
      const std::vector<OutlineWeak> list = train_list(sets[j], kWeak, random);
      check_library(sets[j], list);
      separated += separation(sets[j], list);
      built.add(list);
      sets[j] = WindowSet{};
    }
    std::printf(
        "model %d level %d: %zu lists, %.1f %% of negatives below the median positive, "
        "%.0f s\n",
        model_id, level, task.points.size(), 100 * separated / task.points.size(),
        std::chrono::duration<double>(Clock::now() - start).count());
    std::fflush(stdout);
  }
  return built;
}

void write_shape(Bytes& out, const TrainedShape& shape) {
  out.points(shape.mean);
  out.floats(shape.eigenvalues);
  out.floats(shape.eigenvectors);
}

void save(const std::string& path, const std::vector<uint8_t>& data) {
  write_file(path, data.data(), data.size());
  std::printf("wrote %s (%zu bytes)\n", path.c_str(), data.size());
}

std::vector<std::vector<int>> masks_of(int points, int model) {
  std::vector<std::vector<int>> active(3);
  for (int j = 0; j < points; ++j) {
    if (model == 0) {
      active[0].push_back(j);
      if ((j <= 61 && j % 2 == 1) || j == 66 || j == 68 || j == 69 || j == 71 || j == 75 ||
          j == 78 || j == 81 || j == 84)
        active[1].push_back(j);
      for (int k : {39, 42, 45, 48, 51, 54, 57, 60, 66, 71, 75, 78, 81, 84})
        if (j == k) active[2].push_back(j);
    } else {
      active[0].push_back(j);
      if (j % 2 == 1) active[1].push_back(j);
      if (j % 3 == 0) active[2].push_back(j);
    }
  }
  return active;
}

int global_half(int point) {
  if (point <= 18) return 6;
  if (point <= 38) return 4;
  if (point <= 74) return 6;
  return 8;
}

// Median errors of the global search (inner points, contour) on the held-out faces turned less
// than 20 degrees, in % of the outer-eye-corner distance, with the modes' eigenvalues scaled by
// `stiffness`.
std::pair<double, double> judge_global(const Built& built, const TrainedShape& shape,
                                       float stiffness, const std::vector<WorkFace>& held) {
  std::vector<float> eigenvalues = shape.eigenvalues;
  for (float& e : eigenvalues) e *= stiffness;
  const PointModelTables tables{built.configs.data(), built.ranges.data(),
                                built.luts.data(),    &shape.mean[0].x,
                                eigenvalues.data(),   shape.eigenvectors.data()};
  std::vector<double> inner(held.size(), -1), contour(held.size(), -1);
#pragma omp parallel
  {
    GvsGlobalModel* model = create_global_model(nullptr, nullptr, tables);
#pragma omp for schedule(dynamic, 4)
    for (int f = 0; f < static_cast<int>(held.size()); ++f) {
      const WorkFace& face = held[f];
      if (face.packed.empty() || model == nullptr || std::fabs(face.yaw) >= 20) continue;
      std::vector<uint8_t> pixels = face.packed;
      GvsImage image{kGvsFormatYuyv, pixels.data(), face.width, face.height, 2 * face.width};
      Point outline[kLandmarkCount], sheet[kLandmarkCount] = {};
      if (gvs_search_global(model, nullptr, &image, face.rect.x, face.rect.y, face.rect.width,
                            face.rect.height, outline, nullptr, 1, sheet, kGvsSearchFull) != 0)
        continue;
      const double span =
          std::hypot(face.truth[57].x - face.truth[39].x, face.truth[57].y - face.truth[39].y);
      double in = 0, out = 0;
      for (int i = 0; i < kLandmarkCount; ++i) {
        const double d = std::hypot(outline[i].x - face.truth[i].x, outline[i].y - face.truth[i].y);
        (i < 19 ? out : in) += d;
      }
      inner[f] = 100 * in / 76 / span;
      contour[f] = 100 * out / 19 / span;
    }
    gvs_release_global(&model, nullptr);
  }
  auto median = [](std::vector<double> v) {
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty()) return 100.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  return {median(inner), median(contour)};
}

// The stiffness that serves the held-out faces best, among a few.
float choose_stiffness(const Built& built, const TrainedShape& shape,
                       const std::vector<WorkFace>& held) {
  float best = 1;
  double best_error = 1e9;
  for (float stiffness : {1.0f, 0.5f, 0.25f, 0.125f}) {
    const auto [inner, contour] = judge_global(built, shape, stiffness, held);
    std::printf("global model, eigenvalues x %.3f: held-out faces %.2f %% inner, %.2f %% contour\n",
                stiffness, inner, contour);
    if (inner + contour < best_error) best_error = inner + contour, best = stiffness;
  }
  return best;
}

void train_global(TrainedShape shape, const std::vector<WorkFace>& faces,
                  const std::vector<WorkFace>& held, const Options& options,
                  std::vector<uint8_t>& table) {
  std::vector<std::vector<int>> reach(3, std::vector<int>(95));
  for (int level = 0; level < 3; ++level)
    for (int j = 0; j < 95; ++j) reach[level][j] = global_half(j) + 3;
  const Built built = train_point_model(ShapeKind::kGlobal, 0, shape, faces, options, 8, 4, 4,
                                        false, masks_of(95, 0), reach, 1.0);
  std::copy(built.luts.begin(), built.luts.end(), table.begin());
  // The classifiers alone mislead the contour more than the shape model's limits allow for: the
  // stiffness that serves the held-out faces best scales the eigenvalues, and so the limits.
  const float best = choose_stiffness(built, shape, held);
  for (float& e : shape.eigenvalues) e *= best;
  Bytes out;
  out.tag("QOGL");
  out.data.insert(out.data.end(), built.configs.begin(), built.configs.end());
  out.floats(built.ranges);
  write_shape(out, shape);
  save(options.directory + "/outline_global.bin", out.data);
}

void train_eyes(const TrainedShape& shape, const std::vector<WorkFace>& faces,
                const Options& options) {
  std::vector<std::vector<int>> reach(3, std::vector<int>(24, 8));
  const Built built = train_point_model(ShapeKind::kEyes, 1, shape, faces, options, 10, 5, 5.5f,
                                        false, masks_of(24, 1), reach, 2.0);
  Bytes out;
  out.tag("QOEY");
  out.data.insert(out.data.end(), built.configs.begin(), built.configs.end());
  out.floats(built.ranges);
  out.data.insert(out.data.end(), built.luts.begin(), built.luts.end());
  write_shape(out, shape);
  save(options.directory + "/outline_eyes.bin", out.data);
}

void train_single_eye(ShapeKind kind, const TrainedShape& shape, const std::vector<WorkFace>& faces,
                      const Options& options, std::vector<uint8_t>& table) {
  const bool left = kind == ShapeKind::kLeftEye;
  std::vector<std::vector<int>> reach(3, std::vector<int>(12, 8));
  const Built built = train_point_model(kind, left ? 2 : 3, shape, faces, options, 10, 6, 7, true,
                                        masks_of(12, 1), reach, 3.0);
  std::copy(built.luts.begin(), built.luts.end(), table.begin() + (left ? 473600 : 544000));
  Bytes out;
  out.tag(left ? "QOLE" : "QORE");
  out.data.insert(out.data.end(), built.configs.begin(), built.configs.end());
  out.floats(built.ranges);
  write_shape(out, shape);
  save(options.directory + (left ? "/outline_left_eye.bin" : "/outline_right_eye.bin"), out.data);
}

// Thresholds, as the search compares them (running sum against threshold x 8,192), that keep
// `hit` of the positives still passing at each stage.
std::vector<float> cascade_thresholds(const WindowSet& set, const std::vector<OutlineWeak>& list,
                                      const std::vector<int>& sizes, double hit) {
  std::vector<float> thresholds;
  std::vector<bool> alive(set.positives, true);
  int weak = 0;
  for (int size : sizes) {
    weak += size;
    const std::vector<int32_t> sums = running_sums(set, list, weak);
    std::vector<int32_t> passing;
    for (int i = 0; i < set.positives; ++i)
      if (alive[i]) passing.push_back(sums[i]);
    std::sort(passing.begin(), passing.end());
    const int32_t limit =
        passing.empty() ? 0 : passing[static_cast<size_t>((1 - hit) * passing.size())];
    const float threshold = static_cast<float>(limit) / 8192.0f;
    for (int i = 0; i < set.positives; ++i)
      alive[i] = alive[i] && !(static_cast<float>(sums[i]) < threshold * 8192.0f);
    thresholds.push_back(threshold);
  }
  return thresholds;
}

void train_mouth(const std::map<ShapeKind, TrainedShape>& shapes,
                 const std::vector<WorkFace>& faces, const Options& options,
                 std::vector<uint8_t>& table) {
  const TrainedShape& level_model = shapes.at(ShapeKind::kMouth);
  const TrainedShape& refine_model = shapes.at(ShapeKind::kRefine);
  Bytes out;
  out.tag("QOMO");
  // The point stage's three sets: the window on the point (A) and beside it (B left, C right).
  const std::vector<int> stage_sizes = {5, 15, 30};
  constexpr size_t kSetOffsets[3] = {692480, 884480, 1076480};
  std::vector<float> set_ranges[3], set_thresholds[3];
  for (int set = 0; set < 3; ++set) {
    Built built;
    for (int level = 0; level < 3; ++level) {
      const auto start = Clock::now();
      std::vector<int> all(20);
      for (int j = 0; j < 20; ++j) all[j] = j;
      PointTask task{ShapeKind::kMouth,
                     level,
                     200 >> level,
                     16,
                     16,
                     8,
                     8,
                     all,
                     std::vector<int>(20, 10),
                     true,
                     2.0,
                     set == 0 ? 0 : (set == 1 ? -8 : 8),
                     4};
      std::vector<WindowSet> sets =
          collect(task, faces, level_model.mean, list_seed(options.seed, 4, level, 99, set));
      for (int j = 0; j < 20; ++j) {
        std::mt19937_64 random(list_seed(options.seed, 4, level, j, set));
        const std::vector<OutlineWeak> list = train_list(sets[j], kWeak, random);
        check_library(sets[j], list);
        built.add(list);
        for (float t : cascade_thresholds(sets[j], list, stage_sizes, 0.995))
          set_thresholds[set].push_back(t);
        sets[j] = WindowSet{};
      }
      std::printf("mouth set %d level %d: %.0f s\n", set, level,
                  std::chrono::duration<double>(Clock::now() - start).count());
      std::fflush(stdout);
    }
    out.data.insert(out.data.end(), built.configs.begin(), built.configs.end());
    set_ranges[set] = built.ranges;
    std::copy(built.luts.begin(), built.luts.end(), table.begin() + kSetOffsets[set]);
  }
  for (int set = 0; set < 3; ++set) out.floats(set_ranges[set]);
  for (int set = 0; set < 3; ++set) out.floats(set_thresholds[set]);

  // The box check: the mouth's 24 x 16 box in the 40 x 40 reduction of the level-0 frame.
  {
    const auto start = Clock::now();
    std::vector<std::vector<Window>> positive(faces.size()), negative(faces.size());
    Shape2D* mean = shape2d(level_model.mean, 1.0f);
#pragma omp parallel
    {
      OwnedFrame owned(200), box(40);
      std::vector<uint8_t> gray_block;
#pragma omp for schedule(dynamic, 8)
      for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
        const WorkFace& face = faces[f];
        if (face.width == 0) continue;
        std::mt19937_64 random(list_seed(options.seed, 5, 0, 0) ^ (f * 0x9E3779B97F4A7C15ull));
        const ImageChar* gray = face.image(gray_block);
        const Points truth = model_points(ShapeKind::kMouth, face.truth);
        for (int copy = 0; copy < 2; ++copy) {
          const Points p = warp_near(gray, truth, mean, level_jitter(0, 2.0), random, owned.frame);
          ResampleImage(nullptr, 200, 200, 200, 40, 40, 40, owned.frame.image->rows[0],
                        box.frame.image->rows[0], 1, 1);
          IntegImage(box.frame.image, box.frame.integral, box.frame.squared);
          const int cx = static_cast<int>((p[0].x + p[6].x) / 2 / 5.0f - 12);
          const int cy = static_cast<int>((p[3].y + p[17].y) / 2 / 5.0f - 8);
          const int x = cx + static_cast<int>(random() % 3) - 1;
          const int y = cy + static_cast<int>(random() % 3) - 1;
          if (window_inside(box.frame, x, y, 24, 16))
            positive[f].push_back(read_window(box.frame, x, y, 24, 16));
          for (int k = 0, tries = 0; k < 8 && tries < 80; ++tries) {
            const int nx = static_cast<int>(random() % 17), ny = static_cast<int>(random() % 25);
            if (std::abs(nx - cx) < 4 && std::abs(ny - cy) < 3) continue;
            if (!window_inside(box.frame, nx, ny, 24, 16)) continue;
            negative[f].push_back(read_window(box.frame, nx, ny, 24, 16));
            ++k;
          }
        }
      }
    }
    freeShape2D(nullptr, &mean);
    WindowSet set;
    set.width = 24;
    set.height = 16;
    for (auto& face : positive)
      for (Window& w : face) set.windows.push_back(std::move(w));
    set.positives = static_cast<int>(set.windows.size());
    for (auto& face : negative)
      for (Window& w : face) set.windows.push_back(std::move(w));
    std::mt19937_64 random(list_seed(options.seed, 5, 0, 1));
    const std::vector<OutlineWeak> list = train_list(set, 220, random);
    check_library(set, list);
    Built built;
    built.add(list);
    const std::vector<float> thresholds =
        cascade_thresholds(set, list, {5, 15, 30, 40, 60, 70}, 0.995);
    out.data.insert(out.data.end(), built.configs.begin(), built.configs.end());
    out.floats(built.ranges);
    out.floats(thresholds);
    std::copy(built.luts.begin(), built.luts.end(), table.begin() + 614400);
    std::printf("mouth box: %d positives, %zu negatives, thresholds", set.positives,
                set.windows.size() - set.positives);
    for (float t : thresholds) std::printf(" %.3f", t);
    std::printf(", %.0f s\n", std::chrono::duration<double>(Clock::now() - start).count());
  }

  // The refinement: one 12 x 12 list a point, in the refinement model's frame.
  {
    std::vector<int> all(20);
    for (int j = 0; j < 20; ++j) all[j] = j;
    PointTask task{ShapeKind::kRefine,       0,    200, 12, 12, 6, 7, all,
                   std::vector<int>(20, 11), true, 2.0};
    std::vector<WindowSet> sets =
        collect(task, faces, refine_model.mean, list_seed(options.seed, 6, 0, 99));
    Built built;
    for (int j = 0; j < 20; ++j) {
      std::mt19937_64 random(list_seed(options.seed, 6, 0, j));
      const std::vector<OutlineWeak> list = train_list(sets[j], kWeak, random);
      check_library(sets[j], list);
      built.add(list);
      sets[j] = WindowSet{};
    }
    out.data.insert(out.data.end(), built.configs.begin(), built.configs.end());
    out.floats(built.ranges);
    std::copy(built.luts.begin(), built.luts.end(), table.begin() + 628480);
    std::printf("mouth refinement trained\n");
  }
  for (ShapeKind kind : {ShapeKind::kMouth, ShapeKind::kUpperLip, ShapeKind::kLowerLip,
                         ShapeKind::kOpenLip, ShapeKind::kRefine})
    out.points(shapes.at(kind).mean);
  for (ShapeKind kind : {ShapeKind::kMouth, ShapeKind::kUpperLip, ShapeKind::kLowerLip,
                         ShapeKind::kOpenLip, ShapeKind::kRefine})
    out.floats(shapes.at(kind).eigenvalues);
  for (ShapeKind kind : {ShapeKind::kMouth, ShapeKind::kUpperLip, ShapeKind::kLowerLip,
                         ShapeKind::kOpenLip, ShapeKind::kRefine})
    out.floats(shapes.at(kind).eigenvectors);
  save(options.directory + "/outline_mouth.bin", out.data);
}

// Reads the global model back from DIRECTORY and rescales its eigenvalues by the stiffness that
// serves faces it was not trained on best.
int judge_only(const Options& options, const SceneSource& source) {
  const std::string path = options.directory + "/outline_global.bin";
  std::vector<uint8_t> file = read_file(path);
  const std::vector<uint8_t> table = read_file(options.directory + "/outline_classifiers.bin");
  constexpr size_t kLists = 7400, kConfigs = 8, kRanges = kConfigs + 5 * kLists;
  constexpr size_t kMean = kRanges + 8 * kLists, kValues = kMean + 4 * 190,
                   kVectors = kValues + 4 * 30;
  if (file.size() != kVectors + 4 * 190 * 30 || table.size() != kTableBytes) return 1;
  auto floats = [&](size_t at, size_t count) {
    std::vector<float> v(count);
    std::memcpy(v.data(), file.data() + at, 4 * count);
    return v;
  };
  Built built;
  built.configs.assign(file.begin() + kConfigs, file.begin() + kRanges);
  built.ranges = floats(kRanges, 2 * kLists);
  built.luts.assign(table.begin(), table.begin() + 64 * kLists);
  TrainedShape shape;
  const std::vector<float> mean = floats(kMean, 190);
  for (int i = 0; i < 95; ++i) shape.mean.push_back({mean[2 * i], mean[2 * i + 1]});
  shape.eigenvalues = floats(kValues, 30);
  shape.eigenvectors = floats(kVectors, 190 * 30);
  std::vector<WorkFace> held(options.faces / 8);
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 0; i < static_cast<int>(held.size()); ++i)
    held[i] = make_work_face(source, options.judge_from + i, options.seed, true);
  const float best = choose_stiffness(built, shape, held);
  for (size_t k = 0; k < 30; ++k) {
    const float value = shape.eigenvalues[k] * best;
    std::memcpy(file.data() + kValues + 4 * k, &value, 4);
  }
  save(path, file);
  return 0;
}

// Reads the single-eye models back from DIRECTORY and rescales their eigenvalues by the
// stiffness that serves faces they were not trained on best, after the library's own global and
// two-eye search (its built-in models, which must be those in DIRECTORY).
int judge_eyes(const Options& options, const SceneSource& source) {
  const std::vector<uint8_t> table = read_file(options.directory + "/outline_classifiers.bin");
  std::vector<WorkFace> held(options.faces / 8);
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 0; i < static_cast<int>(held.size()); ++i)
    held[i] = make_work_face(source, options.judge_from + i, options.seed, true);
  // The outlines the single-eye models start from.
  std::vector<std::vector<Point>> starts(held.size());
#pragma omp parallel for schedule(dynamic, 4)
  for (int f = 0; f < static_cast<int>(held.size()); ++f) {
    const WorkFace& face = held[f];
    if (face.packed.empty() || std::fabs(face.yaw) >= 20) continue;
    std::vector<uint8_t> pixels = face.packed;
    GvsImage image{kGvsFormatYuyv, pixels.data(), face.width, face.height, 2 * face.width};
    std::vector<Point> outline(kLandmarkCount);
    Point sheet[kLandmarkCount] = {};
    GvsGlobalModel* global = gvs_create_global(nullptr, table.data());
    GvsEyeModel* eyes = gvs_create_eye(nullptr, table.data());
    const GvsRect& r = face.rect;
    if (gvs_search_global(global, nullptr, &image, r.x, r.y, r.width, r.height, outline.data(),
                          nullptr, 1, sheet, kGvsSearchFull) == 0 &&
        gvs_search_eye(eyes, nullptr, &image, r.x, r.y, r.width, r.height, outline.data(), nullptr,
                       1, kGvsSearchFull) == 0)
      starts[f] = outline;
    gvs_release_global(&global, nullptr);
    gvs_release_eye(&eyes, nullptr);
  }
  for (const bool left : {true, false}) {
    const std::string path =
        options.directory + (left ? "/outline_left_eye.bin" : "/outline_right_eye.bin");
    std::vector<uint8_t> file = read_file(path);
    constexpr size_t kWeakCount = 1100, kRanges = 8 + 5 * kWeakCount;
    constexpr size_t kMean = kRanges + 8 * kWeakCount, kValues = kMean + 4 * 24,
                     kVectors = kValues + 4 * 15;
    if (file.size() != kVectors + 4 * 24 * 15) return 1;
    std::vector<float> values(15);
    std::memcpy(values.data(), file.data() + kValues, 4 * 15);
    const int first = left ? 39 : 51;
    auto own_error = [&](const std::vector<Point>& outline, const WorkFace& face) {
      const double span =
          std::hypot(face.truth[57].x - face.truth[39].x, face.truth[57].y - face.truth[39].y);
      double sum = 0;
      for (int i = first; i < first + 12; ++i)
        sum += std::hypot(outline[i].x - face.truth[i].x, outline[i].y - face.truth[i].y);
      return 100 * sum / 12 / span;
    };
    auto median = [](std::vector<double> v) {
      if (v.empty()) return 100.0;
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    std::vector<double> before;
    for (size_t f = 0; f < held.size(); ++f)
      if (!starts[f].empty()) before.push_back(own_error(starts[f], held[f]));
    float best = 1;
    double best_error = 1e9;
    for (float stiffness : {1.0f, 0.5f, 0.25f, 0.125f}) {
      std::vector<float> scaled = values;
      for (float& v : scaled) v *= stiffness;
      const PointModelTables tables{
          file.data() + 8, reinterpret_cast<const float*>(file.data() + kRanges),
          nullptr,         reinterpret_cast<const float*>(file.data() + kMean),
          scaled.data(),   reinterpret_cast<const float*>(file.data() + kVectors)};
      std::vector<double> after(held.size(), -1);
#pragma omp parallel
      {
        GvsSingleEyeModel* model = create_single_eye_model(
            nullptr, table.data(), left ? EyeSide::kLeft : EyeSide::kRight, tables);
#pragma omp for schedule(dynamic, 4)
        for (int f = 0; f < static_cast<int>(held.size()); ++f) {
          if (starts[f].empty() || model == nullptr) continue;
          const WorkFace& face = held[f];
          std::vector<uint8_t> pixels = face.packed;
          GvsImage image{kGvsFormatYuyv, pixels.data(), face.width, face.height, 2 * face.width};
          std::vector<Point> outline = starts[f];
          const GvsRect& r = face.rect;
          const int32_t result =
              left ? gvs_search_lefteye(model, nullptr, &image, r.x, r.y, r.width, r.height,
                                        outline.data(), nullptr, 1, kGvsSearchFull)
                   : gvs_search_righteye(model, nullptr, &image, r.x, r.y, r.width, r.height,
                                         outline.data(), nullptr, 1, kGvsSearchFull);
          if (result == 0) after[f] = own_error(outline, face);
        }
        if (left)
          gvs_release_lefteye(&model, nullptr);
        else
          gvs_release_righteye(&model, nullptr);
      }
      after.erase(std::remove(after.begin(), after.end(), -1.0), after.end());
      const double error = median(after);
      std::printf(
          "%s eye model, eigenvalues x %.3f: held-out faces %.2f %% before, %.2f %% after\n",
          left ? "left" : "right", stiffness, median(before), error);
      if (error < best_error) best_error = error, best = stiffness;
    }
    for (size_t k = 0; k < 15; ++k) {
      const float value = values[k] * best;
      std::memcpy(file.data() + kValues + 4 * k, &value, 4);
    }
    save(path, file);
  }
  return 0;
}

int run(const Options& options) {
  const auto start = Clock::now();
  const SceneSource source = read_scene_source(options.corpus, 300, options.seed);
  if (options.judge_from >= 0 && options.models.contains("global")) {
    if (const int failed = judge_only(options, source); failed != 0) return failed;
  }
  if (options.judge_from >= 0 && options.models.contains("left"))
    return judge_eyes(options, source);
  if (options.judge_from >= 0) return 0;
  const std::vector<Outline> outlines = label_outlines(source);
  std::map<ShapeKind, TrainedShape> shapes;
  for (int k = 0; k < 9; ++k)
    shapes[static_cast<ShapeKind>(k)] = shape_of(static_cast<ShapeKind>(k), outlines);

  const std::string table_path = options.directory + "/outline_classifiers.bin";
  std::vector<uint8_t> table(kTableBytes, 0);
  if (std::filesystem::exists(table_path)) {
    table = read_file(table_path);
    table.resize(kTableBytes, 0);
  }
  // Every ninth face is held out, to judge the global model's stiffness on.
  const size_t total = std::min<size_t>(options.faces * 9 / 8, source.crops.size());
  std::vector<WorkFace> all(total);
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 0; i < static_cast<int>(total); ++i)
    all[i] = make_work_face(source, i, options.seed, i % 9 == 8);
  std::vector<WorkFace> faces, held;
  for (size_t i = 0; i < total; ++i) (i % 9 == 8 ? held : faces).push_back(std::move(all[i]));
  all.clear();
  std::printf("%zu faces in work images, %.0f s\n", faces.size(),
              std::chrono::duration<double>(Clock::now() - start).count());
  std::fflush(stdout);
  if (options.models.contains("global")) {
    train_global(shapes[ShapeKind::kGlobal], faces, held, options, table);
    save(table_path, table);
  }
  if (options.models.contains("eyes")) train_eyes(shapes[ShapeKind::kEyes], faces, options);
  if (options.models.contains("left")) {
    train_single_eye(ShapeKind::kLeftEye, shapes[ShapeKind::kLeftEye], faces, options, table);
    save(table_path, table);
  }
  if (options.models.contains("right")) {
    train_single_eye(ShapeKind::kRightEye, shapes[ShapeKind::kRightEye], faces, options, table);
    save(table_path, table);
  }
  if (options.models.contains("mouth")) {
    train_mouth(shapes, faces, options, table);
    save(table_path, table);
  }
  std::printf("done in %.0f s\n", std::chrono::duration<double>(Clock::now() - start).count());
  return 0;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  quarnel::Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--models" && i + 1 < argc) {
      options.models.clear();
      std::stringstream list(argv[++i]);
      for (std::string model; std::getline(list, model, ',');) options.models.insert(model);
    } else if (argument == "--faces" && i + 1 < argc) {
      options.faces = std::atoi(argv[++i]);
    } else if (argument == "--judge-global" && i + 1 < argc) {
      options.judge_from = std::atoi(argv[++i]);
    } else if (argument == "--seed" && i + 1 < argc) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 2) {
    std::fprintf(stderr,
                 "usage: train_outline CORPUS DIRECTORY [--models global,eyes,left,right,mouth] "
                 "[--faces N] [--seed S] [--judge-global FIRST]\n");
    return 2;
  }
  options.corpus = positional[0];
  options.directory = positional[1];
  try {
    return quarnel::run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "train_outline: %s\n", error.what());
    return 1;
  }
}
