// Clustering and thresholding of colour and grey plain images: two-class, k-class and
// three-class k-means, grey-quantile seeds and Otsu splits.
//
// Every k-means stops after kMaxPasses at the latest, and a class that loses all its pixels
// keeps its mean.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/maths/maths.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

// Splits the pixels of an image into classes by colour or by grey level and writes a label for
// each pixel. The k-means calls alternate between assigning pixels to the nearest mean and
// recomputing the means until little changes. Two and three classes start from fixed areas of the
// image, while k classes start from the mean colours of grey-level quantiles. The Otsu calls
// instead pick one grey threshold from a histogram and mark the pixels above it. Region variants
// consider only pixels whose region byte is exactly 255.
constexpr int32_t kMaxPasses = 100;
// Two-class passes stop once the mean count of relabelled pixels over two passes moves by less.
constexpr int64_t kSettledChangeDrift = 5;
// Three-class passes stop once fewer pixels than this change class.
constexpr int64_t kSettledChanges = 5;
// k-class passes stop once the total squared distance moves by no more than this.
constexpr int64_t kSettledCost = 99;
// Above any squared distance of two colours (3 * 255 * 255).
constexpr int64_t kFarColour = 10000000;
// An Otsu split below this score, or with class means this close, is weak.
constexpr int32_t kClearSplitScore = 200;
constexpr float kLeastMeanGap = 5;
// A clear local split lowers its threshold by this much before the side test.
constexpr int32_t kThresholdEase = 8;

// Means are 64-bit integers, and with channels and means within 0 to 255 the result is at most
// 195075.
int64_t squared_distance(const uint8_t* p, const int64_t* mean) {
  int64_t d = 0;
  for (int c = 0; c < 3; ++c) d += (p[c] - mean[c]) * (p[c] - mean[c]);
  return d;
}

// Integer thirds, upper bound excluded: a width of 10 gives columns 3 to 5. An image of a single
// row or column has no centre at all.
bool in_centre(const PlainImage& image, int32_t x, int32_t y) {
  return y >= image.height / 3 && y < 2 * image.height / 3 && x >= image.width / 3 &&
         x < 2 * image.width / 3;
}

// Two classes, 255 and 0, seeded by the central third; over the region's pixels (255 in the
// region mask), or over every pixel without one.
int32_t two_class(const PlainImage& image, const PlainImage* region, PlainImage& labels) {
  const auto member = [&](int32_t x, int32_t y) {
    return !region || byte_at(*region, x, y) == 255;
  };
  int64_t total[3] = {}, seeded[3] = {}, members = 0, seeds = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      // Every label is reset here, so pixels outside the region end up 0 and the passes below can
      // rely on labels being either 0 or 255.
      byte_at(labels, x, y) = 0;
      if (!member(x, y)) continue;
      const uint8_t* p = pixel_at(image, x, y);
      ++members;
      for (int c = 0; c < 3; ++c) total[c] += p[c];
      if (in_centre(image, x, y)) {
        byte_at(labels, x, y) = 255;
        ++seeds;
        for (int c = 0; c < 3; ++c) seeded[c] += p[c];
      }
    }
  }
  // With a region, both classes need a seed pixel, otherwise one of the means would have nothing
  // to start from. The labels have already been overwritten when this returns.
  if (region && (seeds == 0 || seeds == members)) return kClusterNothingToSplit;
  int64_t inside[3] = {}, outside[3] = {};
  // The outside sums are the totals less the inside sums, so a pass only has to add up one class.
  // When either class is empty both means stay as they were, which also keeps both divisors above
  // zero.
  const auto means = [&](const int64_t* sums, int64_t count) {
    if (count <= 0 || count >= members) return;
    for (int c = 0; c < 3; ++c) {
      inside[c] = sums[c] / count;
      outside[c] = (total[c] - sums[c]) / (members - count);
    }
  };
  means(seeded, seeds);
  int64_t previous_changes = 0, previous_average = 0;
  for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
    int64_t changes = 0, sums[3] = {}, count = 0;
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x) {
        if (!member(x, y)) continue;
        const uint8_t* p = pixel_at(image, x, y);
        // Despite the name, a negative value means the pixel is nearer to the inside mean and a
        // positive one that it is nearer to the outside mean. At zero the label stays, so ties
        // cannot flip back and forth.
        const int64_t nearer_outside = squared_distance(p, inside) - squared_distance(p, outside);
        uint8_t& label = byte_at(labels, x, y);
        if (label == 0 && nearer_outside < 0) {
          label = 255;
          ++changes;
        } else if (label == 255 && nearer_outside > 0) {
          label = 0;
          ++changes;
        }
        // Summed after the label is settled, so the next means follow from the same scan.
        if (label == 255) {
          ++count;
          for (int c = 0; c < 3; ++c) sums[c] += p[c];
        }
      }
    }
    // Averaging two passes lets labels that keep swapping in similar numbers still count as
    // settled. Changes of 40, 42 and 40 give averages of 20, 41 and 41, and the third pass stops.
    // Both history values start at 0, so a first pass with fewer than 10 changes ends the loop at
    // once.
    const int64_t average = (changes + previous_changes) >> 1;
    if (std::llabs(previous_average - average) < kSettledChangeDrift) break;
    previous_changes = changes;
    previous_average = average;
    means(sums, count);
  }
  return kOk;
}

