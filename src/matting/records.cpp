// The matting library's images, masks, blocks, plain images and face info.
#include <algorithm>
#include <cstring>
#include <limits>

#include "base/geometry.h"
#include "base/image/formats.h"
#include "base/image/matting_formats.h"
#include "base/landmark_slots.h"
#include "base/maths/maths.h"
#include "base/numeric.h"
#include "base/plane.h"
#include "matting/matting.h"

namespace quarnel {
namespace {

// The layout that a code's images hold; unknown codes describe no plane.
LayoutInfo matting_info(uint32_t format) { return describe(layout_of_matting(format)); }

// The bytes of a row and the rows of a plane of a matting image, which holds whole samples only.
int32_t plane_row_bytes(const LayoutInfo& info, int plane, int32_t width) {
  return info.row_bytes(plane, width, OddEdge::kWholeSamples);
}
int32_t plane_rows(const LayoutInfo& info, int plane, int32_t height) {
  return info.rows(plane, height, OddEdge::kWholeSamples);
}

}  // namespace

bool matting_image_fits(const Offscreen& image) { return planes_fit(view_of_matting(image)); }

namespace {

// Null for a size of 0 or less, as for one that does not fit 31 bits.
uint8_t* allocate_bytes(MemHandle memory, int64_t bytes) {
  // Callers test the size themselves, because a null result alone does not tell an empty plane
  // from a failed allocation. The upper limit keeps the cast to int32_t lossless.
  if (bytes <= 0 || bytes > std::numeric_limits<int32_t>::max()) return nullptr;
  return static_cast<uint8_t*>(MMemAlloc(memory, static_cast<int32_t>(bytes)));
}

// The pointer comes by reference so that the owner's field becomes null, which makes a second
// release of the same record do nothing.
void free_and_clear(MemHandle memory, uint8_t*& block) {
  if (block) MMemFree(memory, block);
  block = nullptr;
}

// The view shares the mask's memory and can be written through even when the mask is const; the
// threshold and union functions change pixels this way.
ByteView mask_view(const MattingMask& mask) {
  return {mask.data, mask.width, mask.height, mask.pitch};
}

// The view's width is in bytes, not pixels: 10 pixels of 3 channels at 8 bits give 30. Loops over
// this view therefore visit each channel byte, not each pixel.
ByteView plain_view(const PlainImage& image) {
  return {image.data, image.width * image.channels * (image.depth / 8), image.height, image.step};
}

// The faces' arrays, allocated for `count` faces; rolls and outlines as the source has them.
[[nodiscard]] int32_t allocate_face_arrays(MemHandle memory, const SkinFaceInfo& source,
                                           SkinFaceInfo& destination) {
  // Emptying the destination first lets the caller pass it to qfvideomskd_FaceinfoRelease after a
  // failure at any later step.
  destination = {};
  const int32_t count = source.count;
  destination.rects = allocate_records<Rect>(memory, count);
  destination.rolls = allocate_records<int32_t>(memory, count);
  if (!destination.rects || !destination.rolls) return kErrOutOfMemory;
  destination.count = count;
  std::memcpy(destination.rects, source.rects, count * sizeof(Rect));
  // A source without rolls still yields an array of zeros, so the copy has a roll for each face.
  if (source.rolls) {
    std::memcpy(destination.rolls, source.rolls, count * sizeof(int32_t));
  } else {
    std::memset(destination.rolls, 0, count * sizeof(int32_t));
  }
  if (!source.outlines) return kOk;
  destination.outlines = allocate_records<OutlineEntry>(memory, count);
  if (!destination.outlines) return kErrOutOfMemory;
  // The entries are zeroed before any is filled, so that a release after a failure halfway finds
  // null points for the faces not yet reached.
  std::memset(destination.outlines, 0, count * sizeof(OutlineEntry));
  for (int32_t face = 0; face < count; ++face) {
    const OutlineEntry& outline = source.outlines[face];
    // A face without usable points keeps its zeroed entry, which keeps the outline index equal to
    // the face index.
    if (!outline.points || outline.count <= 0) continue;
    auto* points = allocate_records<Point>(memory, outline.count);
    if (!points) return kErrOutOfMemory;
    std::memcpy(points, outline.points, outline.count * sizeof(Point));
    // The entry is stored before the next face is tried, so points already allocated can be
    // reached from the destination if a later allocation fails.
    destination.outlines[face] = {points, outline.count};
  }
  return kOk;
}

// Gives the angle of the line from a to b in degrees, from 0 to 360. As image y grows downwards,
// dy is taken as a minus b: a (10,30) and b (30,10) give dx 20, dy 20 and a roll of 45.
int32_t roll_from_eyes(Point a, Point b) {
  const int32_t dx = b.x - a.x;
  const int32_t dy = a.y - b.y;
  // A vertical line is settled here because the slope below divides by dx. Two equal points also
  // end here, with 270.
  if (dx == 0) return dy > 0 ? 90 : 270;
  if (dy == 0) return dx < 1 ? 180 : 0;
  constexpr float kDegreesPerRadian = 180 / 3.1415926f;
  const int32_t roll = to_int(FATAN(static_cast<float>(dy) / dx) * kDegreesPerRadian);
  // The arctangent covers only -90 to 90, so the quadrant comes from the signs: dx -20 and dy 20
  // give -45, then 135, while dx 20 and dy -20 give -45, then 315. A very slight negative slope
  // can give 360 instead of 0.
  if (dx < 0) return roll + 180;
  return dy < 0 ? roll + 360 : roll;
}

// The eyes of an outline of 16, 95 or 4 points. Any other count has no eyes.
bool eyes_of(const OutlineEntry& outline, Point& a, Point& b) {
  // The count alone selects the point layout, so the array must really hold that many points. When
  // the result is false, a and b are left unset and must not be read.
  const Point* points = outline.points;
  switch (outline.count) {
    case 16:
      a = midpoint(points[0], points[3]);
      b = midpoint(points[4], points[7]);
      return true;
    case kLandmarkCount:
      a = midpoint(points[kLeftEyeOuter], points[kLeftEyeInner]);
      b = midpoint(points[kRightEyeInner], points[kRightEyeOuter]);
      return true;
    case 4:
      a = points[0];
      b = points[1];
      return true;
    default:
      return false;
  }
}

// The factor is a fixed-point number with 10 fraction bits, so 512 means one half: 101 * 512 >> 10
// is 50. The product is formed in 64 bits and then saturated, so large coordinates stop at the
// int32_t limits instead of wrapping.
int32_t scaled(int32_t value, int64_t factor) {
  return saturate<int32_t>((int64_t{value} * factor) >> 10);
}

}  // namespace

extern "C" {

// The record is overwritten without freeing planes it may already hold, so release a used image
// first. An unknown format returns before the record is touched.
int32_t qfvideomskd_ImgCreate(MemHandle memory, Offscreen* image, uint32_t format, int32_t width,
                              int32_t height) {
  if (!image) return kSkinExtractNull;
  const LayoutInfo info = matting_info(format);
  if (info.plane_count == 0) return kSkinExtractUnsupportedFormat;
  // Only the packed layouts start cleared.
  const bool cleared = info.plane_count == 1;
  *image = {format, width, height, {}, {}};
  for (int plane = 0; plane < info.plane_count; ++plane) {
    // The pitch is recorded even for a plane that turns out to have no bytes.
    image->pi32Pitch[plane] = matting_pitch(plane_row_bytes(info, plane, width));
    const int64_t bytes = int64_t{image->pi32Pitch[plane]} * plane_rows(info, plane, height);
    // An empty plane is not an error: its pointer stays null and the result can still be kOk, so
    // callers must not take success as proof of pixels.
    if (bytes <= 0) continue;
    image->ppu8Plane[plane] = allocate_bytes(memory, bytes);
    if (!image->ppu8Plane[plane]) {
      // The release is valid at this point because the format is already stored and the planes not
      // yet reached are null.
      qfvideomskd_ImgRelease(memory, image);
      return kErrOutOfMemory;
    }
    if (cleared) std::memset(image->ppu8Plane[plane], 0, bytes);
  }
  return kOk;
}

void qfvideomskd_ImgRelease(MemHandle memory, Offscreen* image) {
  if (!image) return;
  // The number of planes is derived from the format, so the format must not change between
  // creation and release. Size, format and pitches stay in the record afterwards.
  const int plane_count = matting_info(image->format).plane_count;
  for (int plane = 0; plane < plane_count; ++plane) free_and_clear(memory, image->ppu8Plane[plane]);
}

// Copies plane by plane with each side's own pitch, so the two images may be padded differently.
// The extent comes from the source alone; the destination needs planes at least that large.
int32_t qfvideomskd_ImgCpy(const Offscreen* source, Offscreen* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->format != destination->format) return kSkinExtractUnsupportedFormat;
  const LayoutInfo info = matting_info(source->format);
  for (int plane = 0; plane < info.plane_count; ++plane) {
    const int32_t row_bytes = plane_row_bytes(info, plane, source->width);
    const int32_t rows = plane_rows(info, plane, source->height);
    copy_plane<uint8_t>(
        {source->ppu8Plane[plane], row_bytes, rows, source->pi32Pitch[plane]},
        {destination->ppu8Plane[plane], row_bytes, rows, destination->pi32Pitch[plane]});
  }
  return kOk;
}

// Pass a mask that owns no block. The data pointer is written only after a successful allocation,
// so for an empty size or a failure it keeps the value it had on entry, while the size and pitch
// are already set.
int32_t qfvideomskd_MskCreate(MemHandle memory, MattingMask* mask, int32_t width, int32_t height) {
  if (!mask) return kSkinExtractNull;
  mask->width = width;
  mask->height = height;
  mask->pitch = matting_pitch(width);
  const int64_t bytes = int64_t{mask->pitch} * height;
  if (bytes <= 0) return kOk;
  uint8_t* data = allocate_bytes(memory, bytes);
  if (!data) return kErrOutOfMemory;
  std::memset(data, 0, bytes);
  mask->data = data;
  return kOk;
}

void qfvideomskd_MskRelease(MemHandle memory, MattingMask* mask) {
  if (mask) free_and_clear(memory, mask->data);
}

int32_t qfvideomskd_MskCpy(MemHandle memory, const MattingMask* source, MattingMask* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source == destination) return kOk;
  // The size covers whole rows with their padding, which is why the source's pitch can be taken
  // over unchanged.
  const int64_t bytes = int64_t{source->pitch} * source->height;
  uint8_t* data = allocate_bytes(memory, bytes);
  // A null block is a failure only when there were bytes to copy; an empty source makes an empty
  // destination.
  if (!data && bytes > 0) return kErrOutOfMemory;
  if (data) std::memcpy(data, source->data, bytes);
  // The old block is freed only once the copy exists, so a failed allocation leaves the
  // destination as it was.
  free_and_clear(memory, destination->data);
  *destination = {data, source->pitch, source->width, source->height};
  return kOk;
}

