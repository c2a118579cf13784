/*
 * Provides the geometry, resampling, drawing and file reading and writing that work on in-memory
 * ARGB photos and their face labels. Crops, turns, flips and plain resizes are each stated as a
 * Mapping from photo to result and carried out by warped(), which samples backwards through the
 * inverse. reduced() instead averages whole pixel areas, for shrinking without skipped pixels.
 * Drawing goes through plot(), which clips to the canvas. Coordinates put pixel centres at whole
 * numbers, which is where the half-pixel terms come from.
 */
#include "common/photo.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "base/geometry.h"
#include "base/landmark_slots.h"

namespace quarnel {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// Halves round away from zero: 2.5 becomes 3 and -0.5 becomes -1.
Point nearest(Position position) {
  return {static_cast<int32_t>(std::lround(position.x)),
          static_cast<int32_t>(std::lround(position.y))};
}

// Blends two pixels by a Q8 weight, two channels at a time.
uint32_t blend(uint32_t first, uint32_t second, uint32_t weight) {
  // Keeps two channels with eight free bits above each. The largest sum, 255 * 256 + 128 = 65408,
  // still fits in 16 bits, so no channel carries into the next.
  constexpr uint32_t kPair = 0x00FF00FF;
  const auto mix = [&](int shift) {
    return ((first >> shift & kPair) * (256 - weight) + (second >> shift & kPair) * weight +
            0x00800080) >>
               8 &
           kPair;
  };
  return mix(0) | mix(8) << 8;
}

uint32_t sample(const Photo& photo, Position at) {
  // Clamping first makes positions outside the photo repeat its edge. The result is fixed point
  // with 8 fraction bits: 2.25 becomes 576, which is column 2 with weight 64 for column 3.
  const int x = static_cast<int>(std::clamp(at.x, 0.0f, photo.width - 1.0f) * 256 + 0.5f);
  const int y = static_cast<int>(std::clamp(at.y, 0.0f, photo.height - 1.0f) * 256 + 0.5f);
  // On the last column both neighbours are that same column, so nothing past the row is read.
  const int left = x >> 8, right = std::min(left + 1, photo.width - 1);
  const int top = y >> 8, bottom = std::min(top + 1, photo.height - 1);
  return blend(blend(photo.at(left, top), photo.at(right, top), x & 255),
               blend(photo.at(left, bottom), photo.at(right, bottom), x & 255), y & 255);
}

// Points outside the canvas are dropped, which lets lines, boxes and pasted photos hang over its
// edges.
void plot(Photo& canvas, Point point, uint32_t colour) {
  if (contains(rect_of_size(canvas.width, canvas.height), point)) {
    canvas.at(point.x, point.y) = colour;
  }
}

// The source pixels [first, first + weights.size()) that one pixel of a reduction covers, each
// weighted by its share of that pixel's area along one axis; the weights sum to 1.
struct AreaTaps {
  int first = 0;
  std::vector<double> weights;
};

std::vector<AreaTaps> area_taps(int source, int result, double scale) {
  std::vector<AreaTaps> taps(result);
  for (int i = 0; i < result; ++i) {
    // With 5 source pixels at scale 0.4, result pixel 0 covers 0 to 2.5 and gets weights 0.4, 0.4
    // and 0.2; pixel 1 starts at source pixel 2 with 0.2, 0.4 and 0.4.
    const double low = i / scale, high = std::min<double>(source, (i + 1) / scale);
    taps[i].first = static_cast<int>(low);
    for (int s = taps[i].first; s < high; ++s)
      taps[i].weights.push_back(std::min<double>(s + 1, high) - std::max<double>(s, low));
    // Divides by the length really covered, which is shorter than 1 / scale when the source ends
    // first, as when 3 pixels at scale 0.1 are forced into one.
    for (double& weight : taps[i].weights) weight /= high - low;
  }
  return taps;
}

}  // namespace

