// Grey images as the detector sees them: studio-swing luma, reduced by the library's own
// resampler, with no low-pass.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "common/photo.h"

namespace quarnel {

struct Gray {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  Gray() = default;
  Gray(int columns, int rows, uint8_t value = 0)
      : width(columns), height(rows), pixels(static_cast<size_t>(columns) * rows, value) {}
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Gray luma_of(const Photo& photo);
Photo photo_of(const Gray& gray);
// The library's bilinear zoom by `zoom` source pixels per output pixel (zoom >= 1).
Gray zoomed(const Gray& gray, double zoom);
// Reduced so that the longer side is at most `longest`, as the detector's input zoom does.
Gray fitted(const Gray& gray, int longest, double* zoom = nullptr);
Gray turned(const Gray& gray, int quarters);  // Counter-clockwise.
Gray mirrored(const Gray& gray);
// Turned about (centre_x, centre_y) so that a face of roll r there comes out at roll r + degrees
// (counter-clockwise on screen); bilinear, edges repeated.
Gray rotated(const Gray& gray, double centre_x, double centre_y, double degrees);
// Bilinear in floating point at a position, edges repeated.
float sample(const Gray& gray, float x, float y);
void box_blur(Gray& gray);

}  // namespace quarnel
