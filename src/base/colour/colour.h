// Full-range BT.601 between 8-bit RGB and YUV, and the image converters of every layout to and
// from 24-bit B, G, R, which is the hub: a conversion between two YUV layouts takes two calls.
//
// Forward, in Q15: S = 9798 R + 19235 G + 3736 B (the weights sum to 32769), Y = (S + 2^14) >> 15,
// which never leaves 0..255. With s = S >> 8 (Q7), the chroma differences are
// tU = (18492 (128 B - s)) >> 7 and tV = (23372 (128 R - s)) >> 7 in Q15 (18492 = 2^15 / 1.772,
// 23372 = 2^15 / 1.402), and a pixel's U = clamp(((tU + 2^14) >> 15) + 128), V likewise.
// Inverse: with Y' = 2^15 Y + 2^14, R = (Y' + 45941 v) >> 15, G = (Y' - 11277 u - 23401 v) >> 15,
// B = (Y' + 58065 u) >> 15, each clamped, u and v centred on 0. Every product fits 32 bits.
//
// Subsampled layouts keep each pixel's luma and store one chroma sample per pair or 2 x 2 block:
// either the rounded mean of the pixels' clamped chroma, or the differences summed and rounded
// once. The inverse gives every pixel of the pair or block that sample unchanged. A trailing odd
// column (or the last width mod 8 of Y8U4V4) and an odd last row of 4:2:0 are left alone. The
// converters validate nothing.
#pragma once

#include "base/image/formats.h"
#include "base/numeric.h"

