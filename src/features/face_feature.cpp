// The face-and-feature path: the face is found in a copy of the image reduced to about 160 pixels
// on its longer side, by the face cascade over windows that a half-size skin mask lets through;
// the best box, scaled back, is cropped upright and given the eye, nose, mouth and corner steps of
// the feature pipeline. Faces are taken as upright.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "base/image/feature_view.h"
#include "base/numeric.h"
#include "base/resize/zoom.h"
#include "features/base/owners.h"
#include "features/chin_cheeks.h"
#include "features/corners.h"
#include "features/gray_crop.h"
#include "features/host_pixels.h"
#include "features/nose_mouth.h"
#include "features/pipeline.h"
#include "features/point_set.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

constexpr int32_t kDetectionSide = 160;

int32_t bits_of(uint32_t format) { return format == kFormatBgr || format == kFormatRgb ? 24 : 16; }

// The formats of the face-and-feature path.
constexpr uint32_t kFaceFormats[] = {kFormatRgb565, kFormatBgr565, kFormatBgr,     kFormatRgb,
                                     kFormatYuv,    kFormatYuvAlt, kFormatI422Alt, kFormatNv12};

bool accepted(uint32_t format) {
  return std::find(std::begin(kFaceFormats), std::end(kFaceFormats), format) !=
         std::end(kFaceFormats);
}

// Calls kernel.template operator()<L>() for the layout of a face-path format; false for another.
template <typename Kernel>
bool with_face_layout(Layout layout, Kernel&& kernel) {
  return with_layout<Layout::kRgb565, Layout::kBgr565, Layout::kBgr, Layout::kRgb, Layout::kYuyv,
                     Layout::kY1vy0u, Layout::kI422, Layout::kNv12>(layout, kernel);
}

// A skin candidate: red above blue and not far below green, or chroma inside the skin wedge.
template <Layout L>
bool skin(const HostPixels<L>& host, int32_t x, int32_t y) {
  if constexpr (is_rgb_layout<L>()) {
    int32_t red = 0, green = 0, blue = 0;
    host.colour(x, y, &red, &green, &blue);
    return !(red < blue || red < green - 10);
  } else {
    int32_t u = 0, v = 0;
    if (!host.chroma(x, y, &u, &v)) return true;
    return !(1773 * u > 1403 * v + 47360 || 1403 * v + 573 * u < 252980);
  }
}

uint8_t& at(QfImage* image, int32_t x, int32_t y) {
  return image->imageData[ptrdiff_t{y} * image->widthStep + x];
}

// The detection image and the skin mask at half its size, by nearest samples in Q10 steps.
template <Layout L>
void fill_search_images(const HostPixels<L>& host, int32_t step, QfImage* search, QfImage* mask) {
  const int32_t width = host.image.width, height = host.image.height;
  const auto source = [](int32_t i, int32_t limit, int32_t stride) {
    return std::min(zoom_q10(i, stride), limit - 1);
  };
  for (int32_t y = 0; y < search->height; ++y)
    for (int32_t x = 0; x < search->width; ++x)
      at(search, x, y) =
          static_cast<uint8_t>(host.luma(source(x, width, step), source(y, height, step)));
  // Mask pixels of Y1 V Y0 U images go in pairs that share the test of the first.
  constexpr bool kPairsShareTest = L == Layout::kY1vy0u;
  for (int32_t y = 0; y < mask->height; ++y) {
    const int32_t row = source(y, height, 2 * step);
    for (int32_t x = 0; x < mask->width; ++x) {
      const int32_t tested = kPairsShareTest && (x & 1) ? x - 1 : x;
      if (!skin(host, source(tested, width, 2 * step), row)) at(mask, x, y) = 0;
    }
  }
}

