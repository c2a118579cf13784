// The video area: clips made from the scenes, tracked through QNV_FaceDetect in video mode (scale
// 16, as the host's engine runs it). Each scene gives 640 x 480 clips that hold still, pan, zoom,
// roll, add noise, dim, or cut to a `check` background; `check` backgrounds alone make clips for
// false tracks; a few scenes run in every format at a portrait, a square and an odd frame size.
// Faces of at least a sixth of the frame's longer side are judged; the others count neither way.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "common/tracker_formats.h"
#include "common/video_clips.h"
#include "evaluate/evaluation.h"
#include "quarnel/engine.h"
#include "quarnel/track.h"

namespace quarnel {
namespace {

constexpr int kScale = 16;
constexpr size_t kScenes = 60;
// Caps the backgrounds read, which serve twice: one pan clip each for false tracks, and the
// pictures that scene clips are given to cut to.
constexpr size_t kBackgroundClips = 60;

// What the committed tables score; move a figure when they improve.
struct Recorded {
  double acquired;
  double held;
  double still_move;
  double cut_ended;
  double background_false_tracks;
  double formats_acquired;
};
// In field order. The acquired, held, cut_ended and formats_acquired figures are percentages used
// as floors. The still_move figure (% of the box's side) and background_false_tracks (boxes a
// frame) are ceilings.
constexpr Recorded kRecorded = {82.6, 98.6, 0.191, 93.3, 0.017, 72.4};

// The faces one frame of the engine reported.
using Boxes = std::vector<Rect>;

// Owns one engine handle, and with it the tracks that carry over from frame to frame. Each clip
// makes its own, so no track leaks into another clip and no two threads share an engine. Copying
// is deleted because two owners would release the same handle twice.
class VideoEngine {
 public:
  VideoEngine() { QNV_Create(nullptr, nullptr, &engine_); }
  ~VideoEngine() { QNV_Release(engine_); }
  VideoEngine(const VideoEngine&) = delete;
  VideoEngine& operator=(const VideoEngine&) = delete;

  // False when the engine reported an error.
  bool track(const Offscreen& image, Boxes& boxes) {
    // Zeroed first, so a call that fails before filling the list yields no boxes rather than stray
    // values.
    FaceList faces{};
    const int32_t status = QNV_FaceDetect(engine_, &image, kModeHostVideo, kScale, &faces);
    // The count is clamped before it becomes a pointer offset: a negative count gives an empty
    // list, and a large one stops at kMaxFaces.
    boxes.assign(faces.rects, faces.rects + std::clamp(faces.lFaceNum, 0, kMaxFaces));
    return status == 0;
  }

