// The exported converters: one body each way, with the padding told by the name.
#include "host/convert.h"
#include "quarnel/host.h"

namespace {

bool is_padded_size(int32_t width, int32_t height) {
  return width >= 2 && height >= 2 && width % 2 == 0 && height % 2 == 0;
}

void to_nv21(uint8_t* nv21, const int32_t* pixels, int32_t width, int32_t height,
             int32_t padding_columns, int32_t padding_rows) {
  if (!nv21 || !pixels || !is_padded_size(width, height)) return;
  quarnel::argb_to_nv21(reinterpret_cast<const uint32_t*>(pixels), width - padding_columns,
                        height - padding_rows, nv21);
}

}  // namespace

void rgb2yuv(uint8_t* nv21, const int32_t* pixels, int32_t width, int32_t height) {
  to_nv21(nv21, pixels, width, height, 0, 0);
}

void rgb2yuvOdd(uint8_t* nv21, const int32_t* pixels, int32_t width, int32_t height) {
  to_nv21(nv21, pixels, width, height, 1, 0);
}

void rgb2yuvhOdd(uint8_t* nv21, const int32_t* pixels, int32_t width, int32_t height) {
  to_nv21(nv21, pixels, width, height, 0, 1);
}

void rgb2yuvOddhOdd(uint8_t* nv21, const int32_t* pixels, int32_t width, int32_t height) {
  to_nv21(nv21, pixels, width, height, 1, 1);
}

void yuv2rgb(int32_t* pixels, const uint8_t* nv21, int32_t width, int32_t height) {
  if (!nv21 || !pixels || !is_padded_size(width, height)) return;
  quarnel::nv21_to_argb(nv21, width, height, 0, height, reinterpret_cast<uint32_t*>(pixels), width);
}
