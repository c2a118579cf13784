// Real-valued boosting of lookup classifiers, shared by every cascade kind.
//
// A weak classifier maps a feature's integer difference D through the library's own binning and
// looks up half the log ratio of the weighted positives and negatives that fell into the bin. The
// detector's binning, the default, is bin = (scale ((bias + inv D) >> 14) + 2^20) >> 21 over 48
// bins (inv the window's inverse deviation); another engine passes its own. A feature family
// supplies the differences; everything else is here. Stage thresholds keep a chosen share of the
// positives.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include <omp.h>

#include "detect/sparse_cascade.h"

namespace quarnel {

inline constexpr double kLookupScale = 4096.0;  // Lookup values in units of 1/4096 of a log ratio.

struct WeakLookup {
  int32_t bias = 0;
  int32_t scale = 0;
  int16_t values[kSparseBins]{};
};

template <typename Feature, typename Lookup = WeakLookup>
struct TrainedWeak {
  Feature feature;
  Lookup lookup;
};

template <typename Feature, typename Lookup = WeakLookup>
struct TrainedStage {
  int32_t threshold = 0;
  std::vector<TrainedWeak<Feature, Lookup>> weak;
};

struct StageSettings {
  int weak_count = 10;  // At least this many,
  int max_weak = 10;    // and more while the false rate is above target.
  double target_false_rate = 1.0;
  double hit_rate = 0.998;                // Share of positives that must pass.
  std::vector<int> kinds = {1, 2, 3, 4};  // Feature kinds to choose from.
  int candidates = 2000;                  // Random candidates per round, over all kinds.
  int refinements = 40;                   // Local changes tried on the best few.
  // Each positive's weight relative to the others, in the boosting and in the share the threshold
  // keeps; empty: all alike.
  std::vector<double> positive_weights;
};

// The bias and scale that spread the middle 98 % of inv * D over the 48 bins.
inline WeakLookup spread(const int32_t* inv, const int32_t* differences, int count) {
  std::vector<int32_t> values;
  const int step = std::max(1, count / 1024);
  for (int i = 0; i < count; i += step)
    values.push_back(static_cast<int32_t>(static_cast<uint32_t>(inv[i]) *
                                          static_cast<uint32_t>(differences[i])));
  std::sort(values.begin(), values.end());
  const int64_t low = std::clamp<int64_t>(values[values.size() / 100], -(1 << 30), 1 << 30);
  const int64_t high =
      std::clamp<int64_t>(values[values.size() - 1 - values.size() / 100], -(1 << 30), 1 << 30);
  const int64_t span = std::max<int64_t>(1, (high - low) >> 14);
  WeakLookup lookup;
  lookup.bias = static_cast<int32_t>(-low);
  lookup.scale = static_cast<int32_t>(std::min<int64_t>((47ll << 21) / span, 1 << 30));
  return lookup;
}

// The detector's binning: a lookup spread over the 48 bins of the sparse and LUT Haar cascades.
struct SparseBinning {
  using Lookup = WeakLookup;
  static constexpr int kBins = kSparseBins;
  static Lookup spread(const int32_t* inv, const int32_t* differences, int count) {
    return quarnel::spread(inv, differences, count);
  }
  static int bin(const Lookup& lookup, int32_t inv, int32_t difference) {
    return sparse_bin(lookup.bias, lookup.scale, inv, difference);
  }
};

// The family: Feature, count(), positives(), inv(), differences(feature, out),
// random_feature(kind, random), neighbour(feature, random), kind(feature). The binning: Lookup
// (with int16_t values[kBins]), kBins, spread(inv, differences, count), bin(lookup, inv, D).
template <typename Family, typename Binning = SparseBinning>
class Booster {
 public:
  using Feature = typename Family::Feature;
  using Lookup = typename Binning::Lookup;

  explicit Booster(const Family& family) : family_(family) {}

  TrainedStage<Feature, Lookup> train_stage(const StageSettings& settings, std::mt19937_64& random,
                                            double* false_rate) {
    const int count = family_.count();
    const int positives = family_.positives();
    std::vector<double> weights(count);
    for (int i = 0; i < count; ++i)
      weights[i] = i < positives ? 0.5 / positives : 0.5 / (count - positives);
    const std::vector<double>& relative = settings.positive_weights;
    if (!relative.empty()) {
      double total = 0;
      for (int i = 0; i < positives; ++i) total += relative[i];
      for (int i = 0; i < positives; ++i) weights[i] = 0.5 * relative[i] / total;
    }
    std::vector<int32_t> sums(count, 0);
    TrainedStage<Feature, Lookup> stage;
    std::vector<int32_t> differences(count);
    std::vector<uint8_t> bins(count);
    std::vector<int32_t> positive_sums(positives);
    for (int round = 0; round < std::max(settings.weak_count, settings.max_weak); ++round) {
      if (round >= settings.weak_count) {
        const double rate = false_rate_of(sums, settings, positive_sums, nullptr);
        if (rate <= settings.target_false_rate) break;
      }
      const Feature best = search(settings, weights, random);
      family_.differences(best, differences.data());
      TrainedWeak<Feature, Lookup> weak{best,
                                        Binning::spread(family_.inv(), differences.data(), count)};
      double positive[Binning::kBins] = {}, negative[Binning::kBins] = {};
      for (int i = 0; i < count; ++i) {
        bins[i] = static_cast<uint8_t>(Binning::bin(weak.lookup, family_.inv()[i], differences[i]));
        (i < positives ? positive : negative)[bins[i]] += weights[i];
      }
      const double smoothing = 1.0 / count;
      for (int b = 0; b < Binning::kBins; ++b) {
        const double half_log =
            0.5 * std::log((positive[b] + smoothing) / (negative[b] + smoothing));
        weak.lookup.values[b] =
            static_cast<int16_t>(std::lround(std::clamp(half_log, -3.0, 3.0) * kLookupScale));
      }
      double total = 0;
      for (int i = 0; i < count; ++i) {
        const int32_t value = weak.lookup.values[bins[i]];
        sums[i] += value;
        weights[i] *= std::exp((i < positives ? -value : value) / kLookupScale);
        total += weights[i];
      }
      for (double& weight : weights) weight /= total;
      stage.weak.push_back(weak);
    }
    const double rate = false_rate_of(sums, settings, positive_sums, &stage.threshold);
    if (false_rate) *false_rate = rate;
    return stage;
  }

