// The lip colour modes: a mean pass over the masked luma, then a blend of every masked pixel
// towards the colour with strength s = weight x mask / 256 (0..256).
//
// Luma: Y' = (Y (256 - s) + Yc s + 128) >> 8, or with the shift bit Y + (Yc - mean) s / 256,
// rounded half away from zero. Chroma: C' = (C (256 - s) + Cc s + 128) >> 8, written where the
// layout keeps the chroma of the pixel: for each pixel of a packed pair, at odd columns of 4:2:2
// and at odd columns of odd rows of 4:2:0, counted in the image.
#include <algorithm>
#include <cstdlib>

#include "base/image/image.h"
#include "base/numeric.h"
#include "makeup/colour_kernels.h"

namespace quarnel {
namespace {

struct Target {
  int32_t y, u, v;
};

inline const uint8_t& mask_at(const AreaMask& mask, int32_t x, int32_t y) {
  return mask.data[static_cast<ptrdiff_t>(y - mask.rect.top) * mask.pitch + (x - mask.rect.left)];
}

int32_t adaptive_weight(int64_t mean, int32_t colour_luma, int32_t weight) {
  return static_cast<int32_t>(((mean + 64) * weight * 64) /
                              ((std::llabs(mean - colour_luma) + 32) * 256));
}

uint8_t new_luma(int32_t luma, int32_t strength, const Target& colour, int64_t mean, bool shift) {
  if (shift) {
    const int64_t d = 256 * int64_t{luma} + (colour.y - mean) * strength;
    return clamp_u8(d >= 0 ? (d + 128) / 256 : (d - 129) / 256);
  }
  return clamp_u8((luma * (256 - strength) + colour.y * strength + 128) >> 8);
}

Target target_of(uint32_t yuv) {
  return {static_cast<int32_t>((yuv >> 16) & 0xFF), static_cast<int32_t>((yuv >> 8) & 0xFF),
          static_cast<int32_t>(yuv & 0xFF)};
}

inline uint8_t toward(int32_t value, int32_t key, int32_t strength) {
  return static_cast<uint8_t>((value * (256 - strength) + key * strength + 128) >> 8);
}

// The strength s (1..256) of one pixel's blend, or 0 to leave it.
int32_t lip_strength(int32_t weight, int32_t mask, int32_t luma, int32_t mode) {
  int64_t strength = int64_t{weight} * mask / 256;
  if (mode & kLipModeByLuma) strength = luma * strength / 256;
  return strength < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(strength, 256));
}

// The mask values of 2 or more over width x height pixels, summed, and their products with
// luma(x, y) added to `weighted`.
template <typename Luma>
int64_t masked_luma_sum(const uint8_t* mask, int32_t mask_pitch, int32_t width, int32_t height,
                        Luma&& luma, int64_t* weighted) {
  int64_t mask_sum = 0, sum = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* mask_row = mask + ptrdiff_t{y} * mask_pitch;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t m = mask_row[x];
      if (m < 2) continue;
      mask_sum += m;
      sum += int64_t{m} * luma(x, y);
    }
  }
  if (weighted) *weighted += sum;
  return mask_sum;
}

// The masked mean luma, rounded half up.
int64_t rounded_mean(int64_t weighted, int64_t mask_sum) {
  return (weighted + mask_sum / 2) / mask_sum;
}

// The mean pass of a layout's member. `luma` is the first pixel's luma; that pixel lies at an even
// image column unless the width is 1.
template <Layout L>
int64_t mean_pass(const uint8_t* mask, int32_t mask_pitch, const uint8_t* luma, int32_t luma_pitch,
                  int32_t width, int32_t height, int64_t* weighted) {
  constexpr LayoutInfo kInfo = describe(L);
  return masked_luma_sum(
      mask, mask_pitch, width, height,
      [&](int32_t x, int32_t y) {
        return luma[ptrdiff_t{y} * luma_pitch + kInfo.y_at(x) - kInfo.y_at(0)];
      },
      weighted);
}