// The grey-quantile classes' mean colours, over the region's pixels or all.
[[nodiscard]] int32_t quantile_seeds(MemHandle memory, const PlainImage& image,
                                     const PlainImage* region, int32_t k, int32_t* centres) {
  PlainOwner grey(memory, create_bytes(memory, image.width, image.height));
  // Four entries per class: three channel sums, then the pixel count.
  Buffer<int64_t> sums = Buffer<int64_t>::zeroed(memory, 4 * int64_t{k});
  if (!grey || !sums) return kErrOutOfMemory;
  qfvideomskd_RGB2Grey(&image, grey.get());
  int32_t histogram[256] = {};
  int64_t members = 0;
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      if (!region || byte_at(*region, x, y) == 255) {
        ++histogram[byte_at(*grey, x, y)];
        ++members;
      }
  // Thresholds that the histogram never reaches stay above every grey level.
  Buffer<int32_t> thresholds = Buffer<int32_t>::allocate(memory, std::max(k - 1, 1));
  if (!thresholds) return kErrOutOfMemory;
  int64_t running = 0;
  int32_t level = 0;
  for (int32_t j = 1; j < k; ++j) {
    thresholds[j - 1] = 256;
    for (; level < 256; ++level) {
      running += histogram[level];
      // Cut j falls at the first level where at least j / k of the pixels have been counted. With
      // 90 pixels and k = 3 the cuts come at 30 and 60.
      if (running >= j * members / k) {
        // Stepping past the level keeps two cuts from sharing it and its pixels from being counted
        // twice. If all 90 pixels have grey 50, the cuts are 50 and 51, every pixel lands in class
        // 1, and classes 0 and 2 are empty.
        thresholds[j - 1] = level++;
        break;
      }
    }
  }
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      if (region && byte_at(*region, x, y) != 255) continue;
      const int32_t level_here = byte_at(*grey, x, y);
      int32_t cls = 0;
      // The thresholds never decrease, so the number of them at or below the level is the class. A
      // pixel equal to a threshold belongs to the class above it.
      for (int32_t j = 0; j < k - 1; ++j) cls += thresholds[j] <= level_here;
      const uint8_t* p = pixel_at(image, x, y);
      ++sums[4 * cls + 3];
      for (int c = 0; c < 3; ++c) sums[4 * cls + c] += p[c];
    }
  }
  for (int32_t cls = 0; cls < k; ++cls) {
    for (int c = 0; c < 3; ++c) {
      // An empty class gets black as its centre rather than a division by zero.
      centres[3 * cls + c] =
          sums[4 * cls + 3] ? static_cast<int32_t>(sums[4 * cls + c] / sums[4 * cls + 3]) : 0;
    }
  }
  return kOk;
}

