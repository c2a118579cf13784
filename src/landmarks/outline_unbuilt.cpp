// Stands in for the eye and mouth models until they are built: the creators give no model and the
// searches report a null one.
#include "quarnel/outline.h"

namespace quarnel {
extern "C" {

GvsEyeModel* gvs_create_eye(MemHandle, const uint8_t*) { return nullptr; }
GvsSingleEyeModel* gvs_create_lefteye(MemHandle, const uint8_t*) { return nullptr; }
GvsSingleEyeModel* gvs_create_righteye(MemHandle, const uint8_t*) { return nullptr; }
GvsMouthModel* gvs_create_mouth(MemHandle, const uint8_t*) { return nullptr; }

int32_t gvs_search_eye(GvsEyeModel*, MemHandle, const GvsImage*, int32_t, int32_t, int32_t, int32_t,
                       Point*, const GvsSearchPlan*, int32_t, int32_t) {
  return kGvsNullArgument;
}
int32_t gvs_search_lefteye(GvsSingleEyeModel*, MemHandle, const GvsImage*, int32_t, int32_t,
                           int32_t, int32_t, Point*, const GvsSearchPlan*, int32_t, int32_t) {
  return kGvsNullArgument;
}
int32_t gvs_search_righteye(GvsSingleEyeModel*, MemHandle, const GvsImage*, int32_t, int32_t,
                            int32_t, int32_t, Point*, const GvsSearchPlan*, int32_t, int32_t) {
  return kGvsNullArgument;
}
int32_t gvs_search_mouth(GvsMouthModel*, MemHandle, const GvsImage*, int32_t, int32_t, int32_t,
                         int32_t, Point*, const GvsSearchPlan*, int32_t, int32_t,
                         const GvsRotation*, const GvsCrop*) {
  return kGvsNullArgument;
}

void gvs_release_eye(GvsEyeModel**, MemHandle) {}
void gvs_release_lefteye(GvsSingleEyeModel**, MemHandle) {}
void gvs_release_righteye(GvsSingleEyeModel**, MemHandle) {}
void gvs_release_mouth(GvsMouthModel**, MemHandle) {}

}  // extern "C"
}  // namespace quarnel
