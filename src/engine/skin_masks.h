// The pieces of the skin-mask calls that work on plain masks.
#pragma once

#include "base/buffer.h"
#include "quarnel/skin.h"

namespace quarnel {

struct MaskView {
  uint8_t* data;
  int32_t width;
  int32_t height;
  int32_t pitch;

  uint8_t& at(int32_t x, int32_t y) const { return data[int64_t{y} * pitch + x]; }
};

// The first non-zero pixel on rings round the centre: on ring d the rows d above and d below it,
// scanned left to right over the ring's width, the upper row first. False when there is none.
bool find_seed(const MaskView& mask, Point centre, Point& seed);

// Copies the 4-connected non-zero region round the seed into the cleared work mask of the same
// size. The stack stops growing two entries short of one entry a pixel: pixels reached then are
// copied but not spread from. False when out of memory.
bool fill_region(MemHandle memory, const MaskView& source, const MaskView& work, Point seed);

// Takes `other` into `into` by the maximum, over the part that both cover.
void take_maximum(const SkinMask& into, const SkinMask& other);

}  // namespace quarnel
