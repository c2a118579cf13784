/*
 * Finds the nose centre, the nose wings, the mouth centre and the mouth corners in a gray crop,
 * starting from eye points already in the shared point array. LocateNoseAndMouth runs the steps in
 * a fixed order, as each reads points the earlier ones wrote: a nose cascade below the eyes, a
 * mouth cascade in the lower face, then two dark-line passes inside the chosen mouth box. A search
 * without a hit falls back to proportions of the eye or nose geometry. Regions are resized to
 * small images, and results are scaled back to crop pixels.
 */
#include "features/nose_mouth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "features/base/owners.h"
#include "features/point_set.h"

namespace quarnel {
namespace {

int32_t nearest(double v) { return to_int(v + 0.5); }

// The region of the crop resized to `width` x `height` (nearest); the caller releases it.
QfImage* resized_region(MemHandle memory, const QfImage* crop, const Rect& region, int32_t width,
                        int32_t height) {
  // A long thin region can shrink to less than one pixel on a side. Null then reads as no image in
  // search_region and dark_map.
  if (width < 1 || height < 1) return nullptr;
  // Rect edges are inclusive here, so a region from 10 to 10 is one pixel wide.
  const int32_t region_width = region.right - region.left + 1;
  const int32_t region_height = region.bottom - region.top + 1;
  // Sized for one copy of the region with rows padded to 4 bytes, plus 64 spare: a 37 x 20 region
  // takes 40 * 20 + 64 = 864 bytes. The arena ends with this function, so the result is created
  // from `memory` instead and outlives it.
  const QfArena arena(
      STOLVO_qfCreateMemManager(((region_width + 3) & ~3) * region_height + 64, memory), memory);
  if (!arena) return nullptr;
  QfImage* copy = STOLVO_qfGetImageROI(crop, &region, arena.get());
  QfImage* out =
      copy ? qf_create_image_from(qf_alloc, width, height, kDepth8u, 1, memory) : nullptr;
  if (out) qfResize(memory, copy, out, 0);
  return out;
}

constexpr int32_t kNoseColumns = 36;   // Width of the nose search image.
constexpr int32_t kMouthColumns = 54;  // Width of the mouth search image.
constexpr int32_t kBandRows = 20;      // Height of the dark-band images.
// One arena of this size serves both dark-line passes of a LocateNoseAndMouth call.
constexpr int32_t kPassMemory = 64 * 1024;

// No bounds check: x and y must lie inside the image.
uint8_t& at(QfImage* image, int32_t x, int32_t y) {
  return image->imageData[y * image->widthStep + x];
}

double distance(Point a, Point b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

// The eye centres, points 0 and 7, and what follows from them.
struct EyeLine {
  Point first, second;
  int32_t dx, dy;
  int32_t distance;  // Truncated.
  int32_t mx, my;    // The midpoint.
};

// Eyes at (100, 120) and (160, 128) give dx 60, dy 8, distance 60 (from 60.53) and midpoint (130,
// 124).
EyeLine eye_line(const int32_t* points) {
  const Point first = feature_point(points, kFirstEyeOuter),
              second = feature_point(points, kSecondEyeOuter);
  const int32_t dx = second.x - first.x, dy = second.y - first.y;
  return {first,
          second,
          dx,
          dy,
          static_cast<int32_t>(std::sqrt(double(dx) * dx + double(dy) * dy)),
          (first.x + second.x) / 2,
          (first.y + second.y) / 2};
}

// The cascade's count over the region resized to `columns` wide, with its first box; `step` is
// crop pixels per search pixel.
int32_t search_region(MemHandle memory, const QfImage* crop, const Rect& region, int32_t columns,
                      HidCascade* cascade, int32_t mode, Rect* box, double* step) {
  // An empty region counts as no detection and leaves `box` and `step` unwritten, so callers
  // initialise both.
  if (region.right <= region.left || region.bottom <= region.top) return 0;
  *step = (region.right - region.left + 1) / static_cast<double>(columns);
  // Both sides are divided by the same step, which keeps the proportions: a 90 x 120 region
  // searched at 36 columns has step 2.5 and becomes 36 x 48.
  const QfImageOwner image(
      resized_region(memory, crop, region, nearest((region.right - region.left + 1) / *step),
                     nearest((region.bottom - region.top + 1) / *step)),
      memory);
  // RunFeatureCascade may fill two boxes, so both slots are needed although the first alone is
  // passed on.
  Rect boxes[2] = {};
  const int32_t count = image ? RunFeatureCascade(memory, image.get(), nullptr, cascade, boxes,
                                                  mode, nullptr, nullptr, 0)
                              : 0;
  *box = boxes[0];
  // The count can be negative, with a box still present; locate_nose accepts that, while the
  // choice of the mouth box asks for a positive count.
  return count;
}

// A box of the search image in crop coordinates, and its centre.
Rect box_in_crop(const Rect& box, double step, const Rect& region) {
  // Scale first, then shift by the region's corner: left 10 at step 2.5 in a region starting at 30
  // gives 55. Fractions are cut off.
  return {static_cast<int32_t>(box.left * step + region.left),
          static_cast<int32_t>(box.top * step + region.top),
          static_cast<int32_t>(box.right * step + region.left),
          static_cast<int32_t>(box.bottom * step + region.top)};
}
Point box_centre(const Rect& box, double step, const Rect& region) {
  // The added 0.5 aims at the middle of a search pixel rather than its edge. Box columns 10 to 20
  // at step 2.5 in a region starting at 30 give 15.5 * 2.5 + 30 = 68.75, stored as 68.
  return {static_cast<int32_t>(((box.left + box.right) * 0.5 + 0.5) * step + region.left),
          static_cast<int32_t>(((box.top + box.bottom) * 0.5 + 0.5) * step + region.top)};
}

// The nose centre and wings (points 15 to 17) from the nose cascade over a band from 0.2 to 1.1
// eye distances below the eyes, square to the eye line, or at fixed offsets from the eyes. The
// nose count.
int32_t locate_nose(MemHandle memory, const QfImage* crop, HidCascade* cascade, const EyeLine& eyes,
                    int32_t* points) {
  const int32_t width = crop->width, height = crop->height;
  // Here cos is |dy| / distance and sin is |dx| / distance, so (c, s) is the direction square to
  // the eye line. Level eyes, and eyes in one place, take the first branch, which avoids dividing
  // by zero and points straight down.
  const double angle =
      eyes.dy == 0 ? M_PI / 2 : std::atan(double(std::abs(eyes.dx)) / std::abs(eyes.dy));
  const double c = std::cos(angle), s = std::sin(angle);
  // The downward perpendicular leans left when the second eye is the lower one and right when it
  // is the higher: for dx 60, dy 8 it runs along (-8, 60).
  const double g = eyes.dy >= 0 ? -1 : 1;
  // One coordinate of the point k eye distances down the perpendicular from the midpoint between
  // the eyes.
  const auto along = [&](double k, bool x) {
    return nearest(x ? eyes.mx + g * k * eyes.distance * c : eyes.my + k * eyes.distance * s);
  };
  // Half an eye distance to each side along the eye line. Adding these to the ends of the axis
  // gives the upright box around the tilted band. With level eyes 60 apart and midpoint (130, 120)
  // it spans about x 100 to 160 and y 132 to 186.
  const double hx = 0.5 * eyes.distance * s, hy = 0.5 * eyes.distance * c;
  Rect region = {
      nearest(std::min(along(0.2, true), along(1.1, true)) - hx), nearest(along(0.2, false) - hy),
      nearest(std::max(along(0.2, true), along(1.1, true)) + hx), nearest(along(1.1, false) + hy)};
  // A band that lies outside the crop ends up with its edges crossed; search_region then returns 0
  // and the fixed offsets apply.
  region = {std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, width - 1),
            std::min(region.bottom, height - 1)};
  Rect found{};
  double step = 1;
  const int32_t count =
      search_region(memory, crop, region, kNoseColumns, cascade, kHidModeNose, &found, &step);
  // These are references into `points`, so the assignments below write the results directly.
  Point& centre = feature_point(points, kNoseCentre);
  Point& first_wing = feature_point(points, kFirstNoseWing);
  Point& second_wing = feature_point(points, kSecondNoseWing);
  // A negative count has a box too, hence the test against zero and not for a positive count.
  if (count != 0) {
    const Rect box = box_in_crop(found, step, region);
    centre = box_centre(found, step, region);
    first_wing = {box.left, centre.y};
    second_wing = {box.right, centre.y};
  } else {
    // For dx 60 the centre goes 48 rows below the eye midpoint and the wings 6 columns to either
    // side.
    centre = {eyes.mx, 8 * eyes.dx / 10 + eyes.my};
    first_wing = {eyes.mx - eyes.dx / 10, centre.y};
    second_wing = {eyes.mx + eyes.dx / 10, centre.y};
  }
  // The centre's row is limited before the wings copy it, so the three points stay on one row
  // inside the crop.
  centre.y = std::min(centre.y, height - 1);
  first_wing.y = second_wing.y = centre.y;
  first_wing.x = std::max(first_wing.x, 0);
  second_wing.x = std::min(second_wing.x, width - 1);
  return count;
}

// The lower face that the mouth cascade searches.
Rect mouth_region(const EyeLine& eyes, int32_t width, int32_t height, int32_t extra) {
  // With the `extra` that CropToGray_0 reports, crop height minus crop width, this is the crop's
  // width.
  const int32_t face_width = height - extra;
  const int32_t m1 = nearest(0.3 * width), half_m1 = m1 / 2, m2 = nearest(half_m1 * 0.875);
  const int32_t m3 = nearest(0.1 * face_width), m4 = nearest(0.806 * face_width);
  // For a 200 x 240 crop with extra 40, eyes at row 80 and 80 apart: columns 30 to 170, top 80 +
  // 40 = 120, bottom the larger of 161 + 26 + 20 = 207 and 80 + 144 = 224.
  Rect lower = {3 * width / 20, eyes.my + eyes.distance / 2, 17 * width / 20,
                std::min(std::max(m4 + m2 + m3, eyes.my + 18 * eyes.distance / 10), height - 1)};
  // Eyes low in the crop would leave a strip too thin to search, so the top goes back to half the
  // height.
  if (lower.top >= 75 * height / 100) lower.top = height / 2;
  lower.top = std::clamp(lower.top, 0, height - 1);
  return lower;
}

// The mouth cascade's box widened, and moved below the nose when it reaches above it.
Rect widened_mouth_box(const Rect& found, int32_t nose_count, const int32_t* points,
                       const QfImage* crop) {
  const Point nose = feature_point(points, kNoseCentre);
  // Width from wing to wing, counting both end columns.
  const int32_t wings =
      feature_point(points, kSecondNoseWing).x + 1 - feature_point(points, kFirstNoseWing).x;
  const auto w = static_cast<int16_t>(found.right + 1 - found.left);
  const auto h = static_cast<int16_t>(found.bottom + 1 - found.top);
  // A quarter of the width goes on each side, 3/20 of the height above and a quarter below. A box
  // of columns 60 to 100 and rows 150 to 170 (w 41, h 21) becomes 50 to 110 and 147 to 175.
  Rect box = {found.left - w / 4, found.top - 3 * h / 20, found.right + w / 4,
              found.bottom + h / 4};
  box.left = std::max(box.left, 0);
  if (box.right >= crop->width) box.right = crop->width - 1;
  // The box moves as a whole, keeping its height, and is cut to the crop afterwards. With the nose
  // at row 152 and wings 30 apart, rows 147 to 175 become 158 to 186.
  if (nose_count > 0 && box.top < nose.y) {
    const int32_t tall = box.bottom - box.top;
    box.top = nose.y + static_cast<int16_t>(wings) / 5;
    box.bottom = box.top + tall;
  }
  box.top = std::max(box.top, 0);
  if (box.bottom >= crop->height) box.bottom = crop->height - 1;
  return box;
}

// The mouth box at fixed proportions of the nose width below the nose centre.
Rect mouth_box_from_nose(const int32_t* points, const QfImage* crop) {
  const int32_t width = crop->width, height = crop->height;
  const Point nose = feature_point(points, kNoseCentre);
  const auto fw = static_cast<int16_t>(feature_point(points, kSecondNoseWing).x + 1 -
                                       feature_point(points, kFirstNoseWing).x);
  // A nose 30 wide gives aw 51 and b 9: the box starts 9 rows below the nose centre, is 25 rows
  // tall and reaches 20 columns to each side.
  const auto aw = static_cast<int16_t>(17 * fw / 10), b = static_cast<int16_t>(3 * fw / 10);
  Rect box{};
  if (nose.y + b < height - 1) {
    box.top = nose.y + b;
    box.bottom = box.top + aw / 2;
  } else {
    // With no room below the nose the box ends on the last row and starts at the nose, or b rows
    // up when the nose is itself on the last row. If b is as large as the crop allows, top equals
    // bottom and LocateNoseAndMouth stops at its empty-box test.
    box.bottom = height - 1;
    box.top = nose.y < height - 1 ? nose.y : (b >= height - 1 ? height - 1 : height - 1 - b);
  }
  box.left = nose.x - 4 * aw / 10;
  box.right = nose.x + 4 * aw / 10;
  return {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width - 1),
          std::min(box.bottom, height - 1)};
}

// The 0/255 map of the strongest dark horizontal lines of a band of the crop, resized by `step`
// (eroded by a 1 x 3 column first when asked); null without memory.
QfImage* dark_map(MemHandle memory, const QfImage* crop, const Rect& band, double step, int32_t a,
                  bool erode, QfMemManager* manager) {
  // One step serves both axes, so the map keeps the band's proportions: 61 x 29 pixels at step
  // 1.45 give 42 columns.
  const auto w = static_cast<int32_t>((band.right - band.left + 1) / step);
  const auto h = static_cast<int32_t>((band.bottom - band.top + 1) / step);
  // The resized band is released on return, while the response and the map come from `manager` and
  // last as long as its arena.
  const QfImageOwner image(resized_region(memory, crop, band, w, h), memory);
  if (!image) return nullptr;
  // Erosion takes the smallest value under the column, so dark lines thicken by a row above and
  // below and narrow breaks between rows close.
  if (erode) {
    const QfElementOwner column(
        STOLVO_qfCreateStructuringElementEx(memory, 1, 3, 0, 1, kShapeRect, nullptr), memory);
    STOLVO_qfErode(memory, image.get(), image.get(), column.get(), 1);
  }
  QfImage* response = qfCreateImage(w, h, kDepth8u, 1, manager);
  QfImage* map = qfCreateImage(w, h, kDepth8u, 1, manager);
  if (response && map) {
    DarkBandResponse(image.get(), response, manager, a);
    PercentileThreshold(response, map, manager);
  }
  return response && map ? map : nullptr;
}

// Point 18, the centroid of the dark line in the mouth box (the box's corner when it has none).
void locate_mouth_centre(MemHandle memory, const QfImage* crop, const Rect& box,
                         QfMemManager* manager, int32_t* points) {
  const double p = (box.bottom - box.top + 1) / static_cast<double>(kBandRows);
  QfImage* map = dark_map(memory, crop, box, p, 3, false, manager);
  // Without a map the centre keeps its earlier value, such as the cascade box's centre.
  if (!map) return;
  int64_t columns = 0, rows = 0, count = 0;
  for (int32_t y = 0; y < map->height; ++y)
    for (int32_t x = 0; x < map->width; ++x)
      if (at(map, x, y)) columns += x, rows += y, ++count;
  // An empty map divides 0 by 1, which puts the mean at map pixel (0, 0), the box's corner.
  const int64_t c1 = std::max<int64_t>(count, 1);
  const int64_t mean_column = columns / c1, mean_row = rows / c1;
  feature_point(points, kMouthCentre) = {
      static_cast<int32_t>(p * static_cast<double>(mean_column) + box.left),
      static_cast<int32_t>(p * static_cast<double>(mean_row) + box.top)};
}

// The mouth corners, points 8 and 10: the ends of the dark line in a band around the mouth centre,
// searched from priors below the eyes; a pair that does not lie along the eye line loses its
// corner farther from the line's mean row to its prior column on that row.
void locate_mouth_corners(MemHandle memory, const QfImage* crop, const EyeLine& eyes, int32_t scale,
                          QfMemManager* manager, int32_t* points) {
  const int32_t width = crop->width, height = crop->height;
  const Point centre = feature_point(points, kMouthCentre);
  // For scale 50 the band reaches 30 columns to each side of the mouth centre, 15 rows above it
  // and 20 below.
  Rect band = {std::max(0, centre.x - 6 * scale / 10), std::max(0, centre.y - 3 * scale / 10),
               centre.x + 6 * scale / 10, centre.y + 4 * scale / 10};
  if (band.right >= width) band.right = width - 1;
  if (band.bottom >= height) band.bottom = height - 1;
  if (band.right <= band.left || band.bottom <= band.top) return;
  const double r = (band.bottom - band.top + 1) / static_cast<double>(kBandRows);
  QfImage* map = dark_map(memory, crop, band, r, 6, true, manager);
  // Below three columns the thirds used for the priors and the search would be empty. Both corners
  // stay as they were.
  if (!map || map->width <= 2 || map->height <= 1) return;
  const int32_t w = map->width, h = map->height;
  int64_t band_rows = 0, band_count = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (at(map, x, y)) band_rows += y, ++band_count;
  // Mean row of the whole map's dark line, the reference for judging which corner strayed.
  const int32_t mean_row = static_cast<int32_t>(band_rows / std::max<int64_t>(band_count, 1));
  // Turns a crop position into map pixels and keeps the first corner in the left third and the
  // second in the right third, so the two searches start apart. A row outside the map, or row 0,
  // becomes the middle row.
  const auto prior = [&](double x, double y, bool first) {
    int32_t px = static_cast<int32_t>((x - band.left) / r),
            py = static_cast<int32_t>((y - band.top) / r);
    if (first)
      px = std::clamp(px, 0, w / 3);
    else
      px = std::clamp(px, 2 * w / 3, w - 1);
    if (py <= 0 || py >= h) py = h / 2;
    return Point{px, py};
  };
  const int32_t dx = eyes.dx, dy = eyes.dy;
  // The priors lie 0.15 dx inward from each eye and 1.1 dx below it, shifted by -dy to follow the
  // head's tilt. Eyes at (100, 120) and (160, 128) put them near (102, 186) and (144, 194).
  const Point priors[2] = {prior(to_int(eyes.first.x + 0.15 * dx + 0.5 - dy + 0.5),
                                 to_int(eyes.first.y + 1.1 * dx + 0.5), true),
                           prior(to_int(eyes.second.x - 0.15 * dx + 0.5 - dy + 0.5),
                                 to_int(eyes.second.y + 1.1 * dx + 0.5), false)};
  // The first corner is followed to the left and the second to the right, so the line's two outer
  // ends are found.
  Point corners[2] = {mouth_line_end(map, priors[0], -1), mouth_line_end(map, priors[1], 1)};
  const int32_t ux = corners[1].x - corners[0].x, uy = corners[1].y - corners[0].y;
  const auto length = static_cast<int32_t>(std::sqrt(double(ux) * ux + double(uy) * uy));
  // 0 / 0 for corners in one place or eyes in one place, which never agrees.
  const double agreement =
      length * eyes.distance > 0
          ? std::fabs(double(dx) * ux + double(dy) * uy) / (double(length) * eyes.distance)
          : 0;
  // The agreement is the absolute cosine of the angle between the corner line and the eye line;
  // 0.99 allows about 8 degrees.
  if (!(agreement > 0.99)) {
    const int32_t off0 = std::abs(corners[0].y - mean_row),
                  off1 = std::abs(corners[1].y - mean_row);
    // With mean row 10 and corners on rows 9 and 15 the offsets are 1 and 5, so the second is
    // reset. A tie resets the second as well.
    const int32_t reset = off0 > off1 ? 0 : 1;
    corners[reset] = {priors[reset].x, mean_row};
  }
  feature_point(points, kFirstMouthCorner) = {static_cast<int32_t>(r * corners[0].x + band.left),
                                              static_cast<int32_t>(r * corners[0].y + band.top)};
  feature_point(points, kSecondMouthCorner) = {static_cast<int32_t>(r * corners[1].x + band.left),
                                               static_cast<int32_t>(r * corners[1].y + band.top)};
}

}  // namespace