// The block takes its size from the rectangle and keeps a copy of it, which
// qfvideomskd_UpdateBlock later uses as the position in the image plane. An empty rectangle gives
// kOk without an allocation.
int32_t qfvideomskd_BlockCreate(MemHandle memory, MattingBlock* block, const Rect* rect) {
  if (!block || !rect) return kSkinExtractNull;
  block->rect = *rect;
  block->width = rect->width();
  block->height = rect->height();
  block->pitch = matting_pitch(block->width);
  const int64_t bytes = int64_t{block->pitch} * block->height;
  if (bytes <= 0) return kOk;
  // The samples are not cleared; an update with a non-zero direction fills them.
  block->data = allocate_bytes(memory, bytes);
  return block->data ? kOk : kErrOutOfMemory;
}

void qfvideomskd_BlockRelease(MemHandle memory, MattingBlock* block) {
  if (!block) return;
  free_and_clear(memory, block->data);
  // The rectangle is kept but the size is zeroed, so an update with a released block fails its
  // size check unless the rectangle itself is empty.
  block->width = block->height = block->pitch = 0;
}

// Moves one channel between an image plane and the block: a non-zero direction reads the image
// into the block, and 0 writes the block back. Other formats and negative channels are accepted
// and change nothing.
int32_t qfvideomskd_UpdateBlock(Offscreen* image, MattingBlock* block, int32_t channel,
                                int32_t direction) {
  if (!image || !block) return kSkinExtractNull;
  if (image->format != kMattingNv21 && image->format != kMattingNv12) return kOk;
  if (channel < 0) return kOk;
  if (channel > 2) return kSkinExtractInvalid;
  const Rect& rect = block->rect;
  const bool chroma = channel > 0;
  // The rectangle counts samples of the chosen plane, so for chroma it is in half-size
  // coordinates: a 640 x 480 image allows 320 x 240.
  const Rect bounds = chroma ? rect_of_size(image->width / 2, image->height / 2)
                             : rect_of_size(image->width, image->height);
  // The sample loops have no checks of their own. This test keeps them inside the image plane and
  // makes the block's size agree with the rectangle that drives the loops.
  if (!contains(bounds, rect) || block->width != rect.width() || block->height != rect.height()) {
    return kSkinExtractNoExtent;
  }
  const int step = chroma ? 2 : 1;
  // Chroma samples are interleaved in pairs, so channel 1 starts at byte 0 and channel 2 at byte
  // 1. The choice is by position: channel 1 is V in NV21 but U in NV12.
  uint8_t* const plane = image->ppu8Plane[chroma ? 1 : 0] + (chroma ? channel - 1 : 0);
  const int32_t pitch = image->pi32Pitch[chroma ? 1 : 0];
  for (int y = 0; y < rect.height(); ++y) {
    // The row offset is widened before the multiplication so that it cannot overflow 32 bits. For
    // channel 2 and a left edge of 5, the first sample is at byte 1 + 5 * 2 = 11 of the row.
    uint8_t* samples = plane + static_cast<ptrdiff_t>(rect.top + y) * pitch + rect.left * step;
    uint8_t* row = block->data + static_cast<ptrdiff_t>(y) * block->pitch;
    for (int x = 0; x < rect.width(); ++x) {
      if (direction) {
        row[x] = samples[x * step];
      } else {
        samples[x * step] = row[x];
      }
    }
  }
  return kOk;
}

