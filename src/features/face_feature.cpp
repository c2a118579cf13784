// The face-and-feature path: the face is found in a copy of the image reduced to about 160 pixels
// on its longer side, by the face cascade over windows that a half-size skin mask lets through;
// the best box, scaled back, is cropped upright and given the eye, nose, mouth and corner steps of
// the feature pipeline. Faces are taken as upright.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "features/chin_cheeks.h"
#include "features/corners.h"
#include "features/gray_crop.h"
#include "features/nose_mouth.h"
#include "features/pipeline.h"
#include "features/point_set.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

constexpr int32_t kDetectionSide = 160;

int32_t bits_of(uint32_t format) { return format == kFormatBgr || format == kFormatRgb ? 24 : 16; }

bool accepted(uint32_t format) {
  switch (format) {
    case kFormatRgb565:
    case kFormatBgr565:
    case kFormatBgr:
    case kFormatRgb:
    case kFormatYuv:
    case kFormatYuvAlt:
    case kFormatI422Alt:
    case kFormatNv12:
      return true;
    default:
      return false;
  }
}

// Reads the host image of one of the accepted formats. Rows of plane 0 lie `pitch` bytes apart;
// the chroma planes follow it: the two 4:2:2 planes of half rows, or NV12's interleaved U V rows.
struct HostPixels {
  const uint8_t* data;
  int32_t width;
  int32_t height;
  int32_t pitch;
  uint32_t format;

  const uint8_t* row(int32_t y) const { return data + ptrdiff_t{y} * pitch; }
  int32_t word(int32_t x, int32_t y) const { return row(y)[2 * x] | row(y)[2 * x + 1] << 8; }

  // Q10 luma from the colour fields at 8-bit scale: 0.2126 R + 0.7152 G + 0.0722 B.
  int32_t gray(int32_t x, int32_t y) const {
    const uint8_t* r = row(y);
    switch (format) {
      case kFormatRgb565:
      case kFormatBgr565: {
        const int32_t p = word(x, y), high = p >> 11, middle = (p >> 5) & 63, low = p & 31;
        return format == kFormatRgb565 ? (1744 * high + 2928 * middle + 592 * low + 512) >> 10
                                       : (1744 * low + 2928 * middle + 592 * high + 512) >> 10;
      }
      case kFormatBgr:
        return (74 * r[3 * x] + 732 * r[3 * x + 1] + 218 * r[3 * x + 2] + 512) >> 10;
      case kFormatRgb:
        return (218 * r[3 * x] + 732 * r[3 * x + 1] + 74 * r[3 * x + 2] + 512) >> 10;
      case kFormatYuv:
        return r[2 * x];
      case kFormatYuvAlt:
        return (x & 1) ? r[2 * x - 2] : r[x + 1 < width ? 2 * x + 2 : 2 * x];
      default:  // The luma plane.
        return r[x];
    }
  }

  // The two chroma bytes of a pixel: V (Cr) and U (Cb). False where the pixel has none, which
  // happens only for the lone last pixel of a packed row of width 1.
  bool chroma(int32_t x, int32_t y, int32_t* v, int32_t* u) const {
    switch (format) {
      case kFormatYuv:
      case kFormatYuvAlt: {
        if (width < 2) return false;
        const int32_t group = 4 * std::min(x >> 1, (width >> 1) - 1);
        const uint8_t* g = row(y) + group;
        *v = format == kFormatYuv ? g[3] : g[1];
        *u = format == kFormatYuv ? g[1] : g[3];
        return true;
      }
      case kFormatI422Alt: {
        const uint8_t* planes = data + ptrdiff_t{pitch} * height;
        const ptrdiff_t half = pitch / 2, at = ptrdiff_t{y} * half + x / 2;
        *u = planes[at];
        *v = planes[ptrdiff_t{pitch} * height / 2 + at];
        return true;
      }
      case kFormatNv12: {
        const uint8_t* pair =
            data + ptrdiff_t{pitch} * height + ptrdiff_t{y / 2} * pitch + (x & ~1);
        *u = pair[0];
        *v = pair[1];
        return true;
      }
      default:
        return false;
    }
  }

