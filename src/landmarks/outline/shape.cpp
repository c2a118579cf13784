// Shapes, shape sets, the linear shape model, the similarity and affine fits and the
// active-shape updates.
#include "landmarks/outline/shape.h"

#include <cstddef>
#include <cstring>

#include "base/buffer.h"
#include "landmarks/outline/owners.h"

namespace quarnel {

// Pools align to 4 only; the records hold pointers and the blocks 64-bit sums.
constexpr size_t kBlockAlignment = 8;

// Blocks from here go back through give_block with the same memory handle, since both sides must
// use the same alignment.
void* take_block(MemHandle memory, int64_t count, size_t element_size) {
  return allocate_aligned(memory, count, element_size, kBlockAlignment);
}

void give_block(MemHandle memory, void* block) { free_aligned(memory, block, kBlockAlignment); }

namespace {

// These return references, so the same helpers read and write a coordinate even through a const
// Shape2D, whose constness does not cover the array.
inline float& px(const Shape2D* s, int i) { return s->points[2 * i]; }
inline float& py(const Shape2D* s, int i) { return s->points[2 * i + 1]; }

float model_limit(int32_t t, int32_t m) { return static_cast<float>(t < m ? t : m); }

// A request of -1 means all modes, and larger ones are cut to m: with m = 10, -1 gives 10 and 25
// gives 10. Other negative values pass through, and ASMRefeshShape turns them into 0.
int32_t used_modes(int32_t requested, int32_t m) {
  if (requested == -1) return m;
  return requested < m ? requested : m;
}

// Sets each of the first t parameters to the dot product of the shape's offset from the mean with
// one column of vectors. Points whose mask is 0 add nothing, as if they sat on the mean. The shape
// must already be in the mean's frame.
void project(const Shape2D* shape, ShapeModel* model, const int32_t* mask, int32_t t) {
  const int32_t n = model->points;
  for (int32_t k = 0; k < t; ++k) {
    float b = 0.0f;
    for (int32_t i = 0; i < n; ++i)
      if (mask == nullptr || mask[i] != 0)
        b += (px(shape, i) - px(model->mean, i)) * model->vectors[i][k];
    for (int32_t i = 0; i < n; ++i)
      if (mask == nullptr || mask[i] != 0)
        b += (py(shape, i) - py(model->mean, i)) * model->vectors[n + i][k];
    model->params[k] = b;
  }
}

// Computes the mean plus the first t columns weighted by their parameters. Every point is written,
// including those masked out in project, so the model supplies positions for points that were not
// observed. With t = 0 the result is the mean itself.
void rebuild(Shape2D* shape, const ShapeModel* model, int32_t t) {
  const int32_t n = model->points;
  for (int32_t i = 0; i < n; ++i) {
    float x = px(model->mean, i), y = py(model->mean, i);
    for (int32_t k = 0; k < t; ++k) {
      x += model->vectors[i][k] * model->params[k];
      y += model->vectors[n + i][k] * model->params[k];
    }
    px(shape, i) = x;
    py(shape, i) = y;
  }
}

// Clamps the first t parameters to k times their lower and upper bounds. With bounds -3 and 3 and
// k = 1, a value of 5 becomes 3. A k of 0 means no clamping unless always is set, in which case
// the parameters all collapse to 0.
void limit(ShapeModel* model, int32_t t, float k, bool always) {
  if (k == 0.0f && !always) return;
  for (int32_t j = 0; j < t; ++j) {
    float& b = model->params[j];
    if (b > k * model->upper[j])
      b = k * model->upper[j];
    else if (k * model->lower[j] > b)
      b = k * model->lower[j];
  }
}

// Scratch for Affine6Constrain, which fills it before reading it, so no value carries over from
// one call to the next.
float affine6[6];

}  // namespace

extern "C" {

// Makes a shape with all coordinates zero, which ShapeSetMean relies on. Returns null for a
// negative n or a failed allocation; until release, the owner gives the record back on an early
// return.
Shape2D* makeShape2D(MemHandle memory, int32_t n) {
  if (n < 0) return nullptr;
  OutlineBlock<Shape2D> shape(static_cast<Shape2D*>(take_block(memory, sizeof(Shape2D))), {memory});
  if (!shape) return nullptr;
  shape->count = n;
  shape->points = static_cast<float*>(take_block(memory, n, 2 * sizeof(float)));
  if (shape->points == nullptr) return nullptr;
  std::memset(shape->points, 0, sizeof(float) * 2 * static_cast<size_t>(n));
  return shape.release();
}

// Nulls the caller's pointer, so a second call through the same variable does nothing.
void freeShape2D(MemHandle memory, Shape2D** shape) {
  if (shape == nullptr || *shape == nullptr) return;
  give_block(memory, (*shape)->points);
  give_block(memory, *shape);
  *shape = nullptr;
}

// Also copies the count, so dst needs room for src->count points. A shape does not record its
// capacity, and nothing here can check it.
void copyShape2D(Shape2D* dst, const Shape2D* src) {
  dst->count = src->count;
  std::memmove(dst->points, src->points, sizeof(float) * 2 * static_cast<size_t>(src->count));
}

Shape2D* cloneShape2D(MemHandle memory, const Shape2D* src) {
  Shape2D* shape = makeShape2D(memory, src->count);
  if (shape != nullptr) copyShape2D(shape, src);
  return shape;
}

// Makes all the shapes up front, each with the same number of points. Any failure returns null.
Shape2DSet* makeShape2DSet(MemHandle memory, int32_t shapes, int32_t points) {
  if (shapes < 0) return nullptr;
  OutlineBlock<Shape2DSet> record(static_cast<Shape2DSet*>(take_block(memory, sizeof(Shape2DSet))),
                                  {memory});
  if (!record) return nullptr;
  // The count rises only after a shape exists, so a failure partway frees exactly the shapes
  // already made and never reads an unset slot.
  record->count = 0;
  // NOLINTNEXTLINE(bugprone-sizeof-expression): the set's array of shape pointers.
  record->shapes = static_cast<Shape2D**>(take_block(memory, shapes, sizeof(Shape2D*)));
  if (record->shapes == nullptr) return nullptr;
  // From here the set frees itself with the shapes it counts.
  ShapeSetOwner set(record.release(), {memory});
  for (int32_t i = 0; i < shapes; ++i) {
    set->shapes[i] = makeShape2D(memory, points);
    if (set->shapes[i] == nullptr) return nullptr;
    set->count = i + 1;
  }
  return set.release();
}

// Frees the shapes below count only, so lowering count by hand would leave the later ones
// allocated.
void freeShape2DSet(MemHandle memory, Shape2DSet** set) {
  if (set == nullptr || *set == nullptr) return;
  for (int32_t i = 0; i < (*set)->count; ++i) freeShape2D(memory, &(*set)->shapes[i]);
  give_block(memory, (*set)->shapes);
  give_block(memory, *set);
  *set = nullptr;
}

// Allocates the model in separate blocks, for freeShapeModel to release. The mean, the work shape
// and the parameters start at zero, but the eigenvalues, bounds and vectors are uninitialised and
// must be filled before an update uses them.
ShapeModel* makeShapeModel(MemHandle memory, int32_t n, int32_t m, float variance) {
  if (n < 0 || m < 0) return nullptr;
  ShapeModelOwner model(static_cast<ShapeModel*>(take_block(memory, sizeof(ShapeModel))), {memory});
  if (!model) return nullptr;
  // The owner may release a model that is only partly built, so its pointers have to be null
  // rather than stray from the start.
  std::memset(static_cast<void*>(model.get()), 0, sizeof(ShapeModel));
  model->points = n;
  model->modes = m;
  model->variance = variance;
  model->mean = makeShape2D(memory, n);
  model->work = makeShape2D(memory, n);
  model->eigenvalues = static_cast<float*>(take_block(memory, m, sizeof(float)));
  model->params = static_cast<float*>(take_block(memory, m, sizeof(float)));
  model->lower = static_cast<float*>(take_block(memory, m, sizeof(float)));
  model->upper = static_cast<float*>(take_block(memory, m, sizeof(float)));
  model->vectors = static_cast<float**>(take_block(memory, int64_t{2} * n, sizeof(float*)));
  bool ok = model->mean && model->work && model->eigenvalues && model->params && model->lower &&
            model->upper && model->vectors;
  if (model->vectors != nullptr) {
    // All row pointers are nulled before the first row is allocated, because freeShapeModel walks
    // all 2n of them even when the loop below stops early.
    for (int32_t r = 0; r < 2 * n; ++r) model->vectors[r] = nullptr;
    for (int32_t r = 0; ok && r < 2 * n; ++r) {
      model->vectors[r] = static_cast<float*>(take_block(memory, m, sizeof(float)));
      ok = model->vectors[r] != nullptr;
    }
  }
  if (!ok) return nullptr;
  std::memset(model->params, 0, sizeof(float) * static_cast<size_t>(m));
  return model.release();
}

// Lays the whole model out inside one caller-owned block and returns the block's own address. The
// block must be 8-byte aligned and large enough, neither of which is checked. Such a model must
// not go to freeShapeModel, as its parts are not blocks of their own.
ShapeModel* makeShapeModel_buff(void* block, int32_t n, int32_t m, float variance) {
  auto* cursor = static_cast<uint8_t*>(block);
  auto next = [&cursor](size_t bytes) {
    void* here = cursor;
    // Rounds each piece up to a multiple of 8 so that the next one stays aligned: five floats take
    // 20 bytes and move the cursor by 24.
    cursor += (bytes + 7) & ~size_t{7};
    return here;
  };
  auto* model = static_cast<ShapeModel*>(next(sizeof(ShapeModel)));
  std::memset(model, 0, sizeof(ShapeModel));
  model->points = n;
  model->modes = m;
  model->variance = variance;
  for (Shape2D** shape : {&model->mean, &model->work}) {
    *shape = static_cast<Shape2D*>(next(sizeof(Shape2D)));
    (*shape)->count = n;
    (*shape)->points = static_cast<float*>(next(sizeof(float) * 2 * static_cast<size_t>(n)));
    std::memset((*shape)->points, 0, sizeof(float) * 2 * static_cast<size_t>(n));
  }
  const size_t mode_bytes = sizeof(float) * static_cast<size_t>(m);
  model->eigenvalues = static_cast<float*>(next(mode_bytes));
  model->params = static_cast<float*>(next(mode_bytes));
  model->lower = static_cast<float*>(next(mode_bytes));
  model->upper = static_cast<float*>(next(mode_bytes));
  model->vectors = static_cast<float**>(next(sizeof(float*) * 2 * static_cast<size_t>(n)));
  auto* rows = static_cast<float*>(next(mode_bytes * 2 * static_cast<size_t>(n)));
  // The rows lie back to back in one array with no padding between them, so row r begins r * m
  // floats in.
  for (int32_t r = 0; r < 2 * n; ++r) model->vectors[r] = rows + static_cast<size_t>(r) * m;
  std::memset(model->params, 0, mode_bytes);
  return model;
}

void freeShapeModel(MemHandle memory, ShapeModel** model) {
  if (model == nullptr || *model == nullptr) return;
  ShapeModel* p = *model;
  freeShape2D(memory, &p->mean);
  freeShape2D(memory, &p->work);
  give_block(memory, p->eigenvalues);
  give_block(memory, p->params);
  give_block(memory, p->lower);
  give_block(memory, p->upper);
  // The rows are given back before the array that points to them, and their number comes from
  // points, which therefore must not change after the model is made.
  if (p->vectors != nullptr)
    for (int32_t r = 0; r < 2 * p->points; ++r) give_block(memory, p->vectors[r]);
  give_block(memory, p->vectors);
  give_block(memory, p);
  *model = nullptr;
}

// Reserves capacity values and as many shapes of the given size. fill starts at 0 and the values
// are left uninitialised.
ShapeCache* makeShapeCache(MemHandle memory, int32_t capacity, int32_t points) {
  ShapeCacheOwner cache(static_cast<ShapeCache*>(take_block(memory, sizeof(ShapeCache))), {memory});
  if (!cache) return nullptr;
  cache->fill = 0;
  cache->capacity = capacity;
  cache->points = points;
  cache->values = static_cast<float*>(take_block(memory, capacity, sizeof(float)));
  cache->slots = makeShape2DSet(memory, capacity, points);
  // Tested only after both members are assigned: the record was not zeroed, and its owner frees
  // both of them on failure.
  if (cache->values == nullptr || cache->slots == nullptr) return nullptr;
  return cache.release();
}

// Overwrites every slot whatever fill says, and leaves fill and values alone. The shape may not
// have more points than the slots were made for.
void fillShapeCache(ShapeCache* cache, const Shape2D* shape) {
  for (int32_t i = 0; i < cache->capacity; ++i) copyShape2D(cache->slots->shapes[i], shape);
}

void freeShapeCache(MemHandle memory, ShapeCache** cache) {
  if (cache == nullptr || *cache == nullptr) return;
  give_block(memory, (*cache)->values);
  freeShape2DSet(memory, &(*cache)->slots);
  give_block(memory, *cache);
  *cache = nullptr;
}

// Takes the point count from the first shape, so the others need at least as many points. Returns
// null for a null or empty set; the caller frees the result.
Shape2D* ShapeSetMean(MemHandle memory, const Shape2DSet* set) {
  if (set == nullptr || set->count <= 0) return nullptr;
  Shape2D* mean = makeShape2D(memory, set->shapes[0]->count);
  if (mean != nullptr) ShapeSetMean2(set, mean);
  return mean;
}

// Adds onto what mean already holds before dividing, so mean must arrive zeroed. Two shapes with a
// first x of 2 and 4 then give 3. An empty set leaves mean unchanged, which avoids a division by
// zero.
void ShapeSetMean2(const Shape2DSet* set, Shape2D* mean) {
  if (set->count <= 0) return;
  const int32_t coords = 2 * mean->count;
  for (int32_t s = 0; s < set->count; ++s)
    for (int32_t c = 0; c < coords; ++c) mean->points[c] += set->shapes[s]->points[c];
  for (int32_t c = 0; c < coords; ++c) mean->points[c] /= static_cast<float>(set->count);
}

// Goes from interleaved pairs to all x followed by all y, the row order of ShapeModel::vectors:
// (1, 2), (3, 4) becomes 1, 3, 2, 4. v needs room for twice the count.
void Shape2Vector(const Shape2D* shape, float* v) {
  for (int32_t i = 0; i < shape->count; ++i) {
    v[i] = px(shape, i);
    v[shape->count + i] = py(shape, i);
  }
}

void Vector2Shape(const float* v, Shape2D* shape) {
  for (int32_t i = 0; i < shape->count; ++i) {
    px(shape, i) = v[i];
    py(shape, i) = v[shape->count + i];
  }
}

// Weighted least-squares fit of the similarity T that carries b onto a, over points first to last
// inclusive. For a = (0,0), (0,2) and b = (0,0), (1,0), the sums give d = 1 and sim = (0, 2, 0,
// 0): a quarter turn with scale 2, which takes (1,0) to (0,2).
void GetAffine4Param(const Shape2D* a, const Shape2D* b, const float* weights, const int32_t* mask,
                     float* sim, int32_t first, int32_t last) {
  float w_sum = 0, x1s = 0, y1s = 0, x2s = 0, y2s = 0, c1 = 0, c2 = 0, z = 0;
  for (int32_t i = first; i <= last; ++i) {
    if (mask != nullptr && mask[i] == 0) continue;
    float x1 = px(a, i), y1 = py(a, i), x2 = px(b, i), y2 = py(b, i);
    float w = 1.0f;
    if (weights == nullptr) {
      // Without weights the coordinates are truncated toward zero before the fit, so 10.7 counts
      // as 10. Passing weights that are all 1 can therefore give a slightly different answer from
      // passing null.
      x1 = static_cast<float>(static_cast<int32_t>(x1));
      y1 = static_cast<float>(static_cast<int32_t>(y1));
      x2 = static_cast<float>(static_cast<int32_t>(x2));
      y2 = static_cast<float>(static_cast<int32_t>(y2));
    } else {
      w = weights[i];
    }
    w_sum += w;
    x1s += w * x1;
    y1s += w * y1;
    x2s += w * x2;
    y2s += w * y2;
    c1 += w * (x1 * x2 + y1 * y2);
    c2 += w * (y1 * x2 - x1 * y2);
    z += w * (x2 * x2 + y2 * y2);
  }
  const float d = w_sum * z - x2s * x2s - y2s * y2s;
  // The denominator is zero when no point is used or when all used points of b coincide. The
  // transform is then all zeros, which callers can recognise.
  if (d == 0.0f) {
    sim[0] = sim[1] = sim[2] = sim[3] = 0.0f;
    return;
  }
  sim[0] = (w_sum * c1 - x1s * x2s - y1s * y2s) / d;
  sim[1] = (w_sum * c2 + x1s * y2s - y1s * x2s) / d;
  sim[2] = (x1s * z - c1 * x2s + c2 * y2s) / d;
  sim[3] = (y1s * z - c1 * y2s - c2 * x2s) / d;
}

// Fits T from b to a, then writes a taken back through the inverse of T, which puts it in b's
// frame. A null out asks for the fit alone. out may be a itself, but its count is not set.
int32_t ShapeAffine(const Shape2D* a, const Shape2D* b, const float* weights, const int32_t* mask,
                    Shape2D* out, float* sim) {
  GetAffine4Param(a, b, weights, mask, sim, 0, a->count - 1);
  if (out == nullptr) return kOk;
  const float s = sim[0] * sim[0] + sim[1] * sim[1];
  // The inverse of a scaled rotation is its transpose divided by the squared scale. A failed fit
  // has s = 0; the factor 1 avoids the division, and out becomes all zeros.
  const float f = s == 0.0f ? 1.0f : 1.0f / s;
  for (int32_t i = 0; i < a->count; ++i) {
    const float dx = f * (px(a, i) - sim[2]), dy = f * (py(a, i) - sim[3]);
    px(out, i) = sim[0] * dx + sim[1] * dy;
    py(out, i) = -sim[1] * dx + sim[0] * dy;
  }
  return kOk;
}

// Applies T forwards, undoing the alignment of ShapeAffine when given the same sim. Both
// coordinates are read before either is written, so src and dst may be the same shape.
void ShapeAffineBack(const Shape2D* src, Shape2D* dst, const float* sim) {
  for (int32_t i = 0; i < src->count; ++i) {
    const float x = px(src, i), y = py(src, i);
    px(dst, i) = sim[0] * x - sim[1] * y + sim[2];
    py(dst, i) = sim[1] * x + sim[0] * y + sim[3];
  }
}

// Weighted least-squares fit of a full affine map from b to a: u = p0 x + p1 y + p4 and v = p2 x +
// p3 y + p5. Unlike GetAffine4Param, it takes no mask and does not truncate unweighted
// coordinates.
void GetAffine6Param(const Shape2D* a, const Shape2D* b, const float* weights, float* p,
                     int32_t first, int32_t last) {
  float w_sum = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  float ux = 0, uy = 0, us = 0, vx = 0, vy = 0, vs = 0;
  for (int32_t i = first; i <= last; ++i) {
    const float w = weights == nullptr ? 1.0f : weights[i];
    const float x = px(b, i), y = py(b, i), u = px(a, i), v = py(a, i);
    w_sum += w;
    sx += w * x;
    sy += w * y;
    sxx += w * x * x;
    syy += w * y * y;
    sxy += w * x * y;
    ux += w * u * x;
    uy += w * u * y;
    us += w * u;
    vx += w * v * x;
    vy += w * v * y;
    vs += w * v;
  }
  const float det =
      w_sum * sxx * syy + 2 * sxy * sx * sy - sx * sx * syy - sy * sy * sxx - sxy * sxy * w_sum;
  // Fewer than three distinct points, or points on one line, do not determine an affine map and
  // make this determinant zero; rounding can leave it merely tiny.
  if (det == 0.0f) {
    for (int k = 0; k < 6; ++k) p[k] = 0.0f;
    return;
  }
  // Cramer's rule on [[sxx, sxy, sx], [sxy, syy, sy], [sx, sy, w]].
  auto solve = [&](float r0, float r1, float r2, float* q0, float* q1, float* q2) {
    const float d0 =
        r0 * (syy * w_sum - sy * sy) - sxy * (r1 * w_sum - sy * r2) + sx * (r1 * sy - syy * r2);
    const float d1 =
        sxx * (r1 * w_sum - sy * r2) - r0 * (sxy * w_sum - sy * sx) + sx * (sxy * r2 - r1 * sx);
    const float d2 =
        sxx * (syy * r2 - r1 * sy) - sxy * (sxy * r2 - r1 * sx) + r0 * (sxy * sy - syy * sx);
    *q0 = d0 / det;
    *q1 = d1 / det;
    *q2 = d2 / det;
  };
  // Both output coordinates share the same matrix and differ only in the right-hand side, so one
  // solver serves them both.
  solve(ux, uy, us, &p[0], &p[1], &p[4]);
  solve(vx, vy, vs, &p[2], &p[3], &p[5]);
}

// Replaces the dst points in the range with the affine image of src that fits them best, so dst
// keeps its placement but takes src's form. Points outside the range stay as they are. If the fit
// is degenerate, the range collapses to the origin.
void Affine6Constrain(const Shape2D* src, Shape2D* dst, int32_t first, int32_t last) {
  GetAffine6Param(dst, src, nullptr, affine6, first, last);
  for (int32_t i = first; i <= last; ++i) {
    const float x = px(src, i), y = py(src, i);
    px(dst, i) = affine6[0] * x + affine6[1] * y + affine6[4];
    py(dst, i) = affine6[2] * x + affine6[3] * y + affine6[5];
  }
}

// Pulls a shape that is already in the model's frame to the nearest form the model allows:
// project, clamp, rebuild in place. The parameters stay in the model afterwards.
void ASMRefeshShape(Shape2D* shape, ShapeModel* model, const int32_t* mask, int32_t modes,
                    float k) {
  int32_t t = used_modes(modes, model->modes);
  if (t < 0) t = 0;
  project(shape, model, mask, t);
  limit(model, t, k, false);
  rebuild(shape, model, t);
}

// Aligns the shape to the mean, constrains it in that frame and maps it back with the same
// similarity. Masked points count in neither the fit nor the projection, yet still receive model
// positions. The call overwrites work, params and similarity, so one model serves one update at a
// time.
void ASMUpdate(ShapeModel* model, Shape2D* shape, const float* weights, const int32_t* mask,
               int32_t modes, float k) {
  ShapeAffine(shape, model->mean, weights, mask, model->work, model->similarity);
  ASMRefeshShape(model->work, model, mask, modes, k);
  ShapeAffineBack(model->work, shape, model->similarity);
}

// Like ASMUpdate, but blends the observed and the modelled point by weight in the aligned frame.
// With a weight of 0.25, an observed 8 and a modelled 4 give 5. The weights are also used in the
// fit and may not be null. If scratch memory runs out, the shape is unchanged.
void BSTMUpdate(MemHandle memory, ShapeModel* model, Shape2D* shape, const float* weights,
                int32_t modes) {
  const ShapeOwner owner(makeShape2D(memory, shape->count), {memory});
  if (!owner) return;
  Shape2D* aligned = owner.get();
  ShapeAffine(shape, model->mean, weights, nullptr, aligned, model->similarity);
  copyShape2D(model->work, aligned);
  ASMRefeshShape(model->work, model, nullptr, modes, 1.0f);
  for (int32_t i = 0; i < shape->count; ++i) {
    const float w = weights[i];
    px(aligned, i) = w * px(aligned, i) + (1 - w) * px(model->work, i);
    py(aligned, i) = w * py(aligned, i) + (1 - w) * py(model->work, i);
  }
  ShapeAffineBack(aligned, shape, model->similarity);
}

// Fits the model while drawing the points with a nonzero lock toward their starting positions. If
// either working copy cannot be made, the shape is left as it was.
void ASMUpdateLocked(MemHandle memory, ShapeModel* model, Shape2D* shape, const int32_t* lock) {
  const ShapeOwner keep_owner(cloneShape2D(memory, shape), {memory});
  const ShapeOwner ref_owner(cloneShape2D(memory, model->mean), {memory});
  Shape2D* keep = keep_owner.get();
  Shape2D* ref = ref_owner.get();
  if (keep != nullptr && ref != nullptr) {
    for (int pass = 0; pass < 100; ++pass) {
      // Each pass moves every point, so the locked ones are put back before the next fit. They are
      // not restored after the last pass, and end where the model places them.
      for (int32_t i = 0; i < shape->count; ++i) {
        if (lock[i] == 0) continue;
        px(shape, i) = px(keep, i);
        py(shape, i) = py(keep, i);
      }
      ShapeAffine(shape, ref, nullptr, nullptr, model->work, model->similarity);
      ASMRefeshShape(model->work, model, nullptr, -1, 1.0f);
      ShapeAffineBack(model->work, shape, model->similarity);
      // The next pass aligns to this constrained shape rather than to the mean, so the reference
      // follows the solution.
      copyShape2D(ref, model->work);
    }
  }
}

// Here 0 modes means all of them, whereas a negative number selects none and gives the mean in the
// shape's own pose.
void ASMPerturbShape(MemHandle memory, Shape2D* shape, ShapeModel* model, int32_t modes, float k) {
  const auto t = static_cast<int32_t>(modes == 0 ? model->modes : model_limit(modes, model->modes));
  const ShapeOwner owner(makeShape2D(memory, shape->count), {memory});
  if (!owner) return;
  Shape2D* aligned = owner.get();
  ShapeAffine(shape, model->mean, nullptr, nullptr, aligned, model->similarity);
  project(aligned, model, nullptr, t);
  limit(model, t, k, true);
  // Shifts each clamped parameter by twice its upper bound, without scaling by k. With an upper
  // bound of 3 and k = 1, a parameter of 5 is clamped to 3 and then becomes 9, beyond the usual
  // limit.
  for (int32_t j = 0; j < t; ++j) model->params[j] += 2 * model->upper[j];
  rebuild(aligned, model, t);
  ShapeAffineBack(aligned, shape, model->similarity);
}

}  // extern "C"
}  // namespace quarnel