int32_t qfvideomskd_Thres_Msk(MattingMask* mask, int32_t threshold) {
  if (!mask) return kSkinExtractNull;
  const ByteView view = mask_view(*mask);
  for (int y = 0; y < view.height; ++y) {
    uint8_t* row = view.row(y);
    // The comparison is strict, so a pixel equal to the threshold becomes 0. A negative threshold
    // turns all pixels to 255, and one of 255 or more clears them.
    for (int x = 0; x < view.width; ++x) row[x] = row[x] > threshold ? 255 : 0;
  }
  return kOk;
}

// No pixels are copied: the mask points into the image's block, so it is valid only while the
// image is, and only one of the two may free the block. The width is taken in pixels, which suits
// images of one byte per pixel. Both pointers must be non-null.
MattingMask* qfvideomskd_TranToMyMask(MattingMask* out, const PlainImage* image) {
  *out = {image->data, image->step, image->width, image->height};
  return out;
}

int32_t qfvideomskd_UnionMask(const MattingMask* source, MattingMask* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->width != destination->width || source->height != destination->height) {
    return kSkinExtractInvalid;
  }
  for (int y = 0; y < source->height; ++y) {
    const uint8_t* from = mask_view(*source).row(y);
    uint8_t* to = mask_view(*destination).row(y);
    // The maximum acts as a logical or for masks of 0 and 255, and keeps the stronger value where
    // edges are soft.
    for (int x = 0; x < source->width; ++x) to[x] = std::max(to[x], from[x]);
  }
  return kOk;
}