// Writes class numbers from 0 to k - 1 into the labels, which are bytes, so k must not exceed 256.
// Pixels outside the region keep their old label. Classes start in order of rising grey level, but
// later passes move the centres without sorting them again.
int32_t k_class(MemHandle memory, const PlainImage* image, const PlainImage* region, int32_t k,
                PlainImage* labels) {
  if (!image || !labels || k < 2) return kSkinExtractInvalid;
  // The seeding call fills 32-bit centres, the form its exported wrappers hand out, while the
  // distance function takes 64-bit means, hence the two buffers.
  Buffer<int32_t> seeds = Buffer<int32_t>::allocate(memory, 3 * int64_t{k});
  Buffer<int64_t> centres = Buffer<int64_t>::allocate(memory, 3 * int64_t{k});
  Buffer<int64_t> sums = Buffer<int64_t>::allocate(memory, 4 * int64_t{k});
  if (!seeds || !centres || !sums) return kErrOutOfMemory;
  if (const int32_t result = quantile_seeds(memory, *image, region, k, seeds.data())) return result;
  for (int32_t i = 0; i < 3 * k; ++i) centres[i] = seeds[i];
  const auto member = [&](int32_t x, int32_t y) {
    return !region || byte_at(*region, x, y) == 255;
  };
  int64_t previous = 0;
  for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t y = 0; y < image->height; ++y) {
      for (int32_t x = 0; x < image->width; ++x) {
        if (!member(x, y)) continue;
        const uint8_t* p = pixel_at(*image, x, y);
        int64_t best = kFarColour;
        int32_t cls = 0;
        for (int32_t c = 0; c < k; ++c) {
          const int64_t distance = squared_distance(p, &centres[3 * c]);
          // The strict comparison gives a tie to the lowest class number.
          if (distance < best) {
            best = distance;
            cls = c;
          }
        }
        byte_at(*labels, x, y) = static_cast<uint8_t>(cls);
        ++sums[4 * cls + 3];
        for (int ch = 0; ch < 3; ++ch) sums[4 * cls + ch] += p[ch];
      }
    }
    for (int32_t c = 0; c < k; ++c) {
      if (sums[4 * c + 3] == 0) continue;
      for (int ch = 0; ch < 3; ++ch) centres[3 * c + ch] = sums[4 * c + ch] / sums[4 * c + 3];
    }
    // The cost is measured against the means just updated, using the labels of this pass. Since
    // previous starts at 0, an image whose classes already fit to within the limit stops after one
    // pass.
    int64_t total = 0;
    for (int32_t y = 0; y < image->height; ++y)
      for (int32_t x = 0; x < image->width; ++x)
        if (member(x, y))
          total += squared_distance(pixel_at(*image, x, y), &centres[3 * byte_at(*labels, x, y)]);
    if (std::llabs(total - previous) <= kSettledCost) break;
    previous = total;
  }
  return kOk;
}

// The Otsu split of the grey values the test admits; a count of 0 when none.
struct Split {
  // Stays -1 when no split had a wide enough gap, as in an area of one grey value. Every grey
  // level is above -1.
  int32_t threshold = -1;
  int32_t score = 0;
  int64_t count = 0;
};