// Looks for a set pixel near `prior`, then follows the connected line column by column in
// `direction` (-1 or 1) and returns its last column with the mean row there. `prior` comes back
// unchanged when nothing is set nearby.
Point mouth_line_end(const QfImage* map, Point prior, int32_t direction) {
  const int32_t w = map->width, h = map->height;
  const auto set = [&](int32_t x, int32_t y) {
    return map->imageData[ptrdiff_t{y} * map->widthStep + x] != 0;
  };
  const auto search_column = [&](int32_t column, Point* hit) {
    // Rows are tried outward from the prior's row, the lower one first at equal distance, so the
    // hit is the nearest set pixel of the column.
    for (int32_t j = 0; j < h / 2; ++j)
      for (const int32_t row : {prior.y + j, prior.y - j})
        if (row >= 0 && row < h && set(column, row)) {
          *hit = {column, row};
          return true;
        }
    return false;
  };
  Point hit{};
  bool found = false;
  // Columns are tried outward too, right before left, up to w / 3 - 1 away: 19 columns for a map
  // 60 wide.
  for (int32_t k = 0; k < w / 3 && !found; ++k)
    found = (prior.x + k < w && search_column(prior.x + k, &hit)) ||
            (prior.x - k > 0 && search_column(prior.x - k, &hit));
  if (!found) return prior;
  // The rows top to bottom are the span the line is followed in. It starts as the hit pixel and
  // never shrinks.
  int32_t top = hit.y, bottom = hit.y, column = hit.x;
  // Extends the span through set pixels that touch it in the current column, and tells whether it
  // got larger.
  const auto grow = [&] {
    bool grew = false;
    while (top > 0 && set(column, top - 1)) --top, grew = true;
    while (bottom < h - 1 && set(column, bottom + 1)) ++bottom, grew = true;
    return grew;
  };
  // True when the next column has a set pixel in any row of the span; the map's edge ends the
  // walk.
  const auto next_holds = [&] {
    const int32_t next = column + direction;
    if (next < 0 || next >= w) return false;
    for (int32_t y = top; y <= bottom; ++y)
      if (set(next, y)) return true;
    return false;
  };
  grow();
  // The walk runs until the next column is blank within the span. Widening the span at that column
  // may reach a line that climbs or drops, so the walk is tried again as long as the span grew.
  // Column and span move one way within the map, so the loop ends.
  do {
    while (next_holds()) column += direction;
  } while (grow());
  int64_t rows = 0, count = 0;
  for (int32_t y = top; y <= bottom; ++y)
    if (set(column, y)) rows += y, ++count;
  // Set rows 8, 9 and 10 in the last column give row 9.
  return {column, count ? static_cast<int32_t>(rows / count) : hit.y};
}