 private:
  EngineHandle engine_ = nullptr;
};

// Returns the first match in the engine's order, or null. The pointer goes into boxes, so it holds
// only until the next track() call refills them.
const Rect* match_of(const Boxes& boxes, const FaceLabel& face) {
  for (const Rect& box : boxes) {
    if (box_matches(box, face)) return &box;
  }
  return nullptr;
}

struct ClipResult {
  Motion motion = Motion::kStill;
  int faces = 0;
  int acquired = 0;
  // Summed over followed faces: the frames after each one's first match. A face first matched at
  // frame 3 of a 10-frame clip adds 6, frames 4 to 9, and held_frames counts those of the 6 that
  // have a matching box.
  int later_frames = 0;
  int held_frames = 0;
  std::vector<double> moves;  // Still clips: frame-to-frame move of a held box, % of its side.
  int cut_end = -1;           // Cut clips: frames after the cut until no box is reported.
  int false_boxes = 0;
  // Every frame of the clip, including those after a cut, where false_boxes is not counted.
  int frames = 0;
  bool failed = false;
  Photo last;  // With pictures: the last frame with a face, its boxes drawn.
};

// Green for a box on a judged face, yellow on a face too small to judge, red for any other.
void draw_boxes(Photo& picture, const Boxes& boxes, const std::vector<FaceLabel>& judged,
                const std::vector<FaceLabel>& others) {
  for (const Rect& box : boxes) {
    uint32_t colour = argb_of(255, 40, 40);
    for (const FaceLabel& f : others) colour = box_matches(box, f) ? argb_of(255, 220, 40) : colour;
    // Runs after the loop over the others, so green wins when a box matches both a judged and an
    // unjudged face.
    for (const FaceLabel& f : judged) colour = box_matches(box, f) ? argb_of(40, 230, 40) : colour;
    for (int grow = 0; grow < 2; ++grow) {
      draw_box(picture, {box.left - grow, box.top - grow, box.right + grow, box.bottom + grow},
               colour);
    }
  }
}

ClipResult run_clip(const Scene& scene, const Photo& photo, Motion motion, const Photo& background,
                    uint32_t seed, bool picture_wanted) {
  ClipResult result;
  result.motion = motion;
  // One generator runs through the whole clip, seeded by the caller with the clip's index, so the
  // random draws do not depend on which thread takes the clip.
  std::mt19937 random(seed);
  VideoEngine engine;
  // By the face's place in the scene: whether it is judged (from the clip's first frame, as a
  // zoom makes more faces large enough on the way), its first matching frame, its last box.
  std::vector<bool> followed(scene.faces.size(), false);
  std::vector<int> first_match(scene.faces.size(), -1);
  std::vector<Rect> last_box(scene.faces.size());
  Boxes boxes;
  for (int t = 0; t < clip_length(motion); ++t) {
    const Photo picture = clip_frame(photo, motion, t, background, random);
    const Frame frame(picture, Layout::kNv21);
    // After the first failure the short circuit makes no more calls, so a clip counts as one
    // failure at most and boxes keeps what the failing call left.
    result.failed = result.failed || !engine.track(frame.host(), boxes);
    ++result.frames;
    if (after_cut(motion, t)) {
      // Only the first empty frame counts, and 0 means that the box was gone on the cut frame
      // itself. The labelled faces are out of view from here on, so matching is skipped.
      if (result.cut_end < 0 && boxes.empty()) result.cut_end = t - kCutAt;
      continue;
    }
    // The labels must go through the view of this same frame, or a moving clip would compare boxes
    // with places the faces have left.
    const Mapping mapping = clip_view(photo, motion, t, kClipWidth, kClipHeight);
    std::vector<FaceLabel> judged;
    std::vector<FaceLabel> others;
    for (size_t i = 0; i < scene.faces.size(); ++i) {
      const FaceLabel mapped = scene.faces[i].mapped(mapping);
      // Taken anew in each frame, unlike followed. It only sorts the face into judged or others,
      // which decide box colours and false boxes.
      const bool big = judged_face(mapped, kClipWidth, kClipHeight);
      if (t == 0) followed[i] = big;
      (big ? judged : others).push_back(mapped);
      if (!followed[i]) continue;
      const Rect* box = match_of(boxes, mapped);
      // The frame of the first match counts neither as later nor as held; the other branch starts
      // with the next frame.
      if (first_match[i] < 0) {
        if (box) first_match[i] = t;
      } else {
        ++result.later_frames;
        result.held_frames += box != nullptr;
        // The step straight after the first match is left out, so moves start two frames after it.
        if (box && motion == Motion::kStill && t > first_match[i] + 1) {
          const Rect& a = last_box[i];
          const double side = a.right + 1 - a.left;
          // The largest of the centre's shift in x, its shift in y and the change of width. From
          // left 100, right 199 to left 102, right 203, with top and bottom unchanged, the centre
          // moves 3 and the width changes by 2; on a side of 100 that is 3 %.
          const double move =
              std::max({std::abs((box->left + box->right) - (a.left + a.right)) / 2.0,
                        std::abs((box->top + box->bottom) - (a.top + a.bottom)) / 2.0,
                        std::abs((box->right - box->left) - (a.right - a.left)) * 1.0});
          result.moves.push_back(100.0 * move / side);
        }
      }
      if (box) last_box[i] = *box;
    }
    // Ignored faces are never judged, but a box on one must not count as false.
    for (const FaceLabel& face : scene.ignored) others.push_back(face.mapped(mapping));
    if (picture_wanted) {
      result.last = picture;
      draw_boxes(result.last, boxes, judged, others);
    }
    for (const Rect& box : boxes) {
      bool known = false;
      for (const FaceLabel& f : judged) known = known || box_matches(box, f);
      for (const FaceLabel& f : others) known = known || box_matches(box, f);
      result.false_boxes += !known;
    }
  }
  for (size_t i = 0; i < first_match.size(); ++i) {
    if (!followed[i]) continue;
    ++result.faces;
    // Frames count from 0, and a face that was never matched keeps -1, which the first test keeps
    // out.
    result.acquired += first_match[i] >= 0 && first_match[i] < kAcquireWithin;
  }
  return result;
}

// Boxes a frame on a background clip that pans slowly across a background.
int background_clip(const Photo& background, int& frames, bool& failed) {
  VideoEngine engine;
  // The view moves 2 pixels right and 1 down a frame. The margin of twice kClipFrames by
  // kClipFrames keeps even the last view inside the enlarged picture.
  const Photo large = resized(background, kClipWidth + kClipFrames * 2, kClipHeight + kClipFrames);
  int boxes_seen = 0;
  Boxes boxes;
  for (int t = 0; t < kClipFrames; ++t) {
    const Photo view = cropped(large, {2 * t, t, 2 * t + kClipWidth, t + kClipHeight});
    const Frame frame(view, Layout::kNv21);
    failed = failed || !engine.track(frame.host(), boxes);
    boxes_seen += static_cast<int>(boxes.size());
    ++frames;
  }
  return boxes_seen;
}

// Faces of a scene acquired within ten frames in one format and size; -1 when a call failed.
int acquired_in_format(const Scene& scene, const Photo& photo, const TrackerFormat& format,
                       int width, int height, int& judged) {
  const Mapping mapping = clip_view(photo, Motion::kStill, 0, width, height);
  Frame frame(warped(photo, mapping, width, height), format.layout);
  // This format's picture is its layout with each byte inverted, so 16 becomes 239.
  if (format.code == kFormatUyvyNegative) {
    for (uint8_t& byte : frame.bytes()) byte = static_cast<uint8_t>(255 - byte);
  }
  Offscreen image = frame.host();
  // The layout alone does not tell the inverted format apart, so the engine is given the table's
  // own code.
  image.format = format.code;
  std::vector<FaceLabel> faces;
  for (const FaceLabel& face : scene.faces) {
    const FaceLabel mapped = face.mapped(mapping);
    if (judged_face(mapped, width, height)) faces.push_back(mapped);
  }
  // Set before any call can fail, so the faces of a failed run still count as judged and, with
  // nothing found, lower the score.
  judged = static_cast<int>(faces.size());
  std::vector<bool> found(faces.size(), false);
  VideoEngine engine;
  Boxes boxes;
  for (int t = 0; t < kAcquireWithin; ++t) {
    if (!engine.track(image, boxes)) return -1;
    // One match in any of the frames is enough; losing the face again afterwards does not matter
    // here.
    for (size_t i = 0; i < faces.size(); ++i) found[i] = found[i] || match_of(boxes, faces[i]);
  }
  return static_cast<int>(std::count(found.begin(), found.end(), true));
}

// Reads the inputs, fills result arrays in parallel, then sums and reports them on one thread.
// Each parallel step writes only the slots of its own index, so no locks are needed and the
// figures do not depend on scheduling.
void run(Report& report) {
  std::vector<Scene> scenes;
  std::vector<Photo> photos;
  read_clip_scenes(report.corpus(), kScenes, scenes, photos);
  std::vector<Photo> backgrounds;
  for (const Background& background : read_backgrounds(report.corpus(), Split::kCheck)) {
    if (backgrounds.size() >= kBackgroundClips) break;
    backgrounds.push_back(read_photo(background.path));
  }
  const size_t motions = std::size(kMotions);
  // Ordered by scene, then motion: k / motions is the scene and k % motions the motion.
  std::vector<ClipResult> clips(scenes.size() * motions);
  std::vector<int> background_boxes(backgrounds.size()), background_frames(backgrounds.size());
  // Ordered by scene, size, then format. With 15 formats, k = 50 is scene 1, size 0, format 5.
  // Scenes beyond format_scenes keep 0 in both arrays and so do not affect the shares.
  std::vector<int> format_found(scenes.size() * 3 * std::size(kTrackerFormats), 0);
  std::vector<int> format_judged(format_found.size(), 0);
  int failures = 0;
  constexpr int kSizes[3][2] = {{720, 1280}, {480, 480}, {333, 251}};
  const size_t format_scenes = std::min<size_t>(scenes.size(), 8);
#pragma omp parallel num_threads(std::min(8, omp_get_max_threads())) reduction(+ : failures)
  {
#pragma omp for schedule(dynamic, 1) nowait
    // Threads that run out of clips go straight on to the next loop, which is sound because the
    // three loops share no results. Only the last loop waits for all threads.
    for (size_t k = 0; k < clips.size(); ++k) {
      const size_t s = k / motions;
      clips[k] = run_clip(scenes[s], photos[s], kMotions[k % motions],
                          backgrounds[s % backgrounds.size()], static_cast<uint32_t>(k),
                          report.wants_pictures() && kMotions[k % motions] == Motion::kPan);
      failures += clips[k].failed;
    }
#pragma omp for schedule(dynamic, 1) nowait
    for (size_t b = 0; b < backgrounds.size(); ++b) {
      bool failed = false;
      background_boxes[b] = background_clip(backgrounds[b], background_frames[b], failed);
      failures += failed;
    }
#pragma omp for schedule(dynamic, 1)
    for (size_t k = 0; k < format_scenes * 3 * std::size(kTrackerFormats); ++k) {
      const size_t s = k / (3 * std::size(kTrackerFormats));
      const int size = static_cast<int>(k / std::size(kTrackerFormats) % 3);
      const int found =
          acquired_in_format(scenes[s], photos[s], kTrackerFormats[k % std::size(kTrackerFormats)],
                             kSizes[size][0], kSizes[size][1], format_judged[k]);
      // The failure is counted before the -1 is raised to 0, which would otherwise be subtracted
      // from the faces found.
      failures += found < 0;
      format_found[k] = std::max(found, 0);
    }
  }

  if (report.wants_pictures()) {
    std::vector<Photo> sheet;
    for (const ClipResult& clip : clips) {
      if (clip.motion == Motion::kPan && sheet.size() < 48) sheet.push_back(clip.last);
    }
    report.picture("video-pans-last-frame", contact_sheet(sheet, 8, 240));
  }
  int faces = 0, acquired = 0, later = 0, held = 0, cuts = 0, cut_ended = 0;
  double cut_frames = 0;
  std::vector<double> moves;
  std::vector<int> motion_faces(motions), motion_acquired(motions), motion_later(motions),
      motion_held(motions);
  int scene_false = 0, scene_frames = 0;
  for (const ClipResult& clip : clips) {
    // The enum's value is the index here, while the report below pairs the same index with
    // kMotionNames, so the two orders must agree.
    const auto m = static_cast<size_t>(clip.motion);
    motion_faces[m] += clip.faces;
    motion_acquired[m] += clip.acquired;
    motion_later[m] += clip.later_frames;
    motion_held[m] += clip.held_frames;
    faces += clip.faces;
    acquired += clip.acquired;
    later += clip.later_frames;
    held += clip.held_frames;
    moves.insert(moves.end(), clip.moves.begin(), clip.moves.end());
    scene_false += clip.false_boxes;
    scene_frames += clip.frames;
    if (clip.motion == Motion::kCut) {
      ++cuts;
      // A track that never ended enters the mean at the full kAfterCut frames, but is not counted
      // as ended, even if kAfterCut were 30 or less.
      const int end = clip.cut_end < 0 ? kAfterCut : clip.cut_end;
      cut_ended += end <= 30 && clip.cut_end >= 0;
      cut_frames += end;
    }
  }
  for (size_t m = 0; m < motions; ++m) {
    report.note(std::string("clips ") + kMotionNames[m] + ": faces acquired within 10 frames (%)",
                motion_faces[m] ? 100.0 * motion_acquired[m] / motion_faces[m] : 0);
    report.note(std::string("clips ") + kMotionNames[m] + ": held in later frames (%)",
                motion_later[m] ? 100.0 * motion_held[m] / motion_later[m] : 0);
  }
  report.note("clips: faces judged", faces);
  report.at_least("clips: faces acquired within 10 frames (%)",
                  faces ? 100.0 * acquired / faces : 0, kRecorded.acquired);
  report.at_least("clips: acquired faces held in later frames (%)",
                  later ? 100.0 * held / later : 0, kRecorded.held);
  double mean_move = 0;
  for (double move : moves) mean_move += move;
  mean_move = moves.empty() ? 0 : mean_move / moves.size();
  // The search for moves above 1 % needs sorted values. Of 0.2, 0.5, 1.0 and 1.4 it counts only
  // 1.4, giving 25 %; exactly 1.0 is not above.
  std::sort(moves.begin(), moves.end());
  report.at_most("still clips: mean box move a frame (% of its side)", mean_move,
                 kRecorded.still_move);
  report.note("still clips: box moves above 1 % of the side (% of frames)",
              moves.empty()
                  ? 0
                  : 100.0 * (moves.end() - std::upper_bound(moves.begin(), moves.end(), 1.0)) /
                        moves.size());
  report.at_least("cuts to a background: tracks ended within 30 frames (%)",
                  cuts ? 100.0 * cut_ended / cuts : 0, kRecorded.cut_ended);
  report.note("cuts to a background: mean frames until the track ends",
              cuts ? cut_frames / cuts : 0);
  report.note("scene clips: unknown boxes a frame",
              scene_frames ? static_cast<double>(scene_false) / scene_frames : 0);
  int all_boxes = 0, all_frames = 0;
  for (size_t b = 0; b < backgrounds.size(); ++b) {
    all_boxes += background_boxes[b];
    all_frames += background_frames[b];
  }
  report.at_most("check background clips: false tracks a frame",
                 all_frames ? static_cast<double>(all_boxes) / all_frames : 0,
                 kRecorded.background_false_tracks);
  int found_total = 0, judged_total = 0;
  int size_found[3] = {}, size_judged[3] = {};
  for (size_t k = 0; k < format_found.size(); ++k) {
    found_total += format_found[k];
    judged_total += format_judged[k];
    // Must decode k as the parallel loop did, or faces would be booked under the wrong size.
    size_found[k / std::size(kTrackerFormats) % 3] += format_found[k];
    size_judged[k / std::size(kTrackerFormats) % 3] += format_judged[k];
  }
  for (int size = 0; size < 3; ++size) {
    report.note(std::to_string(kSizes[size][0]) + " x " + std::to_string(kSizes[size][1]) +
                    " in 15 formats: faces acquired (%)",
                size_judged[size] ? 100.0 * size_found[size] / size_judged[size] : 0);
  }
  report.at_least("15 formats at 720 x 1280, 480 x 480 and 333 x 251: faces acquired (%)",
                  judged_total ? 100.0 * found_total / judged_total : 0,
                  kRecorded.formats_acquired);
  report.at_most("calls that failed", failures, 0);
}

const Evaluation registered("video", run);

}  // namespace
}  // namespace quarnel
