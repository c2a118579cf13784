// Resampling and format transforms of matting images.
//
// Two fixed-point walks recur. "16.16 from 0": a source position starts at 0 and advances by
// (source size << 16) / destination size a sample; its integer part is the source index.
// "8.8 centred": a position starts at 128 and advances by a step in 1/256; the index is the
// position >> 8 from an origin, clamped into the source.
#include <algorithm>
#include <cstring>

#include "base/colour/colour.h"
#include "base/geometry.h"
#include "base/numeric.h"
#include "base/plane.h"
#include "base/resize/resample.h"
#include "matting/matting.h"

namespace quarnel {
namespace {

uint8_t* row_of(const Offscreen& image, int plane, int y) {
  return image.ppu8Plane[plane] + static_cast<ptrdiff_t>(y) * image.pi32Pitch[plane];
}

int64_t step_16(int32_t source, int32_t destination) {
  return (int64_t{source} << 16) / std::max(destination, 1);
}

int32_t step_8(int32_t source, int32_t destination) {
  return static_cast<int32_t>((int64_t{source} << 8) / std::max(destination, 1));
}

// The source index of sample k of a centred walk.
int32_t centred(int32_t origin, int64_t k, int32_t step, int32_t size) {
  return std::clamp(static_cast<int32_t>(origin + ((128 + k * step) >> 8)), 0,
                    std::max(size - 1, 0));
}

bool is_semi_planar(uint32_t format) {
  return format == kMattingNv21 || format == kMattingNv12 || format == kMattingNv16;
}

// Plane `plane` of an image, `width` x `height` samples.
ByteView plane_view(const Offscreen& image, int plane, int width, int height) {
  return {image.ppu8Plane[plane], width, height, image.pi32Pitch[plane]};
}

// The centred walk over a source of `size` samples.
Q8CentredWalk centred_walk(int32_t origin, int32_t step, int32_t size) {
  return {origin, step, std::max(size - 1, 0)};
}

// Luma of a planar or semi-planar image by the centred walk, origin (left, top).
void sample_luma(const Offscreen& source, Offscreen& destination, Point origin, int32_t step_x,
                 int32_t step_y) {
  resample_nearest(plane_view(source, 0, source.width, source.height),
                   plane_view(destination, 0, destination.width, destination.height),
                   centred_walk(origin.x, step_x, source.width),
                   centred_walk(origin.y, step_y, source.height));
}

// The interleaved chroma plane of a semi-planar image: rows of its own count, pairs at half the
// luma's. The chroma origin is in chroma samples.
void sample_chroma_pairs(const Offscreen& source, Offscreen& destination, Point origin,
                         int32_t step_x, int32_t step_y) {
  const bool full_height = source.format == kMattingNv16;
  const int32_t source_rows = full_height ? source.height : source.height / 2;
  const int32_t rows = full_height ? destination.height : destination.height / 2;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* from = row_of(source, 1, centred(origin.y, y, step_y, source_rows));
    uint8_t* to = row_of(destination, 1, y);
    for (int pair = 0; pair < destination.width / 2; ++pair) {
      const int32_t at = 2 * centred(origin.x, pair, step_x, source.width / 2);
      to[2 * pair] = from[at];
      to[2 * pair + 1] = from[at + 1];
    }
  }
}

void sample_chroma_planes(const Offscreen& source, Offscreen& destination, Point origin,
                          int32_t step_x, int32_t step_y) {
  for (int plane = 1; plane <= 2; ++plane) {
    resample_nearest(plane_view(source, plane, source.width / 2, source.height / 2),
                     plane_view(destination, plane, destination.width / 2, destination.height / 2),
                     centred_walk(origin.x, step_x, source.width / 2),
                     centred_walk(origin.y, step_y, source.height / 2));
  }
}

// YUYV by the 16.16 walk: pair j takes its luma at 2j s and (2j + 1) s from `origin_x`, and the
// chroma of the source pair that holds the second.
void sample_yuyv(const Offscreen& source, Offscreen& destination, int32_t origin_x,
                 int32_t origin_y, int64_t step_x, int64_t step_y) {
  resample_yuyv_pairs(plane_view(source, 0, 2 * source.width, source.height),
                      plane_view(destination, 0, 2 * destination.width, destination.height),
                      destination.width, Q16Walk{step_x, INT64_MAX, origin_x},
                      Q16Walk{step_y, INT64_MAX, origin_y});
}

// Luma (i, j) from (i * step_y, j * step_x), and the chroma samples likewise in their planes.
void sample_integral(const Offscreen& source, Offscreen& destination, int32_t step_x,
                     int32_t step_y) {
  resample_nearest(plane_view(source, 0, source.width, source.height),
                   plane_view(destination, 0, destination.width, destination.height),
                   EveryWalk{step_x}, EveryWalk{step_y});
  const bool full_height = source.format == kMattingNv16;
  const int rows = full_height ? destination.height : destination.height / 2;
  if (is_semi_planar(source.format)) {
    for (int y = 0; y < rows; ++y) {
      const uint8_t* from = row_of(source, 1, y * step_y);
      uint8_t* to = row_of(destination, 1, y);
      for (int pair = 0; pair < destination.width / 2; ++pair) {
        to[2 * pair] = from[2 * pair * step_x];
        to[2 * pair + 1] = from[2 * pair * step_x + 1];
      }
    }
    return;
  }
  for (int plane = 1; plane <= 2; ++plane) {
    resample_nearest(plane_view(source, plane, source.width / 2, rows),
                     plane_view(destination, plane, destination.width / 2, rows), EveryWalk{step_x},
                     EveryWalk{step_y});
  }
}

// Y0 U Y1 V from luma and one chroma row per pixel row. u_at and v_at are the bytes of the pair
// in the chroma row, or for planar chroma the planes to read.
void to_yuyv(const Offscreen& source, Offscreen& destination) {
  const bool planar = source.format == kMattingI420;
  const bool full_height = source.format == kMattingNv16;
  const int u_byte = source.format == kMattingNv21 ? 1 : 0;
  const int rows = full_height ? source.height : source.height / 2 * 2;
  for (int y = 0; y < rows; ++y) {
    const int chroma_y = full_height ? y : y / 2;
    const uint8_t* luma = row_of(source, 0, y);
    uint8_t* to = row_of(destination, 0, y);
    for (int pair = 0; pair < source.width / 2; ++pair) {
      uint8_t u, v;
      if (planar) {
        u = row_of(source, 1, chroma_y)[pair];
        v = row_of(source, 2, chroma_y)[pair];
      } else {
        const uint8_t* chroma = row_of(source, 1, chroma_y) + 2 * pair;
        u = chroma[u_byte];
        v = chroma[1 - u_byte];
      }
      to[4 * pair] = luma[2 * pair];
      to[4 * pair + 1] = u;
      to[4 * pair + 2] = luma[2 * pair + 1];
      to[4 * pair + 3] = v;
    }
  }
}

// Bilinear BGR with 8-bit weights, the four neighbours clamped into the source.
void bilinear_bgr(const Offscreen& source, Offscreen& destination) {
  resample_bilinear(
      plane_view(source, 0, source.width, source.height),
      plane_view(destination, 0, destination.width, destination.height), 3, 8,
      ScaledTaps{source.width, std::max(destination.width, 1), 8, std::max(source.width - 2, 0)},
      ScaledTaps{source.height, std::max(destination.height, 1), 8,
                 std::max(source.height - 2, 0)});
}

// Bilinear on plain images: `shift` bits of fraction; the last row and column interpolate in one
// direction only.
void bilinear_plain(const PlainImage& source, PlainImage& destination, int channels, int shift) {
  resample_bilinear(
      ConstByteView{source.data, source.width, source.height, source.step},
      ByteView{destination.data, destination.width, destination.height, destination.step}, channels,
      shift, ScaledTaps{source.width, std::max(destination.width, 1), shift, source.width - 1},
      ScaledTaps{source.height, std::max(destination.height, 1), shift, source.height - 1});
}

}  // namespace

