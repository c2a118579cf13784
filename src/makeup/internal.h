// The makeup engine's own calls below its API: the job runner, the template mapping, the curves,
// the masks and the colour blends. They keep the engine's established names and C linkage.
#pragma once

#include <algorithm>
#include <climits>

#include "base/image/image.h"
#include "base/mask/fill.h"
#include "makeup/context.h"

namespace quarnel {

// A combine operation of the warps: (old byte, new byte) to the stored byte.
using CombineByte = int32_t (*)(int32_t old_value, int32_t new_value);
using MakeupJob = void (*)(void* argument);

// The blend modes of qfmImgColorByMask; any other value is a lip colour mode.
inline constexpr int32_t kBlendMultiply = 16;
inline constexpr int32_t kBlendScreen = 32;
inline constexpr int32_t kBlendShade = 48;
inline constexpr int32_t kBlendAdd = 64;
inline constexpr int32_t kBlendDodge = 80;
inline constexpr int32_t kLipModeAdaptive = 1;
inline constexpr int32_t kLipModeByLuma = 2;
inline constexpr int32_t kLipModeShift = 4;

// Jobs of an effect: one per face side.
inline constexpr int32_t kMakeupJobs = 2;

extern "C" {

int32_t qfmThread_Init(MemHandle memory, void** thread);
void qfmThread_UnInit(void* thread);
int32_t qfmThread_GetCounts();
void qfmDoWork_Parallel(void* thread, MakeupJob job, void** arguments, int32_t count);
void ReleaseBothEyeData(MemHandle memory, EyeData* pair);
void ReleaseBothIrisMask(MemHandle memory, IrisMask* pair);
int32_t qfmIsSameFeaturePts(const Point* a, const Point* b, int32_t count);

// Colour by mask.
void qfmImgColorByMask(const Offscreen* image, const AreaMask* mask, uint32_t colour,
                       int32_t weight, int32_t mode);
void qfmImgColorByMaskEx(const Offscreen* image, const Offscreen* templ, int32_t x, int32_t y,
                         int32_t weight, uint32_t colour, int32_t mode);

// Three-point mapping. How a template is warped: by the affine map alone; box-reduced first when
// it is at least the destination's size; splatted when the destination is smaller; and, for a
// mask that is made, by thin-plate spline or by B-spline.
inline constexpr int32_t kWarpAffine = 0;
inline constexpr int32_t kWarpReduced = 3;
inline constexpr int32_t kWarpSplat = 4;
inline constexpr int32_t kWarpThinPlate = 5;
inline constexpr int32_t kWarpBSpline = 6;
void qfmGetAffineByThreePts(const Point* source, const Point* target, float* out);
Point qfmDeformPtByThreePts(Point point, const Point* templ, const Point* face);
Rect qfmDeformRectByThreePts(Rect rect, const Point* templ, const Point* face);
void qfmDeformByThreePts_Arm(const AreaMask* templ, const Point* templ_points,
                             const Point* face_points, const AreaMask* destination,
                             CombineByte combine);
int32_t qfmDeformMaskByThreePts(MemHandle memory, const AreaMask* templ, const Point* templ_points,
                                const Point* face_points, const AreaMask* destination,
                                CombineByte combine, int32_t mode);
int32_t qfmCreateMaskByThreePts(MemHandle memory, const AreaMask* templ, const Point* templ_points,
                                const Point* face_points, AreaMask* out, int32_t mode,
                                int32_t value);
int32_t _DeformMaskByThreePts_TPS(MemHandle memory, const AreaMask* templ,
                                  const Point* templ_points, const Point* face_points,
                                  AreaMask* out, int32_t fill);
int32_t qfmDeformImgByThreePts(MemHandle memory, const Offscreen* templ, int32_t x0, int32_t y0,
                               const Point* templ_points, const Point* face_points,
                               const Offscreen* destination, int32_t dx0, int32_t dy0,
                               CombineByte combine, int32_t mode);
void qfmDeformImgByThreePts_BGR(const Offscreen* templ, int32_t x0, int32_t y0,
                                const Point* templ_points, const Point* face_points,
                                const Offscreen* destination, int32_t dx0, int32_t dy0);
int32_t qfmCreateImgByThreePts(MemHandle memory, const Offscreen* templ, const Rect* templ_rect,
                               const Point* templ_points, const Point* face_points, Offscreen* out,
                               Rect* out_rect, int32_t fill, int32_t mode);

int32_t qfmDeformMskByThreePts_BSplin(MemHandle memory, const AreaMask* templ,
                                      const Point* templ_points, const Point* face_points,
                                      AreaMask* out, int32_t fill, Rect* out_rect);

// Curves.
int32_t CreateBSpline(MemHandle memory, const Point* points, int32_t count, Curve* out,
                      int32_t scale);
int32_t qfmSolveTridiagonal(MemHandle memory, float* rhs, int32_t count, const float* lower,
                            const float* main, const float* upper);
void qfmReleaseCurve(MemHandle memory, Curve* curve);
int32_t qfmGetAllCurvePoints(MemHandle memory, Curve* curve);

// Point-set deformation: the template's points p onto q; the output and its image origin are made
// here and belong to the caller.
int32_t qfmDeformation(MemHandle memory, const Offscreen* templ, Offscreen* out, Point* origin,
                       const Point* p, const Point* q, int32_t n, int32_t fill, int32_t mode);
int32_t qfmDeformationTPS(MemHandle memory, const Offscreen* templ, Offscreen* out, Point* origin,
                          const Point* p, const Point* q, int32_t n, int32_t fill, int32_t mode);
double qfmMLSWeight(Point v, Point c);
void qfmWeightedCentroid(double* out, const Point* points, const double* weights, int32_t n);
void qfmMLSDeformPt(double* out, Point v, const double* c_star, const double* t_star,
                    const double* hat_c, const double* hat_t, const double* w, int32_t n,
                    int32_t mode);
float qfmTPSKernel(int32_t d);

// Matrices, row-major floats.
void qfmMatrixInverse(const float* source, float* destination, int32_t n);
void qfmMatrixMulti(const float* a, int32_t rows_a, int32_t columns_a, const float* b,
                    int32_t rows_b, int32_t columns_b, float* c);

// Eyes and brows.
int32_t qfmCreateEyebrowCurve(MemHandle memory, const Point* points, int32_t count, Curve* out);
int32_t qfmCreateEyeCurve(MemHandle memory, const Point* points, int32_t count, Curve* out,
                          int32_t* upper_count);
int32_t qfmCreateLeftEyeMask(MemHandle memory, const Point* points, AreaMask* out,
                             const MakeupModel* eye_model);
int32_t qfmCreateRightEyeMask(MemHandle memory, const Point* points, AreaMask* out,
                              const MakeupModel* eye_model);
int32_t qfmCreateEyeMask(MemHandle memory, const Curve* curve, int32_t far_corner, AreaMask* out);
int32_t qfmGetStandEye4Pts(Point* out, const MakeupModel* model);

// Blush.
int32_t qfmBlush_Parallel(MemHandle memory, void* thread, const Offscreen* image, const Point* left,
                          const Point* right, const AreaMask* left_eye, const AreaMask* right_eye,
                          const MakeupModel* templ, uint32_t colour, int32_t intensity,
                          const MakeupMask* face_mask);
int32_t qfmBlush_MultiColor_Parallel(MemHandle memory, void* thread, const Offscreen* image,
                                     const Point* left, const Point* right,
                                     const AreaMask* left_eye, const AreaMask* right_eye,
                                     const MakeupModel* templ, int32_t intensity,
                                     const MakeupMask* face_mask);
int32_t qfmBlush_ByChannel(MemHandle memory, void* thread, const Offscreen* image,
                           const Point* left, const Point* right, const AreaMask* left_eye,
                           const AreaMask* right_eye, const MakeupModel* templ,
                           const uint32_t* colours, const int32_t* intensities,
                           const MakeupMask* face_mask);
void qfmBlush_Job(void* argument);
void qfmBlush_MultiColor_Job(void* argument);
int32_t qfmBlush(MemHandle memory, const Offscreen* image, const Point* left, const Point* right,
                 const AreaMask* left_eye, const AreaMask* right_eye, const MakeupModel* templ,
                 uint32_t colour, int32_t intensity, const MakeupMask* face_mask);
int32_t qfmBlush_MultiColor(MemHandle memory, const Offscreen* image, const Point* left,
                            const Point* right, const AreaMask* left_eye, const AreaMask* right_eye,
                            const MakeupModel* templ, int32_t intensity,
                            const MakeupMask* face_mask);
int32_t qfmBlushArea(const Point* left, const Point* right, const MakeupModel* templ,
                     Rect* out_left, Rect* out_right);
// The rectangles a two-point shadow template covers on each eye.
int32_t qfmEyeShadowArea(const Point* left_eye, const Point* right_eye, const MakeupModel* model,
                         Rect* left, Rect* right);
int32_t qfmMixBGRbyMultiMask(const Offscreen* templ, const uint32_t* colours, const Offscreen* out);

}  // extern "C"

// The closed eye curve through four points, the arcs p0 p1 p2 and p2 p3 p0 joined where they
// meet; the caller owns *out. upper_count, if given, receives the first arc's length.
[[nodiscard]] int32_t closed_two_arc_curve(MemHandle memory, const Point* p, int32_t scale,
                                           Curve* out, int32_t* upper_count);

// The face-mask fade of the blush and the shadow: every non-zero mask value a becomes
// (a * f) >> 8, f the face mask sampled bilinearly at the image's scale. kMakeupFailed for an
// unusable face mask.
int32_t fade_by_face_mask(const AreaMask& mask, const MakeupMask& face, int32_t image_width);

// Key points and landmarks lie within this distance of the origin, so that differences, squares
// and cross products of them cannot overflow; the setters refuse points beyond it.
inline constexpr int32_t kMaxCoordinate = 1 << 24;
inline bool points_in_range(const Point* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (points[i].x < -kMaxCoordinate || points[i].x > kMaxCoordinate ||
        points[i].y < -kMaxCoordinate || points[i].y > kMaxCoordinate) {
      return false;
    }
  }
  return true;
}
// The key points that an effect may read of a template.
inline constexpr int32_t kMaxModelKeyPoints = 6;
inline bool model_points_in_range(const MakeupModel& model) {
  return !model.points || model.count <= 0 ||
         points_in_range(model.points, std::min(model.count, kMaxModelKeyPoints));
}

