// SIFT-like descriptors: a 16 x 16 window around a point, 4 x 4 cells of 4 x 4 pixels and 8
// orientation bins of 45 degrees, with integer trilinear weights. The raw histogram is normalised
// to unit length in Q20 (1.0 = 2^20), clipped at 0.2 and normalised again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "landmarks/descent/operations.h"
#include "landmarks/descent/tables.h"

namespace quarnel {
namespace {

constexpr int kWindow = kSdmPatchSize;
constexpr int64_t kClip = 0x33333;  // 0.2 in Q20.

// v := v 2^20 / |v|, truncating, optionally clipped.
void normalise(int32_t* values, int n, bool clip) {
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += int64_t{values[i]} * values[i];
  if (static_cast<double>(sum) < 0.1) return;
  const auto length = static_cast<int64_t>(std::sqrt(static_cast<double>(sum)));
  for (int i = 0; i < n; ++i) {
    int64_t value = (int64_t{values[i]} * kSdmQ20One) / length;
    if (clip && value > kClip) value = kClip;
    values[i] = static_cast<int32_t>(value);
  }
}

}  // namespace

int32_t get_featrct(float x, float y, int32_t /*size*/, SdmRect* window, int32_t width,
                    int32_t height) {
  if (window == nullptr) return kSdmNotDone;
  if (x < 0 || y < 0 || x > static_cast<float>(width - 1) || y > static_cast<float>(height - 1)) {
    return kSdmNotDone;
  }
  *window = {static_cast<int32_t>(x - 7), static_cast<int32_t>(y - 7), kWindow, kWindow};
  return kSdmDone;
}

// The tables are the compiled-in ones whatever is passed. A window larger than 16 is cut to 16,
// which is all the cell table covers.
int32_t get2d_hist(const SdmWorkImage* orientation, const SdmWorkImage* magnitude,
                   const void* /*cells*/, const void* /*bins*/, const void* /*bin_map*/,
                   const SdmRect* window, int32_t* histogram) {
  if (orientation == nullptr || magnitude == nullptr || histogram == nullptr || window == nullptr ||
      orientation->data == nullptr || magnitude->data == nullptr) {
    return kSdmNotDone;
  }
  std::memset(histogram, 0, kSdmDescriptorLength * sizeof(int32_t));
  const int width = orientation->width;
  const int height = orientation->height;
  const int64_t x_end = std::min<int64_t>(int64_t{window->x} + std::min(window->width, kWindow),
                                          std::min(width, magnitude->width));
  const int64_t y_end = std::min<int64_t>(int64_t{window->y} + std::min(window->height, kWindow),
                                          std::min(height, magnitude->height));
  for (int64_t y = std::max(window->y, 0); y < y_end; ++y) {
    const SdmShare row_cell = kSdmCellTable[y - window->y];
    const int32_t* orientations = elements<int32_t>(orientation) + y * width;
    const int32_t* magnitudes = elements<int32_t>(magnitude) + y * magnitude->width;
    for (int64_t x = std::max(window->x, 0); x < x_end; ++x) {
      const SdmShare column_cell = kSdmCellTable[x - window->x];
      const int32_t degrees = orientations[x];
      if (degrees < 0 || degrees >= 360) continue;
      const SdmShare bin = kSdmBinTable[degrees];
      const uint8_t first_bin = kSdmBinMap[bin.index + 1];
      const uint8_t second_bin = kSdmBinMap[bin.index + 2];
      const int32_t strength = magnitudes[x];
      for (int dy = 0; dy < 2; ++dy) {
        const int cell_y = row_cell.index + dy;
        if (cell_y < 0 || cell_y > 3) continue;
        const int32_t weight_y = dy == 0 ? row_cell.weight : 8 - row_cell.weight;
        for (int dx = 0; dx < 2; ++dx) {
          const int cell_x = column_cell.index + dx;
          if (cell_x < 0 || cell_x > 3) continue;
          const int32_t weight_x = dx == 0 ? column_cell.weight : 8 - column_cell.weight;
          const int32_t value = strength * weight_y * weight_x;
          const int base = (cell_y * 4 + cell_x) * 8;
          histogram[base + first_bin] += bin.weight * value;
          histogram[base + second_bin] += (90 - bin.weight) * value;
        }
      }
    }
  }
  return kSdmDone;
}

void norm_sift(int32_t* values, int32_t n) {
  if (values == nullptr || n <= 0) {
    std::puts("normlization input error...");
    return;
  }
  normalise(values, n, true);
  normalise(values, n, false);
}

int32_t compute_sift(float x, float y, const SdmWorkImage* magnitude,
                     const SdmWorkImage* orientation, int32_t* histogram) {
  if (magnitude == nullptr || histogram == nullptr || orientation == nullptr) return kSdmNotDone;
  std::memset(histogram, 0, kSdmDescriptorLength * sizeof(int32_t));
  SdmRect window{};
  if (get_featrct(x, y, kWindow, &window, magnitude->width, magnitude->height) != kSdmDone) {
    return kSdmNotDone;
  }
  // Dropped on purpose: the histogram refuses only null arguments, checked above.
  (void)get2d_hist(orientation, magnitude, nullptr, nullptr, nullptr, &window, histogram);
  norm_sift(histogram, kSdmDescriptorLength);
  return kSdmDone;
}

int32_t extract_sifts(const SdmPointF* points, int32_t n, const SdmWorkImage* magnitude,
                      const SdmWorkImage* orientation, int32_t* features, int32_t* scratch) {
  if (points == nullptr || n <= 0 || orientation == nullptr || features == nullptr ||
      magnitude == nullptr || scratch == nullptr) {
    return kSdmNotDone;
  }
  for (int j = 0; j < n; ++j) {
    // Dropped on purpose: a point whose window leaves the frame has the zero descriptor.
    (void)compute_sift(points[j].x, points[j].y, magnitude, orientation, scratch);
    std::memcpy(features + kSdmDescriptorLength * j, scratch,
                kSdmDescriptorLength * sizeof(int32_t));
  }
  features[kSdmDescriptorLength * n] = kSdmQ20One;
  return kSdmDone;
}

int32_t locate_bin(float value, const int32_t* edges, int32_t n) {
  if (edges == nullptr || n < 1) return kSdmNoEdges;
  const float twice = 2 * value;
  if (twice < static_cast<float>(edges[0])) return kSdmBelowFirstEdge;
  for (int i = 0; i + 1 < n; ++i) {
    if (static_cast<float>(edges[i]) <= twice && twice < static_cast<float>(edges[i + 1])) return i;
  }
  return n - 1;
}

}  // namespace quarnel
