/*
 * Boosts lists of weak classifiers that compare sums of pixel boxes, and scores them.
 * `OutlineFamily` works out a feature's box difference for all windows of a set, and
 * `OutlineBinning` scales it by the window's `inv` and sorts it into a bin, whose value is the
 * classifier's score. `train_list` gives both to the booster, and `running_sums` replays a
 * finished list with the same two. `library_score` takes the library's own route to the same
 * number, so the binning here has to follow the library's arithmetic to the bit.
 */
#include "train/outline/lists.h"

#include <algorithm>
#include <cmath>

#include "landmarks/outline/point_model.h"

namespace quarnel {
namespace {

int32_t saturated(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Multiplies in 64 bits and clamps: 70,000 x 70,000 gives the largest 32-bit value instead of
// wrapping to a wrong one.
int32_t product(int32_t inv, int32_t value) { return saturated(int64_t{inv} * value); }

}  // namespace

OutlineLookup OutlineBinning::spread(const int32_t* inv, const int32_t* values, int count) {
  std::vector<int32_t> sample;
  // Samples about 2,048 to 4,095 values of a large set: 10,000 windows give a step of 4 and 2,500
  // samples. `count` must be at least 1, as the sample is read below.
  const int step = std::max(1, count / 2048);
  for (int i = 0; i < count; i += step) sample.push_back(product(inv[i], values[i]));
  std::sort(sample.begin(), sample.end());
  OutlineLookup lookup;
  // Leaves out about one hundredth at each end, so that a few extreme windows do not stretch the
  // bins: of 2,500 sorted samples, numbers 25 and 2,474 set the range.
  lookup.min = static_cast<float>(sample[sample.size() / 100] / 65536.0);
  lookup.max = static_cast<float>(sample[sample.size() - 1 - sample.size() / 100] / 65536.0);
  // Keeps the divisor of `scale` above zero when nearly all samples are equal.
  if (lookup.max - lookup.min < 0.01f) lookup.max = lookup.min + 0.01f;
  // As the library builds its weak classifiers, in single precision.
  lookup.lo = static_cast<int32_t>(lookup.min * 65536.0f);
  lookup.hi = static_cast<int32_t>(lookup.max * 65536.0f);
  lookup.scale = static_cast<int32_t>(32768.0f / (lookup.max - lookup.min));
  return lookup;
}

int OutlineBinning::bin(const OutlineLookup& lookup, int32_t inv, int32_t value) {
  const int32_t v = product(inv, value);
  // These tests come first, so that below `v` lies strictly between the limits and the difference
  // from `lo` is positive.
  if (v >= lookup.hi) return kBins - 1;
  if (v <= lookup.lo) return 0;
  // With a range from 0 to 1, `scale` is 32,768; a `v` of 32,768, one half, gives 2^30, and the
  // shift by 26 makes that bin 16. Unsigned arithmetic keeps an overflow defined, and the clamp
  // catches what rounding pushes out.
  const uint32_t wrapped = static_cast<uint32_t>(lookup.scale) *
                           (static_cast<uint32_t>(v) - static_cast<uint32_t>(lookup.lo));
  return std::clamp(static_cast<int32_t>(wrapped) >> 26, 0, kBins - 1);
}

OutlineFamily::OutlineFamily(const WindowSet& set)
    : WindowRows(static_cast<int>(set.windows.size()), set.positives,
                 (set.width + 1) * (set.height + 1),
                 [&](int i) {
                   const Window& window = set.windows[i];
                   return WindowCells<int32_t>{window.cells.data(), window.inv};
                 }),
      width_(set.width),
      height_(set.height) {}

void OutlineFamily::differences(const Feature& f, int32_t* out) const {
  const int stride = width_ + 1;
  const size_t n = static_cast<size_t>(count());
  // A row holds one corner for all windows, so a feature reads a few rows side by side.
  auto corner = [&](int x, int y) { return row(y * stride + x); };
  // Box sums wrap as the integral image does.
  auto box = [&](size_t i, int x0, int y0, int x1, int y1) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(corner(x1, y1)[i]) - static_cast<uint32_t>(corner(x1, y0)[i]) -
        static_cast<uint32_t>(corner(x0, y1)[i]) + static_cast<uint32_t>(corner(x0, y0)[i]));
  };
  const int X = f.dx, Y = f.dy, w = f.width, h = f.height;
  for (size_t i = 0; i < n; ++i) {
    int32_t v = 0;
    switch (f.kind) {
      case 1:
        v = box(i, X, Y, X + w / 2, Y + h) - box(i, X + w / 2, Y, X + w, Y + h);
        break;
      case 2:
        v = box(i, X, Y, X + w, Y + h / 2) - box(i, X, Y + h / 2, X + w, Y + h);
        break;
      case 3: {
        // Splits the width near its thirds in integers: a width of 10 gives parts of 3, 3 and 4.
        const int a = X + ((1365 * w) >> 12), b = X + ((1365 * w) >> 11);
        v = box(i, X, Y, a, Y + h) - box(i, a, Y, b, Y + h) + box(i, b, Y, X + w, Y + h);
        break;
      }
      case 4: {
        const int m = X + w / 2, k = Y + h / 2;
        v = box(i, X, Y, m, k) + box(i, m, k, X + w, Y + h) - box(i, m, Y, X + w, k) -
            box(i, X, k, m, Y + h);
        break;
      }
      default:
        break;
    }
    out[i] = v;
  }
}

