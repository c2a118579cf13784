// Skin-colour seeds, their representative colour and the selection and partition helpers.
#include "base/seeds/seeds.h"

#include <algorithm>
#include <limits>

#include "base/colour/colour.h"
#include "base/image/image.h"

namespace quarnel {
namespace {

constexpr int32_t kErrNoSeed = -1001;
// The mode numbers tell PL31FindMidian the element type behind its void pointer; PL31FindMaxIndex
// takes only kModeU16.
constexpr int kModeBytes = 16;
constexpr int kModeU16 = 32;
// Seeds this near the reference stay; farther ones only when brighter than kBright.
constexpr int kNearDistance = 512;
constexpr int kBright = 240;

struct Yuv {
  int y, u, v;
};

constexpr Yuv unpack(uint32_t word) {
  return {static_cast<int>(word >> 16 & 255), static_cast<int>(word >> 8 & 255),
          static_cast<int>(word & 255)};
}

bool is_skin(const Yuv& c) {
  return c.v > 127 && c.u >= 75 && c.u <= 140 && c.v <= 189 && c.y > 31 && c.u <= c.v;
}

// The mean of the 4 x 4 pixels up to (x + 1, y + 1), lane by lane, as a YUV word.
uint32_t sample_at(const SkinImage& image, int x, int y) {
  // Reads columns x - 2 to x + 1 and the same span of rows, so the caller must keep x and y above
  // 1 and x + 1 and y + 1 inside the image.
  int sums[3] = {};
  for (int row = y - 2; row <= y + 1; ++row) {
    for (int column = x - 2; column <= x + 1; ++column) {
      const uint32_t pixel = PL31ImgGetPixel(&image, column, row);
      for (int lane = 0; lane < 3; ++lane) sums[lane] += pixel >> (8 * lane) & 255;
    }
  }
  uint32_t mean = 0;
  for (int lane = 0; lane < 3; ++lane)
    mean |= static_cast<uint32_t>((sums[lane] + 8) >> 4) << (8 * lane);
  if (image.format == kSkinBgr) {
    // Swaps the outer bytes, since rgb_to_yuv is given red in the high one. Formats that are
    // neither BGR nor RGB return their mean unconverted, as YUV already.
    mean = (mean & 0xFF) << 16 | (mean & 0xFF00) | (mean >> 16 & 0xFF);
  } else if (image.format != kSkinRgb && image.format != kSkinRgb565) {
    return mean;
  }
  return rgb_to_yuv(mean);
}

// Sedgewick's form of Hoare's partition around the last element.
template <typename T>
int32_t partition(T* values, int32_t low, int32_t high) {
  if (low >= high) return high;
  const T pivot = values[high];
  int32_t i = low - 1;
  int32_t j = high;
  for (;;) {
    // Needs no bound, because the pivot at `high` stops it; the downward scan has no such sentinel
    // and tests `low` itself. Both scans stop on equal values.
    while (values[++i] < pivot) {
    }
    while (pivot < values[--j]) {
      if (j == low) break;
    }
    if (i >= j) break;
    std::swap(values[i], values[j]);
  }
  std::swap(values[i], values[high]);
  return i;
}

// Quickselect: each partition fixes one index, and only the side holding count / 2 is searched on.
// It reorders the array, and an even count yields the upper middle value: {5, 2, 8, 4} gives 5.
template <typename T, typename Partition>
int32_t select_middle(T* values, int32_t count, Partition step) {
  if (count < 1) return 0;
  const int32_t middle = count / 2;
  int32_t low = 0, high = count - 1;
  for (;;) {
    const int32_t at = step(values, low, high);
    if (at == middle) return values[at];
    if (at < middle) {
      low = at + 1;
    } else {
      high = at - 1;
    }
  }
}

// Chroma outweighs luma: a luma difference of 64 adds 4096 >> 5 = 128, as much as a U difference
// of 8.
int distance(const Yuv& a, const Yuv& b) {
  return 2 * square(a.u - b.u) + (square(a.y - b.y) >> 5) + 4 * square(a.v - b.v);
}

// Moves seed `from` to `to` with its distance.
void move_seed(SeedList& seeds, int32_t* distances, int from, int to) {
  seeds.points[to] = seeds.points[from];
  seeds.colours[to] = seeds.colours[from];
  distances[to] = distances[from];
}

}  // namespace

int32_t PL31GenerateSeeds(const SkinImage* image, const Rect* face, SeedList* seeds,
                          int32_t margin) {
  const int step_x = (face->right - face->left + 15) / 16;
  const int step_y = (face->bottom - face->top + 15) / 16;
  const int margin_x = margin * step_x;
  const int x_start = face->left + margin_x, x_end = face->right - margin_x;
  const int centre_x = (x_start + x_end) / 2, radius_x = x_end - centre_x;
  const int y_start = face->top + margin * step_y;
  int y_end = face->bottom - margin_x;
  const int centre_y = (y_start + y_end) / 2, radius_y = y_end - centre_y;
  // Set before the early returns, so each of them leaves an empty list. A face too small for the
  // grid is kOk, not kErrNoSeed.
  seeds->count = 0;
  if (radius_x < 1 || step_x < 1 || radius_y < 1 || step_y < 1) return kOk;

  constexpr int64_t kOne = int64_t{1} << 30;
  // Ellipse weights in 2^30 fixed point, rounded down so that the axis ends stay inside: radius 40
  // gives 671088, and 671088 * 1600 is just below 2^30.
  const int64_t weight_x = kOne / square(int64_t{radius_x});
  const int64_t weight_y = kOne / square(int64_t{radius_y});
  // Clamped only after centre_y and radius_y are taken, so the image border cuts the ellipse
  // without reshaping it.
  if (y_end >= image->height) y_end = image->height - 1;
  if (y_end < y_start) return kErrNoSeed;
  int count = 0;
  for (int y = y_start; y <= y_end; y += step_y) {
    for (int x = x_start; x < x_end; x += step_x) {
      if (x <= 1 || x + 1 >= image->width || y <= 1 || y + 1 >= image->height) continue;
      if (weight_x * square(int64_t{x} - centre_x) + weight_y * square(int64_t{y} - centre_y) >
          kOne) {
        continue;
      }
      const uint32_t colour = sample_at(*image, x, y);
      if (!is_skin(unpack(colour))) continue;
      seeds->colours[count] = colour;
      seeds->points[count] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
      ++count;
    }
  }
  seeds->count = count;
  return count ? kOk : kErrNoSeed;
}

uint32_t PL31MidColor(MemHandle memory, const uint32_t* colours, int32_t count) {
  constexpr int kBins = 64;
  if (count < 1) return 0;
  // A scratch copy, because the median search reorders its input and `colours` must stay as it is.
  auto luma = Buffer<uint8_t>::allocate(memory, count);
  auto bins = Buffer<uint16_t>::zeroed(memory, 2 * kBins);
  if (!luma || !bins) return 0;
  for (int index = 0; index < count; ++index) {
    const Yuv colour = unpack(colours[index]);
    luma[index] = static_cast<uint8_t>(colour.y);
    for (uint16_t* bin : {&bins[colour.u >> 2], &bins[kBins + (colour.v >> 2)]}) {
      // Saturates, so that a very full bin cannot wrap to 0 and lose the maximum.
      if (*bin < std::numeric_limits<uint16_t>::max()) ++*bin;
    }
  }
  const auto median = static_cast<uint32_t>(PL31FindMidian(luma.data(), count, kModeBytes));
  const auto u = static_cast<uint32_t>(PL31FindMaxIndex(bins.data(), kBins, kModeU16));
  const auto v = static_cast<uint32_t>(PL31FindMaxIndex(bins.data() + kBins, kBins, kModeU16));
  // Chroma comes back as the centre of its 4-wide bin: U 109 falls in bin 27 and returns as 110.
  return median << 16 | (4 * u + 2) << 8 | (4 * v + 2);
}

int32_t PL31FilterSeeds(MemHandle memory, uint32_t reference, SeedList* seeds, int32_t step) {
  auto distances = Buffer<int32_t>::allocate(memory, seeds->count);
  if (!distances) return kErrOutOfMemory;
  const Yuv target = unpack(reference);
  for (int index = 0; index < seeds->count; ++index) {
    distances[index] = distance(unpack(seeds->colours[index]), target);
  }
  PL31SortSeeds(seeds, distances.data());
  // Drops the farthest tenth, truncating what is left: 25 seeds leave 22, and a single seed leaves
  // none.
  int count = seeds->count * 9 / 10;
  if (step > 0) {
    int kept = 0;
    for (int index = 0; index < count; ++index) {
      // Thins seeds crowded near the reference. With step 10, distances 0, 3, 12, 15, 30 keep 0,
      // 12 and 30. Compacting in place works because `kept` never passes `index`; the distances
      // move too, as the next pass reads them.
      if (distances[index] >= int64_t{step} * kept)
        move_seed(*seeds, distances.data(), index, kept++);
    }
    count = kept;
  }
  int kept = 0;
  for (int index = 0; index < count; ++index) {
    if (distances[index] <= kNearDistance || unpack(seeds->colours[index]).y > kBright) {
      move_seed(*seeds, distances.data(), index, kept++);
    }
  }
  seeds->count = kept;
  return kOk;
}

// Selection sort, ascending. Points, colours and distances are parallel arrays, so each exchange
// must swap all three.
void PL31SortSeeds(SeedList* seeds, int32_t* distances) {
  for (int position = 0; position < seeds->count; ++position) {
    int nearest = position;
    for (int index = position + 1; index < seeds->count; ++index) {
      if (distances[index] < distances[nearest]) nearest = index;
    }
    std::swap(seeds->points[position], seeds->points[nearest]);
    std::swap(seeds->colours[position], seeds->colours[nearest]);
    std::swap(distances[position], distances[nearest]);
  }
}

// Reorders `values`. An empty array gives 0, an unknown mode -1.
int32_t PL31FindMidian(void* values, int32_t count, int32_t mode) {
  if (mode == kModeBytes) {
    return select_middle(static_cast<uint8_t*>(values), count, partition<uint8_t>);
  }
  if (mode == kModeU16)
    return select_middle(static_cast<uint16_t*>(values), count, PL31PartitionU16);
  return -1;
}

int32_t PL31PartitionU16(uint16_t* values, int32_t low, int32_t high) {
  return partition(values, low, high);
}

int32_t PL31FindMaxIndex(const uint16_t* values, int32_t count, int32_t mode) {
  if (mode != kModeU16) return -1;
  if (count <= 1) return 0;
  // Equal maxima resolve to the lowest index, so PL31MidColor takes the lower chroma bin on a tie.
  return static_cast<int32_t>(std::max_element(values, values + count) - values);
}

}  // namespace quarnel
