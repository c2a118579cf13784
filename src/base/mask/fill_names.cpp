// The matting library's names for the fills, lines and regions, which are the skin engine's.
#include "base/mask/fill.h"

namespace quarnel {

// Forwards each call, with its arguments in the same order, to the PL31 function that does the
// work, and hands back its result. fill.h declares these names with the types of their
// counterparts, so a parameter changed there must be changed here too.
int32_t qfvideomskd_MaskFill(const Mask* mask, PixelTest test, int32_t key, PixelValue value_of,
                             int32_t value) {
  return PL31MaskFill(mask, test, key, value_of, value);
}
void qfvideomskd_MaskFill_Spec(const Mask* mask, int32_t from, int32_t to) {
  PL31MaskFill_Spec(mask, from, to);
}
int32_t qfvideomskd_MaskFillBySeed(MemHandle memory, Mask* mask, int32_t x, int32_t y,
                                   PixelTest test, int32_t key, PixelValue value_of,
                                   int32_t value) {
  return PL31MaskFillBySeed(memory, mask, x, y, test, key, value_of, value);
}
// The stack stays the caller's, and its size is in ints, not spans: at three ints a span, 300 hold
// 100 spans.
int32_t qfvideomskd_MaskFillBySeed_ScanLine_Spec(Mask* mask, int32_t x, int32_t y, int32_t from,
                                                 int32_t to, int32_t* stack, int32_t stack_ints) {
  return PL31MaskFillBySeed_ScanLine_Spec(mask, x, y, from, to, stack, stack_ints);
}
void qfvideomskd_MaskConvex(const Mask* mask, PixelTest test, int32_t key, PixelValue value_of,
                            int32_t value) {
  PL31MaskConvex(mask, test, key, value_of, value);
}
void qfvideomskd_MaskDrawLine(uint8_t* plane, int32_t pitch, int32_t x0, int32_t y0, int32_t x1,
                              int32_t y1, PixelValue value_of, int32_t value) {
  PL31MaskDrawLine(plane, pitch, x0, y0, x1, y1, value_of, value);
}
void qfvideomskd_MaskColor(const uint8_t* data, int32_t width, int32_t height, int32_t pitch,
                           PixelTest test, int32_t key, int16_t* labels, RegionEntry* table,
                           int32_t capacity) {
  PL31MaskColor(data, width, height, pitch, test, key, labels, table, capacity);
}
// Read *regions only after a positive answer: with no region, or on an error, it is not set.
int32_t qfvideomskd_GetAllConnectRgn(MemHandle memory, const Mask* mask, int32_t background,
                                     int32_t* labels, ConnectedRegion** regions) {
  return PL31GetAllConnectRgn(memory, mask, background, labels, regions);
}
// Both labels must already have entries in the table, since their classes are found through it.
int32_t qfvideomskd_UnionLabel(int32_t* table, int32_t a, int32_t b) {
  return PL31UnionLabel(table, a, b);
}

}  // namespace quarnel