// The points of a face that was not found, in image coordinates.
void default_points(int32_t width, int32_t height, int32_t* points) {
  feature_point(points, kFirstEyeOuter) = {width >> 2, height >> 2};
  feature_point(points, kSecondEyeOuter) = {width - (width >> 2), height >> 2};
  feature_point(points, kFirstMouthCorner) = {(width >> 3) + (width >> 2),
                                              (height >> 1) + (height >> 3)};
  feature_point(points, kSecondMouthCorner) = {(width >> 3) + (width >> 1),
                                               (height >> 1) + (height >> 3)};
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
  QfArena arena(STOLVO_qfCreateMemManager(
                    image_width_step(search_width, kDepth8u, 1) * search_height +
                        image_width_step(mask_width, kDepth8u, 1) * mask_height + headers,
                    memory),
                memory);
  QfMemManager* manager = arena.get();
  // The header is only read.
  QfImage* host = manager ? qfCreateImageHeader(width, height, kDepth8u, bits / 8,
                                                const_cast<uint8_t*>(data), manager)
                          : nullptr;
  QfImage* search =
      host ? qfCreateImage(search_width, search_height, kDepth8u, 1, manager) : nullptr;
  QfImage* mask = search ? qfCreateImage(mask_width, mask_height, kDepth8u, 1, manager) : nullptr;
  if (!mask) return kResultOutOfMemory;
  host->widthStep = pitch;
  std::memset(mask->imageData, 1, size_t(mask->widthStep) * size_t(mask_height));
  const ImageView view = view_of_feature(*host, format);
  if (!with_face_layout(view.layout, [&]<Layout L>() {
        fill_search_images(HostPixels<L>{view}, step, search, mask);
      }))
    return kResultInvalidParam;

  Rect box{};
  int32_t found = 0;
  {
    // A face cascade that does not load for want of memory is a failure, not a photo without a
    // face. It goes once the face is found.
    const HidCascadeOwner cascade(
        cascades->face ? qmfb_LoadHidCascade(memory, cascades->face) : nullptr, memory);
    if (cascades->face && !cascade) return kResultOutOfMemory;
    if (cascade)
      found = RunFeatureCascade(memory, search, mask, cascade.get(), &box, kHidModeFace, progress,
                                user, total);
  }
  if (found == 0) {
    arena.reset();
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
  const QfImageOwner crop(
      face->right > face->left && face->bottom > face->top
          ? CropToGray_0(memory, host, face, kOrientUpright, format, &extra, &scale)
          : nullptr,
      memory);
  // The search images go before the feature steps allocate.
  arena.reset();
  if (!crop) return kResultOutOfMemory;
  if (progress && progress(total / 2, 0, user) != 0) return kResultCancelled;
  // The nose, mouth and corner steps start from the eye centres.
  int32_t result = locate_eye_centres(memory, crop.get(), points);
  if (result != kOk) return result;
  result = LocateNoseAndMouth(memory, cascades, crop.get(), nullptr, points, extra, progress, user,
                              total);
  RefineFeatureCorners(memory, points, crop.get());
  crop_points_to_image(points, scale, *face, kOrientUpright, width, height);
  if (progress && progress(total, 0, user) != 0) result = kResultCancelled;
  return result;
}

}  // extern "C"

// The colour stage of the face-and-feature path reads one of three layouts: Y U Y V pairs for the
// YUV formats, 5-6-5 words with red on top, or B, G, R bytes.
namespace {

struct RegionCopy {
  QfBytes data;
  int32_t bits = 0;
  uint32_t format = 0;
};

// The region, upright and unscaled, in the copy layout of L: B, G, R bytes from the 24-bit
// layouts, a 5-6-5 word from the 16-bit ones, and Y U Y V pairs from the YUV layouts, each pair
// with the chroma of its first pixel (128 where there is none).
template <Layout L>
RegionCopy copy_region(MemHandle memory, const HostPixels<L>& host, const Rect& region) {
  const int32_t w = region.right - region.left + 1, h = region.bottom - region.top + 1;
  RegionCopy copy;
  copy.format = !is_rgb_layout<L>()                     ? kFormatYuyv
                : HostPixels<L>::kInfo.pixel_bytes == 3 ? kFormatBgr
                                                        : kFormatRgb565;
  copy.bits = copy.format == kFormatBgr ? 24 : 16;
  const int32_t bytes = copy.bits / 8, row_bytes = (w * bytes + 3) & ~3;
  copy.data =
      QfBytes(static_cast<uint8_t*>(qfAlloc(static_cast<uint32_t>(row_bytes * h), memory)), memory);
  if (!copy.data) return copy;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = copy.data.get() + ptrdiff_t{y} * row_bytes;
    const int32_t sy = region.top + y;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = region.left + x;
      if constexpr (!is_rgb_layout<L>()) {
        int32_t v = 128, u = 128;
        // Without chroma both stay 128.
        static_cast<void>(host.chroma(sx - (x & 1), sy, &u, &v));
        out[2 * x] = static_cast<uint8_t>(host.luma(sx, sy));
        out[2 * x + 1] = static_cast<uint8_t>((x & 1) ? v : u);
      } else {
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
    const ImageView view = view_of_feature(*image);
    RegionCopy copy;
    with_face_layout(view.layout,
                     [&]<Layout L>() { copy = copy_region(memory, HostPixels<L>{view}, region); });
    if (!copy.data) return kResultOutOfMemory;
    for (int32_t i = 0; i < kFeaturePointSlots; ++i)
      points[2 * i] -= region.left, points[2 * i + 1] -= region.top;
    const Rect inside = {face.left - region.left, face.top - region.top, face.right - region.left,
                         face.bottom - region.top};
    result = LocateChinAndCheeks(memory, copy.data.get(), region.right - region.left + 1,
                                 region.bottom - region.top + 1, copy.bits, copy.format, &inside,
                                 points, progress, user, total);
    for (int32_t i = 0; i < kFeaturePointSlots; ++i)
      points[2 * i] += region.left, points[2 * i + 1] += region.top;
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
  static constexpr int32_t kKeyPoints[4] = {kFirstEyeOuter, kSecondEyeOuter, kFirstMouthCorner,
                                            kSecondMouthCorner};
  for (int32_t i = 0; i < 4; ++i) {
    points[2 * i] = all[2 * kKeyPoints[i]];
    points[2 * i + 1] = all[2 * kKeyPoints[i] + 1];
  }
  return result;
}

}  // extern "C"
}  // namespace quarnel
