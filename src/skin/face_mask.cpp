// The face skin mask: from the skin extractor, or from a colour model grown out of each face.
//
// The colour model samples a grid inside the ellipse of the enlarged face rectangle, keeps the
// skin-coloured samples away from the eyes, the mouth and outside the cheeks, takes those nearest
// the mean colour, and grows regions from them while the colour stays close to the seed's.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/image/formats.h"
#include "base/image/image.h"
#include "base/mask/stack_fill.h"
#include "base/reduce/reduce.h"
#include "skin/context.h"
#include "skin/masks.h"
#include "skin/region_fills.h"

namespace quarnel {
namespace {

constexpr int32_t kMaxSeeds = 256;
// Seeds brighter than this are left out of the mean colour while darker ones exist.
constexpr int32_t kBrightLuma = 219;
// The seed distance to the mean colour that counts as near.
constexpr int32_t kNearColour = 512;
// Seeds past the near ones that are this bright are kept as well.
constexpr int32_t kGlareLuma = 240;

// The whole-image path: the extractor's skin table over the reduced image, blended with the
// handle's previous mask when there is a handle.
int32_t from_extractor(MemHandle memory, SkinExtractor* extractor, const SkinImage& source,
                       Mask& mask) {
  SkinImage image = source;
  if (const int32_t result = PL31ImgChunky2Plannar(&image)) return result;
  const uint32_t code = skin_matting_code(image.format, true);
  if (code == 0) return kErrUnsupportedFormat;
  const Offscreen matting = skin_matting_image(image, code);
  MattingMask out = {mask.data, mask.pitch, mask.width, mask.height};
  SkinExtractor* own = nullptr;
  if (extractor == nullptr) {
    if (const int32_t result = QSE_Create(memory, &own)) return result;
  }
  const int32_t result =
      QSE_Video_AllSkinExtract(extractor != nullptr ? extractor : own, &matting, &out);
  if (result == kOk) mask.valid = {0, 0, mask.width, mask.height};
  QSE_Release(own);
  return result;
}

int32_t ceil_div(int32_t value, int32_t divisor) { return (value + divisor - 1) / divisor; }

bool is_skin_colour(uint32_t yuv) {
  const int32_t y = (yuv >> 16) & 0xFF;
  const int32_t u = (yuv >> 8) & 0xFF;
  const int32_t v = yuv & 0xFF;
  return u >= 75 && u <= 140 && v >= 128 && v <= 189 && y >= 32 && u <= v;
}

struct Seeds {
  Point16 points[kMaxSeeds];
  uint32_t colours[kMaxSeeds];
  int32_t distances[kMaxSeeds];
  int32_t count = 0;
};

// The point of a 16-point face at a slot of the 95-point layout; a slot the set lacks does not
// compile.
template <LandmarkSlot kSlot>
Point key_point(const Point* points) {
  constexpr int kPlace = place_in(kKeyPointSlots, kSlot);
  return points[kPlace];
}

// Clears the seeds that fall on the eyes, the mouth or outside the cheeks of a 16- or 95-point
// face, given relative to the reduced crop.
int32_t exclude_features(MemHandle memory, const Point* points, int32_t count, Seeds& seeds) {
  Rect box = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (int32_t i = 1; i < count; ++i) {
    box = {std::min(box.left, points[i].x), std::min(box.top, points[i].y),
           std::max(box.right, points[i].x), std::max(box.bottom, points[i].y)};
  }
  const int32_t width = box.width() + 1;
  const int32_t height = box.height() + 1;
  Mask map{};
  if (int32_t result = PL31MaskCreate(memory, &map, width, height)) return result;
  PL31MaskSet(&map, 0);
  auto local = [&](Point p) { return Point{p.x - box.left, p.y - box.top}; };
  auto fill = [&](Point a, Point b, Point c, Point d) {
    const Point quad[4] = {local(a), local(b), local(c), local(d)};
    PL31FillQuadMask(quad, map.data, map.pitch);
  };
  auto eye_from_corners = [&](Point first, Point second) {
    const Point middle = {(first.x + second.x) / 2, (first.y + second.y) / 2};
    fill(first, {middle.x + (second.y - first.y) / 4, middle.y + (first.x - second.x) / 4}, second,
         {middle.x + (first.y - second.y) / 4, middle.y + (second.x - first.x) / 4});
  };
  Point cheek_a;
  Point cheek_b;
  Point nose;
  if (count == kLandmarkCount) {
    fill(points[kLeftEyeOuter], points[kLeftEyeTop], points[kLeftEyeInner], points[kLeftEyeBottom]);
    fill(points[kRightEyeInner], points[kRightEyeTop], points[kRightEyeOuter],
         points[kRightEyeBottom]);
    fill(points[kMouthLeft], points[kUpperLipTop], points[kMouthRight], points[kLowerLipBottom]);
    cheek_a = points[kLeftCheek];
    cheek_b = points[kRightCheek];
    nose = midpoint(points[kNoseLeftWing], points[kNoseRightWing]);
  } else {
    // The 16-point set, whose last point is the nose.
    fill(key_point<kMouthLeft>(points), key_point<kUpperLipTop>(points),
         key_point<kMouthRight>(points), key_point<kLowerLipBottom>(points));
    eye_from_corners(key_point<kLeftEyeOuter>(points), key_point<kLeftEyeInner>(points));
    eye_from_corners(key_point<kRightEyeInner>(points), key_point<kRightEyeOuter>(points));
    cheek_a = key_point<kLeftCheek>(points);
    cheek_b = key_point<kRightCheek>(points);
    nose = points[kKeyPointCount - 1];
  }
  const int64_t d = std::min(squared_distance(cheek_a, nose), squared_distance(cheek_b, nose));
  const int64_t e = 3 * d / 2;
  if (d > 0 && e > 0) {
    const int64_t wx = e > d ? 256 * e / d : 256;
    const int64_t wy = e > d ? 256 : 256 * d / e;
    const int64_t limit = e > d ? 256 * e : 256 * d;
    const Point c = local(nose);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        if (wx * square<int64_t>(x - c.x) + wy * square<int64_t>(y - c.y) > limit) {
          map.data[ptrdiff_t{y} * map.pitch + x] = 255;
        }
      }
    }
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < seeds.count; ++i) {
    const int32_t x = seeds.points[i].x - box.left;
    const int32_t y = seeds.points[i].y - box.top;
    if (x >= 0 && x < width && y >= 0 && y < height &&
        map.data[ptrdiff_t{y} * map.pitch + x] != 0) {
      continue;
    }
    seeds.points[kept] = seeds.points[i];
    seeds.colours[kept] = seeds.colours[i];
    ++kept;
  }
  seeds.count = kept;
  PL31MaskRelease(memory, &map);
  return kOk;
}

