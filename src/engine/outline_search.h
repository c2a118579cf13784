// The outline search's state between QNV_KeySheetToServer and QNV_OutlineByKeySheet.
#pragma once

#include "engine/context.h"

namespace quarnel {

// Frees the work image and the search buffer; the rest stays for the next preparation.
void release_outline_search(EngineContext& context);

}  // namespace quarnel