// Scales and turns about `from`, then moves it onto `to`. As y runs downwards, positive degrees
// turn counter-clockwise on screen.
Mapping Mapping::similarity(Position from, Position to, double scale, double degrees) {
  const double cosine = scale * std::cos(degrees * kRadiansPerDegree);
  const double sine = scale * std::sin(degrees * kRadiansPerDegree);
  return {cosine, sine,   to.x - cosine * from.x - sine * from.y,
          -sine,  cosine, to.y + sine * from.x - cosine * from.y};
}

Position Mapping::operator()(Position position) const {
  return {static_cast<float>(xx * position.x + xy * position.y + x0),
          static_cast<float>(yx * position.x + yy * position.y + y0)};
}

Mapping Mapping::inverse() const {
  // Must not be zero: a mapping that flattens the plane to a line has no inverse.
  const double det = xx * yy - xy * yx;
  return {yy / det,  -xy / det, (xy * y0 - yy * x0) / det,
          -yx / det, xx / det,  (yx * x0 - xx * y0) / det};
}

Rect FaceLabel::box() const {
  // The half pixel goes from pixel centres to pixel edges: centre 10 with side 5 starts at 8 and
  // covers pixels 8 to 12.
  const Point corner = nearest({centre.x + 0.5f - side / 2, centre.y + 0.5f - side / 2});
  const auto length = static_cast<int>(std::lround(side));
  return translate(rect_of_size(length, length), corner);
}

std::array<Point, kLandmarkCount> FaceLabel::points() const {
  std::array<Point, kLandmarkCount> rounded;
  std::transform(landmarks.begin(), landmarks.end(), rounded.begin(), nearest);
  return rounded;
}

// Slots outside kDescentSlots stay at zero.
std::array<Point, kLandmarkCount> FaceLabel::descent_points() const {
  std::array<Point, kLandmarkCount> sparse{};
  for (int slot : kDescentSlots) sparse[slot] = nearest(landmarks[slot]);
  return sparse;
}

float FaceLabel::eye_span() const {
  const Position left = landmarks[kLeftEyeOuter], right = landmarks[kRightEyeOuter];
  return std::hypot(right.x - left.x, right.y - left.y);
}

// Reads the scale and the turn from the first row of the matrix, so it suits mappings that turn
// and scale evenly, as similarity() makes them. A flip needs mirrored(), which also exchanges left
// and right slots.
FaceLabel FaceLabel::mapped(const Mapping& mapping) const {
  FaceLabel face = *this;
  face.centre = mapping(centre);
  face.side *= static_cast<float>(std::hypot(mapping.xx, mapping.xy));
  face.roll += static_cast<float>(std::atan2(mapping.xy, mapping.xx) / kRadiansPerDegree);
  for (Position& landmark : face.landmarks) landmark = mapping(landmark);
  return face;
}

FaceLabel FaceLabel::mirrored(int photo_width) const {
  FaceLabel face = *this;
  // Column 0 of a photo 100 wide lands on 99, the same flip that mirrored() applies to the pixels.
  face.centre.x = photo_width - 1 - centre.x;
  face.roll = -roll;
  face.yaw = -yaw;
  auto& slots = face.landmarks;
  for (Position& landmark : slots) landmark.x = photo_width - 1 - landmark.x;

  // Each run exchanges `count` slots going up from `low` with as many going down from `high`.
  constexpr struct {
    // Run {20, 32, 3} swaps 20 with 32, 21 with 31 and 22 with 30. No slot is in two swaps, or the
    // second would undo part of the first. Slots on the middle line, such as 9, are in none and
    // just move.
    int low, high, count;
  } kRuns[] = {{0, 18, 9},  {19, 34, 1}, {20, 32, 3}, {24, 29, 1}, {26, 38, 3}, {39, 57, 7},
               {46, 62, 5}, {63, 74, 6}, {75, 81, 3}, {82, 86, 2}, {87, 91, 2}, {92, 94, 1}};
  for (const auto& run : kRuns) {
    for (int k = 0; k < run.count; ++k) std::swap(slots[run.low + k], slots[run.high - k]);
  }
  // These brow points have no counterpart on the other side.
  for (int slot : {23, 25, 33, 35}) {
    // Placed halfway between their neighbours, which must already be swapped; this loop therefore
    // comes after the runs.
    slots[slot] = {(slots[slot - 1].x + slots[slot + 1].x) / 2,
                   (slots[slot - 1].y + slots[slot + 1].y) / 2};
  }
  return face;
}

