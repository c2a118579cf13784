/*
 * Turns face landmarks into lists of pixel positions for skin and for facial features. Landmark
 * slots become polygons, some shrunk for a margin, and each polygon is scanned over its clipped
 * bounding box with a point-in-polygon test at whole pixel positions. The whole-face skin is the
 * outline's pixels less those inside a feature polygon. A separate function maps a colour to its
 * index in a table of quantised Y, U and V.
 */
#include "common/skin_regions.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/landmark_slots.h"
#include "base/studio_swing.h"

namespace quarnel {
namespace {

using Polygon = std::vector<Position>;

// Each polygon shrinks towards its centre by this share, which keeps its pixels off the edges
// where the labels are least sure.
constexpr float kShrink = 0.3f;

// Works on its own copy. The centre is the mean of the corners and is complete before the first
// corner moves; a corner 10 pixels from it ends up 7 away.
Polygon shrunk(Polygon polygon) {
  Position centre{0, 0};
  for (const Position& corner : polygon) centre = {centre.x + corner.x, centre.y + corner.y};
  centre = {centre.x / polygon.size(), centre.y / polygon.size()};
  for (Position& corner : polygon) {
    corner = {corner.x + kShrink * (centre.x - corner.x),
              corner.y + kShrink * (centre.y - corner.y)};
  }
  return polygon;
}

// Even-odd rule: counts the edges crossed by a ray going right from the point, an odd count
// meaning inside. Corners may run either way round, and the last joins the first.
bool inside(std::span<const Position> polygon, Position at) {
  bool crossed = false;
  for (size_t index = 0, previous = polygon.size() - 1; index < polygon.size();
       previous = index++) {
    const Position a = polygon[index], b = polygon[previous];
    // The first test takes only edges with one end below the ray and the other not, so a shared
    // corner is not counted twice and a level edge never reaches the division. For an edge from
    // (0, 0) to (4, 4) and the point (1, 2), the crossing lies at x = 2, right of the point, and
    // flips the state.
    if ((a.y > at.y) != (b.y > at.y) && at.x < (b.x - a.x) * (at.y - a.y) / (b.y - a.y) + a.x) {
      crossed = !crossed;
    }
  }
  return crossed;
}

// Appends without clearing, so that a caller can gather several polygons in one list; a pixel
// inside two of them is then listed twice.
void collect(const Photo& photo, const Polygon& polygon, std::vector<Point>& pixels) {
  float left = photo.width, top = photo.height, right = 0, bottom = 0;
  for (const Position& corner : polygon) {
    left = std::min(left, corner.x);
    top = std::min(top, corner.y);
    right = std::max(right, corner.x);
    bottom = std::max(bottom, corner.y);
  }
  // Rounded outwards and clipped to the photo, so every position pushed is a valid index. A
  // polygon beyond the right or bottom edge gives an empty range.
  const int x0 = std::max(0, static_cast<int>(std::floor(left)));
  const int y0 = std::max(0, static_cast<int>(std::floor(top)));
  const int x1 = std::min(photo.width - 1, static_cast<int>(std::ceil(right)));
  const int y1 = std::min(photo.height - 1, static_cast<int>(std::ceil(bottom)));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (inside(polygon, {static_cast<float>(x), static_cast<float>(y)})) pixels.push_back({x, y});
    }
  }
}

// The slots must be listed in order round the shape, since neighbours in the list become edges.
Polygon corners(const FaceLabel& face, std::initializer_list<int> slots) {
  Polygon polygon;
  for (int slot : slots) polygon.push_back(face.landmarks[slot]);
  return polygon;
}

// A band above the brows, from the inner end of one brow to the other's, a little above them and
// about a quarter of the distance between the eyes and the mouth high.
Polygon forehead(const FaceLabel& face) {
  const Position left = face.landmarks[kLeftBrowInner - 2];
  const Position right = face.landmarks[kRightBrowInner + 2];
  const Position eyes{(face.landmarks[kLeftEyeOuter].x + face.landmarks[kRightEyeOuter].x) / 2,
                      (face.landmarks[kLeftEyeOuter].y + face.landmarks[kRightEyeOuter].y) / 2};
  const Position mouth{(face.landmarks[kMouthLeft].x + face.landmarks[kMouthRight].x) / 2,
                       (face.landmarks[kMouthLeft].y + face.landmarks[kMouthRight].y) / 2};
  // A vector from mouth to eyes, so the band tilts with the head. With the eyes at y = 100 and the
  // mouth at 200, up is -28 and lift -4.2: the band runs from 4.2 to 28 pixels above the brow
  // points.
  const Position up{(eyes.x - mouth.x) * 0.28f, (eyes.y - mouth.y) * 0.28f};
  const Position lift{up.x * 0.15f, up.y * 0.15f};
  return {{left.x + lift.x, left.y + lift.y},
          {right.x + lift.x, right.y + lift.y},
          {right.x + up.x, right.y + up.y},
          {left.x + up.x, left.y + up.y}};
}