extern "C" {

// Writes at most two boxes, best first, so `boxes` needs room for two. The size of the result is
// the number written, and its sign carries the detector's own found flag.
int32_t RunFeatureCascade(MemHandle memory, const QfImage* image, const QfImage* mask,
                          HidCascade* cascade, Rect* boxes, int32_t mode, ProgressCallback callback,
                          void* callback_param, int32_t progress) {
  if (!cascade || !image) return 0;
  // The detections are read through pointers into the result sequence, so the storage must stay
  // alive until the boxes have been copied out.
  const QfStorageOwner storage_owner(qfCreateMemStorage(0, memory), memory);
  if (!storage_owner) return 0;
  QfMemStorage* storage = storage_owner.get();
  qfClearMemStorage(storage, memory);
  const double factor = mode == 1 ? 1.5 : (mode >= 2 && mode <= 4) ? 1.3 : 1.2;
  int32_t found = 0;
  QfSeq* result = qmfb_qfHaarDetectObjects(memory, image, mask, cascade, storage, nullptr, factor,
                                           mode, &found, callback, callback_param, progress);
  int32_t held = 0;
  if (result && result->total > 0) {
    // Mode 0 keeps the one detection with the highest score. The other modes keep the two with the
    // most neighbours: counts 3, 7, 5 leave 7 and 5. The comparisons are strict, so the earlier of
    // two equals wins.
    const HidDetection* slots[2] = {nullptr, nullptr};
    for (int32_t i = 0; i < result->total; ++i) {
      const auto* d = static_cast<const HidDetection*>(qfGetSeqElem(result, i, nullptr));
      if (mode == 0) {
        if (!slots[0] || d->score > slots[0]->score) slots[0] = d;
        continue;
      }
      if (!slots[0] || d->neighbours > slots[0]->neighbours) {
        // The former best moves down to second place before it is replaced.
        slots[1] = slots[0];
        slots[0] = d;
      } else if (!slots[1] || d->neighbours > slots[1]->neighbours) {
        slots[1] = d;
      }
    }
    for (const HidDetection* d : slots) {
      if (!d) continue;
      // Right and bottom are x + width and y + height, one past the last pixel covered.
      boxes[held++] = {d->x, d->y, d->x + d->width, d->y + d->height};
    }
  }
  // A negative result means that boxes were written although the detector left `found` at zero.
  return found ? held : -held;
}

// Accepts a mouth box that covers at least 40 % of the place expected from the nose, by the same
// proportions as mouth_box_from_nose. Without a positive nose count there is nothing to compare
// with, and the box passes.
int32_t isValidMouth(const Rect* box, int32_t nose_count, const int32_t* points,
                     const QfImage* crop) {
  if (nose_count <= 0) return 1;
  // The first eye is point 0, so `p` can be indexed by point number.
  const Point* p = &feature_point(points, kFirstEyeOuter);
  const int32_t width = p[kSecondNoseWing].x + 1 - p[kFirstNoseWing].x, a = 17 * width / 10,
                b = 3 * width / 10;
  // For a nose 30 wide, a is 51 and b is 9. Away from the crop's edges the expected box is 41 x 26
  // = 1066 pixels, so an overlap of 427 is enough.
  const Rect expected = {std::max(0, p[kNoseCentre].x - 4 * a / 10),
                         std::min(p[kNoseCentre].y + b, crop->height - 1),
                         std::min(p[kNoseCentre].x + 4 * a / 10, crop->width - 1),
                         std::min(p[kNoseCentre].y + b + a / 2, crop->height - 1)};
  const int64_t across =
      std::min(expected.right, box->right) + 1 - std::max(expected.left, box->left);
  const int64_t down =
      std::min(expected.bottom, box->bottom) + 1 - std::max(expected.top, box->top);
  // Both spans must be positive: boxes apart in both directions would otherwise multiply two
  // negatives into a false overlap.
  const int64_t overlap = across > 0 && down > 0 ? across * down : 0;
  const int64_t area =
      int64_t{expected.right + 1 - expected.left} * (expected.bottom + 1 - expected.top);
  return static_cast<double>(overlap) >= 0.4 * static_cast<double>(area) ? 1 : 0;
}

// 2 (min(A, C) - B) for the three bands of a 4-column window: a dark horizontal line.
void DarkBandResponse(const QfImage* source, QfImage* destination, QfMemManager* manager,
                      int32_t a) {
  const int32_t width = source->width, height = source->height;
  // Cleared first because the returns below leave some or all of the image unwritten; without
  // working memory the response is simply blank.
  std::memset(destination->imageData, 0, size_t(destination->widthStep) * size_t(height));
  // The window does not fit such a small image, so its middle half is marked instead. A 4 x 10
  // image gets columns 1 to 2 and rows 2 to 6, and the lower limit of 1 keeps a pixel even at
  // width 1.
  if (width <= 4 || height <= 2 * a) {
    for (int32_t y = height / 4; y < std::max(3 * height / 4, 1); ++y)
      for (int32_t x = width / 4; x < std::max(3 * width / 4, 1); ++x) at(destination, x, y) = 255;
    return;
  }
  // The table of sums has one more row and column than the image, so a sum starting at row or
  // column 0 needs no special case.
  QfImage* sums = qfCreateImage(width + 1, height + 1, kDepth32s, 1, manager);
  auto* responses = static_cast<int32_t*>(STOLVO_qfAllocMem(width * height * 4, manager));
  if (!sums || !responses) return;
  // Positions near the border and those with no positive response are not written below and must
  // read as zero.
  std::memset(responses, 0, size_t(width) * size_t(height) * 4);
  qfIntegral(source, sums, nullptr);
  const int32_t stride = sums->widthStep / 4;
  const auto* s = reinterpret_cast<const int32_t*>(sums->imageData);
  const auto rows = [&](int32_t r0, int32_t r1, int32_t x) {  // Rows r0..r1, columns x-2..x+1.
    return s[(r1 + 1) * stride + x + 2] - s[r0 * stride + x + 2] - s[(r1 + 1) * stride + x - 2] +
           s[r0 * stride + x - 2];
  };
  // For a = 6 the bands are rows y-6 to y-3, y-2 to y+1 and y+2 to y+5. With a divisible by 3 the
  // three have equal height, so their sums compare directly.
  const int32_t third = a / 3;
  int32_t peak = 0;
  // These limits keep the window's rows and columns inside the image.
  for (int32_t y = a; y <= height - a - 1; ++y)
    for (int32_t x = 2; x <= width - 3; ++x) {
      const int32_t above = rows(y - a, y - third - 1, x);
      const int32_t middle = rows(y - third, y + third - 1, x);
      const int32_t below = rows(y + third, y + a - 1, x);
      // Subtracting the difference leaves the darker neighbour to decide, so a plain light-to-dark
      // edge scores nothing. Sums of 800, 300 and 600 give 1400 - 600 - 200 = 600, which is 2 *
      // (600 - 300).
      const int32_t response = (above + below - 2 * middle) - std::abs(above - below);
      if (response > 0) {
        responses[y * width + x] = response;
        peak = std::max(peak, response);
      }
    }
  // Dividing by peak + 1 avoids a division by zero in a flat image; a peak of 999 maps to 254. The
  // product is taken in 64 bits because a response times 255 can exceed 32.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      at(destination, x, y) = static_cast<uint8_t>(
          std::min<int64_t>(255, int64_t{responses[y * width + x]} * 255 / (peak + 1)));
}

