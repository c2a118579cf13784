// Why the video clips' faces are not acquired within ten frames: the clips of `evaluate video`,
// tracked with the integrated engine's settings, while the tracker's cascade calls and track
// checks are watched (the program is linked with --wrap around them).
//
// Each missed face falls in the first class that fits: no window of its size fits the whole-frame
// scan image; the skin mask shuts every such window; a pair of hits made a track that the check on
// the search image dropped; single hits in more than one orientation; single hits in one; no
// window passed the frontal cascade (with the deepest stage reached). Only the whole-frame full
// searches are watched: the other preparation modes scan faces smaller than the judged ones.
//
// inspect_video_misses CORPUS: the tables and one line a missed face on standard output.
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/frame.h"
#include "common/photo_file.h"
#include "common/still_detection.h"
#include "common/video_clips.h"
#include "quarnel/detect.h"
#include "quarnel/track.h"
#include "track/candidates.h"
#include "track/engine.h"
#include "track/steps.h"

namespace quarnel {
namespace {

constexpr int kDepthAll = 99;  // A window that passed every stage.
constexpr size_t kScenes = 60;

// What the whole-frame full searches of one frame showed of one face.
struct Seen {
  int windows = 0;       // Scan windows of the face's size over it.
  int labelled = 0;      // ... of them open to the scan (label 1).
  int depth = -1;        // The stage that rejected the deepest frontal window near the face.
  int hits = 0;          // Scan windows near the face that passed a cascade.
  int orientations = 0;  // Bits 1 << orientation of those hits.
  int best_score = 0;
  int dropped = 0;       // Tracks on the face that the check on the search image dropped.
  int turned_track = 0;  // After the frame a track elsewhere held the scan to a turned orientation.
};

struct Watch {
  TrackerEngine* engine = nullptr;
  std::vector<FaceLabel> faces;
  std::vector<Seen>* seen = nullptr;
  bool active() const { return engine && engine->fullSearch && engine->prepMode == 0; }
};
thread_local Watch watch;

bool rect_matches(const Rect& r, size_t& face) {
  for (size_t i = 0; i < watch.faces.size(); ++i) {
    if (box_matches(r, watch.faces[i])) {
      face = i;
      return true;
    }
  }
  return false;
}

// The frame square of a scan window at the engine's current scale.
Rect window_rect(const TrackerEngine& engine, int32_t code) {
  int32_t x = code & 0xFF, y = code >> 8;
  if (engine.bordered) x -= kHalfWindow, y -= kHalfWindow;
  const int32_t step_q10 = engine.scanStepQ10;
  const int32_t side = scale_q10(kWindowSide, step_q10);
  int32_t cx = 0, cy = 0, image_side = 0;
  TransformDetectionCoordinatestoImageCoordinates(scale_q10(x, step_q10) + side / 2,
                                                  scale_q10(y, step_q10) + side / 2, side, &engine,
                                                  &cx, &cy, &image_side);
  const int32_t left = cx - image_side / 2, top = cy - image_side / 2;
  return {left, top, left + image_side - 1, top + image_side - 1};
}

int pose_of(const TrackerEngine& engine, const SparseCascade* cascade) {
  for (int pose = 0; pose < kPoseCount; ++pose) {
    if (engine.cascades[cascade_index(pose)].get() == cascade) return pose;
  }
  return kPoseFrontal;
}

}  // namespace
}  // namespace quarnel

using namespace quarnel;

