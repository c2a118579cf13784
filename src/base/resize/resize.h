// Resampling and box means of the utility family: 8-bit plane resizes, whole-image resizes,
// integral images and box smoothing.
//
// The copies keep their own variants, and the differences are contract: the skin side (GrayResize,
// PL31) steps in 8.8 fixed point and interpolates, the interior side (qnv, qfm) maps whole indices
// and averages whole cells under other mode numbers; the skin box mean clips its window at the
// border where the makeup one pads with zeros. Modes that a case does not list write nothing.
#pragma once

#include "base/image/image.h"
#include "base/mask/mask.h"

namespace quarnel {

// Block codes: unsigned and signed 8-bit samples.
inline constexpr uint32_t kBlockU8 = 16;
inline constexpr uint32_t kBlockI8 = 272;

// round(2^23 / area): a cell's mean is (sum * reciprocal) >> 23.
uint32_t box_reciprocal(uint32_t area);

enum class ResizeFamily : uint8_t { kSkin, kInterior };

// The resize modes, which the two families number apart.
inline constexpr int32_t kResizeNearest = 0;
inline constexpr int32_t kSkinResizeBilinear = 1;
inline constexpr int32_t kSkinResizeMaxAndCentre = 2;
inline constexpr int32_t kInteriorResizeMaxAndCentre = 1;
inline constexpr int32_t kInteriorResizeBoxMean = 3;

void resize_gray(ConstByteView source, ByteView destination, int32_t mode, ResizeFamily family);

// Whether the window is clipped at the border (and divided by what remains, rounded) or the plane
// is padded with zeros (and divided by the whole window, truncated).
enum class BoxBorder : uint8_t { kClipped, kZeroPadded };
[[nodiscard]] int32_t smooth_block(MemHandle memory, ConstByteView source, uint32_t source_format,
                                   ByteView destination, uint32_t destination_format,
                                   int32_t window, BoxBorder border);

extern "C" {

// The skin side. Mode 0 nearest, 1 bilinear, 2 (reducing only) the mean of a cell's maximum and
// its centre.
void GrayResize(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                int32_t destination_width, int32_t destination_height, int32_t mode);
// The interior side. Mode 0 nearest; when reducing also 1, maximum and centre, and 3, the box mean
// over whole cells.
decltype(GrayResize) qnvGrayResize, qfmGrayResize;

// Gray goes to the gray resize; an enlargement interpolates whatever the mode; a reduction of BGR
// into BGR in mode 3 takes box means of each byte of the pixel words, a YUYV reduction in mode 0
// has its own path, and any other samples the nearest pixel word.
void qnvImgResize(const Offscreen* source, const Offscreen* destination, int32_t mode);
decltype(qnvImgResize) qfmImgResize;

// (height + 1) rows of `stride` elements; row 0 and column 0 are zero and [y + 1][x + 1] sums rows
// 0..y and columns 0..x. The 16-bit sums wrap, so their window sums are exact up to 257 pixels.
// Sources of other codes than kBlockU8 and kBlockI8 write nothing.
void PL31Integral_UINT32(const uint8_t* source, int32_t source_pitch, uint32_t source_format,
                         uint32_t* sums, uint32_t* square_sums, int32_t stride, int32_t width,
                         int32_t height);
void PL31Integral(const uint8_t* source, int32_t source_pitch, uint32_t source_format,
                  uint16_t* sums, uint32_t* square_sums, int32_t stride, int32_t width,
                  int32_t height);
decltype(PL31Integral) qfmIntegral;

// The d x d box mean, the window reaching d / 2 up and left; source and destination may be one.
// PL31 works only when 0 < d < width and height and clips its window at the border, with
// interior windows of a power-of-two size truncated and others rounded. qfm works for
// 0 < d <= width and height, counts pixels outside as 0 and truncates. kErrOutOfMemory when the
// integral image cannot be had; only kBlockU8 destinations are written.
int32_t PL31SmoothBlock(MemHandle memory, const uint8_t* source, int32_t source_pitch,
                        uint32_t source_format, uint8_t* destination, int32_t destination_pitch,
                        uint32_t destination_format, int32_t width, int32_t height, int32_t window);
decltype(PL31SmoothBlock) qfmSmoothBlock;

// Blends every pixel of the mask's area whose strength x (mask * 5 / 8) passes 511 towards the
// mean of its (2r + 1)^2 window clipped to the area, in raster order and in place, each byte
// clamped. kErrMaskOutsideImage when the area leaves the image.
int32_t qfmImgSmoothByMask(MemHandle memory, const Offscreen* image, const AreaMask* mask,
                           int32_t radius, int32_t strength);
// The same for YUYV, whose pairs share their chroma; kErrUnsupportedFormat for other images.
decltype(qfmImgSmoothByMask) qfmImgSmoothByMask_YUYV_Arm;

}  // extern "C"

inline constexpr int32_t kErrMaskOutsideImage = -1004;

}  // namespace quarnel