// Counts matching bytes, so an image with several channels can count more than once per pixel. The
// value is compared as an int, and one outside 0 to 255 matches nothing.
int32_t qfvideomskd_GetMskArear(const PlainImage* image, int32_t value) {
  if (!image || !image->data) return 0;
  const ByteView view = plain_view(*image);
  int32_t count = 0;
  for (int y = 0; y < view.height; ++y)
    count += std::count(view.row(y), view.row(y) + view.width, value);
  return count;
}

int32_t qfvideomskd_MskBound(const MattingMask* mask, int32_t value, Rect* bound) {
  if (!mask || !bound) return kSkinExtractNull;
  // The box starts inverted, and its right edge stays at -1 until a pixel matches, which is how an
  // absent value is recognised below.
  Rect found{mask->width, mask->height, -1, -1};
  const ByteView view = mask_view(*mask);
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      // Each pixel joins as a box whose right and bottom are the pixel itself. The bound is
      // therefore inclusive, and its last column and row hold matching pixels.
      if (view.row(y)[x] == value) found = unite(found, {x, y, x, y});
    }
  }
  *bound = found.right < 0 ? Rect{} : found;
  return kOk;
}

// Subtracts b from a copy of a: a pixel is cleared only where both are 255, so a value of 100 in a
// survives a 255 in b. The caller owns the result and frees it with qfvideomskd_ReleaseImg.
PlainImage* qfvideomskd_MskAbstract(MemHandle memory, const PlainImage* a, const PlainImage* b) {
  if (!a || !b || a->width != b->width || a->height != b->height || a->step != b->step) {
    return nullptr;
  }
  PlainImage* result = qfvideomskd_CopyImg(memory, a);
  if (!result) return nullptr;
  const ByteView view = plain_view(*result);
  const ByteView other = plain_view(*b);
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      if (view.row(y)[x] == 255 && other.row(y)[x] == 255) view.row(y)[x] = 0;
    }
  }
  return result;
}