// Mirrors a template column x to w - 1 - x.
inline Point mirrored_point(Point point, int32_t width) {
  const int64_t x = int64_t{width} - 1 - point.x;
  return {static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), point.y};
}

// The low nibble of an interior format: the planes of a grey stack, the channels of a colour.
constexpr int format_planes(uint32_t format) { return static_cast<int>(format & 15); }

// Bits 20..23 of an interior format: its colour space.
constexpr int32_t colour_space(uint32_t format) {
  return static_cast<int32_t>((format >> 20) & 15);
}
inline constexpr int32_t kSpaceGray = 1;
inline constexpr int32_t kSpaceYuv = 2;
inline constexpr int32_t kSpaceBgr = 7;

// A template's planes are readable: non-null, with a size and rows that fit their pitch.
inline bool readable(const Offscreen& image, int planes, int bytes_per_pixel) {
  if (image.width <= 0 || image.height <= 0) return false;
  for (int plane = 0; plane < planes; ++plane) {
    if (!image.ppu8Plane[plane] ||
        image.pi32Pitch[plane] < int64_t{image.width} * bytes_per_pixel) {
      return false;
    }
  }
  return true;
}

// A single grey plane that can be read.
inline bool readable_gray(const Offscreen& image) {
  return image.format == kInteriorGray && readable(image, 1, 1);
}

// A template's one plane as a grey template of its own, with the template's key points.
inline MakeupModel plane_layer(const MakeupModel& templ, int plane) {
  MakeupModel layer = templ;
  layer.image = {kInteriorGray,
                 templ.image.width,
                 templ.image.height,
                 {templ.image.ppu8Plane[plane]},
                 {templ.image.pi32Pitch[plane]}};
  return layer;
}

// The planes of a layered template that an effect paints, one colour each.
inline int layer_count(const MakeupModel& templ) {
  return std::min(format_planes(templ.image.format), kMakeupMaxColours);
}

}  // namespace quarnel
