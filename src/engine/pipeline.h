// The state of one QNV_Process call, shared by its three phases and their steps.
#pragma once

#include "engine/context.h"
#include "engine/params.h"

namespace quarnel {

struct Pipeline {
  EngineContext& context;
  Offscreen destination;
  SkinImage skin_source;  // Translated for the face being processed.
  SkinImage skin_destination;
  Offscreen makeup_image;
  ProgressCallback progress;
  void* user;
  int32_t progress_value = 0;
  int32_t step_number = 1;
  int32_t stopped = 0;  // The progress callback's non-zero answer.

  // Reports 4 more, up to 100; false once the callback has stopped the call.
  bool report();
  bool enabled(const int8_t* statuses, int32_t face) const {
    return face >= 0 && face < kMaxFaces && statuses[face] == kStatusEnable;
  }
  const ParamBlock& params() const { return context.params; }
  SkinEngine* skin(int32_t face) const;
  MakeupEngine* makeup(int32_t face) const { return context.makeup[face]; }
};

// Whether one skin instance serves all faces.
inline bool shares_skin(uint32_t mode) {
  return (mode & kModeSharedSkin) || ((mode & kModeVideo) && (mode & kModeSkinExtractorMask));
}

// Pointers print as the 32-bit words they are on the target.
inline uint32_t word_of(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Logs a failed sub-engine call.
inline void log_failure(const char* name, int32_t result) {
  if (result != kOk) qnvJPrintf("Error: %s=%d!!!\n", name, result);
}

// The steps, in the table of features.
void step_deblemish(Pipeline& pipeline, int32_t face);
void step_depouch(Pipeline& pipeline, int32_t face);
void step_eye_bright(Pipeline& pipeline, int32_t face);
void step_teeth_white(Pipeline& pipeline, int32_t face);
void step_remove_shine(Pipeline& pipeline, int32_t face);
void step_soften_and_bright(Pipeline& pipeline, int32_t face);
void step_foundation(Pipeline& pipeline, int32_t face);
void step_skin_mend(Pipeline& pipeline, int32_t face);
void step_skin_tone(Pipeline& pipeline, int32_t face);
void step_eye_liner(Pipeline& pipeline, int32_t face);
void step_eye_shadow(Pipeline& pipeline, int32_t face);
void step_eye_lash(Pipeline& pipeline, int32_t face);
void step_blush(Pipeline& pipeline, int32_t face);
void step_lipstick(Pipeline& pipeline, int32_t face);
void step_lip_tattoos(Pipeline& pipeline, int32_t face);
void step_nose_highlight(Pipeline& pipeline, int32_t face);
void step_smile_define(Pipeline& pipeline, int32_t face);
void step_cheek_lift(Pipeline& pipeline, int32_t face);
void step_eye_enlargement(Pipeline& pipeline, int32_t face);
void step_slender_face(Pipeline& pipeline, int32_t face);

}  // namespace quarnel
