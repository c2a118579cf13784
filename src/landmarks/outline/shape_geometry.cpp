// Geometry on shapes: centroids, scaling and placing, mirroring, sub-shapes, blends, distances,
// extents and the similarity-checked copy of a reference.
#include <cmath>
#include <cstring>

#include "landmarks/outline/shape.h"

namespace quarnel {
namespace {

// Works on shapes held as one float array of alternating x and y, so point i sits at elements 2i
// and 2i + 1, and the small accessors return references that serve for reading and writing.
// Callers supply destinations already sized, since apart from the mover to zero and ShapeLike
// nothing here allocates. The four extent searches feed the fitting, the move to zero and the
// width-to-height ratio. The similarity copy runs in three steps over a scratch shape: align,
// replace points, align back.
inline float& px(const Shape2D* s, int i) { return s->points[2 * i]; }
inline float& py(const Shape2D* s, int i) { return s->points[2 * i + 1]; }
inline PointF at(const Shape2D* s, int i) { return PointF{px(s, i), py(s, i)}; }

// Carries the coefficients from the forward step of ShapeLike to its back step. The array is
// shared by all calls of that function, so two of them must not run at the same time; ShapeLike2
// has its own.
float like_similarity[4];
float like2_similarity[4];

void like(const Shape2D* a, Shape2D* b, Shape2D* s, const int32_t* mask, const float* weights,
          float threshold, float* sim) {
  // The forward step leaves its result in s and its coefficients in sim. Both must reach
  // ShapeAffineBack unchanged, apart from the points replaced in between.
  ShapeAffine(b, a, weights, mask, s, sim);
  for (int32_t i = 0; i < b->count; ++i) {
    const PointF ai = at(a, i), si = at(s, i);
    // A masked-out point takes the reference position whatever its distance; the others do so only
    // beyond the threshold.
    if (mask[i] == 0 || PntDist3(&ai, &si) > threshold) {
      px(s, i) = ai.x;
      py(s, i) = ai.y;
    }
  }
  ShapeAffineBack(s, b, sim);
}

}  // namespace

extern "C" {

void cogShape2D(const Shape2D* shape, float* cx, float* cy) {
  float sx = 0.0f, sy = 0.0f;
  for (int32_t i = 0; i < shape->count; ++i) {
    sx += px(shape, i);
    sy += py(shape, i);
  }
  // An empty shape divides by 1, so its centroid is (0, 0) rather than NaN.
  const float n = shape->count > 0 ? static_cast<float>(shape->count) : 1.0f;
  *cx = sx / n;
  *cy = sy / n;
}

void scaleShape2D(const Shape2D* src, Shape2D* dst, float s) {
  for (int32_t c = 0; c < 2 * src->count; ++c) dst->points[c] = s * src->points[c];
}

void transShape2D(const Shape2D* src, Shape2D* dst, float dx, float dy) {
  for (int32_t i = 0; i < src->count; ++i) {
    px(dst, i) = px(src, i) + dx;
    py(dst, i) = py(src, i) + dy;
  }
}

// Scales about the centroid, which stays put, while scaleShape2D scales about the origin. With a
// centroid x of 10 and s = 0.5, a point at 14 moves to 12.
void zoomShape2D(Shape2D* shape, float s) {
  float cx, cy;
  cogShape2D(shape, &cx, &cy);
  for (int32_t i = 0; i < shape->count; ++i) {
    px(shape, i) = cx + s * (px(shape, i) - cx);
    py(shape, i) = cy + s * (py(shape, i) - cy);
  }
}

void fitShape2Rect(const Shape2D* src, Shape2D* dst, float left, float top, float width,
                   float height) {
  const float min_x = GetShapeMinX(src), min_y = GetShapeMinY(src);
  const float ew = GetShapeMaxX(src) - min_x, eh = GetShapeMaxY(src) - min_y;
  // One factor serves both axes, so proportions hold: a 40 x 20 shape in a 100 x 60 rectangle gets
  // 60 / 40 = 1.5 and becomes 60 x 30, set against the left and top edges. The shape needs a
  // nonzero extent.
  const float side = width <= height ? width : height;
  const float extent = ew >= eh ? ew : eh;
  const float s = side / extent;
  for (int32_t i = 0; i < src->count; ++i) {
    px(dst, i) = s * (px(src, i) - min_x) + left;
    py(dst, i) = s * (py(src, i) - min_y) + top;
  }
}

void MirrorShape(const Shape2D* src, Shape2D* dst, int32_t w, const int32_t* idx_a,
                 const int32_t* idx_b) {
  const auto width = static_cast<float>(w);
  for (int32_t i = 0; i < src->count; ++i) {
    // Mirrored points also trade places within their pair: with width 100, a at x = 30 puts b at
    // 70. Source and destination must differ, because b is written before it is read for a.
    const int32_t a = idx_a[i], b = idx_b[i];
    px(dst, b) = width - px(src, a);
    py(dst, b) = py(src, a);
    px(dst, a) = width - px(src, b);
    py(dst, a) = py(src, b);
  }
}

Shape2D* ShapeMoveToZero(MemHandle memory, const Shape2D* shape) {
  Shape2D* moved = makeShape2D(memory, shape->count);
  // Subtracting the minima puts the smallest x and y at 0. The caller owns the new shape, and gets
  // null if it could not be made.
  if (moved != nullptr) transShape2D(shape, moved, -GetShapeMinX(shape), -GetShapeMinY(shape));
  return moved;
}

void GetSubShape(const Shape2D* src, Shape2D* dst, const int32_t* idx) {
  // The destination's count decides how many indices are read, so it must be set beforehand.
  for (int32_t i = 0; i < dst->count; ++i) {
    px(dst, i) = px(src, idx[i]);
    py(dst, i) = py(src, idx[i]);
  }
}

void ExtractSubShape(const Shape2D* full, Shape2D* part, int32_t ranges, const int32_t* starts,
                     const int32_t* ends) {
  // k runs on across ranges, whose ends are inclusive: 2..4 and 7..8 fill slots 0 to 4.
  int32_t k = 0;
  for (int32_t r = 0; r < ranges; ++r)
    for (int32_t i = starts[r]; i <= ends[r]; ++i, ++k) {
      px(part, k) = px(full, i);
      py(part, k) = py(full, i);
    }
}

void SaveSubShape(Shape2D* full, const Shape2D* part, int32_t ranges, const int32_t* starts,
                  const int32_t* ends) {
  // Undoes ExtractSubShape when given the same ranges; points outside them keep their values.
  int32_t k = 0;
  for (int32_t r = 0; r < ranges; ++r)
    for (int32_t i = starts[r]; i <= ends[r]; ++i, ++k) {
      px(full, i) = px(part, k);
      py(full, i) = py(part, k);
    }
}

void ExtractSubShape2(const Shape2D* full, Shape2D* part, int32_t start, int32_t end) {
  ExtractSubShape(full, part, 1, &start, &end);
}

void SaveSubShape2(Shape2D* full, const Shape2D* part, int32_t start, int32_t end) {
  SaveSubShape(full, part, 1, &start, &end);
}

void ExtractSubList(const int32_t* full, int32_t* part, int32_t ranges, const int32_t* starts,
                    const int32_t* ends) {
  int32_t k = 0;
  for (int32_t r = 0; r < ranges; ++r)
    for (int32_t i = starts[r]; i <= ends[r]; ++i) part[k++] = full[i];
}

void SaveSubList(int32_t* full, const int32_t* part, int32_t ranges, const int32_t* starts,
                 const int32_t* ends) {
  int32_t k = 0;
  for (int32_t r = 0; r < ranges; ++r)
    for (int32_t i = starts[r]; i <= ends[r]; ++i) full[i] = part[k++];
}

void LinearShape(Shape2D* out, const Shape2D* a, const Shape2D* b, float t, float* dist) {
  for (int32_t i = 0; i < a->count; ++i) {
    const PointF ai = at(a, i), bi = at(b, i);
    // Steps from a away from b: t = 0 gives a, t = -1 gives b and t = -0.5 the midpoint. Both
    // points are copied first, so out may be either input.
    px(out, i) = ai.x + t * (ai.x - bi.x);
    py(out, i) = ai.y + t * (ai.y - bi.y);
    if (dist != nullptr) dist[i] = PntDist(ai, bi);
  }
}

void ShapeDenoise(const Shape2D* ref, Shape2D* shape, float threshold) {
  // Each coordinate is judged alone, so a point may keep its x and take the reference y.
  for (int32_t c = 0; c < 2 * shape->count; ++c)
    if (std::fabs(shape->points[c] - ref->points[c]) >= threshold)
      shape->points[c] = ref->points[c];
}

float ShapeDist(const Shape2D* a, const Shape2D* b) {
  float sum = 0.0f;
  for (int32_t i = 0; i < a->count; ++i) sum += PntDist(at(a, i), at(b, i));
  return sum;
}

float GetShapeMinX(const Shape2D* shape) {
  // The search starts from point 0, so the shape needs at least one point; the same holds for the
  // other three extents.
  float m = px(shape, 0);
  for (int32_t i = 1; i < shape->count; ++i)
    if (px(shape, i) < m) m = px(shape, i);
  return m;
}

float GetShapeMinY(const Shape2D* shape) {
  float m = py(shape, 0);
  for (int32_t i = 1; i < shape->count; ++i)
    if (py(shape, i) < m) m = py(shape, i);
  return m;
}

float GetShapeMaxX(const Shape2D* shape) {
  float m = px(shape, 0);
  for (int32_t i = 1; i < shape->count; ++i)
    if (px(shape, i) > m) m = px(shape, i);
  return m;
}

float GetShapeMaxY(const Shape2D* shape) {
  float m = py(shape, 0);
  for (int32_t i = 1; i < shape->count; ++i)
    if (py(shape, i) > m) m = py(shape, i);
  return m;
}

float ShapeWHRate(const Shape2D* shape) {
  return (GetShapeMaxX(shape) - GetShapeMinX(shape)) / (GetShapeMaxY(shape) - GetShapeMinY(shape));
}

void ShapeLike(MemHandle memory, const Shape2D* a, Shape2D* b, const int32_t* mask,
               const float* weights, float threshold) {
  // If the scratch shape cannot be made, b stays as it was and the caller is not told.
  const ShapeOwner scratch(makeShape2D(memory, b->count), {memory});
  if (!scratch) return;
  like(a, b, scratch.get(), mask, weights, threshold, like_similarity);
}

void ShapeLike2(const Shape2D* a, Shape2D* b, Shape2D* scratch, const int32_t* mask,
                const float* weights, float threshold) {
  like(a, b, scratch, mask, weights, threshold, like2_similarity);
}

}  // extern "C"
}  // namespace quarnel
