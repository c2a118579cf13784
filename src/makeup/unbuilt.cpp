// Stands in for the makeup calls that are not built yet: they fail as unsupported and paint
// nothing.
#include "makeup/internal.h"

namespace quarnel {
extern "C" {

int32_t QFM_AutoEyeLineFix(MakeupEngine*, const Offscreen*) { return kErrUnsupportedFormat; }
int32_t qfmDeformMskByThreePts_BSplin(MemHandle, const AreaMask*, const Point*, const Point*,
                                      AreaMask*, int32_t, Rect*) {
  return kErrUnsupportedFormat;
}

}  // extern "C"
}  // namespace quarnel
