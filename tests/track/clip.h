// A tracker over a frame of one layout, for the tests that run whole frames through it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/frame.h"
#include "common/portraits.h"
#include "quarnel/track.h"

namespace quarnel {

class Tracker {
 public:
  Tracker(const Offscreen& image, int32_t max_faces = 4, int32_t scale = 16,
          int32_t priority = kTrackerPriorityVideo, MemHandle memory = nullptr)
      : memory_(memory) {
    status_ = QFT_InitialFaceEngine(memory, &image, &result_, &handle_, priority, scale, max_faces);
  }
  ~Tracker() { QFT_UninitialFaceEngine(memory_, &handle_, &result_); }
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  int32_t status() const { return status_; }
  FaceTracker* handle() const { return handle_; }
  TrackerResult& result() { return result_; }

  int32_t track(const Offscreen& image, TrackerEarlyResultCallback early = nullptr,
                void* early_user = nullptr, TrackerAbortCallback abort = nullptr,
                void* abort_user = nullptr) {
    return QFT_FaceFeatureDetect(memory_, handle_, &image, &result_, kTrackerPriorityVideo, early,
                                 early_user, abort, abort_user);
  }

 private:
  MemHandle memory_;
  FaceTracker* handle_ = nullptr;
  TrackerResult result_{};
  int32_t status_ = -1;
};

// Whether a reported square is on the face: its centre within 0.3 of the face's side, its side
// within a factor 2.
inline bool on_face(const Rect& r, const FaceLabel& face) {
  const double side = r.right + 1 - r.left;
  const double cx = (r.left + r.right) / 2.0;
  const double cy = (r.top + r.bottom) / 2.0;
  return std::hypot(cx - face.centre.x, cy - face.centre.y) <= 0.3 * face.side &&
         side <= 2 * face.side && 2 * side >= face.side;
}

inline bool reports_face(const TrackerResult& result, const FaceLabel& face) {
  for (int32_t i = 0; i < result.count; ++i) {
    if (on_face(result.rects[i], face)) return true;
  }
  return false;
}

}  // namespace quarnel
