// Teeth whitening, eye brightening and de-pouch: the per-face steps below their QPL_ entries.
#pragma once

#include <cstdint>

#include "base/mask/fill.h"
#include "quarnel/skin.h"

namespace quarnel {

// One k-means sample. The three coordinates weigh equally in the squared distance, so the scale of
// z decides its pull against position. Tooth clustering stores column and row in x and y, and the
// squared top-hat, up to 65025, in z.
struct KMeansPoint {
  int32_t x;
  int32_t y;
  int32_t z;
};

extern "C" {

// Teeth.
int32_t PL31TW_ToothMask(MemHandle memory, const SkinImage* source, const Rect* face, int32_t roll,
                         void* reserved, const Point* mouth, int32_t count, Mask* tooth);
// Changes both arguments: rect is rounded first, then image becomes a view of that area. Later
// coordinates must be taken relative to the rounded rect. If the offset fails, rect is already
// rounded while the image keeps its old width and height.
int32_t PL31TW_CropImage(SkinImage* image, Rect* rect);
// Answers a power of two that divides both sides; it stays 1 until the area passes 32768 pixels.
int32_t PL31TW_GetReduceScale(int32_t width, int32_t height);
// points and labels hold count entries, counts holds clusters entries. Labels are bytes and the
// work tables have 256 places, so clusters must not exceed 256. With at least two points and two
// clusters, start labels are made inside from a fixed seed, so equal input gives equal output.
int32_t _KMeans_Opti(MemHandle memory, const KMeansPoint* points, int32_t count, void* reserved,
                     int32_t clusters, uint8_t* labels, int32_t iterations, int32_t epsilon,
                     int32_t* counts);
// The caller keeps the state and feeds each answer back in. A state of 0 stays 0, so a sequence
// must start elsewhere; 1 gives 48271.
int32_t _Random(int32_t x);
// The mask may be several times smaller than face, as PL31TW_ToothMask works on a reduced crop.
// Teeth whitening calls this after that function succeeded and left a mask with data.
int32_t PL31TW_ToothWhite(const SkinImage* destination, const Rect* face, const Mask* tooth,
                          int32_t level);
// Teeth whitening passes a null mouth with count 0 when it has no corners, and goes on from
// out->valid: an empty rectangle there ends the search with a cleared tooth mask.
int32_t PL31TW_GetMouthMask(MemHandle memory, const SkinImage* hue, const Mask* face_mask,
                            int32_t roll_code, const Point* mouth, int32_t count, Mask* out);
int32_t PL31TW_GrowFromSeed(const ByteView* hue, Point seed, Mask* grid, Point16* stack,
                            int32_t stack_bytes);
// The seedings always answer kOk.
int32_t PL31TW_SeedAlongLine(const ByteView* hue, const uint8_t* face_line, int32_t length,
                             int32_t fixed, int32_t step, int32_t by_rows, Point16* stack,
                             int32_t stack_bytes, Mask* grid);
int32_t PL31TW_SeedFromLineEnds(const ByteView* hue, const uint8_t* face_mask, int32_t pitch,
                                int32_t width, int32_t height, int32_t by_rows, Point16* stack,
                                int32_t stack_bytes, Mask* grid);

// Eyes.
int32_t PL31EyeShining(MemHandle memory, const SkinImage* source, const Rect* face,
                       int32_t orientation, const Point* centres, int32_t level,
                       SkinImage* destination);
int32_t PL31_GetReduceRatio(const Rect* rect, int32_t limit);
int32_t PL31SetEyeRect(MemHandle memory, const SkinImage* image, const Rect* face,
                       int32_t orientation, const Point* centres, Rect* left, Rect* right);
int32_t PL31SetRectOnImg(SkinImage* image, const Rect* rect);
int32_t PL31EyeTuningByMask(MemHandle memory, SkinImage* view, int32_t level, const Mask* eye,
                            int32_t ratio);
int32_t PL31SetRtEyeByOutline(const Rect* face, const Point* points, Rect* left, Rect* right);
int32_t PL31DoubleEyeMask(MemHandle memory, const SkinImage* source, const Rect* face,
                          int32_t orientation, int32_t ratio, const Rect* left, const Rect* right,
                          Mask* left_mask, Mask* right_mask);
int32_t PL31EM_BuildEyeMask(MemHandle memory, const SkinImage* reduced, const Mask* skin,
                            const Rect* eye, Mask* mask, int32_t ratio);
// Always answers kOk; the count says what was reached.
int32_t PL31EM_FillFromSeed(uint8_t* mask, int32_t pitch, int32_t width, int32_t height, Point seed,
                            Point* list, int32_t capacity, int32_t* count, Point* centroid);
void PL31EM_ClearBorderStrips(Mask* mask);

// De-pouch.
int32_t PL31PouchWiper(MemHandle memory, SkinImage* destination, const Point* corners,
                       int32_t level);
int32_t PL31DP_WipeEye(MemHandle memory, SkinImage* image, int32_t level, const Rect* work,
                       const Point* pouch, int32_t left_eye);
Rect* PL31DP_WorkRect(Rect* out, const Point* pouch, int32_t width, int32_t height, int32_t margin);
void _SetMaskByThreePts_Arm(const Mask* templ, const Point* template_points,
                            const Point* destination_points, Mask* out);
int32_t _RegionFill_U8(MemHandle memory, uint8_t* data, int32_t width, int32_t height,
                       int32_t pitch, int32_t level, const Mask* weight, int32_t luma);
int32_t PL31DP_DropSmallSpots(MemHandle memory, Mask* mask);
void PL31DP_DampBand(int8_t* band, int32_t pitch, int32_t level, const Mask* weight,
                     const Mask* selection);

}  // extern "C"
}  // namespace quarnel