  // Red, green and blue at 8-bit scale.
  void colour(int32_t x, int32_t y, int32_t* red, int32_t* green, int32_t* blue) const {
    const uint8_t* r = row(y);
    switch (format) {
      case kFormatRgb565:
      case kFormatBgr565: {
        const int32_t p = word(x, y), high = (p >> 11) * 8, low = (p & 31) * 8;
        *red = format == kFormatRgb565 ? high : low;
        *green = ((p >> 5) & 63) * 4;
        *blue = format == kFormatRgb565 ? low : high;
        return;
      }
      case kFormatBgr:
        *blue = r[3 * x], *green = r[3 * x + 1], *red = r[3 * x + 2];
        return;
      default:
        *red = r[3 * x], *green = r[3 * x + 1], *blue = r[3 * x + 2];
        return;
    }
  }

  bool rgb() const {
    return format == kFormatRgb565 || format == kFormatBgr565 || format == kFormatBgr ||
           format == kFormatRgb;
  }

  // A skin candidate: red above blue and not far below green, or chroma inside the skin wedge.
  bool skin(int32_t x, int32_t y) const {
    if (rgb()) {
      int32_t red = 0, green = 0, blue = 0;
      colour(x, y, &red, &green, &blue);
      return !(red < blue || red < green - 10);
    }
    int32_t v = 0, u = 0;
    if (!chroma(x, y, &v, &u)) return true;
    return !(1773 * u > 1403 * v + 47360 || 1403 * v + 573 * u < 252980);
  }
};

uint8_t& at(QfImage* image, int32_t x, int32_t y) {
  return image->imageData[ptrdiff_t{y} * image->widthStep + x];
}

// The detection image and the skin mask at half its size, by nearest samples in Q10 steps.
void fill_search_images(const HostPixels& host, int32_t step, QfImage* search, QfImage* mask) {
  const auto source = [&](int32_t i, int32_t limit, int32_t stride) {
    return std::min((512 + i * stride) >> 10, limit - 1);
  };
  for (int32_t y = 0; y < search->height; ++y)
    for (int32_t x = 0; x < search->width; ++x)
      at(search, x, y) = static_cast<uint8_t>(
          host.gray(source(x, host.width, step), source(y, host.height, step)));
  for (int32_t y = 0; y < mask->height; ++y) {
    const int32_t row = source(y, host.height, 2 * step);
    for (int32_t x = 0; x < mask->width; ++x) {
      // Y V Y U pairs of mask pixels share the test of the first.
      const bool shared = host.format == kFormatYuvAlt && (x & 1);
      const int32_t tested = shared ? x - 1 : x;
      if (!host.skin(source(tested, host.width, 2 * step), row)) at(mask, x, y) = 0;
    }
  }
}

// The points of a face that was not found, in image coordinates.
void default_points(int32_t width, int32_t height, int32_t* points) {
  feature_point(points, 0) = {width >> 2, height >> 2};
  feature_point(points, 7) = {width - (width >> 2), height >> 2};
  feature_point(points, 8) = {(width >> 3) + (width >> 2), (height >> 1) + (height >> 3)};
  feature_point(points, 10) = {(width >> 3) + (width >> 1), (height >> 1) + (height >> 3)};
}

}  // namespace

