#include "host/convert.h"

#include <algorithm>
#include <cstring>

#include "base/studio_swing.h"
#include "base/vectorise.h"

namespace quarnel {
namespace {

constexpr uint8_t kPaddingLuma = studio_y({0, 0, 0});

// The studio-swing sums fit 16 bits, so the vectoriser keeps its lanes narrow.
void luma_row(const uint32_t* __restrict argb, uint8_t* __restrict luma, int32_t width) {
  for (int32_t x = 0; x < width; ++x) luma[x] = studio_y(unpack_rgb(argb[x]));
}

// The V, U pair of every even pixel.
void chroma_row(const uint32_t* __restrict argb, uint8_t* __restrict vu, int32_t pairs) {
  for (int32_t pair = 0; pair < pairs; ++pair) {
    const Rgb colour = unpack_rgb(argb[2 * pair]);
    vu[2 * pair] = studio_v(colour);
    vu[2 * pair + 1] = studio_u(colour);
  }
}

// R = 1.164 C + 1.596 E, G = 1.164 C - 0.391 D - 0.813 E and B = 1.164 C + 2.018 D, with C = Y -
// 16, D = U - 128 and E = V - 128: in Q8 (298 C + 409 E + 128) >> 8 and so on, whose sums need 18
// bits. Taking the multiples of 256 out of the factors (298 = 256 + 42, 409 = 512 - 103, -208 =
// -256 + 48, 516 = 512 + 4) leaves the same floors with every term in 16 bits:
//   R = C + 2E + ((42C - 103E + 128) >> 8)
//   G = C - E + ((42C - 100D + 48E + 128) >> 8)
//   B = C + 2D + ((42C + 4D + 128) >> 8)
// The shifted sums lie in -19388 .. 29062.
//
// The pixels of one row from their luma and the chroma of their block, spread one entry a pixel.
void argb_row(const uint8_t* __restrict luma, const int16_t* __restrict blue_difference,
              const int16_t* __restrict red_difference, uint32_t* __restrict argb, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    const int16_t d = blue_difference[x];
    const int16_t e = red_difference[x];
    const auto c = static_cast<int16_t>(luma[x] - 16);
    const auto scaled = static_cast<int16_t>(42 * c + 128);
    const auto red =
        static_cast<int16_t>(c + 2 * e + (static_cast<int16_t>(scaled - 103 * e) >> 8));
    const auto green =
        static_cast<int16_t>(c - e + (static_cast<int16_t>(scaled - 100 * d + 48 * e) >> 8));
    const auto blue = static_cast<int16_t>(c + 2 * d + (static_cast<int16_t>(scaled + 4 * d) >> 8));
    // Put together in 16-bit halves, which keeps the vector lanes narrow to the end.
    const auto alpha_red = static_cast<uint16_t>(0xFF00 | clamp_u8(red));
    const auto green_blue = static_cast<uint16_t>(clamp_u8(green) << 8 | clamp_u8(blue));
    argb[x] = uint32_t{alpha_red} << 16 | green_blue;
  }
}

// D = U - 128 and E = V - 128 of `pairs` blocks, each entry twice.
void spread_chroma(const uint8_t* __restrict vu, int16_t* __restrict blue_difference,
                   int16_t* __restrict red_difference, int32_t pairs) {
  for (int32_t pair = 0; pair < pairs; ++pair) {
    const auto e = static_cast<int16_t>(vu[2 * pair] - 128);
    const auto d = static_cast<int16_t>(vu[2 * pair + 1] - 128);
    red_difference[2 * pair] = red_difference[2 * pair + 1] = e;
    blue_difference[2 * pair] = blue_difference[2 * pair + 1] = d;
  }
}

// A row goes in pieces whose chroma stays in the first-level cache.
constexpr int32_t kPiece = 512;

// One or two rows of a block row, whose chroma is spread once for both.
void argb_rows_in_pieces(const uint8_t* luma, const uint8_t* vu, uint32_t* argb, int32_t width,
                         int32_t rows, int32_t luma_pitch, ptrdiff_t argb_pitch) {
  int16_t blue_difference[kPiece];
  int16_t red_difference[kPiece];
  for (int32_t left = 0; left < width; left += kPiece) {
    const int32_t piece = std::min(kPiece, width - left);
    spread_chroma(vu + left, blue_difference, red_difference, piece / 2);
    for (int32_t row = 0; row < rows; ++row) {
      argb_row(luma + row * luma_pitch + left, blue_difference, red_difference,
               argb + row * argb_pitch + left, piece);
    }
  }
}

}  // namespace

void argb_to_nv21(const uint32_t* argb, int32_t width, int32_t height, uint8_t* nv21) {
  const int32_t padded_width = padded_side(width);
  const int32_t padded_height = padded_side(height);
  uint8_t* chroma = nv21 + ptrdiff_t{padded_width} * padded_height;
  vectorised([&] {
    for (int32_t y = 0; y < padded_height; ++y) {
      uint8_t* luma = nv21 + ptrdiff_t{y} * padded_width;
      if (y == height) {
        std::memset(luma, kPaddingLuma, padded_width);
        continue;
      }
      const uint32_t* row = argb + ptrdiff_t{y} * width;
      luma_row(row, luma, width);
      if (width < padded_width) luma[width] = kPaddingLuma;
      if (y % 2 == 0) chroma_row(row, chroma + ptrdiff_t{y / 2} * padded_width, padded_width / 2);
    }
  });
}

void nv21_to_argb(const uint8_t* nv21, int32_t padded_width, int32_t padded_height,
                  int32_t first_row, int32_t rows, uint32_t* out, ptrdiff_t out_pitch) {
  const uint8_t* chroma = nv21 + ptrdiff_t{padded_width} * padded_height;
  vectorised([&] {
    for (int32_t row = 0; row < rows;) {
      const int32_t y = first_row + row;
      // Both rows of a block when both are asked for.
      const int32_t block_rows = y % 2 == 0 && row + 1 < rows ? 2 : 1;
      argb_rows_in_pieces(nv21 + ptrdiff_t{y} * padded_width,
                          chroma + ptrdiff_t{y / 2} * padded_width, out + row * out_pitch,
                          padded_width, block_rows, padded_width, out_pitch);
      row += block_rows;
    }
  });
}

}  // namespace quarnel
