// The descent trainer's fitting: ridge regressions from descriptors to the points' offsets, each
// stage quantised before the next, then the cheek predictor and the confidence weights.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "landmarks/descent/model.h"
#include "train/descent/training.h"

namespace quarnel {
namespace {

using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using MatrixD = Eigen::MatrixXd;

// The descriptors at the sample's points, through the library's gradients and descriptors.
void describe(Worker& worker, const Sample& sample, const SdmPointF* points, int count,
              int32_t* features) {
  SdmInstance* instance = worker.instance;
  // The worker's instance is scratch space that each call overwrites, so two threads must not
  // share one. The frame has to be in place before the gradients, and the gradients before the
  // descriptors.
  std::memcpy(instance->frameA->data, sample.frame.data(), kFrameBytes);
  instance->tracked = sample.pass.levelled;
  prepare_gradients(instance, sample.pass);
  extract_sifts(points, count, instance->magnitudeImage, instance->orientationImage, features,
                instance->descriptorScratch);
}

// Mean distance of the inner points from their targets, in percent of the eye span: 3 pixels off
// at a span of 60 counts as 5. Negatives are left out, and with nothing to average the result is
// 0.
double mean_error(const std::vector<Sample>& samples, bool holdout_only) {
  double sum = 0;
  int count = 0;
  for (const Sample& s : samples) {
    if (s.negative || (holdout_only && s.face % 20 != 0)) continue;
    double e = 0;
    for (int i = kSdmInnerFirst; i < kSdmPointCount; ++i) {
      e += std::hypot(s.shape[i].x - s.truth[i].x, s.shape[i].y - s.truth[i].y);
    }
    sum += e / kSdmInnerCount / s.eye_span;
    ++count;
  }
  return count ? 100 * sum / count : 0;
}

// Ridge regression over held-in faces, with the strength chosen on held-out ones (every 20th
// face); the bias column is not shrunk. Then refitted on all.
// Rows may carry weights (the square roots already applied to x and y); with `judged`, only the
// held-out rows it marks choose the strength.
MatrixD ridge(const Matrix& x, const Matrix& y, const std::vector<int>& faces,
              const std::vector<double>& strengths, const char* what,
              const std::vector<bool>* judged = nullptr) {
  // The split goes by face and not by row, so frames of one face never lie on both sides.
  // `all_out` also keeps the held-out rows that `judged` leaves out of the choice, because the
  // final fit needs them.
  std::vector<int> in, out, all_out;
  for (int i = 0; i < static_cast<int>(faces.size()); ++i) {
    if (faces[i] % 20) {
      in.push_back(i);
    } else {
      all_out.push_back(i);
      if (judged == nullptr || (*judged)[i]) out.push_back(i);
    }
  }
  // Reduces a set of rows to X'X and X'Y and returns the sum of the squared targets. These are
  // enough to solve for and to judge each strength without going through the rows again.
  const auto gram = [&](const std::vector<int>& rows, MatrixD& xtx, MatrixD& xty) {
    Matrix xs(rows.size(), x.cols()), ys(rows.size(), y.cols());
    for (size_t r = 0; r < rows.size(); ++r) xs.row(r) = x.row(rows[r]), ys.row(r) = y.row(rows[r]);
    xtx = (xs.transpose() * xs).cast<double>();
    xty = (xs.transpose() * ys).cast<double>();
    return (ys.cast<double>().array().square().sum());
  };
  MatrixD xtx_in, xty_in, xtx_out, xty_out;
  gram(in, xtx_in, xty_in);
  const double yy_out = gram(out, xtx_out, xty_out);
  const int n = static_cast<int>(x.cols());
  double best = 0, best_error = 1e300;
  for (double strength : strengths) {
    MatrixD a = xtx_in;
    for (int i = 0; i < n - 1; ++i) a(i, i) += strength;
    // This small term keeps the matrix positive definite for the Cholesky solve even when the last
    // column is all zeros, as it is in the confidence fit.
    a(n - 1, n - 1) += 1e-6;
    const MatrixD w = a.llt().solve(xty_in);
    // The squared held-out error, expanded as tr(W'X'XW) - 2 tr(W'X'Y) + tr(Y'Y). Rounding can
    // take it slightly below zero, hence the max before the root when it is printed.
    const double error =
        (w.transpose() * xtx_out * w).trace() - 2 * (w.transpose() * xty_out).trace() + yy_out;
    std::printf("  %s: strength %8.1f  held-out rms %.4f\n", what, strength,
                std::sqrt(std::max(0.0, error) / std::max<size_t>(1, out.size()) / y.cols()));
    // The comparison is strict, so a tie keeps the earlier strength; without held-out rows every
    // error is 0 and the first strength in the list wins.
    if (error < best_error) best_error = error, best = strength;
  }
  // The held-out sums cover only the judged rows if some were dropped, so they are built again
  // over all held-out rows. Adding them to the held-in sums then gives the sums over every row.
  if (out.size() != all_out.size()) gram(all_out, xtx_out, xty_out);
  MatrixD a = xtx_in + xtx_out;
  for (int i = 0; i < n - 1; ++i) a(i, i) += best;
  a(n - 1, n - 1) += 1e-6;
  std::printf("  %s: chose strength %.1f\n", what, best);
  return a.llt().solve(xty_in + xty_out);
}

// Rounds to a whole number limited to +-2047 and counts the values cut off: 2047.4 is stored as
// 2047 uncounted, 2047.6 rounds to 2048, is stored as 2047 and counted.
int16_t quantised(double value, int& clipped) {
  const double scaled = std::round(value);
  if (std::fabs(scaled) > 2047) ++clipped;
  return static_cast<int16_t>(std::clamp(scaled, -2047.0, 2047.0));
}

}  // namespace

// Moves the points in `samples` in place, stage after stage, and the cheek and confidence fits
// work on where they end. A second fit therefore needs newly made samples.
std::vector<uint8_t> fit(const Options& options, std::vector<Sample>& samples) {
  const int count = static_cast<int>(samples.size());
  std::vector<int> positives;
  for (int i = 0; i < count; ++i) {
    if (!samples[i].negative) positives.push_back(i);
  }
  std::printf("%d samples, %zu on faces; start error %.3f %%\n", count, positives.size(),
              mean_error(samples, false));

  // The layout is a 4-byte tag, a 4-byte version, the int16 stage tables from byte 8, the int32
  // score weights, then the float cheek weights. train() finds the stages and cheeks of the first
  // model by the same offsets, so both must change together.
  std::vector<uint8_t> model(kSdmModelBytes, 0);
  std::memcpy(model.data(), "QSDM", 4);
  const uint32_t version = kSdmModelVersion;
  std::memcpy(model.data() + 4, &version, 4);
  auto* stages = reinterpret_cast<int16_t*>(model.data() + 8);

  // The cheek luma below which the darkest third of the faces lies, for --dark-weight.
  float dark_below = 0;
  if (options.dark_weight != 1 && !positives.empty()) {
    std::vector<float> lumas;
    lumas.reserve(positives.size());
    for (int i : positives) lumas.push_back(samples[i].cheek_luma);
    // Only the element at a third of the size has to be in its sorted place: of nine different
    // lumas, index 3 holds the fourth smallest and three lie below it. Lumas count once per
    // sample, so a face with more samples weighs more here.
    std::nth_element(lumas.begin(), lumas.begin() + lumas.size() / 3, lumas.end());
    dark_below = lumas[lumas.size() / 3];
  }
  // Rows are scaled by the root because least squares squares them again: a weight of 4 doubles
  // the row. At weight 1 the root is 1 and the threshold has no effect.
  const auto dark_root = static_cast<float>(std::sqrt(options.dark_weight));

  std::vector<int32_t> features(static_cast<size_t>(count) * kSdmFeatureLength);
  for (int stage = 0; stage < kSdmStageCount; ++stage) {
#pragma omp parallel
    {
      Worker worker;
#pragma omp for schedule(dynamic, 64)
      // Descriptors are taken anew for each stage, since the stage before has moved the points.
      // Samples that the stage will not train on are described too, because they are moved by it
      // as well.
      for (int i = 0; i < count; ++i) {
        describe(worker, samples[i], samples[i].shape.data() + kSdmInnerFirst, kSdmInnerCount,
                 features.data() + static_cast<size_t>(i) * kSdmFeatureLength);
      }
    }
    // The last stages learn mostly from levelled frames (modes 1 and 2), which give the answer;
    // mode 0 only has to bring the points near enough for mode 2's window, and keeps a quarter
    // of its frames there.
    std::vector<int> used;
    for (int i : positives) {
      if (samples[i].handed && stage >= options.handed_stages) continue;
      // Held-out faces have numbers divisible by 20 and so by 4: this thinning removes mode 0
      // frames of held-in faces only.
      if (stage < options.shared_stages || samples[i].pass.mode != kSdmModeFresh ||
          samples[i].face % 4 == 0) {
        used.push_back(i);
      }
    }
    const int rows = static_cast<int>(used.size());
    Matrix x(rows, kSdmStageColumns), y(rows, kSdmStageRows);
    std::vector<int> faces(rows);
    std::vector<bool> levelled(rows);
    const float levelled_root = static_cast<float>(std::sqrt(options.levelled_weight));
    for (int r = 0; r < rows; ++r) {
      const Sample& s = samples[used[r]];
      const int32_t* f = features.data() + static_cast<size_t>(used[r]) * kSdmFeatureLength;
      for (int c = 0; c < kSdmStageColumns; ++c) x(r, c) = static_cast<float>(f[c]) * 0x1p-20f;
      for (int j = 0; j < kSdmInnerCount; ++j) {
        // The target is the current position less the true one: a point at 52 that belongs at 50
        // gives +2. The learned offset is thus to be taken away from the point, not added.
        y(r, 2 * j) = s.shape[kSdmInnerFirst + j].x - s.truth[kSdmInnerFirst + j].x;
        y(r, 2 * j + 1) = s.shape[kSdmInnerFirst + j].y - s.truth[kSdmInnerFirst + j].y;
      }
      faces[r] = s.face;
      levelled[r] = s.pass.levelled;
      const float root =
          (s.pass.levelled ? levelled_root : 1.0f) * (s.cheek_luma < dark_below ? dark_root : 1.0f);
      // The root scales the whole row, bias column included, so the row still states the same
      // equation and only its share in the sum changes.
      if (root != 1.0f) x.row(r) *= root, y.row(r) *= root;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "stage %d", stage + 1);
    const MatrixD w = ridge(x, y, faces, {3, 10, 30, 100, 300, 1000, 3000}, name,
                            options.judge_levelled ? &levelled : nullptr);
    int16_t* out = stages + static_cast<size_t>(stage) * kSdmStageValues;
    int clipped = 0;
    for (int row = 0; row < kSdmStageRows; ++row) {
      for (int c = 0; c < kSdmStageColumns; ++c) {
        // The solution has one column per output, while the table stores one row per output, hence
        // the swapped indices. With the factor 128 a weight of 0.5 is stored as 64, and the limit
        // of 2047 allows weights up to about 16.
        out[row * kSdmStageColumns + c] = quantised(128 * w(c, row), clipped);
      }
    }
    // Every point moves by the quantised stage, as the search moves it.
#pragma omp parallel
    {
      Worker worker;
#pragma omp for schedule(static)
      for (int i = 0; i < count; ++i) {
        SdmInstance* instance = worker.instance;
        std::memcpy(instance->features,
                    features.data() + static_cast<size_t>(i) * kSdmFeatureLength,
                    sizeof(int32_t) * kSdmStageColumns);
        // cal_offsets is given only the part from the inner points on, so clearing the whole array
        // leaves the contour points before them with an offset of 0.
        std::memset(instance->wideOffsets, 0, sizeof(int64_t) * 2 * kSdmPointCount);
        cal_offsets(out, instance->features, instance->wideOffsets + 2 * kSdmInnerFirst,
                    kSdmInnerCount);
        for (int k = 0; k < 2 * kSdmPointCount; ++k) {
          // 2^-27 undoes both scales at once: 2^7 from the stored weights and 2^20 from the
          // integer descriptors, which the regression saw multiplied by 2^-20.
          instance->offsets[k] = static_cast<float>(instance->wideOffsets[k]) * 0x1p-27f;
        }
        update_points(samples[i].shape.data(), instance->offsets, kSdmPointCount);
      }
    }
    std::printf("stage %d: %d weights clipped; error %.3f %% (held-out faces %.3f %%)\n", stage + 1,
                clipped, mean_error(samples, false), mean_error(samples, true));
    std::fflush(stdout);
  }

  // The contour from the inner points fitted onto the mean shape. The search moves both cheek
  // points 4 frame pixels inwards when the face is not turned, so the targets lie that much out.
  {
    // Fitted on the levelled frames, whose contour is the answer.
    std::vector<int> levelled;
    for (int i : positives) {
      if (samples[i].pass.mode != kSdmModeFresh) levelled.push_back(i);
    }
    const int rows = static_cast<int>(levelled.size());
    MatrixD a(rows, 2 * kSdmInnerCount), t(rows, 6);
    float ones[kSdmPointCount];
    int32_t flags[kSdmPointCount];
    std::fill(ones, ones + kSdmPointCount, 1.0f);
    std::fill(flags, flags + kSdmPointCount, 1);
    for (int r = 0; r < rows; ++r) {
      const Sample& s = samples[levelled[r]];
      SdmSimilarity fit{};
      GetAffine4Param_sdm(kSdmMeanShape.data(), s.shape.data(), ones, flags, &fit, kSdmInnerFirst,
                          kSdmPointCount - 1);
      const float forward[6] = {fit.a, -fit.b, fit.tx, fit.b, fit.a, fit.ty};
      Shape aligned{}, target = s.truth;
      // The 4 pixels are frame pixels, so the shift comes before the mapping to the mean shape,
      // which would otherwise change their size.
      if (s.pass.yaw_step == 0) target[0].x -= 4, target[2].x += 4;
      affine_shape(aligned.data(), s.shape.data(), kSdmPointCount, forward);
      // The contour targets go through the same transform as the inner points, so the predictor
      // learns their relation free of the face's place, size and tilt.
      affine_shape(target.data(), target.data(), 3, forward);
      for (int j = 0; j < kSdmInnerCount; ++j) {
        a(r, 2 * j) = aligned[kSdmInnerFirst + j].x;
        a(r, 2 * j + 1) = aligned[kSdmInnerFirst + j].y;
      }
      for (int j = 0; j < 3; ++j) t(r, 2 * j) = target[j].x, t(r, 2 * j + 1) = target[j].y;
    }
    MatrixD ata = a.transpose() * a;
    // A millionth of the mean diagonal is added, which keeps the system solvable when the aligned
    // coordinates depend linearly on one another, whatever their scale.
    ata.diagonal().array() += 1e-6 * ata.trace() / ata.rows();
    const MatrixD w = ata.ldlt().solve(a.transpose() * t);
    auto* cheeks = reinterpret_cast<float*>(
        model.data() + 8 + kSdmStageCount * kSdmStageValues * 2 + kSdmScoreLength * 4);
    for (int j = 0; j < 3; ++j) {
      for (int axis = 0; axis < 2; ++axis) {
        for (int k = 0; k < 2 * kSdmInnerCount; ++k) {
          // Each contour point has a block of weights for x followed by one for y. With n inner
          // points a block is 2n long, so the y weights of point 1 start at 6n.
          cheeks[j * 4 * kSdmInnerCount + axis * 2 * kSdmInnerCount + k] =
              static_cast<float>(w(k, 2 * j + axis));
        }
      }
    }
    const MatrixD residual = a * w - t;
    double sum = 0;
    for (int r = 0; r < rows; ++r) {
      for (int j = 0; j < 3; ++j) {
        sum +=
            std::hypot(residual(r, 2 * j), residual(r, 2 * j + 1)) / samples[levelled[r]].eye_span;
      }
    }
    std::printf("cheeks: contour error %.3f %% (in the fitted frame)\n", 100 * sum / (3.0 * rows));
  }

  // Confidence: 1 on a good fit, 0 where there is no face or the window is far off it.
  {
#pragma omp parallel
    {
      Worker worker;
#pragma omp for schedule(dynamic, 64)
      for (int i = 0; i < count; ++i) {
        // The last stage moved the points after their descriptors were taken, so they are
        // described again, this time with the contour points in front. The score skips those by
        // starting at kSdmInnerFirst descriptors in.
        describe(worker, samples[i], samples[i].shape.data(), kSdmPointCount,
                 features.data() + static_cast<size_t>(i) * kSdmFeatureLength);
      }
    }
    std::vector<int> used;
    std::vector<float> targets;
    for (int i = 0; i < count; ++i) {
      const Sample& s = samples[i];
      double e = 0;
      for (int k = kSdmInnerFirst; k < kSdmPointCount; ++k) {
        e += std::hypot(s.shape[k].x - s.truth[k].x, s.shape[k].y - s.truth[k].y);
      }
      e = e / kSdmInnerCount / s.eye_span;
      // Fits between the two limits train neither side: at an eye span of 50, a mean error under 3
      // pixels is good, over 7.5 is bad, and 5 is dropped. A negative counts as bad whatever its
      // error.
      const bool good = !s.negative && e < 0.06;
      const bool bad = s.negative || e > 0.15;
      if (!good && !bad) continue;
      used.push_back(i);
      targets.push_back(good ? 1.0f : 0.0f);
    }
    const int rows = static_cast<int>(used.size());
    const auto bad_count = std::count(targets.begin(), targets.end(), 0.0f);
    // With 900 good and 100 bad rows this is 3; squared in the regression it makes each bad row
    // count 9 times, so both sides total 900. The max avoids a division by zero when no row is
    // bad.
    const float bad_weight =
        std::sqrt(static_cast<float>(rows - bad_count) / std::max<float>(1, bad_count));
    Matrix x(rows, kSdmScoreLength + 1), y(rows, 1);
    std::vector<int> faces(rows);
    for (int r = 0; r < rows; ++r) {
      const int32_t* f = features.data() + static_cast<size_t>(used[r]) * kSdmFeatureLength +
                         kSdmInnerFirst * kSdmDescriptorLength;
      for (int c = 0; c < kSdmScoreLength; ++c) x(r, c) = static_cast<float>(f[c]) * 0x1p-20f;
      x(r, kSdmScoreLength) = 0;  // The score has no bias: a column of zeros keeps ridge's shape.
      y(r, 0) = targets[r];
      // Bad fits are rarer than good ones; weighting them up balances the two.
      if (targets[r] == 0) {
        x.row(r) *= bad_weight;
        y(r, 0) *= bad_weight;
      }
      faces[r] = samples[used[r]].face;
    }
    const MatrixD w = ridge(x, y, faces, {1, 3, 10, 30, 100}, "confidence");
    auto* weights =
        reinterpret_cast<int32_t*>(model.data() + 8 + kSdmStageCount * kSdmStageValues * 2);
    int clipped = 0;
    // Only the real weights are stored, without the zero column's. At a scale of 8192 the limit of
    // 2047 allows weights up to about 0.25, although the slots are int32.
    for (int c = 0; c < kSdmScoreLength; ++c) weights[c] = quantised(8192 * w(c, 0), clipped);
    int good = 0, good_above = 0, bad = 0, bad_above = 0;
    for (int r = 0; r < rows; ++r) {
      float score = 0;
      // Scores come from the stored integer weights through the library's own function, so the
      // printed rates include the effect of rounding and clipping.
      get_socre(features.data() + static_cast<size_t>(used[r]) * kSdmFeatureLength +
                    kSdmInnerFirst * kSdmDescriptorLength,
                weights, kSdmScoreLength, &score);
      if (targets[r] > 0) {
        ++good;
        good_above += score > 0.4f;
      } else {
        ++bad;
        bad_above += score > 0.4f;
      }
    }
    std::printf("confidence: %d clipped; %.2f %% of %d good fits above 0.4, %.2f %% of %d bad\n",
                clipped, 100.0 * good_above / std::max(1, good), good,
                100.0 * bad_above / std::max(1, bad), bad);
  }
  return model;
}

}  // namespace quarnel
