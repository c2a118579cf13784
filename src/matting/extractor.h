// The skin extractor's handle, shared by its whole-image and per-face modes.
#pragma once

#include "matting/matting.h"

namespace quarnel {

struct SkinExtractor {
  MemHandle memory;
  int32_t first_call_done;
  int32_t caller_owns_mask;
  MattingMask* owned_mask;  // Its data is the buffer last made for a caller.
  int32_t matte_flag;
  int32_t slot_has_matte[kSkinExtractSlots];
  int32_t* slot_foreground[kSkinExtractSlots];
  int32_t* slot_background[kSkinExtractSlots];
  int32_t slot_foreground_total[kSkinExtractSlots];
  int32_t slot_background_total[kSkinExtractSlots];
  Rect* slot_rect[kSkinExtractSlots];  // Null for a free slot.
  UtilityMask* slot_previous_matte[kSkinExtractSlots];
  MattingMask* previous_whole_mask;
  UtilityMask* previous_merged_mask;
  UtilityMask* previous_merged_matte;
};

inline void free_utility_mask(MemHandle memory, UtilityMask*& mask) {
  if (!mask) return;
  if (mask->data) MMemFree(memory, mask->data);
  free_records(memory, mask);
}

inline void free_matting_mask(MemHandle memory, MattingMask*& mask) {
  if (!mask) return;
  qfvideomskd_MskRelease(memory, mask);
  free_records(memory, mask);
}

inline void empty_slot(SkinExtractor& extractor, int slot) {
  free_records(extractor.memory, extractor.slot_foreground[slot]);
  free_records(extractor.memory, extractor.slot_background[slot]);
  free_records(extractor.memory, extractor.slot_rect[slot]);
  extractor.slot_foreground_total[slot] = 0;
  extractor.slot_background_total[slot] = 0;
  extractor.slot_has_matte[slot] = 0;
}

// Records a buffer made for a caller, which the handle's release frees. The buffer it replaces
// stays with the caller that holds it.
void record_owned(SkinExtractor& extractor, uint8_t* data);

}  // namespace quarnel

namespace quarnel {

struct PlainImage;

// A face of this many mask pixels across sets the scale of a mask that the extractor makes.
inline constexpr float kFacesPerMaskWidth = 70.0f;

// The matting formats that every extraction entry point accepts.
inline bool is_extractor_format(uint32_t format) {
  return format == kMattingYuyv || format == kMattingNv21 || format == kMattingNv12 ||
         format == kMattingI420 || format == kMattingNv16;
}

// The side of a face rectangle that sets its size: the width when the face is upright or
// upside down, else the height.
int32_t face_size_of(const Rect& rect, int32_t roll);
// Pastes a matte over a crop rectangle of the image, divided by `scale` (image pixels per mask
// pixel) into mask coordinates, keeping the larger value: a 10-bit step of matte pixels per mask
// pixel, the same on both axes.
void paste_matte(const PlainImage& matte, const Rect& crop, float scale, uint8_t* mask,
                 int32_t pitch, int32_t width, int32_t height);
// Whether a caller's mask fits the image for the per-face modes.
bool per_face_mask_fits(const MattingMask& mask, const Offscreen& image);
// The size of a mask that the extractor makes for these faces over a width x height image: the
// image shrunk until the widest face is kFacesPerMaskWidth across, never enlarged.
void made_mask_size(const SkinFaceInfo& faces, int32_t width, int32_t height, int32_t& mask_width,
                    int32_t& mask_height);

}  // namespace quarnel