// Chooses the lowest level at which at least 90 % of the pixels are counted and thresholds there,
// leaving about the strongest tenth or less.
QfImage* PercentileThreshold(const QfImage* source, QfImage* destination, QfMemManager*) {
  int32_t histogram[256] = {};
  for (int32_t y = 0; y < source->height; ++y)
    for (int32_t x = 0; x < source->width; ++x)
      ++histogram[source->imageData[y * source->widthStep + x]];
  // A 60 x 20 map has a target of 1080. If that many pixels are 0, the threshold is 0 and the
  // nonzero responses remain.
  const auto target = static_cast<int64_t>(0.9 * destination->width * destination->height);
  // A one-pixel image has a target of 0 and keeps -1, which is below any pixel value.
  int32_t threshold = -1;
  if (target > 0) {
    threshold = 255;
    int64_t sum = 0;
    for (int32_t t = 0; t < 256; ++t)
      if ((sum += histogram[t]) >= target) {
        threshold = t;
        break;
      }
  }
  qfThreshold(source, destination, threshold, 255);
  return destination;
}

int32_t LocateNoseAndMouth(MemHandle memory, const FeatureCascades* cascades, const QfImage* crop,
                           const QfImage*, int32_t* points, int32_t extra,
                           ProgressCallback progress, void* param, int32_t total) {
  // The callback comes before any point is written, so a cancelled call leaves the points as they
  // were.
  if (progress && progress(3 * total / 4, 0, param) != 0) return kResultCancelled;
  // Each cascade is loaded for its own search and goes before the next one loads.
  const EyeLine eyes = eye_line(points);
  int32_t nose_count = 0;
  {
    const HidCascadeOwner nose(qmfb_LoadHidCascade(memory, cascades ? cascades->nose : nullptr),
                               memory);
    if (!nose) return kResultOutOfMemory;
    nose_count = locate_nose(memory, crop, nose.get(), eyes, points);
  }
  // Depends on the eyes and the crop size alone, so a missed nose does not move the mouth search.
  const Rect lower = mouth_region(eyes, crop->width, crop->height, extra);
  Rect found{};
  double step = 1;
  int32_t mouth_count = 0;
  {
    const HidCascadeOwner mouth(qmfb_LoadHidCascade(memory, cascades->mouth), memory);
    if (!mouth) return kResultOutOfMemory;
    mouth_count = search_region(memory, crop, lower, kMouthColumns, mouth.get(), kHidModeMouth,
                                &found, &step);
  }
  Rect mouth_box{};
  // A negative count still supplies a provisional centre, but the box below then comes from the
  // nose.
  if (mouth_count != 0) {
    feature_point(points, kMouthCentre) =
        box_centre(found, step, lower);  // Until the dark band's centre.
    mouth_box = box_in_crop(found, step, lower);
  }
  // isValidMouth reads the nose points, so the nose must be located before this choice.
  const Rect box = mouth_count > 0 && isValidMouth(&mouth_box, nose_count, points, crop)
                       ? widened_mouth_box(mouth_box, nose_count, points, crop)
                       : mouth_box_from_nose(points, crop);
  // No dark line can be sought in an empty box; the nose points and any provisional mouth centre
  // stand.
  if (box.right <= box.left || box.bottom <= box.top) return kOk;
  const QfArena arena(STOLVO_qfCreateMemManager(kPassMemory, memory), memory);
  // Without the passes' memory the mouth corners stay as they are, and the step still succeeds.
  if (!arena) return kOk;
  QfMemManager* manager = arena.get();
  const Point nose_centre = feature_point(points, kNoseCentre);
  // Sets the size of the corner band. Nose-to-eye distances of 40 and 44 give 42 * 1.2 = 50.4, so
  // 50; with no nose box, eyes 60 apart give 54.
  const int32_t scale =
      nose_count != 0
          ? static_cast<int32_t>(
                ((distance(nose_centre, eyes.first) + distance(nose_centre, eyes.second)) * 0.5) *
                1.2)
          : 9 * eyes.distance / 10;
  // The centre has to come first, as the corner search places its band around it.
  locate_mouth_centre(memory, crop, box, manager, points);
  locate_mouth_corners(memory, crop, eyes, scale, manager, points);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
