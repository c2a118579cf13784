// The outline search's own operations: the zoomers that cut the work image, gray images and
// integral images, lookup-table classifiers and affine sampling, the small numeric toolkit, the
// initial shape and the right-angle turns of the work image. They are exported under their
// established names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarnel/outline.h"

namespace quarnel {

// The work image's format, under the name the outline trainer uses.
inline constexpr uint32_t kGvsFormatYuyv = kFormatYuyv;

// What the operations answer besides kOk and the search's kGvs results.
inline constexpr int32_t kGvsRefused = -1;       // Null data, a zero size or no memory.
inline constexpr int32_t kGvsTurnMismatch = -2;  // A turn between images of other sizes or pitches.
inline constexpr int32_t kGvsCopiedUnturned = 1;    // A turn without a rotation record.
inline constexpr int32_t kGvsUnreadableBuffer = 1;  // Buff2Img: not YUYV, gray or 24-bit BGR.

struct ImageChar {
  int32_t width;
  int32_t height;
  uint8_t** rows;
};

struct ImageInt {
  int32_t width;
  int32_t height;
  int32_t** rows;
};

// The outline classifiers' Haar feature kinds, by their blocks: two side by side (left less right),
// two stacked (top less bottom), three side by side (the outer two less the middle one), and a
// 2 x 2 checker (one diagonal less the other).
enum OutlineHaarKind : int32_t {
  kOutlineHaarNone,
  kOutlineHaarTwoAcross,
  kOutlineHaarTwoDown,
  kOutlineHaarThreeAcross,
  kOutlineHaarChecker
};

struct HaarFeature {
  int32_t kind;  // An OutlineHaarKind.
  int32_t blocksX;
  int32_t blocksY;
  int32_t dx;
  int32_t dy;
  int32_t width;
  int32_t height;
};

struct WeakLUT {
  HaarFeature* feature;
  int16_t* lut;
  int32_t lo;  // Q16.
  int32_t hi;
  int32_t scale;
};

struct LutListRT {
  int32_t winWidth;
  int32_t winHeight;
  int32_t count;
  int32_t bins;
  WeakLUT** items;
};

struct RankedRect {
  int32_t rank;
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
};

struct RankedList {
  int32_t count;
  RankedRect* entries;  // Room for kRankedListCapacity.
};
inline constexpr int32_t kRankedListCapacity = 10;

struct RandState {
  uint32_t x;
  int32_t c;
};

struct PointF {
  float x;
  float y;
};

// The search's blocks of `count` elements, aligned for the pointers and 64-bit values of its
// records; null for a negative count or no memory (shape.cpp).
void* take_block(MemHandle memory, int64_t count, size_t element_size = 1);
void give_block(MemHandle memory, void* block);

// Bytes that makeLutListRT_buff lays a list of `count` items out in.
constexpr size_t lut_list_bytes(int32_t count, int32_t bins) {
  const size_t item = ((sizeof(WeakLUT) + 7) & ~size_t{7}) +
                      ((sizeof(HaarFeature) + 7) & ~size_t{7}) +
                      ((static_cast<size_t>(bins) * sizeof(int16_t) + 7) & ~size_t{7});
  return ((sizeof(LutListRT) + 7) & ~size_t{7}) +
         // NOLINTNEXTLINE(bugprone-sizeof-expression): the list's array of item pointers.
         static_cast<size_t>(count) * (sizeof(WeakLUT*) + item);
}

// Bytes of an image record laid over one block with its row pointers and rows.
constexpr size_t image_bytes(int32_t width, int32_t height, size_t element) {
  return sizeof(ImageInt) + sizeof(void*) * static_cast<size_t>(height) +
         element * static_cast<size_t>(width) * static_cast<size_t>(height);
}

extern "C" {

// Zoomers and conversions (zoom.cpp). Steps are Q10; the chroma members read theirs in Q11.
void ZoomYUV422HY_gvs(uint8_t* dst, int32_t src_stride, int32_t step, int32_t dst_stride,
                      const uint8_t* src, int32_t width, int32_t height);
void ZoomLPYIUV420Y_gvs(uint8_t* dst, int32_t src_stride, int32_t step, int32_t dst_stride,
                        const uint8_t* src, int32_t width, int32_t height);
void ZoomLPYIUV420UV_gvs(uint8_t* dst_a, uint8_t* dst_b, int32_t step, int32_t dst_stride,
                         const uint8_t* src, int32_t width, int32_t height, int32_t src_stride);
void ZoomYUV_YUV422_gvs(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t src_stride,
                        int32_t step, int32_t y_stride, const uint8_t* src, int32_t width,
                        int32_t height);
void ZoomYVYU2_YUV_gvs(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t src_stride,
                       int32_t step, int32_t y_stride, const uint8_t* src, int32_t width,
                       int32_t height);
void YUV2YUYV422_gvs(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width,
                     int32_t height, uint8_t* dst);
void ZoomYUV422_gvs(uint8_t* dst, int32_t unused0, int32_t unused1, int32_t src_stride,
                    int32_t step, int32_t unused2, const uint8_t* src, int32_t width,
                    int32_t height);
void ZoomYUV422HUV_gvs(uint8_t* dst_u, uint8_t* dst_v, int32_t step, int32_t dst_stride,
                       const uint8_t* src_u, const uint8_t* src_v, int32_t width, int32_t height,
                       int32_t src_stride);
void QRC_YUV4222RGB(const uint8_t* src, uint8_t* dst, int32_t pixels);

// Gray and integral images, classifiers and sampling (haar.cpp).
ImageChar* makeImageChar_buff(void* buffer, int32_t width, int32_t height);
ImageInt* makeImageInt_buff(void* buffer, int32_t width, int32_t height);
void configHaarFeatureBlocks(HaarFeature* feature, int32_t kind);
LutListRT* makeLutListRT_buff(void* buffer, int32_t count, int32_t bins, int32_t win_width,
                              int32_t win_height);
int32_t Buff2Img(const uint8_t* data, uint32_t format, int32_t width, int32_t height, int32_t pitch,
                 ImageChar* target);
void Img2Buff(const ImageChar* image, uint8_t* out, int32_t pitch);
void Img2BGR24Buff(const ImageChar* image, uint8_t* out, int32_t stride);
void IntegImage(const ImageChar* gray, ImageInt* integral, ImageInt* squared);
int32_t HaarFeatureExtractor(const ImageInt* integral, const HaarFeature* feature, int32_t x,
                             int32_t y);
float InvDev_II_II2(const ImageInt* integral, const ImageInt* squared, int32_t x, int32_t y,
                    int32_t width, int32_t height);
int32_t weakLUTRT(const WeakLUT* weak, int32_t bins, const ImageInt* integral,
                  int32_t inverse_deviation, int32_t x, int32_t y);
int32_t RunLutListRT(const LutListRT* list, const ImageInt* integral, const ImageInt* squared,
                     int32_t x, int32_t y, int32_t width, int32_t height);
int32_t Inter(const ImageChar* image, int64_t x, int64_t y, int32_t wx, int32_t wy);
void ImageAffine(const ImageChar* src, ImageChar* dst, int64_t a, int64_t b, int64_t tx, int64_t ty,
                 int32_t fa, int32_t fb, int32_t fx, int32_t fy, const ImageChar* mask);

// Numbers, points and ranking (maths.cpp).
float FastSqrt(float x);
float FastSqrtInver(float x);
float InvFloat(float x);
float PntDist(PointF p, PointF q);
float PntDist2(float ax, float ay, float bx, float by);
float PntDist3(const PointF* p, const PointF* q);
float vector_dot_mul(PointF p0, PointF p1, PointF q0, PointF q1);
float vector_project(PointF p0, PointF p1, PointF q0, PointF q1);
float dist_pnt2line(PointF p, PointF a, PointF b);
float AngLine2X(PointF p1, PointF p2);
int32_t GetTurnOns(const int32_t* v, int32_t n);
float GetMaxValue(const float* v, int32_t n);
float GetMinValue(const float* v, int32_t n);
void BubbleSortInt(int32_t* v, int32_t n);
float AbsVal(float x);
float CutScale(float v, float lo, float hi);
void fNormalize(float* v, int32_t n);
uint32_t RandInt(RandState* state);
void InsertSortRankedRects(RankedList* list, int32_t rank, int32_t x, int32_t y, int32_t w,
                           int32_t h);
void BubbleSortRects(RankedList* list);
int32_t KMeansCluster(MemHandle memory, const float* samples, int32_t n, int32_t dims,
                      int32_t clusters, int32_t* labels, int32_t max_iterations, double eps);

// The initial shape and the geometry of the work image (initial.cpp).
extern const float map_x[kLandmarkCount];
extern const float map_y[kLandmarkCount];
inline constexpr int kGvsKeyPoints = 16;  // The feature detector's points that start a shape.
extern const int32_t kGvsPointFactors[kLandmarkCount];
void Rect2Guess(const GvsRect* rect, Point* out, const float* xs, const float* ys);
void GuessPnt(Point* out, GvsRect rect, const Point* keys);
void InitialPnt(Point* out, GvsRect rect, const Point* keys, Point* sheet);
int32_t GetFacialFeatures(MemHandle memory, const GvsImage* image, GvsRect rect, Point* keys);
Point* PntsRotateBack(Point* in, Point* out, const GvsRotation* rotation);
int32_t RotateImg_90_YUV422(const GvsImage* src, GvsImage* dst, int32_t x, int32_t y, int32_t width,
                            int32_t height, GvsRotation* rotation);
int32_t RotateImg_180_YUV422(const GvsImage* src, GvsImage* dst, int32_t x, int32_t y,
                             int32_t width, int32_t height, GvsRotation* rotation);
int32_t RotateImg_270_YUV422(const GvsImage* src, GvsImage* dst, int32_t x, int32_t y,
                             int32_t width, int32_t height, GvsRotation* rotation);
int32_t ResampleImage(MemHandle memory, int32_t src_width, int32_t src_height, int32_t src_step,
                      int32_t dst_width, int32_t dst_height, int32_t dst_step, const void* src_data,
                      void* dst_data, int32_t channels, int32_t type);

}  // extern "C"
}  // namespace quarnel
