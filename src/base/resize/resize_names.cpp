// The makeup engine's names for the interior resizes and its 16-bit integral image.
#include "base/resize/resize.h"

namespace quarnel {

// Forwards its arguments unchanged, so the modes carry the interior numbers: 3 is the box mean
// here, and 2 is not among them.
void qfmGrayResize(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                   int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                   int32_t destination_width, int32_t destination_height, int32_t mode) {
  qnvGrayResize(source, source_pitch, source_width, source_height, destination, destination_pitch,
                destination_width, destination_height, mode);
}

void qfmImgResize(const Offscreen* source, const Offscreen* destination, int32_t mode) {
  qnvImgResize(source, destination, mode);
}

// The 16-bit sums wrap modulo 65536: 257 unsigned samples of 255 total 65535 and stay exact, while
// 258 reach 65790 and lose the carry.
void qfmIntegral(const uint8_t* source, int32_t source_pitch, uint32_t source_format,
                 uint16_t* sums, uint32_t* square_sums, int32_t stride, int32_t width,
                 int32_t height) {
  PL31Integral(source, source_pitch, source_format, sums, square_sums, stride, width, height);
}

}  // namespace quarnel
