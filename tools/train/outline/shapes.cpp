/*
 * Learns a point model's mean shape and main modes of variation from labelled faces. model_points
 * picks and orders a model's points out of the 95 labels, and train_shape takes many such shapes,
 * aligns them repeatedly to a common mean by similarity fits, and runs a principal component
 * analysis on what the fits leave over. Each model's point order, point count and mode count must
 * agree across the tables and the switch, since they are matched by index alone.
 */
#include "train/outline/shapes.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace quarnel {
namespace {

// Mouth model order: corners, upper outer lip, inner upper lip right to left, inner lower lip,
// outer lower lip.
constexpr int kMouthSlots[20] = {75, 76, 77, 78, 79, 80, 81, 91, 90, 89,
                                 88, 87, 94, 93, 92, 82, 83, 84, 85, 86};

// Where each model's mean lies in the level-0 frame: the x extent of its points (for the mouths,
// of the corners) and the y of their middle.
struct Placement {
  float left, right, middle_y;
};
Placement placement(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::kGlobal:
      return {47.5f, 152.0f, 99.5f};
    case ShapeKind::kEyes:
    case ShapeKind::kLeftEye:
    case ShapeKind::kRightEye:
      return {47.5f, 151.5f, 100.0f};
    default:
      return {55.0f, 145.0f, 100.0f};
  }
}

// The second point weighs more: y values of 110 and 100 blend to 103.
PointF blend(const PointF& outer, const PointF& inner) {
  return {0.3f * outer.x + 0.7f * inner.x, 0.3f * outer.y + 0.7f * inner.y};
}

// The similarity (a, b, tx, ty) that carries `from` onto `to` by least squares.
std::array<double, 4> fit(const Points& to, const Points& from) {
  // Closed-form solution from running sums; both shapes need the same number of points. Carrying
  // (0,0), (2,0) onto (1,1), (5,1) gives w = 2, c1 = 10, c2 = 2, z = 4 and d = 4, hence a = 2, b =
  // 0 and a shift of (1, 1).
  double w = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, c1 = 0, c2 = 0, z = 0;
  for (size_t i = 0; i < to.size(); ++i) {
    const double ax = to[i].x, ay = to[i].y, bx = from[i].x, by = from[i].y;
    w += 1, x1 += ax, y1 += ay, x2 += bx, y2 += by;
    c1 += ax * bx + ay * by, c2 += ay * bx - ax * by, z += bx * bx + by * by;
  }
  const double d = w * z - x2 * x2 - y2 * y2;
  // d is zero when the source points coincide or there are none; the identity then stands in.
  if (d == 0) return {1, 0, 0, 0};
  return {(w * c1 - x1 * x2 - y1 * y2) / d, (w * c2 + x1 * y2 - y1 * x2) / d,
          (x1 * z - c1 * x2 + c2 * y2) / d, (y1 * z - c1 * y2 - c2 * x2) / d};
}

Points carried(const std::array<double, 4>& t, const Points& shape) {
  Points out(shape.size());
  for (size_t i = 0; i < shape.size(); ++i) {
    const double x = shape[i].x, y = shape[i].y;
    out[i] = {static_cast<float>(t[0] * x - t[1] * y + t[2]),
              static_cast<float>(t[1] * x + t[0] * y + t[3])};
  }
  return out;
}

// Scales and shifts a mean into the model's frame.
Points place(ShapeKind kind, Points mean) {
  const Placement p = placement(kind);
  const bool mouth = kind == ShapeKind::kMouth || kind == ShapeKind::kRefine;
  float left = mean[0].x, right = mean[0].x, top = mean[0].y, bottom = mean[0].y;
  for (const PointF& q : mean) {
    left = std::min(left, q.x), right = std::max(right, q.x);
    top = std::min(top, q.y), bottom = std::max(bottom, q.y);
  }
  if (mouth) left = mean[0].x, right = mean[6].x;  // The corners, in both orders.
  // The shape must have some width. A global mean spanning x 100 to 309 gets s = 104.5 / 209 = 0.5
  // and x0 = -2.5, so its ends land on 47.5 and 152. Nothing is rotated.
  const double s = (p.right - p.left) / (right - left);
  const double x0 = p.left - s * left, y0 = p.middle_y - s * (top + bottom) / 2;
  for (PointF& q : mean) q = {static_cast<float>(x0 + s * q.x), static_cast<float>(y0 + s * q.y)};
  return mean;
}

}  // namespace

int shape_points(ShapeKind kind) {
  constexpr int kPoints[] = {95, 24, 12, 12, 20, 12, 12, 8, 20};
  return kPoints[static_cast<int>(kind)];
}

// Indexed by ShapeKind's numeric value, like shape_points. An entry may not exceed twice the
// model's point count, the number of eigenvectors train_shape has to choose from.
int shape_modes(ShapeKind kind) {
  constexpr int kModes[] = {30, 27, 15, 15, 20, 12, 13, 9, 17};
  return kModes[static_cast<int>(kind)];
}

