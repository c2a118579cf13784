// The reshaping phase's steps: each makes a reshaping instance for its transform, sets its two
// intensities, reshapes the face in place and releases the instance.
#include "engine/pipeline.h"
#include "quarnel/reshape.h"

namespace quarnel {
namespace {

// Runs one transform on one face; failures are logged under the feature's name.
void reshape(Pipeline& p, int32_t face, int32_t type, int32_t first, int32_t second,
             const char* name) {
  EngineContext& context = p.context;
  Offscreen image = p.destination;
  image.width &= ~1;
  OutlineRecord& outline = context.outlines[face];
  ReshapingFaceInfo info = {&context.rects[face], &context.orientations[face], 1, outline.points,
                            outline.count};
  int32_t intensities[2] = {first, second};
  void* handle = nullptr;
  const int32_t mode = (context.mode & kModeVideo) ? kReshapeVideo : kReshapeStill;
  log_failure(name, OZM_Init(context.memory, type, mode, &handle));
  log_failure(name, OZM_SetIntensity(handle, intensities));
  log_failure(name, OZM_Transform(handle, &image, &info, &image));
  OZM_UnInit(handle);
}

}  // namespace

void step_nose_highlight(Pipeline& p, int32_t face) {
  reshape(p, face, kReshapeNoseHighlight, p.params().nose_highlight.level, 0, "eNoseHighlight");
}

void step_smile_define(Pipeline& p, int32_t face) {
  reshape(p, face, kReshapeSmileDefine, p.params().smile_define.level, 0, "eSmileDefine");
}

void step_cheek_lift(Pipeline& p, int32_t face) {
  reshape(p, face, kReshapeCheekLift, p.params().cheek_lift.level, 0, "eCheekLift");
}

// With slender face enabled too, one pass does both, and both steps are logged here.
void step_eye_enlargement(Pipeline& p, int32_t face) {
  const ParamBlock& params = p.params();
  if (!p.enabled(params.eye_enlargement.status, face)) {
    qnvJPrintf("%2d----Face(%1d) EyeEnlargment Skip! \n", p.step_number++, face);
    return;
  }
  const bool slender = p.enabled(params.slender_face.status, face);
  const int32_t start = qnvJGetCurrentTime();
  if (slender) {
    reshape(p, face, kReshapeEyesAndSlender, params.slender_face.level,
            params.eye_enlargement.level, "eEyeEnlargment");
  } else {
    reshape(p, face, kReshapeEyeEnlargement, params.eye_enlargement.level, 0, "eEyeEnlargment");
  }
  const int32_t elapsed = qnvJGetCurrentTime() - start;
  qnvJPrintf("%d----Face(%1d) EyeEnlargment OK!\t\ttime= %-6dms\n", p.step_number++, face, elapsed);
  if (slender) {
    qnvJPrintf("%d----Face(%1d) SlenderFace OK!\t\ttime= %-6dms\n", p.step_number++, face, elapsed);
  }
}

void step_slender_face(Pipeline& p, int32_t face) {
  const ParamBlock& params = p.params();
  const bool slender = p.enabled(params.slender_face.status, face);
  if (slender && p.enabled(params.eye_enlargement.status, face)) return;  // Done with the eyes.
  if (!slender) {
    qnvJPrintf("%2d----Face(%1d) SlenderFace Skip! \n", p.step_number++, face);
    return;
  }
  const int32_t start = qnvJGetCurrentTime();
  reshape(p, face, kReshapeSlenderFace, params.slender_face.level, 0, "eSlenderFace");
  qnvJPrintf("%d----Face(%1d) SlenderFace OK!\t\ttime= %-6dms\n", p.step_number++, face,
             qnvJGetCurrentTime() - start);
}

}  // namespace quarnel
