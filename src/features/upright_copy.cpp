// The upright scaled copy of the colour stage's region: bilinear in 16.16 fixed point, turned by
// the orientation code, in a copy layout that keeps the source's colour (4:2:2 pairs, RGB 5-6-5,
// B G R or gray).
#include "features/upright_copy.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "base/image/feature_view.h"
#include "features/upright_sampling.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

using upright::bilinear;
using upright::bilinear_565;
using upright::for_each_copy_pixel;
using upright::Taps;
using upright::Walk;

// The host formats that have a copy layout.
constexpr uint32_t kCopyFormats[] = {kFormatYuyv,    kFormatYvyu, kFormatUyvy,
                                     kFormatUyvyAlt, kFormatNv12, kFormatNv21,
                                     kFormatRgb565,  kFormatBgr,  kFormatGray};

Layout source_layout(uint32_t format) {
  const bool served =
      std::find(std::begin(kCopyFormats), std::end(kCopyFormats), format) != std::end(kCopyFormats);
  return served ? layout_of_feature(format) : Layout::kUnknown;
}

// Semi-planar sources are copied as Y U Y V pairs; the others keep their layout.
constexpr Layout copy_layout(Layout source) {
  return source == Layout::kNv12 || source == Layout::kNv21 ? Layout::kYuyv : source;
}

// Packed 4:2:2 copies keep the source's luma position and put the pair's U in the other byte of
// the first pixel, V in that of the second, whatever order the source holds them in. A
// semi-planar source's chroma is interpolated along the rows only, between the pairs of the near
// and the far tap.
template <Layout L>
void copy_rows(const ImageView& image, const Rect& region, const Walk& walk, int32_t sw, int32_t sh,
               uint8_t* copy, int32_t pitch) {
  constexpr LayoutInfo kInfo = describe(L);
  for_each_copy_pixel(
      walk, region, sw, sh, copy, pitch,
      [&](uint8_t* out, int32_t bx, const Taps& x, const Taps& y) {
        const auto byte_at = [&](int32_t px, int32_t py, int32_t offset) {
          return int32_t{image.plane_row(0, py)[ptrdiff_t{px} * kInfo.pixel_bytes + offset]};
        };
        if constexpr (L == Layout::kRgb565) {
          const int32_t word = bilinear_565(x, y, [&](int32_t px, int32_t py) {
            return byte_at(px, py, 0) | byte_at(px, py, 1) << 8;
          });
          out[2 * bx] = static_cast<uint8_t>(word);
          out[2 * bx + 1] = static_cast<uint8_t>(word >> 8);
        } else if constexpr (kInfo.plane_count == 1 && kInfo.chroma_shift_x == 1) {
          const Channel& chroma = (bx & 1) ? kInfo.v : kInfo.u;
          const int32_t luma = kInfo.y.offset;
          out[2 * bx + luma] = bilinear(x, y, [&](int32_t px, int32_t py) {
            return int32_t{image.plane_row(0, py)[kInfo.y_at(px)]};
          });
          out[2 * bx + 1 - luma] = bilinear(x, y, [&](int32_t px, int32_t py) {
            return int32_t{image.plane_row(0, py)[chroma.at(px >> 1)]};
          });
        } else if constexpr (kInfo.plane_count == 2) {
          out[2 * bx] = bilinear(x, y, [&](int32_t px, int32_t py) { return byte_at(px, py, 0); });
          const bool u_wanted = (bx & 1) == 0;
          const auto c_at = [&](int32_t px, int32_t py) {
            const PixelRow pixels = image.row(kInfo, py);
            return int32_t{u_wanted ? pixels.u[kInfo.u_at(px)] : pixels.v[kInfo.v_at(px)]};
          };
          const int32_t c0 = c_at(x.near, y.near), c1 = c_at(x.far, y.far);
          out[2 * bx + 1] = static_cast<uint8_t>((c0 + ((y.fraction * (c1 - c0)) >> 16)) & 0xFF);
        } else {
          for (int32_t c = 0; c < kInfo.pixel_bytes; ++c)
            out[kInfo.pixel_bytes * bx + c] =
                bilinear(x, y, [&](int32_t px, int32_t py) { return byte_at(px, py, c); });
        }
      });
}

}  // namespace

extern "C" void MakeUprightScaledCopy(const FeatureImage& image, const Rect& region,
                                      int32_t orientation, int32_t sw, int32_t sh, int32_t step,
                                      uint8_t* copy, int32_t pitch) {
  const Layout layout = source_layout(image.format);
  // The 5-6-5, B G R and gray copies are made unturned; the 4:2:2 ones follow the orientation.
  const bool turned_layout =
      layout != Layout::kRgb565 && layout != Layout::kBgr && layout != Layout::kGray;
  const Walk walk{region, turned_layout ? orientation : kOrientUpright, step};
  const ImageView view = view_of_feature(image);
  with_layout<Layout::kGray, Layout::kBgr, Layout::kRgb565, Layout::kYuyv, Layout::kYvyu,
              Layout::kUyvy, Layout::kNv12, Layout::kNv21>(
      layout, [&]<Layout L>() { copy_rows<L>(view, region, walk, sw, sh, copy, pitch); });
}

Layout upright_copy_layout(uint32_t format) {
  const Layout layout = source_layout(format);
  return layout == Layout::kUnknown ? Layout::kUnknown : copy_layout(layout);
}

int32_t upright_copy_bytes(uint32_t format) {
  return describe(upright_copy_layout(format)).pixel_bytes;
}

}  // namespace quarnel
