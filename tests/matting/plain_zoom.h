// The matting resamplers as they were before they took base's nearest-sample resampler: the
// oracle of zoom_oracle_test.cpp, in a namespace of its own.
#pragma once

#include <algorithm>
#include <cstring>

#include "base/colour/colour.h"
#include "base/geometry.h"
#include "base/numeric.h"
#include "base/plane.h"
#include "matting/matting.h"

namespace quarnel::plain {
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

// Luma of a planar or semi-planar image by the centred walk, origin (left, top).
void sample_luma(const Offscreen& source, Offscreen& destination, Point origin, int32_t step_x,
                 int32_t step_y) {
  for (int y = 0; y < destination.height; ++y) {
    const uint8_t* from = row_of(source, 0, centred(origin.y, y, step_y, source.height));
    uint8_t* to = row_of(destination, 0, y);
    for (int x = 0; x < destination.width; ++x) {
      to[x] = from[centred(origin.x, x, step_x, source.width)];
    }
  }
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
    for (int y = 0; y < destination.height / 2; ++y) {
      const uint8_t* from = row_of(source, plane, centred(origin.y, y, step_y, source.height / 2));
      uint8_t* to = row_of(destination, plane, y);
      for (int x = 0; x < destination.width / 2; ++x) {
        to[x] = from[centred(origin.x, x, step_x, source.width / 2)];
      }
    }
  }
}

// YUYV by the 16.16 walk: pair j takes its luma at 2j s and (2j + 1) s from `origin_x`, and the
// chroma of the source pair that holds the second.
void sample_yuyv(const Offscreen& source, Offscreen& destination, int32_t origin_x,
                 int32_t origin_y, int64_t step_x, int64_t step_y) {
  for (int y = 0; y < destination.height; ++y) {
    const uint8_t* from = row_of(source, 0, origin_y + static_cast<int32_t>((y * step_y) >> 16));
    uint8_t* to = row_of(destination, 0, y);
    for (int pair = 0; pair < destination.width / 2; ++pair) {
      const int64_t first = 2 * pair * step_x;
      const int32_t x0 = origin_x + static_cast<int32_t>(first >> 16);
      const int32_t x1 = origin_x + static_cast<int32_t>((first + step_x) >> 16);
      const uint8_t* chroma = from + 4 * (x1 / 2);
      to[4 * pair] = from[2 * x0];
      to[4 * pair + 1] = chroma[1];
      to[4 * pair + 2] = from[2 * x1];
      to[4 * pair + 3] = chroma[3];
    }
  }
}

// Luma (i, j) from (i * step_y, j * step_x), and the chroma samples likewise in their planes.
void sample_integral(const Offscreen& source, Offscreen& destination, int32_t step_x,
                     int32_t step_y) {
  for (int y = 0; y < destination.height; ++y) {
    const uint8_t* from = row_of(source, 0, y * step_y);
    uint8_t* to = row_of(destination, 0, y);
    for (int x = 0; x < destination.width; ++x) to[x] = from[x * step_x];
  }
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
    for (int y = 0; y < rows; ++y) {
      const uint8_t* from = row_of(source, plane, y * step_y);
      uint8_t* to = row_of(destination, plane, y);
      for (int x = 0; x < destination.width / 2; ++x) to[x] = from[x * step_x];
    }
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
  for (int y = 0; y < destination.height; ++y) {
    const int64_t position_y = int64_t{y} * source.height * 256 / std::max(destination.height, 1);
    const int top = std::min(static_cast<int>(position_y >> 8), std::max(source.height - 2, 0));
    const int bottom = std::min(top + 1, source.height - 1);
    const int fraction_y = static_cast<int>(position_y & 255);
    uint8_t* to = row_of(destination, 0, y);
    for (int x = 0; x < destination.width; ++x) {
      const int64_t position_x = int64_t{x} * source.width * 256 / std::max(destination.width, 1);
      const int left = std::min(static_cast<int>(position_x >> 8), std::max(source.width - 2, 0));
      const int right = std::min(left + 1, source.width - 1);
      const int fraction_x = static_cast<int>(position_x & 255);
      for (int channel = 0; channel < 3; ++channel) {
        const auto at = [&](int row, int column) {
          return int32_t{row_of(source, 0, row)[3 * column + channel]};
        };
        const int32_t upper = at(top, left) * (256 - fraction_x) + at(top, right) * fraction_x;
        const int32_t lower =
            at(bottom, left) * (256 - fraction_x) + at(bottom, right) * fraction_x;
        to[3 * x + channel] =
            static_cast<uint8_t>((upper * (256 - fraction_y) + lower * fraction_y) >> 16);
      }
    }
  }
}

