// QPL_SkinComplexion, the colour family's setters, and the driver that runs brightening, then
// bronzer, foundation and tone strip by strip.
#include <algorithm>

#include "base/image/image.h"
#include "skin/soften/colour.h"
#include "skin/soften/entry.h"
#include "skin/soften/mask_walk.h"

namespace quarnel {

// Recolours skin in place, from the public entry down to single kernels. QPL_SkinComplexion checks
// the images, refreshes the engine's mask and calls PL31SkinComplexion, which whitens first and
// then gives walk_strips the bronzer, foundation and tone kernels whose levels are on. The setters
// only store levels and colours in the engine, so they must be called before the effect they are
// meant for. Numeric parameters reach a kernel as four int32_t slots, whose meaning is fixed by
// the small adapter functions. The _Parallel functions skip the strip walk and take a mask already
// at pixel scale.
int32_t dispatch_pieces(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                        const SkinImage* destination, const Mask* mask, StripKernel kernel,
                        const int32_t* arguments);

namespace {

int32_t bronzer_kernel(MemHandle memory, const SkinImage* source, const SkinImage* destination,
                       const Mask* mask, const int32_t* arguments) {
  return PL31SkinBronzerByMaskEx(memory, source, destination, mask, arguments[0]);
}

int32_t foundation_kernel(MemHandle memory, const SkinImage* source, const SkinImage* destination,
                          const Mask* mask, const int32_t* arguments) {
  // Colours travel through the signed slots by cast; casting back restores the same 32 bits.
  return PL31SkinFoundationByMaskEx(memory, source, destination, mask, arguments[0],
                                    static_cast<uint32_t>(arguments[1]));
}

int32_t tone_kernel(MemHandle memory, const SkinImage* source, const SkinImage* destination,
                    const Mask* mask, const int32_t* arguments) {
  return PL31SkinToneByMaskEx(memory, source, destination, mask,
                              static_cast<uint32_t>(arguments[0]), arguments[1], arguments[2]);
}

// -1 keeps the stored value.
void store_unless_kept(int32_t& field, int32_t value) {
  // Only -1 is special: other negative values are stored.
  if (value != -1) field = value;
}

// Stores a level of the context unless it is -1.
int32_t set_level(SkinEngine* engine, int32_t SkinLevels::*level, int32_t value) {
  if (engine == nullptr) return kErrInvalidParam;
  store_unless_kept(engine->levels.*level, value);
  return kOk;
}

}  // namespace

int32_t foundation_strength(int32_t level) {
  // Level 100 gives 10000 / 250 + 20 = 60. Levels 0 to 15 leave the quotient at 0 and the sum at
  // 20, which counts as off, so the first level with an effect is 16, at strength 21. The square
  // is taken in 64 bits so that large levels cannot overflow.
  const int64_t strength = int64_t{level} * level / 250 + 20;
  return strength <= 20 ? 0 : static_cast<int32_t>(std::min<int64_t>(strength, INT32_MAX));
}

extern "C" {

int32_t QPL_SetSkinComplexionLevel(SkinEngine* engine, int32_t level, int32_t foundation_level) {
  if (engine == nullptr) return kErrInvalidParam;
  store_unless_kept(engine->levels.complexion, level);
  store_unless_kept(engine->levels.complexion_colour_level, foundation_level);
  return kOk;
}

int32_t QPL_SetSkinRuddyLevel(SkinEngine* engine, int32_t level) {
  if (engine == nullptr) return kErrInvalidParam;
  // Unlike the other levels, any negative value here keeps the stored one.
  if (level >= 0) engine->levels.ruddy = level;
  return kOk;
}

int32_t QPL_SetSkinComplexionColor(SkinEngine* engine, uint32_t rgb) {
  if (engine == nullptr) return kErrInvalidParam;
  // A colour has no "keep" value: each 32-bit value is stored as it comes.
  engine->levels.complexion_colour = rgb;
  return kOk;
}

int32_t QPL_SetSkinMendLevel(SkinEngine* engine, int32_t level) {
  return set_level(engine, &SkinLevels::mend, level);
}

int32_t QPL_SetReflectorLevel(SkinEngine* engine, int32_t level) {
  return set_level(engine, &SkinLevels::reflector, level);
}

int32_t QPL_SetSkinBronzerLevel(SkinEngine* engine, int32_t level) {
  return set_level(engine, &SkinLevels::bronzer, level);
}

int32_t QPL_SetSkinToneColor(SkinEngine* engine, uint32_t rgb) {
  if (engine == nullptr) return kErrInvalidParam;
  engine->tone_colour = rgb;
  return kOk;
}

int32_t QPL_SetSkinToneLevel(SkinEngine* engine, int32_t bright_level, int32_t colour_level) {
  if (engine == nullptr) return kErrInvalidParam;
  store_unless_kept(engine->tone_level, bright_level);
  store_unless_kept(engine->tone_colour_level, colour_level);
  return kOk;
}

int32_t QPL_SkinComplexion(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                           void*) {
  EffectImages images;
  int32_t result = open_effect(engine, source, destination, images);
  if (result != kOk) return result;
  // In place only: both arguments must be the same record, not just records of the same pixels.
  if (source != destination) return kErrInvalidParam;
  const SkinLevels& levels = engine->levels;
  // Checked before the mask step, so a call with nothing switched on does not pay for detection.
  // Bad images still fail, since open_effect has already run.
  if (levels.complexion < 1 && levels.ruddy < 1 && levels.complexion_colour_level < 1 &&
      levels.bronzer < 1 && engine->tone_level < 1 && engine->tone_colour_level < 1) {
    return kOk;
  }
  if ((result = PL31ImgChunky2Plannar(&images.source)) != kOk) return result;
  if ((result = PL31ImgChunky2Plannar(&images.destination)) != kOk) return result;
  // Trims the local records only; the caller's record keeps its odd size.
  make_even(images);
  result = QPL_SkinMaskDetect(engine, nullptr, nullptr, nullptr);
  // When detection reports no skin, the call ends here as a success and no colour step runs.
  if (result != kOk) return api_result(result);
  return api_result(PL31SkinComplexion(engine, &images.source, &images.destination));
}

int32_t PL31SkinComplexion(SkinEngine* engine, const SkinImage* source,
                           const SkinImage* destination) {
  if (const int32_t result = check_images(engine, source, destination)) return result;
  const SkinLevels& levels = engine->levels;
  const int32_t strength = foundation_strength(levels.complexion_colour_level);
  // Whitening comes first and works on the image directly, so the strip kernels start from its
  // output. Any code but kOk, kSkinNoSkin included, ends the call before they run.
  int32_t result = PL31SkinWhitenByMask(engine, source, destination);
  if (result != kOk) return result;
  const Mask& mask = engine->mask;
  const bool whole = (engine->flags & kSkinWholeImage) != 0;
  Rect rect{};
  if (whole) {
    if (mask.width <= 0 || mask.height <= 0) return kOk;
    rect = {0, 0, mask.width, mask.height};
  } else {
    // The mask's own cells, whatever its valid rectangle says.
    rect = skin_box(mask);
    // Aligns the box to groups of four mask rows, the unit of walk_strips. Rows 5 to 18 become 4
    // to 20.
    rect.top &= ~3;
    rect.bottom = (rect.bottom + 3) & ~3;
    // Rounding up may pass the mask's end. With mask height 18, bottom 20 falls back to 16, so the
    // zoom cannot read beyond the mask, and rows 16 and 17 stay outside the walk.
    if (rect.bottom > mask.height) rect.bottom -= 4;
  }
  // An empty box, or one emptied by the alignment, is a success with the whitening kept.
  if (rect.left >= rect.right || rect.top >= rect.bottom) return kOk;
  // Only the kernels that can change a pixel run, and none of them means no mask is zoomed.
  StripKernel kernels[3];
  int32_t arguments[3][4] = {};
  // Indexes kernels and arguments together, so it may only move on with the last slot a kernel
  // needs. The order of these blocks is the order in which the kernels see each strip.
  int32_t count = 0;
  if (levels.bronzer >= 1) {
    kernels[count] = bronzer_kernel;
    arguments[count++][0] = levels.bronzer;
  }
  if (strength >= 1) {
    kernels[count] = foundation_kernel;
    arguments[count][0] = strength;
    arguments[count++][1] = static_cast<int32_t>(levels.complexion_colour);
  }
  if (engine->tone_level >= 1 || engine->tone_colour_level >= 1) {
    kernels[count] = tone_kernel;
    arguments[count][0] = static_cast<int32_t>(engine->tone_colour);
    arguments[count][1] = engine->tone_level;
    arguments[count++][2] = engine->tone_colour_level;
  }
  // whole also turns on full width, which is valid since that rectangle starts at column 0. Zoom
  // is on because the three kernels read mask bytes.
  const StripWalk walk = {engine, source, destination, rect, whole, true};
  return walk_strips(walk, kernels, arguments, count);
}

int32_t PL31SkinWhiten_Parallel(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                                const SkinImage* destination, const Mask* mask, int32_t bright,
                                int32_t ruddy, uint32_t reference) {
  if (bright < 1 && ruddy < 1) return kOk;
  const int32_t arguments[4] = {bright, ruddy, static_cast<int32_t>(reference), 0};
  // A lambda without captures converts to a plain StripKernel pointer, so the values must travel
  // through arguments.
  return dispatch_pieces(
      pool, memory, source, destination, mask,
      [](MemHandle m, const SkinImage* s, const SkinImage* d, const Mask* k, const int32_t* a) {
        return PL31SkinWhitenByMaskEx(m, s, d, k, a[0], a[1], static_cast<uint32_t>(a[2]));
      },
      arguments);
}

int32_t PL31SkinBronzer_Parallel(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                                 const SkinImage* destination, const Mask* mask, int32_t level) {
  if (level < 1) return kOk;
  const int32_t arguments[4] = {level, 0, 0, 0};
  return dispatch_pieces(pool, memory, source, destination, mask, bronzer_kernel, arguments);
}

int32_t PL31SkinFoundation_Parallel(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                                    const SkinImage* destination, const Mask* mask,
                                    int32_t strength, uint32_t colour) {
  // Takes a finished strength, not a level: callers pass the result of foundation_strength.
  if (strength < 1) return kOk;
  const int32_t arguments[4] = {strength, static_cast<int32_t>(colour), 0, 0};
  return dispatch_pieces(pool, memory, source, destination, mask, foundation_kernel, arguments);
}

int32_t PL31SkinTone_Parallel(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                              const SkinImage* destination, const Mask* mask, uint32_t colour,
                              int32_t bright_level, int32_t colour_level) {
  if (bright_level < 1 && colour_level < 1) return kOk;
  const int32_t arguments[4] = {static_cast<int32_t>(colour), bright_level, colour_level, 0};
  return dispatch_pieces(pool, memory, source, destination, mask, tone_kernel, arguments);
}

// Does the work of a ColourJob with the bronzer fixed, so the record's kernel field is not read.
// The caller fills in the rest and finds the code in result.
int32_t PL31SkinBronzer_Job(void* job) {
  auto& record = *static_cast<ColourJob*>(job);
  record.result = bronzer_kernel(record.memory, &record.source, &record.destination, &record.mask,
                                 record.arguments);
  return record.result;
}

int32_t PL31SkinFoundation_Job(void* job) {
  auto& record = *static_cast<ColourJob*>(job);
  record.result = foundation_kernel(record.memory, &record.source, &record.destination,
                                    &record.mask, record.arguments);
  return record.result;
}

int32_t PL31SkinTone_Job(void* job) {
  auto& record = *static_cast<ColourJob*>(job);
  record.result = tone_kernel(record.memory, &record.source, &record.destination, &record.mask,
                              record.arguments);
  return record.result;
}

}  // extern "C"
}  // namespace quarnel
