// The descent search's 27 landmarks of one or two faces, placed into their slots of the faces'
// 95-point outline records and clamped to the image. The other 68 slots stay zero.
#include <algorithm>
#include <cstring>

#include "base/landmark_slots.h"
#include "engine/context.h"
#include "engine/video_mapping.h"
#include "quarnel/descent.h"

namespace quarnel {

// The carried-over landmarks of the last still-from-video search, faces 0 and 1.
OutlineRecord g_psOutlineBack_nv3[kMaxFaces];

namespace {

// Sizes the stack arrays for boxes, codes and found landmarks, so a larger count is refused before
// any of them is written.
constexpr int kMaxSearchedFaces = 2;

// A point counts when both of its coordinates are nonzero, so (0, 40) alone leaves the set empty.
bool has_a_point(const Point* points, int count) {
  return std::any_of(points, points + count, [](Point p) { return p.x != 0 && p.y != 0; });
}

// A coordinate of 0 or less is 0; one at or past the limit is limit - 1, or 0 below a limit of 2.
int32_t clamp_coordinate(int32_t value, int32_t limit) {
  if (value <= 0) return 0;
  if (value >= limit) return limit > 1 ? limit - 1 : 0;
  return value;
}

// The video frame's landmarks of one face, carried into the still image and refined there.
void refine_from_video(MemHandle memory, SdmHandle* handle, const SdmImage& image,
                       const VideoMapping& mapping, int32_t flipped, int32_t vertical,
                       int32_t* rect, int32_t* orientation, const Point* video_points, int face,
                       Point* found) {
  // The order is map, mirror, then offset. With a mapping width of 600 and an offset_x of 20, a
  // point mapped to x = 100 mirrors to 500 and ends at 520.
  Point mapped[kLandmarkCount];
  for (int slot = 0; slot < kLandmarkCount; ++slot) {
    mapped[slot] = mapping.map(video_points[slot]);
    if (!flipped) continue;
    if (vertical) {
      mapped[slot].y = mapping.height - mapped[slot].y;
    } else {
      mapped[slot].x = mapping.width - mapped[slot].x;
    }
  }
  // The backup is a global outside the context: it outlives the call, and QNV_DrawFeaturePoints
  // draws it.
  OutlineRecord& backup = g_psOutlineBack_nv3[face];
  for (int slot = 0; slot < kLandmarkCount; ++slot) {
    // Mirroring also changes which slot a landmark belongs to. This needs a second pass, because
    // mirror_slot can name a slot that the first loop has not yet mapped.
    const Point point = mapped[flipped ? mirror_slot(slot) : slot];
    backup.points[slot] = {point.x + mapping.offset_x, point.y + mapping.offset_y};
  }
  backup.count = kLandmarkCount;
  for (int point = 0; point < kSdmPointCount; ++point) {
    found[point] = backup.points[kDescentSlots[point]];
  }
  // With nothing to start from the refinement is skipped, and the face ends with all its landmarks
  // at zero.
  if (!has_a_point(found, kSdmPointCount)) {
    std::fill_n(found, kSdmPointCount, Point{0, 0});
    return;
  }
  // `found` is input and output: the carried-over points are the starting shape, and they stand as
  // the result if the search fails. The list holds one face, so `rect` and `orientation` point at
  // that face's own entries.
  const SdmFaces one{rect, 1, orientation};
  sdm_search(memory, handle, &image, &one, kSdmModeRefine, found);
}

}  // namespace

// `outlines` is read as well as written: for a still image with a previous frame, its points must
// arrive holding that frame's landmarks. `*descent` is made when null, kept after a video call for
// the next frame, and released at the end of a still search. The unnamed pointer is ignored.
int32_t _DetectOutlineBySDM(MemHandle memory, const Offscreen* previous, const Offscreen* image,
                            const Rect* rects, const int32_t* orientations, int32_t count,
                            void** descent, OutlineEntry* outlines, const uint8_t*, int32_t video,
                            int32_t flipped, int32_t vertical, int32_t degrees, int32_t offset_x,
                            int32_t offset_y) {
  if (!image || !rects || !orientations || !outlines || !descent || count < 1 ||
      count > kMaxSearchedFaces) {
    return kErrInvalidParam;
  }
  int32_t boxes[4 * kMaxSearchedFaces];
  int32_t codes[kMaxSearchedFaces];
  for (int face = 0; face < count; ++face) {
    // Every face is checked before the search handle is made or an outline is written, so these
    // errors leave the caller's data as it was.
    if (orientations[face] < kOrientUpright || orientations[face] > kOrient180) {
      return kErrBadOutlineOrient;
    }
    if (outlines[face].count != kLandmarkCount || !outlines[face].points) {
      return kErrBadOutlineCount;
    }
    const Rect& rect = rects[face];
    // The search takes left, top, width and height: a rect from (10, 20) to (110, 140) becomes 10,
    // 20, 100, 120.
    boxes[4 * face] = rect.left;
    boxes[4 * face + 1] = rect.top;
    boxes[4 * face + 2] = rect.width();
    boxes[4 * face + 3] = rect.height();
    codes[face] = orientations[face];
  }
  const SdmImage search_image{image->format, image->ppu8Plane[0], image->width, image->height,
                              image->pi32Pitch[0]};
  if (!*descent) *descent = sdm_create(memory);
  auto* handle = static_cast<SdmHandle*>(*descent);
  if (!handle) return kErrOutOfMemory;

  // A search that fails leaves its points as they were: they start at zero.
  Point found[kSdmPointCount * kMaxSearchedFaces] = {};
  const SdmFaces faces{boxes, count, codes};
  if (video) {
    sdm_search(memory, handle, &search_image, &faces, kSdmModeFollow, found);
  } else {
    // A previous image with a format and a size selects the carried-over landmarks. Without one,
    // the fresh search fills `found` and the refining search then starts from that result.
    if (previous && previous->format != 0 && previous->width != 0 && previous->height != 0) {
      qnvJPrintf("Detect image outline from trace points!\n");
      VideoMapping mapping;
      const int32_t result =
          make_video_mapping(previous->width, previous->height, offset_x, offset_y, degrees,
                             image->width, image->height, false, mapping);
      if (result != kOk) return result;
      for (int face = 0; face < count; ++face) {
        refine_from_video(memory, handle, search_image, mapping, flipped, vertical,
                          boxes + 4 * face, codes + face, outlines[face].points, face,
                          found + kSdmPointCount * face);
      }
    } else {
      qnvJPrintf("Detect image outline from image model!\n");
      sdm_search(memory, handle, &search_image, &faces, kSdmModeFresh, found);
      sdm_search(memory, handle, &search_image, &faces, kSdmModeRefine, found);
    }
    // The release gets the address of the local copy, so `*descent` must be cleared separately or
    // the next call would use a released handle.
    sdm_release(memory, &handle);
    *descent = nullptr;
  }

  // The outlines are overwritten only now, since refine_from_video still had to read the video
  // landmarks from them.
  for (int face = 0; face < count; ++face) {
    Point* points = outlines[face].points;
    std::fill_n(points, kLandmarkCount, Point{0, 0});
    for (int point = 0; point < kSdmPointCount; ++point) {
      points[kDescentSlots[point]] = found[kSdmPointCount * face + point];
    }
    for (int slot = 0; slot < kLandmarkCount; ++slot) {
      points[slot] = {clamp_coordinate(points[slot].x, image->width),
                      clamp_coordinate(points[slot].y, image->height)};
    }
  }
  // Search failures are not reported here: a face that was not found comes back as zeros with kOk.
  return kOk;
}

}  // namespace quarnel