extern "C" {

int32_t __real_fpqf_runSparseClassifier(const SparseCascade*, const SparsePosition*, int32_t,
                                        int32_t*, int32_t);
void __real_CollectScanPositions(const TrackerEngine*, SparsePosition*, int32_t*,
                                 const uint16_t* const[12], int32_t, int32_t, int32_t, int32_t,
                                 int32_t, int32_t);
int32_t __real_TrackLocalSparseSearch(MemHandle, SparseCascade*, TrackBlock*, TrackerEngine*,
                                      int32_t, int32_t, int32_t, int32_t, int32_t);

int32_t __wrap_fpqf_runSparseClassifier(const SparseCascade* cascade,
                                        const SparsePosition* position, int32_t orientation,
                                        int32_t* score, int32_t first_stage) {
  const int32_t result =
      __real_fpqf_runSparseClassifier(cascade, position, orientation, score, first_stage);
  size_t face = 0;
  if (!watch.active() || !rect_matches(window_rect(*watch.engine, position->code), face))
    return result;
  Seen& seen = (*watch.seen)[face];
  if (pose_of(*watch.engine, cascade) == kPoseFrontal)
    seen.depth = std::max(seen.depth, result > 0 ? kDepthAll : -result);
  if (result > 0) {
    seen.hits += 1;
    seen.orientations |= 1 << orientation;
    seen.best_score = std::max(seen.best_score, *score);
  }
  return result;
}

// Counts the windows of each face's size at this scale, and those the label image leaves open.
void __wrap_CollectScanPositions(const TrackerEngine* engine, SparsePosition* positions,
                                 int32_t* count, const uint16_t* const corners[12], int32_t y0,
                                 int32_t y1, int32_t step, int32_t x0, int32_t x1,
                                 int32_t skip_symmetry) {
  __real_CollectScanPositions(engine, positions, count, corners, y0, y1, step, x0, x1,
                              skip_symmetry);
  if (!watch.active()) return;
  const TrackerEngine& tracker = *engine;
  const QfImage& labels = *tracker.labelMask;
  const int32_t border = tracker.bordered ? kHalfWindow : 0;
  for (size_t i = 0; i < watch.faces.size(); ++i) {
    const FaceLabel& face = watch.faces[i];
    int32_t x = 0, y = 0, side = 0;
    TransformImageCoordinatestoDetectionCoordinates(
        static_cast<int32_t>(face.centre.x), static_cast<int32_t>(face.centre.y),
        static_cast<int32_t>(face.side), &tracker, &x, &y, &side);
    const double ratio = side / tracker.scanScale / kWindowSide;
    if (ratio < 0.8 || ratio > 1.5) continue;
    const int ox = static_cast<int>(x / tracker.scanScale) - kHalfWindow + border;
    const int oy = static_cast<int>(y / tracker.scanScale) - kHalfWindow + border;
    Seen& seen = (*watch.seen)[i];
    for (int row = oy - 2; row <= oy + 2; ++row) {
      for (int col = ox - 2; col <= ox + 2; ++col) {
        if (col < 0 || row < 0 || col >= tracker.scanWidth - kWindowSide - 1 ||
            row >= tracker.scanHeight - kWindowSide - 1)
          continue;
        seen.windows += 1;
        // As the prefilter finds the window's centre in the label image.
        const int32_t label_row = ((row + kHalfWindow - border) * tracker.scanStepQ10) >> 11;
        const int32_t label_col = ((col * tracker.scanStepQ10) >> 11) +
                                  (((kHalfWindow - border) * tracker.scanStepQ10) >> 11);
        seen.labelled += labels.imageData[label_row * labels.widthStep + label_col] == 1;
      }
    }
  }
}

int32_t __wrap_TrackLocalSparseSearch(MemHandle memory, SparseCascade* cascade, TrackBlock* tracks,
                                      TrackerEngine* engine, int32_t track, int32_t centre_x,
                                      int32_t centre_y, int32_t side, int32_t search_image) {
  size_t face = 0;
  const bool watched =
      watch.active() && search_image && rect_matches(tracks->measuredRect[track], face);
  const int32_t r = __real_TrackLocalSparseSearch(memory, cascade, tracks, engine, track, centre_x,
                                                  centre_y, side, search_image);
  if (watched && !r) (*watch.seen)[face].dropped += 1;
  return r;
}

}  // extern "C"

namespace quarnel {
namespace {

// The engine's tracker, as the integrated engine sets it up for video.
class Tracker {
 public:
  explicit Tracker(const Offscreen& first) {
    QFT_InitialFaceEngine(nullptr, &first, &result_, &handle_, 7, 16, kMaxFaces);
    if (handle_) QFT_SetTrackingFrameNumber(handle_, 5);
  }
  ~Tracker() {
    if (handle_) QFT_UninitialFaceEngine(nullptr, &handle_, &result_);
  }
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  bool track(const Offscreen& image, const std::vector<FaceLabel>& faces, std::vector<Seen>& seen) {
    if (!handle_) return false;
    watch = {handle_->engine, faces, &seen};
    const int32_t status = QFT_FaceFeatureDetect(nullptr, handle_, &image, &result_, 7, nullptr,
                                                 nullptr, nullptr, nullptr);
    watch = {};
    return status == 0;
  }
  const TrackerResult& result() const { return result_; }
  // Whether a live track that is none of these faces holds the searches to a turned orientation.
  bool turned_track_elsewhere(const std::vector<FaceLabel>& faces) const {
    if (!handle_ || handle_->engine->orientIndex == 1) return false;
    const TrackBlock& t = *handle_->trackBlock;
    for (int32_t k = 0; k < t.trackCount; ++k) {
      bool on_face = false;
      for (const FaceLabel& face : faces) on_face = on_face || box_matches(t.measuredRect[k], face);
      if (!on_face) return true;
    }
    return false;
  }

