// Stands in for the skin engine's softening, shine removal and skin-colour family until they are
// built: every call fails as unsupported and changes no pixel.
#include "quarnel/skin.h"

namespace quarnel {
extern "C" {}  // extern "C"
}  // namespace quarnel