namespace quarnel {

enum class ChromaMean { kOfClamped, kOfUnclamped };

// The mean that the skin engine's converter of the layout uses.
constexpr ChromaMean usual_mean(Layout layout) {
  const bool once = layout == Layout::kY8u4v4 || layout == Layout::kNv12 || layout == Layout::kNv21;
  return once ? ChromaMean::kOfUnclamped : ChromaMean::kOfClamped;
}

// Colour words are R << 16 | G << 8 | B and Y << 16 | U << 8 | V.
uint32_t rgb_to_yuv(uint32_t rgb);
uint32_t yuv_to_rgb(uint32_t yuv);
uint8_t luma_of(int red, int green, int blue);

// One side is B, G, R. Says whether the pair is served: from B, G, R to every layout but B, G, R
// itself; from R, G, B to B, G, R and RGB565; from every YUV layout and RGB565 to B, G, R.
bool convert_image(const ImageView& source, const ImageView& destination, ChromaMean mean);

// The views that the converters' arguments describe.
ImageView packed_view(Layout layout, const uint8_t* data, int32_t pitch, int32_t width,
                      int32_t height);
ImageView planar_view(Layout layout, uint8_t* const* planes, const int32_t* pitches, int32_t width,
                      int32_t height);

// The system's hue of a pixel: floor(256 G / R) of its RGB colour, 255 when R <= G.
uint8_t hue_of(int y, int u, int v);

extern "C" {

void PL31RGB2YUV(uint32_t rgb, uint32_t* yuv);
// Rounds, as the Q15 inverse above says.
void PL31YUV2RGB(uint32_t yuv, uint32_t* rgb);
void PL31RGB2Y(int32_t red, int32_t green, int32_t blue, uint8_t* luma);
uint32_t qfmRGB2YUV(uint32_t rgb);
// From a colour value 0x00BBGGRR.
uint32_t qfmBGR2YUV(uint32_t colour);
uint32_t qfmYUV2RGB(uint32_t yuv);
int32_t qfmRGB2Y(int32_t red, int32_t green, int32_t blue);
decltype(PL31RGB2YUV) qfvideomskd_RGB2YUV;
decltype(PL31YUV2RGB) qfvideomskd_YUV2RGB;
decltype(PL31RGB2Y) qfvideomskd_RGB2Y;

// Packed and single-plane layouts: (source, source pitch, destination, destination pitch, width,
// height).
using PackedConverter = void(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                             int32_t destination_pitch, int32_t width, int32_t height);
// The planar and semi-planar side takes arrays of plane pointers and pitches.
using ToPlanesConverter = void(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                               const int32_t* pitches, int32_t width, int32_t height);
using FromPlanesConverter = void(uint8_t* const* planes, const int32_t* pitches,
                                 uint8_t* destination, int32_t destination_pitch, int32_t width,
                                 int32_t height);

PackedConverter PL31BGRIMG2YUV, PL31YUVIMG2BGR, PL31BGRIMG2Y, PL31BGRIMG2RGB, PL31RGBIMG2BGR,
    PL31BGRIMG2RGB565, PL31RGB565IMG2BGR, PL31RGBIMG2RGB565;
PackedConverter PL31BGRIMG2YUYV, PL31BGRIMG2UYVY, PL31BGRIMG2YYUV, PL31BGRIMG2Y1VY0U,
    PL31BGRIMG2Y8U4V4;
// These four walk from the last pair of the last row backwards, so their output may lie over
// their input when both start at one address and the output pitch is not the smaller.
PackedConverter PL31YUYVIMG2BGR, PL31UYVYIMG2BGR, PL31YYUVIMG2BGR, PL31Y1VY0UIMG2BGR;
PackedConverter PL31Y8U4V4IMG2BGR;
ToPlanesConverter PL31BGRIMG2YUV444Planar, PL31BGRIMG2YUV422Planar, PL31BGRIMG2YUV422LP,
    PL31BGRIMG2YUV420Planar, PL31BGRIMG2YUV420LP, PL31BGRIMG2YUV420VU;
FromPlanesConverter PL31YUV444PlanarIMG2BGR, PL31YUV422PlanarIMG2BGR, PL31YUV422LPIMG2BGR,
    PL31YUV420PlanarIMG2BGR, PL31YUV420LPIMG2BGR, PL31YUV420VUIMG2BGR;

PackedConverter qfvideomskd_BGRIMG2YUV, qfvideomskd_YUVIMG2BGR, qfvideomskd_BGRIMG2Y,
    qfvideomskd_BGRIMG2RGB, qfvideomskd_RGBIMG2BGR, qfvideomskd_BGRIMG2RGB565,
    qfvideomskd_RGB565IMG2BGR, qfvideomskd_RGBIMG2RGB565;
PackedConverter qfvideomskd_BGRIMG2YUYV, qfvideomskd_BGRIMG2UYVY, qfvideomskd_BGRIMG2YYUV,
    qfvideomskd_BGRIMG2Y1VY0U, qfvideomskd_BGRIMG2Y8U4V4;
PackedConverter qfvideomskd_YUYVIMG2BGR, qfvideomskd_UYVYIMG2BGR, qfvideomskd_YYUVIMG2BGR,
    qfvideomskd_Y1VY0UIMG2BGR, qfvideomskd_Y8U4V4IMG2BGR;
ToPlanesConverter qfvideomskd_BGRIMG2YUV444Planar, qfvideomskd_BGRIMG2YUV422Planar,
    qfvideomskd_BGRIMG2YUV422LP, qfvideomskd_BGRIMG2YUV420Planar, qfvideomskd_BGRIMG2YUV420LP,
    qfvideomskd_BGRIMG2YUV420VU;
FromPlanesConverter qfvideomskd_YUV444PlanarIMG2BGR, qfvideomskd_YUV422PlanarIMG2BGR,
    qfvideomskd_YUV422LPIMG2BGR, qfvideomskd_YUV420PlanarIMG2BGR, qfvideomskd_YUV420LPIMG2BGR,
    qfvideomskd_YUV420VUIMG2BGR;

// The makeup engine's copy has no RGB565 members, and its semi-planar 4:2:2 forward rounds the
// summed differences once.
PackedConverter qfmBGRIMG2YUV, qfmYUVIMG2BGR, qfmBGRIMG2Y, qfmBGRIMG2RGB, qfmRGBIMG2BGR;
PackedConverter qfmBGRIMG2YUYV, qfmBGRIMG2UYVY, qfmBGRIMG2YYUV, qfmBGRIMG2Y1VY0U, qfmBGRIMG2Y8U4V4;
PackedConverter qfmYUYVIMG2BGR, qfmUYVYIMG2BGR, qfmYYUVIMG2BGR, qfmY1VY0UIMG2BGR, qfmY8U4V4IMG2BGR;
ToPlanesConverter qfmBGRIMG2YUV444Planar, qfmBGRIMG2YUV422Planar, qfmBGRIMG2YUV422LP,
    qfmBGRIMG2YUV420Planar, qfmBGRIMG2YUV420LP, qfmBGRIMG2YUV420VU;
FromPlanesConverter qfmYUV444PlanarIMG2BGR, qfmYUV422PlanarIMG2BGR, qfmYUV422LPIMG2BGR,
    qfmYUV420PlanarIMG2BGR, qfmYUV420LPIMG2BGR, qfmYUV420VUIMG2BGR;

// Converts the whole source, at its own size, into the destination's planes and format. Either
// record may be in its single-buffer form and neither changes. 0; kErrUnsupportedFormat, with
// nothing written, for a pair that convert_image() does not serve and that is not a copy.
int32_t PL31ImgFmtTrans(const SkinImage* source, const SkinImage* destination);

// Hue. The image calls read packed Y, U, V, YUYV or Y1VY0U and write one byte a pixel; the two
// 4:2:2 forms convert an even number of columns.
void PL31YUV2Hue(int32_t y, int32_t u, int32_t v, uint8_t* hue);
uint8_t qfmYUV2Hue(int32_t y, int32_t u, int32_t v);
PackedConverter PL31YUVIMG2Hue, PL31YUYVIMG2Hue, PL31Y1VY0UIMG2Hue;
PackedConverter qfmYUVIMG2Hue, qfmYUYVIMG2Hue, qfmY1VY0UIMG2Hue;

// HSL and HSV words are H << 16 | S << 8 | L (or V). The hue scales differ: the two from YUV give
// degrees, PL31HSV2YUV reads degrees from bits 16-31, and PL31HSL2YUV reads a byte on which 255
// is the full circle.
void PL31YUV2HSL(uint32_t yuv, uint32_t* hsl);
void PL31YUV2HSV(uint32_t yuv, uint32_t* hsv);
void PL31HSL2YUV(uint32_t hsl, uint32_t* yuv);
void PL31HSV2YUV(uint32_t hsv, uint32_t* yuv);

}  // extern "C"
}  // namespace quarnel
