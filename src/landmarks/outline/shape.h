// Shapes of float points, sets of them, the linear shape model and the active-shape updates.
#pragma once

#include <cstdint>
#include <memory>

#include "landmarks/outline/operations.h"

namespace quarnel {

// Data records and C-linkage calls for fitting a statistical shape to observed points. Shape2D is
// the common currency: sets and caches hold arrays of it, and ShapeModel describes allowed forms
// as a mean plus weighted modes of variation. An update aligns a shape to the mean, limits its
// mode parameters and maps it back, leaving its intermediate results in the model. The make calls
// return null on failure, and their results go to the matching free call with the same memory
// handle, most simply through the owners at the end.
struct Shape2D {
  int32_t count;
  float* points;  // x0, y0, x1, y1, ...
};

// Owns both the pointer array and the shapes in it; count tells the release call how many to free.
struct Shape2DSet {
  int32_t count;
  Shape2D** shapes;
};

// Holds the trained data together with the scratch state of the latest update, so even an update
// that only changes the caller's shape needs a mutable model.
struct ShapeModel {
  // The number n of points; mean and work each hold this many, and vectors has twice as many rows.
  int32_t points;
  // The number m of modes, which is the length of eigenvalues, lower, upper, params and each row
  // of vectors.
  int32_t modes;
  Shape2D* mean;
  float variance;
  float* eigenvalues;
  float** vectors;  // 2n rows of m: rows 0..n-1 the x coordinates, n..2n-1 the y.
  // Lower and upper bounds per mode, in the units of params. Updates multiply them by their factor
  // k before clamping.
  float* lower;
  float* upper;
  // One weight per mode from the latest projection. Only the modes used by that update are
  // rewritten; later entries keep older values.
  float* params;
  // Receives the aligned shape during an update, so it should not be passed in as the shape to be
  // updated.
  Shape2D* work;
  float similarity[4];  // (a, b, tx, ty): T(x, y) = (a x - b y + tx, b x + a y + ty).
};

// A fixed number of shape slots with one float beside each; capacity is the length of both arrays.
struct ShapeCache {
  int32_t fill;
  int32_t capacity;
  int32_t points;
  float* values;
  Shape2DSet* slots;
};

extern "C" {

Shape2D* makeShape2D(MemHandle memory, int32_t n);
void freeShape2D(MemHandle memory, Shape2D** shape);
void copyShape2D(Shape2D* dst, const Shape2D* src);
Shape2D* cloneShape2D(MemHandle memory, const Shape2D* src);
Shape2DSet* makeShape2DSet(MemHandle memory, int32_t shapes, int32_t points);
void freeShape2DSet(MemHandle memory, Shape2DSet** set);
ShapeModel* makeShapeModel(MemHandle memory, int32_t n, int32_t m, float variance);
// Needs no memory handle because it allocates nothing; the model lives exactly as long as the
// caller's block.
ShapeModel* makeShapeModel_buff(void* block, int32_t n, int32_t m, float variance);
void freeShapeModel(MemHandle memory, ShapeModel** model);
ShapeCache* makeShapeCache(MemHandle memory, int32_t capacity, int32_t points);
void fillShapeCache(ShapeCache* cache, const Shape2D* shape);
void freeShapeCache(MemHandle memory, ShapeCache** cache);
Shape2D* ShapeSetMean(MemHandle memory, const Shape2DSet* set);
void ShapeSetMean2(const Shape2DSet* set, Shape2D* mean);
void Shape2Vector(const Shape2D* shape, float* v);
void Vector2Shape(const float* v, Shape2D* shape);
// sim receives four floats in the order of ShapeModel::similarity, and last is inclusive. A null
// mask uses every point.
void GetAffine4Param(const Shape2D* a, const Shape2D* b, const float* weights, const int32_t* mask,
                     float* sim, int32_t first, int32_t last);
// Always answers kOk.
int32_t ShapeAffine(const Shape2D* a, const Shape2D* b, const float* weights, const int32_t* mask,
                    Shape2D* out, float* sim);
// Does not set dst->count, so dst must already be sized for src.
void ShapeAffineBack(const Shape2D* src, Shape2D* dst, const float* sim);
// p receives six floats: the four matrix entries row by row, then the two offsets.
void GetAffine6Param(const Shape2D* a, const Shape2D* b, const float* weights, float* p,
                     int32_t first, int32_t last);
void Affine6Constrain(const Shape2D* src, Shape2D* dst, int32_t first, int32_t last);
// modes of -1 uses every mode, and k = 0 switches the clamping off.
void ASMRefeshShape(Shape2D* shape, ShapeModel* model, const int32_t* mask, int32_t modes, float k);
void ASMUpdate(ShapeModel* model, Shape2D* shape, const float* weights, const int32_t* mask,
               int32_t modes, float k);
void BSTMUpdate(MemHandle memory, ShapeModel* model, Shape2D* shape, const float* weights,
                int32_t modes);
// lock has one entry per point and may not be null.
void ASMUpdateLocked(MemHandle memory, ShapeModel* model, Shape2D* shape, const int32_t* lock);
void ASMPerturbShape(MemHandle memory, Shape2D* shape, ShapeModel* model, int32_t modes, float k);

// Geometry on shapes (shape_geometry.cpp).
void cogShape2D(const Shape2D* shape, float* cx, float* cy);
void scaleShape2D(const Shape2D* src, Shape2D* dst, float s);
void transShape2D(const Shape2D* src, Shape2D* dst, float dx, float dy);
void zoomShape2D(Shape2D* shape, float s);
void fitShape2Rect(const Shape2D* src, Shape2D* dst, float left, float top, float width,
                   float height);
void MirrorShape(const Shape2D* src, Shape2D* dst, int32_t w, const int32_t* idx_a,
                 const int32_t* idx_b);
Shape2D* ShapeMoveToZero(MemHandle memory, const Shape2D* shape);
void GetSubShape(const Shape2D* src, Shape2D* dst, const int32_t* idx);
void ExtractSubShape(const Shape2D* full, Shape2D* part, int32_t ranges, const int32_t* starts,
                     const int32_t* ends);
void SaveSubShape(Shape2D* full, const Shape2D* part, int32_t ranges, const int32_t* starts,
                  const int32_t* ends);
void ExtractSubShape2(const Shape2D* full, Shape2D* part, int32_t start, int32_t end);
void SaveSubShape2(Shape2D* full, const Shape2D* part, int32_t start, int32_t end);
void ExtractSubList(const int32_t* full, int32_t* part, int32_t ranges, const int32_t* starts,
                    const int32_t* ends);
void SaveSubList(int32_t* full, const int32_t* part, int32_t ranges, const int32_t* starts,
                 const int32_t* ends);
void LinearShape(Shape2D* out, const Shape2D* a, const Shape2D* b, float t, float* dist);
void ShapeDenoise(const Shape2D* ref, Shape2D* shape, float threshold);
float ShapeDist(const Shape2D* a, const Shape2D* b);
float GetShapeMinX(const Shape2D* shape);
float GetShapeMinY(const Shape2D* shape);
float GetShapeMaxX(const Shape2D* shape);
float GetShapeMaxY(const Shape2D* shape);
float ShapeWHRate(const Shape2D* shape);
void ShapeLike(MemHandle memory, const Shape2D* a, Shape2D* b, const int32_t* mask,
               const float* weights, float threshold);
void ShapeLike2(const Shape2D* a, Shape2D* b, Shape2D* scratch, const int32_t* mask,
                const float* weights, float threshold);

}  // extern "C"
// Owners of a shape, a shape set, a shape model and a shape cache, each freed by its own release
// call, which also takes one made only in part.
template <typename T, void (*kFree)(MemHandle, T**)>
struct FreeWith {
  // Must be the handle the object was made with, since the release call passes it on.
  MemHandle memory = nullptr;
  // The release call nulls the pointer it is given; here that is the local parameter, so the
  // unique_ptr's own state is not touched.
  void operator()(T* held) const { kFree(memory, &held); }
};
using ShapeOwner = std::unique_ptr<Shape2D, FreeWith<Shape2D, freeShape2D>>;
using ShapeSetOwner = std::unique_ptr<Shape2DSet, FreeWith<Shape2DSet, freeShape2DSet>>;
using ShapeModelOwner = std::unique_ptr<ShapeModel, FreeWith<ShapeModel, freeShapeModel>>;
using ShapeCacheOwner = std::unique_ptr<ShapeCache, FreeWith<ShapeCache, freeShapeCache>>;

}  // namespace quarnel
