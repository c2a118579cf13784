/*
 * Creates, varies, mirrors and evaluates rectangle features on integral images, and packs trained
 * stages into a byte table and back. A patch first becomes an IntegralWindow; features are then
 * valued on one window at a time, or by differences() over all windows of a family, and the stage
 * functions add up looked-up values on top. New features all pass through shaped, whose word order
 * mirror_of and neighbour rely on. write and read_haar_table must keep the same field order.
 */
#include "train/haar_family.h"

#include <algorithm>

#include "base/numeric.h"
#include "detect/integral.h"
#include "detect/sparse_cascade.h"
#include "train/table_bytes.h"

namespace quarnel {
namespace {

constexpr int kWindow = kSparseWindow;

// The shape's rectangles in table form, kept inside the window.
HaarFeature shaped(int kind, int x, int y, int unit_w, int unit_h) {
  // words[0] is the whole rectangle and the later words are parts inside it; a third word that a
  // kind does not need stays 0.
  HaarFeature f;
  f.kind = kind;
  switch (kind) {
    case 0:
      f.words = {encode_box({x, y, 2 * unit_w, unit_h}), encode_box({x, y, unit_w, unit_h}), 0};
      break;
    case 1:
      f.words = {encode_box({x, y, unit_w, 2 * unit_h}), encode_box({x, y, unit_w, unit_h}), 0};
      break;
    case 2:
      f.words = {encode_box({x, y, 3 * unit_w, unit_h}),
                 encode_box({x + unit_w, y, unit_w, unit_h}), 0};
      break;
    case 3:
      f.words = {encode_box({x, y, unit_w, 3 * unit_h}),
                 encode_box({x, y + unit_h, unit_w, unit_h}), 0};
      break;
    // Kind 4 is a 2 x 2 checkerboard: the parts are its top left and bottom right cells.
    default:
      f.words = {encode_box({x, y, 2 * unit_w, 2 * unit_h}), encode_box({x, y, unit_w, unit_h}),
                 encode_box({x + unit_w, y + unit_h, unit_w, unit_h})};
      break;
  }
  return f;
}

// Units across and down that a kind's whole rectangle spans.
void spans(int kind, int* across, int* down) {
  *across = kind == 0 || kind == 4 ? 2 : (kind == 2 ? 3 : 1);
  *down = kind == 1 || kind == 4 ? 2 : (kind == 3 ? 3 : 1);
}

// The size is drawn before the position, so the shape fits and at least one position remains.
// Large shapes with few positions therefore come up about as often as small ones with many.
HaarFeature random_shape(int kind, std::mt19937_64& random) {
  int across, down;
  spans(kind, &across, &down);
  const int unit_w = 1 + static_cast<int>(random() % (kWindow / across));
  const int unit_h = 1 + static_cast<int>(random() % (kWindow / down));
  const int x = static_cast<int>(random() % (kWindow - across * unit_w + 1));
  const int y = static_cast<int>(random() % (kWindow - down * unit_h + 1));
  return shaped(kind, x, y, unit_w, unit_h);
}

// terms needs room for kHaarMaxRects entries. The callers here use the array and the count and
// ignore the returned first term.
HaarTerm base_terms_of(const HaarFeature& feature, HaarTerm* terms, int* count) {
  *count = haar_terms(feature.kind, feature.words.data(), 1024, kWindow, 0, terms);
  return terms[0];
}

// The mirror of a feature: kinds 1-3 reflect every rectangle; kinds 0 and 4 reflect the whole and
// keep their sub-rectangles in place, so that their value changes sign.
HaarFeature mirror_of(const HaarFeature& feature) {
  HaarFeature m = feature;
  const HaarBox whole = decode_box(feature.words[0]);
  const HaarBox reflected{kWindow - whole.x - whole.width, whole.y, whole.width, whole.height};
  if (feature.kind == 0 || feature.kind == 4) {
    // A true reflection would move the left part to the right half. Keeping it on the left swaps
    // the roles of the halves, which write makes up for by changing the bias and reversing the
    // lookup bins.
    const HaarBox part = decode_box(feature.words[1]);
    m.words[0] = encode_box(reflected);
    m.words[1] = encode_box({reflected.x, reflected.y, part.width, part.height});
    if (feature.kind == 4)
      m.words[2] = encode_box(
          {reflected.x + part.width, reflected.y + part.height, part.width, part.height});
  } else {
    // These kinds have two rectangles; the third word stays as copied.
    for (int w = 0; w < 2; ++w) {
      const HaarBox box = decode_box(feature.words[w]);
      m.words[w] = encode_box({kWindow - box.x - box.width, box.y, box.width, box.height});
    }
  }
  return m;
}

}  // namespace

IntegralWindow integral_window(const uint8_t* patch) {
  IntegralWindow window{};
  uint8_t source[kPatchPixels];
  std::copy_n(patch, kPatchPixels, source);
  uint32_t squares[kIntegralCells];
  QfImage image = image_header(kWindow, kWindow, kDepth8u, kWindow, source);
  QfImage sums =
      image_header(kIntegralSide, kIntegralSide, kDepth32s, 4 * kIntegralSide, window.sums);
  QfImage square =
      image_header(kIntegralSide, kIntegralSide, kDepth32s, 4 * kIntegralSide, squares);
  fpqf_qfIntegral_smallrect(&image, &sums, &square);
  // The variance window: the inner 18 x 18 pixels.
  auto at = [&](const auto* data, int x, int y) { return data[y * kIntegralSide + x]; };
  // An integral cell holds the sum of the pixels above and to the left of it, so corners 1 and 19
  // enclose pixels 1 to 18 each way, 324 in all. Their squares total at most 324 * 255 * 255 =
  // 21068100, which fits in 32 bits.
  const uint32_t sum = static_cast<uint32_t>(at(window.sums, 19, 19) - at(window.sums, 1, 19) -
                                             at(window.sums, 19, 1) + at(window.sums, 1, 1));
  const uint64_t square_sum = static_cast<uint32_t>(at(squares, 19, 19) - at(squares, 1, 19) -
                                                    at(squares, 19, 1) + at(squares, 1, 1));
  window.inv_deviation = sparse_inv_deviation(sum, square_sum, 324);
  return window;
}

// Patches lie end to end, and an incomplete one at the end is dropped. The vector has its full
// size before the loop and each iteration writes only its own element, so the threads need no
// lock.
std::vector<IntegralWindow> integral_windows(const std::vector<uint8_t>& patches) {
  std::vector<IntegralWindow> windows(patches.size() / kPatchPixels);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < static_cast<int>(windows.size()); ++i)
    windows[i] = integral_window(patches.data() + static_cast<size_t>(i) * kPatchPixels);
  return windows;
}

