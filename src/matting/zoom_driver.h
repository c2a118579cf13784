// The frame functions of the matting resamplers, over the kernels that sample.
//
// A frame function checks its records, chooses what to do from the layout of the source's code,
// works out sizes, steps and rectangles, and hands the sampling to `Kernels`: ZoomKernels, the
// library's, or a plain set with the same members that a test compares them with. Two
// fixed-point walks recur. "16.16 from 0": a source position starts at 0 and advances by
// (source size << 16) / destination size a sample; its integer part is the source index.
// "8.8 centred": a position starts at 128 and advances by a step in 1/256; the index is the
// position >> 8 from an origin, clamped into the source.
//
// Layouts that a call does not name answer 0 and write nothing; the frame functions check no
// plane against the sizes they are given.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/colour/colour.h"
#include "base/geometry.h"
#include "base/image/matting_formats.h"
#include "base/numeric.h"
#include "matting/matting.h"

namespace quarnel {

// The library's sampling kernels. Each reads planes of the source's layout and writes those of a
// destination made in that layout (YUYV for to_yuyv, BGR for sample_bgr_every).
struct ZoomKernels {
  // 3-byte pixels by the 16.16 walks from 0.
  static void sample_bgr(const Offscreen& source, Offscreen& destination, int64_t step_x,
                         int64_t step_y);
  // Every step-th 3-byte pixel of every step-th row.
  static void sample_bgr_every(const Offscreen& source, Offscreen& destination, int32_t step);
  // YUYV by the 16.16 walks from (origin_x, origin_y): pair j takes its luma at 2j s and
  // (2j + 1) s, and the chroma of the source pair that holds the second.
  static void sample_yuyv(const Offscreen& source, Offscreen& destination, int32_t origin_x,
                          int32_t origin_y, int64_t step_x, int64_t step_y);
  // A planar or semi-planar image by the 8.8 centred walks: luma from `origin`, chroma from
  // `chroma_origin`, in chroma samples, with the same steps on the chroma grid.
  static void sample_centred(const Offscreen& source, Offscreen& destination, Point origin,
                             Point chroma_origin, int32_t step_x, int32_t step_y);
  // A planar or semi-planar image: luma (i, j) from (i step_y, j step_x), and each chroma sample
  // likewise on its grid.
  static void sample_every(const Offscreen& source, Offscreen& destination, int32_t step_x,
                           int32_t step_y);
  // Y0 U Y1 V from a planar or semi-planar image of the same size, whole chroma rows and pairs
  // only.
  static void to_yuyv(const Offscreen& source, Offscreen& destination);
  // Bilinear BGR with 8-bit weights, the four neighbours clamped into the source.
  static void bilinear_bgr(const Offscreen& source, Offscreen& destination);
  // Bilinear on plain images: `shift` bits of fraction; the last row and column interpolate in one
  // direction only.
  static void bilinear_plain(const PlainImage& source, PlainImage& destination, int channels,
                             int shift);
  // A block by the 8.8 centred walks from 0.
  static void sample_block(const MattingBlock& source, MattingBlock& destination, int32_t step_x,
                           int32_t step_y);
};

template <typename Kernels>
struct MattingZoom {
  static int64_t step_16(int32_t source, int32_t destination) {
    return (int64_t{source} << 16) / std::max(destination, 1);
  }

  static int32_t step_8(int32_t source, int32_t destination) {
    return static_cast<int32_t>((int64_t{source} << 8) / std::max(destination, 1));
  }

  static int32_t nearest_bgr(const Offscreen* source, Offscreen* destination) {
    if (source->format != kMattingBgr || destination->format != kMattingBgr) {
      return kSkinExtractUnsupportedFormat;
    }
    if (source->width == destination->width && source->height == destination->height) {
      return qfvideomskd_ImgCpy(source, destination);
    }
    Kernels::sample_bgr(*source, *destination, step_16(source->width, destination->width),
                        step_16(source->height, destination->height));
    return kOk;
  }

  static int32_t nearest_yuyv(const Offscreen* source, Offscreen* destination) {
    Kernels::sample_yuyv(*source, *destination, 0, 0, step_16(source->width, destination->width),
                         step_16(source->height, destination->height));
    return kOk;
  }

