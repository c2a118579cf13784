// Changing and analysing masks by connectivity: value replacement, seed fills, the outline of an
// envelope, lines, enclosed holes and connected regions.
//
// Every fill and search takes a pixel test and key, every writer a value callback and value (see
// mask.h). The fills keep explicit stacks of bounded size and never recurse; a full stack drops
// what does not fit, so the fill is then incomplete rather than failed. Seeds, rectangles and line
// ends must lie inside their masks.
#pragma once

#include "base/mask/mask.h"

namespace quarnel {

struct Point16 {
  int16_t x;
  int16_t y;
};

// Of PL31MaskColor: a root's `root` is its own index, with kTouchesBorder when the region meets
// the scanned area's edge; a merged entry's is the complement of its root's.
struct RegionEntry {
  int16_t size;
  int16_t root;
};
inline constexpr int16_t kTouchesBorder = 0x4000;

// Of PL31GetAllConnectRgn: the extreme columns and rows, right and bottom inclusive, in mask
// coordinates, and the pixel count.
struct ConnectedRegion {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t count;
};

extern "C" {

// Over the valid rectangle; the count of pixels written.
int32_t PL31MaskFill(const Mask* mask, PixelTest test, int32_t key, PixelValue value_of,
                     int32_t value);
void PL31MaskFill_Spec(const Mask* mask, int32_t from, int32_t to);
// Over the whole mask; the second argument is not read.
int32_t qfmMaskFill(const MakeupMask* mask, int32_t unused, PixelTest test, int32_t key,
                    MakeupPixelValue value_of, int32_t value);

// 4-connected from (x, y) inside the valid rectangle, which becomes the box of the fill.
int32_t PL31MaskFillBySeed(MemHandle memory, Mask* mask, int32_t x, int32_t y, PixelTest test,
                           int32_t key, PixelValue value_of, int32_t value);
// Reads the source, writes the destination, and needs a non-zero limit pixel where one is given.
// The box out, if asked for, is inclusive.
int32_t qfmMaskFillBySeedEx(MemHandle memory, const MakeupMask* source,
                            const MakeupMask* destination, Rect* box, const MakeupMask* limit,
                            int32_t x, int32_t y, PixelTest test, int32_t key,
                            MakeupPixelValue value_of, int32_t value);
// The same fill for callers that must know it was done: *written gets the count, and the answer is
// kErrOutOfMemory, with nothing written, when its stack cannot be had.
[[nodiscard]] int32_t fill_by_seed_within(MemHandle memory, const MakeupMask* source,
                                          const MakeupMask* destination, Rect* box,
                                          const MakeupMask* limit, int32_t x, int32_t y,
                                          PixelTest test, int32_t key, MakeupPixelValue value_of,
                                          int32_t value, int32_t* written);
// Scan-line fill of the pixels equal to `from`, in the caller's stack of `stack_ints` ints (three
// a span). The valid rectangle becomes the box of the fill.
int32_t PL31MaskFillBySeed_ScanLine_Spec(Mask* mask, int32_t x, int32_t y, int32_t from, int32_t to,
                                         int32_t* stack, int32_t stack_ints);
// Scan-line fill reading the source and writing the destination; the seed pixel is written but
// not counted.
int32_t qfmMaskFillBySeed(MemHandle memory, const MakeupMask* source, const MakeupMask* destination,
                          Rect* box, int32_t x, int32_t y, PixelTest test, int32_t key,
                          MakeupPixelValue value_of, int32_t value);
// The same fill for callers that must know it was done: *written gets the count, and the answer is
// kErrOutOfMemory, with only the seed pixel written, when its span table cannot be had.
[[nodiscard]] int32_t fill_by_seed(MemHandle memory, const MakeupMask* source,
                                   const MakeupMask* destination, Rect* box, int32_t x, int32_t y,
                                   PixelTest test, int32_t key, MakeupPixelValue value_of,
                                   int32_t value, int32_t* written);
// The matching pixels that no zero border pixel reaches through matching pixels become `value`.
int32_t qfmFillHollowInGray(MemHandle memory, uint8_t* data, int32_t pitch, int32_t width,
                            int32_t height, PixelTest test, int32_t key, int32_t value);

// The outline of the envelope of the matching pixels; the interior is not filled.
void PL31MaskConvex(const Mask* mask, PixelTest test, int32_t key, PixelValue value_of,
                    int32_t value);
void qfmMaskConvex(const MakeupMask* mask, PixelTest test, int32_t key, MakeupPixelValue value_of,
                   int32_t value);

// Both ends included; nothing when they coincide.
void PL31MaskDrawLine(uint8_t* plane, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      PixelValue value_of, int32_t value);
// Thin, or with `half_thickness` pixels each side; clipped to the plane.
void qfmDrawLineInGray(uint8_t* plane, int32_t pitch, int32_t width, int32_t height, Point from,
                       Point to, int32_t value, int32_t half_thickness);
// Between points in fixed point of `scale`, rounded to pixels. Not clipped.
void qfmDrawFloatLineInGray(uint8_t* plane, int32_t pitch, int32_t unused_width,
                            int32_t unused_height, Point from, Point to, int32_t scale,
                            int32_t value);

// 4-connected regions of matching pixels. Labels (width x height, pitch width) are an entry's
// index + 1, 0 for none; entries beyond the capacity, or beyond 16384, are not made.
void PL31MaskColor(const uint8_t* data, int32_t width, int32_t height, int32_t pitch,
                   PixelTest test, int32_t key, int16_t* labels, RegionEntry* table,
                   int32_t capacity);
// 8-connected regions of pixels unlike the background inside the valid rectangle, labelled from 1
// in the caller's cleared array (W per row); the first row and column are never labelled. Gives
// their number and, when there are some, their records, which the caller frees. kErrInvalidParam,
// kErrOutOfMemory, or kErrUnknown when the label table is full.
int32_t PL31GetAllConnectRgn(MemHandle memory, const Mask* mask, int32_t background,
                             int32_t* labels, ConnectedRegion** regions);
// Joins two labels' classes under the smaller root, which it returns.
int32_t PL31UnionLabel(int32_t* table, int32_t a, int32_t b);

decltype(PL31MaskFill) qfvideomskd_MaskFill;
decltype(PL31MaskFill_Spec) qfvideomskd_MaskFill_Spec;
decltype(PL31MaskFillBySeed) qfvideomskd_MaskFillBySeed;
decltype(PL31MaskFillBySeed_ScanLine_Spec) qfvideomskd_MaskFillBySeed_ScanLine_Spec;
decltype(PL31MaskConvex) qfvideomskd_MaskConvex;
decltype(PL31MaskDrawLine) qfvideomskd_MaskDrawLine;
decltype(PL31MaskColor) qfvideomskd_MaskColor;
decltype(PL31GetAllConnectRgn) qfvideomskd_GetAllConnectRgn;
decltype(PL31UnionLabel) qfvideomskd_UnionLabel;

// The makeup engine's tests, value callbacks and combine operations.
int32_t qfmfunIsLess(int32_t a, int32_t b);
int32_t qfmfunIsMore(int32_t a, int32_t b);
int32_t qfmfunIsEqual(int32_t a, int32_t b);
int32_t qfmfunSetSrc(int32_t a, int32_t b);
int32_t qfmfunSub(int32_t a, int32_t b);
int32_t qfmfunMax(int32_t a, int32_t b);
int32_t qfmfunMin(int32_t a, int32_t b);
// The smaller byte of each of the three channels of two colour words.
int32_t qfmfunMinColor(int32_t a, int32_t b);

}  // extern "C"
}  // namespace quarnel