// A face or landmark farther out than this misses any photo; held there, the sums and products of
// the colour model cannot overflow.
constexpr int32_t kFarCoordinate = 1 << 24;
int32_t held(int32_t value) { return std::clamp(value, -kFarCoordinate, kFarCoordinate); }

// One face of the colour model. kOk also for a face skipped for its geometry.
int32_t grow_face(MemHandle memory, const SkinImage& image, Rect rect, int32_t roll,
                  const OutlineRecord* outline, int32_t sx, int32_t sy, Mask& mask,
                  int32_t* histogram) {
  rect = {held(rect.left), held(rect.top), held(rect.right), held(rect.bottom)};
  const int32_t w = rect.width();
  const int32_t h = rect.height();
  const bool sideways = roll == 90 || roll == 270;
  const int32_t grow_x = sideways ? w * 10 / 32 : w / 8;
  const int32_t grow_y = sideways ? h / 8 : h * 10 / 32;
  rect = {rect.left - grow_x, rect.top - grow_y, rect.right + grow_x, rect.bottom + grow_y};
  const int32_t x0 = round_up(sx * ceil_div(std::max(rect.left, 0), sx), 2);
  const int32_t y0 = round_up(sy * ceil_div(std::max(rect.top, 0), sy), 2);
  const int32_t x1 = (sx * (std::min(rect.right, image.width) / sx)) & ~1;
  const int32_t y1 = (sy * (std::min(rect.bottom, image.height) / sy)) & ~1;
  const int32_t crop_width = (x1 - x0) / sx;
  const int32_t crop_height = (y1 - y0) / sy;
  const int32_t mask_x = x0 / sx;
  const int32_t mask_y = y0 / sy;
  if (crop_width <= 0 || crop_height <= 0 || mask_x >= mask.width || mask_y >= mask.height) {
    return kOk;
  }
  rect = {(rect.left - x0) / sx, (rect.top - y0) / sy, (rect.right - x0) / sx,
          (rect.bottom - y0) / sy};
  SkinImage crop{};
  if (int32_t result = PL31ImgCreate(memory, &crop, kSkinYuv, crop_width, crop_height)) {
    return result;
  }
  ScopeExit release_crop([&] { PL31ImgRelease(memory, &crop); });
  SkinImage source = image;
  PL31ImgOffset(&source, x0, y0);
  PL31ReduceImage(&source, &crop, sx, sy);
  Mask view = mask;
  view.data = mask.data + mask_x + ptrdiff_t{mask_y} * mask.pitch;
  view.width = std::min(crop_width, mask.width - mask_x);
  view.height = std::min(crop_height, mask.height - mask_y);
  view.valid = {0, 0, view.width, view.height};
  int32_t result = kOk;
  if (histogram != nullptr) result = PL31GetCumulativeHisto(memory, &crop, &rect, histogram);
  Point points[kLandmarkCount];
  const int32_t point_count =
      outline != nullptr ? std::clamp(outline->count, 0, kLandmarkCount) : 0;
  for (int32_t i = 0; i < point_count; ++i) {
    points[i] = {(held(outline->points[i].x) - x0) / sx, (held(outline->points[i].y) - y0) / sy};
  }
  const int32_t cx = (rect.right + rect.left) / 2;
  const int32_t cy = (rect.top + rect.bottom) / 2;
  const int32_t step_x = (rect.width() + 15) / 16;
  const int32_t step_y = (rect.height() + 15) / 16;
  const int32_t a = (rect.right - 2 * step_x) - cx;
  const int32_t b = rect.bottom - cy;
  auto seeds = Owned<Seeds>::create(memory);
  if (!seeds) result = kErrOutOfMemory;
  if (result != kOk || a <= 0 || b <= 0 || step_x <= 0 || step_y <= 0) return result;
  const int64_t bx = (int64_t{1} << 30) / (int64_t{a} * a);
  const int64_t by = (int64_t{1} << 30) / (int64_t{b} * b);
  for (int32_t y = rect.top; y < rect.bottom; y += step_y) {
    for (int32_t x = rect.left + 2 * step_x; x < rect.right - 2 * step_x; x += step_x) {
      if (x < 0 || y < 0 || x >= crop_width || y >= crop_height) continue;
      if (square<int64_t>(x - cx) * bx + square<int64_t>(y - cy) * by > (int64_t{1} << 30))
        continue;
      const uint32_t colour = PL31ImgGetPixel(&crop, x, y);
      if (!is_skin_colour(colour) || seeds->count >= kMaxSeeds) continue;
      seeds->points[seeds->count] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
      seeds->colours[seeds->count++] = colour;
    }
  }
  if (seeds->count == 0) return kSkinNoSkin;
  int64_t sums[3] = {};
  int32_t dark = 0;
  for (int pass = 0; pass < 2 && dark == 0; ++pass) {
    for (int32_t i = 0; i < seeds->count; ++i) {
      const uint32_t c = seeds->colours[i];
      if (pass == 0 && ((c >> 16) & 0xFF) > kBrightLuma) continue;
      sums[0] += (c >> 16) & 0xFF;
      sums[1] += (c >> 8) & 0xFF;
      sums[2] += c & 0xFF;
      ++dark;
    }
  }
  const int32_t mean[3] = {static_cast<int32_t>(sums[0] / dark),
                           static_cast<int32_t>(sums[1] / dark),
                           static_cast<int32_t>(sums[2] / dark)};
  if (point_count == kKeyPointCount || point_count == kLandmarkCount) {
    result = exclude_features(memory, points, point_count, *seeds);
  }
  if (result == kOk && seeds->count > 0) {
    for (int32_t i = 0; i < seeds->count; ++i) {
      const uint32_t c = seeds->colours[i];
      const int32_t dy = static_cast<int32_t>((c >> 16) & 0xFF) - mean[0];
      const int32_t du = static_cast<int32_t>((c >> 8) & 0xFF) - mean[1];
      const int32_t dv = static_cast<int32_t>(c & 0xFF) - mean[2];
      seeds->distances[i] = 2 * du * du + ((dy * dy) >> 5) + 4 * dv * dv;
    }
    SeedList list = {seeds->points, seeds->colours, seeds->count};
    PL31SortSeeds(&list, seeds->distances);
    const int32_t end = seeds->count * 9 / 10;
    int32_t near = 0;
    for (int32_t i = 0; i < end; ++i) {
      if (seeds->distances[i] <= kNearColour) near = i;
    }
    int32_t write = near;
    for (int32_t i = near; i < end; ++i) {
      if (((seeds->colours[i] >> 16) & 0xFF) > kGlareLuma) {
        seeds->points[write] = seeds->points[i];
        seeds->colours[write] = seeds->colours[i];
        ++write;
      }
    }
    list.count = std::min(write + 1, seeds->count);
    const uint32_t angle = static_cast<uint32_t>(roll);
    const bool turned = (angle >= 46 && angle <= 135) || (angle >= 226 && angle <= 315);
    const int64_t half_a = square<int64_t>(rect.right - cx);
    const int64_t half_b = square<int64_t>(rect.bottom - cy);
    const Point16 centre = {static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
    const int64_t axis_a = turned ? 2 * half_a : half_a;
    const int64_t axis_b = turned ? half_b : 2 * half_b;
    result = PL31GrowSkinMask(memory, &crop, &view, &list, &centre,
                              static_cast<int32_t>(std::min<int64_t>(axis_a, INT32_MAX)),
                              static_cast<int32_t>(std::min<int64_t>(axis_b, INT32_MAX)));
  }
  return result;
}

}  // namespace

