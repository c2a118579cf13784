// Whole-plane pixel operations of the skin engine's copy: thresholds, tone and gain, and the
// saturating add and subtract between unsigned and signed 8-bit planes that split an image into a
// pyramid level and its signed detail and join them again.
//
// Planes are {pointer, pitch in bytes}, with the width and height given per call, and may be
// worked in place. Gains are in 1/256. Formats are the block codes 16 (unsigned) and 272 (signed).
#pragma once

#include <cstdint>

namespace quarnel {

inline constexpr int32_t kErrBlockFormats = -701;

extern "C" {

// Mode 1: s <= t ? 255 : 0; 2: s > t ? s : 0; 3: s > t ? 0 : s; 4: s > t ? 255 : s;
// 5: s > t ? s : 255; any other: s > t ? 255 : 0. Always answers kOk.
int32_t PL31ImgThresh(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                      int32_t destination_pitch, int32_t width, int32_t height, int32_t threshold,
                      int32_t mode);
// x rounded up to the layout's grouping of pixels: 4 for packed YUV and the planar codes, 8 for
// Y8U4V4, else 2. A negative x gives 0.
int32_t PL31ImgAlign(uint32_t skin_code, int32_t x);
// gain * (offset + s) >> 8, saturated, for two unsigned or two signed planes; other pairs are left.
int32_t PL31ImgTune(const uint8_t* source, int32_t source_pitch, uint32_t source_format,
                    uint8_t* destination, int32_t destination_pitch, uint32_t destination_format,
                    int32_t width, int32_t height, int32_t offset, int32_t gain);
// (gain * s + 128) >> 8, saturated. A gain of 256 returns at once, copying nothing.
int32_t PL31ImgMulti(const uint8_t* source, int32_t source_pitch, uint32_t source_format,
                     uint8_t* destination, int32_t destination_pitch, uint32_t destination_format,
                     int32_t width, int32_t height, int32_t gain);
// Unsigned plus signed into unsigned, saturated.
int32_t PL31ImgAdd(const uint8_t* first, int32_t first_pitch, uint32_t first_format,
                   const uint8_t* second, int32_t second_pitch, uint32_t second_format,
                   uint8_t* destination, int32_t destination_pitch, uint32_t destination_format,
                   int32_t width, int32_t height);
// Unsigned minus unsigned into signed, saturated.
decltype(PL31ImgAdd) PL31ImgSubtract;

// The kernels under the checks above.
void PL31ImgAdd_U8_I8_U8_ARM(const uint8_t* first, int32_t first_pitch, const int8_t* second,
                             int32_t second_pitch, uint8_t* destination, int32_t destination_pitch,
                             int32_t width, int32_t height);
void PL31ImgSubtract_U8_U8_I8_ARM(const uint8_t* first, int32_t first_pitch, const uint8_t* second,
                                  int32_t second_pitch, int8_t* destination,
                                  int32_t destination_pitch, int32_t width, int32_t height);
void PL31ImgMultiConst_I8_ARM(const int8_t* source, int32_t source_pitch, int8_t* destination,
                              int32_t destination_pitch, int32_t width, int32_t height,
                              int32_t gain);

}  // extern "C"
}  // namespace quarnel
