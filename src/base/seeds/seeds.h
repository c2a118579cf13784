// The skin engine's samples of skin colour inside a face, their representative colour, and the
// connected regions of flagged masks taken one at a time.
//
// A flagged mask uses bit 0 of a pixel as a visited flag: a non-zero pixel with bit 0 clear is an
// unvisited region pixel.
#pragma once

#include "base/mask/fill.h"

namespace quarnel {

// The caller allocates both arrays. Colours are Y << 16 | U << 8 | V.
struct SeedList {
  Point16* points;
  uint32_t* colours;
  int32_t count;
};

extern "C" {

// One sample a grid step inside the face rectangle's inscribed ellipse, on a grid of 16 steps
// each way less `margin` steps at each side; the samples of skin colour are kept. Writes at most
// one seed a grid point. -1001 when there is none.
int32_t PL31GenerateSeeds(const SkinImage* image, const Rect* face, SeedList* seeds,
                          int32_t margin);
// Median luma and the fullest bins of U and V; 0 for no colours or no memory.
uint32_t PL31MidColor(MemHandle memory, const uint32_t* colours, int32_t count);
// Keeps the nearest 90% by 2 dU^2 + dY^2 / 32 + 4 dV^2, thinned by `step`, and of those the near
// ones and the bright far ones.
int32_t PL31FilterSeeds(MemHandle memory, uint32_t reference, SeedList* seeds, int32_t step);
// Ascending by distance, the first of equal distances first.
void PL31SortSeeds(SeedList* seeds, int32_t* distances);
// The element of rank count / 2 (mode 16: bytes, 32: 16-bit values), reordering the array; -1 for
// another mode.
int32_t PL31FindMidian(void* values, int32_t count, int32_t mode);
// One Hoare partition of [low, high] around the last element; gives the pivot's final index.
int32_t PL31PartitionU16(uint16_t* values, int32_t low, int32_t high);
// The first index of the largest value; -1 for a mode other than 32.
int32_t PL31FindMaxIndex(const uint16_t* values, int32_t count, int32_t mode);
// Copies the next unvisited 4-connected region at or below *start_row into the cleared region
// mask, flags it, and gives its pixel count (0 when none is left, and when its stack cannot be
// had: catch_next_region tells the two apart). The fill may leave the valid rectangle by up to 4
// pixels.
int32_t PL31CatchEachConnectedMask(MemHandle memory, Mask* flagged, Mask* region,
                                   int32_t* start_row, int32_t* sum);
// Clears the flags in the valid rectangle grown by 4.
void PL31ClearMaskFlag(const Mask* mask);
// Box-smooths the destination, a copy of the source, inside its valid rectangle grown by
// window / 2, which it keeps.
int32_t PL31SmoothMask(MemHandle memory, const Mask* source, Mask* destination, int32_t window);

}  // extern "C"

// The region step of PL31CatchEachConnectedMask, answering out of memory when its stack cannot be
// had, otherwise kOk with the region's pixel count in *count (0 when none is left).
[[nodiscard]] int32_t catch_next_region(MemHandle memory, Mask* flagged, Mask* region,
                                        int32_t* start_row, int32_t* sum, int32_t* count);

}  // namespace quarnel