Points model_points(ShapeKind kind, const std::array<PointF, kLandmarkCount>& outline) {
  auto range = [&](int first, int count) {
    return Points(outline.begin() + first, outline.begin() + first + count);
  };
  Points mouth(20);
  // Done before the switch because the lip models index this order, not the labels: corners at 0
  // and 6, inner lip at 7 to 14, outer lower lip at 15 to 19.
  for (int i = 0; i < 20; ++i) mouth[i] = outline[kMouthSlots[i]];
  switch (kind) {
    case ShapeKind::kGlobal:
      return range(0, 95);
    case ShapeKind::kEyes:
      return range(39, 24);
    case ShapeKind::kLeftEye:
      return range(39, 12);
    case ShapeKind::kRightEye:
      return range(51, 12);
    case ShapeKind::kMouth:
      return mouth;
    case ShapeKind::kUpperLip:
      return Points(mouth.begin(), mouth.begin() + 12);
    case ShapeKind::kLowerLip:
      // The outer index falls while the inner one rises because the two rows run in opposite
      // directions: 18, 17, 16 are labels 85, 84, 83, paired with 94, 93, 92.
      return {mouth[11],
              blend(mouth[18], mouth[12]),
              blend(mouth[17], mouth[13]),
              blend(mouth[16], mouth[14]),
              mouth[7],
              mouth[6],
              mouth[15],
              mouth[16],
              mouth[17],
              mouth[18],
              mouth[19],
              mouth[0]};
    case ShapeKind::kOpenLip:
      return {blend(mouth[18], mouth[12]),
              blend(mouth[17], mouth[13]),
              blend(mouth[16], mouth[14]),
              mouth[15],
              mouth[16],
              mouth[17],
              mouth[18],
              mouth[19]};
    // Label order is kept here, yet the corners 75 and 81 still fall on 0 and 6, where place looks
    // for them.
    case ShapeKind::kRefine:
      return range(75, 20);
  }
  return {};
}

// Compares how far point 84 lies below the corners' mean height with the mouth's width. For
// corners 100 pixels apart it must be more than 40 pixels below.
bool mouth_open(const std::array<PointF, kLandmarkCount>& outline) {
  const double open = outline[84].y - (outline[75].y + outline[81].y) / 2.0;
  const double wide = (outline[81].x - outline[75].x) / 2.5;
  return open > wide;
}

// Needs at least one shape, each in model_points order for this kind, since the first one seeds
// the mean.
TrainedShape train_shape(ShapeKind kind, const std::vector<Points>& shapes) {
  const int n = shape_points(kind), modes = shape_modes(kind);
  const bool lip =
      kind == ShapeKind::kUpperLip || kind == ShapeKind::kLowerLip || kind == ShapeKind::kOpenLip;
  Points mean = shapes[0];
  // The lip models keep the size of the mouth frame: their reference is the first shape carried
  // into it by its own corners.
  if (!lip) {
    mean = place(kind, mean);
  } else {
    float left = mean[0].x, right = mean[0].x, top = mean[0].y, bottom = mean[0].y;
    for (const PointF& q : mean) {
      left = std::min(left, q.x), right = std::max(right, q.x);
      top = std::min(top, q.y), bottom = std::max(bottom, q.y);
    }
    // 90 is the mouth placement's width, 145 - 55. The extent is measured over all points because
    // the open-lip model has no corners.
    const double s = 90.0 / (right - left);
    for (PointF& q : mean)
      q = {static_cast<float>(100 + s * (q.x - (left + right) / 2)),
           static_cast<float>(100 + s * (q.y - (top + bottom) / 2))};
  }
  std::vector<Points> aligned(shapes.size());
  for (int round = 0; round < 8; ++round) {
    for (size_t i = 0; i < shapes.size(); ++i)
      aligned[i] = carried(fit(mean, shapes[i]), shapes[i]);
    // Averaging aligned shapes tends to shrink the mean a little each round, which is why it is
    // brought back to the frame below.
    Points next(n, PointF{0, 0});
    for (const Points& s : aligned)
      for (int j = 0; j < n; ++j) next[j].x += s[j].x, next[j].y += s[j].y;
    for (PointF& q : next) q.x /= static_cast<float>(shapes.size()), q.y /= shapes.size();
    // Keep the frame: the new mean is fitted back onto the old one.
    mean = lip ? carried(fit(mean, next), next) : place(kind, next);
  }
  // The loop's last alignment was to the previous mean, so the residuals need a fresh fit to the
  // final one.
  for (size_t i = 0; i < shapes.size(); ++i) aligned[i] = carried(fit(mean, shapes[i]), shapes[i]);
  Eigen::MatrixXd residuals(static_cast<Eigen::Index>(shapes.size()), 2 * n);
  for (size_t i = 0; i < shapes.size(); ++i)
    for (int j = 0; j < n; ++j) {
      // Columns hold the n x values first, then the n y values; the eigenvector rows inherit this
      // layout.
      residuals(static_cast<Eigen::Index>(i), j) = aligned[i][j].x - mean[j].x;
      residuals(static_cast<Eigen::Index>(i), n + j) = aligned[i][j].y - mean[j].y;
    }
  const Eigen::MatrixXd covariance =
      residuals.transpose() * residuals / static_cast<double>(shapes.size());
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(covariance);
  TrainedShape trained;
  trained.mean = mean;
  trained.eigenvectors.assign(static_cast<size_t>(2 * n) * modes, 0);
  for (int k = 0; k < modes; ++k) {
    const Eigen::Index column = 2 * n - 1 - k;  // Eigen sorts ascending.
    Eigen::VectorXd v = solver.eigenvectors().col(column);
    // An eigenvector's sign is arbitrary. Making its largest entry positive settles it: (-0.8,
    // 0.6) becomes (0.8, -0.6).
    Eigen::Index largest;
    v.cwiseAbs().maxCoeff(&largest);
    if (v(largest) < 0) v = -v;
    // Rounding can leave an eigenvalue that should be zero slightly negative, for instance with
    // fewer shapes than modes.
    trained.eigenvalues.push_back(static_cast<float>(std::max(0.0, solver.eigenvalues()(column))));
    // Stored row by row, modes entries to a row: coordinate r of mode k sits at r * modes + k.
    for (int r = 0; r < 2 * n; ++r) trained.eigenvectors[r * modes + k] = static_cast<float>(v(r));
  }
  return trained;
}

}  // namespace quarnel
