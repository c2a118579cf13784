// The frame soften engine: real-time skin softening and brightening of video frames.
//
// The engine keeps its own skin mask at an eighth of the frame, from a lookup-table extractor
// that reads a trained YUV skin-likelihood table and averages it with the previous frame's mask.
// Each frame's luma is cut into a top and a bottom half with an overlap; each half is decomposed
// into a pyramid of four layers, filtered by a block non-local filter weighted by the mask, and
// rebuilt, on its own worker of a pool of two, and the halves are written back without a seam.
// Only the luma is rebuilt; on NV21 the chroma is pulled towards neutral under the mask as well.
//
// It takes packed Y0 U Y1 V, NV12 and NV21 frames (host codes), allocates from the heap alone,
// and serves one caller at a time. Creation allocates no frame buffer: the first frame does.
#pragma once

#include "quarnel/skin_extract.h"
#include "quarnel/types.h"

namespace quarnel {

// Opaque: made by QEG_SkinSoften_Init.
struct FrameSoften;

// Read in this order; each 0..100 unless said.
struct FrameSoftenParams {
  int32_t brighten;
  int32_t chroma;  // Above 100 keeps the previous call's.
  int32_t soften;
  int32_t wide_filter;  // 1 widens the filter window on the two coarsest layers.
  int32_t flag1;        // 0 or 1, without effect.
  int32_t flag2;        // 0 or 1, without effect.
};
QUARNEL_ASSERT_SIZE_32(FrameSoftenParams, 24);

// A caller's mask: one 8-bit value per cell x cell pixels, cell 4 (three layers) or 8 (four); it
// covers the frame, ceil(width / cell) x ceil(height / cell) at least. Cells 1 and 2 are refused.
struct FrameSoftenMask {
  uint8_t* data;
  int32_t width;
  int32_t height;
  int32_t pitch;
  int32_t cell;
};
QUARNEL_ASSERT_SIZE_32(FrameSoftenMask, 20);

// The engine's failures.
inline constexpr int32_t kFrameSoftenInvalid = -1;  // Bad arguments or a size mismatch.
inline constexpr int32_t kFrameSoftenFailed = -2;

// Opaque: made by QSE_Create_LoopupTable.
struct LutSkinExtractor;

// The faces that bound the lookup-table extractor's image form; rectangles in image pixels.
struct LutFaceList {
  Rect* rects;
  int32_t count;
};
QUARNEL_ASSERT_SIZE_32(LutFaceList, 8);

extern "C" {

// Creates an engine with its two workers; it sets itself up again for each new frame size. Null
// on failure.
FrameSoften* QEG_SkinSoften_Init();
// Softens one frame into the destination, or in place when it is null. A mask with data replaces
// the engine's own. 0, kFrameSoftenInvalid, kFrameSoftenFailed, or the lookup-table extractor's
// failure (kResultFailed, kResultInvalidParam, kResultOutOfMemory). Frames are packed Y0 U Y1 V,
// NV12 or NV21: another format is the extractor's failure with the engine's own mask and
// kFrameSoftenInvalid with a caller's, and its pixels are left as they are.
int32_t QEG_SkinSoften(FrameSoften* engine, Offscreen* frame, Offscreen* destination,
                       const FrameSoftenMask* mask, const FrameSoftenParams* params);
// Stops the workers and frees everything. kFrameSoftenInvalid for null, else 0.
int32_t QEG_SkinSoften_UnInit(FrameSoften* engine);
// Fill the caller's record with the engine's version (static texts) and return it; null gives
// null.
Version* QEG_Version(Version* version);
Version* QEG_Internal_Version(Version* version);

// The lookup-table extractor: images in the matting codes kMattingYuyv, kMattingNv12 and
// kMattingNv21. 0, or kResultOutOfMemory.
int32_t QSE_Create_LoopupTable(MemHandle memory, LutSkinExtractor** extractor);
// Frees the extractor and its previous mask. Null is ignored.
void QSE_Release_LoopupTable(LutSkinExtractor* extractor);
// Looks every pixel of the image, reduced to the mask's size, up in the skin table. 0;
// kResultInvalidParam for a null image or mask or another format; kResultFailed;
// kResultOutOfMemory.
int32_t QSE_Image_AllSkinExtract_LoopupTable(LutSkinExtractor* extractor, const Offscreen* image,
                                             MattingMask* mask, const LutFaceList* faces);
// The same, averaged with the previous frame's mask and smoothed by a 17 x 17 box mean.
int32_t QSE_Video_AllSkinExtract_LoopupTable(LutSkinExtractor* extractor, const Offscreen* image,
                                             MattingMask* mask, const LutFaceList* faces);

}  // extern "C"
}  // namespace quarnel