// Copies the first plane in a single block, padding included, which is why the pitches must be
// equal and not merely large enough. The number of bytes comes from the plain image, here and in
// the reverse direction.
int32_t qfvideomskd_RAWImg2QSE(const PlainImage* source, Offscreen* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->width != destination->width || source->height != destination->height ||
      source->step != destination->pi32Pitch[0]) {
    return kSkinExtractInvalid;
  }
  std::memcpy(destination->ppu8Plane[0], source->data, source->size);
  return kOk;
}

int32_t qfvideomskd_QSE2RAWImg(const Offscreen* source, PlainImage* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->width != destination->width || source->height != destination->height ||
      source->pi32Pitch[0] != destination->step) {
    return kSkinExtractInvalid;
  }
  std::memcpy(destination->data, source->ppu8Plane[0], destination->size);
  return kOk;
}

// The depth is in bits per channel. Header, pixels and row table are three allocations, and the
// pixels start at zero.
PlainImage* qfvideomskd_CreateImg(MemHandle memory, int32_t width, int32_t height, int32_t depth,
                                  int32_t channels) {
  if (width < 0 || height < 0 || depth <= 0 || channels <= 0) return nullptr;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 channels at 8 bits take 15 bytes and
  // get a step of 16. The 64-bit arithmetic lets the limits below be tested before anything is
  // narrowed.
  const int64_t step = round_up<int64_t>(int64_t{width} * depth * channels / 8, 4);
  const int64_t size = step * height;
  if (size > std::numeric_limits<int32_t>::max() ||
      int64_t{height} * int32_t{sizeof(uint8_t*)} > std::numeric_limits<int32_t>::max()) {
    return nullptr;
  }
  auto* image = allocate_records<PlainImage>(memory, 1);
  if (!image) return nullptr;
  *image = {
      width,   height, static_cast<int32_t>(step), static_cast<int32_t>(size), channels, depth,
      nullptr, nullptr};
  // At least one byte is requested, so that an image without pixels still has non-null data;
  // qfvideomskd_CopyImg refuses an image whose data is null.
  image->data = static_cast<uint8_t*>(MMemAlloc(memory, std::max<int32_t>(image->size, 1)));
  image->rows = allocate_records<uint8_t*>(memory, height);
  if (!image->data || !image->rows) {
    // Both pointers were set to null in the header before the allocations, so the release can
    // handle whichever of them failed.
    qfvideomskd_ReleaseImg(memory, &image);
    return nullptr;
  }
  std::memset(image->data, 0, image->size);
  // The conversion functions reach pixels through this table, so it must be rebuilt whenever data
  // moves to another block.
  for (int32_t row = 0; row < height; ++row) image->rows[row] = image->data + row * step;
  return image;
}

