// The skin extractor: an 8-bit skin mask of a photo or a video frame, 255 the most skin-like.
//
// In its whole-image mode every pixel of the image, reduced to the mask's size, is looked up in a
// trained YUV skin-likelihood table; the video form blends the result with the previous frame's
// mask. In its per-face mode each face is cropped down to the neck and up over the forehead,
// reduced to a workable size and matted by grab-cut from an initial region that its landmarks
// give, and the mattes are pasted into the mask; the video form keeps per-face colour models and
// mattes in up to 20 slots, so that the next frame starts from them.
//
// Every allocation goes through the memory handle given at creation. The extractor takes no lock
// and starts no thread: one caller at a time per handle. Images reach it in the matting format
// codes below, in the offscreen record's order; it refuses planar 4:2:2, and with
// kSkinExtractInvalid a record that lacks a plane its format needs or has a pitch narrower than a
// row.
#pragma once

#include "quarnel/types.h"

namespace quarnel {

// Opaque: made by QSE_Create.
struct SkinExtractor;

// The matting format codes that the offscreen record carries here.
inline constexpr uint32_t kMattingBgr = 16;
inline constexpr uint32_t kMattingYuv = 32;   // Packed Y, U, V.
inline constexpr uint32_t kMattingYuyv = 33;  // Packed Y0 U Y1 V.
inline constexpr uint32_t kMattingNv21 = 48;
inline constexpr uint32_t kMattingNv12 = 49;
inline constexpr uint32_t kMattingI420 = 50;
inline constexpr uint32_t kMattingNv16 = 64;  // Semi-planar 4:2:2, U first.
inline constexpr uint32_t kMattingI422 = 65;  // Refused by every call.

// The faces of a per-face call, caller-owned. Rolls (in degrees) and outlines may be null; an
// outline has 4, 16 or 95 points.
struct SkinFaceInfo {
  Rect* rects;
  int32_t* rolls;
  OutlineEntry* outlines;
  int32_t count;
};
QUARNEL_ASSERT_SIZE_32(SkinFaceInfo, 16);

// One face as matting receives it.
struct SkinOneFace {
  Rect rect;
  int32_t roll;  // Degrees.
  int32_t point_count;
  Point* points;
};
QUARNEL_ASSERT_SIZE_32(SkinOneFace, 28);

// What a worker needs to matte faces first..last; the call writes `result`.
struct DealFaceArgs {
  MemHandle memory;
  SkinExtractor* extractor;
  const SkinFaceInfo* faces;
  UtilityMask** masks;
  const Offscreen* reduced;
  int32_t first;
  int32_t last;
  int32_t result;
};
QUARNEL_ASSERT_SIZE_32(DealFaceArgs, 32);

inline constexpr int32_t kSkinExtractSlots = 20;

// The extractor's failures; it also gives kErrOutOfMemory.
inline constexpr int32_t kSkinExtractNoExtent = -4000;  // A face without extent.
inline constexpr int32_t kSkinExtractZeroScale = -4001;
inline constexpr int32_t kSkinExtractInvalid = -4002;  // A bad parameter or size.
inline constexpr int32_t kSkinExtractNull = -4003;
inline constexpr int32_t kSkinExtractUnsupportedFormat = -4004;
inline constexpr int32_t kSkinExtractNoFaces = -4005;
inline constexpr int32_t kSkinExtractGraphTooLarge = -4007;  // More than 81,920 nodes.
inline constexpr int32_t kSkinExtractTooManyFaces = -4008;   // Or a slot above 19.
inline constexpr int32_t kSkinExtractMaskMismatch = -4009;   // The mask does not fit the image.
inline constexpr int32_t kSkinExtractNoRects = -4010;
inline constexpr int32_t kSkinExtractMaskCopyMismatch = -202;

extern "C" {

// Creates an extractor that allocates from the memory handle. 0 or kErrOutOfMemory.
int32_t QSE_Create(MemHandle memory, SkinExtractor** extractor);
// Frees the extractor, its slots and the mask buffer that it made last. Null is ignored.
void QSE_Release(SkinExtractor* extractor);
// Empties one face slot; its previous matte stays. 0, kSkinExtractNull, kSkinExtractTooManyFaces.
int32_t QSE_ReleaseSlot(SkinExtractor* extractor, int32_t slot);
// Forgets every slot and every previous mask.
void QSE_Reset(SkinExtractor* extractor);
// The static version record.
const Version* QSE_GetVersion();

// Classifies every pixel of the image into the mask (whose size sets the reduction); the video
// form then blends with the previous frame's mask. 0 or a failure above.
//
// A mask without data is made by the call, here at most 262,144 pixels. The extractor records the
// buffer that it made last, which QSE_Release frees; one that a later call replaces is the
// caller's, to free with MMemFree on the extractor's memory handle (QSE_Video_SkinExtract frees
// the buffers it replaces itself).
int32_t QSE_Image_AllSkinExtract(SkinExtractor* extractor, const Offscreen* image,
                                 MattingMask* mask);
int32_t QSE_Video_AllSkinExtract(SkinExtractor* extractor, const Offscreen* image,
                                 MattingMask* mask);

// Mattes each face of a photo into the mask; reads nothing of earlier calls. kMattingNv21,
// kMattingYuyv, kMattingNv12, kMattingI420 or kMattingNv16. 0 or a failure above.
int32_t QSE_Image_SkinExtract(SkinExtractor* extractor, const Offscreen* image,
                              const SkinFaceInfo* faces, MattingMask* mask);
// Mattes up to 20 faces of a video frame into the mask, from the slots of earlier frames; no
// faces resets the extractor. 0 or a failure above.
int32_t QSE_Video_SkinExtract(SkinExtractor* extractor, const Offscreen* image,
                              const SkinFaceInfo* faces, MattingMask* mask);
// Mattes faces first..last (inclusive, in reduced-image coordinates) into masks[first..last],
// which the caller gives with their buffers and sizes, and updates those faces' slots. 0,
// kSkinExtractInvalid, kSkinExtractNull for a missing mask, or a failure above.
int32_t QSE_Video_SkinExtractFaces(MemHandle memory, SkinExtractor* extractor,
                                   const SkinFaceInfo* faces, const Offscreen* reduced,
                                   int32_t first, int32_t last, UtilityMask** masks);
// QSE_Video_SkinExtractFaces over a record, for a worker thread; returns and stores the result.
int32_t _DealFace_Thread(DealFaceArgs* args);

// The crop of a face rolled by the given degrees: widened towards the neck and the forehead, and
// clipped to the image. Within the tolerance of a right angle the crop stays axis-aligned.
// 0, or kSkinExtractInvalid for a null face or crop.
int32_t QSE_GetCropRect(const Rect* face, int32_t roll, int32_t width, int32_t height,
                        int32_t tolerance, Rect* crop);
// The reduction that brings a face of the given size to 45..65 pixels, the crop towards 20,000,
// and never finer than the minimum. 0, or kSkinExtractInvalid for a null crop or factor.
int32_t QSE_GetZoomScale(const Rect* crop, int32_t face_size, int32_t roll, float minimum,
                         float* factor);
// Cuts the crop out of the image, reduced by the factor, into a new packed image in out (a
// kMattingBgr, kMattingYuv or kMattingYuyv image keeps its format; the others become
// kMattingYuyv). The caller releases it. 0, kSkinExtractNull, kSkinExtractInvalid or
// kErrOutOfMemory.
int32_t QSE_CropZoomImage(MemHandle memory, const Offscreen* image, float factor, const Rect* crop,
                          Offscreen* out);
// Clamps the face's rectangle and points into a width x height image. 0, kSkinExtractNull for a
// null face, or kSkinExtractInvalid for a negative point count.
int32_t QSE_AdjustFaceRect(SkinOneFace* face, int32_t width, int32_t height);

}  // extern "C"
}  // namespace quarnel