int32_t haar_feature_value(const HaarFeature& feature, const IntegralWindow& window) {
  HaarTerm terms[kHaarMaxRects];
  int count = 0;
  base_terms_of(feature, terms, &count);
  // Zeroed because haar_value is always told to take kHaarMaxRects rectangles, even when the
  // feature has fewer.
  HaarCorners corners[kHaarMaxRects]{};
  int8_t weights[kHaarMaxRects]{};
  for (int t = 0; t < count; ++t) {
    corners[t] = corners_of(terms[t].box, kIntegralSide);
    weights[t] = static_cast<int8_t>(terms[t].weight);
  }
  return haar_value(corners, weights, kHaarMaxRects, window.sums);
}

// Evaluates one feature on every window, rectangle by rectangle: each row holds one integral cell
// for all windows, so the inner loop runs straight along four arrays. out must have room for
// count() values, and its old contents are overwritten. The values are not normalised by the
// deviation.
void HaarFamily::differences(const Feature& feature, int32_t* out) const {
  HaarTerm terms[kHaarMaxRects];
  int term_count = 0;
  base_terms_of(feature, terms, &term_count);
  const int windows = count();
  std::fill(out, out + windows, 0);
  for (int t = 0; t < term_count; ++t) {
    const HaarCorners c = corners_of(terms[t].box, kIntegralSide);
    const int32_t* tl = row(c.top_left);
    const int32_t* tr = row(c.top_right);
    const int32_t* bl = row(c.bottom_left);
    const int32_t* br = row(c.bottom_right);
    const int32_t weight = terms[t].weight;
    // With corners tl = 10, tr = 30, bl = 25 and br = 70 the rectangle holds 70 - 30 - 25 + 10 =
    // 25.
    for (int i = 0; i < windows; ++i) out[i] += weight * (br[i] - tr[i] - bl[i] + tl[i]);
  }
}

