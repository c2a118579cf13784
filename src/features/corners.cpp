/*
 * Turns two rough eye positions and two mouth corners into twelve face points, written over the
 * caller's array. For each eye it cuts out a band, shrinks it to 32 columns, spreads its contrast
 * and grows a dark blob from near the middle; the corners are then sought in a corner strength map
 * near the blob's two ends. A pair whose slope strays too far from the one estimated from the eye
 * positions gives way to default corners, as does an eye whose scratch memory could not be had.
 * Brows are placed last from the final eye corners, and the lip middles from the mouth corners.
 */
#include "features/corners.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "features/base/owners.h"
#include "features/base/table.h"
#include "features/eye/containers.h"
#include "features/point_set.h"

namespace quarnel {
namespace {

// ln(x) = k ln 2 + 2 atanh(z), z = (m - 1) / (m + 1), m = x / 2^k in [1, 2).
constexpr double constexpr_log(double x) {
  int32_t k = 0;
  while (x >= 2) x /= 2, ++k;
  // With m in [1, 2), z stays below 1/3, so each term is at most a ninth of the one before and 40
  // odd terms are ample for a double.
  const double z = (x - 1) / (x + 1), z2 = z * z;
  double term = z, sum = 0;
  for (int32_t n = 1; n < 80; n += 2) {
    sum += term / n;
    term *= z2;
  }
  return k * 0.6931471805599453 + 2 * sum;
}

// ln(i + 1) in Q20, truncated.
constexpr int32_t log_q20(int32_t i) {
  // The + 1 keeps pixel 0 defined: entry 0 is ln(1) = 0, entry 1 is ln(2) * 2^20 = 726817.
  return i == 0 ? 0 : static_cast<int32_t>(constexpr_log(i + 1.0) * 1048576.0);
}

}  // namespace

extern "C" {
const int32_t qfLogTab[256] = {QUARNEL_TABLE_256(log_q20)};
}

namespace {

constexpr double kMaxSlant = 0.4363323129985824;  // 25 degrees.
// The eye band is resized to this many columns (and h32 rows).
constexpr int32_t kColumns = 32;

uint8_t& pixel(QfImage* image, int32_t x, int32_t y) {
  return image->imageData[y * image->widthStep + x];
}
// widthStep counts bytes, so the row offset is added before the cast to float and only x steps by
// whole floats.
float& value(const QfImage* image, int32_t x, int32_t y) {
  return reinterpret_cast<float*>(image->imageData + y * image->widthStep)[x];
}

// The bin at which the cumulative histogram first reaches `count`; -1 for a count below 1.
int32_t percentile(const int32_t* histogram, int64_t count) {
  if (count <= 0) return -1;
  int64_t sum = 0;
  for (int32_t bin = 0; bin < 256; ++bin) {
    sum += histogram[bin];
    // Bins holding 5, 3 and 8 with a count of 8 give bin 1, where the sum is exactly 8.
    if (sum >= count) return bin;
  }
  return 255;
}

// Left and right are as seen in the image, so the outer corner is `left` for the first eye and
// `right` for the second.
struct EyeCorners {
  Point left, right;
};

// The resized band's contrast normalised in place: its log values stretched over 0..255, then the
// darkest and the brightest one percent cut off. `histogram` receives the result's histogram.
void stretch_band(QfImage* small, int32_t h32, int32_t* histogram) {
  // The search starts from the table's largest and smallest entries, so the first pixel can
  // replace either.
  int32_t low = qfLogTab[255], high = 0;
  for (int32_t y = 0; y < h32; ++y)
    for (int32_t x = 0; x < kColumns; ++x) {
      low = std::min(low, qfLogTab[pixel(small, x, y)]);
      high = std::max(high, qfLogTab[pixel(small, x, y)]);
    }
  // A flat band would divide by zero; with a range of 1 all its pixels become 0.
  const int64_t range = high > low ? high - low : 1;
  std::fill(histogram, histogram + 256, 0);
  for (int32_t y = 0; y < h32; ++y)
    for (int32_t x = 0; x < kColumns; ++x) {
      uint8_t& p = pixel(small, x, y);
      // In a band that spans 0 to 255, a pixel of 15 becomes 127, because ln 16 is half of ln 256.
      // Dark detail gains contrast at the cost of bright detail.
      p = static_cast<uint8_t>(std::clamp<int64_t>(255 * (qfLogTab[p] - low) / range, 0, 255));
      ++histogram[p];
    }
  // For 16 rows this is 1% of 512 cells, cut to 5, so k stops at the bin of the sixth darkest cell
  // and u at that of the sixth brightest.
  const auto target = static_cast<int64_t>(0.01 * kColumns * h32);
  int32_t k = 0, u = 255;
  for (int64_t sum = 0; k < 255; ++k)
    if ((sum += histogram[k]) > target) break;
  for (int64_t sum = 0; u > 0; --u)
    if ((sum += histogram[u]) > target) break;
  // With k = 10 and u = 210, level 110 maps to 255 * 100 / 200 = 127. The test against k comes
  // first, so a flat band, where k and u are both 0, stays at 0.
  uint8_t table[256];
  for (int32_t m = 0; m < 256; ++m)
    table[m] = m <= k   ? 0
               : m >= u ? 255
                        : static_cast<uint8_t>(std::min(255, 255 * (m - k) / std::max(1, u - k)));
  // The counts so far describe the levels before the cut; dark_mask takes its percentile from the
  // new levels, so they are counted again.
  std::fill(histogram, histogram + 256, 0);
  for (int32_t y = 0; y < h32; ++y)
    for (int32_t x = 0; x < kColumns; ++x)
      ++histogram[pixel(small, x, y) = table[pixel(small, x, y)]];
}

// The dark mask: 255 where the stretched band is brighter than its 30th percentile and the corner
// map is not in its upper half, 0 on dark pixels and strong corners. `strong` is scratch of a byte
// a cell.
void dark_mask(const QfImage* map, QfImage* small, const int32_t* histogram, int32_t h32,
               uint8_t* strong, QfImage* dark) {
  const int32_t cells = kColumns * h32;
  double min = 0, max = 0;
  MinMaxInRect(map, nullptr, &min, &max, nullptr);
  // A flat map gets a divisor of 1, so all its cells scale to 0 and none counts as a strong
  // corner.
  const double map_range = max - min != 0 ? max - min : 1.0;
  int32_t corner_histogram[256] = {};
  for (int32_t i = 0; i < cells; ++i) {
    strong[i] = static_cast<uint8_t>(std::clamp(
        static_cast<int32_t>((value(map, i % kColumns, i / kColumns) - min) * 255 / map_range), 0,
        255));
    ++corner_histogram[strong[i]];
  }
  // t1 is the median of the scaled corner strength, t2 the brightness that at least 30% of the
  // cells do not exceed. The mask therefore always holds some 0 pixels to seed the blob.
  const int32_t t1 = percentile(corner_histogram, static_cast<int64_t>(0.5 * kColumns * h32));
  const int32_t t2 = percentile(histogram, static_cast<int64_t>(0.3 * kColumns * h32));
  for (int32_t i = 0; i < cells; ++i) {
    const bool corner = strong[i] > t1;
    const int32_t x = i % kColumns, y = i / kColumns;
    // Strong corners are set to 0 like dark pixels, so the blob can run on through them where the
    // eye itself is no longer dark.
    pixel(dark, x, y) = (!corner && pixel(small, x, y) > t2) ? 255 : 0;
  }
}

// The dark blob grown from the 0 pixel nearest the band's centre (marked 1 in `dark`), and the
// first and last columns it reaches on either side of its seed. `expanded` is zeroed scratch of a
// byte a cell.
void blob_extent(QfImage* dark, int32_t h32, uint8_t* expanded, int32_t* first, int32_t* last) {
  int32_t cx = (kColumns - 1) / 2, cy = (h32 - 1) / 2;
  if (pixel(dark, cx, cy) != 0) {
    bool found = false;
    // Squares of growing half-width d are scanned around the centre, so "nearest" means the
    // smallest larger-of-dx-and-dy; ties go to the first in row order. The bound on d lets the
    // square cover the whole band from any centre.
    for (int32_t d = 1; d < kColumns + h32 && !found; ++d)
      for (int32_t y = cy - d; y <= cy + d && !found; ++y)
        for (int32_t x = cx - d; x <= cx + d && !found; ++x)
          if (x >= 0 && y >= 0 && x < kColumns && y < h32 && pixel(dark, x, y) == 0)
            cx = x, cy = y, found = true;
  }
  pixel(dark, cx, cy) = 1;
  for (bool grew = h32 > 2; grew;) {
    grew = false;
    // Edge cells can be marked but never expand, which keeps the 3 x 3 neighbourhood inside the
    // image. A band of two rows or fewer has no inner row, so its blob is the seed alone.
    for (int32_t y = 1; y <= h32 - 2; ++y)
      for (int32_t x = 1; x <= kColumns - 2; ++x) {
        // Each marked cell expands once. Passes repeat until one marks nothing new, since growth
        // up or to the left reaches cells the current pass has already gone by.
        if (pixel(dark, x, y) != 1 || expanded[y * kColumns + x]) continue;
        expanded[y * kColumns + x] = 1;
        for (int32_t ny = y - 1; ny <= y + 1; ++ny)
          for (int32_t nx = x - 1; nx <= x + 1; ++nx)
            if (pixel(dark, nx, ny) == 0) pixel(dark, nx, ny) = 1, grew = true;
      }
  }
  const auto holds_blob = [&](int32_t x) {
    for (int32_t y = 0; y < h32; ++y)
      if (pixel(dark, x, y) == 1) return true;
    return false;
  };
  *first = *last = cx;
  // Each search runs from the band's edge inward and stops at the first hit, so gaps within the
  // blob do not matter. Without a hit the seed's column stands, hence first <= cx <= last.
  for (int32_t x = 0; x < cx; ++x)
    if (holds_blob(x)) {
      *first = x;
      break;
    }
  for (int32_t x = kColumns - 1; x > cx; --x)
    if (holds_blob(x)) {
      *last = x;
      break;
    }
}

// One eye's corners in crop coordinates, or false when no memory was left.
bool eye_corners(MemHandle memory, const QfImage* crop, Point centre, bool first, int32_t band_w,
                 int32_t band_h, int32_t h32, double step, EyeCorners* out) {
  const QfArena arena(
      STOLVO_qfCreateMemManager(kColumns * 4 * h32 * 8 + 4096 + band_w * band_h, memory), memory);
  if (!arena) return false;
  QfMemManager* manager = arena.get();
  const int32_t cells = kColumns * h32;
  // The band reaches further towards the outer corner: at a width of 60 it starts 33 pixels left
  // of the first eye's centre, but 26 left of the second's.
  const int32_t left = std::clamp(centre.x - (first ? 5 : 4) * band_w / 9, 0, crop->width - 1);
  const int32_t top = std::clamp(centre.y - 4 * band_h / 9, 0, crop->height - 1);
  QfImage* band = qfCreateImage(band_w, band_h, kDepth8u, 1, manager);
  QfImage* small = qfCreateImage(kColumns, h32, kDepth8u, 1, manager);
  QfImage* map = qfCreateImage(kColumns, h32, kDepth32f, 1, manager);
  QfImage* dark = qfCreateImage(kColumns, h32, kDepth8u, 1, manager);
  auto* strong = static_cast<uint8_t*>(STOLVO_qfAllocMem(cells, manager));
  auto* expanded = static_cast<uint8_t*>(STOLVO_qfAllocMem(cells, manager));
  const bool ok = band && small && map && dark && strong && expanded;
  if (ok) {
    // Rows and columns past the crop repeat its last ones.
    for (int32_t y = 0; y < band_h; ++y)
      for (int32_t x = 0; x < band_w; ++x)
        pixel(band, x, y) = crop->imageData[std::min(top + y, crop->height - 1) * crop->widthStep +
                                            std::min(left + x, crop->width - 1)];
    qfResize(memory, band, small, 0);
    int32_t histogram[256];
    // The contrast must be stretched before the corner map is computed, as both the map and the
    // mask work on the stretched band.
    stretch_band(small, h32, histogram);
    STOLVO_qfCornerMinEigenVal(memory, small, map, 3, 3);
    STOLVO_qfSmooth(memory, map, map, kSmoothGaussian, 3, 3);
    dark_mask(map, small, histogram, h32, strong, dark);
    // blob_extent skips cells flagged here, so leftover bytes would stop the blob from growing.
    std::memset(expanded, 0, static_cast<size_t>(cells));
    int32_t first_column = 0, last_column = 0;
    blob_extent(dark, h32, expanded, &first_column, &last_column);
    const int32_t outer = 5, inner = 3;
    const auto corner_in = [&](int32_t from, int32_t to) {
      // The window spans the full height and its edges are inclusive, so both ends are clamped to
      // the last valid index.
      Rect window = {std::clamp(from, 0, kColumns - 1), 0, std::clamp(to, 0, kColumns - 1),
                     h32 - 1};
      Point peak{};
      WeightedPeakInRect(map, &window, &peak);
      // The peak comes back relative to the window, so its left edge is added before scaling to
      // crop pixels. With a step of 1.875, column 16 lies 30 pixels right of the band's left edge.
      const int32_t x = window.left + peak.x;
      return Point{left + static_cast<int32_t>(step * x),
                   top + static_cast<int32_t>(step * peak.y)};
    };
    // The outer corner gets the wider window, 5 columns either way against 3 for the inner one.
    if (first) {
      out->left = corner_in(first_column - outer, first_column + outer);
      out->right = corner_in(last_column - inner, last_column + inner);
    } else {
      out->left = corner_in(first_column - inner, first_column + inner);
      out->right = corner_in(last_column - outer, last_column + outer);
    }
  }
  return ok;
}

}  // namespace

// The slopes are compared as angles. At a level of 0, corners 30 pixels apart may differ by 13 in
// height (23.4 degrees), but 14 is just over the limit.
bool slant_disagrees(Point left, Point right, double level) {
  const double slant =
      std::atan(static_cast<double>(right.y - left.y) / static_cast<double>(right.x - left.x));
  return std::fabs(slant - level) > kMaxSlant;
}

extern "C" {

// Reads float images only. The rectangle's right and bottom are inclusive, and null means the
// whole image. `at` receives the first minimum in row order, in image coordinates; each output may
// be null.
void MinMaxInRect(const QfImage* image, const Rect* rect, double* min, double* max, Point* at) {
  const Rect whole = {0, 0, image->width - 1, image->height - 1};
  const Rect& r = rect ? *rect : whole;
  double low = 3.4028234663852886e38, high = -3.4028234663852886e38;
  Point where = {0, 0};
  for (int32_t y = r.top; y <= r.bottom; ++y)
    for (int32_t x = r.left; x <= r.right; ++x) {
      const double v = value(image, x, y);
      if (v < low) low = v, where = {x, y};
      high = std::max(high, v);
    }
  if (min) *min = low;
  if (max) *max = high;
  if (at) *at = where;
}

// Finds a weighted centre rather than the single highest cell, so a lone spike pulls less. Values
// are scaled to 0..1 within the rectangle, and the result is relative to its top left corner,
// truncated.
void WeightedPeakInRect(const QfImage* image, const Rect* rect, Point* at) {
  double min = 0, max = 0;
  MinMaxInRect(image, rect, &min, &max, nullptr);
  float range = static_cast<float>(max - min);
  if (range == 0) range = 1.0f;
  float sum_x = 0, sum_y = 0, sum_w = 0;
  for (int32_t y = rect->top; y <= rect->bottom; ++y)
    for (int32_t x = rect->left; x <= rect->right; ++x) {
      const float w = static_cast<float>(value(image, x, y) - min) / range;
      // Weak cells are left out so that a broad background cannot drag the centre. Weights of 1 at
      // column 10 and 0.5 at column 12 average to 10.67, which is 2 in a window starting at 8.
      if (w > 0.2f) sum_x += x * w, sum_y += y * w, sum_w += w;
    }
  if (sum_w < 0.2f) sum_w = 1.0f;
  *at = {static_cast<int32_t>(sum_x / sum_w - rect->left),
         static_cast<int32_t>(sum_y / sum_w - rect->top)};
}

// On entry the two outer eye points hold the eye centres and the mouth corners are set; the eye
// points are overwritten with corners. Running out of memory for an eye is not reported, its
// defaults are used, and the result is 0 either way.
int32_t RefineFeatureCorners(MemHandle memory, int32_t* points, const QfImage* crop) {
  Point* p = &feature_point(points, kFirstEyeOuter);
  const int32_t dx = p[kSecondEyeOuter].x - p[kFirstEyeOuter].x,
                dy = p[kSecondEyeOuter].y - p[kFirstEyeOuter].y;
  // This is 0.3 of the mean height from eyes to mouth: eyes at 100 and mouth at 200 give 30. It
  // has to be taken before the eye points are overwritten.
  const int32_t av = 3 *
                     (p[kFirstMouthCorner].y + p[kSecondMouthCorner].y - p[kFirstEyeOuter].y -
                      p[kSecondEyeOuter].y) /
                     20;
  const auto distance = static_cast<int32_t>(
      STOLVO_ecl_qfSqrt_32(static_cast<uint32_t>(int64_t{dx} * dx + int64_t{dy} * dy)));
  if (distance / 2 > 0 && distance / 4 > 0 && crop && crop->width > 1 && crop->height > 1) {
    const int32_t c = (dx + 2) / 4, q = (dy + 2) / 4;
    const int32_t span = (p[kSecondEyeOuter].x + c) - (p[kFirstEyeOuter].x - c),
                  middle = (p[kFirstEyeOuter].y + p[kSecondEyeOuter].y) / 2;
    const int32_t inner_offset = 3 * span / 10;
    // For level eyes at x = 100 and 200, c is 25 and the span 150, which puts the default corners
    // at 75 and 120, then 180 and 225.
    const Point defaults[4] = {{p[kFirstEyeOuter].x - c, p[kFirstEyeOuter].y - q},
                               {p[kFirstEyeOuter].x - c + inner_offset, middle},
                               {p[kFirstEyeOuter].x - c + 7 * span / 10, middle},
                               {p[kSecondEyeOuter].x + c, p[kSecondEyeOuter].y + q}};
    const double level =
        std::atan(static_cast<double>(middle - (p[kFirstEyeOuter].y - q)) / inner_offset);
    // Eyes 100 pixels apart give a band of 60 x 30, a step of 1.875 and 16 rows, so the small band
    // keeps the proportions of the large one.
    const int32_t half = distance / 2, quarter = distance / 4;
    const auto band_w = static_cast<int32_t>(half * 1.2);
    const auto band_h = static_cast<int32_t>(quarter * 1.2);
    const double step = static_cast<double>(band_w) / kColumns;
    const auto h32 = static_cast<int32_t>(band_h / step);
    // Copied up front, because the loop writes corners over the points that held the centres.
    const Point centres[2] = {p[kFirstEyeOuter], p[kSecondEyeOuter]};
    for (int32_t eye = 0; eye < 2; ++eye) {
      EyeCorners found{defaults[2 * eye], defaults[2 * eye + 1]};
      if (h32 >= 1 &&
          eye_corners(memory, crop, centres[eye], eye == 0, band_w, band_h, h32, step, &found)) {
        if (slant_disagrees(found.left, found.right, level))
          found = {defaults[2 * eye], defaults[2 * eye + 1]};
      }
      p[eye == 0 ? kFirstEyeOuter : kSecondEyeInner] = found.left;
      p[eye == 0 ? kFirstEyeInner : kSecondEyeOuter] = found.right;
    }
  }
  // The brows hang from the corners just stored, so this must follow the loop; it also runs when
  // the search was skipped. For av = 30 the outer ends lie 33 above the inner eye corner and the
  // inner ends 27.
  p[kFirstBrowOuter] = {p[kFirstEyeOuter].x - p[kFirstEyeOuter].y / 10,
                        p[kFirstEyeInner].y - 10 * av / 9};
  p[kFirstBrowInner] = {p[kFirstEyeInner].x + p[kFirstEyeOuter].y / 10,
                        p[kFirstEyeInner].y - 9 * av / 10};
  p[kSecondBrowInner] = {p[kSecondEyeInner].x - p[kSecondEyeInner].y / 10,
                         p[kSecondEyeInner].y - 9 * av / 10};
  p[kSecondBrowOuter] = {p[kSecondEyeOuter].x + p[kSecondEyeOuter].y / 10,
                         p[kSecondEyeInner].y - 10 * av / 9};
  // The lip middles sit unevenly about the mouth line: for av = 30, 10 above and 20 below.
  p[kUpperLipMiddle] = {(p[kFirstMouthCorner].x + p[kSecondMouthCorner].x) / 2,
                        (p[kFirstMouthCorner].y + p[kSecondMouthCorner].y) / 2 - av / 3};
  p[kLowerLipMiddle] = {(p[kFirstMouthCorner].x + p[kSecondMouthCorner].x) / 2,
                        (p[kFirstMouthCorner].y + p[kSecondMouthCorner].y) / 2 + 2 * (av / 3)};
  // Estimated points can fall outside the crop, so all twelve are pulled back in; without a crop
  // there are no bounds to apply.
  if (crop) {
    for (int32_t i = 0; i < 12; ++i) {
      p[i].x = std::clamp(p[i].x, 0, crop->width - 1);
      p[i].y = std::clamp(p[i].y, 0, crop->height - 1);
    }
  }
  return 0;
}

}  // extern "C"
}  // namespace quarnel
