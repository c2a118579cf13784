// The few calls into sub-engines that the context's lifecycle and the parameter model make, kept
// in one place so that the rest of the engine reads as its own logic.
#pragma once

#include "engine/context.h"

namespace quarnel {

// The compiled-in tables that QNV_Create references when it is given none.
EngineInitParams builtin_tables();

// Each accepts an instance that was never created.
void release_tracker(EngineContext& context);
void release_frame_soften(void* instance);
void release_skin(void* instance);
void release_makeup(void* instance);
void release_descent(MemHandle memory, void** instance);

// Hands one face and its outline to a skin instance. The skin engine's result.
int32_t reset_skin_face(void* instance, const SkinImage& image, const Rect& rect, int32_t roll,
                        const OutlineRecord& outline);

// The version texts that QNV_Create prints, and the sub-engines' version records.
const char* detector_version_text();
const char* tracker_version_text();
const char* descent_version_text();
const char* skin_version_text();
const char* makeup_version_text();
Version reshape_version();
Version outline_version();
const Version* makeup_version();
const Version* skin_mask_version();
const Version* skin_engine_version();
const void* feature_base_version();

}  // namespace quarnel
