// Carrying faces and landmarks from the last video frame into a still image of the same scene,
// taken turned by a quarter turn, at another size, shifted and perhaps mirrored.
#pragma once

#include "quarnel/types.h"

namespace quarnel {

struct VideoMapping {
  int32_t cosine = 1;  // Of the quarter turn.
  int32_t sine = 0;
  int32_t previous_width = 0;
  int32_t previous_height = 0;
  int32_t width = 0;  // The still image's sides, cut to the video frame's shape.
  int32_t height = 0;
  int32_t offset_x = 0;  // The turned offset of the still image.
  int32_t offset_y = 0;
  float scale = 1;

  // A video point in still-image pixels, before the offset and any mirroring.
  Point map(Point point) const;
};

// Fills the mapping from the video frame's size, the image offset and the angle between the two
// images (degrees), and the still image's size. kOk, kErrUnknown when a turned side is 0, or
// kErrSizeMismatch when the two shapes do not match. With `print_offsets` the offsets are logged
// as well.
[[nodiscard]] int32_t make_video_mapping(int32_t previous_width, int32_t previous_height,
                                         int32_t offset_x, int32_t offset_y, int32_t degrees,
                                         int32_t width, int32_t height, bool print_offsets,
                                         VideoMapping& mapping);

// The partner of a slot of the 95-point layout in the mirror image.
int32_t mirror_slot(int32_t slot);

}  // namespace quarnel
