// The photo's road between the host's ARGB pixels and the NV21 image that the engine works on.
//
// The NV21 image has even sides W x H, the photo's own rounded up: W x H luma bytes with pitch W,
// then H / 2 rows of W bytes that hold one V, U pair per 2 x 2 block. A padding column or row is
// black. Colours are studio-swing BT.601 (base/studio_swing.h); a block's chroma comes from its
// top-left pixel alone, and alpha comes back opaque.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel {

// The padded side of a photo side.
constexpr int32_t padded_side(int32_t side) { return side + (side & 1); }

// Bytes of the NV21 image of a photo, in 64 bits so that no size overflows.
constexpr int64_t nv21_bytes(int32_t width, int32_t height) {
  return (int64_t{width} + (width & 1)) * (int64_t{height} + (height & 1)) * 3 / 2;
}

// `argb` holds height rows of width pixels, row after row. Sides of 1 or more.
void argb_to_nv21(const uint32_t* argb, int32_t width, int32_t height, uint8_t* nv21);

// Rows first_row .. first_row + rows - 1 of the padded W x H image, each W pixels, to rows
// `out_pitch` pixels apart.
void nv21_to_argb(const uint8_t* nv21, int32_t padded_width, int32_t padded_height,
                  int32_t first_row, int32_t rows, uint32_t* out, ptrdiff_t out_pitch);

}  // namespace quarnel
