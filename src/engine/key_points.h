// Key-point records: a face's landmarks by part, as the key sheet hands them out and takes them in.
#pragma once

#include "engine/context.h"

namespace quarnel {

// The parts of a key-point record, contour to inner lip.
inline constexpr int kKeyPointParts = 8;

// Which record a landmark kind gets: the point count of each part.
struct KeyPointLayout {
  int32_t counts[kKeyPointParts];
};

// The layout for the engine-mode word's landmark kind and lip bits; all zero for no landmarks.
KeyPointLayout key_point_layout(uint32_t mode);

// Gives the record one zeroed array for the layout's parts. False when out of memory; a layout
// without points leaves the record zero.
bool allocate_key_points(MemHandle memory, const KeyPointLayout& layout, KeyPointRecord& record);

// Fills the record's parts from an outline of 4, 16 or (any other count) 95 points. A part is
// written only when it was allocated with the count that the outline gives it.
void fill_key_points(const OutlineRecord& outline, KeyPointRecord& record);

}  // namespace quarnel