Polygon ring(const FaceLabel& face, SlotRange slots) {
  Polygon polygon;
  for (int slot = slots.first; slot < slots.end(); ++slot) polygon.push_back(face.landmarks[slot]);
  return polygon;
}

// The nostrils lie between the wings and the base of the nose.
Polygon nostrils(const FaceLabel& face) {
  return corners(face, {kNoseLeftWing - 1, kNoseLeftWing, kNoseLeftWing + 1, kNoseRightWing - 1,
                        kNoseRightWing, kNoseRightWing + 1});
}

std::vector<Polygon> features(const FaceLabel& face) {
  return {ring(face, kLeftEyeSlots),   ring(face, kRightEyeSlots), ring(face, kLeftBrowSlots),
          ring(face, kRightBrowSlots), ring(face, kOuterLipSlots), nostrils(face)};
}

// The contour runs from temple to temple under the chin; above the temples the face goes on up
// to the hair line, taken as far above the brows as the brows lie above the nose's wings.
Polygon face_outline(const FaceLabel& face) {
  // The contour ends on the right, so the right brow's corner is added first and the left's
  // second; swapped, the closing edges would cross.
  Polygon polygon = ring(face, kContourSlots);
  const Position brows{(face.landmarks[kLeftBrowInner].x + face.landmarks[kRightBrowInner].x) / 2,
                       (face.landmarks[kLeftBrowInner].y + face.landmarks[kRightBrowInner].y) / 2};
  const Position wings{(face.landmarks[kNoseLeftWing].x + face.landmarks[kNoseRightWing].x) / 2,
                       (face.landmarks[kNoseLeftWing].y + face.landmarks[kNoseRightWing].y) / 2};
  // With the brows at y = 100 and the wings at 150, this is -40: the top corners lie 40 pixels
  // above the outer brow ends.
  const Position up{(brows.x - wings.x) * 0.8f, (brows.y - wings.y) * 0.8f};
  const Position right_brow = face.landmarks[kRightBrowOuter];
  const Position left_brow = face.landmarks[kLeftBrowOuter];
  polygon.push_back({right_brow.x + up.x, right_brow.y + up.y});
  polygon.push_back({left_brow.x + up.x, left_brow.y + up.y});
  return polygon;
}

bool inside_any(const std::vector<Polygon>& polygons, Position at) {
  for (const Polygon& polygon : polygons) {
    if (inside(polygon, at)) return true;
  }
  return false;
}

}  // namespace

std::vector<Point> feature_pixels(const Photo& photo, const FaceLabel& face) {
  std::vector<Point> pixels;
  for (const Polygon& polygon : features(face)) collect(photo, polygon, pixels);
  return pixels;
}

std::vector<Point> face_skin_pixels(const Photo& photo, const FaceLabel& face) {
  std::vector<Point> outline;
  collect(photo, face_outline(face), outline);
  const std::vector<Polygon> parts = features(face);
  std::vector<Point> pixels;
  for (const Point& pixel : outline) {
    // The same test at the same positions as in feature_pixels, so the two lists share no pixel.
    if (!inside_any(parts, {static_cast<float>(pixel.x), static_cast<float>(pixel.y)})) {
      pixels.push_back(pixel);
    }
  }
  return pixels;
}

// Each cheek runs down the contour, then back by the mouth corner, nose wing and eye. Contour
// slots 16 to 13 mirror 2 to 5. The cheeks shrink separately, each towards its own centre.
std::vector<Point> cheek_pixels(const Photo& photo, const FaceLabel& face) {
  std::vector<Point> pixels;
  collect(
      photo,
      shrunk(corners(face, {2, 3, 4, 5, kMouthLeft, kNoseLeftWing, kLeftEyeBottom, kLeftEyeOuter})),
      pixels);
  collect(photo,
          shrunk(corners(face, {16, 15, 14, 13, kMouthRight, kNoseRightWing, kRightEyeBottom,
                                kRightEyeOuter})),
          pixels);
  return pixels;
}

std::vector<Point> skin_pixels(const Photo& photo, const FaceLabel& face) {
  std::vector<Point> pixels = cheek_pixels(photo, face);
  collect(photo, shrunk(forehead(face)), pixels);
  return pixels;
}

int skin_cell(uint32_t argb) {
  const Rgb colour = unpack_rgb(argb);
  // 128 V steps make one U step and 128 U steps one Y step, hence 16384. Y = 126, U = 110, V = 150
  // gives 7 * 16384 + 55 * 128 + 75 = 121803.
  return (studio_y(colour) >> 4) * 16384 + (studio_u(colour) >> 1) * 128 + (studio_v(colour) >> 1);
}

}  // namespace quarnel
