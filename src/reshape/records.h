// The records that a reshaping handle holds, and the engine's internal entry points.
//
// Geometry is Q15 (32768 = 1.0); a Q15 product is the 64-bit product shifted right by 15, keeping
// the low 32 bits (the shift rounds towards minus infinity).
#pragma once

#include <cstdint>

#include "base/image/formats.h"
#include "base/image/reshape_formats.h"
#include "quarnel/reshape.h"

namespace quarnel {

struct WarpModel;

// Scales a normalised position (u, v) at squared radius r2 in place.
using ScaleFunction = void (*)(int32_t r2, int32_t* u, int32_t* v, const WarpModel* model);

struct WarpModel {
  int32_t strength_x;
  int32_t strength_y;
  int32_t step_u;  // The normalised width of a pixel: 65536 / width + 1.
  int32_t step_v;
  int32_t inverse_step_u;  // Pixels per normalised unit.
  int32_t inverse_step_v;
  int32_t image_width;
  int32_t image_height;
  int32_t mirror;  // 1: right half mirrored left; bit 1: lower half mirrored up; else whole.
  Rect face;       // In the upright frame.
  int32_t orientation;
  Point points[12];
  ScaleFunction scale;
};
QUARNEL_ASSERT_SIZE_32(WarpModel, 156);

inline constexpr int kMaxPointPairs = 24;

// A control pair of the morph: source and destination in pixels. Source equal to destination
// makes an anchor.
struct PointPair {
  Point source;
  Point destination;
};

struct LinePair {
  Point source[2];
  Point destination[2];
};

// One region of smile define, cheek lift or the nose. The pairs are kept in list order: the last
// created first.
struct ExpressionRegion {
  Rect rect;
  PointPair point_pairs[kMaxPointPairs];
  int32_t point_pair_count;
  LinePair line_pairs[1];
  int32_t line_pair_count;
  ExpressionRegion* next;
};

struct ExpressionRecord {
  Point* points;  // The region builder's scratch table, only while it runs.
  int32_t point_count;
  int32_t eye_to_mouth;
  int32_t eye_to_mouth_03[2];  // 0.3 of it, rounded.
  int32_t mouth_width;
  int32_t left_eye_span;
  int32_t right_eye_span;
  int32_t left_brow_span;
  int32_t right_brow_span;
  Rect face;
  ExpressionRegion* regions;
  int32_t strength;  // 2 L / 100 in Q15.
};
QUARNEL_ASSERT_SIZE_32(ExpressionRecord, 64);

struct TransformState {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  Rect extent;        // Of the region, in Q15: edge pinning.
  Rect frame_extent;  // Of the region, or of the face image for the nose, in Q15.
  int32_t nose_level;
  int32_t nose_width;
  int32_t turned_width;
  int32_t turned_height;
  uint32_t format;
  Point origin;  // Where the views start in the photo.
  int32_t destination_width;
  int32_t destination_height;
  uint8_t* source_plane[3];
  int32_t source_pitch[3];
  uint8_t* destination_plane[3];
  int32_t destination_pitch[3];
};

struct ReshapingHandle {
  MemHandle memory;
  int32_t image_width;
  int32_t image_height;
  uint32_t image_format;
  int32_t mode;
  int32_t type;
  int32_t intensity[2];
  RegionList* regions;
  int32_t rotation;   // Degrees: 0, 90, 180 or 270.
  int32_t nose_roll;  // Degrees.
  int32_t turned_width;
  int32_t turned_height;
  WarpModel* warp;
  ExpressionRecord* expression;
  TransformState* state;
};
QUARNEL_ASSERT_SIZE_32(ReshapingHandle, 64);

// Model kinds of ozmCallForModel.
inline constexpr int32_t kModelSlenderFace = 1;
inline constexpr int32_t kModelEye = 2;

// The layouts that the warps read (base/image/reshape_formats.h), by their host codes.
inline bool is_reshape_yuv(uint32_t format) {
  return layout_of_reshape(format) != Layout::kUnknown;
}
inline bool is_planar_yuv(uint32_t format) {
  return describe(layout_of_reshape(format)).plane_count == 3;
}
inline bool is_semi_planar(uint32_t format) {
  return describe(layout_of_reshape(format)).plane_count == 2;
}
inline bool is_packed_yuv(uint32_t format) {
  return describe(layout_of_reshape(format)).plane_count == 1;
}
// Chroma on every row: planar and semi-planar 4:2:2.
inline bool has_full_height_chroma(uint32_t format) {
  const LayoutInfo info = describe(layout_of_reshape(format));
  return info.plane_count > 1 && info.chroma_shift_y == 0;
}

// Bytes per pixel of plane 0 as the engine counts them: those of its layout for the layouts that
// the warps read and for 24-bit colour, and 2 for any other code.
inline int pixel_step(uint32_t format) {
  const Layout layout = layout_of_host(format);
  const bool counted = is_reshape_yuv(format) || layout == Layout::kBgr || layout == Layout::kRgb;
  return counted ? describe(layout).pixel_bytes : 2;
}

// 1.0 in Q15, a Q15 product, and a fraction rounded to Q15.
inline constexpr int32_t kOne = 32768;
constexpr int32_t q15(int64_t a, int64_t b) { return static_cast<int32_t>((a * b) >> 15); }
constexpr int32_t q15_of(double fraction) { return static_cast<int32_t>(fraction * kOne + 0.5); }

extern "C" {

// Work views.
void ozmFillOffscnData(const Offscreen* image, int32_t x, int32_t y, int32_t width, int32_t height,
                       Offscreen* view);
void ozmCopyOffscnData(const Offscreen* source, Offscreen* destination);
int32_t ozmCloneOffscnData(MemHandle memory, const Offscreen* source, Offscreen* clone);
void ozmMemCopy2D(uint8_t* destination, int32_t destination_pitch, const uint8_t* source,
                  int32_t source_pitch, int32_t row_bytes, int32_t rows);

// Turning frames.
void ozmRotateRectsAndPoints(int32_t width, int32_t height, Rect* rects, int32_t rect_count,
                             int32_t degrees, Point* points, int32_t point_count,
                             int32_t* turned_width, int32_t* turned_height);
void ozmRotateFaceFeaturesForNose(int32_t width, int32_t height, Rect* rects, int32_t rect_count,
                                  int32_t degrees, Point* points, int32_t point_count,
                                  int32_t q15_points, int32_t* turned_width,
                                  int32_t* turned_height);

// Radial warps.
void ozmGetDistortRegion(int32_t turned_width, int32_t turned_height, int32_t slender_level,
                         int32_t eye_level, WarpModel* model, Rect* rects, int32_t* count);
void ozmCalcBubbleRect(Point* left_outer, Point* left_inner, Point* right_inner, Point* right_outer,
                       int32_t eye_level, Rect* rects);
void ozmCalcEyeRect(const Point* a, const Point* b, Rect* rect);
void ozmInitBubble(int32_t level, WarpModel* model);
void ozmGetCenterBubble(int32_t* u, int32_t* v);
void ozmUpdateValueBubble(int32_t r2, int32_t* u, int32_t* v, const WarpModel* model);
void ozmInitSharpChin(int32_t level, WarpModel* model);
void ozmGetCenterSharpChin(int32_t* u, int32_t* v);
void ozmUpdateValueSharpChin(int32_t r2, int32_t* u, int32_t* v, const WarpModel* model);
int32_t ozmCallForModel(MemHandle memory, WarpModel* model, const Rect* region,
                        const Offscreen* source, const Offscreen* destination, int32_t pixel_bytes,
                        int32_t kind, int32_t mode, int32_t level, uint32_t format);

// Slender-face dispatchers. A null destination plane means in place.
int32_t ozmDistortSlimface_YUV_LP(MemHandle memory, const WarpModel* model, const Rect* region,
                                  uint8_t* source_y, int32_t y_pitch, uint8_t* source_chroma,
                                  int32_t chroma_pitch, int32_t width, int32_t height,
                                  uint32_t format, uint8_t* destination_y,
                                  int32_t destination_y_pitch, uint8_t* destination_chroma,
                                  int32_t destination_chroma_pitch, int32_t orientation,
                                  int32_t mode);
int32_t ozmDistortSlimface_YUVPlanar(MemHandle memory, const WarpModel* model, uint8_t* source_y,
                                     int32_t y_pitch, uint8_t* source_u, uint8_t* source_v,
                                     int32_t chroma_pitch, int32_t width, int32_t height,
                                     uint32_t format, uint8_t* destination_y,
                                     int32_t destination_y_pitch, uint8_t* destination_u,
                                     uint8_t* destination_v, int32_t destination_chroma_pitch,
                                     int32_t orientation, ProgressCallback progress, void* user,
                                     int32_t progress_range);
int32_t ozmDistortSlimface_YUVChunky(MemHandle memory, const WarpModel* model, uint8_t* source,
                                     int32_t width, int32_t height, int32_t pitch,
                                     uint8_t* destination, int32_t destination_pitch,
                                     int32_t orientation, int32_t layout_flag,
                                     ProgressCallback progress, void* user, int32_t progress_range);

// The slender-face row kernels: each writes row `row`, its mirror row and both their mirror
// columns.
struct SlimfaceRows;
void ozmProcessOneRow_YUV_LP_Slimface_0(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUV_LP_Slimface_90_Reduced(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUV_LP_Slimface_270_Reduced(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUV_LP_Slimface_90_Reduced_Video(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUV_LP_Slimface_270_Reduced_Video(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUV_LP_Slimface_90(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUV_LP_Slimface_270(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUVPlanar_Slimface_0(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUVPlanar_Slimface_90(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUVPlanar_Slimface_270(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUYV_SlimfaceFirst(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUYV_SlimfaceSecond(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUYV_SlimfaceFirst_90(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUYV_SlimfaceSecond_90(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUYV_SlimfaceFirst_270(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YUYV_SlimfaceSecond_270(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YVYU_SlimfaceFirst(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YVYU_SlimfaceSecond(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YVYU_SlimfaceFirst_90(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YVYU_SlimfaceSecond_90(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YVYU_SlimfaceFirst_270(const SlimfaceRows* rows, int32_t row);
void ozmProcessOneRow_YVYU_SlimfaceSecond_270(const SlimfaceRows* rows, int32_t row);

// Luma sharpening of an enlarged eye.
void ozmSharpenEdge_YUYV(const uint8_t* source, int32_t width, int32_t height, int32_t pitch,
                         uint8_t* destination, int32_t destination_pitch, float strength);
void ozmSharpenEdge_YVYU(const uint8_t* source, int32_t width, int32_t height, int32_t pitch,
                         uint8_t* destination, int32_t destination_pitch, float strength);
void ozmSharpenEdge_YUVPlanar(const uint8_t* source, int32_t width, int32_t height, int32_t pitch,
                              uint8_t* destination, int32_t destination_pitch, float strength);

// Expression regions and the point-pair morph.
void ozmInitFaceParams(ExpressionRecord* record, int32_t count, Point* points, int32_t intensity,
                       const Rect* face);
int32_t ozmGetExpression(MemHandle memory, ExpressionRecord* record, int32_t type,
                         const int32_t* distinct_groups);
void ozmReleaseExpRegion(MemHandle memory, ExpressionRecord* record);
void ozmUninitTransform(MemHandle memory, TransformState* state, ExpressionRecord* record);
void ozmInitTransform(TransformState* state, const Offscreen* source, const Offscreen* destination,
                      const Point* origin, int32_t value);
void ozmInitTransformForNose(TransformState* state, const Offscreen* source,
                             const Offscreen* destination, const Point* origin, int32_t value,
                             int32_t face_width, int32_t face_height);
// kOk, or kResultOutOfMemory with the region unchanged.
int32_t ozmDoTransform(MemHandle memory, TransformState* state, const ExpressionRegion* region);
// The morph keeps its prepared pairs in arrays; these free one.
void ozmDestroyPointPairAA(MemHandle memory, void* list);
void ozmDestroyLinePairAA(MemHandle memory, void* list);

// The nose highlight: 1 when done, kResultOutOfMemory with the photo unchanged. The region's
// points are in image coordinates, or in the upright frame of a face rolled by `nose_roll`
// degrees.
int32_t ozmDoNoseHighlightNew(MemHandle memory, const TransformState* state,
                              const ExpressionRegion* region, int32_t nose_roll);
int32_t ozmDoNoseHighlight(MemHandle memory, const TransformState* state,
                           const ExpressionRegion* region);

// Image helpers. Returns 1 when done, 0 when not.
int32_t qdlBoxBlurA(MemHandle memory, const uint8_t* source, int32_t width, int32_t height,
                    int32_t pitch, uint32_t format, uint8_t* destination, int32_t left, int32_t top,
                    int32_t right, int32_t bottom);
int32_t qdlGaussianBlurA(MemHandle memory, const uint8_t* source, int32_t width, int32_t height,
                         int32_t pitch, uint32_t format, uint8_t* destination, int32_t size);
int32_t ozmImageResize_BL(MemHandle memory, const Offscreen* source, uint8_t* destination,
                          int32_t width, int32_t height, int32_t pitch);
int32_t ImageResize_BL_ToBGR24(MemHandle memory, const Offscreen* source, uint8_t* destination,
                               int32_t width, int32_t height, int32_t pitch);
int32_t ImageResize_BL_Y(MemHandle memory, const Offscreen* source, uint8_t* destination,
                         int32_t width, int32_t height, int32_t pitch);

// Polygons are closed; the box's four sides are inclusive. The fill always answers kOk; the light
// table answers offset + 128, the level that mid-grey maps to.
void qsfPolyBBox(const Point* points, int32_t count, Rect* box);
int32_t qsfPolyFill(uint8_t* mask, int32_t pitch, const Rect* box, const Point* points,
                    int32_t count, int32_t* crossings, int32_t value, int32_t threshold);
int32_t CalcLightTable(int32_t offset, int32_t contrast, uint8_t* table);

}  // extern "C"
}  // namespace quarnel