extern "C" {

int32_t DetectFaceAndLocateFeatures(MemHandle memory, const FeatureCascades* cascades,
                                    const uint8_t* data, int32_t width, int32_t height,
                                    int32_t bits, int32_t pitch, uint32_t format, Rect* face,
                                    int32_t* points, ProgressCallback progress, void* user,
                                    int32_t total) {
  float zoom = 1.0f;
  if (width >= kDetectionSide || height >= kDetectionSide)
    zoom = static_cast<float>(std::max(width, height)) / kDetectionSide;
  const int32_t search_width = std::max(1, to_int(width / zoom + 0.5f));
  const int32_t search_height = std::max(1, to_int(height / zoom + 0.5f));
  const auto step = static_cast<int32_t>(zoom * 1024);
  const int32_t mask_width = std::max(1, search_width >> 1);
  const int32_t mask_height = std::max(1, search_height >> 1);
  const int32_t headers = 3 * static_cast<int32_t>(sizeof(QfImage));
  QfMemManager* manager = STOLVO_qfCreateMemManager(
      image_width_step(search_width, kDepth8u, 1) * search_height +
          image_width_step(mask_width, kDepth8u, 1) * mask_height + headers,
      memory);
  // The header is only read.
  QfImage* host = manager ? qfCreateImageHeader(width, height, kDepth8u, bits / 8,
                                                const_cast<uint8_t*>(data), manager)
                          : nullptr;
  QfImage* search =
      host ? qfCreateImage(search_width, search_height, kDepth8u, 1, manager) : nullptr;
  QfImage* mask = search ? qfCreateImage(mask_width, mask_height, kDepth8u, 1, manager) : nullptr;
  if (!mask) {
    STOLVO_qfDestroyMemManager(&manager);
    return kResultOutOfMemory;
  }
  host->widthStep = pitch;
  std::memset(mask->imageData, 1, size_t(mask->widthStep) * size_t(mask_height));
  fill_search_images({data, width, height, pitch, format}, step, search, mask);

  // A face cascade that does not load for want of memory is a failure, not a photo without a face.
  HidCascade* cascade = cascades->face ? qmfb_LoadHidCascade(memory, cascades->face) : nullptr;
  if (cascades->face && !cascade) {
    STOLVO_qfDestroyMemManager(&manager);
    return kResultOutOfMemory;
  }
  Rect box{};
  const int32_t found = cascade ? RunFeatureCascade(memory, search, mask, cascade, &box,
                                                    kHidModeFace, progress, user, total)
                                : 0;
  qmfb_qfReleaseHidHaarClassifierCascade(&cascade, memory);
  if (found == 0) {
    STOLVO_qfDestroyMemManager(&manager);
    if (progress && progress(total, 0, user) != 0) return kResultCancelled;
    default_points(width, height, points);
    return kOk;
  }
  // The box scaled back can pass the right and bottom edges by half a detection pixel.
  *face = {std::min(static_cast<int32_t>(box.left * zoom), width - 1),
           std::min(static_cast<int32_t>(box.top * zoom), height - 1),
           std::min(static_cast<int32_t>(box.right * zoom), width - 1),
           std::min(static_cast<int32_t>(box.bottom * zoom), height - 1)};
  int32_t extra = 0;
  float scale = 1;
  QfImage* crop = face->right > face->left && face->bottom > face->top
                      ? CropToGray_0(memory, host, face, kOrientUpright, format, &extra, &scale)
                      : nullptr;
  STOLVO_qfDestroyMemManager(&manager);
  if (!crop) return kResultOutOfMemory;
  if (progress && progress(total / 2, 0, user) != 0) {
    qfReleaseImage(&crop, memory);
    return kResultCancelled;
  }
  // The nose, mouth and corner steps start from the eye centres.
  int32_t result = locate_eye_centres(memory, crop, points);
  if (result != kOk) {
    qfReleaseImage(&crop, memory);
    return result;
  }
  result =
      LocateNoseAndMouth(memory, cascades, crop, nullptr, points, extra, progress, user, total);
  RefineFeatureCorners(memory, points, crop);
  crop_points_to_image(points, scale, *face, kOrientUpright, width, height);
  if (progress && progress(total, 0, user) != 0) result = kResultCancelled;
  qfReleaseImage(&crop, memory);
  return result;
}

}  // extern "C"

// The colour stage of the face-and-feature path reads one of three layouts: Y U Y V pairs for the
// YUV formats, 5-6-5 words with red on top, or B, G, R bytes.
namespace {

struct RegionCopy {
  uint8_t* data = nullptr;
  int32_t bits = 0;
  uint32_t format = 0;
};

RegionCopy copy_region(MemHandle memory, const HostPixels& host, const Rect& region) {
  const int32_t w = region.right - region.left + 1, h = region.bottom - region.top + 1;
  RegionCopy copy;
  copy.format =
      host.rgb() ? (bits_of(host.format) == 24 ? kFormatBgr : kFormatRgb565) : kFormatYuyv;
  copy.bits = copy.format == kFormatBgr ? 24 : 16;
  const int32_t bytes = copy.bits / 8, row_bytes = (w * bytes + 3) & ~3;
  copy.data = static_cast<uint8_t*>(qfAlloc(static_cast<uint32_t>(row_bytes * h), memory));
  if (!copy.data) return copy;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = copy.data + ptrdiff_t{y} * row_bytes;
    const int32_t sy = region.top + y;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = region.left + x;
      if (copy.format == kFormatYuyv) {
        int32_t v = 128, u = 128;
        host.chroma(sx - (x & 1), sy, &v, &u);
        out[2 * x] = static_cast<uint8_t>(host.gray(sx, sy));
        out[2 * x + 1] = static_cast<uint8_t>((x & 1) ? v : u);
        continue;
      }
      int32_t red = 0, green = 0, blue = 0;
      host.colour(sx, sy, &red, &green, &blue);
      if (copy.format == kFormatBgr) {
        out[3 * x] = static_cast<uint8_t>(blue);
        out[3 * x + 1] = static_cast<uint8_t>(green);
        out[3 * x + 2] = static_cast<uint8_t>(red);
      } else {
        const int32_t word = (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
        out[2 * x] = static_cast<uint8_t>(word);
        out[2 * x + 1] = static_cast<uint8_t>(word >> 8);
      }
    }
  }
  return copy;
}

}  // namespace

