// Skin cleaning: the softening of skin areas through block pyramids, strip by strip.
//
// Each skin area of the cached mask (one region per face, or the whole mask) becomes a block
// pyramid per strip; the non-local block filter smooths every level under a weight map made from
// the mask and the local brightness, the coarsest luma level is optionally brightened or
// darkened, and the rebuilt block is written back. Strips hold about equal skin-pixel counts and
// run on the context's workers, each with its own memory pool; all strips are loaded before any
// is written, since a strip's margins read its neighbours' rows and the destination may be the
// source. The serial path cuts the area into blocks that fit a memory budget instead.
#pragma once

#include <cstdint>

#include "base/mask/mask.h"
#include "skin/blocks.h"
#include "skin/context.h"

namespace quarnel {

inline constexpr int32_t kCleanMaxLevels = 6;

struct PL31CleanParam {
  PL31Pool* pool;
  int32_t luma_gain[6];
  int32_t luma_strength[6];
  int32_t luma_detail[5];  // 256 leaves the band as it is.
  uint32_t luma_modes;     // Byte k for level k; levels 4 and 5 use byte 3.
  int32_t chroma_gain[6];
  int32_t chroma_strength[6];
  int32_t chroma_detail[5];
  uint32_t chroma_modes;
  int32_t luma_levels;    // 1..6.
  int32_t chroma_levels;  // 0 or less: luma only.
  int32_t white_gain;     // 0..256; 0: no white pass.
  int32_t black_gain;
};

struct PL31CleanJob {
  MemHandle memory;
  const SkinImage* source;
  const SkinImage* destination;
  Mask strip_mask;  // The area's mask with the strip as its valid rectangle.
  int32_t scale;
  const PL31CleanParam* parameters;
  int32_t result;
  PL31IPB pyramid;
};

extern "C" {

int32_t PL31CleanByMask(SkinEngine* engine, const SkinImage* source, const SkinImage* destination);
void PL31SetDefaultCleanParam(PL31CleanParam* parameters, int32_t levels, int32_t soften_level,
                              int32_t model);
int32_t PL31SkinClean_Parallel(MemHandle memory, const SkinImage* source, const Mask* area,
                               int32_t scale, const PL31CleanParam* parameters,
                               const SkinImage* destination);
int32_t PL31SkinClean_LineByLine(MemHandle memory, const SkinImage* source, const Mask* area,
                                 int32_t scale, const PL31CleanParam* parameters,
                                 const SkinImage* destination);
int32_t PL31Flt_OneBlock(MemHandle memory, const SkinImage* destination, const SkinImage* source,
                         const Mask* block_mask, int32_t scale, int32_t index,
                         const PL31CleanParam* parameters);
int32_t PL31SkinClean_SetupStrip(MemHandle memory, const SkinImage* source, const Mask* strip_mask,
                                 int32_t scale, int32_t index, const PL31CleanParam* parameters,
                                 PL31IPB* pyramid);
int32_t PL31SkinClean_FilterStrip(MemHandle memory, const Mask* strip_mask, int32_t scale,
                                  int32_t index, const PL31CleanParam* parameters, PL31IPB* pyramid,
                                  const SkinImage* destination);
int32_t PL31SkinClean_InitJob(void* job);
int32_t PL31SkinClean_Job(void* job);
int32_t PL31SkinClean_OneBlockJob(void* job);
int32_t PL31SkinClean_BlockMemSize(const int32_t* size, int32_t luma_levels, int32_t chroma_levels,
                                   int32_t x_step, int32_t y_step, uint32_t luma_modes,
                                   uint32_t chroma_modes, uint32_t format);

}  // extern "C"

// The luma weight of the clean weight map: 1 + Y/16 up to 63, then steeper to 64 at 143 and on.
uint8_t clean_luma_weight(int32_t luma);
// The pool a strip gets by the photo's pixel count, before it is grown to fit the strip.
int32_t clean_pool_floor(int64_t pixels);
// The chroma subsampling of a skin code's layout, its horizontal and vertical shifts together: 0
// for 4:4:4 (and for gray, RGB and codes that name no layout), 1 for 4:2:2, 2 for 4:2:0.
int32_t chroma_subsampling(uint32_t format);

}  // namespace quarnel