void qfvideomskd_ReleaseImg(MemHandle memory, PlainImage** image) {
  if (!image || !*image) return;
  // The pixels and the row table go first because they are reached through the header, which is
  // freed last.
  free_and_clear(memory, (*image)->data);
  free_records(memory, (*image)->rows);
  free_records(memory, *image);
}

PlainImage* qfvideomskd_CopyImg(MemHandle memory, const PlainImage* source) {
  if (!source || !source->data) return nullptr;
  PlainImage* copy =
      qfvideomskd_CreateImg(memory, source->width, source->height, source->depth, source->channels);
  // The pixels are copied as one block, so the source's step must be the 4-byte rounded one that
  // the new image gets.
  if (copy) std::memcpy(copy->data, source->data, source->size);
  return copy;
}

int32_t qfvideomskd_CopyImg2(MemHandle memory, PlainImage* destination, const PlainImage* source) {
  if (!destination || !source) return kSkinExtractNull;
  PlainImage* copy = qfvideomskd_CopyImg(memory, source);
  // The copy is made before the old buffers are freed, so the destination is untouched on failure.
  // A source without data is reported with this same code.
  if (!copy) return kErrOutOfMemory;
  free_and_clear(memory, destination->data);
  free_records(memory, destination->rows);
  *destination = *copy;
  // Only the temporary header is freed; its pixels and row table now belong to the destination.
  free_records(memory, copy);
  return kOk;
}

void qfvideomskd_U1to_I32(const PlainImage* bytes, PlainImage* words) {
  if (!bytes || !words || bytes->width != words->width || bytes->height != words->height) return;
  for (int y = 0; y < bytes->height; ++y) {
    const uint8_t* from = bytes->rows[y];
    auto* to = reinterpret_cast<int32_t*>(words->rows[y]);
    // Only the first channel of each pixel is read. The target needs room for one 32-bit word per
    // pixel, since just width and height were compared.
    for (int x = 0; x < bytes->width; ++x) to[x] = from[x * bytes->channels];
  }
}

void qfvideomskd_I32to_U1(const PlainImage* words, PlainImage* bytes) {
  if (!bytes || !words || bytes->width != words->width || bytes->height != words->height) return;
  for (int y = 0; y < bytes->height; ++y) {
    const auto* from = reinterpret_cast<const int32_t*>(words->rows[y]);
    uint8_t* to = bytes->rows[y];
    // The cast keeps the low 8 bits and does not clamp: 255 stays 255, but 300 becomes 44.
    for (int x = 0; x < bytes->width; ++x) to[x] = static_cast<uint8_t>(from[x]);
  }
}

void U1to_I32_Thres(const PlainImage* bytes, PlainImage* words, int32_t threshold) {
  if (!bytes || !words || bytes->width != words->width || bytes->height != words->height) return;
  for (int y = 0; y < bytes->height; ++y) {
    const uint8_t* from = bytes->rows[y];
    auto* to = reinterpret_cast<int32_t*>(words->rows[y]);
    for (int x = 0; x < bytes->width; ++x) {
      // Words at or below the threshold are not written, so the target must already hold the
      // wanted background, such as the zeros of a newly created image.
      if (from[x * bytes->channels] > threshold) to[x] = 255;
    }
  }
}

// The arrays are built in a local record and handed over only when complete, so a failure leaves
// the destination as it was. Arrays the destination already holds are not freed here.
int32_t qfvideomskd_FaceinfoCpy(MemHandle memory, const SkinFaceInfo* source,
                                SkinFaceInfo* destination) {
  if (!source || !destination) return kSkinExtractNull;
  if (source->count < 1) return kSkinExtractNoFaces;
  if (!source->rects) return kSkinExtractNoRects;
  SkinFaceInfo copy;
  const int32_t result = allocate_face_arrays(memory, *source, copy);
  if (result != kOk) {
    qfvideomskd_FaceinfoRelease(memory, &copy);
    return result;
  }
  *destination = copy;
  return kOk;
}

