// The still-image path: a tracker made for video finds the faces of one picture. The picture is
// zoomed into an I420 image of twice the search size, and the per-frame driver runs on it once per
// orientation and search mode, without carrying tracks from one pass to the next.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/buffer.h"
#include "base/resize/zoom.h"
#include "track/prep/builders.h"
#include "track/prep/search_set.h"
#include "track/steps.h"

namespace quarnel {
namespace {

constexpr int32_t kPasses = 7;           // Whole frame, mid-scale, fine crop, four quadrants.
constexpr int32_t kMinSearchSide = 160;  // A search image this wide or high at least.

// What the call overrides, to put back.
struct SavedGeometry {
  uint32_t format;
  int32_t width, height;
  int32_t input_width, input_height, input_step;
  uint8_t* input_data;
  SearchGeometry steps;
  Rect process1, process2;
  int32_t orient_priority;
};

SavedGeometry save(const TrackerEngine& e) {
  const QfImage& in = *e.inputHeader;
  return {e.format,       e.width,        e.height,        in.width,
          in.height,      in.widthStep,   in.imageData,    search_geometry(e),
          e.processRect1, e.processRect2, e.orientPriority};
}

void override_geometry(TrackerEngine& e, int32_t width, int32_t height, int32_t search_width,
                       int32_t search_height) {
  e.format = kFormatI420;
  e.width = width;
  e.height = height;
  e.inputHeader->width = width;
  e.inputHeader->height = height;
  e.inputHeader->widthStep = width;
  // The internal image is twice the search size: the whole frame at 2:1, the fine crop 1:1 and the
  // mid-scale region at 1.5:1, both centred.
  constexpr int32_t kMidZoom = 1536;
  set_search_geometry(
      e, {2048, 512, 1024, 1024, kMidZoom, 682, (width - search_width + 1) >> 1,
          (height - search_height + 1) >> 1, (width - zoom_q10(search_width, kMidZoom) + 1) >> 1,
          (height - zoom_q10(search_height, kMidZoom) + 1) >> 1});
}

void restore(TrackerEngine& e, TrackBlock& t, const SavedGeometry& s) {
  drop_all_tracks(t, e.maxFaceNum);
  e.orientPriority = s.orient_priority;
  e.nextFullMode = kPrepQuadrant;
  e.logLevel = e.logCycle = e.stillMode = e.frameCounter = e.halfToggle = e.cancelled = 0;
  e.detectQuadrant = e.trackQuadrant = -1;
  e.format = s.format;
  e.width = s.width;
  e.height = s.height;
  e.inputHeader->width = s.input_width;
  e.inputHeader->height = s.input_height;
  e.inputHeader->widthStep = s.input_step;
  e.inputHeader->imageData = s.input_data;
  set_search_geometry(e, s.steps);
  e.processRect1 = s.process1;
  e.processRect2 = s.process2;
  e.orientIndex = orient_index_of(e.orientPriority);
}

bool readable(const TrackerImage& image, uint32_t format) {
  if (bytes_per_pixel(format) == 0) return false;
  if (!planar_format(format)) return image.pitch1OrData.data != nullptr;
  return image.plane0 && image.plane1 && (!two_chroma_planes(format) || image.plane2);
}

struct Collected {
  Rect* rects;
  int32_t* confidence;
  int32_t count;
  int32_t orient_code;
};

bool strictly_inside(const Rect& r, int32_t x, int32_t y) {
  return x > r.left && x < r.right && y > r.top && y < r.bottom;
}

// Appends the pass's faces that no collected face holds; true when the list is full.
bool collect(Collected& c, const TrackerResult& result, int32_t capacity) {
  for (int32_t f = 0; f < result.count && c.count < capacity; ++f) {
    const Rect& r = result.rects[f];
    const int32_t cx = (r.left + r.right + 1) >> 1;
    const int32_t cy = (r.top + r.bottom + 1) >> 1;
    bool known = false;
    for (int32_t k = 0; k < c.count && !known; ++k) known = strictly_inside(c.rects[k], cx, cy);
    if (known) continue;
    c.rects[c.count] = r;
    c.confidence[c.count] = result.confidence[f];
    ++c.count;
  }
  if (result.count > 0) c.orient_code = result.orientCode;
  return c.count >= capacity;
}

}  // namespace

extern "C" {

int32_t ZoomInput2Yuv420(TrackerImage* internal, int32_t width, int32_t height, int32_t pitch,
                         const TrackerImage* image, const TrackerImageInfo* info,
                         int32_t* used_width, int32_t* used_height) {
  int32_t factor = 0;
  if (height < width) {
    factor = (info->width << 10) / width;
    *used_height = zoom_q10(height - 1, factor) >= info->height
                       ? (width * info->height) / info->width
                       : height;
    *used_width = width;
  } else {
    factor = (info->height << 10) / height;
    *used_width =
        info->width < zoom_q10(width - 1, factor) ? (height * info->width) / info->height : width;
    *used_height = height;
  }
  // Only pixels whose samples lie inside the image are written; the planes start cleared.
  const int32_t zoom_width = fitting_extent(0, factor, *used_width, info->width);
  const int32_t zoom_height = fitting_extent(0, factor, *used_height, info->height);
  if (zoom_width > 0 && zoom_height > 0) {
    const ColourTarget to{internal->plane0, internal->plane1, internal->plane2, pitch, pitch / 2};
    // The caller has checked that the format has zoomers.
    static_cast<void>(
        zoom_colour_planes(to, *image, info->format, factor, zoom_width, zoom_height));
  }
  return factor;
}

int32_t QMFPQF_StillImageFaceDetection(MemHandle memory, FaceTracker* tracker,
                                       const TrackerImage* image, TrackerResult* result,
                                       const TrackerImageInfo* info,
                                       TrackerEarlyResultCallback early_result,
                                       void* early_result_user, TrackerAbortCallback abort,
                                       void* abort_user) {
  if (result) result->count = 0;
  if (!tracker || !tracker->engine || !image || !result || !info) return kResultInvalidParam;
  TrackerEngine& e = *tracker->engine;
  TrackBlock& t = *tracker->trackBlock;
  const int32_t s = e.graySearch->width;
  const int32_t h = e.graySearch->height;
  if ((s < kMinSearchSide && h < kMinSearchSide) || e.maxFaceNum == 0 || e.scale > kLargestScale ||
      info->width <= 0 || info->height <= 0 || !readable(*image, info->format)) {
    return kResultInvalidParam;
  }
  drop_all_tracks(t, e.maxFaceNum);
  const int32_t capacity = e.maxFaceNum;
  const int32_t width = 2 * s;
  const int32_t height = 2 * h;
  // Freed in the reverse order: the planes, the descriptor, then the face list.
  const auto rects = Buffer<Rect>::allocate(memory, capacity);
  const auto confidence = Buffer<int32_t>::allocate(memory, capacity);
  const auto descriptor = Owned<TrackerImage>::create(memory);
  const auto luma = Buffer<uint8_t>::zeroed(memory, int64_t{width} * height);
  const auto chroma_u = Buffer<uint8_t>::zeroed(memory, int64_t{s} * h);
  const auto chroma_v = Buffer<uint8_t>::zeroed(memory, int64_t{s} * h);
  if (!rects || !confidence || !descriptor || !luma || !chroma_u || !chroma_v) {
    return kResultOutOfMemory;
  }
  Collected found{rects.data(), confidence.data(), 0, 1};
  TrackerImage& internal = *descriptor;
  internal = {width, height, kFormatI420, width,           {s},
              s,     0,      luma.data(), chroma_u.data(), chroma_v.data()};

  const SavedGeometry saved = save(e);
  e.stillMode = 1;
  e.cancelled = 0;
  e.orientPriority = kTrackerPriorityHint;
  override_geometry(e, width, height, s, h);
  int32_t used_width = 0;
  int32_t used_height = 0;
  const int32_t factor =
      ZoomInput2Yuv420(&internal, width, height, width, image, info, &used_width, &used_height);
  e.processRect1 = e.processRect2 = {0, 0, used_width - 1, used_height - 1};

  // The priorities from the half turn on search all four orientations.
  const int32_t orientations = saved.orient_priority >= kPriority180 ? kOrientCount : 3;
  bool full = false;
  bool cancelled = false;
  bool starved = false;
  for (int32_t orientation = 1; orientation <= orientations && !full && !cancelled && !starved;
       ++orientation) {
    for (int32_t k = 0; k < kPasses && !full; ++k) {
      e.prepMode = std::min(k, static_cast<int32_t>(kPrepQuadrant));
      if (k >= kPrepQuadrant) e.detectQuadrant = k - kPrepQuadrant;
      e.frameCounter = 0;
      // A pass that ran out of memory searched only part of the image: its faces, and the
      // verdict that there are none, cannot be trusted.
      starved =
          QMFPQF_FaceFeatureDetect(memory, tracker, &internal, result, orientation, early_result,
                                   early_result_user, abort, abort_user) == kResultOutOfMemory;
      full = collect(found, *result, capacity);
      drop_all_tracks(t, e.maxFaceNum);
      if (starved) break;
      if (e.cancelled) {
        cancelled = true;
        break;
      }
    }
    if (found.count > 0) break;
  }
  if (starved) {
    result->count = 0;
  } else if (!cancelled) {
    result->count = found.count;
    result->orientCode = found.orient_code;
    for (int32_t f = 0; f < found.count; ++f) {
      const Rect& r = found.rects[f];
      result->rects[f] = {(r.left * factor) >> 10, (r.top * factor) >> 10, (r.right * factor) >> 10,
                          (r.bottom * factor) >> 10};
      result->confidence[f] = found.confidence[f];
    }
  }
  restore(e, t, saved);
  return starved ? kResultOutOfMemory : kOk;
}

}  // extern "C"
}  // namespace quarnel
