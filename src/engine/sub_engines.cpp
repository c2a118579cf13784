// The engine's calls into its sub-engines for lifecycle, versions and tables.
#include "engine/sub_engines.h"

namespace quarnel {

EngineInitParams builtin_tables() { return {}; }

void release_tracker(EngineContext& context) {
  context.tracker = nullptr;
  context.tracker_result = {};
}

void release_frame_soften(void*) {}
void release_skin(void*) {}
void release_makeup(void*) {}
void release_descent(MemHandle, void** instance) { *instance = nullptr; }

int32_t reset_skin_face(void*, const SkinImage&, const Rect&, int32_t, const OutlineRecord&) {
  return kErrInvalidParam;
}

const char* detector_version_text() { return ""; }
const char* tracker_version_text() { return ""; }
const char* descent_version_text() { return ""; }
const char* skin_version_text() { return ""; }
const char* makeup_version_text() { return ""; }

Version reshape_version() { return {0, 0, 0, 0, "", "", ""}; }
Version outline_version() { return {0, 0, 0, 0, "", "", ""}; }

const Version* makeup_version() { return nullptr; }
const Version* skin_mask_version() { return nullptr; }
const Version* skin_engine_version() { return nullptr; }
const void* feature_base_version() { return nullptr; }

}  // namespace quarnel
