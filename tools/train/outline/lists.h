// Boosting the outline search's lookup-table classifiers with the cascade trainer's booster.
//
// A weak classifier reads one Haar-like feature f of the window (the library's kinds 1 to 4 and
// its rectangle arithmetic), takes v = g f with g the window's inverse deviation in Q16 (saturated
// to 32 bits, as the library does), and looks v up in 32 bins between its range's bounds lo and
// hi: bin = (scale (v - lo)) >> 26, with scale = 32768 / (max - min). The range spreads the middle
// 98 % of the values over the bins.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "train/boost.h"
#include "train/outline/samples.h"
#include "train/window_rows.h"

namespace quarnel {

struct OutlineFeature {
  uint8_t kind = 1;
  uint8_t dx = 0, dy = 0, width = 2, height = 1;
};

struct OutlineLookup {
  float min = 0, max = 1;
  int32_t lo = 0, hi = 0, scale = 0;
  int16_t values[32]{};
};

struct OutlineBinning {
  using Lookup = OutlineLookup;
  static constexpr int kBins = 32;
  static Lookup spread(const int32_t* inv, const int32_t* values, int count);
  static int bin(const Lookup& lookup, int32_t inv, int32_t value);
};

using OutlineWeak = TrainedWeak<OutlineFeature, OutlineLookup>;

// Windows of one classifier: positives first.
struct WindowSet {
  int width = 0, height = 0;
  int positives = 0;
  std::vector<Window> windows;
};

// Rows by integral entry.
class OutlineFamily : public WindowRows<int32_t> {
 public:
  using Feature = OutlineFeature;

  explicit OutlineFamily(const WindowSet& set);

  void differences(const Feature& feature, int32_t* out) const;
  Feature random_feature(int kind, std::mt19937_64& random) const;
  Feature neighbour(const Feature& feature, std::mt19937_64& random) const;

 private:
  Feature valid(Feature feature) const;
  int width_, height_;
};

// `count` boosted weak classifiers over the set.
std::vector<OutlineWeak> train_list(const WindowSet& set, int count, std::mt19937_64& random);

// The running sum of the first `weak` classifiers on every window of the set.
std::vector<int32_t> running_sums(const WindowSet& set, const std::vector<OutlineWeak>& list,
                                  int weak);

// One weak classifier's score on one window, the way the library scores it: through the
// library's own feature extractor and bin lookup over an integral image built from the window.
int32_t library_score(const OutlineWeak& weak, const Window& window, int width, int height);

}  // namespace quarnel
