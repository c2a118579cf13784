// Scan-line polygon fill and the luma shift table of the nose highlight.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/numeric.h"
#include "reshape/records.h"

namespace quarnel {

extern "C" {

void qsfPolyBBox(const Point* points, int32_t count, Rect* box) {
  *box = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (int32_t i = 1; i < count; ++i) {
    box->left = std::min(box->left, points[i].x);
    box->right = std::max(box->right, points[i].x);
    box->top = std::min(box->top, points[i].y);
    box->bottom = std::max(box->bottom, points[i].y);
  }
}

// Each line from the box's top, before its bottom, crosses the edges where y_k < y <= y_j or
// y_j < y <= y_k; the crossings, sorted, bound the spans. The crossing buffer has room for one per
// edge.
int32_t qsfPolyFill(uint8_t* mask, int32_t pitch, const Rect* box, const Point* points,
                    int32_t count, int32_t* crossings, int32_t value, int32_t threshold) {
  for (int32_t y = box->top; y < box->bottom; ++y) {
    int found = 0;
    for (int32_t k = 0, j = count - 1; k < count; j = k++) {
      const Point& pk = points[k];
      const Point& pj = points[j];
      if ((pk.y < y && y <= pj.y) || (pj.y < y && y <= pk.y)) {
        crossings[found++] =
            static_cast<int32_t>(pk.x + int64_t{pj.x - pk.x} * (y - pk.y) / (pj.y - pk.y));
      }
    }
    std::sort(crossings, crossings + found);
    uint8_t* row = mask + static_cast<ptrdiff_t>(y) * pitch;
    for (int i = 0; i + 1 < found; i += 2) {
      if (crossings[i] >= box->right) break;
      const int32_t start = std::max(crossings[i], box->left);
      const int32_t end = std::min(crossings[i + 1], box->right);
      for (int32_t x = start; x < end; ++x) {
        if (row[x] < static_cast<uint32_t>(threshold)) row[x] = static_cast<uint8_t>(value);
      }
    }
  }
  return kOk;
}

int32_t CalcLightTable(int32_t offset, int32_t contrast, uint8_t* table) {
  for (int i = 0; i < 256; ++i) {
    const float spread = static_cast<float>(int64_t{i - 128} * (int64_t{contrast} + 100)) / 100.0f;
    const float level = static_cast<float>(offset + 128) + spread;
    table[i] = clamp_u8(to_int(std::trunc(level + 0.5f)));
  }
  return offset + 128;
}

}  // extern "C"
}  // namespace quarnel
