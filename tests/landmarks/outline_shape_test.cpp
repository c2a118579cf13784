// Shapes, the shape model and its updates, shape geometry, and cutting the work image.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "landmarks/outline/operations.h"
#include "landmarks/outline/shape.h"
#include "landmarks/outline/work_zoom.h"

namespace quarnel {
namespace {

// Checks the shape code on small hand-made outlines and then the cutting of the work image from a
// photo. ShapeOf builds a shape from alternating x and y values and frees it at the end of its
// scope; a copy would free the same record twice, so it is not to be copied. The shape tests go
// from the similarity fits to the model that uses them to align an outline, limit it and map it
// back. The work image tests call GVS_RotResize and compare its window, zoom and records with
// expected values, and its pixels with those of another layout or of a plain switch.
struct ShapeOf {
  Shape2D* shape;
  explicit ShapeOf(std::vector<float> xy)
      : shape(makeShape2D(nullptr, static_cast<int32_t>(xy.size() / 2))) {
    std::memcpy(shape->points, xy.data(), xy.size() * sizeof(float));
  }
  ~ShapeOf() { freeShape2D(nullptr, &shape); }
  float x(int i) const { return shape->points[2 * i]; }
  float y(int i) const { return shape->points[2 * i + 1]; }
};

TEST(OutlineShapes, SimilarityFits) {
  ShapeOf a({0, 0, 10, 0, 10, 10, 0, 10});
  ShapeOf b({0, 0, 10, 0, 10, 10, 0, 10});
  float sim[4];
  // The fit carries the second shape onto the first over points 0 to 3, both included. sim is (a,
  // b, tx, ty), with x' = a x - b y + tx and y' = b x + a y + ty.
  GetAffine4Param(a.shape, b.shape, nullptr, nullptr, sim, 0, 3);
  EXPECT_FLOAT_EQ(sim[0], 1);
  EXPECT_FLOAT_EQ(sim[1], 0);
  EXPECT_FLOAT_EQ(sim[2], 0);
  ShapeOf shifted({5, 0, 15, 0, 15, 10, 5, 10});
  GetAffine4Param(shifted.shape, b.shape, nullptr, nullptr, sim, 0, 3);
  EXPECT_FLOAT_EQ(sim[0], 1);
  EXPECT_FLOAT_EQ(sim[2], 5);
  // A turned and doubled square: T carries B onto A, and back again.
  ShapeOf turned({0, 0, 0, 20, -20, 20, -20, 0});
  ShapeOf out({0, 0, 0, 0, 0, 0, 0, 0});
  // Fits b onto turned and carries turned back through the inverse, so out must match b. The fit
  // is x' = -2y and y' = 2x: corner (10, 10) goes to (-20, 20).
  ShapeAffine(turned.shape, b.shape, nullptr, nullptr, out.shape, sim);
  EXPECT_NEAR(sim[0], 0, 1e-5);
  EXPECT_NEAR(sim[1], 2, 1e-5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(out.x(i), b.x(i), 1e-4);
    EXPECT_NEAR(out.y(i), b.y(i), 1e-4);
  }
  ShapeAffineBack(b.shape, out.shape, sim);
  EXPECT_NEAR(out.x(2), -20, 1e-4);
  // Coinciding points give the zero similarity.
  ShapeOf dot({3, 3, 3, 3});
  ShapeOf two({1, 1, 2, 2});
  GetAffine4Param(two.shape, dot.shape, nullptr, nullptr, sim, 0, 1);
  EXPECT_EQ(sim[0], 0.0f);
  EXPECT_EQ(sim[3], 0.0f);
  // Unweighted fits see whole numbers; weighted ones the positions as they are.
  ShapeOf frac({2.7f, -2.7f, 12.7f, -2.7f});
  ShapeOf whole({0, 0, 10, 0});
  const float ones[2] = {1, 1};
  // Without weights the coordinates lose their fraction towards zero: 2.7 becomes 2 and -2.7
  // becomes -2, where rounding down would give -3.
  GetAffine4Param(frac.shape, whole.shape, nullptr, nullptr, sim, 0, 1);
  EXPECT_FLOAT_EQ(sim[2], 2);
  EXPECT_FLOAT_EQ(sim[3], -2);
  GetAffine4Param(frac.shape, whole.shape, ones, nullptr, sim, 0, 1);
  EXPECT_NEAR(sim[2], 2.7f, 1e-5);
}

TEST(OutlineShapes, AffineSixParameters) {
  ShapeOf src({0, 0, 1, 0, 0, 1, 1, 1});
  ShapeOf dst({0, 0, 0, 0, 0, 0, 0, 0});
  // dst = M(src) with M = (2x + y + 3, -x + 4y + 5).
  for (int i = 0; i < 4; ++i) {
    dst.shape->points[2 * i] = 2 * src.x(i) + src.y(i) + 3;
    dst.shape->points[2 * i + 1] = -src.x(i) + 4 * src.y(i) + 5;
  }
  float p[6];
  GetAffine6Param(dst.shape, src.shape, nullptr, p, 0, 3);
  const float want[6] = {2, 1, -1, 4, 3, 5};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(p[k], want[k], 1e-4) << k;
  dst.shape->points[0] = 100;
  // The x of point 0 was 3 and is now 97 off. An affine map turns the square into a parallelogram
  // and cannot follow one stray corner, so the fitted shape draws it back.
  Affine6Constrain(src.shape, dst.shape, 0, 3);
  EXPECT_LT(dst.x(0), 100);
}

// A two-point model with one mode that moves point 1 along x.
ShapeModel* line_model(std::vector<uint8_t>& block) {
  // The model is laid out inside block, so the caller must keep block alive and must not resize it
  // while it uses the returned pointer.
  block.assign(1024, 0);
  ShapeModel* m = makeShapeModel_buff(block.data(), 2, 1, 0.95f);
  const float mean[4] = {0, 0, 10, 0};
  std::memcpy(m->mean->points, mean, sizeof mean);
  m->eigenvalues[0] = 4;
  // The rows of vectors list the x of both points before the y, unlike the alternating order of
  // points: row 1 is the x of point 1, and rows 2 and 3 are the y values.
  m->vectors[0][0] = 0;
  m->vectors[1][0] = 1;
  m->vectors[2][0] = 0;
  m->vectors[3][0] = 0;
  m->upper[0] = 1.2f * FastSqrt(4);
  m->lower[0] = -m->upper[0];
  return m;
}

TEST(OutlineShapes, ProjectionLimitsAndRebuilds) {
  std::vector<uint8_t> block;
  ShapeModel* m = line_model(block);
  ShapeOf s({0, 0, 20, 3});
  // Point 1 is (10, 3) off the mean. The mode takes up the 10, cut to 2.4; the 3 lies along no
  // mode and is lost, so y returns to 0.
  ASMRefeshShape(s.shape, m, nullptr, -1, 1.0f);
  EXPECT_NEAR(s.x(1), 10 + 2.4f, 1e-3);  // Limited to 1.2 sqrt(4).
  EXPECT_FLOAT_EQ(s.y(1), 0);
  ShapeOf u({0, 0, 20, 3});
  ASMRefeshShape(u.shape, m, nullptr, -1, 0.0f);  // k 0: no limit.
  EXPECT_FLOAT_EQ(u.x(1), 20);
  ShapeOf v({0, 0, 20, 3});
  ASMRefeshShape(v.shape, m, nullptr, 0, 1.0f);  // No modes: the mean.
  EXPECT_FLOAT_EQ(v.x(1), 10);
  // The update aligns, projects and maps back: a shape of the model's mean, moved, stays.
  ShapeOf w({5, 5, 15, 5});
  ASMUpdate(m, w.shape, nullptr, nullptr, 1, 1.0f);
  EXPECT_NEAR(w.x(0), 5, 1e-3);
  EXPECT_NEAR(w.x(1), 15, 1e-3);
  // A mean whose points coincide gives the zero similarity: every point comes back at (0, 0).
  std::vector<uint8_t> flat_block(1024, 0);
  ShapeModel* flat = makeShapeModel_buff(flat_block.data(), 2, 1, 0.95f);
  ShapeOf z({4, 5, 6, 7});
  ASMUpdate(flat, z.shape, nullptr, nullptr, 1, 1.0f);
  EXPECT_EQ(z.x(1), 0.0f);
  EXPECT_EQ(z.y(0), 0.0f);
}

TEST(OutlineShapes, RecordsAndNullFrees) {
  ShapeModel* model = makeShapeModel(nullptr, 5, 3, 0.95f);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->mean->count, 5);
  freeShapeModel(nullptr, &model);
  EXPECT_EQ(model, nullptr);
  // The first call set the pointer to null, and freeing null is allowed, so a second release does
  // nothing.
  freeShapeModel(nullptr, &model);
  Shape2D* none = nullptr;
  freeShape2D(nullptr, &none);
  Shape2DSet* set = makeShape2DSet(nullptr, 3, 2);
  ASSERT_NE(set, nullptr);
  for (int s = 0; s < 3; ++s)
    for (int c = 0; c < 4; ++c) set->shapes[s]->points[c] = static_cast<float>(s * 3);
  Shape2D* mean = ShapeSetMean(nullptr, set);
  EXPECT_FLOAT_EQ(mean->points[3], 3);
  freeShape2D(nullptr, &mean);
  freeShape2DSet(nullptr, &set);
  EXPECT_EQ(set, nullptr);
  ShapeCache* cache = makeShapeCache(nullptr, 4, 2);
  ShapeOf one({1, 2, 3, 4});
  fillShapeCache(cache, one.shape);
  EXPECT_FLOAT_EQ(cache->slots->shapes[3]->points[3], 4);
  freeShapeCache(nullptr, &cache);
  freeShapeCache(nullptr, &cache);
}

TEST(OutlineShapes, Geometry) {
  ShapeOf a({0, 0, 4, 2});
  ShapeOf b({2, 2, 2, 2});
  ShapeOf out({0, 0, 0, 0});
  LinearShape(out.shape, a.shape, b.shape, 0, nullptr);
  EXPECT_FLOAT_EQ(out.x(1), 4);
  float dist[2];
  // Factor 0 gave a, and -1 gives b's x of 2, which fits a + t (a - b): positive factors move away
  // from b. dist receives the distance between the shapes point by point, here 4 - 2 = 2 for point
  // 1.
  LinearShape(out.shape, a.shape, b.shape, -1, dist);
  EXPECT_FLOAT_EQ(out.x(0), 2);
  EXPECT_NEAR(dist[1], 2, 1e-3);
  ShapeOf noisy({0.5f, 3, 4, 2});
  // Works on single coordinates: 0.5 is within 1 of the reference and stays, while the 3 beside it
  // is replaced by 0.
  ShapeDenoise(a.shape, noisy.shape, 1.0f);
  EXPECT_FLOAT_EQ(noisy.x(0), 0.5f);
  EXPECT_FLOAT_EQ(noisy.y(0), 0);
  // One scale serves both axes, the smaller of 8 / 4 = 2 and 100 / 2 = 50, so point (4, 2) lands
  // at (10 + 8, 20 + 4).
  fitShape2Rect(a.shape, out.shape, 10, 20, 8, 100);
  EXPECT_FLOAT_EQ(out.x(1), 18);
  EXPECT_FLOAT_EQ(out.y(1), 24);
  EXPECT_FLOAT_EQ(ShapeWHRate(a.shape), 2);
  const int32_t ia[2] = {0, 1}, ib[2] = {1, 0};
  // The index lists swap the points while x is reflected: output 0 takes point 1, and its x is 10
  // - 4 = 6.
  MirrorShape(a.shape, out.shape, 10, ia, ib);
  EXPECT_FLOAT_EQ(out.x(0), 6);
  EXPECT_FLOAT_EQ(out.y(0), 2);
  ShapeOf five({0, 0, 1, 1, 2, 2, 3, 3, 4, 4});
  ShapeOf part({0, 0, 0, 0, 0, 0});
  // Ranges include both ends: 0 to 0 gives one point, 3 to 4 gives two, and 2 to 1, which runs
  // backwards, gives none. That makes the three points that part has room for.
  const int32_t starts[3] = {0, 3, 2}, ends[3] = {0, 4, 1};
  ExtractSubShape(five.shape, part.shape, 3, starts, ends);
  EXPECT_FLOAT_EQ(part.x(2), 4);
  // Points farther than the threshold after alignment, and masked-out points, become the
  // reference carried into b's frame: the fit is (1.95, 0.475, -3.75, 1).
  ShapeOf ref({0, 0, 10, 0, 10, 10});
  ShapeOf moved({1, 1, 11, 1, 11, 30});
  const int32_t mask[3] = {1, 1, 1};
  // The distance is measured in the reference's frame. The fit carries point 1 to (15.75, 5.75),
  // which is 6.7 from (11, 1), and dividing by the fit's scale of 2.0 leaves 3.3, above the limit
  // of 3.
  ShapeLike(nullptr, ref.shape, moved.shape, mask, nullptr, 3.0f);
  EXPECT_NEAR(moved.y(2), 30, 1e-3);             // 2.3 from the reference: kept.
  EXPECT_NEAR(moved.x(1), 19.5f - 3.75f, 1e-3);  // 3.3 from it: replaced.
  const int32_t off[3] = {0, 1, 1};
  ShapeOf again({1, 1, 11, 1, 11, 30});
  ShapeLike(nullptr, ref.shape, again.shape, off, nullptr, 100.0f);
  EXPECT_NEAR(again.x(0), -18, 1e-3);  // Points 1 and 2 alone fit (2.9, 0, -18, 1) exactly.
  EXPECT_NEAR(again.y(2), 30, 1e-3);
}

TEST(OutlineWorkImage, WindowsZoomsAndRecords) {
  std::vector<uint8_t> photo(2 * 1000 * 800);
  for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint8_t>(i * 31 >> 3);
  Offscreen source{kFormatYuyv, 1000, 800, {photo.data()}, {2000}};
  std::vector<uint8_t> data(kGvsWorkImageBytes);
  GvsImage image{0, data.data(), 0, 0, 0};
  GvsRect face;
  GvsRotation rot{{7, 7, 7}, {7, 7, 7}};
  GvsCrop crop;
  // At the left edge the window starts at column 0 and shrinks.
  ASSERT_EQ(GVS_RotResize(nullptr, &source, &image, 1, 20, 300, 200, 200, &face, &rot, &crop), 0);
  EXPECT_EQ(crop.left, 0);
  // The window reaches half the face's size, 100, beyond each side: columns -80 to 320, of which
  // 320 columns remain.
  EXPECT_EQ(crop.cropWidth, 400 - 80 - 0);
  EXPECT_EQ(image.width, 400);
  EXPECT_EQ(image.height % 2, 0);
  // The height keeps the window's proportions, 400 * 400 / 320 = 500, and an odd result is raised
  // to the next even number.
  EXPECT_EQ(image.height, (400 * 400 / 320) + ((400 * 400 / 320) & 1));
  EXPECT_EQ(face.x, 400 * 20 / 320);
  EXPECT_EQ(rot.row0[0], 1);
  // Past the right and bottom edges the window stops one short of the last column and row.
  ASSERT_EQ(GVS_RotResize(nullptr, &source, &image, 1, 800, 600, 300, 300, &face, &rot, &crop), 0);
  EXPECT_EQ(crop.left + crop.cropWidth, 999);
  EXPECT_LT(face.x + face.width, image.width);
  EXPECT_LT(face.y + face.height, image.height);
  // 400 wide zooms to 400, 401 to 800.
  ASSERT_EQ(GVS_RotResize(nullptr, &source, &image, 1, 300, 200, 400, 400, &face, &rot, &crop), 0);
  EXPECT_EQ(image.width, 400);
  ASSERT_EQ(GVS_RotResize(nullptr, &source, &image, 1, 300, 200, 401, 401, &face, &rot, &crop), 0);
  EXPECT_EQ(image.width, 800);
  EXPECT_EQ(image.pitch, 1600);
  // Upright, the work image is the window's pixels.
  ASSERT_EQ(GVS_RotResize(nullptr, &source, &image, 1, 400, 300, 200, 200, &face, &rot, &crop), 0);
  // A face 200 wide has a window 400 wide here, so the step is 1024 and the image copies the
  // window pixel for pixel. Only the luma is compared, at every second byte.
  const int32_t step = crop.cropWidth * 1024 / 400;
  for (int j : {0, 1, 2, 3, 101, 398}) {
    const int sx = crop.left + ((512 + j * step) >> 10);
    const int sy = crop.top + ((512 + 7 * step) >> 10);
    EXPECT_EQ(data[7 * 800 + 2 * j], photo[static_cast<size_t>(sy) * 2000 + 2 * sx]) << j;
  }
  // An orientation code outside 1..4: upright, the rotation record untouched.
  GvsRotation kept{{7, 7, 7}, {7, 7, 7}};
  EXPECT_EQ(GVS_RotResize(nullptr, &source, &image, 5, 400, 300, 200, 200, &face, &kept, &crop),
            kGvsBadOrientation);
  EXPECT_EQ(kept.row0[0], 7);
  // A turned work image has the record of its turn.
  EXPECT_EQ(GVS_RotResize(nullptr, &source, &image, 2, 400, 300, 200, 200, &face, &kept, &crop), 0);
  EXPECT_EQ(kept.row0[1], 1);
  // No window, an unknown format or a zoom larger than the buffer fail.
  EXPECT_EQ(GVS_RotResize(nullptr, &source, &image, 1, 5000, 300, 200, 200, &face, &rot, &crop),
            kGvsFailed);
  Offscreen tall{kFormatGray, 10, 4000, {photo.data()}, {10}};
  EXPECT_EQ(GVS_RotResize(nullptr, &tall, &image, 1, 0, 0, 8, 8, &face, &rot, &crop), kGvsFailed);
  std::vector<uint8_t> strip(3000 * 100);
  Offscreen narrow{kFormatNv12, 100, 2000, {strip.data(), strip.data() + 200000}, {100, 100}};
  EXPECT_EQ(GVS_RotResize(nullptr, &narrow, &image, 1, 10, 900, 10, 400, &face, &rot, &crop), 0);
  // Pitches narrower than a row cannot be true to the buffer.
  for (const int plane : {0, 1}) {
    Offscreen short_rows = narrow;
    short_rows.pi32Pitch[plane] = 98;
    EXPECT_EQ(GVS_RotResize(nullptr, &short_rows, &image, 1, 10, 900, 10, 400, &face, &rot, &crop),
              kGvsFailed)
        << plane;
  }
  Offscreen packed = source;
  packed.pi32Pitch[0] = 1000;
  EXPECT_EQ(GVS_RotResize(nullptr, &packed, &image, 1, 400, 300, 200, 200, &face, &rot, &crop),
            kGvsFailed);
  packed.pi32Pitch[0] = 0;  // Tightly packed rows.
  EXPECT_EQ(GVS_RotResize(nullptr, &packed, &image, 1, 400, 300, 200, 200, &face, &rot, &crop), 0);
}

TEST(OutlineWorkImage, EveryLayoutGivesTheSameGray) {
  // One picture in each layout: a smooth ramp, constant chroma.
  const int w = 320, h = 240;
  std::vector<uint8_t> luma(w * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) luma[r * w + c] = static_cast<uint8_t>((r + c) & 0xFF);
  // Chroma is 128 throughout, so the order of U and V makes no difference, and one buffer can
  // serve as both NV12 and NV21, and another as both I422 and NV16.
  std::vector<uint8_t> yuyv(2 * w * h), i420(w * h * 3 / 2, 128), nv12(w * h * 3 / 2, 128),
      i422(w * h * 2, 128);
  for (int i = 0; i < w * h; ++i) {
    yuyv[2 * i] = luma[i];
    yuyv[2 * i + 1] = 128;
  }
  std::memcpy(i420.data(), luma.data(), luma.size());
  std::memcpy(nv12.data(), luma.data(), luma.size());
  std::memcpy(i422.data(), luma.data(), luma.size());
  const Offscreen sources[] = {
      {kFormatYuyv, w, h, {yuyv.data()}, {2 * w}},
      {kFormatI420,
       w,
       h,
       {i420.data(), i420.data() + w * h, i420.data() + w * h * 5 / 4},
       {w, w / 2, w / 2}},
      {kFormatNv12, w, h, {nv12.data(), nv12.data() + w * h}, {w, w}},
      {kFormatNv21, w, h, {nv12.data(), nv12.data() + w * h}, {w, w}},
      {kFormatI422,
       w,
       h,
       {i422.data(), i422.data() + w * h, i422.data() + w * h * 3 / 2},
       {w, w / 2, w / 2}},
      {kFormatNv16, w, h, {i422.data(), i422.data() + w * h}, {w, w}},
  };
  std::vector<uint8_t> first(kGvsWorkImageBytes), data(kGvsWorkImageBytes);
  // The first layout's result is kept as the reference. The later ones are compared with it over
  // the whole packed image, chroma bytes included.
  for (size_t k = 0; k < std::size(sources); ++k) {
    GvsImage image{0, k == 0 ? first.data() : data.data(), 0, 0, 0};
    GvsRect face;
    GvsRotation rot;
    GvsCrop crop;
    ASSERT_EQ(GVS_RotResize(nullptr, &sources[k], &image, 1, 100, 60, 100, 100, &face, &rot, &crop),
              0)
        << k;
    if (k == 0) continue;
    EXPECT_EQ(0, std::memcmp(first.data(), data.data(), 2 * image.width * image.height)) << k;
  }
}

// The window cut's zoom as a switch over the host codes, each naming its zoomers and sharing the
// cut's chroma steps: the oracle of the cut that reads the layout's description.
int32_t pitch_or(const Offscreen* source, int plane, int32_t tight) {
  return source->pi32Pitch[plane] > 0 ? source->pi32Pitch[plane] : tight;
}

// Zooms the window that starts at column xs and row ys into planes of zw by zh, with step in
// 1/1024 of a source pixel. A format that it does not list returns false and writes nothing.
bool plain_zoom_planes(const Offscreen* source, int32_t xs, int32_t ys, int32_t step, int32_t zw,
                       int32_t zh, const WorkPlanes& planes) {
  const int32_t width = source->width, cw = zw / 2;
  uint8_t* const* from_planes = source->ppu8Plane;
  switch (source->format) {
    case kFormatYuyv:
    case kFormatY1vy0u: {
      const int32_t stride = pitch_or(source, 0, 2 * width);
      // A pixel takes two bytes, so the window starts on a whole four-byte group only when xs is
      // even.
      const uint8_t* from = from_planes[0] + static_cast<ptrdiff_t>(ys) * stride + 2 * xs;
      if (source->format == kFormatYuyv)
        ZoomYUV_YUV422_gvs(planes.y, planes.u, planes.v, stride, step, zw, from, zw, zh);
      else
        ZoomYVYU2_YUV_gvs(planes.y, planes.u, planes.v, stride, step, zw, from, zw, zh);
      return true;
    }
    case kFormatI420:
    case kFormatI422: {
      const int32_t luma = pitch_or(source, 0, width);
      ZoomYUV422HY_gvs(planes.y, luma, step, zw,
                       from_planes[0] + static_cast<ptrdiff_t>(ys) * luma + xs, zw, zh);
      const bool quarter = source->format == kFormatI420;
      const int32_t cu = pitch_or(source, 1, width / 2), cv = pitch_or(source, 2, width / 2);
      // I420 has half as many chroma rows as luma rows, so the window's row is halved; I422 has a
      // chroma row for each luma row.
      const int32_t row = quarter ? ys / 2 : ys;
      zoom_chroma_planes(from_planes[1] + static_cast<ptrdiff_t>(row) * cu + xs / 2, cu,
                         from_planes[2] + static_cast<ptrdiff_t>(row) * cv + xs / 2, cv, step, cw,
                         zh, quarter, planes);
      return true;
    }
    case kFormatNv12:
    case kFormatNv21:
    case kFormatNv16: {
      const int32_t luma = pitch_or(source, 0, width), chroma = pitch_or(source, 1, width);
      const bool quarter = source->format != kFormatNv16;
      const uint8_t* from_luma = from_planes[0] + static_cast<ptrdiff_t>(ys) * luma + xs;
      if (quarter)
        ZoomLPYIUV420Y_gvs(planes.y, luma, step, zw, from_luma, zw, zh);
      else
        ZoomYUV422HY_gvs(planes.y, luma, step, zw, from_luma, zw, zh);
      const int32_t row = quarter ? ys / 2 : ys;
      // The chroma column is xs / 2, but a pair takes two bytes, so for an even xs the byte offset
      // is xs again.
      const uint8_t* from = from_planes[1] + static_cast<ptrdiff_t>(row) * chroma + xs;
      if (!quarter) {
        ZoomLPYIUV420UV_gvs(planes.u, planes.v, 2 * step, cw, from, cw, zh, chroma);
        return true;
      }
      const bool v_first = source->format == kFormatNv21;
      // NV21 stores V first, so the two targets change places. The source has half the rows, so
      // the zoom has to fill the half-height planes before double_chroma_rows makes the full
      // planes from them.
      ZoomLPYIUV420UV_gvs(v_first ? planes.half_v : planes.half_u,
                          v_first ? planes.half_u : planes.half_v, 2 * step, cw, from, cw, zh / 2,
                          chroma);
      double_chroma_rows(planes, cw, zh);
      return true;
    }
    default:
      return false;
  }
}

// Every layout, with varied chroma and with given or tight pitches, zooms as the plain switch.
TEST(OutlineWorkImage, EveryLayoutZoomsAsThePlainSwitch) {
  const int w = 322, h = 242;
  std::vector<uint8_t> pixels(4 * w * h);
  // Varied bytes make a swapped plane, a wrong row or a misread pitch visible, which constant
  // chroma would hide.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  uint8_t* p = pixels.data();
  const Offscreen sources[] = {
      {kFormatYuyv, w, h, {p}, {2 * w + 6}},
      {kFormatY1vy0u, w, h, {p}, {0}},
      {kFormatI420, w, h, {p, p + w * h, p + 2 * w * h}, {w, w / 2 + 4, w / 2 + 8}},
      {kFormatI422, w, h, {p, p + w * h, p + 2 * w * h}, {0, 0, 0}},
      {kFormatNv12, w, h, {p, p + w * h}, {w + 2, w + 2}},
      {kFormatNv21, w, h, {p, p + w * h}, {0, 0}},
      {kFormatNv16, w, h, {p, p + w * h}, {w, w}},
  };
  std::vector<uint8_t> data(kGvsWorkImageBytes), expected(kGvsWorkImageBytes);
  for (const Offscreen& source : sources) {
    for (const int side : {100, 150}) {
      SCOPED_TRACE(testing::Message() << source.format << " " << side);
      GvsImage image{0, data.data(), 0, 0, 0};
      GvsRect face;
      GvsRotation rot;
      GvsCrop crop;
      ASSERT_EQ(GVS_RotResize(nullptr, &source, &image, 1, 131, 77, side, side, &face, &rot, &crop),
                0);
      const int32_t zw = image.width, zh = image.height, pixels_out = zw * zh;
      // Y takes pixels_out bytes, U and V half of that each, and the two half-height planes a
      // quarter each: 2.5 times pixels_out together.
      std::vector<uint8_t> planes(2 * pixels_out + pixels_out / 2);
      uint8_t* y = planes.data();
      uint8_t* u = y + pixels_out;
      uint8_t* v = u + pixels_out / 2;
      uint8_t* half_u = v + pixels_out / 2;
      const WorkPlanes work{y, u, v, half_u, half_u + pixels_out / 4};
      // The switch must use the same window and the same truncated step as the call under test, or
      // the samples would drift apart, so both are taken from the crop and image that the call
      // filled.
      const int32_t step = crop.cropWidth * 1024 / zw;
      ASSERT_TRUE(plain_zoom_planes(&source, crop.left, crop.top, step, zw, zh, work));
      YUV2YUYV422_gvs(y, u, v, zw, zh, expected.data());
      EXPECT_EQ(0, std::memcmp(expected.data(), data.data(), static_cast<size_t>(2) * pixels_out));
    }
  }
}

TEST(OutlineWorkImage, VersionIsRefilledInPlace) {
  const GvsVersion* v = GVS_GetVersion();
  // Both calls return the same address, so the record is shared and the caller has nothing to
  // free.
  EXPECT_EQ(v, GVS_GetVersion());
  EXPECT_EQ(v->build, 161);
  EXPECT_STREQ(v->date, "05/26/2014");
}

}  // namespace
}  // namespace quarnel
