// QNV_UpdateFaceInfo: merges a parameter block into the engine and refreshes faces from a key
// sheet.
#include <algorithm>

#include "base/image/formats.h"
#include "engine/context.h"
#include "engine/sub_engines.h"

namespace quarnel {
namespace {

// Every part's array must be there for the points that its count promises.
bool is_readable(const KeyPointRecord& record) {
  // The walk treats the record's eight parts as one array starting at `contour`, so they must stay
  // adjacent and of the same type.
  const OutlineEntry* parts = &record.contour;
  return std::all_of(parts, parts + 8, [](const OutlineEntry& part) {
    // A count of 0 passes even with a null array; a negative count fails.
    return part.count == 0 || (part.count > 0 && part.points);
  });
}

// A record says "no landmarks" by two equal contour points. One whose contour cannot be compared
// goes to the converter, which finds what it holds.
bool carries_landmarks(const KeyPointRecord& record) {
  // This test must come first, as it guarantees that the two contour points compared below can be
  // read.
  if (!is_readable(record)) return false;
  const OutlineEntry& contour = record.contour;
  return contour.count < 2 || !(contour.points[0] == contour.points[1]);
}

// Only logs: a mismatch neither stops the update nor changes the context's rects.
void warn_about_faces(const EngineContext& context, const FaceList& faces) {
  if (faces.lFaceNum != context.face_count) {
    qnvJPrintf("The face number is not equal to the number in QNV_ResetFaceInImage\n");
  } else if (!(faces.rects[0] == context.rects[0])) {
    qnvJPrintf("Don't support for face zoom or tuned\n");
  }
}

[[nodiscard]] int32_t take_key_sheet(EngineContext& context, const Offscreen* image,
                                     const FaceListEx& faces) {
  if (!faces.key_sheet) return kErrNoKeyPoints;
  // The sum is made in 64 bits, so a huge first_face cannot wrap to a negative end and pass the
  // range test. A negative face count gives an empty loop.
  const int64_t first = faces.first_face;
  const int64_t end = first + faces.lFaceNum;
  if (first < 0 || end > context.face_count) return kErrBadOrientation;
  for (auto j = static_cast<int32_t>(first); j < end; ++j) {
    // The sheet is indexed by the engine's face number, not from first_face: with first_face 2 and
    // three faces, records 2, 3 and 4 are read.
    const KeyPointRecord& record = faces.key_sheet[j];
    OutlineRecord& outline = context.outlines[j];
    if (!carries_landmarks(record)) {
      _SetFaceFeatureStatus(context.outlines, context.landmark_flags, &context.params, j);
      // A count of 0 marks the outline as empty; its old points stay in the array but no longer
      // count.
      outline.count = 0;
      continue;
    }
    _KeySheetToOutline(&record, &outline);
    // The outline is refreshed even without an image; only the skin engine's update needs one.
    if (!image) continue;
    SkinImage skin_image{};
    _ConvertImgForSkin(&skin_image, image);
    OutlineEntry entry = {outline.points, outline.count};
    const SkinFaces face = {&context.rects[j], &context.rolls[j], &entry, 1, nullptr};
    const int32_t result = QPL_ResetFacesInImage(context.skin[j], &skin_image, &face);
    // A skin failure is logged and the remaining faces are still taken.
    if (result != kOk) qnvJPrintf("Error: %s=%d!!!\n", "QPL_SetInputImage", result);
  }
  return kOk;
}

}  // namespace

// Each argument after the engine may be null, which skips its step. Both key sheet errors are
// found before anything is written, so an error return leaves the context unchanged.
int32_t QNV_UpdateFaceInfo(EngineHandle engine, const Offscreen* image, const FaceList* faces,
                           const FaceListEx* key_sheet_faces, const ParamBlock* param,
                           ParamBlock* param_out, FaceList* faces_out) {
  qnvJPrintf("\n=============QNV_UpdateFaceInfo============\n");
  EngineContext* context = context_of(engine);
  if (!context) return kOk;
  if (image && !host_record_fits(*image)) return kErrInvalidParam;
  if (faces) warn_about_faces(*context, *faces);
  if (key_sheet_faces) {
    if (const int32_t result = take_key_sheet(*context, image, *key_sheet_faces); result != kOk) {
      return result;
    }
  }
  if (param) {
    const int32_t result = _ParamUpdate(&context->params, param, 0, context->face_count);
    if (result != kOk) qnvJPrintf("Error: %s=%d!!!\n", "_ParamUpdate", result);
  }
  // Copied after the merge, so the caller sees the resulting block, even when the merge reported a
  // failure.
  if (param_out) *param_out = context->params;
  if (faces_out) {
    // The clamp keeps the copies inside the arrays, and a negative count copies nothing. This
    // count is output_face_count, not the face_count used above.
    const int32_t count = std::clamp(context->output_face_count, 0, kMaxFaces);
    faces_out->lFaceNum = context->output_face_count;
    std::copy_n(context->rects, count, faces_out->rects);
    std::copy_n(context->rolls, count, faces_out->roll);
    std::copy_n(context->confidences, count, faces_out->confidence);
  }
  return kOk;
}

}  // namespace quarnel