// Bilinear on plain images: `shift` bits of fraction; the last row and column interpolate in one
// direction only.
void bilinear_plain(const PlainImage& source, PlainImage& destination, int channels, int shift) {
  const int32_t one = 1 << shift;
  for (int y = 0; y < destination.height; ++y) {
    const int64_t position_y =
        (int64_t{y} * source.height << shift) / std::max(destination.height, 1);
    const int top = std::min(static_cast<int>(position_y >> shift), source.height - 1);
    const int bottom = std::min(top + 1, source.height - 1);
    const int32_t fraction_y = static_cast<int32_t>(position_y & (one - 1));
    for (int x = 0; x < destination.width; ++x) {
      const int64_t position_x =
          (int64_t{x} * source.width << shift) / std::max(destination.width, 1);
      const int left = std::min(static_cast<int>(position_x >> shift), source.width - 1);
      const int right = std::min(left + 1, source.width - 1);
      const int32_t fraction_x = static_cast<int32_t>(position_x & (one - 1));
      for (int channel = 0; channel < channels; ++channel) {
        const auto at = [&](int row, int column) {
          return int32_t{source.rows[row][channels * column + channel]};
        };
        const int32_t upper = at(top, left) * (one - fraction_x) + at(top, right) * fraction_x;
        const int32_t lower =
            at(bottom, left) * (one - fraction_x) + at(bottom, right) * fraction_x;
        destination.rows[y][channels * x + channel] =
            static_cast<uint8_t>((upper * (one - fraction_y) + lower * fraction_y) >> (2 * shift));
      }
    }
  }
}

}  // namespace

int32_t plain_ZoomBGR_Simple(const Offscreen* source, Offscreen* destination) {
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

int32_t plain_ZoomYUYV_Simple(const Offscreen* source, Offscreen* destination) {
  sample_yuyv(*source, *destination, 0, 0, step_16(source->width, destination->width),
              step_16(source->height, destination->height));
  return kOk;
}

int32_t plain_ImgZoomOut_Simple(MemHandle, const Offscreen* source, Offscreen* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->format != destination->format) return kSkinExtractInvalid;
  const int32_t step_x = step_8(source->width, destination->width);
  const int32_t step_y = step_8(source->height, destination->height);
  switch (source->format) {
    case kMattingBgr:
      return plain_ZoomBGR_Simple(source, destination);
    case kMattingYuyv:
      return plain_ZoomYUYV_Simple(source, destination);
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

int32_t plain_ImgZoomOut_SimpleIntegr(MemHandle, const Offscreen* source, Offscreen* destination,
                                      int32_t step_x, int32_t step_y) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->format != destination->format) return kSkinExtractInvalid;
  switch (source->format) {
    case kMattingBgr:
      return plain_ZoomBGR_Simple(source, destination);
    case kMattingYuyv:
      return plain_ZoomYUYV_Simple(source, destination);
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

int32_t plain_ImgZoomOut(const Offscreen* source, Offscreen* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->format != destination->format) return kSkinExtractInvalid;
  if (source->format != kMattingBgr) return kOk;
  if (destination->width > source->width || destination->height > source->height) return kOk;
  bilinear_bgr(*source, *destination);
  return kOk;
}

int32_t plain_ImgLocRect(MemHandle memory, const Offscreen* source, const Rect* rect,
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

int32_t plain_ImgLocZoom(MemHandle memory, const Offscreen* source, float factor, const Rect* rect,
                         Offscreen* destination) {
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
      if (result == kOk) result = plain_ImgZoomOut(source, &work);
      const Rect reduced{to_int(rect->left / factor), to_int(rect->top / factor),
                         to_int(rect->right / factor), to_int(rect->bottom / factor)};
      if (result == kOk) result = plain_ImgLocRect(memory, &work, &reduced, destination);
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

int32_t plain_ImgTrans(const Offscreen* source, Offscreen* destination) {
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

int32_t plain_ImgDownSapling(MemHandle memory, int32_t step, const Offscreen* source,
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

int32_t plain_BlockZoomOut_Simple(const MattingBlock* source, MattingBlock* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->width <= 0 || source->height <= 0 || destination->width <= 0 ||
      destination->height <= 0 ||
      source->width / destination->width != source->height / destination->height) {
    return kSkinExtractInvalid;
  }
  const int32_t step_x = step_8(source->width, destination->width);
  const int32_t step_y = step_8(source->height, destination->height);
  for (int y = 0; y < destination->height; ++y) {
    const uint8_t* from =
        source->data +
        static_cast<ptrdiff_t>(centred(0, y, step_y, source->height)) * source->pitch;
    uint8_t* to = destination->data + static_cast<ptrdiff_t>(y) * destination->pitch;
    for (int x = 0; x < destination->width; ++x) to[x] = from[centred(0, x, step_x, source->width)];
  }
  return kOk;
}

void plain_Resize_grey(const PlainImage* source, PlainImage* destination) {
  if (source && destination) bilinear_plain(*source, *destination, 1, 7);
}

void plain_Resize_BGR(const PlainImage* source, PlainImage* destination) {
  if (source && destination) bilinear_plain(*source, *destination, 3, 7);
}

void plain_Resize_BGR2(const PlainImage* source, PlainImage* destination) {
  if (source && destination) bilinear_plain(*source, *destination, 3, 8);
}

}  // namespace quarnel::plain
