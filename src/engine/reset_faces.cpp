// Faces carried from the last video frame into a still image of the same scene.
#include <algorithm>

#include "engine/reset.h"
#include "engine/video_mapping.h"

namespace quarnel {

// The mapping into the still builds one VideoMapping from the previous image's size and the
// context's angle and offset, then takes each face's rectangle and roll through the same turn and
// mirror, so the two stay in step. Results go to the caller's FaceList; the context is only read.
// The orientation switch takes exact values alone: 270 has a code, while 45, 360 or -90 gives 0,
// so a roll must be brought into 0 to 359 first.
int32_t orientation_of_roll(int32_t roll) {
  switch (roll) {
    case 0:
      return kOrientUpright;
    case 90:
      return kOrient90;
    case 180:
      return kOrient180;
    case 270:
      return kOrient270;
    default:
      return 0;
  }
}

// The still is turned by the quarter turn against the video, so a face's roll loses it; a mirror
// then reflects the roll about the mirror's axis.
int32_t turned_roll(int32_t roll, int32_t quarters, int32_t flipped, int32_t vertical) {
  // C++ remainders keep the sign, so 360 is added before the second one: -90 becomes 270.
  auto normal = [](int32_t degrees) { return ((degrees % 360) + 360) % 360; };
  int32_t turned = normal(roll - 90 * quarters);
  if (flipped) turned = normal(vertical ? 180 - turned : -turned);
  return turned;
}

int32_t map_faces_from_video(const EngineContext& context, const Offscreen& image,
                             FaceList& faces) {
  const int32_t start = qnvJGetCurrentTime();
  const Offscreen& previous = context.previous_image;
  qnvJPrintf("Detect image outline from trace points!\n");
  VideoMapping mapping;
  const int32_t result =
      make_video_mapping(previous.width, previous.height, context.offset_x, context.offset_y,
                         context.video_angle, image.width, image.height, true, mapping);
  // Nothing has been written to `faces` yet, so a failed mapping leaves the caller's list as it
  // was.
  if (result != kOk) return result;
  const int32_t quarters = mapping.sine == 1 ? 1 : mapping.cosine == -1 ? 2 : mapping.sine ? 3 : 0;
  const int32_t count = std::clamp(context.face_count, 0, kMaxFaces);
  faces.lFaceNum = count;
  for (int32_t face = 0; face < count; ++face) {
    const Rect& rect = context.rects[face];
    const Point a = mapping.map({rect.left, rect.top});
    const Point b = mapping.map({rect.right, rect.bottom});
    // A turn can swap which corner is left or top, so the sides are sorted again.
    Rect mapped = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (context.flipped && context.vertical) {
      mapped = {mapped.left, mapping.height - mapped.bottom, mapped.right,
                mapping.height - mapped.top};
    } else if (context.flipped) {
      mapped = {mapping.width - mapped.right, mapped.top, mapping.width - mapped.left,
                mapped.bottom};
    }
    // The offset comes after the mirror, which reflects within the mapping's own width and height:
    // at width 100, sides 10 and 30 become 70 and 90.
    faces.rects[face] = {mapped.left + mapping.offset_x, mapped.top + mapping.offset_y,
                         mapped.right + mapping.offset_x, mapped.bottom + mapping.offset_y};
    faces.roll[face] =
        turned_roll(context.rolls[face], quarters, context.flipped, context.vertical);
    faces.confidence[face] = context.confidences[face];
  }
  qnvJPrintf("Face detect OK! lFaceNum=%d, time=%dms\n", count, qnvJGetCurrentTime() - start);
  return kOk;
}

}  // namespace quarnel