// Tries each level l as a cut between the greys below l and those from l up, and scores it by the
// product of the two shares and the squared gap of the means. For two pixels of 50 and 150, l = 51
// gives shares of 0.5 and a gap of 100, so the score is 2500 and the threshold 51. Right and
// bottom of the area are excluded.
template <typename Admit>
Split otsu(const PlainImage& grey, Admit admit, Rect area) {
  int64_t histogram[256] = {};
  Split split;
  int64_t sum = 0;
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x)
      if (admit(x, y)) {
        ++histogram[byte_at(grey, x, y)];
        sum += byte_at(grey, x, y);
        ++split.count;
      }
  if (split.count == 0) return split;
  int64_t count = 0, partial = 0, low_mean = 0, high_mean = 0;
  for (int32_t l = 1; l <= 255; ++l) {
    count += histogram[l - 1];
    partial += histogram[l - 1] * (l - 1);
    const float omega = static_cast<float>(count) * (1.0f / static_cast<float>(split.count));
    // The means are whole numbers, rounded down. A side without pixels keeps its last mean, which
    // avoids dividing by zero.
    if (count > 0) low_mean = partial / count;
    if (split.count - count > 0) high_mean = (sum - partial) / (split.count - count);
    const float gap = static_cast<float>(low_mean - high_mean);
    const float sigma = gap * omega * (1 - omega) * gap;
    // Against the best score as kept, truncated to an integer.
    if (sigma > static_cast<float>(split.score)) {
      // Because the fraction is dropped, a later cut with the same sigma can win again: after
      // 2400.6 is kept as 2400, another 2400.6 passes and moves the threshold on. With a
      // whole-number sigma the first of equal cuts stays.
      split.score = static_cast<int32_t>(sigma);
      // The score rises even when the means are too close, while the threshold keeps its earlier
      // value. The two can therefore come from different cuts.
      if (std::fabs(gap) > kLeastMeanGap) split.threshold = l;
    }
  }
  return split;
}

}  // namespace

extern "C" {

int32_t qfvideomskd_Kmeans(const PlainImage* image, PlainImage* labels) {
  if (!image || !labels) return kSkinExtractNull;
  return two_class(*image, nullptr, *labels);
}

// Passing a null region would cluster the whole image, because the shared routine takes null to
// mean every pixel.
int32_t qfvideomskd_Kmeans_local(const PlainImage* image, const PlainImage* region,
                                 PlainImage* labels) {
  return two_class(*image, region, *labels);
}

int32_t qfvideomskd_KmeansInitial(MemHandle memory, const PlainImage* image, int32_t k,
                                  int32_t* centres) {
  if (!image || !centres || k < 1) return kSkinExtractInvalid;
  return quantile_seeds(memory, *image, nullptr, k, centres);
}

int32_t qfvideomskd_KmeansInitial_local(MemHandle memory, const PlainImage* image,
                                        const PlainImage* region, int32_t k, int32_t* centres) {
  if (!image || !region || !centres || k < 1) return kSkinExtractInvalid;
  return quantile_seeds(memory, *image, region, k, centres);
}

int32_t qfvideomskd_KmeansNew(MemHandle memory, const PlainImage* image, int32_t k,
                              PlainImage* labels) {
  return k_class(memory, image, nullptr, k, labels);
}

int32_t qfvideomskd_kmeansNew_local(MemHandle memory, const PlainImage* image,
                                    const PlainImage* region, int32_t k, PlainImage* labels) {
  if (!region) return kSkinExtractInvalid;
  return k_class(memory, image, region, k, labels);
}

int32_t qfvideomskd_Kmeans3(const PlainImage* image, PlainImage* labels) {
  const int32_t width = image->width, height = image->height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      byte_at(*labels, x, y) = in_centre(*image, x, y) ? 255 : y < height / 3 ? 128 : 0;
  const uint8_t classes[3] = {255, 128, 0};
  int64_t means[3][3] = {};
  for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
    int64_t sums[3][4] = {};
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const int32_t label = byte_at(*labels, x, y);
        // Any label other than 255 or 128 counts as the third class.
        const int cls = label == 255 ? 0 : label == 128 ? 1 : 2;
        const uint8_t* p = pixel_at(*image, x, y);
        ++sums[cls][3];
        for (int c = 0; c < 3; ++c) sums[cls][c] += p[c];
      }
    for (int cls = 0; cls < 3; ++cls) {
      // A class that is empty from the first pass keeps a mean of black and can still win dark
      // pixels later.
      if (sums[cls][3] == 0) continue;
      for (int c = 0; c < 3; ++c) means[cls][c] = sums[cls][c] / sums[cls][3];
    }
    int64_t changes = 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = pixel_at(*image, x, y);
        uint32_t distance[3];
        for (int cls = 0; cls < 3; ++cls) {
          distance[cls] = LSQRT(static_cast<uint32_t>(squared_distance(p, means[cls])));
        }
        uint8_t& label = byte_at(*labels, x, y);
        uint8_t next = label;
        for (int cls = 0; cls < 3; ++cls) {
          const int first = (cls + 1) % 3, second = (cls + 2) % 3;
          // A class must be strictly nearer than both others, so at most one can win and a tie
          // leaves the label unchanged.
          if (distance[cls] < distance[first] && distance[cls] < distance[second]) {
            next = classes[cls];
          }
        }
        changes += next != label;
        label = next;
      }
    if (changes < kSettledChanges) break;
  }
  return kOk;
}