 private:
  FaceTracker* handle_ = nullptr;
  TrackerResult result_{};
};

bool still_detector_finds(const Photo& photo, const FaceLabel& face) {
  std::vector<StillDetection> found;
  detect_still(photo, found);
  for (const StillDetection& detection : found)
    if (box_matches(detection.box, face)) return true;
  return false;
}

struct Face {
  std::string scene;
  Motion motion = Motion::kStill;
  float side = 0;
  bool still_found = false;
  int first = -1;          // First frame that reported it.
  std::vector<Seen> seen;  // The first ten frames.
};

std::vector<Face> run_clip(const Scene& scene, const Photo& photo, const Photo& background,
                           Motion motion, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<size_t> followed;
  std::vector<Face> faces;
  std::unique_ptr<Tracker> tracker;
  for (int t = 0; t < kAcquireWithin; ++t) {
    const Photo picture = clip_frame(photo, motion, t, background, random);
    const Mapping view = clip_view(photo, motion, t, kClipWidth, kClipHeight);
    const Frame frame(picture, Layout::kNv21);
    if (t == 0) {
      tracker = std::make_unique<Tracker>(frame.host());
      for (size_t i = 0; i < scene.faces.size(); ++i) {
        const FaceLabel face = scene.faces[i].mapped(view);
        if (!judged_face(face, kClipWidth, kClipHeight)) continue;
        followed.push_back(i);
        faces.push_back(
            {scene.path, motion, face.side, still_detector_finds(picture, face), -1, {}});
      }
    }
    std::vector<FaceLabel> labels;
    labels.reserve(followed.size());
    for (size_t i : followed) labels.push_back(scene.faces[i].mapped(view));
    std::vector<Seen> seen(labels.size());
    tracker->track(frame.host(), labels, seen);
    const TrackerResult& result = tracker->result();
    const bool turned = tracker->turned_track_elsewhere(labels);
    for (size_t i = 0; i < faces.size(); ++i) {
      seen[i].turned_track = turned;
      faces[i].seen.push_back(seen[i]);
      for (int k = 0; k < result.count && faces[i].first < 0; ++k) {
        if (box_matches(result.rects[k], labels[i])) faces[i].first = t;
      }
    }
  }
  return faces;
}

std::string miss_class(const Face& f, int& depth) {
  Seen all;
  for (const Seen& s : f.seen) {
    all.windows += s.windows;
    all.labelled += s.labelled;
    all.depth = std::max(all.depth, s.depth);
    all.hits += s.hits;
    all.orientations |= s.orientations;
    all.dropped += s.dropped;
  }
  depth = all.depth;
  if (all.windows == 0) return "no window of its size fits the scan image";
  if (all.labelled == 0) return "the skin mask shuts every window";
  if (all.dropped > 0) return "a pair's track dropped by the search-image check";
  if (all.hits > 0 && (all.orientations & (all.orientations - 1)) != 0) {
    return "single hits in two orientations";
  }
  if (all.hits > 0) return "single hits, none paired (score at most 100)";
  return "no window passes the frontal cascade";
}

void print_share(const char* title, const std::map<std::string, std::pair<int, int>>& shares) {
  std::printf("%s\n", title);
  for (const auto& [key, share] : shares) {
    std::printf("  %-28s %4d of %4d  %5.1f %%\n", key.c_str(), share.first, share.second,
                share.second ? 100.0 * share.first / share.second : 0.0);
  }
}

std::string side_band(float side) {
  constexpr int kBands[] = {107, 130, 160, 200, 260};
  for (int b = 4; b >= 0; --b) {
    if (side >= kBands[b])
      return "side " + std::to_string(kBands[b]) +
             (b < 4 ? "-" + std::to_string(kBands[b + 1] - 1) : "+");
  }
  return "side below 107";
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: inspect_video_misses CORPUS\n");
    return 1;
  }
  std::vector<Scene> scenes;
  std::vector<Photo> photos;
  read_clip_scenes(argv[1], kScenes, scenes, photos);
  std::vector<Photo> backgrounds;
  for (const Background& background : read_backgrounds(argv[1], Split::kCheck)) {
    if (backgrounds.size() >= kScenes) break;
    backgrounds.push_back(read_photo(background.path));
  }
  const size_t motions = std::size(kMotions);
  std::vector<std::vector<Face>> clips(scenes.size() * motions);
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::min(8, omp_get_max_threads()))
  for (size_t k = 0; k < clips.size(); ++k) {
    const size_t s = k / motions;
    clips[k] = run_clip(scenes[s], photos[s], backgrounds[s % backgrounds.size()],
                        kMotions[k % motions], static_cast<uint32_t>(k));
  }