 private:
  // The share of negatives above the threshold that keeps `hit_rate` of the positives (of their
  // weight, when they are weighed).
  double false_rate_of(const std::vector<int32_t>& sums, const StageSettings& settings,
                       std::vector<int32_t>& positive_sums, int32_t* threshold) const {
    const int count = family_.count();
    const int positives = family_.positives();
    const double hit_rate = settings.hit_rate;
    int32_t limit = 0;
    if (settings.positive_weights.empty()) {
      std::copy(sums.begin(), sums.begin() + positives, positive_sums.begin());
      const auto missed = static_cast<size_t>((1.0 - hit_rate) * positives);
      const size_t at = std::min(missed, positive_sums.size() - 1);
      std::nth_element(positive_sums.begin(), positive_sums.begin() + at, positive_sums.end());
      limit = positive_sums[at] - 1;
    } else {
      limit = weighted_limit(sums, settings.positive_weights, hit_rate);
    }
    if (threshold) *threshold = limit;
    int passed = 0;
    for (int i = positives; i < count; ++i) passed += sums[i] > limit;
    return static_cast<double>(passed) / std::max(1, count - positives);
  }

  // The highest threshold below which the positives' weight is at most 1 - `hit_rate` of theirs.
  int32_t weighted_limit(const std::vector<int32_t>& sums, const std::vector<double>& relative,
                         double hit_rate) const {
    const int positives = family_.positives();
    std::vector<int> order(positives);
    for (int i = 0; i < positives; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return sums[a] < sums[b]; });
    double total = 0;
    for (int i = 0; i < positives; ++i) total += relative[i];
    const double allowed = (1.0 - hit_rate) * total;
    double missed = 0;
    size_t at = 0;
    while (at + 1 < order.size() && missed + relative[order[at]] <= allowed)
      missed += relative[order[at++]];
    return sums[order[at]] - 1;
  }

  // Z = sum over bins of sqrt(W+ W-): smaller separates better.
  double score(const Feature& feature, const std::vector<double>& weights,
               std::vector<int32_t>& differences) const {
    const int count = family_.count();
    const int positives = family_.positives();
    family_.differences(feature, differences.data());
    const Lookup lookup = Binning::spread(family_.inv(), differences.data(), count);
    double positive[Binning::kBins] = {}, negative[Binning::kBins] = {};
    const int32_t* inv = family_.inv();
    for (int i = 0; i < positives; ++i)
      positive[Binning::bin(lookup, inv[i], differences[i])] += weights[i];
    for (int i = positives; i < count; ++i)
      negative[Binning::bin(lookup, inv[i], differences[i])] += weights[i];
    double z = 0;
    for (int b = 0; b < Binning::kBins; ++b) z += std::sqrt(positive[b] * negative[b]);
    return z;
  }

  Feature search(const StageSettings& settings, const std::vector<double>& weights,
                 std::mt19937_64& random) const {
    std::vector<Feature> candidates;
    for (int i = 0; i < settings.candidates; ++i)
      candidates.push_back(
          family_.random_feature(settings.kinds[random() % settings.kinds.size()], random));
    std::vector<double> scores(candidates.size());
#pragma omp parallel
    {
      std::vector<int32_t> differences(family_.count());
#pragma omp for schedule(dynamic, 16)
      for (int i = 0; i < static_cast<int>(candidates.size()); ++i)
        scores[i] = score(candidates[i], weights, differences);
    }
    // Local search from the best few, each on its own thread with its own seed.
    constexpr int kStarts = 8;
    std::vector<int> order(candidates.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::partial_sort(order.begin(), order.begin() + std::min<size_t>(kStarts, order.size()),
                      order.end(), [&](int a, int b) { return scores[a] < scores[b]; });
    std::vector<Feature> best(kStarts);
    std::vector<double> best_scores(kStarts);
    std::vector<uint64_t> seeds(kStarts);
    for (auto& seed : seeds) seed = random();
#pragma omp parallel
    {
      std::vector<int32_t> differences(family_.count());
#pragma omp for schedule(dynamic, 1)
      for (int start = 0; start < kStarts; ++start) {
        std::mt19937_64 local(seeds[start]);
        Feature current = candidates[order[start]];
        double current_score = scores[order[start]];
        for (int step = 0; step < settings.refinements; ++step) {
          const Feature next = family_.neighbour(current, local);
          const double next_score = score(next, weights, differences);
          if (next_score < current_score) current = next, current_score = next_score;
        }
        best[start] = current;
        best_scores[start] = current_score;
      }
    }
    const auto winner = std::min_element(best_scores.begin(), best_scores.end());
    return best[winner - best_scores.begin()];
  }

  const Family& family_;
};

}  // namespace quarnel
