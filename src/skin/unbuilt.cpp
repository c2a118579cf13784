// Stands in for mask detection until it is built.
#include "quarnel/skin.h"

namespace quarnel {
extern "C" {
int32_t QPL_SkinMaskDetect(SkinEngine*, void*, const SkinImage*, SkinMask*) {
  return kErrUnsupportedFormat;
}
}  // extern "C"
}  // namespace quarnel
