// Shine removal: the specular highlights taken off the skin of every face.
//
// At half resolution (when the mask scale allows), the skin brighter than the face's mean skin
// brightness is marked and split into regions; a region that skin surrounds is shine, one that
// meets non-skin is not, and the mouth is left out. Each shine region is corrected in a small
// pyramid over its own box: the coarse luma pulled toward the mean brightness, the luma detail
// limited and the chroma pulled toward the chroma of the region's border, all weighted by the
// soft skin mask and the level. Runs on the caller's thread.
#pragma once

#include <cstdint>

#include "base/mask/mask.h"
#include "skin/blocks.h"

namespace quarnel {

// Labels of the work mask.
inline constexpr int32_t kShineNotSkin = 0;
inline constexpr int32_t kShineSkin = 128;
inline constexpr int32_t kShineCandidate = 200;
inline constexpr int32_t kShineDone = 198;
inline constexpr int32_t kShineRejected = 64;

// An 8-bit plane read through a mask's geometry: pixel (x, y) of the mask is luma
// (x * step, y * step).
struct LumaPlane {
  const uint8_t* data;
  int32_t pitch;
  int32_t step;
};

extern "C" {

int32_t PL31FaceDereflect(MemHandle memory, const SkinImage* image, const Mask* face_mask,
                          int32_t level, int32_t area, const Point* points, int32_t point_count);
int32_t PL31MidBrightByMask(const LumaPlane* luma, const Mask* mask, int32_t label);
void PL31ReflectMaskBySkin(const LumaPlane* luma, const Mask* mask, int32_t label,
                           int32_t new_label, int32_t threshold);
void PL31ReflectMaskBySkin_Spec(const LumaPlane* luma, const Mask* mask, int32_t label,
                                int32_t bright_label, int32_t threshold, int32_t dark_label);
int32_t PL31IsReflectArea(const Mask* mask, int32_t skin_label, int32_t region_label);
void PL31Trans2SkinVal(const Mask* mask, int32_t threshold);
int32_t PL31MeanBrightBorder(MemHandle memory, const PL31B* block, const Mask* labels,
                             int32_t label);
void PL31BlendByMask(const PL31B* mask, const PL31B* destination, const PL31B* source,
                     int32_t level);

// Variants that shine removal does not use. Shine by luma: every pixel of the region is on its
// border, or its border is flat (|4Y - neighbours| below 32 a pixel) and its outside darker than
// its mean less 6.
int32_t PL31IsReflectAreaByLumin(const Mask* mask, int32_t label, const LumaPlane* luma);
// Relabels the region's border pixels and shrinks the rectangle by 1. 0 or kErrOutOfMemory.
int32_t PL31ShinkMask(MemHandle memory, Mask* mask, int32_t label, int32_t new_label);
// Fills the holes of the label's region: connected pieces of other pixels that stay clear of the
// rectangle's edge and cover at most a sixteenth of it, where the luma exceeds the threshold and
// the mask value is 0 or above 63. 0 or kErrOutOfMemory.
int32_t PL31FillBrightHole(MemHandle memory, Mask* mask, const LumaPlane* luma, int32_t label,
                           int32_t threshold);

}  // extern "C"
}  // namespace quarnel
