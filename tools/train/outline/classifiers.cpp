/*
 * Trains the boosted lists of the outline's point models and lays them out in a shared lookup
 * table and one file a model. A list goes much the same way in each model: its windows are cut
 * from the faces, `train_list` boosts it, `check_library` compares its scores with the library's,
 * and `Built` gathers its configs, ranges and lookup tables. The order in which lists are added is
 * thus their order in file and table. Seeds come from the model, level and point, so a list's
 * draws do not depend on the lists trained before it.
 */
#include "train/outline/classifiers.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "landmarks/outline/global_model.h"
#include "train/outline/point_windows.h"
#include "train/outline/stiffness.h"

namespace quarnel {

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
  // The report reads the first three eigenvalues, so the model must have three or more.
  std::printf("shape %d: %zu shapes, eigenvalues %.2f %.2f %.2f ... %.3f\n", static_cast<int>(kind),
              shapes.size(), trained.eigenvalues[0], trained.eigenvalues[1], trained.eigenvalues[2],
              trained.eigenvalues.back());
  return trained;
}

namespace {

// The voting models place a point at their winning cluster's mean corner, truncated to whole
// pixels, which lies half a pixel up and to the left of the mean on average; their positive
// windows lie that much further on, so that the vote lands on the point.
constexpr float kVoteTruncation = 0.5f;

// Checks on a few windows that the library scores a list as the trainer does.
void check_library(const WindowSet& set, const std::vector<OutlineWeak>& list) {
  const std::vector<int32_t> sums = running_sums(set, list, static_cast<int>(list.size()));
  // Spreads the checks over the set: 1,000 windows give a step of 142 and eight checks, at 0, 142
  // and so on up to 994.
  for (size_t i = 0; i < set.windows.size(); i += std::max<size_t>(1, set.windows.size() / 7)) {
    int32_t library = 0;
    for (const OutlineWeak& w : list)
      library += library_score(w, set.windows[i], set.width, set.height);
    // The sums are integers and must match exactly. A difference ends the run, since thresholds
    // and tables fitted to the trainer's sums would not hold for the library's.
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
  // Relies on the positives standing first in the set, as the negatives' loop below does too.
  std::vector<int32_t> positives(sums.begin(), sums.begin() + set.positives);
  if (positives.empty()) return 0;
  std::nth_element(positives.begin(), positives.begin() + positives.size() / 2, positives.end());
  // With an even count this is the upper of the two middle sums: of four positives, the third
  // lowest. A negative that ties with it does not count as below.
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
    // The 99 stands where a point's number stands in the lists' seeds. Points end at 94 at most,
    // so cutting the windows shares no seed with training a list.
    std::vector<WindowSet> sets =
        collect(task, faces, shape.mean, list_seed(options.seed, model_id, level, 99));
    double separated = 0;
    // The sets are indexed by the point's own number, not by its place in `task.points`.
    for (int j : task.points) {
      std::mt19937_64 random(list_seed(options.seed, model_id, level, j));
      const std::vector<OutlineWeak> list = train_list(sets[j], kWeak, random);
      check_library(sets[j], list);
      separated += separation(sets[j], list);
      built.add(list);
      // Frees the point's windows as soon as its list is done, so memory shrinks as the level goes
      // on.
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

// Chooses the points that get a list on each level. Outside the global model these are all points,
// then the odd ones, then the multiples of three: 12 points give 12 + 6 + 4 = 22 lists, 24 points
// give 44. The table offsets of the single-eye models depend on these counts.
std::vector<std::vector<int>> masks_of(int points, int model) {
  std::vector<std::vector<int>> active(3);
  for (int j = 0; j < points; ++j) {
    if (model == 0) {
      for (int level = 0; level < 3; ++level)
        if (kGvsGlobalMasks.level[level][j] != 0) active[level].push_back(j);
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

// Thresholds, as the search compares them (running sum against threshold x 8,192), that keep
// `hit` of the positives still passing at each stage.
std::vector<float> cascade_thresholds(const WindowSet& set, const std::vector<OutlineWeak>& list,
                                      const std::vector<int>& sizes, double hit) {
  // `sizes` are stage lengths, while the sums run from the list's start: 5, 15 and 30 are judged
  // after 5, 20 and 50 classifiers. The list must hold at least their total.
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
    // The limit is itself a positive's sum. With `hit` 0.995 and 1,000 passing, index 5 is taken
    // and at most the five lowest fall; below 200 passing the index is 0 and none falls.
    const int32_t limit =
        passing.empty() ? 0 : passing[static_cast<size_t>((1 - hit) * passing.size())];
    const float threshold = static_cast<float>(limit) / 8192.0f;
    // A positive that fails a stage is out of the later ones, so the losses add up: three stages
    // at 0.995 keep about 98.5 %. Dividing by 8,192 and multiplying back is exact in floating
    // point, so a sum equal to the limit still passes.
    for (int i = 0; i < set.positives; ++i)
      alive[i] = alive[i] && !(static_cast<float>(sums[i]) < threshold * 8192.0f);
    thresholds.push_back(threshold);
  }
  return thresholds;
}

}  // namespace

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
  const float best = choose_stiffness(built, shape, held, options.stiffness);
  // Scales this function's own copy of the shape, after training and the choice of stiffness have
  // used the unscaled values. It must come before `write_shape`, or the file would hold the old
  // limits.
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
  // This model does not vote, so its offsets of 5 and 5.5 are given without the truncation
  // correction.
  const Built built = train_point_model(ShapeKind::kEyes, 1, shape, faces, options, 10, 5, 5.5f,
                                        false, masks_of(24, 1), reach, 2.0);
  Bytes out;
  out.tag("QOEY");
  // The lookup tables go into the file itself, between the ranges and the shape; the shared table
  // is not touched.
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
  const Built built =
      train_point_model(kind, left ? 2 : 3, shape, faces, options, 10, 6 - kVoteTruncation,
                        7 - kVoteTruncation, true, masks_of(12, 1), reach, 3.0);
  // Each eye has 22 lists of 3,200 bytes, 70,400 in all. The left eye's section therefore ends at
  // 544,000, where the right eye's begins, and that one ends at 614,400, where the mouth box's
  // begins.
  std::copy(built.luts.begin(), built.luts.end(), table.begin() + (left ? 473600 : 544000));
  Bytes out;
  out.tag(left ? "QOLE" : "QORE");
  out.data.insert(out.data.end(), built.configs.begin(), built.configs.end());
  out.floats(built.ranges);
  write_shape(out, shape);
  save(options.directory + (left ? "/outline_left_eye.bin" : "/outline_right_eye.bin"), out.data);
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
  // The sets lie 192,000 bytes apart, room for 3 levels x 20 points = 60 lists of 3,200 bytes. A
  // change to the list length or the number of points moves these offsets.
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
                     8 - kVoteTruncation,
                     8 - kVoteTruncation,
                     all,
                     std::vector<int>(20, 10),
                     true,
                     2.0,
                     set == 0 ? 0 : (set == 1 ? -8 : 8),
                     4 - kVoteTruncation};
      std::vector<WindowSet> sets =
          collect(task, faces, level_model.mean, list_seed(options.seed, 4, level, 99, set));
      for (int j = 0; j < 20; ++j) {
        std::mt19937_64 random(list_seed(options.seed, 4, level, j, set));
        const std::vector<OutlineWeak> list = train_list(sets[j], kWeak, random);
        check_library(sets[j], list);
        built.add(list);
        // Thresholds are stored by level, then point, then stage: 3 x 20 x 3 = 180 a set.
        for (float t : cascade_thresholds(sets[j], list, stage_sizes, 0.995))
          set_thresholds[set].push_back(t);
        sets[j] = WindowSet{};
      }
      std::printf("mouth set %d level %d: %.0f s\n", set, level,
                  std::chrono::duration<double>(Clock::now() - start).count());
      std::fflush(stdout);
    }
    // Configs are written set by set, but ranges and thresholds wait until all three sets are
    // done: the file holds all configs, then all ranges, then all thresholds.
    out.data.insert(out.data.end(), built.configs.begin(), built.configs.end());
    set_ranges[set] = built.ranges;
    std::copy(built.luts.begin(), built.luts.end(), table.begin() + kSetOffsets[set]);
  }
  for (int set = 0; set < 3; ++set) out.floats(set_ranges[set]);
  for (int set = 0; set < 3; ++set) out.floats(set_thresholds[set]);

  // The box check: the mouth's 24 x 16 box in the 40 x 40 reduction of the level-0 frame.
  {
    const auto start = Clock::now();
    // One vector a face lets the threads store windows without a lock, and joining them in face
    // order later keeps the set the same however the faces were shared out.
    std::vector<std::vector<Window>> positive(faces.size()), negative(faces.size());
    // One mean shape serves all threads, so it is freed only after the parallel block has ended.
    Shape2D* mean = shape2d(level_model.mean, 1.0f);
#pragma omp parallel
    {
      // The frames and the gray block are scratch space that is overwritten for each face, so
      // every thread has its own.
      OwnedFrame owned(200), box(40);
      std::vector<uint8_t> gray_block;
#pragma omp for schedule(dynamic, 8)
      for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
        const WorkFace& face = faces[f];
        if (face.width == 0) continue;
        // Seeded by the face's index, not by the thread, so the draws do not change with the
        // number of threads.
        std::mt19937_64 random(list_seed(options.seed, 5, 0, 0) ^ (f * 0x9E3779B97F4A7C15ull));
        const ImageChar* gray = face.image(gray_block);
        const Points truth = model_points(ShapeKind::kMouth, face.truth);
        for (int copy = 0; copy < 2; ++copy) {
          const Points p = warp_near(gray, truth, mean, level_jitter(0, 2.0), random, owned.frame);
          ResampleImage(nullptr, 200, 200, 200, 40, 40, 40, owned.frame.image->rows[0],
                        box.frame.image->rows[0], 1, 1);
          // The windows are read from the integral images, which must be rebuilt after each
          // reduction or they would still describe the copy before.
          IntegImage(box.frame.image, box.frame.integral, box.frame.squared);
          // Takes the mouth's centre to the reduced frame, a fifth of the size, and steps back
          // half a box. Corners at x 70 and 130 have their middle at 100, which becomes 20, so the
          // box starts at 8.
          const int cx = static_cast<int>((p[0].x + p[6].x) / 2 / 5.0f - 12);
          const int cy = static_cast<int>((p[3].y + p[17].y) / 2 / 5.0f - 8);
          const int x = cx + static_cast<int>(random() % 3) - 1;
          const int y = cy + static_cast<int>(random() % 3) - 1;
          if (window_inside(box.frame, x, y, 24, 16))
            positive[f].push_back(read_window(box.frame, x, y, 24, 16));
          // Seeks eight negatives a copy, but gives up after 80 tries, so a copy may yield fewer.
          for (int k = 0, tries = 0; k < 8 && tries < 80; ++tries) {
            // Corners run up to 16 and 24, the last places where a 24 x 16 box still fits into 40
            // x 40.
            const int nx = static_cast<int>(random() % 17), ny = static_cast<int>(random() % 25);
            // A place is too near the mouth only when it is close in both directions. With the box
            // at 8, 20, corners from 5 to 11 across and 18 to 22 down are refused, which also
            // keeps negatives off the positives, as those shift by one pixel at most.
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
    // Positives must go in first: `positives` is just a count, and everything after that many
    // windows is taken for a negative.
    for (auto& face : positive)
      for (Window& w : face) set.windows.push_back(std::move(w));
    set.positives = static_cast<int>(set.windows.size());
    for (auto& face : negative)
      for (Window& w : face) set.windows.push_back(std::move(w));
    std::mt19937_64 random(list_seed(options.seed, 5, 0, 1));
    // 220 is the sum of the six stage sizes below; the two must change together.
    const std::vector<OutlineWeak> list = train_list(set, 220, random);
    check_library(set, list);
    Built built;
    built.add(list);
    const std::vector<float> thresholds =
        cascade_thresholds(set, list, {5, 15, 30, 40, 60, 70}, 0.995);
    out.data.insert(out.data.end(), built.configs.begin(), built.configs.end());
    out.floats(built.ranges);
    out.floats(thresholds);
    // The box's tables take 220 x 64 = 14,080 bytes and so end at 628,480, where the refinement's
    // begin.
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
    PointTask task{
        ShapeKind::kRefine,       0,    200, 12, 12, 6 - kVoteTruncation, 7 - kVoteTruncation, all,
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
    // Twenty lists of 3,200 bytes end at 692,480, the offset of the point stage's first set.
    std::copy(built.luts.begin(), built.luts.end(), table.begin() + 628480);
    std::printf("mouth refinement trained\n");
  }
  // The five shapes are written part by part rather than shape by shape: all means, then all
  // eigenvalues, then all eigenvectors, in the same order of kinds. `shapes` must hold all five,
  // since `at` throws for a missing one.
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

}  // namespace quarnel