// The blend pass over the region from (left, top), both even; `mask` is the mask value there.
template <Layout L>
void blend_pass(const uint8_t* mask, int32_t mask_pitch, const Offscreen* image, int32_t top,
                int32_t left, int32_t width, int32_t height, uint32_t yuv, int32_t mode,
                int32_t weight, int64_t mean) {
  constexpr LayoutInfo kInfo = describe(L);
  if (!mask || !image) return;
  const ImageView view = view_of_interior(*image);
  if (view.layout != L) return;
  const Target colour = target_of(yuv);
  const bool packed = kInfo.plane_count == 1;
  for (int32_t y = top; y < top + height; ++y) {
    const PixelRow row = view.row(kInfo, y);
    const uint8_t* mask_row = mask + ptrdiff_t{y - top} * mask_pitch;
    const bool chroma_row = kInfo.chroma_shift_y == 0 || (y & 1) == 1;
    for (int32_t x = left; x < left + width; ++x) {
      uint8_t& luma = row.y[kInfo.y_at(x)];
      const int32_t s = lip_strength(weight, mask_row[x - left], luma, mode);
      if (s == 0) continue;
      luma = new_luma(luma, s, colour, mean, (mode & kLipModeShift) != 0);
      if (!chroma_row || (!packed && (x & 1) == 0)) continue;
      uint8_t& u = row.u[kInfo.u_at(x)];
      uint8_t& v = row.v[kInfo.v_at(x)];
      u = toward(u, colour.u, s);
      v = toward(v, colour.v, s);
    }
  }
}

void lip_colour_per_pixel(const Offscreen& image, const Rect& region, const AreaMask& mask,
                          const Target& colour, int32_t weight, int32_t mode) {
  int64_t whole_mean = 0;
  if (mode & (kLipModeAdaptive | kLipModeShift)) {
    int64_t weighted = 0;
    const int64_t mask_sum = masked_luma_sum(
        &mask_at(mask, region.left, region.top), mask.pitch, region.width(), region.height(),
        [&](int32_t x, int32_t y) { return qfmImgGetY(&image, region.left + x, region.top + y); },
        &weighted);
    if (mask_sum == 0) return;
    whole_mean = rounded_mean(weighted, mask_sum);
  }
  if (mode & kLipModeAdaptive) weight = adaptive_weight(whole_mean, colour.y, weight);
  for (int32_t y = region.top; y < region.bottom; ++y) {
    for (int32_t x = region.left; x < region.right; ++x) {
      const uint32_t word = qfmImgGetPixel(&image, x, y);
      const int32_t luma = static_cast<int32_t>((word >> 16) & 0xFF);
      const int32_t s = lip_strength(weight, mask_at(mask, x, y), luma, mode);
      if (s == 0) continue;
      const uint32_t out_luma = new_luma(luma, s, colour, whole_mean, (mode & kLipModeShift) != 0);
      const uint32_t u = toward(static_cast<int32_t>((word >> 8) & 0xFF), colour.u, s);
      const uint32_t v = toward(static_cast<int32_t>(word & 0xFF), colour.v, s);
      qfmImgSetPixel(&image, x, y, out_luma << 16 | u << 8 | v);
    }
  }
}

// The region of the lip colour modes: the mask rectangle inside the image, left and top raised
// to 0 (the blend pass rounds them up to even itself).
Rect lip_region(const Offscreen& image, const AreaMask& mask) {
  return {std::max(mask.rect.left, 0), std::max(mask.rect.top, 0),
          std::min(mask.rect.right, image.width), std::min(mask.rect.bottom, image.height)};
}

// One member of the family: nothing unless the image has the member's own layout. The mean
// counts from the region's own left column, the blend from the next even one.
template <Layout L>
void lip_colour_member(const Offscreen* image, const AreaMask* mask, uint32_t yuv, int32_t weight,
                       int32_t mode) {
  constexpr LayoutInfo kInfo = describe(L);
  if (!image || !mask || !mask->data || weight <= 0) return;
  const ImageView view = view_of_interior(*image);
  if (view.layout != L || colour_space(image->format) != kSpaceYuv) return;
  const Rect region = lip_region(*image, *mask);
  if (region.empty()) return;
  auto mask_ptr = [&](int32_t x, int32_t y) {
    return mask->data + ptrdiff_t{y - mask->rect.top} * mask->pitch + (x - mask->rect.left);
  };
  auto luma_ptr = [&](int32_t x, int32_t y) { return view.row(kInfo, y).y + kInfo.y_at(x); };
  int64_t mean = 0;
  if (mode & (kLipModeAdaptive | kLipModeShift)) {
    int64_t weighted = 0, mask_sum = 0;
    int32_t left = region.left;
    const int32_t height = region.height();
    if ((left & 1) != 0) {
      mask_sum += mean_pass<L>(mask_ptr(left, region.top), mask->pitch, luma_ptr(left, region.top),
                               view.pitch[0], 1, height, &weighted);
      ++left;
    }
    if (left < region.right) {
      mask_sum += mean_pass<L>(mask_ptr(left, region.top), mask->pitch, luma_ptr(left, region.top),
                               view.pitch[0], region.right - left, height, &weighted);
    }
    if (mask_sum == 0) return;
    mean = rounded_mean(weighted, mask_sum);
  }
  if (mode & kLipModeAdaptive) weight = adaptive_weight(mean, target_of(yuv).y, weight);
  const int32_t left = round_up(region.left, 2), top = round_up(region.top, 2);
  if (left >= region.right || top >= region.bottom) return;
  blend_pass<L>(mask_ptr(left, top), mask->pitch, image, top, left, region.right - left,
                region.bottom - top, yuv, mode, weight, mean);
}

}  // namespace