extern "C" {

int32_t qfvideomskd_ZoomBGR_Simple(const Offscreen* source, Offscreen* destination) {
  if (source->format != kMattingBgr || destination->format != kMattingBgr) {
    return kSkinExtractUnsupportedFormat;
  }
  if (source->width == destination->width && source->height == destination->height) {
    return qfvideomskd_ImgCpy(source, destination);
  }
  const int64_t step_x = step_16(source->width, destination->width);
  const int64_t step_y = step_16(source->height, destination->height);
  for (int y = 0; y < destination->height; ++y) {
    const uint8_t* from = row_of(*source, 0, static_cast<int32_t>((y * step_y) >> 16));
    uint8_t* to = row_of(*destination, 0, y);
    for (int x = 0; x < destination->width; ++x) {
      std::memcpy(to + 3 * x, from + 3 * ((x * step_x) >> 16), 3);
    }
  }
  return kOk;
}

int32_t qfvideomskd_ZoomYUYV_Simple(const Offscreen* source, Offscreen* destination) {
  sample_yuyv(*source, *destination, 0, 0, step_16(source->width, destination->width),
              step_16(source->height, destination->height));
  return kOk;
}

int32_t qfvideomskd_ImgZoomOut_Simple(MemHandle, const Offscreen* source, Offscreen* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->format != destination->format) return kSkinExtractInvalid;
  const int32_t step_x = step_8(source->width, destination->width);
  const int32_t step_y = step_8(source->height, destination->height);
  switch (source->format) {
    case kMattingBgr:
      return qfvideomskd_ZoomBGR_Simple(source, destination);
    case kMattingYuyv:
      return qfvideomskd_ZoomYUYV_Simple(source, destination);
    case kMattingNv21:
    case kMattingNv12:
    case kMattingNv16:
      sample_luma(*source, *destination, {0, 0}, step_x, step_y);
      sample_chroma_pairs(*source, *destination, {0, 0}, step_x, step_y);
      return kOk;
    case kMattingI420:
      return kSkinExtractUnsupportedFormat;
    default:
      return kOk;
  }
}

