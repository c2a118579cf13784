// The non-local block filter: denoising, brightening and darkening of 8-bit pyramid blocks.
//
// PL31Flt_Block replaces each cell (8 x 8, or 4 x 4 on coarse levels) by a weighted mean of the
// cells around it, the weights falling with the squared sum of absolute differences of their 8 x 8
// neighbourhoods (table round(16 e^(-i/16))), and keeps level/256 of the source. A level map gives
// the strength per cell: 0 leaves a cell alone. Flat cells can be pulled to their mean, or to the
// coarser level, by a pre-filter instead. In place, later cells read the filtered values of earlier
// ones. The filter reads up to 8 samples into the block's margins. Integer arithmetic only.
#pragma once

#include <cstdint>

#include "base/mask/mask.h"
#include "skin/blocks.h"

namespace quarnel {

inline constexpr int32_t kErrFilterFlags = -800;

// Flags of PL31FltBlockParam::flags.
inline constexpr uint32_t kFilterPreFilter = 0x1;
inline constexpr uint32_t kFilterSmallSearch = 0x2;
inline constexpr uint32_t kFilterRefinedSearch = 0x4;
inline constexpr uint32_t kFilterNoSearch = 0x8;
inline constexpr uint32_t kFilterOn = 0x10;

struct PL31FltBlockParam {
  int32_t level;  // Of 256, how much of the source stays: 256 does nothing.
  int32_t plane;  // 0 luma.
  int32_t pyramid_level;
  uint32_t flags;  // 0 does nothing.
  PL31CB* coarse;  // The next coarser Gaussian block, or null.
  int32_t spare[2];
};

struct PL31NLParam {
  int32_t level;
  int32_t decay;  // Larger: weights fall faster.
  int32_t cell;   // 8 or 4.
  int32_t pre_filter;
  int32_t radius;
  int32_t steps;  // Refinement steps after the search.
  PL31CB* coarse;
};

// One value (0..255) per step_x x step_y block samples; steps are powers of two. Cell (x, y),
// relative to the block's valid origin, reads column margins[1] + ((x + step_x / 2) >> log2
// step_x) and row margins[2] + ((y + step_y / 2) >> log2 step_y), clamped to the map.
struct PL31LevelMap {
  uint8_t* data;
  int32_t width;
  int32_t height;
  int32_t pitch;
  int32_t margins[4];
  int32_t step_x;
  int32_t step_y;
};

struct PL31NLTable {
  const uint8_t* weights;
  int32_t length;
};

extern "C" {

int32_t PL31Flt_Block(MemHandle memory, PL31CB* source, const PL31LevelMap* map,
                      const PL31FltBlockParam* parameters, PL31CB* output);
int32_t PL31FLT_NL(MemHandle memory, PL31CB* source, const PL31LevelMap* map,
                   const PL31NLParam* parameters, PL31CB* output);
int32_t PL31PreFilter(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                      int32_t source_pitch, int32_t cell, const uint8_t* coarse,
                      int32_t coarse_pitch, int32_t level, uint32_t format, int32_t variance_limit);
void PL31NL_OneBlock(const uint8_t* source, int32_t source_pitch, uint8_t* output,
                     int32_t output_pitch, uint32_t format, int32_t cell, int32_t steps,
                     int32_t radius, int32_t level, int32_t map_value, int32_t decay,
                     const PL31NLTable* table, void* work);
// The strength map covers step x step block samples per pixel; its valid rectangle starts at the
// block's valid origin.
int32_t PL31Flt_Block_White(MemHandle memory, PL31CB* source, const Mask* map, int32_t step,
                            int32_t strength, PL31CB* output);
decltype(PL31Flt_Block_White) PL31Flt_Block_Black;
void PL31WidenSum_16to32(void* sums, int32_t count);
void PL31WidenSumU_16to32(void* sums, int32_t count);

// kErrInvalidParam only for a null table, else kOk.
int32_t PL31CreateNLTable(PL31NLTable* table);
void PL31ReleaseNLTable(PL31NLTable* table);

// Kernels over cells. D is the sum of absolute differences over 8 x 8; most return D * D >> 6.
int32_t PL31DiffAbsSum(const uint8_t* a, int32_t pitch_a, const uint8_t* b, int32_t pitch_b,
                       uint32_t format);
int32_t PL31DiffAbsSum_B8_U8_Arm(const uint8_t* a, int32_t pitch_a, const uint8_t* b,
                                 int32_t pitch_b);
decltype(PL31DiffAbsSum_B8_U8_Arm) PL31DiffAbsSum_B8_I8_Arm, PL31DiffAbsSum_U8_C,
    PL31DiffAbsSum_I8_C;
// Both offsets of a direction: H (-1, 0) and (1, 0); V (0, -1) and (0, 1), squared >> 6. DL
// (-1, -1) and (1, 1); DR (1, -1) and (-1, 1), as plain sums.
void PL31DiffAbsSum_H8_U8_Arm(const uint8_t* block, int32_t pitch, int32_t* differences);
decltype(PL31DiffAbsSum_H8_U8_Arm) PL31DiffAbsSum_H8_I8_Arm, PL31DiffAbsSum_V8_U8_Arm,
    PL31DiffAbsSum_V8_I8_Arm, PL31DiffAbsSum_DL8_U8_Arm, PL31DiffAbsSum_DL8_I8_Arm,
    PL31DiffAbsSum_DR8_U8_Arm, PL31DiffAbsSum_DR8_I8_Arm;
void PL31OneWeightSum_U8_U16(uint16_t* sums, const uint8_t* cell, int32_t pitch, int32_t size,
                             int32_t weight);
void PL31OneWeightSum_U8_U32(uint32_t* sums, const uint8_t* cell, int32_t pitch, int32_t size,
                             int32_t weight);
void PL31OneWeightSum_I8_I16(int16_t* sums, const uint8_t* cell, int32_t pitch, int32_t size,
                             int32_t weight);
void PL31OneWeightSum_I8_I32(int32_t* sums, const uint8_t* cell, int32_t pitch, int32_t size,
                             int32_t weight);
// Fixed cell sizes of the candidate sums: B8 is 8 x 8, B4 is 4 x 4.
void PL31OneWeightSum_B8_U8_Arm_16(uint16_t* sums, const uint8_t* cell, int32_t pitch,
                                   int32_t weight);
decltype(PL31OneWeightSum_B8_U8_Arm_16) PL31OneWeightSum_B4_U8_Arm_16;
void PL31OneWeightSum_B8_U8_Arm_32(uint32_t* sums, const uint8_t* cell, int32_t pitch,
                                   int32_t weight);
void PL31OneWeightSum_B8_I8_Arm_16(int16_t* sums, const uint8_t* cell, int32_t pitch,
                                   int32_t weight);
void PL31OneWeightSum_B8_I8_Arm_32(int32_t* sums, const uint8_t* cell, int32_t pitch,
                                   int32_t weight);
void PL31TwoWeightSum_U8_U16(uint16_t* sums, const uint8_t* a, const uint8_t* b, int32_t pitch,
                             int32_t size, int32_t weight_a, int32_t weight_b);
void PL31TwoWeightSum_B8_U8_Arm_16(uint16_t* sums, const uint8_t* a, const uint8_t* b,
                                   int32_t pitch, int32_t weight_a, int32_t weight_b);
decltype(PL31TwoWeightSum_B8_U8_Arm_16) PL31TwoWeightSum_B4_U8_Arm_16;
// out = clamp((level (s - m) + 256 m + 128) >> 8) with m the weighted mean (Sum + T / 2) / T; the
// U16 forms use the Q16 reciprocal (65535 / T), which can give one below.
void PL31ImgFromSum_U8_U32(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                           int32_t source_pitch, const uint32_t* sums, int32_t size, int32_t total,
                           int32_t level);
void PL31ImgFromSum_U8_U16(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                           int32_t source_pitch, const uint16_t* sums, int32_t size, int32_t total,
                           int32_t level);
void PL31ImgFromSum_I8_I32(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                           int32_t source_pitch, const int32_t* sums, int32_t size, int32_t total,
                           int32_t level);
void PL31ImgFromSum_I8_I16(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                           int32_t source_pitch, const int16_t* sums, int32_t size, int32_t total,
                           int32_t level);
void PL31ImgFromSum_B8_I8_I16_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                                  int32_t source_pitch, const int16_t* sums, int32_t total,
                                  int32_t level);
void PL31ImgFromSum_B8_U8_U16_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                                  int32_t source_pitch, const uint16_t* sums, int32_t total,
                                  int32_t level);
