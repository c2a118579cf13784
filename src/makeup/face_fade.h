// The face-mask fade: the skin mask, smaller than the image by an integer scale s, sampled
// bilinearly over whole cells of s x s image pixels.
//
// f = g (E s^2 + v s (D - E) + u (s (H - E) + v (E + C - H - D))) >> 19 with g = 2^19 / s^2, for
// pixel (u, v) of the cell whose corners are E, H (right), D (below) and C. Cells are limited to
// those whose four corners lie inside the face mask; pixels outside whole cells keep their value.
#pragma once

#include <algorithm>

#include "makeup/internal.h"

namespace quarnel {

// fn(x, y, f): an image pixel and its face value 0..255, for every pixel of the whole cells inside
// `area`. kMakeupFailed for an empty face mask or one wider than the image.
template <typename Fn>
[[nodiscard]] int32_t for_face_cells(const Rect& area, const MakeupMask& face, int32_t image_width,
                                     Fn&& fn) {
  if (!face.data || face.width <= 0 || face.height <= 0) return kMakeupFailed;
  const int64_t s = image_width / face.width;
  if (s < 1) return kMakeupFailed;
  const int64_t g = 0x80000 / (s * s);
  const int64_t c0 = std::max<int64_t>(0, (int64_t{area.left} + s - 1) / s);
  const int64_t r0 = std::max<int64_t>(0, (int64_t{area.top} + s - 1) / s);
  const int64_t c1 = std::min<int64_t>(area.right / s, face.width - 1);
  const int64_t r1 = std::min<int64_t>(area.bottom / s, face.height - 1);
  for (int64_t i = r0; i < r1; ++i) {
    const uint8_t* upper = face.data + i * face.pitch;
    const uint8_t* lower = upper + face.pitch;
    for (int64_t j = c0; j < c1; ++j) {
      const int64_t e = upper[j], h = upper[j + 1], d = lower[j], c = lower[j + 1];
      for (int64_t v = 0; v < s; ++v) {
        const int64_t base = e * s * s + v * s * (d - e);
        const int64_t slope = s * (h - e) + v * (e + c - h - d);
        const auto y = static_cast<int32_t>(i * s + v);
        for (int64_t u = 0; u < s; ++u) {
          const int64_t f = std::clamp<int64_t>((g * (base + u * slope)) >> 19, 0, 255);
          fn(static_cast<int32_t>(j * s + u), y, static_cast<int32_t>(f));
        }
      }
    }
  }
  return kOk;
}

}  // namespace quarnel