OutlineFeature OutlineFamily::valid(Feature f) const {
  const int min_w = f.kind == 3 ? 3 : (f.kind == 2 ? 1 : 2);
  const int min_h = f.kind == 2 || f.kind == 4 ? 2 : 1;
  // Sizes are clamped before positions, whose limits depend on them: in a window 10 wide, a
  // feature of width 7 at 6 moves to 3.
  f.width = static_cast<uint8_t>(std::clamp<int>(f.width, min_w, width_));
  f.height = static_cast<uint8_t>(std::clamp<int>(f.height, min_h, height_));
  f.dx = static_cast<uint8_t>(std::clamp<int>(f.dx, 0, width_ - f.width));
  f.dy = static_cast<uint8_t>(std::clamp<int>(f.dy, 0, height_ - f.height));
  return f;
}

OutlineFeature OutlineFamily::random_feature(int kind, std::mt19937_64& random) const {
  Feature f;
  f.kind = static_cast<uint8_t>(kind);
  f.width = static_cast<uint8_t>(1 + random() % width_);
  f.height = static_cast<uint8_t>(1 + random() % height_);
  // Settles the size first, since the position is drawn from the room that it leaves.
  f = valid(f);
  f.dx = static_cast<uint8_t>(random() % (width_ - f.width + 1));
  f.dy = static_cast<uint8_t>(random() % (height_ - f.height + 1));
  return f;
}

OutlineFeature OutlineFamily::neighbour(const Feature& feature, std::mt19937_64& random) const {
  Feature f = feature;
  const int change = (random() & 1) ? 1 : -1;
  switch (random() % 5) {
    case 0:
      // Stops at 0 before the cast: -1 would become 255, and `valid` would then move the feature
      // to the far side.
      f.dx = static_cast<uint8_t>(std::max(0, f.dx + change));
      break;
    case 1:
      f.dy = static_cast<uint8_t>(std::max(0, f.dy + change));
      break;
    case 2:
      f.width = static_cast<uint8_t>(std::max(1, f.width + change));
      break;
    case 3:
      f.height = static_cast<uint8_t>(std::max(1, f.height + change));
      break;
    default:
      f.kind = static_cast<uint8_t>(1 + random() % 4);
      break;
  }
  // A new kind may need a larger least size, and a grown box may stick out, so the result is
  // fitted again.
  return valid(f);
}

std::vector<OutlineWeak> train_list(const WindowSet& set, int count, std::mt19937_64& random) {
  const OutlineFamily family(set);
  Booster<OutlineFamily, OutlineBinning> booster(family);
  StageSettings settings;
  settings.weak_count = settings.max_weak = count;
  settings.hit_rate = 0.99;
  settings.candidates = 400;
  settings.refinements = 16;
  return booster.train_stage(settings, random, nullptr).weak;
}

std::vector<int32_t> running_sums(const WindowSet& set, const std::vector<OutlineWeak>& list,
                                  int weak) {
  // `weak` must not exceed the list's length. The sums keep the order of the windows, positives
  // first.
  const OutlineFamily family(set);
  std::vector<int32_t> sums(set.windows.size(), 0), values(set.windows.size());
  for (int k = 0; k < weak; ++k) {
    family.differences(list[k].feature, values.data());
    for (size_t i = 0; i < sums.size(); ++i)
      sums[i] +=
          list[k].lookup.values[OutlineBinning::bin(list[k].lookup, family.inv()[i], values[i])];
  }
  return sums;
}

int32_t library_score(const OutlineWeak& weak, const Window& window, int width, int height) {
  std::vector<uint8_t> block(image_bytes(width + 1, height + 1, 4));
  ImageInt* integral = makeImageInt_buff(block.data(), width + 1, height + 1);
  // The window's cells are already an integral image with one extra row and column, so they are
  // copied as they are.
  for (int r = 0; r <= height; ++r)
    for (int c = 0; c <= width; ++c) integral->rows[r][c] = window.cells[r * (width + 1) + c];
  std::vector<uint8_t> list_block(lut_list_bytes(1, 32));
  LutListRT* list = makeLutListRT_buff(list_block.data(), 1, 32, width, height);
  const uint8_t config[5] = {weak.feature.kind, weak.feature.dx, weak.feature.dy,
                             weak.feature.width, weak.feature.height};
  const float range[2] = {weak.lookup.min, weak.lookup.max};
  uint8_t lut[64];
  for (int b = 0; b < 32; ++b) {
    // Splits the value into two bytes, the low one first: 0x1234 becomes 0x34, 0x12.
    lut[2 * b] = static_cast<uint8_t>(weak.lookup.values[b] & 0xFF);
    lut[2 * b + 1] = static_cast<uint8_t>((weak.lookup.values[b] >> 8) & 0xFF);
  }
  build_weak_classifier(list->items[0], config, range, lut);
  return weakLUTRT(list->items[0], 32, integral, window.inv, 0, 0);
}

}  // namespace quarnel
