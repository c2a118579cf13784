// Rotation of plain images: right angles, any angle with a record of where each source pixel
// went, the way back through that record, and a copy into an image of another size.
//
// Angles are whole degrees, clockwise in image coordinates. Outputs are passed by the address of
// an image pointer; an image already there is released and replaced.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/maths/maths.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

// Depth counts bits per channel: three 8-bit channels make 3 bytes, and the two 32-bit channels of
// a rotation map make 8.
int32_t pixel_bytes(const PlainImage& image) { return image.channels * image.depth / 8; }

uint8_t* pixel(const PlainImage& image, int32_t x, int32_t y) {
  return image.rows[y] + x * pixel_bytes(image);
}

// Releases the image in the slot before creating the new one, so like must be a different image:
// its depth and channels are read after the release. On failure the slot is left null.
bool replace(MemHandle memory, PlainImage** slot, int32_t width, int32_t height,
             const PlainImage& like) {
  qfvideomskd_ReleaseImg(memory, slot);
  *slot = qfvideomskd_CreateImg(memory, width, height, like.depth, like.channels);
  return *slot != nullptr;
}

enum class Turn { kClockwise, kHalf, kAnticlockwise };

// Walks the output and fetches one source pixel for each place, so no output pixel stays unset.
// Null arguments give kSkinExtractInvalid here, not kSkinExtractNull.
[[nodiscard]] int32_t right_angle(MemHandle memory, const PlainImage* source,
                                  PlainImage** destination, Turn turn) {
  if (!source || !destination) return kSkinExtractInvalid;
  const int32_t w = source->width, h = source->height;
  const bool swap = turn != Turn::kHalf;
  // Quarter turns exchange width and height; a half turn keeps them.
  if (!replace(memory, destination, swap ? h : w, swap ? w : h, *source)) return kErrOutOfMemory;
  const PlainImage& out = **destination;
  const int32_t bytes = pixel_bytes(*source);
  for (int32_t i = 0; i < out.height; ++i) {
    for (int32_t j = 0; j < out.width; ++j) {
      // For a source 4 wide and 3 high turned clockwise, output (0, 0) comes from source (0, 2),
      // the bottom left corner. Turned anticlockwise, it comes from (3, 0), the top right one.
      const uint8_t* from = turn == Turn::kClockwise ? pixel(*source, i, h - 1 - j)
                            : turn == Turn::kHalf    ? pixel(*source, w - 1 - j, h - 1 - i)
                                                     : pixel(*source, w - 1 - i, j);
      std::memcpy(pixel(out, j, i), from, bytes);
    }
  }
  return kOk;
}

}  // namespace

