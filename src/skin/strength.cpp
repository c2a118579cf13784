// Brightening and darkening of a block under a strength map.
//
// One map pixel covers step x step block samples; the strength of a sample is the bilinear
// interpolation of the four map values around it (a map value belongs to its cell's top-left
// sample), in step^2-scaled integers, and F = (k (4096 / step^2) interpolated) >> 20, about
// map x k / 256.
#include <algorithm>
#include <array>
#include <cstring>

#include "skin/nl_filter.h"

namespace quarnel {
namespace {

// The darkening curve, then the contrast stretch around 128, as a constant table.
constexpr std::array<uint8_t, 256> make_darkening() {
  std::array<int32_t, 256> table{};
  std::array<bool, 256> marked{};
  for (int32_t i = 0; i < 256; ++i) table[i] = i;
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t position = 32768 + 102400 * i - 145 * i * i;
    if (position < 0 || position >= (1 << 24)) continue;
    table[position >> 16] = (155 * i * i + 25600 * i + 32768) >> 16;
    marked[position >> 16] = true;
  }
  for (int32_t i = 1; i + 1 < 256; ++i) {
    if (!marked[i] && marked[i - 1] && marked[i + 1]) table[i] = (table[i - 1] + table[i + 1]) >> 1;
  }
  std::array<uint8_t, 256> out{};
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t value = (((table[i] * 360) - 46080) >> 8) + 128;
    out[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  }
  return out;
}
constexpr auto kDarkening = make_darkening();
static_assert(kDarkening[0] == 0 && kDarkening[96] == 0 && kDarkening[100] == 4 &&
              kDarkening[128] == 29 && kDarkening[160] == 67 && kDarkening[192] == 118 &&
              kDarkening[224] == 191 && kDarkening[255] == 255);

enum class Pass { kWhite, kBlack };

template <Pass pass>
int32_t brighten_or_darken(PL31CB* source, const Mask* map, int32_t step, int32_t strength,
                           PL31CB* output) {
  if (source == nullptr || map == nullptr || output == nullptr || map->data == nullptr) {
    return kErrInvalidParam;
  }
  if (step <= 0) return kOk;
  const int32_t width = source->width - source->left - source->right;
  const int32_t height = source->height - source->top - source->bottom;
  uint8_t* out = output->data + output->left + ptrdiff_t{output->top} * output->pitch;
  if (output != source) {
    const uint8_t* in = source->data + source->left + ptrdiff_t{source->top} * source->pitch;
    for (int32_t y = 0; y < height; ++y) {
      std::memmove(out + ptrdiff_t{y} * output->pitch, in + ptrdiff_t{y} * source->pitch,
                   static_cast<size_t>(std::max(width, 0)));
    }
  }
  // The map columns and rows that the block covers, margins included as far as the map goes.
  const Rect& valid = map->valid;
  const int32_t first_column = std::max(valid.left - output->left / step, 0);
  const int32_t first_row = std::max(valid.top - output->top / step, 0);
  const int32_t end_column = std::min(valid.right + output->right / step, map->width);
  const int32_t end_row = std::min(valid.bottom + output->bottom / step, map->height);
  const int64_t per_area = 4096 / (int64_t{step} * step);
  auto value = [&](int32_t column, int32_t row) {
    return int32_t{map->data[ptrdiff_t{row} * map->pitch + column]};
  };
  for (int32_t row = first_row; row < end_row; ++row) {
    // Only the map's own last row and column have no further sample; a strip's map goes on.
    const int32_t next_row = std::min(row + 1, map->height - 1);
    for (int32_t column = first_column; column < end_column; ++column) {
      const int32_t next_column = std::min(column + 1, map->width - 1);
      const int32_t v00 = value(column, row);
      const int32_t v01 = value(next_column, row);
      const int32_t v10 = value(column, next_row);
      const int32_t v11 = value(next_column, next_row);
      for (int32_t j = 0; j < step; ++j) {
        const int32_t y = (row - valid.top) * step + j;
        if (y < -output->top || y >= height + output->bottom) continue;
        uint8_t* line = out + ptrdiff_t{y} * output->pitch;
        for (int32_t i = 0; i < step; ++i) {
          const int32_t x = (column - valid.left) * step + i;
          if (x < -output->left || x >= width + output->right) continue;
          const int64_t interpolated = int64_t{step - j} * ((step - i) * v00 + i * v01) +
                                       int64_t{j} * ((step - i) * v10 + i * v11);
          const int64_t f = (strength * per_area * interpolated) >> 20;
          const int32_t p = line[x];
          if (p == 0) continue;
          if constexpr (pass == Pass::kWhite) {
            if (f <= 0) continue;
            const int64_t t = (p * f) >> 8;
            line[x] =
                static_cast<uint8_t>(std::clamp<int64_t>((p * (256 - t) + 256 * t) >> 8, 0, 255));
          } else {
            if (f < 1) continue;
            line[x] = static_cast<uint8_t>(
                std::clamp<int64_t>((f * kDarkening[p] + (256 - f) * p) >> 8, 0, 255));
          }
        }
      }
    }
  }
  return kOk;
}

}  // namespace

extern "C" {

int32_t PL31Flt_Block_White(MemHandle, PL31CB* source, const Mask* map, int32_t step,
                            int32_t strength, PL31CB* output) {
  return brighten_or_darken<Pass::kWhite>(source, map, step, strength, output);
}

int32_t PL31Flt_Block_Black(MemHandle, PL31CB* source, const Mask* map, int32_t step,
                            int32_t strength, PL31CB* output) {
  return brighten_or_darken<Pass::kBlack>(source, map, step, strength, output);
}

}  // extern "C"
}  // namespace quarnel
