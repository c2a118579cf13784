// The matting library's and the makeup engine's names for the shared mask and rectangle calls.
#include "base/mask/mask.h"

namespace quarnel {
namespace {

// The matting library reports a size mismatch in its own range.
constexpr int32_t kErrMattingSizeMismatch = -202;

}  // namespace

// Like the other plain forwarders here, this adds no check of its own: argument rules, edge cases
// and the returned pointer are those of the PL31 call in its body.
Rect* qfvideomskd_RectTrim(Rect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return PL31RectTrim(rect, left, top, right, bottom);
}
Rect* qfvideomskd_RectUnion(Rect* out, const Rect* a, const Rect* b) {
  return PL31RectUnion(out, a, b);
}
// Shares its target with the matting name above, so a change to PL31RectUnion reaches both callers
// at once.
Rect* qfmRectUnion(Rect* out, const Rect* a, const Rect* b) { return PL31RectUnion(out, a, b); }
Rect* qfvideomskd_RectIntersect(Rect* out, const Rect* a, const Rect* b) {
  return PL31RectIntersect(out, a, b);
}
Rect* qfmRectIntersect(Rect* out, const Rect* a, const Rect* b) {
  return PL31RectIntersect(out, a, b);
}

int32_t qfvideomskd_MaskCreate(MemHandle memory, Mask* mask, int32_t width, int32_t height) {
  return PL31MaskCreate(memory, mask, width, height);
}
void qfvideomskd_MaskRelease(MemHandle memory, Mask* mask) { PL31MaskRelease(memory, mask); }
void qfvideomskd_MaskSet(const Mask* mask, int32_t value) { PL31MaskSet(mask, value); }
// Calls copy_mask directly because the mismatch code is an argument there: a caller of this name
// gets -202 when the sizes differ. Both pointers are dereferenced here, so neither may be null.
int32_t qfvideomskd_MaskCpy(const Mask* source, Mask* destination) {
  return copy_mask(*source, *destination, kErrMattingSizeMismatch);
}
void qfvideomskd_MaskRange(Mask* mask) { PL31MaskRange(mask); }
// Goes to valid_rect itself in order to choose kAsScanned, the answer for a mask where nothing
// differs from the value. The rectangle is stored through out before out is returned, so out must
// point to a real Rect.
Rect* qfvideomskd_MaskValidRect(Rect* out, const Mask* mask, int32_t value) {
  *out = valid_rect(*mask, value, NoneDiffer::kAsScanned);
  return out;
}
int32_t qfvideomskd_MaskLineRange(const uint8_t* row, int32_t length, int32_t threshold) {
  return PL31MaskLineRange(row, length, threshold);
}
int32_t qfvideomskd_MaskZoomOut(const Mask* source, Mask* destination) {
  return PL31MaskZoomOut(source, destination);
}
void qfvideomskd_MaskIntersect(const Mask* a, const Mask* b, Mask* destination) {
  PL31MaskIntersect(a, b, destination);
}
void qfvideomskd_MaskUnion(const Mask* a, const Mask* b, Mask* destination) {
  PL31MaskUnion(a, b, destination);
}
void qfvideomskd_MaskSub(const Mask* a, const Mask* b, Mask* destination) {
  PL31MaskSub(a, b, destination);
}
void qfvideomskd_MaskErode(MemHandle memory, const Mask* source, Mask* destination, int32_t size) {
  PL31MaskErode(memory, source, destination, size);
}
void qfvideomskd_MaskDilate(MemHandle memory, const Mask* source, Mask* destination, int32_t size) {
  PL31MaskDilate(memory, source, destination, size);
}
// Passes back the shared call's int32_t, unlike Erode and Dilate above, which return nothing.
int32_t qfvideomskd_MaskErod_Cross(MemHandle memory, const Mask* source, Mask* destination,
                                   int32_t radius) {
  return PL31MaskErod_Cross(memory, source, destination, radius);
}

}  // namespace quarnel
