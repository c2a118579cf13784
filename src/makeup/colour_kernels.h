// The lip colour modes of colour by mask, which the blends hand on (lip_colour.cpp).
#pragma once

#include "base/image/formats.h"
#include "makeup/internal.h"

namespace quarnel {

// Moves the masked lips' luma and chroma towards a colour given as Y << 16 | U << 8 | V. Mode bits:
// kLipModeAdaptive weighs by the distance of the lips' masked mean luma from the colour's,
// kLipModeByLuma scales the strength by the pixel's luma, kLipModeShift shifts the luma by the
// colour's difference from the mean instead of blending it, which keeps the lips' texture.
void lip_colour_by_mask(const Offscreen& image, const AreaMask& mask, uint32_t yuv, int32_t weight,
                        int32_t mode);

extern "C" {

// The members of the lip colour modes, one per dedicated layout; each does nothing for an image of
// another layout or a weight of 0 or less.
void qfmImgColorByMask_YUYV_Arm(const Offscreen* image, const AreaMask* mask, uint32_t yuv,
                                int32_t weight, int32_t mode);
decltype(qfmImgColorByMask_YUYV_Arm) qfmImgColorByMask_Y1VY0U_Arm, qfmImgColorByMask_YUV422_Arm,
    qfmImgColorByMask_YUV422LP_Arm, qfmImgColorByMask_YUV420_Arm, qfmImgColorByMask_YUV420LP_Arm,
    qfmImgColorByMask_YUV420_VUVU_Arm;

// The passes of each member. The mean pass returns the sum of the mask values of 2 or more over
// width x height pixels and adds their products with the luma to `weighted`; `luma` is the first
// pixel's luma, at an even image column unless the width is 1. The blend pass works from (left,
// top), both even, with `mask` at that pixel.
int64_t ImgColorByMask_YUYV_Arm_1(const uint8_t* mask, int32_t mask_pitch, const uint8_t* luma,
                                  int32_t luma_pitch, int32_t width, int32_t height,
                                  int64_t* weighted);
decltype(ImgColorByMask_YUYV_Arm_1) ImgColorByMask_Y1VY0U_Arm_1, ImgColorByMask_YUV422_Arm_1,
    ImgColorByMask_YUV422LP_Arm_1, ImgColorByMask_YUV420_Arm_1, ImgColorByMask_YUV420LP_Arm_1,
    ImgColorByMask_YUV420_VUVU_Arm_1;
void ImgColorByMask_YUYV_Arm_2(const uint8_t* mask, int32_t mask_pitch, const Offscreen* image,
                               int32_t top, int32_t left, int32_t width, int32_t height,
                               uint32_t yuv, int32_t mode, int32_t weight, int64_t mean);
decltype(ImgColorByMask_YUYV_Arm_2) ImgColorByMask_Y1VY0U_Arm_2, ImgColorByMask_YUV422_Arm_2,
    ImgColorByMask_YUV422LP_Arm_2, ImgColorByMask_YUV420_Arm_2, ImgColorByMask_YUV420LP_Arm_2,
    ImgColorByMask_YUV420_VUVU_Arm_2;

// Shade (mode 48) and dodge (mode 80) of colour by mask under their kernels' names, for one layout
// each, and the per-pixel shade of any YUV or BGR image.
void ImgDodgeByMask_YUYV(const Offscreen* image, const AreaMask* mask, uint32_t colour,
                         int32_t weight);
decltype(ImgDodgeByMask_YUYV) ImgShadeByMask_YUV422LP, ImgShadeByMask_YUV420,
    ImgShadeByMask_YUV420LP, ImgShadeByMask_YUV420_VUVU, ImgShadeByMask;

}  // extern "C"

}  // namespace quarnel
