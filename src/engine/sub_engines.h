// The few calls into sub-engines that the context's lifecycle and the parameter model make, kept
// in one place so that the rest of the engine reads as its own logic.
#pragma once

#include "engine/context.h"

namespace quarnel {

// The compiled-in tables that QNV_Create references when it is given none.
EngineInitParams builtin_tables();

// The descent tracker's release, which refuses a null handle.
void release_descent(MemHandle memory, void** instance);

// The version texts that QNV_Create prints, and the sub-engines' version records.
const char* detector_version_text();
const char* tracker_version_text();
const char* descent_version_text();
const char* skin_version_text();
const char* makeup_version_text();
Version reshape_version();

}  // namespace quarnel