extern "C" {

int32_t PL31FaceMaskFromFaceRectEx(MemHandle memory, SkinExtractor* extractor,
                                   const SkinImage* image, const Rect* rects, int32_t count,
                                   const int32_t* rolls, const OutlineRecord* outlines, int32_t sx,
                                   int32_t sy, Mask* mask, int32_t* histograms, uint32_t flags) {
  if (image == nullptr || mask == nullptr || mask->data == nullptr || sx <= 0 || sy <= 0) {
    return kErrInvalidParam;
  }
  if ((flags & kSkinMaskFromExtractor) != 0) {
    if ((flags & kSkinWholeImage) == 0) {
      return face_mask_per_face(memory, extractor, *image, rects, count, rolls, outlines, *mask);
    }
    return from_extractor(memory, extractor, *image, *mask);
  }
  PL31MaskSet(mask, 0);
  mask->valid = {0, 0, mask->width - 1, mask->height - 1};
  for (int32_t i = 0; i < count && rects != nullptr; ++i) {
    const int32_t result =
        grow_face(memory, *image, rects[i], rolls != nullptr ? rolls[i] : 0,
                  outlines != nullptr ? &outlines[i] : nullptr, sx, sy, *mask,
                  histograms != nullptr ? histograms + i * 3 * kHistogramBins : nullptr);
    if (result != kOk) return result;
  }
  mask->valid = {0, 0, mask->width, mask->height};
  return kOk;
}

int32_t PL31FillQuadMask(const Point* points, uint8_t* data, int32_t pitch) {
  if (points == nullptr || data == nullptr) return kErrInvalidParam;
  // The map is the bounding box of every point, so the quad's box lies inside it.
  const Rect box = extremes({points, 4});
  const int32_t left = std::max(box.left, 0), top = std::max(box.top, 0);
  const int32_t right = std::min(box.right, pitch);
  for (int32_t y = top; y < box.bottom; ++y) {
    if (right > left)
      std::memset(data + ptrdiff_t{y} * pitch + left, 255, static_cast<size_t>(right - left));
  }
  return kOk;
}

int32_t PL31GrowSkinMask(MemHandle memory, const SkinImage* crop, Mask* mask, SeedList* seeds,
                         const Point16* centre, int32_t a, int32_t b) {
  // Below, left, right, above; a neighbour finds no room once the stack holds capacity - 4
  // entries.
  auto fill = [](Point16* stack, int64_t capacity, int32_t x, int32_t y, auto& visit,
                 auto& wanted) {
    stack_fill_with(PointEntries<Point16>{stack}, capacity, x, y, visit, wanted,
                    FillOrder::kBelowFirst, per_push(4));
  };
  return grow_skin_mask(memory, crop, mask, seeds, centre, a, b, fill);
}

}  // extern "C"
}  // namespace quarnel
