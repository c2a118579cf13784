// Photos in memory, as the host holds them, and the faces labelled on them. Tools and tests report
// failure by throwing; the library itself never does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "quarnel/types.h"

namespace quarnel {

struct Photo {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;

  Photo() = default;
  Photo(int columns, int rows, uint32_t colour = 0xFF000000)
      : width(columns), height(rows), argb(static_cast<size_t>(columns) * rows, colour) {}

  uint32_t& at(int x, int y) { return argb[static_cast<size_t>(y) * width + x]; }
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }

  friend bool operator==(const Photo&, const Photo&) = default;
};

constexpr uint32_t argb_of(int red, int green, int blue) {
  return 0xFF000000 | red << 16 | green << 8 | blue;
}

// Pixel coordinates, (0, 0) being the centre of the top-left pixel.
struct Position {
  float x;
  float y;
};

// x' = xx x + xy y + x0, and y' likewise.
struct Mapping {
  double xx = 1, xy = 0, x0 = 0;
  double yx = 0, yy = 1, y0 = 0;

  // Takes `from` to `to`, scaling round it and turning counter-clockwise on screen.
  static Mapping similarity(Position from, Position to, double scale, double degrees);

  Position operator()(Position position) const;
  Mapping inverse() const;
};

struct FaceLabel {
  Position centre{};
  float side = 0;
  float roll = 0;  // Degrees counter-clockwise.
  float yaw = 0;   // Positive when the nose points to the image's right.
  float pitch = 0;
  float doubt = 0;  // Disagreement of two labellings, in % of the outer-eye-corner distance.
  std::array<Position, kLandmarkCount> landmarks{};

  Rect box() const;
  std::array<Point, kLandmarkCount> points() const;
  // Only the 27 slots that the descent search fills; the others are zero.
  std::array<Point, kLandmarkCount> descent_points() const;
  // The distance between the outer eye corners, the unit of landmark errors.
  float eye_span() const;

  // The label after a similarity.
  FaceLabel mapped(const Mapping& mapping) const;
  // The label in the mirror image of a photo of that width, with left and right slots exchanged.
  FaceLabel mirrored(int photo_width) const;
};

// A detection of that centre and side finds the label when the centre lies within 0.3 of the
// label's side and the side within a factor of 2 of it.
bool matches_label(double centre_x, double centre_y, double side, const FaceLabel& face);
// The same for a box whose right and bottom are its last pixels.
bool box_matches(const Rect& box, const FaceLabel& face);

// Bilinear, with no low-pass. The mapping leads from the photo to the result; edges repeat.
Photo warped(const Photo& photo, const Mapping& mapping, int width, int height);
Photo resized(const Photo& photo, int width, int height);
// Smaller by `scale` (at most 1), each pixel the mean of the area of the photo it covers, as a
// camera or a good resizer makes a small face. Positions map as x' = scale x + (scale - 1) / 2.
Photo reduced(const Photo& photo, double scale);
Photo cropped(const Photo& photo, const Rect& rect);
Photo mirrored(const Photo& photo);

// Counter-clockwise by 0 to 3 quarter turns, and the mapping that goes with it.
Photo turned(const Photo& photo, int quarters);
Mapping turn_mapping(const Photo& photo, int quarters);

// Drawing clips to the canvas.
void paste(Photo& canvas, const Photo& photo, Point origin);
void draw_line(Photo& canvas, Position from, Position to, uint32_t colour);
void draw_box(Photo& canvas, const Rect& box, uint32_t colour);
void draw_dot(Photo& canvas, Point point, uint32_t colour, int radius = 1);

// The photos in a grid, each fitted into a square cell.
Photo contact_sheet(const std::vector<Photo>& photos, int columns, int cell_side);

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const void* bytes, size_t size);
Photo read_ppm(const std::string& path);

}  // namespace quarnel