decltype(PL31ImgFromSum_B8_U8_U16_Arm) PL31ImgFromSum_B4_U8_U16_Arm;
// The sum and 64 x the sum of squares less its square.
void PL31GetMeanAndVar_B8_U8_Arm(const uint8_t* block, int32_t pitch, int32_t* sum,
                                 int32_t* variance);
// A 4 x 4 coarse cell (and its right and lower neighbours) doubled to 8 x 8, blended with level.
void PL31Expand_88_U8_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* coarse,
                          int32_t coarse_pitch, int32_t level);
int32_t PL31QtrDiffAbsSum_B8(const uint8_t* a, int32_t pitch_a, const uint8_t* b, int32_t pitch_b,
                             uint32_t format);
int32_t PL31QtrDiffAbsSum_B8_U8_Arm(const uint8_t* a, int32_t pitch_a, const uint8_t* b,
                                    int32_t pitch_b);
decltype(PL31QtrDiffAbsSum_B8_U8_Arm) PL31QtrDiffAbsSum_B8_I8_Arm;
// out = a + ((r (b - a) + 65536) >> 17) with r = e 131072 / d, over 8 x 8.
void PL31MMSE_B8_U8_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* a, int32_t pitch_a,
                        const uint8_t* b, int32_t pitch_b, int32_t e, int32_t d);
decltype(PL31MMSE_B8_U8_Arm) PL31MMSE_B8_I8_Arm;
void PL31CpyBlk_U8_to_U8_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                             int32_t source_pitch, int32_t size);

}  // extern "C"
}  // namespace quarnel