HaarFeature HaarFamily::random_feature(int kind, std::mt19937_64& random) const {
  return random_shape(kind, random);
}

HaarFeature HaarFamily::neighbour(const Feature& feature, std::mt19937_64& random) const {
  const HaarBox whole = decode_box(feature.words[0]);
  int across, down;
  spans(feature.kind, &across, &down);
  // Undoes the multiplication in shaped: a kind 2 feature 12 wide has units of 4.
  int unit_w = whole.width / across, unit_h = whole.height / down, x = whole.x, y = whole.y;
  // Four cases in five move or resize by one step; the fifth draws a fresh shape of the same kind,
  // which lets a search leave its surroundings.
  switch (random() % 5) {
    case 0:
      x += random() % 2 ? 1 : -1;
      break;
    case 1:
      y += random() % 2 ? 1 : -1;
      break;
    case 2:
      unit_w += random() % 2 ? 1 : -1;
      break;
    case 3:
      unit_h += random() % 2 ? 1 : -1;
      break;
    default:
      return random_shape(feature.kind, random);
  }
  // Sizes are clamped first because the limits on x and y depend on them. A kind 0 shape of unit 4
  // touching the right edge that grows to 5 has its x pushed left by 2. A step that is clamped
  // away returns the feature unchanged.
  unit_w = std::clamp(unit_w, 1, kWindow / across);
  unit_h = std::clamp(unit_h, 1, kWindow / down);
  x = std::clamp(x, 0, kWindow - across * unit_w);
  y = std::clamp(y, 0, kWindow - down * unit_h);
  return shaped(feature.kind, x, y, unit_w, unit_h);
}

// Each feature value, with the window's inverse deviation, selects a bin, and that bin's value is
// added. Since these are integers, the order of the weak classifiers does not affect the sum.
int32_t haar_stage_sum(const HaarStageData& stage, const IntegralWindow& window) {
  int32_t sum = 0;
  for (const auto& weak : stage.weak)
    sum += weak.lookup.values[sparse_bin(weak.lookup.bias, weak.lookup.scale, window.inv_deviation,
                                         haar_feature_value(weak.feature, window))];
  return sum;
}

// Stops at the first stage that fails. A sum equal to the threshold fails too, and an empty list
// of stages passes every window.
bool haar_passes(const std::vector<HaarStageData>& stages, const IntegralWindow& window) {
  for (const auto& stage : stages)
    if (haar_stage_sum(stage, window) - stage.threshold <= 0) return false;
  return true;
}

