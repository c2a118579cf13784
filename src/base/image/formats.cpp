/*
 * Translates three numberings of pixel formats through one constant table, searched by code or by
 * layout in the column of the numbering. The view builders look up a record's code and copy its
 * plane pointers and pitches, so a view shares the caller's pixels. The record checks build such a
 * view and pass it to planes_fit(), which compares it with what describe() says of the layout. The
 * last two functions turn a view back into a record.
 */
#include "base/image/formats.h"

#include <algorithm>

#include "base/image/image.h"

namespace quarnel {
namespace {

// One row of the table; a code of 0 means that the numbering has none for this layout.
struct Codes {
  Layout layout;
  uint32_t host;
  uint32_t interior;
  uint32_t skin;
};

// Row order matters: find_code() takes the first row of a layout, so the extra kYuv and kI444 rows
// must stay last or interior_code() would return their codes. Codes are compared within one column
// only: 0x00400013 is kYuv as an interior code but kRgb as a skin code.
constexpr Codes kCodes[] = {
    {Layout::kNv21, kFormatNv21, kInteriorNv21, kSkinNv21},
    {Layout::kNv12, kFormatNv12, kInteriorNv12, kSkinNv12},
    {Layout::kYuyv, kFormatYuyv, kInteriorYuyv, kSkinYuyv},
    {Layout::kGray, kFormatGray, kInteriorGray, kSkinGray},
    {Layout::kYuv, kFormatYuv, kInteriorYuv, kSkinYuv},
    {Layout::kRgb, kFormatRgb, kInteriorRgb, kSkinRgb},
    {Layout::kBgr, kFormatBgr, kInteriorBgr, kSkinBgr},
    {Layout::kBgra, kFormatBgra, 0, 0},
    {Layout::kRgb565, kFormatRgb565, kInteriorRgb565, kSkinRgb565},
    {Layout::kBgr565, kFormatBgr565, 0, 0},
    {Layout::kYvyu, kFormatYvyu, 0, 0},
    {Layout::kUyvy, kFormatUyvy, kInteriorUyvy, kSkinUyvy},
    {Layout::kYyuv, 0, kInteriorYyuv, kSkinYyuv},
    {Layout::kY1vy0u, kFormatY1vy0u, kInteriorY1vy0u, kSkinY1vy0u},
    {Layout::kY8u4v4, 0, kInteriorY8u4v4, kSkinY8u4v4},
    {Layout::kI444, kFormatI444, kInteriorI444, kSkinI444},
    {Layout::kI422, kFormatI422, kInteriorI422, kSkinI422},
    {Layout::kNv16, kFormatNv16, kInteriorNv16, kSkinNv16},
    {Layout::kI420, kFormatI420, kInteriorI420, kSkinI420},
    {Layout::kYv12, kFormatYv12, 0, 0},
    // Three channels of other colour spaces, stored like the YUV layout named.
    {Layout::kYuv, 0, 0x00400013, 0x00200013},
    {Layout::kYuv, 0, 0x00800013, 0x00600013},
    {Layout::kI444, 0, 0x10400013, 0x10200013},
};

Layout find_layout(uint32_t Codes::*numbering, uint32_t code) {
  // Without this test, 0 would match the first row that lacks a code, such as kBgra in the
  // interior column.
  if (code == 0) return Layout::kUnknown;
  for (const Codes& codes : kCodes) {
    if (codes.*numbering == code) return codes.layout;
  }
  return Layout::kUnknown;
}

uint32_t find_code(uint32_t Codes::*numbering, Layout layout) {
  for (const Codes& codes : kCodes) {
    if (codes.layout == layout) return codes.*numbering;
  }
  return 0;
}

ImageView make_view(Layout layout, int width, int height, uint8_t* const (&planes)[4],
                    const int32_t (&pitches)[4]) {
  ImageView view{layout, width, height};
  std::copy_n(planes, 4, view.plane);
  std::copy_n(pitches, 4, view.pitch);
  return view;
}

}  // namespace

Layout layout_of_host(uint32_t code) { return find_layout(&Codes::host, code); }
Layout layout_of_interior(uint32_t code) { return find_layout(&Codes::interior, code); }
Layout layout_of_skin(uint32_t code) { return find_layout(&Codes::skin, code); }

uint32_t host_code(Layout layout) { return find_code(&Codes::host, layout); }
uint32_t interior_code(Layout layout) { return find_code(&Codes::interior, layout); }
uint32_t skin_code(Layout layout) { return find_code(&Codes::skin, layout); }

ImageView view_of_host(const Offscreen& image) {
  return make_view(layout_of_host(image.format), image.width, image.height, image.ppu8Plane,
                   image.pi32Pitch);
}

ImageView view_of_interior(const Offscreen& image) {
  return make_view(layout_of_interior(image.format), image.width, image.height, image.ppu8Plane,
                   image.pi32Pitch);
}

ImageView view_of_skin(const SkinImage& image) {
  // The planes are spread in a copy, so the caller's record keeps its form.
  SkinImage spread = image;
  // Dropped on purpose: an unknown layout gives an empty view.
  (void)PL31ImgChunky2Plannar(&spread);
  return make_view(layout_of_skin(image.format), image.width, image.height, spread.plane,
                   spread.pitch);
}

bool planes_fit(const ImageView& view) {
  const LayoutInfo info = describe(view.layout);
  if (info.plane_count == 0 || view.width < 1 || view.height < 1) return true;
  for (int plane = 0; plane < info.plane_count; ++plane) {
    // Whole pixels only: an odd last column's chroma is not counted.
    int64_t row = view.width;
    if (plane > 0) {
      // With a shift of 1 and a run_step of 2, a width of 5 needs 2 * 2 = 4 bytes.
      row = (int64_t{view.width} >> info.chroma_shift_x) * info.u.run_step;
    } else if (info.plane_count == 1) {
      // Only a single-plane layout scales by pixel_bytes; the luma plane of the others counts one
      // byte a pixel.
      row *= info.pixel_bytes;
    }
    // A width of 1 can make a chroma row 0 bytes long: a pitch of 0 then passes, but a null plane
    // is still refused.
    if (view.plane[plane] == nullptr || view.pitch[plane] < row) return false;
  }
  return true;
}

bool host_record_fits(const Offscreen& image) { return planes_fit(view_of_host(image)); }

bool host_luma_fits(const Offscreen& image) {
  ImageView luma = view_of_host(image);
  const LayoutInfo info = describe(luma.layout);
  // Relabelled as gray so that planes_fit() does not look at the chroma planes. A single-plane
  // layout keeps its own label, since its rows may hold more than one byte a pixel.
  if (info.plane_count > 1) luma.layout = Layout::kGray;
  return planes_fit(luma);
}
bool interior_record_fits(const Offscreen& image) { return planes_fit(view_of_interior(image)); }
bool skin_record_fits(const SkinImage& image) { return planes_fit(view_of_skin(image)); }

// The code is stored as given, without comparing it with view.layout.
Offscreen offscreen_of(const ImageView& view, uint32_t code) {
  Offscreen image{code, view.width, view.height, {}, {}};
  std::copy_n(view.plane, 4, image.ppu8Plane);
  std::copy_n(view.pitch, 4, image.pi32Pitch);
  return image;
}

SkinImage skin_image_of(const ImageView& view, uint32_t code) {
  // The code comes third here, whereas Offscreen begins with it.
  SkinImage image{view.width, view.height, code, {}, {}};
  std::copy_n(view.plane, 4, image.plane);
  std::copy_n(view.pitch, 4, image.pitch);
  return image;
}

}  // namespace quarnel
