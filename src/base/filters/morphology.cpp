// Sobel, median, erosion, dilation and the threshold of 8-bit planes of packed rows.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/filters/filters.h"
#include "base/vectorise.h"

namespace quarnel {
namespace {

// Copies the first and last rows and the first and last pixel of the others; the rest of each
// row gets `filter(rows above, at and below, x)`.
template <typename Filter>
void framed(const uint8_t* source, uint8_t* destination, int width, int height,
            const Filter& filter) {
  vectorised([source, destination, width, height, &filter] {
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = source + ptrdiff_t{y} * width;
      uint8_t* to = destination + ptrdiff_t{y} * width;
      // These rows lack a neighbour above or below, where the filter would read outside the plane.
      // At a height of 2 both are copied and the filter never runs.
      if (y == 0 || y == height - 1) {
        std::memcpy(to, row, width);
        continue;
      }
      to[0] = row[0];
      // One output row takes three source rows, so the planes must not overlap: in place, the row
      // above would already hold filtered samples.
      for (int x = 1; x < width - 1; ++x) to[x] = filter(row - width, row, row + width, x);
      to[width - 1] = row[width - 1];
    }
  });
}

// The minimum of 2 is what extreme3x3() relies on, as it reads row[1] and row[width - 2] without a
// test.
int32_t check(const void* source, const void* destination, const void* work, int width,
              int height) {
  if (!source || !destination || !work) return kFilterNull;
  if (width < 2 || height < 2) return kFilterBadSize;
  return 0;
}

void sort2(uint8_t& a, uint8_t& b) {
  // Kept apart because `b` is overwritten first: from 7 and 3, `b` becomes 7, and a minimum taken
  // after that would lose the 3.
  const uint8_t low = std::min(a, b);
  b = std::max(a, b);
  a = low;
}

// The fifth of nine by a fixed network of minima and maxima.
uint8_t median9(uint8_t p[9]) {
  // The order of the pairs matters. The first nine sort each triple; the next seven bring the
  // largest low to p[6], the median of the middles to p[4] and the smallest high to p[2]; the last
  // three leave the median of those in p[4]. For 9 1 5, 2 8 4, 7 3 6 the three are 3, 5 and 7, so
  // the result is 5.
  constexpr int kPairs[][2] = {{1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2},
                               {4, 5}, {7, 8}, {0, 3}, {5, 8}, {4, 7}, {3, 6}, {1, 4},
                               {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2}};
  for (const auto& pair : kPairs) sort2(p[pair[0]], p[pair[1]]);
  return p[4];
}

// The extreme of each sample and its neighbours inside the plane, along rows and then columns.
template <typename Pick>
void extreme3x3(const uint8_t* source, uint8_t* destination, uint8_t* work, int width, int height,
                const Pick& pick) {
  vectorised([source, destination, work, width, height, &pick] {
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = source + ptrdiff_t{y} * width;
      uint8_t* to = work + ptrdiff_t{y} * width;
      to[0] = pick(row[0], row[1]);
      for (int x = 1; x < width - 1; ++x) to[x] = pick(pick(row[x - 1], row[x]), row[x + 1]);
      to[width - 1] = pick(row[width - 2], row[width - 1]);
    }
    // Needs `work` complete, as a row reads the one below it. `source` is finished with by now, so
    // `destination` may be the same plane, but `work` must be a separate one of width * height
    // bytes.
    for (int y = 0; y < height; ++y) {
      const uint8_t* here = work + ptrdiff_t{y} * width;
      // A missing row is replaced by the row itself, which leaves a minimum or maximum unchanged.
      const uint8_t* above = y > 0 ? here - width : here;
      const uint8_t* below = y < height - 1 ? here + width : here;
      uint8_t* to = destination + ptrdiff_t{y} * width;
      for (int x = 0; x < width; ++x) to[x] = pick(pick(above[x], here[x]), below[x]);
    }
  });
}

