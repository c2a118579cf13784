// Small analysis tools of the matting library: the 95-to-16 landmark map, the signed distance
// transform and the size of a rolled box.
#include <algorithm>
#include <cmath>

#include "base/maths/maths.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

// The 95-point slot of each of the 16 key points; the last is the mouth's centre.
constexpr int32_t kSixteenFrom95[15] = {39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9};

}  // namespace

// Turns a map of 0 and kFarAway into city-block distances in place. Each sweep lets a pixel take
// the smaller of two neighbours it has already visited plus one, so four sweeps, one per corner,
// carry distances in every direction. A row 0, far, far becomes 0, 1, 2 in the first sweep. Pixels
// outside count as kFarAway, which must leave room for adding one.
void relax_city_block(PlainImage& distance) {
  const int32_t w = distance.width, h = distance.height;
  const auto at = [&](int32_t x, int32_t y) {
    return x < 0 || y < 0 || x >= w || y >= h ? kFarAway : word_at(distance, x, y);
  };
  const auto relax = [&](int32_t x, int32_t y, int32_t dx, int32_t dy) {
    int32_t& d = word_at(distance, x, y);
    d = std::min(d, std::min(at(x, y + dy), at(x + dx, y)) + 1);
  };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) relax(x, y, -1, -1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = w - 1; x >= 0; --x) relax(x, y, 1, -1);
  for (int32_t y = h - 1; y >= 0; --y)
    for (int32_t x = 0; x < w; ++x) relax(x, y, -1, 1);
  for (int32_t y = h - 1; y >= 0; --y)
    for (int32_t x = w - 1; x >= 0; --x) relax(x, y, 1, 1);
}

extern "C" {

int32_t qfvideomskd_Trans95ptsTo16pts(const Point* points95, Point* points16, int32_t width,
                                      int32_t height) {
  if (!points95 || !points16) return kSkinExtractNull;
  // The highest slot read is 84, so points95 must reach at least that far.
  for (int k = 0; k < 15; ++k) points16[k] = points95[kSixteenFrom95[k]];
  points16[15] = {(points95[67].x + points95[70].x) / 2, (points95[67].y + points95[70].y) / 2};
  for (int k = 0; k < 16; ++k) {
    // The inner max keeps the upper bound at 0 for an empty image, because std::clamp needs
    // ordered bounds.
    points16[k].x = std::clamp(points16[k].x, 0, std::max(width - 1, 0));
    points16[k].y = std::clamp(points16[k].y, 0, std::max(height - 1, 0));
  }
  return kOk;
}

// Distances are 0 on the region's own edge pixels, negative within it and positive outside. In a 3
// by 3 image filled with value, the rim gets 0 and the centre -1. If no pixel equals value, every
// distance stays kFarAway. The distance image must have the size of the input, since the sweeps go
// by its own width and height.
int32_t qfvideomskd_CalcSignedDistance(const PlainImage* image, PlainImage* distance,
                                       int32_t value) {
  if (!image || !distance) return kSkinExtractNull;
  const int32_t w = image->width, h = image->height;
  const auto inside = [&](int32_t x, int32_t y) { return byte_at(*image, x, y) == value; };
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      bool boundary = false;
      // Border pixels are settled by themselves, which keeps the 3 by 3 window below within the
      // image.
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        boundary = inside(x, y);
      } else if (inside(x, y)) {
        for (int32_t v = -1; v <= 1 && !boundary; ++v)
          for (int32_t u = -1; u <= 1; ++u) boundary = boundary || !inside(x + u, y + v);
      }
      word_at(*distance, x, y) = boundary ? 0 : kFarAway;
    }
  }
  relax_city_block(*distance);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (inside(x, y)) word_at(*distance, x, y) = -word_at(*distance, x, y);
  return kOk;
}

int32_t qfvideomskd_GetRolledSize(int32_t width, int32_t height, int32_t angle, int32_t* out_width,
                                  int32_t* out_height) {
  if (!out_width || !out_height) return kSkinExtractNull;
  const float theta = static_cast<float>(angle * 3.141592653589793 / 180);
  const float c = FCOS(theta), s = FSIN(theta);
  const float a = static_cast<float>(width - 1), b = static_cast<float>(height - 1);
  // The two sign combinations are the box's two diagonals; the longer projection is the extent.
  // Sides are measured between pixel centres, so 101 by 51 gives 100 by 50 at angle 0 and 50 by
  // 100 at 90.
  const float across = std::max(std::fabs(a * c - b * s), std::fabs(a * c + b * s));
  const float along = std::max(std::fabs(a * s + b * c), std::fabs(a * s - b * c));
  *out_width = static_cast<int32_t>(static_cast<double>(across) + 0.5);
  *out_height = static_cast<int32_t>(static_cast<double>(along) + 0.5);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
