// Reading a face's state: the makeup engine's curves and masks, the landmarks, a copy of the
// faces into another engine, and the debug overlay of landmarks and face rectangles.
#include <algorithm>
#include <cstring>

#include "base/image/image.h"
#include "engine/pipeline.h"

namespace quarnel {

// Defined in descent_placement.cpp and declared again here, so a change of its type or size must
// be made in both places.
extern OutlineRecord g_psOutlineBack_nv3[kMaxFaces];

namespace {

constexpr uint32_t kBackupColour = 0xFF0000;
constexpr uint32_t kLandmarkColour = 0xFFFFFF;
constexpr uint32_t kFaceColour = 0xFF;

// The face's makeup instance, told the face's landmarks again; null for a face it does not have.
MakeupEngine* makeup_for(EngineHandle engine, int32_t face) {
  EngineContext* context = context_of(engine);
  if (!context || face < 0 || face >= context->face_count || face >= kMaxFaces) return nullptr;
  // The landmarks are passed on before each query, so curves and masks follow the context's
  // present outline rather than the one the instance last had. A failure here is logged and the
  // instance is still returned.
  const OutlineRecord& outline = context->outlines[face];
  log_failure("QFM_SetInputFaceOutline",
              QFM_SetInputFaceOutline(context->makeup[face], outline.points, outline.count));
  return context->makeup[face];
}

// Makes the same tests as makeup_for, so the getters can answer a bad face with kErrInvalidParam
// before asking for an instance.
bool has_face(EngineHandle engine, int32_t face) {
  const EngineContext* context = context_of(engine);
  return context && face >= 0 && face < context->face_count && face < kMaxFaces;
}

void fill_box(const Offscreen& image, int32_t left, int32_t top, int32_t right, int32_t bottom,
              uint32_t colour) {
  // Right and bottom are exclusive, and the box is clipped to the image: columns -2 to 3 paint 0,
  // 1 and 2. An inverted box paints nothing.
  for (int32_t y = std::max(top, 0); y < std::min(bottom, image.height); ++y) {
    for (int32_t x = std::max(left, 0); x < std::min(right, image.width); ++x) {
      qnvImgSetPixel(&image, x, y, colour);
    }
  }
}

void draw_points(const Offscreen& image, const OutlineRecord& outline, uint32_t colour,
                 int32_t half_thickness) {
  for (int32_t k = 0; k < std::clamp(outline.count, 0, kLandmarkCount); ++k) {
    const Point p = outline.points[k];
    // The 2 x 2 rect makes a solid dot: half_thickness 0 paints just those four pixels, and 1
    // paints a 4 x 4 block without its corners.
    const Rect box = {p.x, p.y, p.x + 2, p.y + 2};
    _DrawRectInImage(&image, &box, colour, half_thickness);
  }
}

}  // namespace

int32_t QNV_GetBrowCurve(EngineHandle engine, int32_t face, MakeupPoints* left,
                         MakeupPoints* right) {
  if (!has_face(engine, face)) return kErrInvalidParam;
  return QFM_GetEyebrowCurve(makeup_for(engine, face), left, right);
}

int32_t QNV_GetLipMask(EngineHandle engine, int32_t face, MakeupAreaMask* mask) {
  qnvJPrintf("\n=============QNV_GetLipMask============\n");
  if (!has_face(engine, face)) return kErrInvalidParam;
  return QFM_GetLipMask(makeup_for(engine, face), mask);
}

int32_t QNV_GetEyeMask(EngineHandle engine, int32_t face, MakeupAreaMask* left,
                       MakeupAreaMask* right) {
  qnvJPrintf("\n=============QNV_GetEyeMask============\n");
  if (!has_face(engine, face)) return kErrInvalidParam;
  return QFM_GetEyeMask(makeup_for(engine, face), left, right);
}

// Copies rolls, rects, outlines and the previous image's description; confidences, parameters and
// sub-engines stay the destination's own.
int32_t QNV_CopyInfo(EngineHandle destination, EngineHandle source) {
  EngineContext* to = context_of(destination);
  const EngineContext* from = context_of(source);
  if (!to || !from) return kErrInvalidParam;
  qnvJPrintf("\n=============QNV_CopyInfo ============\n");
  std::copy_n(from->rolls, kMaxFaces, to->rolls);
  std::copy_n(from->rects, kMaxFaces, to->rects);
  to->face_count = from->face_count;
  // Outlines past the source's face count, and points past an outline's count, keep what the
  // destination held.
  for (int32_t face = 0; face < std::clamp(from->face_count, 0, kMaxFaces); ++face) {
    const OutlineRecord& outline = from->outlines[face];
    to->outlines[face].count = outline.count;
    std::copy_n(outline.points, std::clamp(outline.count, 0, kLandmarkCount),
                to->outlines[face].points);
  }
  // Only the descriptor is copied, so both engines now refer to the same pixels, which must stay
  // alive for as long as either may read them.
  to->previous_image = from->previous_image;
  return kOk;
}

void QNV_GetFeaturePoints(EngineHandle engine, int32_t face, Point* points, int32_t* count,
                          Rect* rect) {
  const EngineContext* context = context_of(engine);
  // The limit is kMaxFaces, not face_count, so a slot beyond the current faces can be read too.
  // With no status to return, a bad index leaves the outputs untouched.
  if (!context || face < 0 || face >= kMaxFaces) return;
  const OutlineRecord& outline = context->outlines[face];
  if (count) *count = outline.count;
  // The caller's array needs room for up to kLandmarkCount points.
  if (points) std::copy_n(outline.points, std::clamp(outline.count, 0, kLandmarkCount), points);
  if (rect) *rect = context->rects[face];
}

void _DrawRectInImage(const Offscreen* image, const Rect* rect, uint32_t colour, int32_t b) {
  if (!image || !rect) return;
  const Rect& r = *rect;
  // Each edge is a band 2b + 1 pixels thick, centred on the rect's outermost row or column inside.
  // For a rect from 10 to 20 with b = 1, the top band covers rows 9 to 11 and the bottom one 18 to
  // 20. The b x b squares outside the corners stay unpainted.
  fill_box(*image, r.left, r.top - b, r.right, r.top + b + 1, colour);
  fill_box(*image, r.left, r.bottom - b - 1, r.right, r.bottom + b, colour);
  fill_box(*image, r.left - b, r.top, r.left + b + 1, r.bottom, colour);
  fill_box(*image, r.right - b - 1, r.top, r.right + b, r.bottom, colour);
}

void QNV_DrawFeaturePoints(EngineHandle engine, const Offscreen* image, int32_t half_thickness) {
  const EngineContext* context = context_of(engine);
  if (!context || !image || !host_record_fits(*image)) return;
  for (int32_t face = 0; face < std::clamp(context->output_face_count, 0, kMaxFaces); ++face) {
    Offscreen interior{};
    _ConvertImgForUtil(&interior, image);
    // A negative half_thickness leaves out the landmarks but not the face rectangles.
    if (half_thickness >= 0) {
      // The backup goes first, so the current landmarks cover it where both coincide. Its slots
      // start with a count of 0 and draw nothing until a still-from-video search fills them.
      draw_points(interior, g_psOutlineBack_nv3[face], kBackupColour, half_thickness);
      draw_points(interior, context->outlines[face], kLandmarkColour, half_thickness);
    }
    _DrawRectInImage(&interior, &context->rects[face], kFaceColour, 1);
  }
}

}  // namespace quarnel
