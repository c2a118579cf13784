// The blush's and the shadow's fade of a mask by the face mask.
#include "makeup/face_fade.h"

namespace quarnel {

int32_t fade_by_face_mask(const AreaMask& mask, const MakeupMask& face, int32_t image_width) {
  return for_face_cells(mask.rect, face, image_width, [&](int32_t x, int32_t y, int32_t f) {
    uint8_t& value =
        mask.data[static_cast<ptrdiff_t>(y - mask.rect.top) * mask.pitch + (x - mask.rect.left)];
    if (value != 0) value = static_cast<uint8_t>((value * f) >> 8);
  });
}

}  // namespace quarnel