  // What both nearest reductions answer alike: null records, differing codes, and the packed
  // layouts, whose reductions take no steps. Nothing for the other layouts.
  static std::optional<int32_t> nearest_alike(const Offscreen* source, Offscreen* destination) {
    if (!source || !destination) return kSkinExtractNull;
    if (source->format != destination->format) return kSkinExtractInvalid;
    const Layout layout = layout_of_matting(source->format);
    if (layout == Layout::kBgr) return nearest_bgr(source, destination);
    if (layout == Layout::kYuyv) return nearest_yuyv(source, destination);
    return std::nullopt;
  }

  // Nearest reduction into a destination made at the target size; planar frames are refused.
  static int32_t nearest(const Offscreen* source, Offscreen* destination) {
    if (const std::optional<int32_t> answer = nearest_alike(source, destination)) return *answer;
    const LayoutInfo info = describe(layout_of_matting(source->format));
    if (info.plane_count == 3) return kSkinExtractUnsupportedFormat;
    if (info.plane_count == 2) {
      Kernels::sample_centred(*source, *destination, {}, {},
                              step_8(source->width, destination->width),
                              step_8(source->height, destination->height));
    }
    return kOk;
  }

  // Reduction by whole steps, only where the steps stay inside the source; the packed layouts
  // take the nearest reductions and leave the steps.
  static int32_t by_steps(const Offscreen* source, Offscreen* destination, int32_t step_x,
                          int32_t step_y) {
    if (const std::optional<int32_t> answer = nearest_alike(source, destination)) return *answer;
    const LayoutInfo info = describe(layout_of_matting(source->format));
    if (info.plane_count < 2) return kOk;
    // 4:2:2, whose chroma rows are the luma's, steps its rows by the column step.
    if (info.chroma_shift_y == 0) step_y = step_x;
    if (step_x < 1 || step_y < 1 || int64_t{step_x} * destination->width > source->width ||
        int64_t{step_y} * destination->height > source->height) {
      return kOk;
    }
    Kernels::sample_every(*source, *destination, step_x, step_y);
    return kOk;
  }

  // Bilinear reduction of BGR, never enlarging.
  static int32_t bilinear(const Offscreen* source, Offscreen* destination) {
    if (!source || !destination) return kSkinExtractNull;
    if (source->format != destination->format) return kSkinExtractInvalid;
    if (source->format != kMattingBgr) return kOk;
    if (destination->width > source->width || destination->height > source->height) return kOk;
    Kernels::bilinear_bgr(*source, *destination);
    return kOk;
  }

  // The rectangle of the source reduced by the factor, into a destination made here.
  static int32_t local(MemHandle memory, const Offscreen* source, float factor, const Rect* rect,
                       Offscreen* destination) {
    if (!source || !rect || !destination) return kSkinExtractNull;
    if (!(factor > 0)) return kSkinExtractInvalid;
    const Layout layout = layout_of_matting(source->format);
    if (layout == Layout::kBgr) return local_bgr(memory, *source, factor, *rect, destination);
    if (layout == Layout::kYuyv) return local_yuyv(memory, *source, factor, *rect, destination);
    const LayoutInfo info = describe(layout);
    if (info.plane_count < 2) return kOk;
    const int32_t result =
        qfvideomskd_ImgCreate(memory, destination, source->format, reduce(rect->width(), factor),
                              reduce(rect->height(), factor));
    if (result != kOk) return result;
    const int32_t step = to_int(factor * 256);
    const Point chroma_origin{rect->left / (1 << info.chroma_shift_x),
                              rect->top / (1 << info.chroma_shift_y)};
    Kernels::sample_centred(*source, *destination, top_left(*rect), chroma_origin, step, step);
    return kOk;
  }

  // Between two images of one size: a copy, the packed conversions, or planar and semi-planar
  // layouts to YUYV. Other pairs answer 0.
  static int32_t convert(const Offscreen* source, Offscreen* destination) {
    if (!source || !destination) return kSkinExtractNull;
    if (source->width != destination->width || source->height != destination->height) {
      return kSkinExtractInvalid;
    }
    if (source->format == destination->format) return qfvideomskd_ImgCpy(source, destination);
    const Layout from = layout_of_matting(source->format);
    const Layout to = layout_of_matting(destination->format);
    if (to == Layout::kYuyv && describe(from).plane_count > 1) {
      Kernels::to_yuyv(*source, *destination);
      return kOk;
    }
    for (const PackedConversion& conversion : kPackedConversions) {
      if (conversion.from == from && conversion.to == to) {
        conversion.convert(source->ppu8Plane[0], source->pi32Pitch[0], destination->ppu8Plane[0],
                           destination->pi32Pitch[0], source->width, source->height);
        return kOk;
      }
    }
    return kOk;
  }