int32_t qfvideomskd_ImgZoomOut_SimpleIntegr(MemHandle, const Offscreen* source,
                                            Offscreen* destination, int32_t step_x,
                                            int32_t step_y) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->format != destination->format) return kSkinExtractInvalid;
  switch (source->format) {
    case kMattingBgr:
      return qfvideomskd_ZoomBGR_Simple(source, destination);
    case kMattingYuyv:
      return qfvideomskd_ZoomYUYV_Simple(source, destination);
    case kMattingNv16:
      // Both directions step by step_x.
      step_y = step_x;
      [[fallthrough]];
    case kMattingNv21:
    case kMattingNv12:
    case kMattingI420:
      if (step_x < 1 || step_y < 1 || int64_t{step_x} * destination->width > source->width ||
          int64_t{step_y} * destination->height > source->height) {
        return kOk;
      }
      sample_integral(*source, *destination, step_x, step_y);
      return kOk;
    default:
      return kOk;
  }
}

int32_t qfvideomskd_ImgZoomOut(const Offscreen* source, Offscreen* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->format != destination->format) return kSkinExtractInvalid;
  if (source->format != kMattingBgr) return kOk;
  if (destination->width > source->width || destination->height > source->height) return kOk;
  bilinear_bgr(*source, *destination);
  return kOk;
}

int32_t qfvideomskd_ImgLocRect(MemHandle memory, const Offscreen* source, const Rect* rect,
                               Offscreen* destination) {
  if (!source || !rect || !destination) return kSkinExtractNull;
  if (source->format != kMattingBgr) return kOk;
  const Rect clipped = intersect(*rect, rect_of_size(source->width, source->height));
  if (clipped.empty()) return kSkinExtractInvalid;
  const int32_t result =
      qfvideomskd_ImgCreate(memory, destination, kMattingBgr, clipped.width(), clipped.height());
  if (result != kOk) return result;
  copy_plane<uint8_t>({row_of(*source, 0, clipped.top) + 3 * clipped.left, 3 * clipped.width(),
                       clipped.height(), source->pi32Pitch[0]},
                      {destination->ppu8Plane[0], 3 * clipped.width(), clipped.height(),
                       destination->pi32Pitch[0]});
  return kOk;
}

int32_t qfvideomskd_ImgLocZoom(MemHandle memory, const Offscreen* source, float factor,
                               const Rect* rect, Offscreen* destination) {
  if (!source || !rect || !destination) return kSkinExtractNull;
  if (!(factor > 0)) return kSkinExtractInvalid;
  const auto reduce = [factor](int32_t length) {
    return std::max(to_int(static_cast<float>(length) / factor), 0);
  };
  switch (source->format) {
    case kMattingBgr: {
      Offscreen work{};
      int32_t result = qfvideomskd_ImgCreate(memory, &work, kMattingBgr, reduce(source->width),
                                             reduce(source->height));
      if (result == kOk) result = qfvideomskd_ImgZoomOut(source, &work);
      const Rect reduced{to_int(rect->left / factor), to_int(rect->top / factor),
                         to_int(rect->right / factor), to_int(rect->bottom / factor)};
      if (result == kOk) result = qfvideomskd_ImgLocRect(memory, &work, &reduced, destination);
      qfvideomskd_ImgRelease(memory, &work);
      return result;
    }
    case kMattingYuyv: {
      const Rect clamped{std::clamp(rect->left, 0, std::max(source->width - 1, 0)),
                         std::clamp(rect->top, 0, std::max(source->height - 1, 0)),
                         std::min(rect->right, source->width),
                         std::min(rect->bottom, source->height)};
      const int32_t width = reduce(clamped.width());
      const int32_t height = reduce(clamped.height());
      if (width <= 0 || height <= 0) return kSkinExtractInvalid;
      const int32_t result =
          qfvideomskd_ImgCreate(memory, destination, kMattingYuyv, width, height);
      if (result != kOk) return result;
      const int64_t step_x =
          (int64_t{std::min(clamped.right, source->width - 1) - clamped.left} << 16) / width;
      const int64_t step_y =
          (int64_t{std::min(clamped.bottom, source->height - 1) - clamped.top} << 16) / height;
      sample_yuyv(*source, *destination, clamped.left & ~1, clamped.top, step_x, step_y);
      return kOk;
    }
    case kMattingNv21:
    case kMattingNv12:
    case kMattingI420:
    case kMattingNv16: {
      const int32_t result = qfvideomskd_ImgCreate(memory, destination, source->format,
                                                   reduce(rect->width()), reduce(rect->height()));
      if (result != kOk) return result;
      const int32_t step = to_int(factor * 256);
      sample_luma(*source, *destination, top_left(*rect), step, step);
      const bool full_height = source->format == kMattingNv16;
      const Point chroma_origin{rect->left / 2, full_height ? rect->top : rect->top / 2};
      if (source->format == kMattingI420) {
        sample_chroma_planes(*source, *destination, chroma_origin, step, step);
      } else {
        sample_chroma_pairs(*source, *destination, chroma_origin, step, step);
      }
      return kOk;
    }
    default:
      return kOk;
  }
}

