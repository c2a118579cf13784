// Gradient images of the face frame and the suppression of strong gradients where a turned or
// open-mouthed face shows background or teeth.
#include <cstdio>
#include <cstdlib>

#include "landmarks/descent/operations.h"
#include "landmarks/descent/tables.h"

namespace quarnel {
namespace {

// Only pointers are tested here; a zero width or height passes and leaves the loops with nothing
// to do.
bool usable(const SdmWorkImage* image) { return image != nullptr && image->data != nullptr; }

// Values above `limit` in columns [x0, x1) of rows [y0, y1) become 0.
void suppress(SdmWorkImage* magnitude, int x0, int x1, int y0, int y1, int32_t limit) {
  // Both ranges are half open, so an empty or reversed one changes nothing. A value equal to the
  // limit stays: with 25, 25 is kept and 26 becomes 0.
  for (int y = y0; y < y1; ++y) {
    int32_t* row = row_of<int32_t>(magnitude, y);
    for (int x = x0; x < x1; ++x) {
      if (row[x] > limit) row[x] = 0;
    }
  }
}

}  // namespace

// Central differences; magnitude 0..361 and orientation 0..359 degrees (90 points down). The outer
// ring is not written.
void cal_gradient(const SdmWorkImage* frame, SdmWorkImage* magnitude, SdmWorkImage* orientation,
                  const int16_t* table) {
  if (!usable(frame) || !usable(magnitude) || !usable(orientation)) {
    std::puts("input image_sdm error...");
    return;
  }
  if (frame->height <= 2) return;
  if (table == nullptr) table = sdm_orientation_table();
  const int width = frame->width;
  for (int y = 1; y < frame->height - 1; ++y) {
    // The outputs may be smaller than the frame; stopping before their last row, and below before
    // their last column, keeps the writes inside them.
    if (y >= magnitude->height - 1 || y >= orientation->height - 1) break;
    const uint8_t* row = row_of<const uint8_t>(frame, y);
    int32_t* magnitudes = row_of<int32_t>(magnitude, y);
    int32_t* orientations = row_of<int32_t>(orientation, y);
    for (int x = 1; x < width - 1; ++x) {
      if (x >= magnitude->width - 1 || x >= orientation->width - 1) break;
      const int dx = row[x + 1] - row[x - 1];
      // The rows above and below are reached by the frame's width, so its rows must be packed at
      // one byte a pixel.
      const int dy = row[x + width] - row[x - width];
      magnitudes[x] = kSdmMagnitudeTable[std::abs(dx)][std::abs(dy)];
      // Adding 255 moves dx from -255..255 to columns 0..510; the table row is |dy|.
      int32_t degrees = table[std::abs(dy) * kSdmOrientationColumns + dx + 255];
      // The table sees only |dy|, so an upward gradient is mirrored: an entry of 45 with dy = -10
      // becomes 315. Zero stays 0, since 360 would leave the range.
      if (dy < 0 && degrees != 0) degrees = 360 - degrees;
      orientations[x] = degrees;
    }
  }
}

int32_t smooth_grad_y(SdmWorkImage* magnitude, int32_t row) {
  if (!usable(magnitude) || row < 0 || row >= magnitude->height) return kSdmBadArgument;
  // Everything from `row` to the bottom, over the full width, with a lower limit than the 25 of
  // the other two.
  suppress(magnitude, 0, magnitude->width, row, magnitude->height, 10);
  return kOk;
}

int32_t smooth_grad_x(SdmWorkImage* magnitude, int32_t col0, int32_t col1) {
  if (!usable(magnitude) || col0 < 0 || col1 < 0 || col0 >= magnitude->width ||
      col1 >= magnitude->width) {
    return kSdmBadArgument;
  }
  suppress(magnitude, col0, col1, 0, magnitude->height, 25);
  return kOk;
}

int32_t smooth_grad_xy(SdmWorkImage* magnitude, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  if (!usable(magnitude) || x0 < 0 || x1 < 0 || y0 < 0 || y1 < 0 || x0 >= magnitude->width ||
      x1 >= magnitude->width || y0 >= magnitude->height || y1 >= magnitude->height) {
    return kSdmBadArgument;
  }
  suppress(magnitude, x0, x1, y0, y1, 25);
  return kOk;
}

}  // namespace quarnel