  // Every step-th pixel of every step-th row, into a BGR image made here.
  static int32_t down_sample(MemHandle memory, int32_t step, const Offscreen* source,
                             Offscreen* destination) {
    if (!source || !destination) return kSkinExtractNull;
    if (step < 1) return kSkinExtractInvalid;
    const int32_t result = qfvideomskd_ImgCreate(memory, destination, kMattingBgr,
                                                 source->width / step, source->height / step);
    if (result != kOk) return result;
    Kernels::sample_bgr_every(*source, *destination, step);
    return kOk;
  }

  // Only where the two directions reduce by the same whole ratio.
  static int32_t block(const MattingBlock* source, MattingBlock* destination) {
    if (!source || !destination) return kSkinExtractNull;
    if (source->width <= 0 || source->height <= 0 || destination->width <= 0 ||
        destination->height <= 0 ||
        source->width / destination->width != source->height / destination->height) {
      return kSkinExtractInvalid;
    }
    Kernels::sample_block(*source, *destination, step_8(source->width, destination->width),
                          step_8(source->height, destination->height));
    return kOk;
  }

  static void resize(const PlainImage* source, PlainImage* destination, int channels, int shift) {
    if (source && destination) Kernels::bilinear_plain(*source, *destination, channels, shift);
  }

 private:
  struct PackedConversion {
    Layout from;
    Layout to;
    PackedConverter* convert;
  };

  static constexpr PackedConversion kPackedConversions[] = {
      {Layout::kBgr, Layout::kYuv, qfvideomskd_BGRIMG2YUV},
      {Layout::kBgr, Layout::kYuyv, qfvideomskd_BGRIMG2YUYV},
      {Layout::kYuv, Layout::kBgr, qfvideomskd_YUVIMG2BGR},
      {Layout::kYuyv, Layout::kBgr, qfvideomskd_YUYVIMG2BGR},
  };

  // A length divided by the factor, truncated, never below 0.
  static int32_t reduce(int32_t length, float factor) {
    return std::max(to_int(static_cast<float>(length) / factor), 0);
  }

  // The whole source reduced bilinearly, then the rectangle, divided by the factor, cut out.
  static int32_t local_bgr(MemHandle memory, const Offscreen& source, float factor,
                           const Rect& rect, Offscreen* destination) {
    Offscreen work{};
    int32_t result = qfvideomskd_ImgCreate(memory, &work, kMattingBgr, reduce(source.width, factor),
                                           reduce(source.height, factor));
    if (result == kOk) result = bilinear(&source, &work);
    const Rect reduced{to_int(rect.left / factor), to_int(rect.top / factor),
                       to_int(rect.right / factor), to_int(rect.bottom / factor)};
    if (result == kOk) result = qfvideomskd_ImgLocRect(memory, &work, &reduced, destination);
    qfvideomskd_ImgRelease(memory, &work);
    return result;
  }

  // The rectangle clamped into the source, then the 16.16 walks from the pair of its left column.
  static int32_t local_yuyv(MemHandle memory, const Offscreen& source, float factor,
                            const Rect& rect, Offscreen* destination) {
    const Rect clamped{std::clamp(rect.left, 0, std::max(source.width - 1, 0)),
                       std::clamp(rect.top, 0, std::max(source.height - 1, 0)),
                       std::min(rect.right, source.width), std::min(rect.bottom, source.height)};
    const int32_t width = reduce(clamped.width(), factor);
    const int32_t height = reduce(clamped.height(), factor);
    if (width <= 0 || height <= 0) return kSkinExtractInvalid;
    const int32_t result = qfvideomskd_ImgCreate(memory, destination, kMattingYuyv, width, height);
    if (result != kOk) return result;
    const int64_t step_x =
        (int64_t{std::min(clamped.right, source.width - 1) - clamped.left} << 16) / width;
    const int64_t step_y =
        (int64_t{std::min(clamped.bottom, source.height - 1) - clamped.top} << 16) / height;
    Kernels::sample_yuyv(source, *destination, clamped.left & ~1, clamped.top, step_x, step_y);
    return kOk;
  }
};

}  // namespace quarnel