int32_t qfvideomskd_ImgTrans(const Offscreen* source, Offscreen* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->width != destination->width || source->height != destination->height) {
    return kSkinExtractInvalid;
  }
  if (source->format == destination->format) return qfvideomskd_ImgCpy(source, destination);
  const auto packed = [&](PackedConverter convert) {
    convert(source->ppu8Plane[0], source->pi32Pitch[0], destination->ppu8Plane[0],
            destination->pi32Pitch[0], source->width, source->height);
    return kOk;
  };
  switch (source->format << 8 | destination->format) {
    case kMattingBgr << 8 | kMattingYuv:
      return packed(qfvideomskd_BGRIMG2YUV);
    case kMattingBgr << 8 | kMattingYuyv:
      return packed(qfvideomskd_BGRIMG2YUYV);
    case kMattingYuv << 8 | kMattingBgr:
      return packed(qfvideomskd_YUVIMG2BGR);
    case kMattingYuyv << 8 | kMattingBgr:
      return packed(qfvideomskd_YUYVIMG2BGR);
    case kMattingNv21 << 8 | kMattingYuyv:
    case kMattingNv12 << 8 | kMattingYuyv:
    case kMattingI420 << 8 | kMattingYuyv:
    case kMattingNv16 << 8 | kMattingYuyv:
      to_yuyv(*source, *destination);
      return kOk;
    default:
      return kOk;
  }
}

int32_t qfvideomskd_ImgDownSapling(MemHandle memory, int32_t step, const Offscreen* source,
                                   Offscreen* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (step < 1) return kSkinExtractInvalid;
  const int32_t result = qfvideomskd_ImgCreate(memory, destination, kMattingBgr,
                                               source->width / step, source->height / step);
  if (result != kOk) return result;
  for (int y = 0; y < destination->height; ++y) {
    const uint8_t* from = row_of(*source, 0, y * step);
    uint8_t* to = row_of(*destination, 0, y);
    for (int x = 0; x < destination->width; ++x) std::memcpy(to + 3 * x, from + 3 * x * step, 3);
  }
  return kOk;
}

int32_t qfvideomskd_BlockZoomOut_Simple(const MattingBlock* source, MattingBlock* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->width <= 0 || source->height <= 0 || destination->width <= 0 ||
      destination->height <= 0 ||
      source->width / destination->width != source->height / destination->height) {
    return kSkinExtractInvalid;
  }
  const int32_t step_x = step_8(source->width, destination->width);
  const int32_t step_y = step_8(source->height, destination->height);
  resample_nearest<uint8_t>(
      {source->data, source->width, source->height, source->pitch},
      {destination->data, destination->width, destination->height, destination->pitch},
      centred_walk(0, step_x, source->width), centred_walk(0, step_y, source->height));
  return kOk;
}

void qfvideomskd_Resize_grey(const PlainImage* source, PlainImage* destination) {
  if (source && destination) bilinear_plain(*source, *destination, 1, 7);
}

void qfvideomskd_Resize_BGR(const PlainImage* source, PlainImage* destination) {
  if (source && destination) bilinear_plain(*source, *destination, 3, 7);
}

void qfvideomskd_Resize_BGR2(const PlainImage* source, PlainImage* destination) {
  if (source && destination) bilinear_plain(*source, *destination, 3, 8);
}

}  // extern "C"
}  // namespace quarnel