extern "C" {

int32_t QMFB_FaceFeatureDetect(MemHandle memory, const FeatureImage* image, FeatureRequest* request,
                               ProgressCallback progress, void* user) {
  if (!image || !request || !request->points) return kResultInvalidParam;
  const uint32_t format = image->format;
  if (!accepted(format)) return kResultInvalidParam;
  const int32_t width = image->width, height = image->height;
  if (width <= 0 || height <= 0 || !image->data) return kResultInvalidParam;
  const int32_t bits = bits_of(format);
  // Packed rows hold their pixels; a planar image's luma rows at least its width.
  if (image->pitch < (format == kFormatI422Alt || format == kFormatNv12 ? width : width * bits / 8))
    return kResultInvalidParam;
  if (request->mode < kFeaturePoints4 || request->mode > kFeaturePoints16)
    return kResultInvalidParam;
  const bool wide = extended_mode(request->mode);
  const int32_t total = progress_total(request->mode);
  const FeatureCascades cascades = {qfFaceModel, nullptr, qfNoseModel, qfMouthModel};
  int32_t points[2 * kFeaturePointSlots] = {};
  Rect face = {request->left, request->top, request->right, request->bottom};
  int32_t result =
      DetectFaceAndLocateFeatures(memory, &cascades, image->data, width, height, bits, image->pitch,
                                  format, &face, points, progress, user, total);
  // The box found stands even when a later step fails; without a face it is the caller's own.
  request->left = face.left, request->top = face.top;
  request->right = face.right, request->bottom = face.bottom;
  if (result != kOk) return result;
  if (wide) {
    // The caller's rectangle stands when no face was found; it is kept inside the image.
    const Rect region = {
        std::clamp(face.left - 50, 0, width - 1), std::clamp(face.top, 0, height - 1),
        std::clamp(face.right + 50, 0, width - 1), std::clamp(face.bottom + 100, 0, height - 1)};
    if (region.right <= region.left || region.bottom <= region.top) {
      write_points(*request, points);
      return kOk;
    }
    RegionCopy copy =
        copy_region(memory, {image->data, width, height, image->pitch, format}, region);
    if (!copy.data) return kResultOutOfMemory;
    for (int32_t i = 0; i < kFeaturePointSlots; ++i)
      points[2 * i] -= region.left, points[2 * i + 1] -= region.top;
    const Rect inside = {face.left - region.left, face.top - region.top, face.right - region.left,
                         face.bottom - region.top};
    result = LocateChinAndCheeks(memory, copy.data, region.right - region.left + 1,
                                 region.bottom - region.top + 1, copy.bits, copy.format, &inside,
                                 points, progress, user, total);
    for (int32_t i = 0; i < kFeaturePointSlots; ++i)
      points[2 * i] += region.left, points[2 * i + 1] += region.top;
    qfFree(reinterpret_cast<void**>(&copy.data), memory);
  }
  write_points(*request, points);
  return result;
}

int32_t DetectFaceAndFeature(MemHandle memory, const FeatureCascades* cascades, const uint8_t* data,
                             int32_t width, int32_t height, int32_t bits_per_pixel, Rect* face,
                             int32_t* points) {
  if (!cascades || !data || !face || !points || width <= 0 || height <= 0 ||
      (bits_per_pixel != 16 && bits_per_pixel != 24))
    return kResultInvalidParam;
  int32_t all[2 * kFeaturePointSlots] = {};
  const int32_t pitch = (width * bits_per_pixel / 8 + 3) & ~3;
  const int32_t result = DetectFaceAndLocateFeatures(
      memory, cascades, data, width, height, bits_per_pixel, pitch,
      bits_per_pixel == 16 ? kFormatRgb565 : kFormatBgr, face, all, nullptr, nullptr, 100);
  static constexpr int32_t kKeyPoints[4] = {0, 7, 8, 10};
  for (int32_t i = 0; i < 4; ++i) {
    points[2 * i] = all[2 * kKeyPoints[i]];
    points[2 * i + 1] = all[2 * kKeyPoints[i] + 1];
  }
  return result;
}

}  // extern "C"
}  // namespace quarnel
