// The detector's entry: checks the request, runs the pipeline and writes the points of the mode.
#include <algorithm>
#include <iterator>

#include "base/image/feature_view.h"
#include "features/base/owners.h"
#include "features/chin_cheeks.h"
#include "features/pipeline.h"
#include "features/point_set.h"
#include "features/upright_copy.h"

namespace quarnel {
namespace {

// The colour stage works on a copy of at most this many pixels, reached by steps of 4 / 5.
constexpr int64_t kMostCopyPixels = 40000;
// The second stage's copy could not be made: 4, and no point is written.
constexpr int32_t kCopyFailed = -4;

// The formats of the pipeline.
constexpr uint32_t kPipelineFormats[] = {
    kFormatRgb565, kFormatBgr565, kFormatYuyv, kFormatYvyu,       kFormatUyvy, kFormatUyvyAlt,
    kFormatBgr,    kFormatRgb,    kFormatI420, kFormatI422Alt,    kFormatI422, kFormatGray,
    kFormatNv12,   kFormatNv21,   kFormatNv16, kFormatLumaTiled16};

// Bits per pixel of the first plane; 0 for a format the pipeline does not take.
int32_t bits_per_pixel(uint32_t format) {
  if (std::find(std::begin(kPipelineFormats), std::end(kPipelineFormats), format) ==
      std::end(kPipelineFormats))
    return 0;
  // The tiles hold one luma byte a pixel.
  if (format == kFormatLumaTiled16) return 8;
  return 8 * describe(layout_of_feature(format)).pixel_bytes;
}

// The colour stage's copy: the face widened below its chin, scaled by 4 / 5 steps to at most
// kMostCopyPixels, turned upright; and the point mappings into it and back (16.16 steps,
// rounding down).
struct CopyGrid {
  Rect region;
  int32_t orientation;
  int32_t sw, sh;  // Copy size, exchanged for the quarter turns; 0 when there is none.
  int32_t step;

  Point to_copy(Point p) const {
    const auto u = static_cast<int32_t>((int64_t{p.x - region.left} << 16) / step);
    const auto v = static_cast<int32_t>((int64_t{p.y - region.top} << 16) / step);
    Point q = {u, v};
    if (orientation == kOrient90) q = {sw - 1 - v, u};
    if (orientation == kOrient270) q = {v, sh - 1 - u};
    if (orientation == kOrient180) q = {sw - 1 - u, sh - 1 - v};
    return {std::clamp(q.x, 0, sw - 1), std::clamp(q.y, 0, sh - 1)};
  }
  Point to_image(Point q, int32_t width, int32_t height) const {
    Point p = q;
    if (orientation == kOrient90) p = {q.y, sw - 1 - q.x};
    if (orientation == kOrient270) p = {sh - 1 - q.y, q.x};
    if (orientation == kOrient180) p = {sw - 1 - q.x, sh - 1 - q.y};
    return {
        std::clamp(region.left + static_cast<int32_t>((int64_t{p.x} * step) >> 16), 0, width - 1),
        std::clamp(region.top + static_cast<int32_t>((int64_t{p.y} * step) >> 16), 0, height - 1)};
  }
};

CopyGrid copy_grid(const Rect& face, int32_t orientation, int32_t width, int32_t height) {
  static constexpr int32_t kWiden[4][4] = {
      {-50, 0, 50, 100}, {0, -50, 100, 50}, {-100, -50, 0, 50}, {-50, -100, 50, 0}};
  const int32_t* widen = kWiden[orientation - 1];
  Rect region = {face.left + widen[0], face.top + widen[1], face.right + widen[2],
                 face.bottom + widen[3]};
  if (region.left & 1) --region.left, --region.right;
  region = {std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, width - 1),
            std::min(region.bottom, height - 1)};
  const int64_t w = region.right - region.left + 1, h = region.bottom - region.top + 1;
  int64_t wq = w << 16, hq = h << 16;
  while ((wq >> 16) * (hq >> 16) > kMostCopyPixels) wq = wq / 5 * 4, hq = hq / 5 * 4;
  int32_t sw = static_cast<int32_t>(wq >> 16), sh = static_cast<int32_t>(hq >> 16);
  sw -= sw & 1;
  sh -= sh & 1;
  if (sw < 2 || sh < 2) return {region, orientation, 0, 0, 0};
  const auto step = static_cast<int32_t>((w << 16) / sw);
  sh = static_cast<int32_t>((h << 16) / step);
  sh -= sh & 1;
  if (orientation == kOrient90 || orientation == kOrient270) std::swap(sw, sh);
  return {region, orientation, sw, sh, step};
}

// The colour stage on the copy. Only the chin and the cheeks, which the stage places, come back
// through the copy's grid: the round trip floors twice and would move every other point up and
// left by as much as a copy pixel.
int32_t second_stage(MemHandle memory, const FeatureImage& image, const Rect& face,
                     int32_t orientation, int32_t* points, ProgressCallback progress, void* user,
                     int32_t total) {
  const CopyGrid grid = copy_grid(face, orientation, image.width, image.height);
  if (grid.sw == 0) return kOk;
  const int32_t bytes = upright_copy_bytes(image.format);
  const int32_t pitch = (bytes * grid.sw + 3) & ~3;
  const QfBytes copy(static_cast<uint8_t*>(qfAlloc(
                         static_cast<uint32_t>(grid.sh) * static_cast<uint32_t>(pitch), memory)),
                     memory);
  if (!copy) return kCopyFailed;
  MakeUprightScaledCopy(image, grid.region, orientation, grid.sw, grid.sh, grid.step, copy.get(),
                        pitch);
  int32_t in_copy[2 * kFeaturePointSlots];
  for (int32_t i = 0; i < kFeaturePointSlots; ++i)
    feature_point(in_copy, i) = grid.to_copy(feature_point(points, i));
  const Rect whole = {0, 0, grid.sw - 1, grid.sh - 1};
  const int32_t result = LocateChinAndCheeks(memory, copy.get(), grid.sw, grid.sh, bytes * 8,
                                             image.format, &whole, in_copy, progress, user, total);
  for (const int32_t i : {kFirstCheek, kSecondCheek, kChinPoint})
    feature_point(points, i) = grid.to_image(feature_point(in_copy, i), image.width, image.height);
  return result;
}

}  // namespace