Photo warped(const Photo& photo, const Mapping& mapping, int width, int height) {
  // Going from result to source gives every result pixel exactly one value, where the forward way
  // could leave holes. `mapping` must have an inverse.
  const Mapping back = mapping.inverse();
  Photo result(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      result.at(x, y) = sample(photo, back({static_cast<float>(x), static_cast<float>(y)}));
    }
  }
  return result;
}

Photo resized(const Photo& photo, int width, int height) {
  const double scale_x = static_cast<double>(width) / photo.width;
  const double scale_y = static_cast<double>(height) / photo.height;
  // The offset lines up the photos' outer edges rather than their first pixel centres: at scale 2,
  // source column 0 lands at 0.5, midway between result columns 0 and 1.
  return warped(photo, {scale_x, 0, (scale_x - 1) / 2, 0, scale_y, (scale_y - 1) / 2}, width,
                height);
}

Photo reduced(const Photo& photo, double scale) {
  // Written as a negation so that NaN is refused too.
  if (!(scale > 0 && scale <= 1)) throw std::invalid_argument("reduced: scale outside (0, 1]");
  // Rounds down, so a remainder at the right or bottom is left out: 101 columns at scale 0.5 give
  // 50, and the last source column counts for nothing.
  const int width = std::max(1, static_cast<int>(photo.width * scale));
  const int height = std::max(1, static_cast<int>(photo.height * scale));
  const std::vector<AreaTaps> columns = area_taps(photo.width, width, scale);
  const std::vector<AreaTaps> rows = area_taps(photo.height, height, scale);
  // Along the rows first, into three channels a pixel; then down the columns.
  std::vector<double> across(static_cast<size_t>(width) * photo.height * 3);
  for (int y = 0; y < photo.height; ++y) {
    for (int x = 0; x < width; ++x) {
      double* out = &across[(static_cast<size_t>(y) * width + x) * 3];
      for (size_t k = 0; k < columns[x].weights.size(); ++k) {
        const uint32_t pixel = photo.at(columns[x].first + static_cast<int>(k), y);
        for (int c = 0; c < 3; ++c)
          out[c] += columns[x].weights[k] * (pixel >> (16 - 8 * c) & 0xFF);
      }
    }
  }
  Photo result(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum[3] = {};
      for (size_t k = 0; k < rows[y].weights.size(); ++k) {
        const double* in = &across[((rows[y].first + k) * width + x) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += rows[y].weights[k] * in[c];
      }
      // Weights that sum to 1 keep the average within 0 to 255, so no clamp is needed.
      const auto channel = [&](int c) { return static_cast<int>(std::lround(sum[c])); };
      result.at(x, y) = argb_of(channel(0), channel(1), channel(2));
    }
  }
  return result;
}

// A whole-pixel shift, so pixels inside the photo are copied unblended. The rectangle may reach
// beyond the photo, where the edge is repeated.
Photo cropped(const Photo& photo, const Rect& rect) {
  return warped(photo, {1, 0, -1.0 * rect.left, 0, 1, -1.0 * rect.top}, rect.width(),
                rect.height());
}

Photo mirrored(const Photo& photo) {
  return warped(photo, {-1, 0, photo.width - 1.0, 0, 1, 0}, photo.width, photo.height);
}

Mapping turn_mapping(const Photo& photo, int quarters) {
  const double right = photo.width - 1, bottom = photo.height - 1;
  // One quarter takes the top right corner to the top left, a counter-clockwise turn; three
  // quarters turn clockwise.
  const Mapping turns[] = {
      {}, {0, 1, 0, -1, 0, right}, {-1, 0, right, 0, -1, bottom}, {0, -1, bottom, 1, 0, 0}};
  // The mask wraps any count, so -1 is the same turn as 3 and 5 the same as 1.
  return turns[quarters & 3];
}

