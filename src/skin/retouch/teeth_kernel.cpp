// The whitening kernel: raises the luma and pushes the chroma of yellowish teeth away from
// yellow, through the tooth mask, once per chroma group.
//
// Per group with U <= 130 and bilinear mask weight m (0..255), strength s = level * 23040 / 6400:
//   dY = (k s m) >> 16, k = 60 below U = 100, else 2 (130 - U);
//   dC = ((128 - U) s m) >> 15 (>> 17 where V > 170), quartered where V - Y0 > 47, with a knee
//   above 40; U += dC and V -= dC / 2.
#include <algorithm>

#include "base/arithmetic/arithmetic.h"
#include "base/image/image.h"
#include "base/numeric.h"
#include "skin/retouch/channel_access.h"
#include "skin/retouch/spots.h"

namespace quarnel {
namespace {

struct Whitening {
  int64_t strength;  // Unclamped, as the level is.
  int32_t w;
  int32_t h;
  uint32_t xs;
  uint32_t ys;
  const Mask* tooth;

  int32_t weight(int32_t x, int32_t y) const {
    const uint32_t mx = xs * static_cast<uint32_t>(x);
    const uint32_t my = ys * static_cast<uint32_t>(y);
    const int32_t c = static_cast<int32_t>(mx >> 16);
    const int32_t q = static_cast<int32_t>(my >> 16);
    const int64_t fx = mx & 0xFFFF;
    const int64_t fy = my & 0xFFFF;
    auto m = [&](int32_t column, int32_t row) -> int64_t {
      return tooth->data[static_cast<ptrdiff_t>(row) * tooth->pitch + column];
    };
    if (c >= w || q >= h || m(c, q) == 0) return 0;
    const int32_t c1 = c < w - 1 ? c + 1 : c;
    const int32_t q1 = q < h - 1 ? q + 1 : q;
    const int64_t top = ((65536 - fx) * m(c, q) + fx * m(c1, q)) >> 16;
    const int64_t bottom = ((65536 - fx) * m(c, q1) + fx * m(c1, q1)) >> 16;
    return static_cast<int32_t>(((65536 - fy) * top + fy * bottom) >> 16);
  }
};

// The change of one group: luma step and new chroma, or false to leave it.
bool whiten(int32_t u, int32_t v, int32_t first_luma, int64_t strength, int32_t m, int32_t* dy,
            uint8_t* new_u, uint8_t* new_v) {
  if (u > 130) return false;
  const int32_t k = u < 100 ? 60 : 2 * (130 - u);
  // Any level is taken as it stands: the steps stay in 64 bits until they are clamped.
  *dy = static_cast<int32_t>(std::min<int64_t>((k * strength * m) >> 16, 255));
  const int64_t t = (128 - u) * strength * m;
  int64_t dc = v > 170 ? t >> 17 : t >> 15;
  if (v - first_luma > 47) dc >>= 2;
  if (dc > 40) dc = ((dc - 40) >> 4) + 40;
  *new_u = clamp_u8(u + dc);
  *new_v = clamp_u8(v - dc / 2);
  return true;
}

template <Layout L>
void whiten_layout(const ImageView& view, const Whitening& kernel, const Rect& area) {
  constexpr LayoutInfo info = describe(L);
  constexpr int32_t group_width = 1 << info.chroma_shift_x;
  constexpr int32_t group_height = 1 << info.chroma_shift_y;
  for (int32_t y = area.top; y < area.bottom; y += group_height) {
    for (int32_t x = area.left; x < area.right; x += group_width) {
      const int32_t m = kernel.weight(x, y);
      if (m == 0) continue;
      const PixelRow row = view.row(info, y);
      uint8_t& u = row.u[info.u_at(x)];
      uint8_t& v = row.v[info.v_at(x)];
      int32_t dy = 0;
      uint8_t new_u = 0;
      uint8_t new_v = 0;
      if (!whiten(u, v, row.y[info.y_at(x)], kernel.strength, m, &dy, &new_u, &new_v)) continue;
      for (int32_t gy = 0; gy < group_height && y + gy < view.height; ++gy) {
        uint8_t* luma = view.row(info, y + gy).y;
        for (int32_t gx = 0; gx < group_width && x + gx < view.width; ++gx) {
          uint8_t& sample = luma[info.y_at(x + gx)];
          sample = clamp_u8(sample + dy);
        }
      }
      u = new_u;
      v = new_v;
    }
  }
}

}  // namespace

extern "C" {

int32_t PL31TW_ToothWhite(const SkinImage* destination, const Rect* face, const Mask* tooth,
                          int32_t level) {
  SkinImage crop = *destination;
  PL31ImgChunky2Plannar(&crop);
  Rect aligned = *face;
  if (const int32_t code = PL31TW_CropImage(&crop, &aligned); code != kOk) return code;
  const int32_t w = tooth->width;
  const int32_t h = tooth->height;
  if (w <= 0 || h <= 0 || crop.width <= 0 || crop.height <= 0 || tooth->valid.empty()) return kOk;
  const int32_t sx = crop.width / w;
  const int32_t sy = crop.height / h;
  const Whitening kernel{int64_t{level} * 23040 / 6400,
                         w,
                         h,
                         static_cast<uint32_t>(int64_t{w} * 65536 / crop.width),
                         static_cast<uint32_t>(int64_t{h} * 65536 / crop.height),
                         tooth};
  const Rect v = tooth->valid;
  const Rect area{PL31ImgAlign(crop.format, v.left * sx), (v.top * sy / 2) * 2,
                  std::min((v.right * sx / 2) * 2, crop.width),
                  std::min((v.bottom * sy / 2) * 2, crop.height)};
  const ImageView view = view_of_skin(crop);
  with_layout<Layout::kNv21, Layout::kNv12, Layout::kI420, Layout::kNv16, Layout::kI422,
              Layout::kYuyv, Layout::kUyvy, Layout::kY1vy0u, Layout::kI444, Layout::kYuv>(
      view.layout, [&]<Layout L>() { whiten_layout<L>(view, kernel, area); });
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
