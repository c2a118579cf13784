// Line-response maps read from a 32-bit integral image: how much darker two central lines are
// than the six lines around them, and the integral of that map.
#include <algorithm>
#include <cstring>

#include "base/numeric.h"
#include "detect/engine.h"
#include "detect/integral.h"

namespace quarnel {
namespace {

// Sum of the box [x0, x1) x [y0, y1) of a 32-bit integral; wrapping keeps any box below 2^32
// exact.
uint32_t box_sum(const QfImage& integral, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  auto at = [&](int32_t x, int32_t y) {
    return load<uint32_t>(integral.imageData + int64_t{y} * integral.widthStep + 4 * int64_t{x});
  };
  return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
}

// box(six lines) - 3 box(the two central lines), as a map value: 0 when negative, 255 from 4096
// up, else the response / 16.
uint8_t map_value(int64_t response) {
  if (response < 0) return 0;
  if (response >= 4096) return 255;
  return static_cast<uint8_t>(response >> 4);
}

bool usable(const QfImage* image) { return image && image->imageData && image->width > 0; }

}  // namespace

extern "C" {

int32_t fpqf_GetHaarEdgeSumMap(QfEdgeSumMaps* maps, int32_t mode) {
  if (!maps || !usable(maps->integral)) return kOk;
  const QfImage& integral = *maps->integral;
  const bool vertical = mode >= 2;
  QfImage* map = vertical ? maps->vertical_map : maps->horizontal_map;
  QfImage* map_integral = vertical ? maps->vertical_integral : maps->horizontal_integral;
  if (!usable(map) || !map_integral) return kOk;
  std::memset(map->imageData, 0, static_cast<size_t>(map->widthStep) * map->height);
  // Integral columns and rows 0..width - 1 and 0..height - 1 bound the source pixels.
  const int32_t columns = integral.width - 1, rows = integral.height - 1;
  for (int32_t my = 0; my < map->height; ++my) {
    uint8_t* out = map->imageData + int64_t{my} * map->widthStep;
    for (int32_t mx = 0; mx < map->width; ++mx) {
      int64_t response;
      if (vertical) {
        // Columns x .. x + 5 over two rows; the central pair is x + 2, x + 3.
        const int32_t x = 3 * mx, y = 2 * my;
        if (x + 6 > columns || y + 2 > rows) break;
        response = int64_t{box_sum(integral, x, y, x + 6, y + 2)} -
                   3 * int64_t{box_sum(integral, x + 2, y, x + 4, y + 2)};
      } else {
        // Rows y .. y + 5 over four columns; the central pair is y + 2, y + 3.
        const int32_t x = 2 * mx, y = 3 * my;
        if (x + 4 > columns || y + 6 > rows) break;
        response = int64_t{box_sum(integral, x, y, x + 4, y + 6)} -
                   3 * int64_t{box_sum(integral, x, y + 2, x + 4, y + 4)};
      }
      out[mx] = map_value(response);
    }
  }
  fpqf_qfIntegral(map, map_integral, nullptr);
  return kOk;  // The integral reports nothing.
}

}  // extern "C"
}  // namespace quarnel
