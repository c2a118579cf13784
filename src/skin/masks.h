// The skin mask's sources and helpers: the face skin mask, its histogram refinement and the
// per-face cuts and colour histograms.
#pragma once

#include <cstdint>

#include <iterator>

#include "base/landmark_slots.h"
#include "base/mask/mask.h"
#include "base/seeds/seeds.h"
#include "quarnel/skin_extract.h"

namespace quarnel {

// The outline counts of the 16-point and the 4-point sets.
inline constexpr int32_t kKeyPointCount = static_cast<int32_t>(std::size(kKeyPointSlots)) + 1;
inline constexpr int32_t kCornerCount = static_cast<int32_t>(std::size(kCornerSlots));

// The skin extractor's matting code of an interior format, 0 when it has none; the per-face
// modes also take planar 4:2:2 and 4:2:0.
uint32_t skin_matting_code(uint32_t interior, bool whole_image);
// The image as the skin extractor reads it, its planes spread.
Offscreen skin_matting_image(const SkinImage& image, uint32_t code);
// The mask made face by face by the skin extractor's matting: its video form with a handle,
// else a photo call on a handle of its own. No faces with a handle resets the handle's faces.
int32_t face_mask_per_face(MemHandle memory, SkinExtractor* extractor, const SkinImage& image,
                           const Rect* rects, int32_t count, const int32_t* rolls,
                           const OutlineRecord* outlines, Mask& mask);

extern "C" {

// Fills the (image / sx) x (image / sy) mask for the faces: through the skin extractor under flag
// 0x100000 (the whole image with 0x10), else by growing skin regions from colour samples of each
// face. Histograms, when given, take each face's cumulative red, green and blue (3 x 256 each).
int32_t PL31FaceMaskFromFaceRectEx(MemHandle memory, SkinExtractor* extractor,
                                   const SkinImage* image, const Rect* rects, int32_t count,
                                   const int32_t* rolls, const OutlineRecord* outlines, int32_t sx,
                                   int32_t sy, Mask* mask, int32_t* histograms, uint32_t flags);
// kErrInvalidParam only for null points or map, else kOk.
int32_t PL31FillQuadMask(const Point* points, uint8_t* data, int32_t pitch);
int32_t PL31GrowSkinMask(MemHandle memory, const SkinImage* crop, Mask* mask, SeedList* seeds,
                         const Point16* centre, int32_t a, int32_t b);

int32_t PL31SkinMaskHistoLen();
int32_t PL31HistoAccumulate(uint32_t pixel, int32_t* histogram, int32_t weight);
int32_t PL31SkinMaskFromFaceMask(MemHandle memory, const SkinImage* image, Mask* face_mask,
                                 int32_t* saved, Mask* out, int32_t sx, int32_t sy);
int32_t PL31RemoveSmallAreaMask(MemHandle memory, Mask* mask);

int32_t PL31GetCumulativeHisto(MemHandle memory, const SkinImage* image, const Rect* face,
                               int32_t* histogram);
int32_t PL31GetTheRGBHisto(MemHandle memory, const SkinImage* image, const Rect* face,
                           int32_t* histogram);
// The face's own part of the skin mask: the regions reached from its central ellipse within its
// circle, clipped to the mask. -1003 when none; -201 when the fill has no memory.
int32_t PL31MoveFaceMask(MemHandle memory, const Mask* skin, Mask* face, const Rect* rect);

}  // extern "C"
}  // namespace quarnel
