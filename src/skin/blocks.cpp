// Block records, valid-area views, single-channel copies and the mirror fill.
#include "skin/blocks.h"

#include <algorithm>
#include <cstring>

#include "base/memory/memory_names.h"

namespace quarnel {
namespace {

// Copies one channel of an interleaved row to or from a block row.
template <typename T>
void access_rows(uint8_t* image, int32_t image_pitch, uint8_t* block, int32_t block_pitch,
                 int32_t width, int32_t height, int32_t channels, int32_t channel_index,
                 int32_t direction) {
  for (int32_t y = 0; y < height; ++y) {
    T* __restrict image_row =
        reinterpret_cast<T*>(image) + ptrdiff_t{y} * image_pitch + channel_index;
    T* __restrict block_row = reinterpret_cast<T*>(block) + ptrdiff_t{y} * block_pitch;
    if (direction != 0) {
      for (int32_t x = 0; x < width; ++x) block_row[x] = image_row[x * channels];
    } else {
      for (int32_t x = 0; x < width; ++x) image_row[x * channels] = block_row[x];
    }
  }
}

}  // namespace

extern "C" {

MarginRect* PL31SetRectExt(MarginRect* rect, int32_t value) {
  if (rect != nullptr) *rect = {value, value, value, value};
  return rect;
}

int32_t PL31B_Init_Ex(MemHandle memory, PL31B* block, uint32_t format, int32_t width,
                      int32_t height) {
  if (block == nullptr) return kErrInvalidParam;
  block->format = format;
  block->width = width;
  block->height = height;
  if (block->data != nullptr) return kOk;
  if (width <= 0 || height <= 0) return kErrInvalidParam;
  const int64_t pitch = (int64_t{width} + 3) & ~int64_t{3};
  const int64_t bytes = pitch * height * std::max(block_element_size(format), 1);
  if (bytes > INT32_MAX) return kErrOutOfMemory;
  block->pitch = static_cast<int32_t>(pitch);
  block->data = static_cast<uint8_t*>(PL31JMemAlloc(memory, static_cast<int32_t>(bytes)));
  if (block->data == nullptr) return kErrOutOfMemory;
  std::memset(block->data, 0, static_cast<size_t>(bytes));
  return kOk;
}

int32_t PL31B_Create(MemHandle memory, PL31B* block, uint32_t format, int32_t width,
                     int32_t height) {
  return PL31B_Init_Ex(memory, block, format, width, height);
}

int32_t PL31BE_Init_Ex(MemHandle memory, PL31BE* block, uint32_t format, const MarginRect* margins,
                       int32_t valid_width, int32_t valid_height) {
  if (block == nullptr) return kErrInvalidParam;
  const MarginRect m = margins != nullptr ? *margins : MarginRect{};
  block->left = m.left;
  block->top = m.top;
  block->right = m.right;
  block->bottom = m.bottom;
  return PL31B_Init_Ex(memory, block, format, m.left + valid_width + m.right,
                       m.top + valid_height + m.bottom);
}

int32_t PL31BE_Init(PL31BE* block, uint32_t format, const MarginRect* margins, int32_t valid_width,
                    int32_t valid_height) {
  return PL31BE_Init_Ex(nullptr, block, format, margins, valid_width, valid_height);
}

int32_t PL31CB_Init_Ex(MemHandle memory, PL31CB* block, uint32_t format, const MarginRect* margins,
                       const int32_t* size, int32_t image_width, int32_t image_height) {
  if (block == nullptr || size == nullptr) return kErrInvalidParam;
  block->image_width = image_width;
  block->image_height = image_height;
  block->x = 0;
  block->y = 0;
  return PL31BE_Init_Ex(memory, block, format, margins, size[0], size[1]);
}

void PL31B_Release(MemHandle memory, PL31B* block) {
  if (block == nullptr || block->data == nullptr) return;
  PL31JMemFree(memory, block->data);
  block->data = nullptr;
}

void PL31BE_Release(MemHandle memory, PL31BE* block) { PL31B_Release(memory, block); }
void PL31CB_Release(MemHandle memory, PL31CB* block) { PL31B_Release(memory, block); }

PL31B* PL31BE_ValidBlock(PL31B* view, const PL31BE* block) {
  if (view == nullptr || block == nullptr) return view;
  const int32_t element = block_element_size(block->format);
  PL31B result;
  result.data = block->data + (block->left + ptrdiff_t{block->top} * block->pitch) * element;
  result.format = block->format;
  result.width = block->width - block->left - block->right;
  result.height = block->height - block->top - block->bottom;
  result.pitch = block->pitch;
  *view = result;
  return view;
}

PL31CB* PL31CB_OffSetValidRect(PL31CB* block, int32_t x, int32_t y) {
  if (block == nullptr) return block;
  block->left += x - block->x;
  block->top += y - block->y;
  block->x = x;
  block->y = y;
  return block;
}

int32_t PL31AccessChannel(uint8_t* image, int32_t image_pitch, uint8_t* block, int32_t block_pitch,
                          int32_t width, int32_t height, int32_t channels, int32_t channel_index,
                          uint32_t block_format, int32_t direction) {
  switch (block_element_size(block_format)) {
    case 1:
      access_rows<uint8_t>(image, image_pitch, block, block_pitch, width, height, channels,
                           channel_index, direction);
      return kOk;
    case 2:
      access_rows<uint16_t>(image, image_pitch, block, block_pitch, width, height, channels,
                            channel_index, direction);
      return kOk;
    default:
      return kErrElementSize;
  }
}

int32_t PL31B_UpdateBlock(const PL31B* block, uint8_t* image, int32_t image_pitch,
                          uint32_t image_format, int32_t channels, int32_t channel_index, int32_t x,
                          int32_t y, int32_t direction) {
  if (block == nullptr || image == nullptr) return kErrInvalidParam;
  if (channels != 1) {
    const int32_t element = block_element_size(image_format);
    uint8_t* start = image + (ptrdiff_t{channels} * x + ptrdiff_t{y} * image_pitch) * element;
    return PL31AccessChannel(start, image_pitch, block->data, block->pitch, block->width,
                             block->height, channels, channel_index, block->format & 0xFF0,
                             direction);
  }
  const int32_t element = block_element_size(block->format);
  uint8_t* start = image + (x + ptrdiff_t{y} * image_pitch) * element;
  const int32_t row_bytes = block->width * element;
  if (direction != 0) {
    PL31JImgMemCpy(block->data, block->pitch * element, start, image_pitch * element, row_bytes,
                   block->height);
  } else {
    PL31JImgMemCpy(start, image_pitch * element, block->data, block->pitch * element, row_bytes,
                   block->height);
  }
  return kOk;
}

int32_t PL31CB_UpdateValid(const PL31CB* block, int32_t direction, uint8_t* image,
                           int32_t image_pitch, uint32_t image_format, int32_t channels,
                           int32_t channel_index) {
  if (block == nullptr) return kErrInvalidParam;
  if (block->x >= block->image_width || block->y >= block->image_height) return kOk;
  PL31B view;
  PL31BE_ValidBlock(&view, block);
  if (view.width <= 0 || view.height <= 0) return kOk;
  return PL31B_UpdateBlock(&view, image, image_pitch, image_format, channels, channel_index,
                           block->x, block->y, direction);
}

// Mirror sources are clamped to the valid rectangle, so a valid area narrower than its margins
// repeats its edge instead of reading what lies beyond.
void PL31MirrorFill(uint8_t* data, int32_t width, int32_t height, int32_t pitch, uint32_t format,
                    const Rect* valid) {
  if (data == nullptr || valid == nullptr || block_element_size(format) != 1) return;
  const int32_t l = std::clamp(valid->left, 0, width);
  const int32_t t = std::clamp(valid->top, 0, height);
  const int32_t r = std::clamp(valid->right, 0, width);
  const int32_t b = std::clamp(valid->bottom, 0, height);
  if (l >= r || t >= b) return;
  const int32_t fill_width = r - l < width - r ? 2 * r - l : width;
  const int32_t fill_height = b - t < height - b ? 2 * b - t : height;
  auto row = [&](int32_t y) { return data + ptrdiff_t{y} * pitch; };
  for (int32_t y = t; y < b; ++y) {
    uint8_t* line = row(y);
    for (int32_t j = 0; j < l; ++j) line[j] = line[std::min(2 * l - j, r - 1)];
    for (int32_t k = 0; r + k < fill_width; ++k) line[r + k] = line[std::max(r - 2 - k, l)];
  }
  for (int32_t i = 0; i < t; ++i) {
    std::memcpy(row(t - 1 - i), row(std::min(t + 1 + i, b - 1)), static_cast<size_t>(fill_width));
  }
  for (int32_t k = 0; b + k < fill_height; ++k) {
    std::memcpy(row(b + k), row(std::max(b - 2 - k, t)), static_cast<size_t>(fill_width));
  }
}

void PL31CB_AutoMirrorFill(PL31CB* block, int32_t extra_x, int32_t extra_y) {
  if (block == nullptr || block->data == nullptr) return;
  const Rect valid = {
      std::max(block->left - block->x, 0), std::max(block->top - block->y, 0),
      std::min(block->width, block->left - block->x + block->image_width + extra_x),
      std::min(block->height, block->top - block->y + block->image_height + extra_y)};
  if (valid.left == 0 && valid.top == 0 && valid.right == block->width &&
      valid.bottom == block->height) {
    return;
  }
  PL31MirrorFill(block->data, block->width, block->height, block->pitch, block->format & 0xFF0,
                 &valid);
}

}  // extern "C"
}  // namespace quarnel
