// QNV_Process: the enabled features of the prepared faces, in three phases over the faces: skin,
// makeup, reshaping. Every step works in place on the destination; a failing step is logged and
// the pipeline goes on. Only the argument checks and the progress callback end it early.
#include "engine/pipeline.h"

#include <algorithm>

#include "base/image/formats.h"
#include "base/image/image.h"
#include "base/layout.h"
#include "engine/reset.h"

namespace quarnel {
namespace {

// Checks the two image records and the face range, copies the pixels when the planes differ,
// merges parameters and key points into the context, and then hands one Pipeline record to the
// three phase functions. The phases walk the faces, while run_steps picks the table's steps by
// phase and order. A false return travels up from Pipeline::report through run_steps and the
// phase, so a stop skips the later work and the answer kept in `stopped` becomes the result. Face
// count, outlines and engine instances come from the context, which QNV_ResetFaceInImage must have
// filled before.
constexpr int32_t kProgressStep = 4;
constexpr int32_t kProgressDone = 100;
constexpr int32_t kFaceMaskReports = 4;

// One point with both coordinates non-zero is enough; a point on x = 0 or y = 0 does not count.
// The clamp bounds the walk for a negative or oversized count, and an empty outline gives false.
bool has_landmarks(const OutlineRecord& outline) {
  const int32_t count = std::clamp(outline.count, 0, kLandmarkCount);
  return std::any_of(outline.points, outline.points + count, [](Point p) { return p.x && p.y; });
}

// Compares the four plane addresses, not the pixels. Equal addresses mean the caller wants the
// work done in place, so no copy is made.
bool same_planes(const Offscreen& a, const Offscreen& b) {
  return std::equal(a.ppu8Plane, a.ppu8Plane + 4, b.ppu8Plane);
}

// The layouts that the pipeline copies into a separate destination.
bool is_copied_format(uint32_t format) {
  // The callback is empty because only the answer matters: whether the layout is one of those
  // listed.
  return with_layout<Layout::kYuyv, Layout::kY1vy0u, Layout::kI420, Layout::kI422, Layout::kI444,
                     Layout::kNv12, Layout::kNv21, Layout::kNv16>(layout_of_host(format),
                                                                  []<Layout>() {});
}

void report_landmarks(const EngineContext& context, int32_t face) {
  if (is_flagged(context.landmark_flags, face)) {
    qnvJPrintf("Face(%d) No Feature Points Valid!\n", face);
    return;
  }
  const OutlineRecord& outline = context.outlines[face];
  qnvJPrintf("Face(%d) Feature Points Updated!", face);
  for (int32_t k = 0; k < std::clamp(outline.count, 0, kLandmarkCount); ++k) {
    // Starts a new row before points 0, 4, 8 and so on, which puts four points on a row.
    if (k % 4 == 0) qnvJPrintf("\n----");
    qnvJPrintf("%2d=(%4d,%4d)\t", k, outline.points[k].x, outline.points[k].y);
  }
  qnvJPrintf("\n");
}

// The steps of one phase for one face, in their order. False once the call is stopped.
bool run_steps(Pipeline& pipeline, Phase phase, int32_t face) {
  const auto features = pipeline_features();
  int32_t last = 0;
  // The highest order over all phases bounds the search below, so a phase may have gaps in its
  // numbers. Features left at order 0 are never looked up.
  for (const PipelineFeature& f : features) last = std::max(last, f.order);
  for (int32_t order = 1; order <= last; ++order) {
    const auto found = std::find_if(features.begin(), features.end(), [&](const auto& f) {
      return f.order == order && f.phase == phase;
    });
    if (found == features.end()) continue;
    const PipelineFeature& feature = *found;
    // Such a step gets neither the enable check nor the step_number increment here; it has to
    // handle both itself.
    if (feature.own_messages) {
      feature.run(pipeline, face);
    } else if (!pipeline.enabled(status_of(pipeline.params(), feature), face)) {
      qnvJPrintf("%2d----Face(%1d) %s Skip! \n", pipeline.step_number++, face, feature.label);
    } else {
      const int32_t start = qnvJGetCurrentTime();
      feature.run(pipeline, face);
      qnvJPrintf(phase == Phase::kSkin ? "%2d----Face(%1d) %s OK!%stime= %-6dms\n"
                                       : "%d----Face(%1d) %s OK!%stime= %-6dms\n",
                 pipeline.step_number++, face, feature.label, feature.ok_tabs,
                 qnvJGetCurrentTime() - start);
    }
    // Reports go out for a skipped step too, so switching features off does not change how far the
    // progress moves. A step with 2 reports adds 8 either way.
    for (int32_t i = 0; i < feature.reports; ++i) {
      if (!pipeline.report()) return false;
    }
  }
  return true;
}

// Unlike the two later phases, this one does not ask for landmarks, so a face without them still
// gets its skin steps.
bool skin_phase(Pipeline& pipeline, int32_t first, int32_t count) {
  EngineContext& context = pipeline.context;
  for (int32_t face = first; face < first + count; ++face) {
    const int32_t start = qnvJGetCurrentTime();
    SkinMask mask{};
    log_failure("QPL_SkinMaskDetect", QPL_SkinMaskDetect(pipeline.skin(face), pipeline.makeup(face),
                                                         &pipeline.skin_source, &mask));
    qnvJPrintf("**----Face(%1d) Skin Mask Detect OK!\ttime= %-6dms\n", face,
               qnvJGetCurrentTime() - start);
    if (!pipeline.report() || !run_steps(pipeline, Phase::kSkin, face)) return false;
    // With one instance serving all faces, the first pass stands for the whole range; further
    // passes would apply the same skin steps to the destination again.
    if (shares_skin(context.mode)) break;
  }
  return true;
}

void set_face_mask(Pipeline& pipeline, int32_t face) {
  MakeupEngine* makeup = pipeline.makeup(face);
  SkinMask mask{};
  log_failure("QPL_SkinMaskDetect",
              QPL_SkinMaskDetect(pipeline.skin(face), nullptr, nullptr, &mask));
  // Wraps the detected mask as a gray image without copying it: the plane points straight at the
  // mask's data.
  Offscreen face_mask = {kMakeupGray, mask.width, mask.height, {mask.data}, {mask.pitch}};
  log_failure("QFM_SetFaceMask", QFM_SetFaceMask(makeup, &face_mask));
}

// A face without landmarks is passed over together with its progress reports, so the progress can
// end below 100.
bool makeup_phase(Pipeline& pipeline, int32_t first, int32_t count) {
  EngineContext& context = pipeline.context;
  for (int32_t face = first; face < first + count; ++face) {
    const OutlineRecord& outline = context.outlines[face];
    if (!has_landmarks(outline)) continue;
    MakeupEngine* makeup = pipeline.makeup(face);
    // The reset already gave the engine an outline, but this call's key sheet may have changed it
    // since, so it is set again before the mask and the steps.
    log_failure("QFM_SetInputFaceOutline",
                QFM_SetInputFaceOutline(makeup, outline.points, outline.count));
    if (context.init.makeup_blob) {
      log_failure("QFM_SetModelData", QFM_SetModelData(makeup, context.init.makeup_blob,
                                                       context.init.makeup_blob_size));
    }
    set_face_mask(pipeline, face);
    for (int32_t i = 0; i < kFaceMaskReports; ++i) {
      if (!pipeline.report()) return false;
    }
    if (!run_steps(pipeline, Phase::kMakeup, face)) return false;
  }
  return true;
}

bool reshape_phase(Pipeline& pipeline, int32_t first, int32_t count) {
  for (int32_t face = first; face < first + count; ++face) {
    if (!has_landmarks(pipeline.context.outlines[face])) continue;
    if (!run_steps(pipeline, Phase::kReshape, face)) return false;
  }
  return true;
}

// The pass of the frame-soften engine over a frame without faces, with the skin masks made anew.
void soften_no_faces(Pipeline& pipeline, const Offscreen& source) {
  // This runs before the pipeline's own skin_source is translated, so the source is converted
  // locally for each slot. The loop covers all kMaxFaces slots because the face count is 0 here.
  EngineContext& context = pipeline.context;
  const FrameSoftenParams none{};
  log_failure("QEG_SkinSoften",
              QEG_SkinSoften(context.frame_soften, &pipeline.destination, nullptr, nullptr, &none));
  for (int32_t slot = 0; slot < kMaxFaces; ++slot) {
    const int32_t start = qnvJGetCurrentTime();
    SkinImage skin_source{};
    _ConvertImgForSkin(&skin_source, &source);
    SkinMask mask{};
    log_failure("QPL_SkinMaskDetect",
                QPL_SkinMaskDetect(context.skin[slot], context.makeup[slot], &skin_source, &mask));
    qnvJPrintf("**----Face(%1d) Skin Mask Reinitialize OK!\ttime= %-6dms\n", slot,
               qnvJGetCurrentTime() - start);
  }
}

}  // namespace

// Once stopped, the callback is not called again. Without a callback the value still advances and
// the answer is true. The value is capped: 96 becomes 100, and then stays at 100.
bool Pipeline::report() {
  if (stopped) return false;
  progress_value = std::min(progress_value + kProgressStep, kProgressDone);
  if (!progress) return true;
  if (const int32_t answer = progress(progress_value, 0, user); answer != 0) {
    qnvJPrintf("Error: %s=%d!!!\n", "QNV_Process", answer);
    stopped = answer;
    return false;
  }
  return true;
}

SkinEngine* Pipeline::skin(int32_t face) const {
  return context.skin[shares_skin(context.mode) ? 0 : face];
}

int32_t QNV_Process(EngineHandle engine, const Offscreen* source, const ParamBlock* param,
                    const FaceListEx* faces, const Offscreen* destination,
                    ProgressCallback progress, void* user) {
  qnvJPrintf("\n=============QNV_Process============\n");
  EngineContext* context = context_of(engine);
  if (!context || !source) return kErrInvalidParam;
  qnvJPrintf("Input image format=0x%0x, width=%d, height=%d\n", source->format, source->width,
             source->height);
  qnvJPrintf(
      "Input image ppu8Plane[0]=08x%0x, ppu8Plane[1]=0x%08x, pi32Pitch[0]=%d, pi32Pitch[1]=%d\n",
      word_of(source->ppu8Plane[0]), word_of(source->ppu8Plane[1]), source->pi32Pitch[0],
      source->pi32Pitch[1]);
  if (!destination) return kErrInvalidParam;
  if (source->width != destination->width || source->height != destination->height ||
      source->format != destination->format) {
    return kErrSizeMismatch;
  }
  if (!host_record_fits(*source) || !host_record_fits(*destination)) return kErrInvalidParam;
  // Without a face list, all faces of the last reset are processed, starting from face 0.
  const int32_t count = faces ? faces->lFaceNum : context->face_count;
  const int32_t first = faces ? faces->first_face : 0;
  // A shared skin instance covers the faces together, so a range that starts later cannot be
  // served on its own.
  if (faces && (context->mode & kModeSharedSkin) && first != 0) return kErrSharedSkin;
  // The sum is taken in 64 bits: 2147483647 + 1 would overflow an int32_t and could slip past the
  // comparison. An empty range passes.
  if (first < 0 || count < 0 || int64_t{first} + count > context->face_count) {
    return kErrBadOrientation;
  }
  if (!same_planes(*source, *destination)) {
    if (!is_copied_format(source->format)) {
      qnvJPrintf("Error: %s=%d!!!\n", "QNV_Process", kErrUnsupportedFormat);
      return kErrUnsupportedFormat;
    }
    // Dropped on purpose: both records were found to fit and share their format and size.
    (void)copy_image(view_of_host(*source), view_of_host(*destination));
  }
  // The merge changes the context's block, so the values stay for later calls; with a null `param`
  // the block is used as it stands. The face range has to be checked before this.
  if (param) _ParamUpdate(&context->params, param, first, count);
  if (faces && faces->key_sheet) {
    for (int32_t face = first; face < first + count; ++face) {
      qnvJPrintf("Update Key Points Face(%d) ...\n", face);
      // The sheet is indexed by the face's number in the context, not by its place in the range:
      // first = 1 and count = 2 read entries 1 and 2.
      _KeySheetToOutline(&faces->key_sheet[face], &context->outlines[face]);
    }
  }
  for (int32_t face = first; face < first + count; ++face) report_landmarks(*context, face);

  // The three empty records are the translated images, filled further down, before the phases read
  // them.
  Pipeline pipeline{*context, *destination, {}, {}, {}, progress, user};
  if (progress) {
    // The opening report is made directly with 4, so the first one from Pipeline::report carries
    // 8. A non-zero answer here ends the call before any feature runs, though the copy and the
    // merges are already done.
    if (const int32_t answer = progress(kProgressStep, 0, user); answer != 0) {
      qnvJPrintf("Error: %s=%d!!!\n", "QNV_Process", answer);
      return answer;
    }
    pipeline.progress_value = kProgressStep;
  }
  qnvJPrintf("Process all features...\n");
  const uint32_t mode = context->mode;
  if (count == 0 && (mode & kModeVideo) && !(mode & kModeSharedSkin)) {
    soften_no_faces(pipeline, *source);
  }
  _ConvertImgForSkin(&pipeline.skin_source, source);
  _ConvertImgForSkin(&pipeline.skin_destination, destination);
  _ConvertImgForMakeup(&pipeline.makeup_image, destination);
  // The short circuit keeps a stopped phase from being followed by the next. The last phase's
  // answer can be dropped because `stopped` already holds the callback's value.
  if (skin_phase(pipeline, first, count) && makeup_phase(pipeline, first, count)) {
    reshape_phase(pipeline, first, count);
  }
  return pipeline.stopped;
}

}  // namespace quarnel
