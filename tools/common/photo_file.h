// Photo files for the tools; the library itself reads and writes none.
#pragma once

#include <string>

#include "common/photo.h"

namespace quarnel {

// A PNG, a PPM or else a JPEG, by the name's ending.
Photo read_photo(const std::string& path);
void write_png(const std::string& path, const Photo& photo);
// A JPEG of the photo at `quality` (1 to 100), decoded again.
Photo jpeg_round_trip(const Photo& photo, int quality);

}  // namespace quarnel
