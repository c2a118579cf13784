// QPL_SkinSoften, its setters, and the walk over the skin areas of the cached mask.
#include <algorithm>

#include "base/buffer.h"
#include "base/memory/memory_names.h"
#include "base/numeric.h"
#include "base/seeds/seeds.h"
#include "skin/soften/clean.h"
#include "skin/soften/entry.h"

namespace quarnel {
namespace {

constexpr int32_t kCoarsestPixels = 32768;

// Levels that keep the coarsest level of the area near 32,768 pixels, and no coarser than one
// pixel per mask pixel.
int32_t level_count(const Rect& rect, const Mask& mask, int32_t scale) {
  const int64_t square = int64_t{scale} * scale;
  // The rectangle may have grown one cell past the mask in repeat_edges, so its area is capped at
  // that of the mask itself. Sizes are in image pixels, a mask cell covering scale x scale of
  // them.
  const int64_t area =
      std::min(square * rect.width() * rect.height(), square * mask.width * mask.height);
  // A 160 x 90 mask at scale 8 covers 921,600 pixels: o = 2 leaves 230,400, o = 4 leaves 57,600
  // and o = 8 leaves 14,400, which ends the loop. That asks for log2(8) + 1 = 4 levels, just what
  // scale 8 allows; scale 4 would allow 3.
  int64_t o = 2;
  while (area / (o * o) > kCoarsestPixels && o < (int64_t{1} << 20)) o *= 2;
  const int32_t levels = std::min(log2_floor(o) + 1, kCleanMaxLevels);
  return std::max(1, std::min(levels, log2_floor(std::max(scale, 1)) + 1));
}

// Scales a level to a gain from 0 to 256; a negative level gives 0. The limits passed in lie just
// under 257 times their divisor, so the quotient cannot pass 256. For white, level 50 gives 4800 /
// 50 = 96, level 133 gives 255, and level 134 exceeds the limit and gives 256.
int32_t gain_of(int32_t level, int32_t factor, int32_t limit, int32_t divisor) {
  const int64_t product = int64_t{level} * factor;
  if (product > limit) return 256;
  return static_cast<int32_t>(std::max<int64_t>(product / divisor, 0));
}

// Repeats the working mask's last column or row when the area reaches it, so that the strips'
// interpolation has a neighbour there.
void repeat_edges(Mask& work, Rect& rect) {
  if (rect.right == work.width) {
    // Needs a buffer with a spare column and row beyond the stated size, which PL31CleanByMask
    // allocates. The column goes first, so that the row copied below already has the new width and
    // fills the corner too.
    for (int32_t y = 0; y < work.height; ++y) {
      uint8_t* row = work.data + ptrdiff_t{y} * work.pitch;
      row[work.width] = row[work.width - 1];
    }
    ++work.width;
    ++rect.right;
  }
  if (rect.bottom == work.height) {
    uint8_t* last = work.data + ptrdiff_t{work.height - 1} * work.pitch;
    std::copy(last, last + work.width, last + work.pitch);
    ++work.height;
    ++rect.bottom;
  }
}

// Cleans one area. The parameters are rebuilt from nothing for every area, because the level count
// depends on the area's size and the same block serves all of them.
int32_t clean_area(SkinEngine& engine, const SkinImage& source, const SkinImage& destination,
                   Mask& work, Rect rect, PL31CleanParam& p) {
  const int32_t scale = engine.mask_scale;
  repeat_edges(work, rect);
  work.valid = rect;
  const int32_t levels = level_count(rect, engine.mask, scale);
  p = PL31CleanParam{};
  p.pool = engine.pool;
  PL31SetDefaultCleanParam(&p, levels, engine.levels.soften, engine.levels.soften_model);
  // These follow the defaults call so that the area's own counts and gains are the ones that
  // stand.
  p.luma_levels = levels;
  p.white_gain = gain_of(engine.levels.skin_white, 96, 12849, 50);
  p.black_gain = gain_of(engine.levels.skin_black, 128, 25699, 100);
  if ((engine.levels.soften_model & 0xF00) == 0) {
    p.chroma_levels = 0;
    p.chroma_modes = 0;
  } else {
    p.chroma_levels = levels;
  }
  // Subsampled chroma starts out reduced, so it takes one level fewer: 4 for luma go with 3 for
  // chroma.
  if (chroma_subsampling(source.format) != 0) --p.chroma_levels;
  return engine.multi_thread != 0
             ? PL31SkinClean_Parallel(engine.memory, &source, &work, scale, &p, &destination)
             : PL31SkinClean_LineByLine(engine.memory, &source, &work, scale, &p, &destination);
}

}  // namespace

extern "C" {

// Returns the level it replaces, so that a caller can restore it; the new one is stored without a
// range check. The white and model setters do the same, while the black setter returns only a
// status.
int32_t QPL_SetSoftenLevel(SkinEngine* engine, int32_t level) {
  if (engine == nullptr) return kErrInvalidParam;
  return std::exchange(engine->levels.soften, level);
}

int32_t QPL_SetSkinWhiteLevel(SkinEngine* engine, int32_t level) {
  if (engine == nullptr) return kErrInvalidParam;
  return std::exchange(engine->levels.skin_white, level);
}

int32_t QPL_SetSoftenModel(SkinEngine* engine, int32_t model) {
  if (engine == nullptr) return kErrInvalidParam;
  return std::exchange(engine->levels.soften_model, model);
}

int32_t QPL_SetSkinBlackLevel(SkinEngine* engine, int32_t level) {
  if (engine == nullptr) return kErrInvalidParam;
  engine->levels.skin_black = level;
  return kOk;
}

int32_t QPL_SkinSoften(SkinEngine* engine, const SkinImage* source, SkinImage* destination, void*) {
  EffectImages images;
  int32_t result = open_effect(engine, source, destination, images);
  if (result != kOk) return result;
  make_even(images);
  // The mask is detected even when all levels are off, since they are tested only in
  // PL31CleanByMask, which reads the engine's mask.
  result = QPL_SkinMaskDetect(engine, nullptr, nullptr, nullptr);
  if (result != kOk) return api_result(result);
  QPL_GetPellaniVersion();
  return api_result(PL31CleanByMask(engine, &images.source, &images.destination));
}

int32_t PL31CleanByMask(SkinEngine* engine, const SkinImage* source, const SkinImage* destination) {
  if (const int32_t result = check_images(engine, source, destination)) return result;
  const SkinLevels& levels = engine->levels;
  // With nothing to apply this succeeds without writing the destination.
  if (levels.soften < 1 && levels.skin_white < 1 && levels.skin_black < 1) return kOk;
  Mask& mask = engine->mask;
  if (mask.data == nullptr || mask.width <= 0 || mask.height <= 0 || engine->mask_scale < 1) {
    return kSkinNoSkin;
  }
  MemHandle memory = engine->memory;
  Mask work{};
  // One column and one row more than the mask, the room repeat_edges writes into; the stated size
  // is then set back to the mask's.
  if (PL31MaskCreate(memory, &work, mask.width + 1, mask.height + 1) != kOk) {
    return kErrOutOfMemory;
  }
  ScopeExit release([&] { PL31MaskRelease(memory, &work); });
  work.width = mask.width;
  work.height = mask.height;
  // The walk works on the engine's own mask, which outlives this call, so its flags are cleared
  // before the walk and again after it.
  PL31ClearMaskFlag(&mask);
  Owned<PL31CleanParam> parameters = Owned<PL31CleanParam>::create(memory);
  if (!parameters) return kErrOutOfMemory;
  const int32_t width = mask.width;
  const int32_t height = mask.height;
  if ((engine->flags & kSkinWholeImage) != 0) {
    PL31JImgMemCpy(work.data, work.pitch, mask.data, mask.pitch, width, height);
    const int32_t result =
        clean_area(*engine, *source, *destination, work, {0, 0, width, height}, *parameters);
    PL31ClearMaskFlag(&mask);
    return result;
  }
  int32_t row = 0;
  int32_t result = kOk;
  while (result == kOk) {
    // repeat_edges may have enlarged the working mask for the previous area, so its size is
    // restored before each search.
    work.width = width;
    work.height = height;
    work.valid = {0, 0, width, height};
    int32_t taken = 0;
    result = catch_next_region(memory, &mask, &work, &row, nullptr, &taken);
    if (result != kOk || taken <= 0) break;
    // One cell of margin around the region, cut back to the mask's valid box: columns 10 to 20
    // become 9 to 21, but a region ending at the box's right edge gains nothing there.
    Rect rect = {work.valid.left - 1, work.valid.top - 1, work.valid.right + 1,
                 work.valid.bottom + 1};
    rect = {std::max(rect.left, mask.valid.left), std::max(rect.top, mask.valid.top),
            std::min(rect.right, mask.valid.right), std::min(rect.bottom, mask.valid.bottom)};
    if (rect.left >= rect.right || rect.top >= rect.bottom) continue;
    result = clean_area(*engine, *source, *destination, work, rect, *parameters);
  }
  PL31ClearMaskFlag(&mask);
  return result;
}

}  // extern "C"
}  // namespace quarnel
