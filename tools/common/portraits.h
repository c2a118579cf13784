// The two public-domain portraits that scripts/setup unpacks, for tests and benchmarks.
#pragma once

#include <string>

#include "common/photo.h"

namespace quarnel {

// The landmarks are an average face laid over the eyes: right to a few pixels.
struct Portrait {
  Photo photo;
  FaceLabel face;
};

const Portrait& astronaut();     // 512 x 512.
const Portrait& grace_hopper();  // 512 x 600, with glasses and a cap.

// The astronaut enlarged so that her face is a third of the photo's width, in the middle.
Portrait framed_portrait(int width, int height);

// Counter-clockwise by 0 to 3 quarter turns.
Portrait turned(const Portrait& portrait, int quarters);

// The path of a file in the source tree.
std::string project_path(const std::string& relative);

}  // namespace quarnel
