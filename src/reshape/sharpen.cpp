// Luma sharpening of an enlarged eye, written while the warped eye is copied back.
//
// Where either central gradient exceeds 5, e + k H / 4096 with the zero-sum high pass
// H = 16 e - Y(+-3, 0) - Y(+-2, 0) - Y(0, +-2) - 2 (Y(+-1, 0) + Y(0, +-1) + e) and
// k = strength * 4096 / 14; smooth areas pass exactly as warped. A frame of 4 pixels is copied.
#include <cstdlib>

#include "base/numeric.h"
#include "reshape/records.h"
#include "reshape/sampling.h"

namespace quarnel {
namespace {

template <Layout L>
void sharpen(const uint8_t* source, int width, int height, int pitch, uint8_t* destination,
             int destination_pitch, float strength) {
  const int32_t k = to_int(strength * 4096.0f / 14.0f + 0.5f);
  constexpr auto at = Luma<L>::offset;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = source + static_cast<ptrdiff_t>(y) * pitch;
    uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destination_pitch;
    const bool frame_row = y < 4 || y >= height - 4;
    for (int x = 0; x < width; ++x) {
      const int32_t e = row[at(x)];
      if (frame_row || x < 4 || x >= width - 4) {
        out[at(x)] = static_cast<uint8_t>(e);
        continue;
      }
      const auto vertical = [&](int dy) {
        return int32_t{row[static_cast<ptrdiff_t>(dy) * pitch + at(x)]};
      };
      const auto horizontal = [&](int dx) { return int32_t{row[at(x + dx)]}; };
      const int32_t gradient =
          std::abs(vertical(-1) - vertical(1)) | std::abs(horizontal(-1) - horizontal(1));
      if (gradient <= 5) {
        out[at(x)] = static_cast<uint8_t>(e);
        continue;
      }
      const int32_t high = 16 * e - horizontal(-3) - horizontal(3) - horizontal(-2) -
                           horizontal(2) - vertical(-2) - vertical(2) -
                           2 * (horizontal(-1) + horizontal(1) + vertical(-1) + vertical(1) + e);
      out[at(x)] = clamp_u8(e + ((k * high) >> 12));
    }
  }
}

}  // namespace

extern "C" {

void ozmSharpenEdge_YUYV(const uint8_t* source, int32_t width, int32_t height, int32_t pitch,
                         uint8_t* destination, int32_t destination_pitch, float strength) {
  sharpen<Layout::kYuyv>(source, width, height, pitch, destination, destination_pitch, strength);
}

void ozmSharpenEdge_YVYU(const uint8_t* source, int32_t width, int32_t height, int32_t pitch,
                         uint8_t* destination, int32_t destination_pitch, float strength) {
  sharpen<Layout::kY1vy0u>(source, width, height, pitch, destination, destination_pitch, strength);
}

void ozmSharpenEdge_YUVPlanar(const uint8_t* source, int32_t width, int32_t height, int32_t pitch,
                              uint8_t* destination, int32_t destination_pitch, float strength) {
  // The luma plane of a planar or semi-planar image.
  sharpen<Layout::kGray>(source, width, height, pitch, destination, destination_pitch, strength);
}

}  // extern "C"
}  // namespace quarnel