  std::map<std::string, std::pair<int, int>> by_motion, by_side, by_still, by_first;
  std::map<std::string, std::pair<int, int>> by_class;  // Misses, and of them still found.
  std::map<int, int> depths;
  int locked = 0;  // Misses while a track elsewhere held the searches to a turned orientation.
  std::vector<int> scores;
  int total = 0;
  for (const auto& clip : clips) {
    for (const Face& f : clip) {
      const bool acquired = f.first >= 0 && f.first < kAcquireWithin;
      ++total;
      auto count = [&](std::map<std::string, std::pair<int, int>>& m, const std::string& key) {
        m[key].first += acquired;
        m[key].second += 1;
      };
      count(by_motion, kMotionNames[static_cast<int>(f.motion)]);
      count(by_side, side_band(f.side));
      count(by_still,
            f.still_found ? "found by the still detector" : "missed by the still detector");
      by_first[f.first < 0 ? "not within 10 frames" : "frame " + std::to_string(f.first)].first +=
          1;
      if (acquired) continue;
      int depth = -1;
      const std::string why = miss_class(f, depth);
      by_class[why].first += 1;
      by_class[why].second += f.still_found;
      bool turned = false;
      for (const Seen& s : f.seen) turned = turned || s.turned_track;
      locked += turned;
      if (why == "no window passes the frontal cascade") depths[depth] += 1;
      int best = 0;
      for (const Seen& s : f.seen) best = std::max(best, s.best_score);
      if (why.rfind("single hits", 0) == 0) scores.push_back(best);
      std::string detail;
      if (why.rfind("no window", 0) == 0 && depth >= 0) {
        detail = ", the deepest rejected at stage " + std::to_string(depth);
      } else if (why.rfind("single hits", 0) == 0) {
        detail = ", best score " + std::to_string(best);
      }
      std::printf("missed  %-36s %-8s side %3.0f  still detector %s  %s%s\n", f.scene.c_str(),
                  kMotionNames[static_cast<int>(f.motion)], f.side,
                  f.still_found ? "finds it " : "misses it", why.c_str(), detail.c_str());
    }
  }
  std::printf("\nfaces judged: %d\n", total);
  print_share("acquired within 10 frames, by clip kind", by_motion);
  print_share("by side in frame pixels", by_side);
  print_share("by what the still detector makes of the first frame", by_still);
  std::printf("first frame that reports the face\n");
  for (const auto& [key, n] : by_first) std::printf("  %-28s %4d\n", key.c_str(), n.first);
  std::printf("classes of the missed faces (of them found by the still detector)\n");
  for (const auto& [key, n] : by_class)
    std::printf("  %-50s %3d (%d)\n", key.c_str(), n.first, n.second);
  std::printf("misses with a track elsewhere that held the searches to a turned orientation: %d\n",
              locked);
  std::printf(
      "no window passes: the stage that rejected the deepest frontal window near the face\n");
  for (const auto& [depth, n] : depths) std::printf("  stage %2d: %d\n", depth, n);
  std::sort(scores.begin(), scores.end());
  std::printf("single hits: the best score of each face's hits:");
  for (int s : scores) std::printf(" %d", s);
  std::printf("\n");
  return 0;
}
