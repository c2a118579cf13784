// QNV_ResetFaceInImage: the faces of one image, their landmarks and key points, the default
// parameters, the skin, frame-soften and makeup instances, and what each face can have.
#include <algorithm>
#include <cstring>

#include "base/image/formats.h"
#include "engine/key_points.h"
#include "engine/params.h"
#include "engine/pipeline.h"
#include "engine/reset.h"

namespace quarnel {

// Rebuilds the context for a new image in a fixed order: faces go into a working list, the
// landmark kind is settled, the key-point sheet is allocated for it, and the faces are taken over.
// Defaults are then written, landmarks found, key points filled, and the skin and makeup instances
// given the image and outlines. Sub-engine failures are mostly logged and passed over, while a
// lack of memory for the sheet ends the reset. The resulting context is what QNV_Process works
// from, and hand_out passes the caller its view of it.
extern OutlineRecord g_psOutlineBack_nv3[kMaxFaces];

namespace {

// The part of a face list that the reset takes: all but the landmark table.
constexpr size_t kFaceListTaken = offsetof(FaceList, landmarks);

uint32_t pointer_word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// A zeroed record counts as no image, which is how find_faces tells that no earlier video frame
// was kept.
bool has_image(const Offscreen& image) {
  return image.format != 0 && image.width != 0 && image.height != 0;
}

// Fills `working` from the first source that applies: the caller's list, nothing when there is no
// image, the faces of the last video frames for a still image, or the detector. `working` must
// arrive zeroed, since the no-image path leaves it untouched and so reports no faces.
int32_t find_faces(EngineContext& context, const Offscreen* image, const FaceList* faces,
                   uint32_t mode, FaceList& working) {
  const int32_t start = qnvJGetCurrentTime();
  int32_t result = kOk;
  if (faces) {
    std::memcpy(&working, faces, kFaceListTaken);
    qnvJPrintf("pFaceRect: lFaceNum=%d\n", working.lFaceNum);
    qnvJPrintf("Face detect Skip and the face is OK! \n");
    // Only a negative count is refused here; one above kMaxFaces is cut down later by take_faces.
    return working.lFaceNum < 0 ? kErrInvalidParam : kOk;
  }
  if (!image) {
    qnvJPrintf("Face detect OK! lFaceNum=%d, time=%dms\n", 0, 0);
    return kOk;
  }
  if (mode & kModeVideo) {
    // Keeps the last frame's record before reset() overwrites current_image with the new one.
    // Detection then goes on below as usual.
    context.previous_image = context.current_image;
  } else if (has_image(context.previous_image) && context.video_angle >= 0) {
    qnvJPrintf("Get The image face rect from FT!\n");
    return map_faces_from_video(context, *image, working);
  } else {
    qnvJPrintf("Get The image face rect from FD!\n");
  }
  result = QNV_FaceDetect(&context, image, mode, 8, &working);
  const int32_t elapsed = qnvJGetCurrentTime() - start;
  if (result != kOk) {
    qnvJPrintf("Face detect Error! res=%d, time=%dms\n", result, elapsed);
  } else {
    qnvJPrintf("Face detect OK! lFaceNum=%d, time=%dms\n", working.lFaceNum, elapsed);
  }
  // A failed detection is logged but not returned, so the reset goes on with whatever count
  // `working` holds.
  return kOk;
}

// Caller landmarks name the kind by their count.
uint32_t mode_with_landmark_kind(uint32_t mode, const OutlineEntry* table) {
  if (!table) return mode;
  // The old kind bits are cleared first, so that two kinds can never be set together. The first
  // entry decides for the whole table: a count of 16 gives kModeLandmarks16, while a count such as
  // 20 leaves the mode as it was.
  const uint32_t others = mode & ~kModeLandmarkKindMask;
  switch (table[0].count) {
    case 4:
      return others | kModeLandmarks4;
    case 16:
      return others | kModeLandmarks16;
    case kLandmarkCount:
      return others | kModeLandmarks95;
    default:
      return mode;
  }
}

// Covers the whole sheet, not just the faces present. Each record is released before it is
// allocated again, because the layout follows the mode and may differ from the last reset's.
bool make_key_sheet(EngineContext& context, uint32_t mode) {
  const KeyPointLayout layout = key_point_layout(mode);
  for (KeyPointRecord& record : context.key_sheet) {
    _ReleaseKeyPtsRecord(context.memory, &record);
    if (!allocate_key_points(context.memory, layout, record)) return false;
  }
  return true;
}

// The search flag: whether every face needs its landmarks found again.
bool take_faces(EngineContext& context, const FaceList& working) {
  const int32_t count = std::clamp(working.lFaceNum, 0, kMaxFaces);
  // Outside video mode the landmarks are searched every time. In video mode they are searched when
  // the face count, a rectangle or a roll differs from the last reset, or when faces_changed is
  // set. The mode read here is the new one, which reset() stores just before.
  bool search =
      context.faces_changed || count != context.face_count || !(context.mode & kModeVideo);
  // The comparison has to finish before the loop below overwrites the old rectangles and rolls. It
  // stops at the smaller count, as entries beyond that have no counterpart.
  for (int32_t face = 0; face < std::min(count, context.face_count); ++face) {
    search = search || !(working.rects[face] == context.rects[face]) ||
             working.roll[face] != context.rolls[face];
  }
  context.face_count = count;
  for (int32_t face = 0; face < count; ++face) {
    context.rects[face] = working.rects[face];
    context.rolls[face] = working.roll[face];
    const Rect& r = working.rects[face];
    qnvJPrintf("----Face(%d):FaceRect=(%d,%d,%d,%d)\n", face, r.left, r.top, r.right, r.bottom);
    qnvJPrintf("----Face(%d):FaceRoll=%d\n", face, working.roll[face]);
    context.orientations[face] = orientation_of_roll(working.roll[face]);
  }
  return search;
}

// A flagged face loses its key-point buffers, a face with an outline gets them filled, and one
// with neither keeps its record as allocated.
void fill_key_sheet(EngineContext& context) {
  for (int32_t face = 0; face < context.face_count; ++face) {
    KeyPointRecord& record = context.key_sheet[face];
    if (is_flagged(context.landmark_flags, face)) {
      _ReleaseKeyPtsRecord(context.memory, &record);
    } else if (context.outlines[face].count != 0) {
      fill_key_points(context.outlines[face], record);
    }
  }
}

void reset_skin(EngineContext& context, const SkinImage& skin_image) {
  const uint32_t mode = context.mode;
  context.output_face_count = context.face_count;
  const uint32_t flags = (mode & kModeSkinExtractorMask) |
                         ((mode & kModeVideo) ? kSkinOwnExtractor : 0) |
                         ((mode & kModeSharedSkin) ? kSkinWholeImage : 0);
  // Instances are created with these flags, so a change drops every one of them. Exchanging the
  // slot for null lets reset_slot see it as empty and create a new instance.
  if (flags != context.skin_flags) {
    context.skin_flags = flags;
    for (SkinEngine*& skin : context.skin) QPL_UnInit(std::exchange(skin, nullptr));
  }
  if (!context.frame_soften) {
    context.frame_soften = QEG_SkinSoften_Init();
    if (!context.frame_soften) qnvJPrintf("Face(all) QEG_SkinSoften_Init Error!\n");
  }
  // The entries borrow the points of the context's outlines and live only as long as this call.
  OutlineEntry entries[kMaxFaces];
  for (int32_t face = 0; face < kMaxFaces; ++face) {
    entries[face] = {context.outlines[face].points, context.outlines[face].count};
  }
  // Creates the slot's instance if asked and still empty, then gives it the image and faces. An
  // instance from an earlier reset is reused, and the returned time includes any creation.
  auto reset_slot = [&](int32_t slot, SkinFaces faces, bool create) {
    const int32_t start = qnvJGetCurrentTime();
    if (create && !context.skin[slot]) {
      log_failure("QPL_Init", QPL_Init(context.memory, flags, &context.skin[slot]));
    }
    log_failure("QPL_SetInputImage",
                QPL_ResetFacesInImage(context.skin[slot], &skin_image, &faces));
    return qnvJGetCurrentTime() - start;
  };
  // Slot 0 takes all faces in one call, even when there are none. Otherwise each face has its own
  // slot and gets a list of one.
  if (shares_skin(mode)) {
    const int32_t elapsed =
        reset_slot(0, {context.rects, context.rolls, entries, context.face_count, nullptr}, true);
    qnvJPrintf("Face(all) QPL_ResetFacesInImage OK! time=%dms\n", elapsed);
  } else if (context.face_count > 0) {
    for (int32_t face = 0; face < context.face_count; ++face) {
      const int32_t elapsed = reset_slot(
          face, {&context.rects[face], &context.rolls[face], &entries[face], 1, nullptr}, true);
      qnvJPrintf("Face(%d) QPL_ResetFacesInImage OK! time=%dms\n", face, elapsed);
    }
  } else if (mode & kModeVideo) {
    // A video frame without faces still reaches the slots, with a count of 0, but no instance is
    // created for it.
    for (int32_t slot = 0; slot < kMaxFaces; ++slot) {
      reset_slot(slot, {context.rects, context.rolls, entries, 0, nullptr}, false);
    }
  }
}

void reset_makeup(EngineContext& context, const Offscreen& makeup_image) {
  for (int32_t face = 0; face < context.face_count; ++face) {
    // The reference lets QFM_InitialEngine store the new engine in the context, where later resets
    // reuse it.
    MakeupEngine*& makeup = context.makeup[face];
    if (!makeup) log_failure("QFM_InitialEngine", QFM_InitialEngine(context.memory, &makeup));
    log_failure("QFM_SetInputImage", QFM_SetInputImage(makeup, &makeup_image));
    log_failure("QFM_EnableAdaptiveLipMask",
                QFM_EnableAdaptiveLipMask(makeup, (context.mode & kModeAdaptiveLipMask) ? 1 : 0));
    if (context.init.makeup_blob) {
      log_failure("QFM_SetModelData", QFM_SetModelData(makeup, context.init.makeup_blob,
                                                       context.init.makeup_blob_size));
    }
    const OutlineRecord& outline = context.outlines[face];
    log_failure("QFM_SetInputFaceOutline",
                QFM_SetInputFaceOutline(makeup, outline.points, outline.count));
    const KeyPointRecord& record = context.key_sheet[face];
    const MakeupPoints outer = {record.outer_lip.points, record.outer_lip.count};
    const MakeupPoints inner = {record.inner_lip.points, record.inner_lip.count};
    // The lip mode follows from the key-point counts, tested in this order. Seven outer points
    // decide alone; four outer with two inner give kMakeupLip6; four outer with none inner give
    // kMakeupLip4. Any other combination leaves 0, and the face gets no lip key points.
    int32_t lip_mode = 0;
    if (outer.count == 7) {
      lip_mode = kMakeupLip14;
    } else if (inner.count == 2) {
      lip_mode = kMakeupLip6;
    } else if (outer.count == 4 && inner.count == 0) {
      lip_mode = kMakeupLip4;
    }
    if (lip_mode == 0) continue;
    const int32_t start = qnvJGetCurrentTime();
    const int32_t result = QFM_SetLipKeyPts(makeup, &outer, &inner, lip_mode);
    log_failure("QFM_SetLipKeyPts", result);
    if (result == kOk) {
      qnvJPrintf("Face(%d) QFM_SetLipKeyPts OK! time=%dms\n", face, qnvJGetCurrentTime() - start);
    }
  }
}

void mark_statuses(EngineContext& context) {
  for (int32_t face = 0; face < context.face_count; ++face) {
    for (const PipelineFeature& feature : pipeline_features()) {
      // Disabling comes first, because the call after the loop sets statuses from the outlines and
      // landmark flags and would otherwise be overwritten.
      QNV_Set_Status(status_of(context.params, feature), kStatusDisable, face);
    }
    _SetFaceFeatureStatus(context.outlines, context.landmark_flags, &context.params, face);
    qnvJPrintf("Default Parameter Face(%d) OK!\n", face);
  }
}

// Both outputs are optional. The parameters are copied, but key_sheet and second_table point into
// the context, and the next reset releases and reallocates the key-point records behind the first.
void hand_out(const EngineContext& context, ParamBlock* param_out, FaceListEx* face_info) {
  if (param_out) *param_out = context.params;
  if (!face_info) return;
  const int32_t count = std::clamp(context.output_face_count, 0, kMaxFaces);
  face_info->lFaceNum = context.output_face_count;
  std::copy_n(context.rects, count, face_info->rects);
  std::copy_n(context.rolls, count, face_info->roll);
  std::copy_n(context.confidences, count, face_info->confidence);
  face_info->key_sheet = context.key_sheet.data();
  face_info->second_table = context.second_table.data();
}

[[nodiscard]] int32_t reset(EngineContext& context, const Offscreen* image, const FaceList* faces,
                            const OutlineEntry* table, uint32_t mode) {
  // A context whose creation ran out of memory has no key-point sheet to fill.
  if (!context.key_sheet || !context.second_table) return kErrOutOfMemory;
  context.combined_mask = {};
  FaceList working{};
  if (const int32_t result = find_faces(context, image, faces, mode, working); result != kOk) {
    return result;
  }
  SkinImage skin_image{};
  Offscreen makeup_image{};
  if (image) {
    // Must come after find_faces, which still needs the last image in current_image.
    context.current_image = *image;
    _ConvertImgForSkin(&skin_image, image);
    _ConvertImgForMakeup(&makeup_image, image);
  }
  mode = mode_with_landmark_kind(mode, table);
  if (!make_key_sheet(context, mode)) return kErrOutOfMemory;
  // Stored only once the sheet fits the new landmark kind, and before take_faces, reset_skin and
  // reset_makeup read it.
  context.mode = mode;
  const bool search = take_faces(context, working);
  write_default_params(context.params);
  // Flags and backup counts of the last image are cleared before the landmark search, so they
  // cannot be taken for this image's.
  context.landmark_flags = 0;
  for (OutlineRecord& backup : g_psOutlineBack_nv3) backup.count = 0;

  bool stop = false;
  const int32_t result = find_landmarks(context, image, table, search, stop);
  // `stop` decides whether the reset ends here. An error without it lets the remaining steps run
  // and is still returned at the end.
  if (stop) return result;
  fill_key_sheet(context);
  reset_skin(context, skin_image);
  // The skin reset comes before this exit because shared and video modes use it without faces too;
  // makeup and statuses exist per face.
  if (context.face_count == 0) return result;
  reset_makeup(context, makeup_image);
  mark_statuses(context);
  return result;
}

}  // namespace

// The image may be null, in which case the faces can only come from the caller's list. An image
// that is given must have positive sizes and a fitting record before anything in the context is
// touched.
int32_t QNV_ResetFaceInImage(EngineHandle engine, const Offscreen* image, const FaceList* faces,
                             const OutlineEntry* landmarks, ParamBlock* param_out,
                             FaceListEx* face_info, uint32_t mode) {
  qnvJPrintf("\n=============QNV_ResetFaceInImage============\n");
  if (image) {
    if (image->width < 1 || image->height < 1 || !host_record_fits(*image)) return kErrInvalidParam;
    qnvJPrintf("Input image format=%0x, width=%d, height=%d\n", image->format, image->width,
               image->height);
  }
  qnvJPrintf(
      "eModel=0x%08x, pFaceRect=0x%08x, pOutlinePts=0x%08x, pParam=0x%08x, pFaceInfo=0x%08x\n",
      mode, pointer_word(faces), pointer_word(landmarks), pointer_word(param_out),
      pointer_word(face_info));
  EngineContext* context = context_of(engine);
  if (!context) return kErrInvalidParam;
  const int32_t result = reset(*context, image, faces, landmarks, mode);
  // Runs after a failed reset as well, so the outputs then show what the context holds at that
  // point.
  hand_out(*context, param_out, face_info);
  if (result != kOk) qnvJPrintf("Error: %s=%d!!!\n", "QNV_ResetFaceInImage", result);
  return result;
}

}  // namespace quarnel
