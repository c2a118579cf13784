/*
 * Reads and writes single pixels as packed words. get_pixel and set_pixel do the work on an
 * ImageView; the interior variants change how gray and RGB565 behave, and the exported calls build
 * a view from their record and pass it on.
 */
#include "base/image/image.h"

namespace quarnel {
namespace {

constexpr uint32_t kNeutralChroma = 0x8080;

uint32_t expand_565(uint32_t word) {
  // The low bits stay zero rather than being filled, so the word 0xFFFF expands to 0xF8FCF8.
  return (word >> 11) << 19 | ((word >> 5) & 0x3F) << 10 | (word & 0x1F) << 3;
}

uint16_t reduce_565(uint32_t pixel) {
  // Drops the low bits, which makes it the exact inverse of expand_565: 0xF8FCF8 gives 0xFFFF
  // again.
  return static_cast<uint16_t>(((pixel >> 19) & 0x1F) << 11 | ((pixel >> 10) & 0x3F) << 5 |
                               ((pixel >> 3) & 0x1F));
}

bool is_565(Layout layout) { return layout == Layout::kRgb565 || layout == Layout::kBgr565; }

ImageView as_yuyv(const Offscreen& image) {
  // Takes plane 0 alone and ignores the record's format code.
  return {Layout::kYuyv, image.width, image.height, {image.ppu8Plane[0]}, {image.pi32Pitch[0]}};
}

}  // namespace

uint32_t get_pixel(const ImageView& image, int x, int y) {
  if (image.layout == Layout::kUnknown) return 0;
  if (is_565(image.layout)) return expand_565(load<uint16_t>(image.plane_row(0, y) + 2 * x));
  const LayoutInfo info = describe(image.layout);
  const PixelRow row = image.row(info, y);
  const uint32_t luma = row.y[info.y_at(x)] << 16;
  return info.has_chroma() ? luma | row.u[info.u_at(x)] << 8 | row.v[info.v_at(x)] : luma;
}

void set_pixel(const ImageView& image, int x, int y, uint32_t pixel) {
  if (image.layout == Layout::kUnknown) return;
  if (is_565(image.layout)) return store(image.plane_row(0, y) + 2 * x, reduce_565(pixel));
  const LayoutInfo info = describe(image.layout);
  const PixelRow row = image.row(info, y);
  row.y[info.y_at(x)] = static_cast<uint8_t>(pixel >> 16);
  if (!info.has_chroma()) return;
  // Where chroma is subsampled the neighbours share these samples, so writing one pixel also
  // changes their colour; in 4:2:0 up to four pixels share a pair.
  row.u[info.u_at(x)] = static_cast<uint8_t>(pixel >> 8);
  row.v[info.v_at(x)] = static_cast<uint8_t>(pixel);
}

uint32_t get_interior_pixel(const ImageView& image, int x, int y) {
  if (is_565(image.layout)) return 0;
  // A gray sample of 0x40 reads as 0x408080.
  return get_pixel(image, x, y) | (image.layout == Layout::kGray ? kNeutralChroma : 0);
}

void set_interior_pixel(const ImageView& image, int x, int y, uint32_t pixel) {
  if (!is_565(image.layout)) set_pixel(image, x, y, pixel);
}

uint32_t qnvImgGetPixel(const Offscreen* image, int32_t x, int32_t y) {
  return get_interior_pixel(view_of_interior(*image), x, y);
}

void qnvImgSetPixel(const Offscreen* image, int32_t x, int32_t y, uint32_t pixel) {
  set_interior_pixel(view_of_interior(*image), x, y, pixel);
}

int32_t qnvImgGetY(const Offscreen* image, int32_t x, int32_t y) {
  const ImageView view = view_of_interior(*image);
  // The code must be the very one that interior_code gives for the layout; another code that maps
  // to the same layout reads as 0.
  const bool serves = image->format == interior_code(view.layout) && !is_565(view.layout) &&
                      view.layout != Layout::kRgb && view.layout != Layout::kBgr &&
                      view.layout != Layout::kY8u4v4;
  return serves ? static_cast<int32_t>(get_pixel(view, x, y) >> 16) : 0;
}

uint32_t qnvImgGetPixel_YUYV(const Offscreen* image, int32_t x, int32_t y) {
  return get_pixel(as_yuyv(*image), x, y);
}

void qnvImgSetPixel_YUYV(const Offscreen* image, int32_t x, int32_t y, uint32_t pixel) {
  set_pixel(as_yuyv(*image), x, y, pixel);
}

uint32_t PL31ImgGetPixel(const SkinImage* image, int32_t x, int32_t y) {
  return get_pixel(view_of_skin(*image), x, y);
}

void PL31ImgSetPixel(const SkinImage* image, int32_t x, int32_t y, uint32_t pixel) {
  set_pixel(view_of_skin(*image), x, y, pixel);
}

int32_t PL31ImgGetY(const SkinImage* image, int32_t x, int32_t y) {
  // For an RGB565 image this is the expanded top field of the word, at most 0xF8.
  return static_cast<int32_t>(PL31ImgGetPixel(image, x, y) >> 16);
}

}  // namespace quarnel