void lip_colour_by_mask(const Offscreen& image, const AreaMask& mask, uint32_t yuv, int32_t weight,
                        int32_t mode) {
  if (weight <= 0 || !mask.data) return;
  if (colour_space(image.format) != kSpaceYuv) return;
  using Member = void (*)(const Offscreen*, const AreaMask*, uint32_t, int32_t, int32_t);
  static constexpr struct {
    uint32_t code;
    Member member;
  } kMembers[] = {{kInteriorYuyv, qfmImgColorByMask_YUYV_Arm},
                  {kInteriorY1vy0u, qfmImgColorByMask_Y1VY0U_Arm},
                  {kInteriorI422, qfmImgColorByMask_YUV422_Arm},
                  {kInteriorNv16, qfmImgColorByMask_YUV422LP_Arm},
                  {kInteriorI420, qfmImgColorByMask_YUV420_Arm},
                  {kInteriorNv12, qfmImgColorByMask_YUV420LP_Arm},
                  {kInteriorNv21, qfmImgColorByMask_YUV420_VUVU_Arm}};
  for (const auto& entry : kMembers) {
    if (image.format == entry.code) return entry.member(&image, &mask, yuv, weight, mode);
  }
  const Rect region = lip_region(image, mask);
  if (!region.empty()) lip_colour_per_pixel(image, region, mask, target_of(yuv), weight, mode);
}

extern "C" {

#define QUARNEL_LIP_MEMBER(name, layout)                                                \
  void name(const Offscreen* image, const AreaMask* mask, uint32_t yuv, int32_t weight, \
            int32_t mode) {                                                             \
    lip_colour_member<layout>(image, mask, yuv, weight, mode);                          \
  }
QUARNEL_LIP_MEMBER(qfmImgColorByMask_YUYV_Arm, Layout::kYuyv)
QUARNEL_LIP_MEMBER(qfmImgColorByMask_Y1VY0U_Arm, Layout::kY1vy0u)
QUARNEL_LIP_MEMBER(qfmImgColorByMask_YUV422_Arm, Layout::kI422)
QUARNEL_LIP_MEMBER(qfmImgColorByMask_YUV422LP_Arm, Layout::kNv16)
QUARNEL_LIP_MEMBER(qfmImgColorByMask_YUV420_Arm, Layout::kI420)
QUARNEL_LIP_MEMBER(qfmImgColorByMask_YUV420LP_Arm, Layout::kNv12)
QUARNEL_LIP_MEMBER(qfmImgColorByMask_YUV420_VUVU_Arm, Layout::kNv21)
#undef QUARNEL_LIP_MEMBER

#define QUARNEL_LIP_PASSES(suffix, layout)                                                        \
  int64_t ImgColorByMask_##suffix##_Arm_1(const uint8_t* mask, int32_t mask_pitch,                \
                                          const uint8_t* luma, int32_t luma_pitch, int32_t width, \
                                          int32_t height, int64_t* weighted) {                    \
    return mean_pass<layout>(mask, mask_pitch, luma, luma_pitch, width, height, weighted);        \
  }                                                                                               \
  void ImgColorByMask_##suffix##_Arm_2(                                                           \
      const uint8_t* mask, int32_t mask_pitch, const Offscreen* image, int32_t top, int32_t left, \
      int32_t width, int32_t height, uint32_t yuv, int32_t mode, int32_t weight, int64_t mean) {  \
    blend_pass<layout>(mask, mask_pitch, image, top, left, width, height, yuv, mode, weight,      \
                       mean);                                                                     \
  }
QUARNEL_LIP_PASSES(YUYV, Layout::kYuyv)
QUARNEL_LIP_PASSES(Y1VY0U, Layout::kY1vy0u)
QUARNEL_LIP_PASSES(YUV422, Layout::kI422)
QUARNEL_LIP_PASSES(YUV422LP, Layout::kNv16)
QUARNEL_LIP_PASSES(YUV420, Layout::kI420)
QUARNEL_LIP_PASSES(YUV420LP, Layout::kNv12)
QUARNEL_LIP_PASSES(YUV420_VUVU, Layout::kNv21)
#undef QUARNEL_LIP_PASSES

}  // extern "C"
}  // namespace quarnel
