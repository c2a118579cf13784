// Masks: 8-bit maps of skin, features and labels, and the rectangles that bound them.
//
// Three records exist. The skin engine and the matting library share Mask, whose valid rectangle
// is the part that fills, set operations and range searches work on; the makeup engine has the
// smaller MakeupMask and the AreaMask, which covers exactly its rectangle of an image. Pitches are
// the width rounded up to 4, and only the first width bytes of a row belong to the mask. Nothing
// here checks rectangles, seeds or window sizes against the mask: callers keep them inside.
#pragma once

#include <algorithm>

#include "base/buffer.h"
#include "base/image/formats.h"
#include "base/memory/memory_names.h"
#include "base/plane.h"

namespace quarnel {

// The records are the public ones of quarnel/types.h. Right and bottom of `valid` are exclusive;
// pixel (x, y) of an area mask's image lies at data + (y - rect.top) * pitch + (x - rect.left).
using Mask = UtilityMask;
using MakeupMask = MattingMask;

inline ByteView view_of(const Mask& mask) {
  return {mask.data, mask.width, mask.height, mask.pitch};
}
inline ByteView view_of(const MakeupMask& mask) {
  return {mask.data, mask.width, mask.height, mask.pitch};
}
inline ByteView view_of(const AreaMask& mask) {
  return {mask.data, mask.rect.width(), mask.rect.height(), mask.pitch};
}

// A pixel matches when the test gives non-zero or, without one, when it equals the key.
using PixelTest = int32_t (*)(int32_t pixel, int32_t key);
// The new value of a matching pixel: the skin copy's callback sees the value it was given, the
// makeup copy's only the pixel. Only the low byte is stored.
using PixelValue = int32_t (*)(int32_t pixel, int32_t value);
using MakeupPixelValue = int32_t (*)(int32_t pixel);

// The picks of an erosion and a dilation.
inline uint8_t min_u8(uint8_t a, uint8_t b) { return std::min(a, b); }
inline uint8_t max_u8(uint8_t a, uint8_t b) { return std::max(a, b); }

// The bodies that the copies share, with their differences as parameters.
enum class NoneDiffer { kEmptyAtLeftPlusOne, kAsScanned };
// In the plane's coordinates; kAsScanned gives {width, height, 1, height} when no pixel differs.
Rect box_of_pixels_unlike(ConstByteView plane, uint8_t value, NoneDiffer none);
int32_t copy_mask(const Mask& source, Mask& destination, int32_t size_mismatch);
// Gives the mask uninitialised rows for its size at the pitch of its width and records the size;
// out of memory for a negative size or rows that cannot be had, with data null and the rest left.
template <typename AnyMask>
[[nodiscard]] int32_t allocate_mask(MemHandle memory, AnyMask& mask, int32_t width,
                                    int32_t height) {
  const int32_t pitch = qnvJMemLength(width);
  mask.data = width < 0 || height < 0
                  ? nullptr
                  : Buffer<uint8_t>::allocate(memory, int64_t{pitch} * height).release();
  if (!mask.data) return kErrOutOfMemory;
  mask.pitch = pitch;
  mask.width = width;
  mask.height = height;
  return kOk;
}
Rect valid_rect(const Mask& mask, int32_t value, NoneDiffer none);

extern "C" {

// Rectangles. Each returns the one it wrote, which may be an input.
Rect* PL31RectTrim(Rect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
Rect* qfmRectTrim(Rect* out, const Rect* rect, int32_t left, int32_t top, int32_t right,
                  int32_t bottom);
Rect* PL31RectUnion(Rect* out, const Rect* a, const Rect* b);
Rect* PL31RectIntersect(Rect* out, const Rect* a, const Rect* b);
Rect* qfmRectSet(Rect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
decltype(PL31RectUnion) qfvideomskd_RectUnion, qfmRectUnion;
decltype(PL31RectIntersect) qfvideomskd_RectIntersect, qfmRectIntersect;
decltype(PL31RectTrim) qfvideomskd_RectTrim;

// The pixels are not cleared and the valid rectangle is empty. On failure only data is written.
int32_t PL31MaskCreate(MemHandle memory, Mask* mask, int32_t width, int32_t height);
void PL31MaskRelease(MemHandle memory, Mask* mask);
void PL31MaskSet(const Mask* mask, int32_t value);
// Pixels and valid rectangle; nothing when both share their data. kErrSizeMismatch (the matting
// copy -202) for different sizes.
int32_t PL31MaskCpy(const Mask* source, Mask* destination);
void PL31Mask2Img(const Mask* mask, SkinImage* image);
// The box of the non-zero pixels, but a right or bottom edge at the mask's edge is pulled in by
// one: spot retouching relies on that.
void PL31MaskRange(Mask* mask);
// The box of the whole mask's pixels that differ from the value, moved by the valid rectangle's
// corner.
Rect* PL31MaskValidRect(Rect* out, const Mask* mask, int32_t value);
// (last + 1) << 16 | first of the bytes not below the threshold, or the length without one.
int32_t PL31MaskLineRange(const uint8_t* row, int32_t length, int32_t threshold);
// Mean row, then mean column, of the pixels not below the threshold.
void qfvideomskd_MaskCenter(int32_t* centre, const Mask* mask, int32_t threshold);
int32_t PL31MaskZoomOut(const Mask* source, Mask* destination);
int32_t qfvideomskd_MaskOffset(MemHandle memory, Mask* mask, int32_t dx, int32_t dy);
void PL31MaskIntersect(const Mask* a, const Mask* b, Mask* destination);
void PL31MaskUnion(const Mask* a, const Mask* b, Mask* destination);
void PL31MaskSub(const Mask* a, const Mask* b, Mask* destination);
// Square windows of 2 * (size / 2) + 1; pixels nearer the border keep the source. In place, the
// work goes through a temporary; when it cannot be had the mask is left as it was, and
// erode_mask and dilate_mask answer kErrOutOfMemory.
void PL31MaskErode(MemHandle memory, const Mask* source, Mask* destination, int32_t size);
void PL31MaskDilate(MemHandle memory, const Mask* source, Mask* destination, int32_t size);
[[nodiscard]] int32_t erode_mask(MemHandle memory, const Mask& source, Mask& destination,
                                 int32_t size);
[[nodiscard]] int32_t dilate_mask(MemHandle memory, const Mask& source, Mask& destination,
                                  int32_t size);
int32_t PL31MaskErod_Cross(MemHandle memory, const Mask* source, Mask* destination, int32_t radius);

decltype(PL31MaskCreate) qfvideomskd_MaskCreate;
decltype(PL31MaskRelease) qfvideomskd_MaskRelease;
decltype(PL31MaskSet) qfvideomskd_MaskSet;
decltype(PL31MaskCpy) qfvideomskd_MaskCpy;
decltype(PL31MaskRange) qfvideomskd_MaskRange;
decltype(PL31MaskValidRect) qfvideomskd_MaskValidRect;
decltype(PL31MaskLineRange) qfvideomskd_MaskLineRange;
decltype(PL31MaskZoomOut) qfvideomskd_MaskZoomOut;
decltype(PL31MaskIntersect) qfvideomskd_MaskIntersect;
decltype(PL31MaskUnion) qfvideomskd_MaskUnion;
decltype(PL31MaskSub) qfvideomskd_MaskSub;
decltype(PL31MaskErode) qfvideomskd_MaskErode;
decltype(PL31MaskDilate) qfvideomskd_MaskDilate;
decltype(PL31MaskErod_Cross) qfvideomskd_MaskErod_Cross;

int32_t qfmMaskCreate(MemHandle memory, MakeupMask* mask, int32_t width, int32_t height);
void qfmMaskRelease(MemHandle memory, MakeupMask* mask);
void qfmMaskSet(const MakeupMask* mask, int32_t value);
// kErrUnknown for different sizes.
int32_t qfmMaskCpy(const MakeupMask* source, const MakeupMask* destination);
void qfmMask2Img(const MakeupMask* mask, Offscreen* image);
void qfmImg2Mask(const Offscreen* image, MakeupMask* mask);
Rect* qfmMaskValid(Rect* out, const MakeupMask* mask, int32_t value);
// Windows of 2 * radius + 1 clipped at the border, so every pixel takes part.
int32_t qfmMaskErode(MemHandle memory, const MakeupMask* source, const MakeupMask* destination,
                     int32_t radius);
int32_t qfmMaskDilate(MemHandle memory, const MakeupMask* source, const MakeupMask* destination,
                      int32_t radius);
// Lowers the pixels near the edges of the non-zero runs by `step` for each pixel of distance, over
// `length` pixels, along rows and then columns.
int32_t qfmSmoothEdge_U8(MemHandle memory, uint8_t* data, int32_t pitch, int32_t width,
                         int32_t height, int32_t step, int32_t length);

int32_t qfmAreaMaskCreate(MemHandle memory, AreaMask* mask, const Rect* area);
void qfmAreaMaskRelease(MemHandle memory, AreaMask* mask);
// Every byte up to the pitch.
void qfmAreaMaskSet(const AreaMask* mask, int32_t value);
MakeupMask* qfmAreaMask2Mask(MakeupMask* out, const AreaMask* mask);
// A view of the part inside the rectangle.
AreaMask* qfmAreaMaskTrim(AreaMask* out, const AreaMask* mask, const Rect* rect);
void qfmAreaMaskCpy(const AreaMask* source, const AreaMask* destination);
// In image coordinates. Matching nothing gives the 1 x 1 box at the area's corner.
Rect* qfmAreaMaskValid(Rect* out, const AreaMask* mask, PixelTest test, int32_t key);
// Moves left and top only, as the data does not move.
AreaMask* qfmAreaMaskOffset(AreaMask* out, const AreaMask* mask, int32_t dx, int32_t dy);

}  // extern "C"
}  // namespace quarnel
