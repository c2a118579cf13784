// Shapes that the occluders are drawn from, in a face's eye-line frame.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "common/photo.h"
#include "common/uniform.h"
#include "train/gray.h"

namespace quarnel {

// Landmark slots the occluders are placed from.
constexpr int kLeftTemple = 0;    // The contour's image-left end.
constexpr int kRightTemple = 18;  // Its image-right end.
constexpr int kBrowsFirst = 19;   // Brows: slots 19 to 38.
constexpr int kBrowsEnd = 39;
constexpr int kLeftEyeFirst = 39;  // Each eye: 12 slots, its corners at the first and sixth.
constexpr int kRightEyeFirst = 51;
constexpr int kEyeSlots = 12;
constexpr int kLeftEyeOuter = 39;
constexpr int kLeftEyeInner = 45;
constexpr int kRightEyeInner = 51;
constexpr int kRightEyeOuter = 57;

inline Position mean_of(const FaceLabel& face, int first, int count) {
  double x = 0, y = 0;
  for (int slot = first; slot < first + count; ++slot) {
    x += face.landmarks[slot].x;
    y += face.landmarks[slot].y;
  }
  return {static_cast<float>(x / count), static_cast<float>(y / count)};
}

// The face's eye-line frame: u along the line from the image-left eye to the other, v at a right
// angle to it, growing towards the chin; the origin midway between the eye centres, `eyes` apart.
struct Frame {
  double origin_x, origin_y;
  double along_x, along_y;
  double eyes;

  explicit Frame(const FaceLabel& face) {
    const Position left = mean_of(face, kLeftEyeFirst, kEyeSlots),
                   right = mean_of(face, kRightEyeFirst, kEyeSlots);
    origin_x = (left.x + right.x) / 2.0;
    origin_y = (left.y + right.y) / 2.0;
    eyes = std::max(1.0, std::hypot(double{right.x} - left.x, double{right.y} - left.y));
    along_x = (right.x - left.x) / eyes;
    along_y = (right.y - left.y) / eyes;
  }
  double u(double x, double y) const { return (x - origin_x) * along_x + (y - origin_y) * along_y; }
  double v(double x, double y) const { return (y - origin_y) * along_x - (x - origin_x) * along_y; }
  double u(Position p) const { return u(p.x, p.y); }
  double v(Position p) const { return v(p.x, p.y); }
};

// Calls `paint(u, v, pixel)` for every pixel of the image.
template <typename Paint>
void paint_all(Gray& gray, const Frame& frame, Paint&& paint) {
  for (int y = 0; y < gray.height; ++y)
    for (int x = 0; x < gray.width; ++x) paint(frame.u(x, y), frame.v(x, y), gray.at(x, y));
}

inline void blend(uint8_t& pixel, double value, double alpha) {
  if (alpha <= 0) return;
  const double mixed = pixel + std::min(1.0, alpha) * (value - pixel);
  pixel = static_cast<uint8_t>(std::clamp(std::lround(mixed), 0l, 255l));
}

// The share of a pixel that lies inside a shape, from its signed distance to the edge in pixels
// (negative inside): a one-pixel ramp, so that edges are smooth before the reduction aliases them.
inline double coverage(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

// The signed distance to |u / a|^p + |v / b|^p = 1, to first order: (f - 1) / |grad f|, f being
// the p-norm of (u / a, v / b). Exact on the axes, close enough elsewhere for edges one pixel wide.
inline double superellipse_distance(double u, double v, double a, double b, double p) {
  const double su = std::fabs(u) / a, sv = std::fabs(v) / b;
  const double sum = std::pow(su, p) + std::pow(sv, p);
  if (sum <= 0) return -std::min(a, b);
  const double norm = std::pow(sum, 1 / p);
  const double common = std::pow(sum, 1 / p - 1);
  const double du = common * std::pow(su, p - 1) / a, dv = common * std::pow(sv, p - 1) / b;
  return (norm - 1) / std::max(1e-9, std::hypot(du, dv));
}

inline double segment_distance(double u, double v, double u0, double v0, double u1, double v1) {
  const double du = u1 - u0, dv = v1 - v0;
  const double length = du * du + dv * dv;
  const double t = length > 0 ? std::clamp(((u - u0) * du + (v - v0) * dv) / length, 0.0, 1.0) : 0;
  return std::hypot(u - u0 - t * du, v - v0 - t * dv);
}

void draw_glasses(Gray& gray, const FaceLabel& face, std::mt19937_64& random);
void draw_headwear(Gray& gray, const FaceLabel& face, const std::vector<Gray>& fills,
                   std::mt19937_64& random);

}  // namespace quarnel