int32_t qfvideomskd_FaceinfoResize(MemHandle memory, float factor_x, float factor_y,
                                   const SkinFaceInfo* source, SkinFaceInfo* destination) {
  if (!source || !destination) return kSkinExtractNull;
  // Written as a negated comparison so that NaN is rejected too. It comes before the copy, so a
  // bad factor allocates nothing.
  if (!(factor_x > 0) || !(factor_y > 0)) return kSkinExtractInvalid;
  const int32_t result = qfvideomskd_FaceinfoCpy(memory, source, destination);
  if (result != kOk) return result;
  // Coordinates are divided by the factor, in fixed point: a factor of 2 gives 512 and halves
  // them, and 0.5 gives 2048 and doubles them. Rolls are copied without change.
  const int64_t scale_x = to_int(1024 / factor_x);
  const int64_t scale_y = to_int(1024 / factor_y);
  for (int32_t face = 0; face < destination->count; ++face) {
    Rect& rect = destination->rects[face];
    rect = {scaled(rect.left, scale_x), scaled(rect.top, scale_y), scaled(rect.right, scale_x),
            scaled(rect.bottom, scale_y)};
    if (!destination->outlines) continue;
    const OutlineEntry& outline = destination->outlines[face];
    for (int32_t point = 0; point < outline.count; ++point) {
      Point& at = outline.points[point];
      at = {scaled(at.x, scale_x), scaled(at.y, scale_y)};
    }
  }
  return kOk;
}

int32_t qfvideomskd_FaceinfoAdjust(SkinFaceInfo* faces, int32_t width, int32_t height) {
  if (!faces) return kSkinExtractNull;
  if (faces->count <= 0 || !faces->rects) return kOk;
  // The inner maximum keeps the upper bound at 0 or more, because std::clamp requires bounds in
  // order even for an image of size 0.
  const auto clamp_x = [&](int32_t x) { return std::clamp(x, 0, std::max(width - 1, 0)); };
  const auto clamp_y = [&](int32_t y) { return std::clamp(y, 0, std::max(height - 1, 0)); };
  for (int32_t face = 0; face < faces->count; ++face) {
    Rect& rect = faces->rects[face];
    rect = {clamp_x(rect.left), clamp_y(rect.top), clamp_x(rect.right), clamp_y(rect.bottom)};
    // A face without points keeps its roll, as there is nothing to measure it from.
    if (!faces->outlines || !faces->outlines[face].points) continue;
    OutlineEntry& outline = faces->outlines[face];
    for (int32_t point = 0; point < outline.count; ++point) {
      Point& at = outline.points[point];
      at = {clamp_x(at.x), clamp_y(at.y)};
    }
    if (!faces->rolls || outline.count <= 0) continue;
    Point a, b;
    // The roll is measured after the points were clamped, so it matches the stored outline. An
    // outline without known eyes gets 270.
    faces->rolls[face] = eyes_of(outline, a, b) ? roll_from_eyes(a, b) : 270;
  }
  return kOk;
}

void qfvideomskd_FaceinfoRelease(MemHandle memory, SkinFaceInfo* faces) {
  if (!faces) return;
  if (faces->outlines) {
    // The point arrays are reached through the outlines, so they are freed first. The count must
    // still be the one the arrays were made with.
    for (int32_t face = 0; face < faces->count; ++face)
      free_records(memory, faces->outlines[face].points);
    free_records(memory, faces->outlines);
  }
  free_records(memory, faces->rects);
  free_records(memory, faces->rolls);
  *faces = {};
}

int32_t qfvideomskd_TransformRect(const Rect* source, Rect* destination, int32_t width,
                                  int32_t height, int32_t origin_x, int32_t origin_y, float scale) {
  if (!source || !destination || !(scale > 0)) return kSkinExtractNull;
  const auto map = [scale](int32_t value, int32_t origin, int32_t low, int32_t high) {
    // The origin is removed before the division: 250 with origin 50 and scale 2 gives 100. In a
    // width of 80, a left edge there becomes 79 and a right edge 80, since right and bottom may
    // lie one past the last pixel. Width and height must be at least 1 for the bounds to be in
    // order.
    return std::clamp(to_int(static_cast<float>(value - origin) / scale), low, high);
  };
  *destination = {map(source->left, origin_x, 0, width - 1),
                  map(source->top, origin_y, 0, height - 1), map(source->right, origin_x, 0, width),
                  map(source->bottom, origin_y, 0, height)};
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
