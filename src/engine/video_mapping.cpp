/*
 * Works out where a point of the last video frame lands in a still image turned by a quarter turn,
 * and pairs landmark slots for mirroring. make_video_mapping has to succeed first: it rounds the
 * angle, cuts the still's sides to the turned frame's shape and stores the scale, and
 * VideoMapping::map then only reads these values. The turned offsets are stored but not added by
 * map, and mirror_slot needs no mapping.
 */
#include "engine/video_mapping.h"

#include <cstdlib>

#include "base/numeric.h"
#include "quarnel/engine.h"

namespace quarnel {

Point VideoMapping::map(Point point) const {
  // Points turn about the frame's centre and land about the still's. For a 640x480 frame turned
  // with sine 1 into 960x1280 the scale is 2, so (420, 240) is 100 right of centre and lands at
  // (480, 840).
  const int from_x = point.x - previous_width / 2;
  const int from_y = point.y - previous_height / 2;
  const float x = scale * static_cast<float>(from_x);
  const float y = scale * static_cast<float>(from_y);
  return {width / 2 + to_int(x * cosine - y * sine), height / 2 + to_int(y * cosine + x * sine)};
}

int32_t make_video_mapping(int32_t previous_width, int32_t previous_height, int32_t offset_x,
                           int32_t offset_y, int32_t degrees, int32_t width, int32_t height,
                           bool print_offsets, VideoMapping& mapping) {
  mapping = {};
  // The angle is rounded to a quarter turn: 44 gives none, 45 the first, 314 the last and 315 none
  // again. A negative angle counts as no turn.
  if (degrees <= 44 || degrees > 314) {
    mapping.cosine = 1, mapping.sine = 0;
  } else if (degrees <= 134) {
    mapping.cosine = 0, mapping.sine = 1;
  } else if (degrees <= 224) {
    mapping.cosine = -1, mapping.sine = 0;
  } else {
    mapping.cosine = 0, mapping.sine = -1;
  }
  const int32_t cosine = mapping.cosine, sine = mapping.sine;
  // One of cosine and sine is 0, so this keeps or swaps the two sides, and abs drops the sign of
  // the turn.
  const int32_t rolled_width = std::abs(previous_width * cosine - previous_height * sine);
  const int32_t rolled_height = std::abs(previous_height * cosine + previous_width * sine);
  mapping.offset_x = std::abs(offset_x * cosine - offset_y * sine);
  mapping.offset_y = std::abs(offset_x * sine + offset_y * cosine);
  qnvJPrintf("lRollW = %d, lRollH=%d\n", rolled_width, rolled_height);
  if (print_offsets) {
    qnvJPrintf("lOffsetX=%d, lOffsetY=%d, lRollOffsetX=%d, lRollOffsetY=%d\n", offset_x, offset_y,
               mapping.offset_x, mapping.offset_y);
  }
  if (rolled_width == 0 || rolled_height == 0) return kErrUnknown;
  // Products of sides stay below 2^31 for sides below 46,341; wider ones compare in 64 bits.
  if (int64_t{width} * rolled_height > int64_t{height} * rolled_width) {
    // The side that is too long is cut. For an unturned 640x480 frame, a 1920x1080 still becomes
    // 1440x1080.
    width = static_cast<int32_t>(int64_t{height} * rolled_width / rolled_height);
  } else {
    height = static_cast<int32_t>(int64_t{width} * rolled_height / rolled_width);
  }
  qnvJPrintf("Tuned: lSrcW = %d, lSrcH=%d\n", width, height);
  // The division truncates, so this holds only when the cut side came out whole: 1001x1000 against
  // 640x480 gives height 750, and 480480 differs from 480000.
  if (int64_t{width} * rolled_height != int64_t{height} * rolled_width) return kErrSizeMismatch;
  mapping.previous_width = previous_width;
  mapping.previous_height = previous_height;
  mapping.width = width;
  mapping.height = height;
  mapping.scale = static_cast<float>(width) / static_cast<float>(rolled_width);
  return kOk;
}

int32_t mirror_slot(int32_t slot) {
  struct Run {
    int32_t first, last, partner_of_first;
  };
  // Each run pairs first + k with partner_of_first - k.
  constexpr Run kRuns[] = {{0, 8, 18},   {19, 24, 34}, {25, 28, 38}, {39, 45, 57}, {46, 50, 62},
                           {63, 68, 74}, {75, 77, 81}, {82, 83, 86}, {87, 88, 91}, {92, 92, 94}};
  // Each run is searched from both ends, so the mapping is its own inverse: slot 20 gives 34 - 1 =
  // 33, and 33 gives 19 + 1 = 20.
  for (const Run& run : kRuns) {
    const int32_t last_partner = run.partner_of_first - (run.last - run.first);
    if (slot >= run.first && slot <= run.last) return run.partner_of_first - (slot - run.first);
    if (slot >= last_partner && slot <= run.partner_of_first) {
      return run.first + (run.partner_of_first - slot);
    }
  }
  // A slot in no run, such as 9 on the mirror line between 8 and 10, is its own partner.
  return slot;
}

}  // namespace quarnel