extern "C" {

int32_t QMFB_FeatureDetect(MemHandle memory, const FeatureImage* image, FeatureRequest* request,
                           ProgressCallback progress, void* user) {
  int32_t points[2 * kFeaturePointSlots] = {};
  if (!image || !request || !request->points) return kResultInvalidParam;
  const int32_t width = image->width, height = image->height;
  const Rect face = {request->left, request->top, request->right, request->bottom};
  if (face.left < 0 || face.left >= width || face.right < 0 || face.right >= width ||
      face.top < 0 || face.top >= height || face.bottom < 0 || face.bottom >= height)
    return kResultInvalidParam;
  if (face.right - face.left <= 19 || face.bottom - face.top <= 19) return kResultInvalidParam;
  const uint32_t format = image->format;
  const int32_t bits = bits_per_pixel(format);
  if (bits == 0) return kResultInvalidParam;
  if (format == kFormatLumaTiled16 && width % 16 != 0 && height % 16 != 0)
    return kResultInvalidParam;
  if (width <= 0 || height <= 0 || !image->data || image->pitch <= 0) return kResultInvalidParam;
  if (request->mode < kFeaturePoints4 || request->mode > kFeaturePoints16)
    return kResultInvalidParam;
  if (request->orientation < kOrientUpright || request->orientation > kOrient180)
    return kResultInvalidParam;
  const bool wide = extended_mode(request->mode);
  const bool upright_layout =
      format == kFormatRgb565 || format == kFormatBgr || format == kFormatGray;
  if (wide && upright_copy_bytes(format) == 0) return kResultInvalidParam;
  // Layouts copied upright only: their turned requests would not match the copy.
  if (wide && upright_layout && request->orientation != kOrientUpright) return kResultInvalidParam;
  if (request->mode == kFeaturePoints16 && format == kFormatRgb565) return kResultInvalidParam;
  const FeatureCascades cascades = {nullptr, nullptr, qfNoseModel, qfMouthModel};
  const int32_t total = progress_total(request->mode);
  int32_t result =
      LocateFacialFeatures(memory, &cascades, image->data, width, height, bits, image->pitch,
                           format, face, request->orientation, points, progress, user, total);
  if (result != kOk) return result;
  if (wide) {
    result =
        second_stage(memory, *image, face, request->orientation, points, progress, user, total);
    if (result == kCopyFailed) return kResultOutOfMemory;
  }
  write_points(*request, points);
  return result;
}

}  // extern "C"

void write_points(const FeatureRequest& request, const int32_t* points) {
  static constexpr int32_t kOrders[8][16] = {
      {0, 7, 8, 10},
      {0, 7, 8, 10, 15},
      {0, 7, 8, 10, 12, 13, 14},
      {0, 7, 8, 10, 12, 13, 14, 15},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  static constexpr int32_t kCounts[8] = {4, 5, 7, 8, 12, 13, 15, 16};
  const int32_t* order = kOrders[request.mode - 1];
  for (int32_t i = 0; i < kCounts[request.mode - 1]; ++i) {
    request.points[2 * i] = points[2 * order[i]];
    request.points[2 * i + 1] = points[2 * order[i] + 1];
  }
}
}  // namespace quarnel
