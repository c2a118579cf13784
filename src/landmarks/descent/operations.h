// The descent search's own operations: work images and the face frame, gradients and descriptors,
// regression stages and point fits, and the geometry of following a face. They are exported under
// their established names; the search in search.cpp is their main caller.
//
// Points are SdmPointF pairs in frame or image pixels, y downwards. Frames are 200 x 200.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "quarnel/descent.h"

namespace quarnel {

inline constexpr int kSdmFrameSide = 200;
inline constexpr int kSdmStageCount = 4;
inline constexpr int kSdmInnerFirst = 3;  // Points 3..26 move through the stages.
inline constexpr int kSdmInnerCount = 24;
inline constexpr int kSdmDescriptorLength = 128;
inline constexpr int kSdmPatchSize = 16;    // The descriptor's window side.
inline constexpr int kSdmMatrixValues = 6;  // A 2 x 3 matrix: m0 m1 m2 / m3 m4 m5.
inline constexpr int kSdmFeatureLength = kSdmPointCount * kSdmDescriptorLength + 1;
inline constexpr int kSdmStageRows = 2 * kSdmInnerCount;                            // 48
inline constexpr int kSdmStageColumns = kSdmInnerCount * kSdmDescriptorLength + 1;  // 3073
inline constexpr int kSdmScoreLength = kSdmInnerCount * kSdmDescriptorLength;       // 3072
inline constexpr int32_t kSdmQ20One = 1 << 20;
// Every block the search allocates is aligned so, for its pointers and 64-bit sums; a pool by
// itself aligns to 4 only.
inline constexpr size_t kSdmBlockAlignment = 8;

// The search's blocks of `count` elements, aligned for its pointers and 64-bit sums; null for no
// memory. Blocks go back through sdm_free.
template <typename T>
T* sdm_allocate(MemHandle memory, int64_t count) {
  return static_cast<T*>(allocate_aligned(memory, count, sizeof(T), kSdmBlockAlignment));
}
inline void sdm_free(MemHandle memory, void* block) {
  free_aligned(memory, block, kSdmBlockAlignment);
}

// Element kinds of CreateImage.
enum : int32_t { kSdmBytes = 0, kSdmShorts = 1, kSdmInts = 2, kSdmFloats = 3 };

// What the operations answer besides kOk and the search's kSdm results. Each operation keeps the
// manner its callers read: the point and gradient operations fail with kSdmBadArgument, the fits,
// turns and resizers with kSdmRefused, and the descriptor steps answer kSdmDone or kSdmNotDone.
// The predicates is_same_rct and check_pnts_in answer 1 or 0.
inline constexpr int32_t kSdmBadArgument = 1;  // A null array or image, or too few points.
inline constexpr int32_t kSdmRefused = -1;     // A null or unusable argument.
inline constexpr int32_t kSdmNullAngle = -2;   // get_rotagl without room for the angle.
inline constexpr int32_t kSdmNotBgr = -2;      // bgr2gray of an image that is not kFormatBgr.
inline constexpr int32_t kSdmDone = 1;
inline constexpr int32_t kSdmNotDone = 0;
// locate_bin's answers that are not an index.
inline constexpr int32_t kSdmBelowFirstEdge = -1;
inline constexpr int32_t kSdmNoEdges = -2;

struct SdmRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct SdmCrop {
  int32_t left;
  int32_t top;
  int32_t side;
};

// T(x, y) = (a x - b y + tx, b x + a y + ty).
struct SdmSimilarity {
  float a;
  float b;
  float tx;
  float ty;
};

// Arguments of one matrix product, for a worker.
struct SdmGemmJob {
  const int16_t* weights;
  const int32_t* features;
  int64_t* out;
  int32_t rows;
  int32_t inner;
  int32_t columns;
};

extern "C" {

// Work images (image.cpp).
SdmWorkImage* CreateImage(MemHandle memory, int32_t width, int32_t height, int32_t kind);
void ReleaseImage(MemHandle memory, SdmWorkImage* image);
void ReleaseImageChar(MemHandle memory, SdmWorkImage** image);
void setImageChar(SdmWorkImage** out, uint8_t* buffer, int32_t width, int32_t height);
void setImage(SdmWorkImage** out, uint8_t* buffer, int32_t width, int32_t height);
int32_t smooth_img(SdmWorkImage* dst, SdmWorkImage* src, int32_t mode);
void Filter1D(SdmWorkImage* dst, const SdmWorkImage* src, const int32_t* kernel, int32_t n,
              int32_t vertical);
void GaussBlur(SdmWorkImage* dst, const SdmWorkImage* src, const int32_t* kernel, int32_t n);
int32_t ResizeImageChar(SdmWorkImage* dst, const SdmWorkImage* src);
int32_t ResizeImage(SdmWorkImage* dst, const SdmWorkImage* src);
int32_t ResizeImageBili(SdmWorkImage* dst, const SdmWorkImage* src);
void ClipImageROI(SdmWorkImage* dst, const SdmWorkImage* src, int32_t x0, int32_t y0);
int32_t bgr2gray(SdmWorkImage* dst, const SdmImage* image);

// The face frame and its turns (frame.cpp).
int32_t norm_face(SdmWorkImage* frame, const SdmImage* image, int32_t x, int32_t y, int32_t w,
                  int32_t h, int32_t face_size, SdmCrop* crop, float* scale, int32_t tracked,
                  int32_t code, SdmRect* valid);
int32_t rota_img(SdmWorkImage* dst, const SdmWorkImage* src, int32_t code);
int32_t rota_shape(SdmPointF* dst, const SdmPointF* src, int32_t n, int32_t width, int32_t height,
                   int32_t code);
int32_t get_rotamat(float angle, int32_t width, int32_t height, float* matrix);
int32_t affine_shape(SdmPointF* dst, const SdmPointF* src, int32_t n, const float* matrix);
int32_t affine_image(SdmWorkImage* dst, const SdmWorkImage* src, const float* matrix);

// Gradients and descriptors (gradient.cpp, descriptor.cpp).
void cal_gradient(const SdmWorkImage* frame, SdmWorkImage* magnitude, SdmWorkImage* orientation,
                  const int16_t* table);
int32_t smooth_grad_y(SdmWorkImage* magnitude, int32_t row);
int32_t smooth_grad_x(SdmWorkImage* magnitude, int32_t col0, int32_t col1);
int32_t smooth_grad_xy(SdmWorkImage* magnitude, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
int32_t get_featrct(float x, float y, int32_t size, SdmRect* window, int32_t width, int32_t height);
int32_t get2d_hist(const SdmWorkImage* orientation, const SdmWorkImage* magnitude,
                   const void* cells, const void* bins, const void* bin_map, const SdmRect* window,
                   int32_t* histogram);
void norm_sift(int32_t* values, int32_t n);
int32_t compute_sift(float x, float y, const SdmWorkImage* magnitude,
                     const SdmWorkImage* orientation, int32_t* histogram);
int32_t extract_sifts(const SdmPointF* points, int32_t n, const SdmWorkImage* magnitude,
                      const SdmWorkImage* orientation, int32_t* features, int32_t* scratch);
int32_t locate_bin(float value, const int32_t* edges, int32_t n);

// Regression stages and fits (regression.cpp).
void Gemm(const int16_t* weights, const int32_t* features, int64_t* out, int32_t rows,
          int32_t inner, int32_t columns);
void cal_offsets(const int16_t* weights, const int32_t* features, int64_t* out, int32_t n);
void cal_off_parallel(const SdmGemmJob* job);
int32_t update_points(SdmPointF* points, const float* offsets, int32_t n);
void init_points(SdmPointF* dst, const SdmPointF* src, int32_t n);
int32_t norm_points(const SdmPointF* src, SdmPointF* dst, int32_t n, int32_t left, int32_t top,
                    float scale);
int32_t norm_pointsback(const SdmPointF* src, SdmPointF* dst, int32_t n, int32_t left, int32_t top,
                        float scale);
int32_t get_socre(const int32_t* features, const int32_t* weights, int32_t n, float* score);
void GetAffine4Param_sdm(const SdmPointF* target, const SdmPointF* source, const float* weights,
                         const int32_t* flags, SdmSimilarity* similarity, int32_t first,
                         int32_t last);
int32_t predict_cheek(const SdmPointF* inner, SdmPointF* out, int32_t n, int32_t m,
                      const float* model);

// Following a face (tracking.cpp).
int32_t map_faces(const SdmFaces* faces, SdmHandle* handle, int32_t* map);
int32_t is_same_rct(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2,
                    int32_t w2, int32_t h2);
int32_t get_shape_bound(const SdmPointF* points, int32_t n, SdmRect* box);
int32_t get_rect(const SdmPointF* shape, const SdmPointF* mean, int32_t n, int32_t w, int32_t h,
                 SdmRect* box);
int32_t get_rotagl(const SdmPointF* points, int32_t n, float* angle);
float predict_yaw(const SdmPointF* points, int32_t n);
int32_t affine_pnts_xy(SdmPointF* start, const SdmPointF* previous, int32_t n,
                       const int32_t* flags);
int32_t avg2pnts(const SdmPointF* previous, const SdmPointF* current, int32_t n, SdmPointF* out,
                 float c, int32_t code);
int32_t check_pnts_in(const Point* points, int32_t n);
int32_t check_mouse_pnt(SdmPointF* points, int32_t n);
int32_t bound_output(Point* points, int32_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t get_pnts_ratio(const SdmPointF* points, int32_t n, SdmPointF* centre, float* width,
                       float* height);
int32_t affine_bound(SdmPointF* corners, const float* matrix, const int32_t* box);
int32_t zero2edge(SdmWorkImage* image, const SdmPointF* corners);
int32_t set_line(SdmWorkImage* image, float x0, float y0, float x1, float y1);

}  // extern "C"

// Typed access to a work image's elements, and to the elements of row y.
template <typename T>
T* elements(const SdmWorkImage* image) {
  return static_cast<T*>(image->data);
}
template <typename T>
T* row_of(const SdmWorkImage* image, int y) {
  return elements<T>(image) + static_cast<size_t>(y) * image->width;
}

}  // namespace quarnel