extern "C" {

int32_t qfvideomskd_rotate_clockwise_90(MemHandle memory, const PlainImage* source,
                                        PlainImage** destination) {
  return right_angle(memory, source, destination, Turn::kClockwise);
}

int32_t qfvideomskd_rotate_clockwise_180(MemHandle memory, const PlainImage* source,
                                         PlainImage** destination) {
  return right_angle(memory, source, destination, Turn::kHalf);
}

int32_t qfvideomskd_rotate_unclockwise_90(MemHandle memory, const PlainImage* source,
                                          PlainImage** destination) {
  return right_angle(memory, source, destination, Turn::kAnticlockwise);
}

// Maps each output pixel back to its nearest source pixel and notes in map, which has the source's
// size, where that source pixel landed. Both images belong to the caller, and the map stays
// allocated if creating the destination fails.
int32_t qfvideomskd_RotateImgClockwise(MemHandle memory, const PlainImage* source, int32_t angle,
                                       PlainImage** destination, PlainImage** map) {
  if (!source || !destination || !map) return kSkinExtractNull;
  qfvideomskd_ReleaseImg(memory, map);
  *map = qfvideomskd_CreateImg(memory, source->width, source->height, 32, 2);
  if (!*map) return kErrOutOfMemory;
  const float theta = static_cast<float>(angle * 3.141592653589793 / 180);
  const float c = FCOS(theta), s = FSIN(theta);
  int32_t out_w = 0, out_h = 0;
  qfvideomskd_GetRolledSize(source->width, source->height, angle, &out_w, &out_h);
  if (!replace(memory, destination, out_w, out_h, *source)) return kErrOutOfMemory;
  const double w = source->width, h = source->height;
  // These offsets send the centre of the output to the centre of the source. At 90 degrees, taking
  // c as 0, s as 1 and an output of h by w, they reduce to column i and row h - 1 - j, the same as
  // the clockwise quarter turn.
  const float a = static_cast<float>(-s * (out_h - 1) / 2.0 - c * (out_w - 1) / 2.0 + (w - 1) / 2);
  const float k = static_cast<float>(-c * (out_h - 1) / 2.0 + s * (out_w - 1) / 2.0 + (h - 1) / 2);
  const PlainImage& out = **destination;
  const int32_t bytes = pixel_bytes(*source);
  for (int32_t i = 0; i < out_h; ++i) {
    for (int32_t j = 0; j < out_w; ++j) {
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      // Adding 0.5 before the cut rounds to the nearest pixel: 2.6 becomes 3.1 and then 3.
      const int32_t column = static_cast<int32_t>(static_cast<double>(s * fi + c * fj + a) + 0.5);
      const int32_t row = static_cast<int32_t>(static_cast<double>(c * fi - s * fj + k) + 0.5);
      // Corners that the source does not cover become 255 in all bytes and leave no entry in the
      // map.
      if (column < 0 || column >= source->width || row < 0 || row >= source->height) {
        std::memset(pixel(out, j, i), 255, bytes);
        continue;
      }
      std::memcpy(pixel(out, j, i), pixel(*source, column, row), bytes);
      // Rounding can bring several output pixels to one source pixel; the last one visited stays
      // in the map.
      int32_t* entry = reinterpret_cast<int32_t*>(pixel(**map, column, row));
      entry[0] = j;
      entry[1] = i;
    }
  }
  return kOk;
}

// Uses an exact turn near 90, 180 and 270 degrees and the general rotation otherwise. The map is
// written only by the general rotation, so after an exact turn it is as the caller passed it.
int32_t qfvideomskd_RotateImg(MemHandle memory, const PlainImage* source, int32_t angle,
                              PlainImage** destination, PlainImage** map, int32_t tolerance) {
  if (!source || !destination || !map) return kSkinExtractNull;
  while (angle < 0) angle += 360;
  // Together with the loop above this brings the angle into 0 to 360: -90 becomes 270 and 450
  // becomes 90, while 360 itself stays.
  if (angle > 360) angle %= 360;
  // The chosen rotation's failure is passed on.
  if (std::abs(angle - 90) < tolerance) {
    return qfvideomskd_rotate_clockwise_90(memory, source, destination);
  }
  if (std::abs(angle - 180) < tolerance) {
    return qfvideomskd_rotate_clockwise_180(memory, source, destination);
  }
  if (std::abs(angle - 270) < tolerance) {
    return qfvideomskd_rotate_unclockwise_90(memory, source, destination);
  }
  return qfvideomskd_RotateImgClockwise(memory, source, angle, destination, map);
}

// Brings an image in the rotated frame back to the source frame by looking up, for each map
// position, where that pixel went. The output takes its size from the map and its format from the
// image.
int32_t qfvideomskd_ReRotateImg(MemHandle memory, const PlainImage* map, const PlainImage* image,
                                PlainImage** output) {
  if (!map || !image || !output) return kSkinExtractNull;
  if (!replace(memory, output, map->width, map->height, *image)) return kErrOutOfMemory;
  const PlainImage& out = **output;
  const int32_t bytes = pixel_bytes(*image);
  for (int32_t i = 0; i < out.height; ++i) {
    for (int32_t j = 0; j < out.width; ++j) {
      const int32_t* entry = reinterpret_cast<const int32_t*>(pixel(*map, j, i));
      // Clamping keeps the lookup inside the image even when it is smaller than the rotated output
      // the map was made for.
      const int32_t x = std::clamp(entry[0], 0, image->width - 1);
      const int32_t y = std::clamp(entry[1], 0, image->height - 1);
      std::memcpy(pixel(out, j, i), pixel(*image, x, y), bytes);
    }
  }
  // Fills specks: a pixel with at least three of its four neighbours at 255 becomes 255. The pass
  // works in place, so a one-pixel-wide horizontal line that begins inside is filled from its left
  // end onwards. Only the first byte of a pixel is tested, but all its bytes are set.
  for (int32_t i = 1; i < out.height - 1; ++i) {
    for (int32_t j = 1; j < out.width - 1; ++j) {
      if (*pixel(out, j, i) == 255) continue;
      const int32_t bright = (*pixel(out, j, i - 1) == 255) + (*pixel(out, j - 1, i) == 255) +
                             (*pixel(out, j + 1, i) == 255) + (*pixel(out, j, i + 1) == 255);
      if (bright >= 3) std::memset(pixel(out, j, i), 255, bytes);
    }
  }
  return kOk;
}

int32_t qfvideomskd_MakeSameSize(PlainImage* destination, const PlainImage* source, int32_t fill) {
  if (!destination || !source) return kSkinExtractNull;
  if (destination->channels != source->channels) return kSkinExtractInvalid;
  if (destination->width == source->width && destination->height == source->height) {
    // The smaller of the two sizes bounds the copy, so neither buffer is overrun.
    std::memcpy(destination->data, source->data, std::min(source->size, destination->size));
    return kOk;
  }
  for (int32_t i = 0; i < destination->height; ++i)
    for (int32_t j = 0; j < destination->width; ++j)
      byte_at(*destination, j, i) = i < source->height && j < source->width
                                        ? byte_at(*source, j, i)
                                        : static_cast<uint8_t>(fill);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