namespace {

std::vector<uint8_t> write(const std::vector<HaarStageData>& stages, bool mirrored) {
  std::vector<uint8_t> bytes;
  // Holds the place of the total size, which is only known at the end and is stored over it there.
  put(bytes, 0);
  put(bytes, static_cast<int32_t>(stages.size()));
  put(bytes, kWindow);
  put(bytes, kWindow);
  for (const auto& stage : stages) {
    auto weak = stage.weak;
    // The table records only how many features each kind has, so they must be grouped by kind for
    // the reader to tell them apart. The sort works on a copy and keeps the trained order within a
    // kind.
    std::stable_sort(weak.begin(), weak.end(),
                     [](const auto& a, const auto& b) { return a.feature.kind < b.feature.kind; });
    int32_t count[kHaarKinds] = {};
    for (const auto& w : weak) ++count[w.feature.kind];
    put(bytes, static_cast<int32_t>(weak.size()));
    for (int32_t c : count) put(bytes, c);
    put(bytes, stage.threshold);
    for (const auto& w : weak) {
      const HaarFeature feature = mirrored ? mirror_of(w.feature) : w.feature;
      for (int i = 0; i < haar_rect_words(feature.kind); ++i)
        put(bytes, static_cast<int32_t>(feature.words[i]));
      int32_t bias = w.lookup.bias;
      if (mirrored && haar_uses_block_a(feature.kind)) {
        // The value changes sign: offset the bins so that they run the other way.
        const int64_t span = (int64_t{47} << 21) / std::max(1, w.lookup.scale);
        // Computed in 64 bits because 47 << 21 shifted by another 14 overflows 32. A scale of 6016
        // gives span 16384, so a bias of 1000 becomes 268435456 - 1000 = 268434456.
        bias = static_cast<int32_t>((span << 14) - w.lookup.bias);
      }
      // The reader applies the same subtraction, which is its own inverse.
      put(bytes, kHaarLookupBias - bias);
      put(bytes, w.lookup.scale);
    }
    // Writes the lookup values of one group of kinds, in the order of the features above. Mirrored
    // block A tables run from the last bin to the first, to match the negated feature value.
    auto tables = [&](bool block_a) {
      for (const auto& w : weak) {
        if (haar_uses_block_a(w.feature.kind) != block_a) continue;
        for (int b = 0; b < kSparseBins; ++b) {
          const int16_t value =
              mirrored && block_a ? w.lookup.values[kSparseBins - 1 - b] : w.lookup.values[b];
          const size_t at = bytes.size();
          bytes.resize(at + 2);
          store(bytes.data() + at, value);
        }
      }
    };
    tables(true);
    // For the remaining kinds mirroring leaves the lookup values as they are, so the mirrored
    // table omits them and does not hold a full set by itself.
    if (!mirrored) tables(false);
  }
  store(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

}  // namespace

std::vector<uint8_t> haar_table(const std::vector<HaarStageData>& stages) {
  return write(stages, false);
}

std::vector<uint8_t> mirrored_haar_table(const std::vector<HaarStageData>& stages) {
  return write(stages, true);
}

// Expects the unmirrored layout, with both groups of lookup values. A table whose computed length
// differs from its real size gives an empty list, as does one with no stages. Features come back
// grouped by kind, not in trained order.
std::vector<HaarStageData> read_haar_table(const std::vector<uint8_t>& table) {
  std::vector<HaarStageData> stages;
  if (table.size() < 16 || haar_table_bytes(table.data(), static_cast<int32_t>(table.size()),
                                            false) != static_cast<int32_t>(table.size()))
    return stages;
  const int32_t count = load<int32_t>(table.data() + 4);
  const uint8_t* at = table.data() + 16;
  for (int32_t s = 0; s < count; ++s) {
    HaarStageData stage;
    int32_t kinds[kHaarKinds];
    // Starts 4 bytes in, past the stage's total, which is not needed as the counts per kind add up
    // to it.
    for (int k = 0; k < kHaarKinds; ++k) kinds[k] = load<int32_t>(at + 4 + 4 * k);
    stage.threshold = load<int32_t>(at + 48);
    at += kHaarStageHeader;
    for (int k = 0; k < kHaarKinds; ++k) {
      for (int n = 0; n < kinds[k]; ++n) {
        TrainedWeak<HaarFeature> w;
        // The kind is not stored with the feature; it follows from the position in the sequence.
        w.feature.kind = k;
        for (int i = 0; i < haar_rect_words(k); ++i)
          w.feature.words[i] = load<uint32_t>(at + 4 * i);
        at += 4 * haar_rect_words(k);
        w.lookup.bias = kHaarLookupBias - load<int32_t>(at);
        w.lookup.scale = load<int32_t>(at + 4);
        at += 8;
        stage.weak.push_back(w);
      }
    }
    // The lookup values follow all the features of the stage, so they need a second pass, block A
    // first as in write.
    for (bool block_a : {true, false}) {
      for (auto& w : stage.weak) {
        if (haar_uses_block_a(w.feature.kind) != block_a) continue;
        for (int b = 0; b < kSparseBins; ++b) w.lookup.values[b] = load<int16_t>(at + 2 * b);
        at += 2 * kSparseBins;
      }
    }
    stages.push_back(stage);
  }
  return stages;
}

}  // namespace quarnel