// The framed filters after the argument checks: 0 or the check's failure.
template <typename Filter>
int32_t checked_framed(const uint8_t* source, uint8_t* destination, int width, int height,
                       const Filter& filter) {
  // There is no scratch plane here, so `source` fills that argument.
  const int32_t result = check(source, destination, source, width, height);
  if (result != 0) return result;
  framed(source, destination, width, height, filter);
  return 0;
}

// The erosion or dilation after the argument checks: 0 or the check's failure.
template <typename Pick>
int32_t checked_extreme3x3(const uint8_t* source, uint8_t* destination, uint8_t* work, int width,
                           int height, const Pick& pick) {
  const int32_t result = check(source, destination, work, width, height);
  if (result != 0) return result;
  extreme3x3(source, destination, work, width, height, pick);
  return 0;
}

}  // namespace

int32_t mcvFilterSobel3x3u8(const uint8_t* source, uint8_t* destination, int32_t width,
                            int32_t height) {
  return checked_framed(
      source, destination, width, height,
      [](const uint8_t* above, const uint8_t* here, const uint8_t* below, int x) {
        const int gy = (above[x - 1] + 2 * above[x] + above[x + 1]) -
                       (below[x - 1] + 2 * below[x] + below[x + 1]);
        const int gx = (above[x + 1] + 2 * here[x + 1] + below[x + 1]) -
                       (above[x - 1] + 2 * here[x - 1] + below[x - 1]);
        // Each gradient can reach 1020 in size, so the halved sum is clamped before the cast could
        // wrap it. Equal rows with 0 on the left and 100 on the right give gx = 400, gy = 0 and a
        // result of 200; with 200 on the right, 400 becomes 255.
        return static_cast<uint8_t>(std::min(255, (std::abs(gx) + std::abs(gy)) >> 1));
      });
}

int32_t mcvFilterMedian3x3u8(const uint8_t* source, uint8_t* destination, int32_t width,
                             int32_t height) {
  return checked_framed(source, destination, width, height,
                        [](const uint8_t* above, const uint8_t* here, const uint8_t* below, int x) {
                          // A copy, since median9() reorders its array.
                          uint8_t window[9] = {above[x - 1], above[x], above[x + 1],
                                               here[x - 1],  here[x],  here[x + 1],
                                               below[x - 1], below[x], below[x + 1]};
                          return median9(window);
                        });
}

int32_t mcvFilterErode3x3u8(const uint8_t* source, uint8_t* destination, uint8_t* work,
                            int32_t width, int32_t height) {
  // Border samples are filtered too, from the neighbours that exist, unlike the copied frame of
  // the Sobel and median filters.
  return checked_extreme3x3(source, destination, work, width, height,
                            [](uint8_t a, uint8_t b) { return std::min(a, b); });
}

int32_t mcvFilterDilate3x3u8(const uint8_t* source, uint8_t* destination, uint8_t* work,
                             int32_t width, int32_t height) {
  return checked_extreme3x3(source, destination, work, width, height,
                            [](uint8_t a, uint8_t b) { return std::max(a, b); });
}

int32_t mcvFilterThresholdu8(const uint8_t* source, uint8_t* destination, uint32_t threshold,
                             int32_t extra, int32_t height, int32_t width) {
  if (!source || !destination) return kFilterNull;
  // A negative threshold arrives as a large unsigned number and is refused here.
  if (extra <= 1 || height <= 1 || width <= 1 || threshold > 255) return kFilterBadSize;
  const ptrdiff_t count = ptrdiff_t{width} * height;
  vectorised([&] {
    // The comparison is strict: at a threshold of 128, a sample of 128 gives 0 and 129 gives 255;
    // at 255 the whole plane becomes 0.
    for (ptrdiff_t i = 0; i < count; ++i) destination[i] = source[i] > threshold ? 255 : 0;
  });
  return 0;
}

}  // namespace quarnel
