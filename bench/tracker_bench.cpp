// The tracker on a 640 x 480 NV21 frame with a face: a tracked frame (the local search around the
// track) and a full search (every frame searched anew), as the engine's video mode makes them.
#include <cstdint>
#include <random>

#include "common/frame.h"
#include "measure.h"
#include "quarnel/track.h"

namespace quarnel {
namespace {

// A frame with no face: skin-coloured noise, which the prefilter and the cascades must work
// through.
Photo noise_photo() {
  Photo photo(640, 480);
  std::mt19937 random(7);
  for (uint32_t& pixel : photo.argb) {
    const int v = static_cast<int>(random() % 96);
    pixel = argb_of(120 + v, 80 + v, 60 + v);
  }
  return photo;
}

void run(benchmark::State& state, int32_t tracking_frames, bool face = true) {
  const Frame frame(face ? framed_portrait(640, 480).photo : noise_photo(), Layout::kNv21);
  const Offscreen image = frame.host();
  TrackerResult result{};
  FaceTracker* tracker = nullptr;
  QFT_InitialFaceEngine(nullptr, &image, &result, &tracker, kTrackerPriorityVideo, 16, 32);
  QFT_SetTrackingFrameNumber(tracker, tracking_frames);
  auto track = [&] {
    QFT_FaceFeatureDetect(nullptr, tracker, &image, &result, kTrackerPriorityVideo, nullptr,
                          nullptr, nullptr, nullptr);
  };
  for (int warm = 0; warm < 3; ++warm) track();
  measure(state, track);
  state.counters["faces"] = result.count;
  QFT_UninitialFaceEngine(nullptr, &tracker, &result);
}

// Tracks are kept between full searches for longer than the measurement lasts.
void TrackerTrackedFrame(benchmark::State& state) { run(state, 1000); }
// With no frames between full searches, every frame searches the whole frame.
void TrackerFullSearch(benchmark::State& state) { run(state, 0); }
void TrackerFullSearchNoFace(benchmark::State& state) { run(state, 0, false); }

}  // namespace

QUARNEL_BENCHMARK(TrackerTrackedFrame);
QUARNEL_BENCHMARK(TrackerFullSearch);
QUARNEL_BENCHMARK(TrackerFullSearchNoFace);

}  // namespace quarnel
