// The skin engine: skin mask, softening, skin colour, shine removal and spot retouching.
//
// One context holds the image and faces of the last reset, a cached 8-bit skin mask at the image
// size divided by a power of two (no more than 32,768 mask pixels), the feature levels and
// colours, and a pool of four worker threads. The mask is built once per reset, from the skin
// extractor or from a colour model of the faces, and every effect reads it. The effects work on
// the caller's pixels, in place when source and destination are the same image; the softening
// filter is a non-local block filter over a Laplacian block pyramid cut into strips, one strip
// per worker.
//
// A context serves one caller thread at a time. The engine does nothing to an image whose format
// it cannot read (kErrUnsupportedFormat) and never resizes: source and destination must agree
// (kErrSizeMismatch). A record that lacks a plane its format needs, or has a pitch narrower than a
// row, is refused with kErrInvalidParam before a pixel is read. Landmark-driven retouching takes
// faces of 95 or 16 points, and also 4 for the teeth and 24 for de-pouch; it refuses other counts.
//
// Images here carry the skin format enum below; the engine turns it into its own code on entry.
#pragma once

#include "quarnel/types.h"

namespace quarnel {

// Opaque: made by QPL_Init.
struct SkinEngine;

// The skin format enum of SkinImage::format.
inline constexpr uint32_t kSkinFormatGray = 0;
inline constexpr uint32_t kSkinFormatY1vy0u = 1;  // Packed 4:2:2 Y1 V Y0 U.
inline constexpr uint32_t kSkinFormatYuyv = 2;    // Packed 4:2:2 Y0 U Y1 V.
inline constexpr uint32_t kSkinFormatNv12 = 3;
inline constexpr uint32_t kSkinFormatNv21 = 4;
inline constexpr uint32_t kSkinFormatI420 = 5;
inline constexpr uint32_t kSkinFormatI422 = 6;
inline constexpr uint32_t kSkinFormatY0y1uv = 7;  // Packed 4:2:2 Y0 Y1 U V.
inline constexpr uint32_t kSkinFormatUyvy = 8;
inline constexpr uint32_t kSkinFormatNv16 = 9;  // Semi-planar 4:2:2.
inline constexpr uint32_t kSkinFormatI444 = 10;
inline constexpr uint32_t kSkinFormatUntranslated = 11;  // Passed on as it is.
inline constexpr uint32_t kSkinFormatYuv = 12;           // Packed Y, U, V 4:4:4.
inline constexpr uint32_t kSkinFormatY8u4v4 = 13;
inline constexpr uint32_t kSkinFormatBgr = 14;
inline constexpr uint32_t kSkinFormatRgb = 15;

// QPL_Init flags.
inline constexpr uint32_t kSkinWholeImage = 0x10;       // One context for all faces; no neck fade.
inline constexpr uint32_t kSkinOwnExtractor = 0x10000;  // A skin extractor for the context's life.
inline constexpr uint32_t kSkinMaskFromExtractor = 0x100000;

// The softening model: the low four bits pick the filter variants per pyramid level, and any of
// bits 8 to 11 softens the chroma as well as the luma.
inline constexpr int32_t kSkinSoftenModelDefault = 0x103;

// The skin engine's own failures, beside the shared kErr codes.
inline constexpr int32_t kSkinFailed = -1;
inline constexpr int32_t kSkinCentreOutsideFace = -3;
inline constexpr int32_t kSkinNullDestination = -100;  // Deblemish only.
inline constexpr int32_t kSkinEyeNotFound = -904;
inline constexpr int32_t kSkinNoFaces = -905;
inline constexpr int32_t kSkinNoSkin = -1001;
inline constexpr int32_t kSkinMaskTooCoarse = -1003;  // A mask scale below 1 or an empty face.
inline constexpr int32_t kSkinShapeOutside = -701;
inline constexpr int32_t kSkinNoLandmarks = -1301;
inline constexpr int32_t kSkinUnsupportedLandmarks = -1302;

// The faces of a reset, caller-owned; the context copies them. Rolls (degrees) and outlines may
// be null.
struct SkinFaces {
  Rect* rects;
  int32_t* rolls;
  OutlineEntry* outlines;
  int32_t count;
  void* extra;  // Stored, never read.
};
QUARNEL_ASSERT_SIZE_32(SkinFaces, 20);

// A skin mask handed out or in: 8-bit, format 0.
struct SkinMask {
  int32_t width;
  int32_t height;
  uint32_t format;
  int32_t pitch;
  uint8_t* data;
};
QUARNEL_ASSERT_SIZE_32(SkinMask, 20);

extern "C" {

// Creates a context and starts its workers. kErrOutOfMemory leaves the context null; a failure
// of the extractor or the pool still hands the context out, for QPL_UnInit.
int32_t QPL_Init(MemHandle memory, uint32_t flags, SkinEngine** engine);
// Stops the workers and frees the context with all it holds. Null is ignored.
void QPL_UnInit(SkinEngine* engine);
// Takes the image (its pixels stay the caller's) and copies the faces; drops the cached mask.
// 0, kErrInvalidParam, kErrOutOfMemory (the context is then left without faces).
int32_t QPL_ResetFacesInImage(SkinEngine* engine, const SkinImage* image, const SkinFaces* faces);
// Adopts the caller's mask, copying it unless it is the context's own buffer, which may only
// shrink; the mask scale becomes the image width over the mask width. Null does nothing. A mask
// without data, of width 0, wider than the image or with a pitch narrower than its width is
// refused. 0, kErrInvalidParam, kErrOutOfMemory.
int32_t QPL_SkinMaskSet(SkinEngine* engine, const SkinMask* mask);
// Gives the cached mask, building it first from the image (null: the image of the last reset).
// The mask stays the context's until the next reset. A non-null extra is stored. 0,
// kErrInvalidParam, kSkinNoFaces, kErrOutOfMemory or the failure of the mask's source, after
// which no mask is kept (the record gets its size and null data) and the next call builds again.
int32_t QPL_SkinMaskDetect(SkinEngine* engine, void* extra, const SkinImage* image, SkinMask* mask);
// 0 makes the effects run on the caller's thread alone. 0, kErrInvalidParam.
int32_t QPL_EnableMultiThread(SkinEngine* engine, int32_t on);
// Does nothing.
void QPL_SaveSkinMask(SkinEngine* engine);
// Copies the record with its format turned into the engine's own code; returns the destination.
SkinImage* QPL_TransToInteriorImgFmt(SkinImage* destination, const SkinImage* source);
// The engine's and the skin extractor's static version records.
const Version* QPL_GetPellaniVersion();
const Version* QPL_GetSkinMaskVersion();

// Image helpers over the skin format enum. A pixel word holds Y or R in bits 16 to 23, then the
// two chroma or the G and B bytes. A pixel outside the image, or of an image without pixels, is
// neither written nor read (it reads 0).
void QPL_SetPixel(const SkinImage* image, int32_t x, int32_t y, uint32_t pixel);
uint32_t QPL_GetPixel(const SkinImage* image, int32_t x, int32_t y);
// A view of the image from (x, y) on; returns out.
SkinImage* QPL_ImgOffSet(SkinImage* out, const SkinImage* image, int32_t x, int32_t y);
// Copies pixels between images of one format and size. 0, kErrUnsupportedFormat, kSkinFailed.
int32_t QPL_Cpy(const SkinImage* source, SkinImage* destination);
// Converts pixels between two formats of one size. 0; kErrInvalidParam for a null record;
// kErrUnsupportedFormat, with nothing written, for a pair that it cannot convert.
int32_t QPL_ImgFmtTrans(const SkinImage* source, SkinImage* destination);
// Frees pixels made by QPL_ImgCreate; the record is left as it is.
void QPL_ImgRelease(MemHandle memory, SkinImage* image);
// Allocates a single-buffer image. 0, kErrUnsupportedFormat, kErrOutOfMemory.
int32_t QPL_ImgCreate(MemHandle memory, SkinImage* image, int32_t width, int32_t height,
                      uint32_t format);

// Softening. The level setters store as given and return the previous value, or
// kErrInvalidParam for a null context.
int32_t QPL_SetSoftenLevel(SkinEngine* engine, int32_t level);  // 0..100, default 50.
int32_t QPL_SetSkinWhiteLevel(SkinEngine* engine, int32_t level);
int32_t QPL_SetSoftenModel(SkinEngine* engine, int32_t model);
// Returns 0.
int32_t QPL_SetSkinBlackLevel(SkinEngine* engine, int32_t level);
// Cleans the skin through the mask with the stored level and model, brightening by the white
// level. 0, kErrInvalidParam, kErrSizeMismatch, kErrUnsupportedFormat, kErrOutOfMemory.
int32_t QPL_SkinSoften(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                       void* reserved);

// Shine removal: level and area 0..100, default 50. 0, kErrInvalidParam.
int32_t QPL_SetAntishineLevel(SkinEngine* engine, int32_t level);
int32_t QPL_SetAntishineArea(SkinEngine* engine, int32_t area);
// Copies the source, then takes the specular shine off every face. As QPL_SkinSoften, or
// kSkinMaskTooCoarse.
int32_t QPL_Antishine(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                      void* reserved);

// The skin-colour family. Each setter stores without clamping and returns 0, or kErrInvalidParam
// for a null context; -1 keeps a value where said.
int32_t QPL_SetSkinComplexionLevel(SkinEngine* engine, int32_t level, int32_t foundation_level);
int32_t QPL_SetSkinRuddyLevel(SkinEngine* engine, int32_t level);  // Negative keeps it.
int32_t QPL_SetSkinComplexionColor(SkinEngine* engine, uint32_t rgb);
int32_t QPL_SetSkinMendLevel(SkinEngine* engine, int32_t level);
int32_t QPL_SetReflectorLevel(SkinEngine* engine, int32_t level);
int32_t QPL_SetSkinBronzerLevel(SkinEngine* engine, int32_t level);
int32_t QPL_SetSkinToneColor(SkinEngine* engine, uint32_t rgb);
int32_t QPL_SetSkinToneLevel(SkinEngine* engine, int32_t bright_level, int32_t colour_level);
// Brightening with ruddiness over the whole photo, then bronzer, foundation and tone over the skin
// mask, in place: source and destination must be one record (kErrInvalidParam otherwise). Results
// as QPL_SkinSoften.
int32_t QPL_SkinComplexion(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                           void* reserved);
// Evens out the skin under the mask; packed Y0 U Y1 V only, other layouts stay as they are. In
// place, as QPL_SkinComplexion.
int32_t QPL_SkinMend(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                     void* reserved);
// Lights the skin under the mask from the front; as QPL_SkinMend.
int32_t QPL_ReflectorEffect(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                            void* reserved);

// Spot retouching, face by face from the landmarks. Setters: 0, or kErrInvalidParam.
int32_t QPL_SetTeethWhiteningLevel(SkinEngine* engine, int32_t level);  // Default 50.
int32_t QPL_SetDepouchLevel(SkinEngine* engine, int32_t level);         // Default 100.
int32_t QPL_SetEyeBrightLevel(SkinEngine* engine, int32_t level);       // Default 50.
// Whitens the teeth inside the mouth points. As QPL_SkinSoften, or kSkinNoLandmarks,
// kSkinUnsupportedLandmarks, kSkinFailed.
int32_t QPL_Teeth_Whitening(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                            void* reserved);
// Copies the source, then lifts the pouches under the eyes from the eye corners. As
// QPL_Teeth_Whitening.
int32_t QPL_DePouch(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                    void* reserved, void* reserved2);
// Brightens the detail of the eyes in luma. Faces without 95 or 16 points are skipped. As
// QPL_Teeth_Whitening, or kSkinCentreOutsideFace.
int32_t QPL_Eye_Brightening(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                            void* reserved);
// Finds blemishes in the skin and fills them by seamless clone. kErrUnsupportedFormat for a null
// context, kSkinNullDestination, kErrInvalidParam for a null source, kErrSizeMismatch,
// kErrUnsupportedFormat, kSkinNoLandmarks, kSkinUnsupportedLandmarks, kSkinShapeOutside,
// kErrOutOfMemory.
int32_t QPL_Deblemish(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                      void* reserved, void* reserved2);

}  // extern "C"
}  // namespace quarnel
