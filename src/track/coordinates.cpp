// Detection pixels to frame pixels and back, for the four preparation modes, and the track-table
// upkeep that works in frame pixels.
#include <algorithm>

#include "base/containers/compact.h"
#include "track/candidates.h"

namespace quarnel {
namespace {

// The frame offset of the search image, and its Q10 factors both ways.
struct DetectionFrame {
  int32_t origin_x;
  int32_t origin_y;
  int32_t zoom_q10;
  int32_t unzoom_q10;
};

// Both conversions below go through here, so they agree on which part of the frame is shown and at
// what zoom. prepMode, fullSearch and the quadrant must still be those the search image was built
// with, or the result refers to another region.
DetectionFrame detection_frame(const TrackerEngine& engine) {
  switch (engine.prepMode) {
    case kPrepMidScale:
      return {engine.midOriginX, engine.midOriginY, engine.midZoomQ10, engine.midUnzoomQ10};
    case kPrepFineCrop:
      return {engine.fineOriginX, engine.fineOriginY, engine.fineZoomQ10, engine.fineUnzoomQ10};
    case kPrepQuadrant: {
      // Bit 1 of the quadrant picks the right half, bit 0 the lower half.
      const int32_t quadrant = engine.fullSearch ? engine.detectQuadrant : engine.trackQuadrant;
      // The far halves start at the rounded-up middle: in a frame 641 wide, quadrants 2 and 3
      // start at column 321.
      return {quadrant & 2 ? (engine.width + 1) >> 1 : 0,
              quadrant & 1 ? (engine.height + 1) >> 1 : 0, engine.fineZoomQ10,
              engine.fineUnzoomQ10};
    }
    default:
      return {0, 0, engine.zoomQ10, engine.unzoomQ10};
  }
}

}  // namespace

extern "C" {

void TransformDetectionCoordinatestoImageCoordinates(int32_t x, int32_t y, int32_t side,
                                                     const TrackerEngine* engine, int32_t* image_x,
                                                     int32_t* image_y, int32_t* image_side) {
  // The origins are in frame pixels, so they are added after the zoom; a side is a length and gets
  // no origin.
  const DetectionFrame frame = detection_frame(*engine);
  *image_x = frame.origin_x + scale_q10(x, frame.zoom_q10);
  *image_y = frame.origin_y + scale_q10(y, frame.zoom_q10);
  *image_side = scale_q10(side, frame.zoom_q10);
}

void TransformImageCoordinatestoDetectionCoordinates(int32_t x, int32_t y, int32_t side,
                                                     const TrackerEngine* engine, int32_t* detect_x,
                                                     int32_t* detect_y, int32_t* detect_side) {
  // The origin comes off first, while the value is still in frame pixels; scaling first would
  // subtract it in the wrong unit.
  const DetectionFrame frame = detection_frame(*engine);
  *detect_x = scale_q10(x - frame.origin_x, frame.unzoom_q10);
  *detect_y = scale_q10(y - frame.origin_y, frame.unzoom_q10);
  *detect_side = scale_q10(side, frame.unzoom_q10);
}

// Returns 0 when a live track other than `skip` covers more than a third of the candidate, else 1.
// The candidate comes in pixels of the whole-frame search image and is brought to frame pixels,
// where the tracks are. The share is taken of the candidate's own area, so a large candidate
// around a small track can still pass.
int32_t IsFreeOfTrackOverlap(const Rect* search_rect, const TrackBlock* tracks, int32_t skip,
                             const TrackerEngine* engine) {
  const int32_t zoom = engine->zoomQ10;
  const int32_t left = scale_q10(search_rect->left, zoom);
  const int32_t top = scale_q10(search_rect->top, zoom);
  const int32_t right = scale_q10(search_rect->right, zoom);
  const int32_t bottom = scale_q10(search_rect->bottom, zoom);
  const int64_t own_area = int64_t{right - left + 1} * (bottom - top + 1);
  for (int32_t i = 0; i < engine->maxFaceNum; ++i) {
    if (i == skip || tracks->trackState[i] == kTrackFree) continue;
    const Rect& other = tracks->measuredRect[i];
    const int32_t shared_left = std::max(left, other.left);
    const int32_t shared_right = std::min(right, other.right);
    const int32_t shared_top = std::max(top, other.top);
    const int32_t shared_bottom = std::min(bottom, other.bottom);
    if (shared_left > shared_right || shared_bottom < shared_top) continue;
    const int64_t shared =
        int64_t{shared_right - shared_left + 1} * (shared_bottom - shared_top + 1);
    // A 30 x 30 candidate has an own_area of 900: 300 shared pixels still pass, 301 do not.
    if (own_area < 3 * shared) return 0;
  }
  return 1;
}

// Closes the gaps that free slots leave, so that live tracks fill the first trackCount slots;
// frame_word reads those slots without looking at trackState.
void CompactTracks(TrackBlock* tracks, const TrackerEngine* engine) {
  TrackBlock& block = *tracks;
  const auto kept = [&](int32_t slot) { return block.trackState[slot] != kTrackFree; };
  block.trackCount = compact_slots(engine->maxFaceNum, kept, [&](int32_t from, int32_t to) {
    // A new per-track array has to be added here, or its values stay behind in the old slot.
    // slotUsed and trackHist are not moved; histSlot travels with the track instead.
    copy_slot(from, to, block.trackState, block.measuredRect, block.smoothedSize, block.sizeTrend,
              block.centreX, block.centreXTrend, block.centreY, block.centreYTrend, block.history,
              block.trackAge, block.outputRect, block.trackPose, block.colourHold, block.outputOn,
              block.histSlot, block.trackDark, block.trackLogLevel, block.trackScore);
    clear_slot(from, block.trackDark, block.histSlot, block.outputOn, block.colourHold,
               block.trackAge);
    block.trackState[from] = kTrackFree;
  });
}

}  // extern "C"
}  // namespace quarnel
