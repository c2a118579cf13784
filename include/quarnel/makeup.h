// The makeup engine: eye liner, eye shadow with sparkle and glitter, eye lash, blush, lipstick
// with gloss, and lip tattoos, painted onto one face of a photo.
//
// A context belongs to one face. It takes the image, the face's landmarks (16, 26 or 95 points)
// and the skin mask, and derives from the landmarks the key points of each feature: brows, eyes,
// cheeks and lips. Each feature paints through a template, a gray or colour image drawn for a
// standard face part with a few key points; the template is mapped onto the face by its key
// points (affine, spline, moving least squares or thin-plate spline) and blended into the image
// through a mask in the feature's colour and intensity. Curves and masks are built on demand and
// cached until the points they came from change.
//
// The engine works in place on the caller's pixels and allocates only through the memory handle
// given at creation. Templates, their key points and the blob they come from are referenced, not
// copied, and must outlive the context's use of them. One thread at a time per context; the
// engine takes no lock, starts no thread and writes no log. Images reach it as offscreen records
// in the makeup format codes below; the effects refuse what they cannot read, and a record that
// lacks a plane its format needs or has a pitch narrower than a row with kErrInvalidParam.
#pragma once

#include "quarnel/types.h"

namespace quarnel {

// Opaque: made by QFM_InitialEngine.
struct MakeupEngine;

// The makeup format codes of the offscreen records here. The gray codes hold one to four 8-bit
// planes, one per colour layer of a template.
inline constexpr uint32_t kMakeupGray = 0x11;
inline constexpr uint32_t kMakeupGray2 = 0x12;
inline constexpr uint32_t kMakeupGray3 = 0x13;
inline constexpr uint32_t kMakeupGray4 = 0x14;
inline constexpr uint32_t kMakeupYuyv = 0x23;
inline constexpr uint32_t kMakeupY1vy0u = 0x123;
inline constexpr uint32_t kMakeupNv12 = 0x223;
inline constexpr uint32_t kMakeupNv21 = 0x323;
inline constexpr uint32_t kMakeupI420 = 0x423;
inline constexpr uint32_t kMakeupI422 = 0x523;
inline constexpr uint32_t kMakeupY0y1uv = 0x623;
inline constexpr uint32_t kMakeupUyvy = 0x723;
inline constexpr uint32_t kMakeupYuv = 0x823;  // Packed Y, U, V 4:4:4.
inline constexpr uint32_t kMakeupY8u4v4 = 0x923;
inline constexpr uint32_t kMakeupNv16 = 0xA23;  // Semi-planar 4:2:2.
inline constexpr uint32_t kMakeupI444 = 0xB23;
inline constexpr uint32_t kMakeupBgr = 0x33;
inline constexpr uint32_t kMakeupRgb = 0x133;
inline constexpr uint32_t kMakeupRgb565 = 0x233;

// The makeup engine's own failures, beside kErrInvalidParam, kErrUnsupportedFormat,
// kErrSizeMismatch and kErrOutOfMemory.
inline constexpr int32_t kMakeupFailed = -1;  // A job's pool or the face mask is unusable.
inline constexpr int32_t kMakeupBadLipMode = -4;
inline constexpr int32_t kMakeupBadPointCount = -1202;
inline constexpr int32_t kMakeupNoPoints = -1203;  // The feature's key points are not set.
inline constexpr int32_t kMakeupTemplateFormat =
    -1502;  // A template of the wrong format for its use.
inline constexpr int32_t kMakeupNoEyeTemplate = -1504;
inline constexpr int32_t kMakeupBadTemplatePoints = -1505;  // Not three, on a lower or blush one.
inline constexpr int32_t kMakeupNoTemplate = -1506;
inline constexpr int32_t kMakeupBadColourCount = -1507;

// Lip key-point modes of QFM_SetLipKeyPts: 4 outer points; 4 outer and 2 inner; 7 and 7.
inline constexpr int32_t kMakeupLip4 = 1;
inline constexpr int32_t kMakeupLip6 = 2;
inline constexpr int32_t kMakeupLip14 = 3;

// Colour layers of the multi-colour setters.
inline constexpr int32_t kMakeupMaxColours = 4;

// A template: its image and its key points in template pixels, both the caller's.
struct MakeupModel {
  Offscreen image;
  Point* points;
  int32_t count;
};
QUARNEL_ASSERT_SIZE_32(MakeupModel, 52);

// Points handed in or out; a curve has the same form.
struct MakeupPoints {
  Point* points;
  int32_t count;
};
QUARNEL_ASSERT_SIZE_32(MakeupPoints, 8);

// An 8-bit mask over the rectangle of the image that it covers.
using MakeupAreaMask = AreaMask;

// Colours here are 0x00BBGGRR, intensities 0..100 (stored as given). A setter that takes a
// single value, and every switch, returns 0, or kErrInvalidParam for a null context. The area
// getters write the image rectangles that a feature's template covers: 0, kErrInvalidParam,
// kMakeupNoPoints, or the template's kMakeupNoTemplate, kMakeupBadTemplatePoints or
// kMakeupBadPointCount.

extern "C" {

// Creates a context with intensities of 50 (0 for lip smooth, lip line and tattoo) and one colour
// layer. 0, or kErrOutOfMemory with a null context.
int32_t QFM_InitialEngine(MemHandle memory, MakeupEngine** engine);
// Frees the context with every cached curve and mask. Null is ignored.
void QFM_UnInitialEngine(MakeupEngine* engine);
// Takes the image (its pixels stay the caller's) and drops the face mask. 0, kErrInvalidParam,
// kErrOutOfMemory.
int32_t QFM_SetInputImage(MakeupEngine* engine, const Offscreen* image);
// Copies a kMakeupGray skin mask as the face mask. 0, kErrInvalidParam (also for a pitch narrower
// than the width), kErrUnsupportedFormat (the old mask stays), kErrOutOfMemory.
int32_t QFM_SetFaceMask(MakeupEngine* engine, const Offscreen* mask);
// Copies the record with its format turned into the engine's own code; returns the destination.
Offscreen* QFM_TransToInteriorImgFmt(Offscreen* destination, const Offscreen* source);
// The static version record.
const Version* QFM_GetCommonVersion();
// Draws the rectangle's outline into the image, for diagnosis. 0, or kErrInvalidParam for a null
// image or rectangle.
int32_t QFM_DrawRect(const Offscreen* image, const Rect* rect, int32_t thickness, uint32_t colour);

// Parses a blob of templates in place into the context's slots; the blob must outlive them. A
// length of 0 or less does nothing. 0 or kErrInvalidParam.
int32_t QFM_SetModelData(MakeupEngine* engine, const uint8_t* blob, int32_t length);
// The template setters keep the record with its format turned into the engine's code. 0 or
// kErrInvalidParam; the lip setters also kMakeupNoPoints without lip points, and QFM_SetLipModel
// kMakeupBadPointCount in kMakeupLip14.
int32_t QFM_SetBlushModel(MakeupEngine* engine, const MakeupModel* model);
int32_t QFM_SetUpperEyeLashModel(MakeupEngine* engine, const MakeupModel* model);
int32_t QFM_SetLowerEyeLashModel(MakeupEngine* engine, const MakeupModel* model);
int32_t QFM_SetUpperEyeLineModel(MakeupEngine* engine, const MakeupModel* model);
int32_t QFM_SetLowerEyeLineModel(MakeupEngine* engine, const MakeupModel* model);
int32_t QFM_SetEyeShadowModel(MakeupEngine* engine, const MakeupModel* model);
int32_t QFM_SetEyeGlitterModel(MakeupEngine* engine, const MakeupModel* model);
int32_t QFM_SetEyeSparkleModel(MakeupEngine* engine, const MakeupModel* model);
int32_t QFM_SetLipModel(MakeupEngine* engine, const MakeupModel* model);
int32_t QFM_SetLipTattoosModel(MakeupEngine* engine, const MakeupModel* model);

// Takes the face's landmarks and derives the features' key points; drops what they change.
// 0, kErrInvalidParam, kMakeupBadPointCount for a count other than 16, 26 or 95.
int32_t QFM_SetInputFaceOutline(MakeupEngine* engine, const Point* points, int32_t count);
// Moves points 48 and 60 of a 95-point outline away from their eye's upper lid, across the line
// of its corners, by the squared corner distance / 4096; other counts are left alone. The context
// is not read. 0, or kErrInvalidParam for null points.
int32_t QFM_AutoTuneOutlinePts(MakeupEngine* engine, Point* points, int32_t count);
// Sets the lip key points of a lip mode. 0, kErrInvalidParam, kMakeupBadLipMode.
int32_t QFM_SetLipKeyPts(MakeupEngine* engine, const MakeupPoints* outer, const MakeupPoints* inner,
                         int32_t mode);
// Hands out the lip key points of a lip mode as copies in the context's own buffer, valid until
// the next call. 0, kErrInvalidParam, kMakeupBadLipMode.
int32_t QFM_GetLipKeyPts(MakeupEngine* engine, MakeupPoints* outer, MakeupPoints* inner,
                         int32_t mode);

// The getters fill views of the context's caches, valid until the points they came from change;
// the caller frees nothing. A null output is skipped. 0, kErrInvalidParam, kMakeupNoPoints, or
// the builder's failure.
int32_t QFM_GetEyebrowCurve(MakeupEngine* engine, MakeupPoints* left, MakeupPoints* right);
int32_t QFM_GetEyeCurve(MakeupEngine* engine, MakeupPoints* left, MakeupPoints* right);
int32_t QFM_GetEyeMask(MakeupEngine* engine, MakeupAreaMask* left, MakeupAreaMask* right);
int32_t QFM_GetCheekCurve(MakeupEngine* engine, MakeupPoints* curve);
// Also kMakeupBadLipMode in kMakeupLip4.
int32_t QFM_GetLipCurve(MakeupEngine* engine, MakeupPoints* outer, MakeupPoints* inner);
// The same curves in fixed point, coordinates times 0x8000.
int32_t QFM_GetFloatLipCurve(MakeupEngine* engine, MakeupPoints* outer, MakeupPoints* inner);
int32_t QFM_GetLipMask(MakeupEngine* engine, MakeupAreaMask* mask);
int32_t QFM_GetMouthMask(MakeupEngine* engine, MakeupAreaMask* mask);
// Darkens a band along each upper lid towards the band's darkest luma: an eye line drawn from
// the image itself. 0, kErrInvalidParam or the first failure.
int32_t QFM_AutoEyeLineFix(MakeupEngine* engine, const Offscreen* image);

// Blush: a template of kMakeupGray layers, one per colour, or a kMakeupBgr one.
int32_t QFM_SetBlushIntensity(MakeupEngine* engine, int32_t intensity);  // All layers.
// Copy up to kMakeupMaxColours values and set the layer count. 0, kErrInvalidParam,
// kMakeupBadColourCount.
int32_t QFM_SetBlushMultiColor(MakeupEngine* engine, const uint32_t* colours, int32_t count);
int32_t QFM_SetBlushMultiIntensity(MakeupEngine* engine, const int32_t* intensities, int32_t count);
// Paints both cheeks; nothing when every intensity is below 1. 0, kErrInvalidParam,
// kMakeupBadColourCount, kMakeupNoTemplate, kMakeupBadPointCount, kMakeupTemplateFormat,
// kErrUnsupportedFormat, kMakeupFailed, kErrOutOfMemory.
int32_t QFM_Blush(MakeupEngine* engine, const Offscreen* image);
// The image rectangles that the blush covers on each cheek.
int32_t QFM_GetBlushArea(MakeupEngine* engine, Rect* left, Rect* right);

// Eye liner: upper and, when enabled, lower, each from a three-point gray template.
int32_t QFM_SetEyeLineIntensity(MakeupEngine* engine, int32_t intensity);
int32_t QFM_SetEyeLineColor(MakeupEngine* engine, uint32_t colour);
int32_t QFM_EnableLowerEyeLine(MakeupEngine* engine, int32_t on);
// 0 (also below intensity 1), kErrInvalidParam, kMakeupNoPoints, or a template's failure.
int32_t QFM_EyeLine(MakeupEngine* engine, const Offscreen* image);
int32_t QFM_GetEyeLineArea(MakeupEngine* engine, Rect* left, Rect* right);

// Eye lash: as the eye liner.
int32_t QFM_SetLashIntensity(MakeupEngine* engine, int32_t intensity);
int32_t QFM_SetEyeLashColor(MakeupEngine* engine, uint32_t colour);
int32_t QFM_EnableLowerEyeLash(MakeupEngine* engine, int32_t on);
int32_t QFM_EyeLash(MakeupEngine* engine, const Offscreen* image);
int32_t QFM_GetEyeLashArea(MakeupEngine* engine, Rect* left, Rect* right);

// Eye shadow in up to four layers, then sparkle and glitter, through the eye masks.
int32_t QFM_SetEyeShadowIntensity(MakeupEngine* engine, int32_t intensity);  // All layers.
// As the blush's multi setters; each sets the layer count.
int32_t QFM_SetEyeShadowMultiIntensity(MakeupEngine* engine, const int32_t* intensities,
                                       int32_t count);
int32_t QFM_SetEyeShadowMultiColor(MakeupEngine* engine, const uint32_t* colours, int32_t count);
int32_t QFM_SetEyeSparkleMultiIntensity(MakeupEngine* engine, const int32_t* intensities,
                                        int32_t count);
int32_t QFM_SetEyeGlitterIntensity(MakeupEngine* engine, int32_t intensity);
// 0, kErrInvalidParam, kMakeupNoPoints, kMakeupNoTemplate, kMakeupTemplateFormat,
// kMakeupBadPointCount, kErrUnsupportedFormat, kErrSizeMismatch, kErrOutOfMemory, kMakeupFailed.
int32_t QFM_EyeShadow(MakeupEngine* engine, const Offscreen* image);
int32_t QFM_GetEyeShadowArea(MakeupEngine* engine, Rect* left, Rect* right);

// Lips. The smooth intensity only gates QFM_LipStick; the lip line is stored and not drawn.
int32_t QFM_SetLipStickIntensity(MakeupEngine* engine, int32_t intensity);
int32_t QFM_SetLipGlossIntensity(MakeupEngine* engine, int32_t intensity);
int32_t QFM_SetLipSmoothIntensity(MakeupEngine* engine, int32_t intensity);
int32_t QFM_SetLipLineIntensity(MakeupEngine* engine, int32_t intensity);
int32_t QFM_SetLipTattoosIntensity(MakeupEngine* engine, int32_t intensity);
int32_t QFM_SetLipStickColor(MakeupEngine* engine, uint32_t colour);
int32_t QFM_SetLipLineColor(MakeupEngine* engine, uint32_t colour);
// Switches the hue-adaptive lip mask; a change drops the cached one.
int32_t QFM_EnableAdaptiveLipMask(MakeupEngine* engine, int32_t on);
// Replaces the cached lip mask by a copy of the caller's. 0, kErrInvalidParam, kErrOutOfMemory.
int32_t QFM_SetLipMask(MakeupEngine* engine, const MakeupAreaMask* mask);
int32_t QFM_GetLipArea(MakeupEngine* engine, Rect* area);
// Gloss, then colour, through the lip mask; nothing when stick, gloss and smooth intensities are
// all below 1. 0, kErrInvalidParam, kMakeupNoPoints, or the lip mask's failure.
int32_t QFM_LipStick(MakeupEngine* engine, const Offscreen* image);
// The tattoo template mapped onto the lip points through the lip mask. 0, kErrInvalidParam,
// kMakeupNoPoints, kMakeupNoTemplate, kMakeupBadPointCount, kMakeupTemplateFormat,
// kMakeupBadLipMode, kErrOutOfMemory.
int32_t QFM_LipTattoos(MakeupEngine* engine, const Offscreen* image);

}  // extern "C"
}  // namespace quarnel
