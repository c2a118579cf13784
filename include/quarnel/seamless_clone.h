// The seamless clone engine: pastes a template image into a result image through a mask so that
// the pasted area keeps the template's detail but takes its brightness and colour from around
// it.
//
// The mask is split into its 4-connected regions. For each region and channel the engine solves
// a Poisson equation over the region's pixels, with the template's gradients as guidance and the
// surrounding result as the boundary, at one level or at two (a coarse solve first); an optional
// band of n pixels fades the solution into the result. A mask value up to kCloneKeepMax keeps
// the base, up to kCloneSolveMax is solved, and above that takes the template as it is.
//
// The templates are referenced, not copied, and must outlive the clone. Every buffer comes from
// the memory handle given at creation and is freed before a call returns. Base, result and image
// template must share one format and the result the base's size; a region that fails is left as
// far as it was written and the others are still cloned. One caller at a time per engine.
#pragma once

#include "quarnel/types.h"

namespace quarnel {

// Opaque: made by QMRX_Create.
struct CloneEngine;

// The clone format enum of SkinImage::format here. Any other value is passed on as it is.
inline constexpr uint32_t kCloneGray = 1;
inline constexpr uint32_t kCloneBgr = 2;
inline constexpr uint32_t kCloneBgrAlt = 4;  // Also 24-bit B, G, R.
inline constexpr uint32_t kCloneYuyv = 6;
inline constexpr uint32_t kCloneUyvy = 7;
inline constexpr uint32_t kCloneYuv = 8;  // Packed Y, U, V 4:4:4.
inline constexpr uint32_t kCloneI422 = 9;
inline constexpr uint32_t kCloneI420 = 10;
inline constexpr uint32_t kCloneNv16 = 11;
inline constexpr uint32_t kCloneNv12 = 12;
inline constexpr uint32_t kCloneY1vy0u = 13;
inline constexpr uint32_t kCloneI444 = 14;
inline constexpr uint32_t kCloneNv21 = 15;

// Creation modes: any other value pastes through the mask without solving.
inline constexpr int32_t kCloneOneLevel = 0;
inline constexpr int32_t kCloneTwoLevel = 1;

inline constexpr uint8_t kCloneKeepMax = 64;
inline constexpr uint8_t kCloneSolveMax = 192;

// The engine's own failures, beside kErrSizeMismatch, kErrUnsupportedFormat and kErrOutOfMemory.
inline constexpr int32_t kCloneNullHandle = -200;
inline constexpr int32_t kCloneEmptyLabels = -103;      // Deblemish's fill: no label map.
inline constexpr int32_t kCloneFormatMismatch = -701;   // A channel block unlike its image.
inline constexpr int32_t kCloneNothingToSolve = -1201;  // A region without a solved pixel.

extern "C" {

// 0, or kErrOutOfMemory with a null engine.
int32_t QMRX_Create(MemHandle memory, int32_t mode, CloneEngine** engine);
// Frees the engine and its buffers. Null does nothing.
void QMRX_Release(CloneEngine* engine, void* reserved);
// Keep the template image and the mask template (its first plane or channel is the mask).
// 0, kCloneNullHandle, or kErrInvalidParam for a record that lacks a plane its format needs or
// has a pitch narrower than a row (as QMRX_Clone refuses its images).
int32_t QMRX_SetImgTemplate(CloneEngine* engine, const SkinImage* image);
int32_t QMRX_SetMskTemplate(CloneEngine* engine, const SkinImage* mask);
// The width of the fading band; below 1 none. 0, kCloneNullHandle or kErrOutOfMemory.
int32_t QMRX_SetBoundary(CloneEngine* engine, int32_t width);
// Copies the base into the result, then clones the template into it with the templates' origin
// at (x, y). 0, the first failing region's code, kErrInvalidParam for a base or result that cannot
// hold its format, or a failure above.
int32_t QMRX_Clone(CloneEngine* engine, const SkinImage* base, int32_t x, int32_t y,
                   SkinImage* result, void* reserved, void* reserved2);
// Copies the record with its clone format turned into the skin engine's own code; returns out.
SkinImage* QMRX_TransToInteriorImgFmt(SkinImage* out, const SkinImage* image);
// The static version record.
const Version* QMRX_GetVersion();

}  // extern "C"
}  // namespace quarnel
