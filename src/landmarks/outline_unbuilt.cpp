// Stands in for the mouth model until it is built: the creator gives no model and the
// search reports a null one.
#include "quarnel/outline.h"

namespace quarnel {
extern "C" {

GvsMouthModel* gvs_create_mouth(MemHandle, const uint8_t*) { return nullptr; }

int32_t gvs_search_mouth(GvsMouthModel*, MemHandle, const GvsImage*, int32_t, int32_t, int32_t,
                         int32_t, Point*, const GvsSearchPlan*, int32_t, int32_t,
                         const GvsRotation*, const GvsCrop*) {
  return kGvsNullArgument;
}

void gvs_release_mouth(GvsMouthModel**, MemHandle) {}

}  // extern "C"
}  // namespace quarnel
