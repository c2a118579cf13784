/*
 * Turns photos into single-channel luma and back, and reduces, turns, mirrors, rotates and blurs
 * the result. box_blur changes its argument in place; the other functions leave theirs alone and
 * return a new image or value. fitted picks a factor and leaves the resizing to zoomed, and
 * rotated reads every output pixel through sample.
 */
#include "train/gray.h"

#include <algorithm>
#include <cmath>

#include "base/studio_swing.h"
#include "detect/resample.h"

namespace quarnel {

// photo.argb must hold no more than width * height entries, since the loop runs over it and writes
// into a plane of that size.
Gray luma_of(const Photo& photo) {
  Gray gray(photo.width, photo.height);
  for (size_t i = 0; i < photo.argb.size(); ++i)
    gray.pixels[i] = studio_y(unpack_rgb(photo.argb[i]));
  return gray;
}

Photo photo_of(const Gray& gray) {
  Photo photo(gray.width, gray.height);
  for (size_t i = 0; i < gray.pixels.size(); ++i) {
    const int v = gray.pixels[i];
    photo.argb[i] = argb_of(v, v, v);
  }
  return photo;
}

// Sizes round down, so a width of 100 at zoom 1.5 gives 66; the floor of 1 keeps a very thin image
// from vanishing.
Gray zoomed(const Gray& gray, double zoom) {
  const int width = std::max(1, static_cast<int>(gray.width / zoom));
  const int height = std::max(1, static_cast<int>(gray.height / zoom));
  Gray out(width, height);
  resample_plane(gray.pixels.data(), gray.width, gray.width, gray.height, out.pixels.data(), width,
                 width, height, q16_step(zoom));
  return out;
}

// Never enlarges: 640 x 480 with longest 320 gives factor 2 and 320 x 240, while a smaller image
// comes back as a copy with *zoom set to 1.
Gray fitted(const Gray& gray, int longest, double* zoom) {
  const int side = std::max(gray.width, gray.height);
  const double factor = side > longest ? static_cast<double>(side) / longest : 1.0;
  if (zoom) *zoom = factor;
  return factor > 1.0 ? zoomed(gray, factor) : gray;
}

Gray turned(const Gray& gray, int quarters) {
  // The mask also takes negative turns: -1 becomes 3.
  quarters &= 3;
  if (quarters == 0) return gray;
  const bool sideways = quarters & 1;
  Gray out(sideways ? gray.height : gray.width, sideways ? gray.width : gray.height);
  for (int y = 0; y < gray.height; ++y) {
    for (int x = 0; x < gray.width; ++x) {
      int u = x, v = y;
      if (quarters == 1) u = y, v = gray.width - 1 - x;
      if (quarters == 2) u = gray.width - 1 - x, v = gray.height - 1 - y;
      if (quarters == 3) u = gray.height - 1 - y, v = x;
      out.at(u, v) = gray.at(x, y);
    }
  }
  return out;
}

Gray mirrored(const Gray& gray) {
  Gray out(gray.width, gray.height);
  for (int y = 0; y < gray.height; ++y)
    for (int x = 0; x < gray.width; ++x) out.at(gray.width - 1 - x, y) = gray.at(x, y);
  return out;
}

Gray rotated(const Gray& gray, double centre_x, double centre_y, double degrees) {
  // An output pixel at offset (u, v) from the centre reads the input at the offset turned back.
  const double angle = -degrees * M_PI / 180;
  // With degrees = 90 the sine is -1, so the output pixel just above the centre reads the input
  // just right of it.
  const double cosine = std::cos(angle), sine = std::sin(angle);
  Gray out(gray.width, gray.height);
  for (int y = 0; y < gray.height; ++y) {
    for (int x = 0; x < gray.width; ++x) {
      const double u = x - centre_x, v = y - centre_y;
      const double from_x = centre_x + cosine * u + sine * v;
      const double from_y = centre_y - sine * u + cosine * v;
      out.at(x, y) = static_cast<uint8_t>(
          std::lround(sample(gray, static_cast<float>(from_x), static_cast<float>(from_y))));
    }
  }
  return out;
}

float sample(const Gray& gray, float x, float y) {
  x = std::clamp(x, 0.0f, static_cast<float>(gray.width - 1));
  y = std::clamp(y, 0.0f, static_cast<float>(gray.height - 1));
  // Stopping at width - 2 keeps the right neighbour inside: in a width of 4, x = 3 gives x0 = 2
  // and fx = 1, which is exactly the last pixel. A width of 1 uses column 0 twice.
  const int x0 = std::min(static_cast<int>(x), gray.width - 2 < 0 ? 0 : gray.width - 2);
  const int y0 = std::min(static_cast<int>(y), gray.height - 2 < 0 ? 0 : gray.height - 2);
  const int x1 = std::min(x0 + 1, gray.width - 1);
  const int y1 = std::min(y0 + 1, gray.height - 1);
  const float fx = x - x0, fy = y - y0;
  const float top = gray.at(x0, y0) + fx * (gray.at(x1, y0) - gray.at(x0, y0));
  const float bottom = gray.at(x0, y1) + fx * (gray.at(x1, y1) - gray.at(x0, y1));
  return top + fy * (bottom - top);
}

void box_blur(Gray& gray) {
  // Sums must come from an untouched copy, or pixels already blurred would feed into their
  // neighbours.
  Gray source = gray;
  for (int y = 0; y < gray.height; ++y) {
    for (int x = 0; x < gray.width; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          sum += source.at(std::clamp(x + dx, 0, gray.width - 1),
                           std::clamp(y + dy, 0, gray.height - 1));
      // Adding 4 rounds to nearest: a sum of 13 gives 1 and 14 gives 2.
      gray.at(x, y) = static_cast<uint8_t>((sum + 4) / 9);
    }
  }
}

}  // namespace quarnel
