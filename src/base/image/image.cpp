/*
 * Creates, releases, copies, fills and re-origins images held in two record types, Offscreen and
 * SkinImage. storage_of turns a format code into a LayoutInfo, and in_plane uses that to turn
 * pixel positions and sizes into bytes and rows of a plane. An Offscreen gets its plane pointers
 * at creation, while a SkinImage starts as one buffer that PL31ImgChunky2Plannar divides later, at
 * the offsets its creation made room for.
 */
#include "base/image/image.h"

#include <algorithm>

namespace quarnel {
namespace {

// Keeps every row size and pitch within 31 bits.
constexpr int kMaxSide = 1 << 28;

// Zero passes, so an empty image is valid. At four bytes a pixel the widest row is 2^28 * 4 = 2^30
// bytes, which fits an int.
bool is_valid_size(int width, int height) {
  return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide;
}

// How an interior or skin code is stored. One that names no layout but is not subsampled still says
// enough: so many full-size planes, or so many bytes a pixel.
LayoutInfo storage_of(Layout layout, uint32_t code) {
  constexpr uint32_t kVariantAndSubsampling = 0xEF000000;
  if (layout != Layout::kUnknown) return describe(layout);
  if ((code & kVariantAndSubsampling) != 0) return {};
  if (!is_planar(code)) return {1, channel_count(code)};
  LayoutInfo planes = describe(Layout::kI444);
  // More than four channels becomes a plane count of 0, which the create and copy calls answer
  // with kErrUnsupportedFormat.
  planes.plane_count = channel_count(code) <= 4 ? channel_count(code) : 0;
  return planes;
}

LayoutInfo storage_of(const Offscreen& image) {
  return storage_of(layout_of_interior(image.format), image.format);
}

LayoutInfo storage_of(const SkinImage& image) {
  return storage_of(layout_of_skin(image.format), image.format);
}

// A position or size in the bytes and rows of one plane. Halves truncate, but the interleaved
// chroma of a semi-planar image is as wide in bytes as the luma.
Point in_plane(const LayoutInfo& info, int plane, Point pixels) {
  if (plane == 0) return {pixels.x * info.pixel_bytes, pixels.y};
  // The product comes before the division: x = 6 with run_step 2 and shift 1 gives byte 6, x = 5
  // with run_step 1 gives 5 / 2 = 2.
  return {pixels.x * info.u.run_step / (1 << info.chroma_shift_x),
          pixels.y / (1 << info.chroma_shift_y)};
}

// Origin and size truncate separately: in planar 4:2:0 a window at x = 1, 3 wide, starts at chroma
// byte 0 and covers 1 byte. Nothing is clipped, so the window must lie inside the image.
ByteView window(const LayoutInfo& info, const ImageView& image, int plane, Point origin,
                Point size) {
  const Point start = in_plane(info, plane, origin);
  const Point extent = in_plane(info, plane, size);
  return {image.plane_row(plane, start.y) + start.x, extent.x, extent.y, image.pitch[plane]};
}

[[nodiscard]] int32_t copy_window(const LayoutInfo& info, const ImageView& source, Point from,
                                  const ImageView& destination, Point to, Point size) {
  if (info.plane_count == 0) return kErrUnsupportedFormat;
  for (int plane = 0; plane < info.plane_count; ++plane) {
    // Tested plane by plane, so a null later plane is reported after the earlier planes have been
    // copied.
    if (!source.plane[plane] || !destination.plane[plane]) return kErrUnknown;
    copy_plane(window(info, source, plane, from, size), window(info, destination, plane, to, size));
  }
  return kOk;
}

// Moves start from the present origin, but each truncates on its own: two moves of one row leave
// 4:2:0 chroma where it was, one move of two rows takes it down one row.
void move_origin(const LayoutInfo& info, uint8_t** planes, const int32_t* pitches, Point origin) {
  for (int plane = 0; plane < info.plane_count; ++plane) {
    const Point start = in_plane(info, plane, origin);
    planes[plane] += static_cast<ptrdiff_t>(start.y) * pitches[plane] + start.x;
  }
}

// The pitch of a plane when a skin image's single buffer is spread.
int spread_pitch(const LayoutInfo& info, int plane, int width) {
  return round_up(in_plane(info, plane, {width, 0}).x, 4);
}

// Planes lie at the offsets that truncated halves give, so the chroma of an odd last row or column
// reaches beyond its plane. The block has room for it.
int64_t single_buffer_bytes(const LayoutInfo& info, int width, int height) {
  // For a 3 by 3 I420 image both pitches are 4: luma ends at 12, U takes two rows up to 20, and V
  // starts at 16, after one whole U row, and ends at 24.
  int64_t start = 0;
  int64_t end = 0;
  for (int plane = 0; plane < info.plane_count; ++plane) {
    const int64_t pitch = spread_pitch(info, plane, width);
    // At width 9 the chroma pitch is 4 but the odd last column needs a fifth byte, so the final
    // row ends 1 byte past its pitch.
    const int64_t overhang = std::max<int64_t>(info.row_bytes(plane, width) - pitch, 0);
    end = std::max(end, start + pitch * info.rows(plane, height) + overhang);
    // Advances by the truncated row count, as PL31ImgChunky2Plannar does; if the two differed,
    // spread planes could leave the block.
    start += pitch * in_plane(info, plane, {0, height}).y;
  }
  return end;
}

}  // namespace

int32_t copy_image(const ImageView& source, const ImageView& destination) {
  if (source.layout != destination.layout) return kErrUnsupportedFormat;
  return copy_window(describe(source.layout), source, {}, destination, {},
                     {source.width, source.height});
}

int32_t qnvImgCreate(MemHandle memory, Offscreen* image, uint32_t format, int32_t width,
                     int32_t height) {
  image->format = format;
  image->width = width;
  image->height = height;
  const LayoutInfo info = storage_of(*image);
  if (info.plane_count == 0) return kErrUnsupportedFormat;
  // A failure after this leaves plane 0 null, so no stale pointer reaches MMemFree. An unsupported
  // format returns earlier and leaves the pointer as it came.
  image->ppu8Plane[0] = nullptr;
  if (!is_valid_size(width, height)) return kErrOutOfMemory;

  // Gives an odd last row its chroma: 4:2:0 with height 5 is laid out as 6 luma and 3 chroma rows.
  const int even_height = round_up(height, 1 << info.chroma_shift_y);
  int64_t offsets[5] = {};
  for (int plane = 0; plane < info.plane_count; ++plane) {
    // Plane 0 takes its pitch from the plain pixel size because row_bytes can be longer there; the
    // excess is added once, at the end of the block.
    const int bytes = plane == 0 ? width * info.pixel_bytes : info.row_bytes(plane, width);
    image->pi32Pitch[plane] = round_up(bytes, 4);
    offsets[plane + 1] =
        offsets[plane] + int64_t{image->pi32Pitch[plane]} * info.rows(plane, even_height);
  }
  // A last group of fewer than eight Y8U4V4 pixels keeps its chroma beyond the pitch.
  const int overhang = std::max(info.row_bytes(0, width) - image->pi32Pitch[0], 0);
  uint8_t* block =
      Buffer<uint8_t>::allocate(memory, offsets[info.plane_count] + overhang).release();
  if (!block) return kErrOutOfMemory;
  for (int plane = 0; plane < info.plane_count; ++plane) {
    image->ppu8Plane[plane] = block + offsets[plane];
  }
  return kOk;
}

void qnvImgRelease(MemHandle memory, Offscreen* image) {
  // The planes share the block that starts at plane 0, so one call frees them together. The other
  // plane pointers keep their old values.
  MMemFree(memory, std::exchange(image->ppu8Plane[0], nullptr));
}

int32_t qnvImgCpy(const Offscreen* source, const Offscreen* destination) {
  return qnvImgCpyEx(source, 0, 0, destination, 0, 0, source->width, source->height);
}

int32_t qnvImgCpyEx(const Offscreen* source, int32_t source_x, int32_t source_y,
                    const Offscreen* destination, int32_t destination_x, int32_t destination_y,
                    int32_t width, int32_t height) {
  if (source == destination) return kOk;
  if (source->format != destination->format) return kErrUnsupportedFormat;
  return copy_window(storage_of(*source), view_of_interior(*source), {source_x, source_y},
                     view_of_interior(*destination), {destination_x, destination_y},
                     {width, height});
}

int32_t qnvImgSet(const Offscreen* image, int32_t value) {
  const auto fill_rows = [&](int plane, int rows) {
    // Fills whole pitches, padding included, so the rows must belong to the image over their full
    // pitch.
    MMemSet(image->ppu8Plane[plane], value, rows * image->pi32Pitch[plane]);
  };
  constexpr uint32_t kTopByteAndChannels = 0xFF00000F;
  constexpr uint32_t kOneBuffer420 = 0x40000003;
  if (!is_planar(image->format)) {
    const bool holds_chroma_rows = (image->format & kTopByteAndChannels) == kOneBuffer420;
    fill_rows(0, holds_chroma_rows ? image->height * 3 / 2 : image->height);
    return kOk;
  }
  const LayoutInfo info = storage_of(*image);
  for (int plane = 0; plane < info.plane_count; ++plane) {
    // The chroma row count truncates: at height 5 a 4:2:0 image has 2 chroma rows filled and a
    // third stays untouched.
    fill_rows(plane, in_plane(info, plane, {0, image->height}).y);
  }
  return kOk;
}

int32_t qnvImgOffset(Offscreen* image, int32_t x, int32_t y) {
  move_origin(storage_of(*image), image->ppu8Plane, image->pi32Pitch, {x, y});
  return kOk;
}

Offscreen* qnvImgOffset_YUYV(Offscreen* image, int32_t x, int32_t y) {
  move_origin(describe(Layout::kYuyv), image->ppu8Plane, image->pi32Pitch, {x, y});
  return image;
}

Rect* qnvImgRect(Rect* rect, int32_t width, int32_t height) {
  *rect = rect_of_size(width, height);
  return rect;
}

int32_t PL31ImgCreate(MemHandle memory, SkinImage* image, uint32_t format, int32_t width,
                      int32_t height) {
  *image = {width, height, format, {}, {}};
  const LayoutInfo info = storage_of(*image);
  if (info.plane_count == 0) return kErrUnsupportedFormat;
  if (!is_valid_size(width, height)) return kErrOutOfMemory;
  // Planes 1 to 3 stay null, which marks the image as a single buffer until it is spread.
  image->pitch[0] = spread_pitch(info, 0, width);
  image->plane[0] =
      Buffer<uint8_t>::allocate(memory, single_buffer_bytes(info, width, height)).release();
  return image->plane[0] ? kOk : kErrOutOfMemory;
}

void PL31ImgRelease(MemHandle memory, SkinImage* image) {
  if (!image) return;
  MMemFree(memory, image->plane[0]);
  std::fill_n(image->plane, 4, nullptr);
}

int32_t PL31ImgChunky2Plannar(SkinImage* image) {
  if (!is_planar(image->format) || image->plane[1]) return kOk;
  const LayoutInfo info = storage_of(*image);
  if (info.plane_count == 0) return kErrUnsupportedFormat;
  if (info.plane_count == 1 || !image->plane[0]) return kOk;

  // A semi-planar buffer keeps the caller's pitch; a planar one has the pitch that Create gives.
  const bool semi_planar = info.u.plane == info.v.plane;
  if (!semi_planar) image->pitch[0] = spread_pitch(info, 0, image->width);
  for (int plane = 1; plane < info.plane_count; ++plane) {
    const ptrdiff_t rows_before = in_plane(info, plane - 1, {0, image->height}).y;
    // Needs the pitch of the plane before, so planes go in ascending order. An 8 by 6 I420 image
    // puts U at 8 * 6 = 48 and V at 48 + 4 * 3 = 60.
    image->plane[plane] = image->plane[plane - 1] + rows_before * image->pitch[plane - 1];
    image->pitch[plane] = semi_planar ? image->pitch[0] : spread_pitch(info, plane, image->width);
  }
  return kOk;
}

int32_t PL31ImgCpy(const SkinImage* source, const SkinImage* destination) {
  if (source == destination) return kOk;
  if (source->format != destination->format) return kErrUnsupportedFormat;
  return copy_window(storage_of(*source), view_of_skin(*source), {}, view_of_skin(*destination), {},
                     {source->width, source->height});
}

int32_t PL31ImgOffset(SkinImage* image, int32_t x, int32_t y) {
  // Dropped on purpose: an unknown layout has no planes for the origin to move.
  (void)PL31ImgChunky2Plannar(image);
  // Spreading has to come first, because it places the chroma relative to plane 0 and would start
  // from a moved origin.
  move_origin(storage_of(*image), image->plane, image->pitch, {x, y});
  return kOk;
}

}  // namespace quarnel
