/*
 * Tries factors on the eigenvalues of a built model, runs the library's own search on held-out
 * faces and keeps the factor with the lowest median landmark error. judge_only and judge_eyes read
 * a model file, check its length, search the faces once per factor, then overwrite just the
 * eigenvalue bytes and save. The global model is scored through choose_stiffness, which works on
 * tables in memory; the single-eye models need a starting outline per face, computed once
 * beforehand. Factors multiply the values now in the file, so a second run scales them again.
 */
#include "train/outline/stiffness.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "landmarks/outline/eye_models.h"
#include "landmarks/outline/global_model.h"

namespace quarnel {
namespace {

// Median errors of the global search (inner points, contour) on the held-out faces turned less
// than 20 degrees, in % of the outer-eye-corner distance, with the modes' eigenvalues scaled by
// `stiffness`.
std::pair<double, double> judge_global(const Built& built, const TrainedShape& shape,
                                       float stiffness, const std::vector<WorkFace>& held) {
  std::vector<float> eigenvalues = shape.eigenvalues;
  for (float& e : eigenvalues) e *= stiffness;
  // The tables are bare pointers into `built`, `shape` and the scaled copy, which must all outlive
  // their use. The mean is handed over as one run of x, y floats, so PointF may hold nothing else.
  const PointModelTables tables{built.configs.data(), built.ranges.data(),
                                built.luts.data(),    &shape.mean[0].x,
                                eigenvalues.data(),   shape.eigenvectors.data()};
  // -1 marks a face without a result: no pixels, turned too far, or a failed search. Real errors
  // are never negative, so the median can drop the marks by exact comparison.
  std::vector<double> inner(held.size(), -1), contour(held.size(), -1);
#pragma omp parallel
  {
    // Each thread has its own model and writes only the slots of its own faces, so the loop needs
    // no lock.
    GvsGlobalModel* model = create_global_model(nullptr, nullptr, tables);
#pragma omp for schedule(dynamic, 4)
    for (int f = 0; f < static_cast<int>(held.size()); ++f) {
      const WorkFace& face = held[f];
      if (face.packed.empty() || model == nullptr || std::fabs(face.yaw) >= 20) continue;
      // The search gets a copy of the pixels, which keeps the face unchanged for the next factor.
      // YUYV takes two bytes per pixel, hence the row length of 2 * width.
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
      // Points 0 to 18 are the contour, the other 76 the inner points. With eye corners 80 pixels
      // apart, 152 pixels summed over the inner points are 2 on average, or 2.5 %.
      inner[f] = 100 * in / 76 / span;
      contour[f] = 100 * out / 19 / span;
    }
    gvs_release_global(&model, nullptr);
  }
  // Takes its argument by value because it erases and reorders. An even count gives the upper
  // middle value (index 2 of four), and no measured face at all gives 100.
  auto median = [](std::vector<double> v) {
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty()) return 100.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  return {median(inner), median(contour)};
}

}  // namespace

// Both medians weigh the same, although the contour has far fewer points. On a tie the earlier
// factor stays, and an empty list gives 1, which leaves the model as it is.
float choose_stiffness(const Built& built, const TrainedShape& shape,
                       const std::vector<WorkFace>& held, const std::vector<float>& factors) {
  float best = 1;
  double best_error = 1e9;
  for (float stiffness : factors) {
    const auto [inner, contour] = judge_global(built, shape, stiffness, held);
    std::printf("global model, eigenvalues x %.3f: held-out faces %.2f %% inner, %.2f %% contour\n",
                stiffness, inner, contour);
    if (inner + contour < best_error) best_error = inner + contour, best = stiffness;
  }
  return best;
}

// Reads the global model back from DIRECTORY and rescales its eigenvalues by the stiffness that
// serves faces it was not trained on best.
int judge_only(const Options& options, const SceneSource& source) {
  const std::string path = options.directory + "/outline_global.bin";
  std::vector<uint8_t> file = read_file(path);
  const std::vector<uint8_t> table = read_file(options.directory + "/outline_classifiers.bin");
  // Byte offsets in the model file: an 8-byte tag and version, 5 configuration bytes and two range
  // floats per list, the mean of 95 points, 30 eigenvalues, then the eigenvectors. The ranges
  // start at 8 + 5 * 7400 = 37008.
  constexpr size_t kLists = 7400, kConfigs = 8, kRanges = kConfigs + 5 * kLists;
  constexpr size_t kMean = kRanges + 8 * kLists, kValues = kMean + 4 * 190,
                   kVectors = kValues + 4 * 30;
  // The exact length check makes every offset below valid, and nothing has been written yet when
  // it fails.
  if (file.size() != kVectors + 4 * 190 * 30 || table.size() != kTableBytes) return 1;
  auto floats = [&](size_t at, size_t count) {
    std::vector<float> v(count);
    std::memcpy(v.data(), file.data() + at, 4 * count);
    return v;
  };
  Built built;
  built.configs.assign(file.begin() + kConfigs, file.begin() + kRanges);
  built.ranges = floats(kRanges, 2 * kLists);
  // The lookup tables are kept in the classifier file, not the model file; the global model's come
  // first there, 64 bytes per list.
  built.luts.assign(table.begin(), table.begin() + 64 * kLists);
  TrainedShape shape;
  const std::vector<float> mean = floats(kMean, 190);
  for (int i = 0; i < 95; ++i) shape.mean.push_back({mean[2 * i], mean[2 * i + 1]});
  shape.eigenvalues = floats(kValues, 30);
  shape.eigenvectors = floats(kVectors, 190 * 30);
  // An eighth as many faces as the options ask for: 2500 give 312, from index judge_from on.
  std::vector<WorkFace> held(options.faces / 8);
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 0; i < static_cast<int>(held.size()); ++i)
    held[i] =
        make_work_face(source, options.judge_from + i, options.seed, true, options.judge_tails);
  const float best = choose_stiffness(built, shape, held, options.stiffness);
  // Only these 120 bytes of the file change; the rest is saved back as it was read.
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
    held[i] =
        make_work_face(source, options.judge_from + i, options.seed, true, options.judge_tails);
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
    // For 12 points and 15 modes the ranges start at 5508, the mean at 14308, the eigenvalues at
    // 14404 and the eigenvectors at 14464.
    constexpr size_t kMean = kRanges + 8 * kWeakCount, kValues = kMean + 4 * 24,
                     kVectors = kValues + 4 * 15;
    if (file.size() != kVectors + 4 * 24 * 15) return 1;
    std::vector<float> values(15);
    std::memcpy(values.data(), file.data() + kValues, 4 * 15);
    // The left eye is points 39 to 50, the right eye 51 to 62; both errors are measured against
    // the same outer-corner distance.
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
    for (float stiffness : options.stiffness) {
      std::vector<float> scaled = values;
      for (float& v : scaled) v *= stiffness;
      // The casts read floats straight from the file's bytes, which needs offsets that are
      // multiples of 4, as these are. The lookup tables come from `table` instead, so their entry
      // is null.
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
          // Each factor starts from the same outline; the search overwrites this copy.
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
      // Factors compete only with each other: the error before the search is printed but does not
      // affect the choice.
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

}  // namespace quarnel