// Returns the threshold itself on success, not kOk, and the output is 255 only for region pixels
// strictly above it. A region of one grey value has threshold -1 and score 0, so all its pixels
// become 255.
int32_t qfvideomskd_Otsu_Local(MemHandle, const PlainImage* grey, const PlainImage* region,
                               PlainImage* out, int32_t* best) {
  if (!grey || !region || !out) return kSkinExtractInvalid;
  const Split split =
      otsu(*grey, [&](int32_t x, int32_t y) { return byte_at(*region, x, y) == 255; },
           {0, 0, grey->width, grey->height});
  if (split.count == 0) return kClusterNothingToSplit;
  if (best) *best = split.score;
  for (int32_t y = 0; y < grey->height; ++y)
    for (int32_t x = 0; x < grey->width; ++x)
      byte_at(*out, x, y) =
          byte_at(*region, x, y) == 255 && byte_at(*grey, x, y) > split.threshold ? 255 : 0;
  return split.threshold;
}

// Returns a threshold like the whole-image call, but writes the output only when the split is
// clear and passes the checks below. On every earlier return the output keeps its old contents,
// and pixels outside the rectangle are never written.
int32_t qfvideomskd_Otsu_Local_Rect(MemHandle, const PlainImage* grey, const PlainImage* region,
                                    const Rect* rect, int32_t no_side_test, PlainImage* out,
                                    int32_t* best) {
  if (!grey || !region || !out || !rect || rect->left < 0 || rect->top < 0 ||
      rect->right >= grey->width - 1 || rect->bottom >= grey->height - 1) {
    return kClusterNothingToSplit;
  }
  // The caller's rectangle includes its right and bottom edges, while the loops exclude them,
  // hence the + 1.
  const Rect area = {rect->left, rect->top, rect->right + 1, rect->bottom + 1};
  const auto admit = [&](int32_t x, int32_t y) { return byte_at(*region, x, y) == 255; };
  const Split split = otsu(*grey, admit, area);
  if (split.count == 0) return kClusterNothingToSplit;
  // Set before the score is tested, so a caller can compare it with the limit and recognise a weak
  // split, whose threshold is returned without easing.
  if (best) *best = split.score;
  if (split.score < kClearSplitScore) return split.threshold;
  const int32_t threshold = split.threshold - kThresholdEase;
  int64_t bright = 0, bright_x = 0, bright_y = 0, other_x = 0, other_y = 0;
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x) {
      if (admit(x, y) && byte_at(*grey, x, y) > threshold) {
        ++bright;
        bright_x += x;
        bright_y += y;
      } else {
        other_x += x;
        other_y += y;
      }
    }
  const int64_t others = split.count - bright;
  if (bright == 0 || others == 0) return threshold;
  if (!no_side_test) {
    // The split must lie side by side, not one class above the other.
    const int64_t bright_column = bright_x / bright, other_column = other_x / others;
    // Equal columns return here because their difference is the divisor below.
    if (bright_column == other_column) return threshold;
    const int64_t bright_row = bright_y / bright, other_row = other_y / others;
    // Integer division drops the fraction, so only a quotient of at least 2 in size is refused: 7
    // / 4 counts as 1 and goes on, while 8 / 4 returns without writing.
    if (std::llabs((other_row - bright_row) / (other_column - bright_column)) > 1) {
      return threshold;
    }
  }
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x)
      byte_at(*out, x, y) = admit(x, y) && byte_at(*grey, x, y) > threshold ? 255 : 0;
  return threshold;
}

}  // extern "C"
}  // namespace quarnel