Photo turned(const Photo& photo, int quarters) {
  const bool sideways = quarters & 1;
  return warped(photo, turn_mapping(photo, quarters), sideways ? photo.height : photo.width,
                sideways ? photo.width : photo.height);
}

void paste(Photo& canvas, const Photo& photo, Point origin) {
  for (int y = 0; y < photo.height; ++y) {
    for (int x = 0; x < photo.width; ++x) plot(canvas, origin + Point{x, y}, photo.at(x, y));
  }
}

void draw_line(Photo& canvas, Position from, Position to, uint32_t colour) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  // One more step than the longer axis is long: steps stay under a pixel, leaving no gaps, and a
  // line of no length doesn't divide by zero.
  const int steps = 1 + static_cast<int>(std::max(std::abs(dx), std::abs(dy)));
  for (int step = 0; step <= steps; ++step) {
    plot(canvas, nearest({from.x + dx * step / steps, from.y + dy * step / steps}), colour);
  }
}

void draw_box(Photo& canvas, const Rect& box, uint32_t colour) {
  for (int x = box.left; x < box.right; ++x) {
    // Right and bottom lie just outside the rectangle, so the last column and row drawn are one
    // less.
    for (int y : {box.top, box.bottom - 1}) plot(canvas, {x, y}, colour);
  }
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x : {box.left, box.right - 1}) plot(canvas, {x, y}, colour);
  }
}

// The dot is a filled square: radius 1 covers 3 by 3 pixels around the point.
void draw_dot(Photo& canvas, Point point, uint32_t colour, int radius) {
  paste(canvas, Photo(2 * radius + 1, 2 * radius + 1, colour), point - Point{radius, radius});
}

Photo contact_sheet(const std::vector<Photo>& photos, int columns, int cell_side) {
  const int count = static_cast<int>(photos.size());
  // Rows are rounded up, so 7 photos in 3 columns take 3 rows; an empty list still gives one blank
  // row. `columns` must be at least 1.
  Photo sheet(columns * cell_side, std::max(1, (count + columns - 1) / columns) * cell_side);
  for (int index = 0; index < count; ++index) {
    const Photo& photo = photos[index];
    const int longer = std::max(photo.width, photo.height);
    paste(sheet,
          resized(photo, std::max(1, photo.width * cell_side / longer),
                  std::max(1, photo.height * cell_side / longer)),
          {index % columns * cell_side, index / columns * cell_side});
  }
  return sheet;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const void* bytes, size_t size) {
  std::ofstream file(path, std::ios::binary);
  file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  // Flushed here because the destructor would drop a late write error in silence.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

Photo read_ppm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  file >> magic >> width >> height >> depth;
  if (magic != "P6" || depth != 255) throw std::runtime_error("cannot read " + path);
  // Takes exactly the one whitespace byte that ends the header. Skipping whitespace in general
  // could swallow pixel bytes that happen to look like it.
  file.get();
  Photo photo(width, height);
  for (uint32_t& pixel : photo.argb) {
    uint8_t rgb[3] = {};
    file.read(reinterpret_cast<char*>(rgb), sizeof(rgb));
    pixel = argb_of(rgb[0], rgb[1], rgb[2]);
  }
  // A failed read makes all later ones fail too, so one check after the loop is enough.
  if (!file) throw std::runtime_error(path + " is cut short");
  return photo;
}

bool matches_label(double centre_x, double centre_y, double side, const FaceLabel& face) {
  // For a face of side 100, the centre may be up to 30 pixels off and the side anything from 50 to
  // 200.
  return std::hypot(centre_x - face.centre.x, centre_y - face.centre.y) <= 0.3 * face.side &&
         side <= 2 * face.side && 2 * side >= face.side;
}

bool box_matches(const Rect& box, const FaceLabel& face) {
  // The side is taken from the box's width alone.
  return matches_label((box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0,
                       box.right + 1 - box.left, face);
}

}  // namespace quarnel
