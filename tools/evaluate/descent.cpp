// The descent search: points after modes 0 and 2 on the `check` faces and the scenes, the same at
// all four orientations, following a moving portrait in mode 1, and the memory a handle needs.
// Errors are the mean point distance over the outer-eye-corner distance, on faces turned less than
// 30 degrees.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "base/geometry.h"
#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "common/portraits.h"
#include "evaluate/evaluation.h"
#include "landmarks/descent/model.h"
#include "quarnel/descent.h"
#include "quarnel/detect.h"
#include "quarnel/memory.h"
#include "train/descent/boxes.h"
#include "train/descent/scene.h"

namespace quarnel {
namespace {

using Points = std::array<Point, kSdmPointCount>;

// What the committed tables score. The aims are 1.8 % on the check faces at every orientation,
// 2.5 % on the scenes with at most 1 % of faces above 10 %, 6 % for the contour and 0.5 points
// between the darkest third and the rest.
constexpr struct {
  // Errors and shares here are percentages, not fractions, so a mean `inner` of 0.0183 eye spans
  // is recorded as 1.83. Most entries are ceilings handed to `at_most`; `confident` is the one
  // floor, handed to `at_least`. The initialiser is positional, so a new field needs its number at
  // the same place in the list.
  double inner, contour, above_ten, dark;
  // Indexed by quarter turns minus one: 90, 180, then 270 degrees. The upright figure is `inner`.
  double turned[3];
  double scene_inner, scene_above_ten, scene_contour;
  // Both are shares of searches whose score exceeds 0.4, the first where there is a face and the
  // second where there is none. With a ceiling of 0, a single confident search on an empty
  // background goes past the limit.
  double confident, empty_confident;
  double detected_inner, detected_above_ten;
} kRecorded = {1.83, 6.12, 0.30, 0.59, {1.85, 1.91, 1.85}, 2.32, 0.79, 7.45, 99.49, 0, 3.19, 2.81};

// Owns one search handle made without a pool. Do not copy it: each copy's destructor would release
// the same handle.
struct Handle {
  SdmHandle* handle = sdm_create(nullptr);
  ~Handle() { sdm_release(nullptr, &handle); }
};

// The host's road: mode 0 on the box, then mode 2 on its points.
Points still_search(SdmHandle* handle, SdmImage image, const int32_t box[4], int32_t code,
                    Points* fresh = nullptr) {
  // The zeros matter: `memory` takes a last point still at x = 0 as the sign that no search filled
  // the array.
  Points points{};
  // `faces` holds pointers to these two locals rather than values, so they have to live until the
  // second search is done.
  int32_t rect[4] = {box[0], box[1], box[2], box[3]};
  int32_t orientation = code;
  const SdmFaces faces{rect, 1, &orientation};
  sdm_search(nullptr, handle, &image, &faces, kSdmModeFresh, points.data());
  // Copied before the second search, because mode 2 starts from `points` and writes its result
  // into the same array.
  if (fresh != nullptr) *fresh = points;
  sdm_search(nullptr, handle, &image, &faces, kSdmModeRefine, points.data());
  return points;
}

// Paints a search over its grey picture: the three contour points, which come first in the array,
// in orange and the others in green. The dot size comes from `scene.face`, so a caller that wants
// it to suit a face has to set that label first.
Photo photo_of(const GrayScene& scene, const Points& points) {
  Photo photo(scene.width, scene.height);
  for (size_t i = 0; i < scene.luma.size(); ++i) {
    const int v = scene.luma[i];
    photo.argb[i] = argb_of(v, v, v);
  }
  // A face 240 pixels wide gets a radius of 3. Below 160 the division gives 1 or 0, and the lower
  // bound keeps the dot visible.
  const int radius = std::max(1, static_cast<int>(scene.face.side / 80));
  for (int i = 0; i < kSdmPointCount; ++i) {
    draw_dot(photo, points[i], i < 3 ? argb_of(255, 160, 0) : argb_of(0, 255, 0), radius);
  }
  return photo;
}

// One face's scores, with the errors as fractions of the eye span; `summarise` turns them into
// percentages. It is filled by position, so the order of the fields counts. The scene runs give
// only the first three and leave `fresh` and `confident` at their defaults.
struct Result {
  double inner = 0;
  double contour = 0;
  double luma = 0;
  double fresh = 0;  // Inner points after mode 0 alone.
  bool confident = false;
};

// Means over a set of faces, in percent. `dark` and `rest` are both mean inner errors, so their
// difference is in percentage points.
struct Summary {
  double inner = 0, contour = 0, above_ten = 0, dark = 0, rest = 0;
};

// Takes its own copy because it sorts by luma. The caller's vector keeps its order, which
// `check_faces` relies on when it later pairs `results[0][i]` with `crops[i]`. An empty set gives
// a summary of zeros.
Summary summarise(std::vector<Result> results) {
  Summary summary;
  if (results.empty()) return summary;
  for (const Result& r : results) {
    summary.inner += r.inner;
    summary.contour += r.contour;
    // The comparison adds 1 for a face strictly above a tenth of the eye span, so the sum is a
    // count until it is scaled below.
    summary.above_ten += r.inner > 0.10;
  }
  const double n = static_cast<double>(results.size());
  summary.inner *= 100 / n;
  summary.contour *= 100 / n;
  summary.above_ten *= 100 / n;
  std::sort(results.begin(), results.end(),
            [](const Result& a, const Result& b) { return a.luma < b.luma; });
  // Rounded down, with the remainder going to the rest: 10 faces split into 3 dark and 7 others.
  // With one or two faces the dark part is empty, and the lower bound of 1 on the divisors keeps
  // its mean at 0 instead of dividing by zero.
  const size_t third = results.size() / 3;
  for (size_t i = 0; i < results.size(); ++i)
    (i < third ? summary.dark : summary.rest) += results[i].inner;
  summary.dark *= 100.0 / std::max<size_t>(1, third);
  summary.rest *= 100.0 / std::max<size_t>(1, results.size() - third);
  return summary;
}

// Lays every crop into a scene at each of the four quarter turns and searches it from a jittered
// box. The threads fill a table indexed by turn and crop, and all sums and reports are made from
// that table after the parallel part.
void check_faces(Report& report) {
  std::vector<FaceCrop> crops;
  // The loop variable is a non-const reference into the temporary list, so a crop that passes the
  // yaw test can be moved out rather than copied.
  for (FaceCrop& crop : read_face_crops(report.corpus(), Split::kCheck)) {
    if (std::fabs(crop.face.yaw) < 30) crops.push_back(std::move(crop));
  }
  std::vector<Photo> backgrounds;
  for (const Background& background : read_backgrounds(report.corpus(), Split::kCheck)) {
    // Tested before the photo is read, so at most 100 backgrounds are decoded and held in memory.
    if (backgrounds.size() >= 100) break;
    backgrounds.push_back(read_photo(background.path));
  }
  // Sized before the threads start. Each iteration writes only its own elements here and in
  // `sheet`, so no lock is needed; appending instead would need one and would make the order
  // depend on timing.
  std::vector<std::vector<Result>> results(4, std::vector<Result>(crops.size()));
  std::vector<Photo> sheet(std::min<size_t>(crops.size(), 24));
#pragma omp parallel num_threads(std::min(8, omp_get_max_threads()))
  {
    // Declared inside the parallel region so that each thread has its own. The search leaves its
    // score in the handle, and a shared one would mix the faces of different threads.
    Handle handle;
#pragma omp for schedule(dynamic, 4)
    for (size_t i = 0; i < crops.size(); ++i) {
      const Photo photo = read_photo(crops[i].path);
      const double luma = cheek_luma(photo, crops[i].face);
      for (int quarters = 0; quarters < 4; ++quarters) {
        // The seed depends only on the crop and the turn, so the figures do not change with the
        // number of threads or the schedule. Crop 5 at two quarters, for instance, gets seed 22,
        // which no other pair has.
        std::mt19937 random(static_cast<uint32_t>(i * 4 + quarters));
        Placement placement;
        placement.side = crops[i].face.side;
        placement.quarters = quarters;
        // Odd crops are given a background photo, reused in turn when there are more crops than
        // backgrounds; even crops get none.
        const Photo* fill = i % 2 ? &backgrounds[i % backgrounds.size()] : nullptr;
        GrayScene scene = place_face(photo, crops[i].face, fill, placement, random);
        int32_t box[4];
        // Draws from the same generator as `place_face`, after it. Swapping the two calls, or
        // adding a draw between them, would change the boxes and so the recorded figures.
        jittered_box(scene.face, 0.08, 0.05, random, box);
        Points fresh{};
        const Points points =
            still_search(handle.handle, scene.image(), box, orientation_of(quarters), &fresh);
        // Read before the next turn searches with the same handle. It is the score after mode 2,
        // the later of the two searches.
        const float score = handle.handle->instance[0]->score;
        const auto truth = descent_points_of(scene.face);
        const double span = scene.face.eye_span();
        // Points from index 3 on are the inner ones and 0 to 2 the contour, for the truth as for
        // the result. All errors are divided by the eye span of the placed face, not of the crop.
        results[quarters][i] = {point_error(points.data(), truth, span, 3, kSdmPointCount),
                                point_error(points.data(), truth, span, 0, 3), luma,
                                point_error(fresh.data(), truth, span, 3, kSdmPointCount),
                                score > 0.4f};
        // Only upright results are drawn. Writing by index keeps the sheet in crop order,
        // whichever thread finishes first.
        if (quarters == 0 && i < sheet.size()) {
          const int margin = static_cast<int>(scene.face.side / 4);
          // The box is widened by a quarter of the side for context, then cut to the scene, as a
          // face near the edge would otherwise give an area outside it.
          const Rect area = intersect(inflate(scene.face.box(), margin, margin),
                                      rect_of_size(scene.width, scene.height));
          sheet[i] = cropped(photo_of(scene, points), area);
        }
      }
    }
  }
  const Summary upright = summarise(results[0]);
  double fresh = 0;
  for (const Result& r : results[0]) fresh += r.fresh;
  report.note("check faces under 30 degrees of yaw", static_cast<double>(crops.size()));
  report.note("check, inner points after mode 0 alone, %", 100 * fresh / crops.size());
  // What the labels allow: faces whose two labellings disagreed by 2.5 % or more.
  double doubtful = 0, doubtful_count = 0;
  for (size_t i = 0; i < crops.size(); ++i) {
    // The comma puts both updates under the condition. `doubt` is compared in percent, while
    // `inner` is still a fraction and is scaled in the report.
    if (crops[i].face.doubt >= 2.5f) doubtful += results[0][i].inner, ++doubtful_count;
  }
  report.note("check, faces with label doubt of 2.5 % or more", doubtful_count);
  report.note("check, inner points on those faces, %",
              100 * doubtful / std::max(1.0, doubtful_count));
  report.at_most("check, inner points, % of the eye span", upright.inner, kRecorded.inner);
  report.at_most("check, contour points, %", upright.contour, kRecorded.contour);
  report.at_most("check, faces with inner error above 10 %, %", upright.above_ten,
                 kRecorded.above_ten);
  report.at_most("check, darkest third minus the rest, points", upright.dark - upright.rest,
                 kRecorded.dark);
  double confident = 0;
  for (const auto& turned_results : results) {
    // Counts over all four turns, hence the divisor of four times the number of crops below.
    for (const Result& r : turned_results) confident += r.confident;
  }
  report.at_least("check, fits with a confidence above 0.4, %",
                  100 * confident / (4.0 * crops.size()), kRecorded.confident);
  // Where there is no face: the mean shape laid at random over the check backgrounds.
  int empty_confident = 0;
  {
    Handle handle;
    std::mt19937 random(11);
    for (const Photo& background : backgrounds) {
      // There is no face here, but `place_face` takes a label, so a made-up one at the photo's
      // centre is passed, with the same side as the placement.
      Placement placement;
      placement.side = background.height / 2.6;
      GrayScene scene = place_face(
          background,
          FaceLabel{{background.width / 2.0f, background.height / 2.0f}, background.height / 2.6f},
          nullptr, placement, random);
      // The side is drawn first because the ranges of the corner depend on it. In a scene 400 wide
      // the side is 60 to 200, and with a side of 150 the left edge lies between 0 and 250, so the
      // square stays inside.
      const double side = std::uniform_real_distribution<double>(60, scene.width / 2.0)(random);
      const double left = std::uniform_real_distribution<double>(0, scene.width - side)(random);
      const double top = std::uniform_real_distribution<double>(0, scene.height - side)(random);
      Points points{};
      for (int k = 0; k < kSdmPointCount; ++k) {
        // Scales the mean shape from its own square to the drawn one: a coordinate at half of
        // `kSdmFrameSide` lands half a side from the corner.
        points[k] = {static_cast<int32_t>(left + kSdmMeanShape[k].x * side / kSdmFrameSide),
                     static_cast<int32_t>(top + kSdmMeanShape[k].y * side / kSdmFrameSide)};
      }
      // An empty box will do because mode 2 begins from the points just laid down, not from a box.
      int32_t rect[4] = {0, 0, 0, 0};
      int32_t orientation = kOrientUpright;
      const SdmFaces faces{rect, 1, &orientation};
      SdmImage image = scene.image();
      sdm_search(nullptr, handle.handle, &image, &faces, kSdmModeRefine, points.data());
      empty_confident += handle.handle->instance[0]->score > 0.4f;
    }
  }
  report.at_most("check backgrounds, searches with a confidence above 0.4, %",
                 100.0 * empty_confident / backgrounds.size(), kRecorded.empty_confident);
  const char* names[4] = {"upright", "turned 90", "turned 180", "turned 270"};
  for (int quarters = 1; quarters < 4; ++quarters) {
    const Summary turned_summary = summarise(results[quarters]);
    report.at_most(std::string("check, inner points, ") + names[quarters] + ", %",
                   turned_summary.inner, kRecorded.turned[quarters - 1]);
    report.note(std::string("check, contour points, ") + names[quarters] + ", %",
                turned_summary.contour);
  }
  report.picture("descent_check", contact_sheet(sheet, 6, 240));
}

// The scenes searched from their labelled boxes, jittered: the search apart from the detector.
void scenes(Report& report) {
  std::vector<Result> results;
  std::vector<Photo> sheet;
  Handle handle;
  // Counts the faces actually searched, not the labels, and serves as their seed. Adding a scene
  // or changing the yaw limit shifts the jitter of every later face.
  int index = 0;
  for (const Scene& scene : read_scenes(report.corpus())) {
    const Photo photo = read_photo(scene.path);
    GrayScene gray = gray_scene_of(photo);
    for (const FaceLabel& face : scene.faces) {
      if (std::fabs(face.yaw) >= 30) continue;
      std::mt19937 random(static_cast<uint32_t>(index++));
      int32_t box[4];
      jittered_box(face, 0.08, 0.05, random, box);
      const Points points = still_search(handle.handle, gray.image(), box, kOrientUpright);
      const auto truth = descent_points_of(face);
      results.push_back({point_error(points.data(), truth, face.eye_span(), 3, kSdmPointCount),
                         point_error(points.data(), truth, face.eye_span(), 0, 3),
                         cheek_luma(photo, face)});
      if (sheet.size() < 12) {
        // `photo_of` takes its dot size from this label, so it has to be set for each face before
        // the drawing.
        gray.face = face;
        const Rect area = intersect(
            inflate(face.box(), static_cast<int>(face.side / 3), static_cast<int>(face.side / 3)),
            rect_of_size(photo.width, photo.height));
        sheet.push_back(cropped(photo_of(gray, points), area));
      }
    }
  }
  const Summary summary = summarise(results);
  report.note("scenes from labelled boxes, faces", static_cast<double>(results.size()));
  report.at_most("scenes, inner points, %", summary.inner, kRecorded.scene_inner);
  report.at_most("scenes, faces with inner error above 10 %, %", summary.above_ten,
                 kRecorded.scene_above_ten);
  report.at_most("scenes, contour points, %", summary.contour, kRecorded.scene_contour);
  report.note("scenes, darkest third minus the rest, points", summary.dark - summary.rest);
  report.picture("descent_scenes", contact_sheet(sheet, 4, 300));
}

// The orientation code the integrated engine searches a detection with: frontal (1 to 4) and
// profile (13 to 16) detections at a right angle; 0 for the rolled ones, which it does not search.
int32_t search_code(int32_t detected) {
  // Profile codes map onto the frontal code of the same turn: 15 becomes 3.
  if (detected >= 13 && detected <= 16) detected -= 12;
  // Codes 5 to 12 fall outside this range and give 0, as does any other value, so 0 can serve as
  // the mark for "not searched".
  return detected >= kOrientUpright && detected <= kOrient180 ? detected : 0;
}
// Passed to `nearest_detection` as its filter, so that a rolled detection is not chosen for a
// face.
bool searchable(int32_t detected) { return search_code(detected) != 0; }

// The scenes again, from the detector's boxes as the integrated engine passes them: each labelled
// face takes the detection nearest its centre, if one lies within 0.3 of its side and is reported
// upright or turned by a right angle.
void scenes_from_detector(Report& report) {
  std::vector<Result> results, upright;
  int faces_seen = 0;
  double side_ratio = 0;
  Handle handle;
  for (const Scene& scene : read_scenes(report.corpus())) {
    const Photo photo = read_photo(scene.path);
    Frame frame(photo, Layout::kNv21);
    Offscreen host = frame.host();
    QFD_HANDLE detector = nullptr;
    // A scene whose detector cannot be made is left out before its faces are counted, so it does
    // not lower the found share.
    if (QFD_InitialFaceEngine(nullptr, &detector, 8, 16, kMaxFaces) != 0) continue;
    Detections detections;
    QFD_StillImageFaceDetection(nullptr, detector, &host, &detections.found, nullptr, nullptr);
    QFD_UninitialFaceEngine(nullptr, detector);
    // The search reads the same luma plane as the detector did, through a pointer into `frame`,
    // which therefore has to outlive the loop over the faces.
    SdmImage image{kFormatNv21, host.ppu8Plane[0], host.width, host.height, host.pi32Pitch[0]};
    for (const FaceLabel& face : scene.faces) {
      if (std::fabs(face.yaw) >= 30) continue;
      // Counted before the detection is looked up: a missed face lowers the found share but adds
      // nothing to the point errors, which cover found faces only.
      ++faces_seen;
      const int best = nearest_detection(detections, face, searchable);
      if (best < 0) continue;
      const Rect& r = detections.rects[best];
      // Summed once for each entry added to `results`, so the report can divide by the size of
      // that vector.
      side_ratio += r.width() / face.side;
      int32_t box[4];
      box_of(r, box);
      const int32_t code = search_code(detections.orientation[best]);
      const Points points = still_search(handle.handle, image, box, code);
      const auto truth = descent_points_of(face);
      results.push_back({point_error(points.data(), truth, face.eye_span(), 3, kSdmPointCount),
                         point_error(points.data(), truth, face.eye_span(), 0, 3),
                         cheek_luma(photo, face)});
      // The scenes' faces are upright: a box reported turned by a right angle cannot be searched.
      if (code == kOrientUpright) upright.push_back(results.back());
    }
  }
  const Summary summary = summarise(results);
  const Summary upright_summary = summarise(upright);
  report.note("scenes from the detector's boxes: faces found upright or at a right angle, %",
              100.0 * results.size() / std::max(1, faces_seen));
  report.note("scenes from the detector's boxes: their side over the labelled side",
              side_ratio / std::max<size_t>(1, results.size()));
  report.at_most("scenes from the detector's boxes, inner points, %", summary.inner,
                 kRecorded.detected_inner);
  report.at_most("scenes from the detector's boxes, faces above 10 %, %", summary.above_ten,
                 kRecorded.detected_above_ten);
  report.note("scenes from the detector's boxes, contour points, %", summary.contour);
  report.note("scenes from the detector's boxes: reported turned by a right angle, % of found",
              100.0 * static_cast<double>(results.size() - upright.size()) /
                  std::max<size_t>(1, results.size()));
  report.note("scenes from the detector's upright boxes, inner points, %", upright_summary.inner);
  report.note("scenes from the detector's upright boxes, faces above 10 %, %",
              upright_summary.above_ten);
}

// With no noise it returns early and draws nothing from `random`, so the generator's later numbers
// are unaffected.
GrayScene gray_of(const Photo& photo, double noise, std::mt19937& random) {
  GrayScene scene = gray_scene_of(photo);
  if (noise <= 0) return scene;
  std::normal_distribution<double> grain(0, 1);
  // Rounded and clamped before the cast, since a byte would wrap: a luma of 254 with 4 added is
  // stored as 255, not 2.
  for (uint8_t& luma : scene.luma)
    luma = static_cast<uint8_t>(std::clamp(std::lround(luma + noise * grain(random)), 0L, 255L));
  return scene;
}

// Searches one frame in mode 1 and returns nonzero while the face is held. `points` goes in and
// out: the caller keeps the array, and the handle, from one frame to the next.
int32_t follow(SdmHandle* handle, GrayScene& scene, const int32_t box[4], Points& points) {
  int32_t rect[4] = {box[0], box[1], box[2], box[3]};
  int32_t orientation = kOrientUpright;
  const SdmFaces faces{rect, 1, &orientation};
  SdmImage image = scene.image();
  sdm_search(nullptr, handle, &image, &faces, kSdmModeFollow, points.data());
  return handle->instance[0]->tracked;
}

// Three runs: a warped portrait that has to be followed, a still one that must not jitter, and an
// empty frame that has to be let go. The last uses the second run's handle, because only a handle
// that already holds a face can lose it.
void tracking(Report& report) {
  const Portrait& portrait = astronaut();
  std::mt19937 random(5);
  Handle handle;
  int32_t box[4];
  const Rect labelled = portrait.face.box();
  box[0] = labelled.left, box[1] = labelled.top, box[2] = labelled.width(),
  box[3] = labelled.height();
  // Drifting and turning: up to 60 pixels aside, 20 degrees of roll and 15 % of scale.
  int lost = 0;
  double error = 0;
  std::vector<Photo> sheet;
  Points points{};
  for (int frame = 0; frame < 100; ++frame) {
    // One full cycle in 100 frames. At frame 25 the phase is a quarter turn: the face is 60 pixels
    // aside, at its middle height, at 0.85 of its size and rolled by 20 degrees.
    const double phase = frame / 100.0 * 2 * 3.14159265358979;
    const Mapping motion =
        Mapping::similarity(portrait.face.centre,
                            {static_cast<float>(portrait.face.centre.x + 60 * std::sin(phase)),
                             static_cast<float>(portrait.face.centre.y + 25 * std::sin(2 * phase))},
                            1 + 0.15 * std::sin(3 * phase), 20 * std::sin(phase));
    const Photo moved = warped(portrait.photo, motion, portrait.photo.width, portrait.photo.height);
    GrayScene scene = gray_of(moved, 2, random);
    // Mapped by the same motion as the photo, so the label stays on the face it is compared with.
    const FaceLabel face = portrait.face.mapped(motion);
    // The tracker hands over the face's box of each frame, upright as the detector gives it.
    const Rect moving = face.box();
    const int32_t frame_box[4] = {moving.left, moving.top, moving.width(), moving.height()};
    const bool followed = follow(handle.handle, scene, frame_box, points);
    // Lost frames are left out of the error, which is why the mean divides by 100 minus this
    // count, with a lower bound of 1 in case every frame is lost.
    lost += !followed;
    if (followed) {
      error +=
          point_error(points.data(), descent_points_of(face), face.eye_span(), 3, kSdmPointCount);
    }
    if (frame % 20 == 0) sheet.push_back(photo_of(scene, points));
  }
  report.at_most("mode 1, frames lost of 100 while drifting and turning", lost, 0);
  report.note("mode 1, inner points while drifting, % (against an approximate label)",
              100 * error / std::max(1, 100 - lost));
  report.picture("descent_follow", contact_sheet(sheet, 5, 256));

  // A still face with sensor noise.
  Handle still;
  Points previous{};
  double movement = 0;
  int moves = 0;
  for (int frame = 0; frame < 40; ++frame) {
    // The photo is the same each time and only the grain is new, so whatever the points move is
    // due to noise.
    GrayScene scene = gray_of(portrait.photo, 3, random);
    follow(still.handle, scene, box, points);
    // Frame 0 has nothing before it, and the step from 0 to 1 is left out as well. Frames 2 to 39
    // give 38 moves.
    if (frame >= 2) {
      double sum = 0;
      for (int i = 0; i < kSdmPointCount; ++i) {
        sum += std::hypot(points[i].x - previous[i].x, points[i].y - previous[i].y);
      }
      movement += sum / kSdmPointCount / portrait.face.eye_span();
      ++moves;
    }
    // Kept outside the condition, so that frame 2 is compared with frame 1.
    previous = points;
  }
  report.at_most("mode 1, still face with noise, movement a frame, %", 100 * movement / moves, 0.5);

  // The face goes: frames of a background until the search lets go.
  GrayScene empty =
      gray_of(Photo(portrait.photo.width, portrait.photo.height, argb_of(90, 110, 100)), 3, random);
  // Counts the frames on which the face is still held; the report adds the one that lets go. A
  // search that never lets go stops at 10 and is reported as 11, well past the limit of 2.
  int frames = 0;
  while (frames < 10 && follow(still.handle, empty, box, points)) ++frames;
  report.at_most("mode 1, frames until a vanished face is let go", frames + 1, 2);
}

// The smallest pool in which a handle is made, searches a face in modes 0 and 2 and is released.
void memory(Report& report) {
  const Portrait& portrait = astronaut();
  std::mt19937 random(1);
  GrayScene scene = gray_of(portrait.photo, 0, random);
  const Rect labelled = portrait.face.box();
  const int32_t box[4] = {labelled.left, labelled.top, labelled.width(), labelled.height()};
  // Tries one pool size from creation to release. The buffer is the pool's memory, so the handle
  // has to go back to the pool before the function returns and frees it.
  const auto works = [&](int32_t bytes) {
    std::vector<uint8_t> buffer(bytes);
    MemHandle pool = MMemMgrCreate(buffer.data(), bytes);
    SdmHandle* handle = sdm_create(pool);
    if (handle == nullptr) return false;
    const Points points = still_search(handle, scene.image(), box, kOrientUpright);
    sdm_release(pool, &handle);
    return points[kSdmPointCount - 1].x != 0;
  };
  // The bisection takes the low end as too small and the high end as enough without trying either,
  // and assumes that a larger pool works whenever a smaller one does. Fourteen halvings bring the
  // gap to 252 bytes, so the answer is at most that much above the true minimum.
  int32_t low = 1 << 16, high = 1 << 22;
  while (high - low > 256) {
    const int32_t middle = low + (high - low) / 2;
    (works(middle) ? high : low) = middle;
  }
  // If no size tried had worked, `high` would still be 4 MB and exceed this limit of 1 MB.
  report.at_most("create, modes 0 and 2, release: pool bytes needed", high, 1 << 20);
  Handle handle;
  // Started after the handle is made, so the mean covers the two searches but not the creation.
  const auto start = std::chrono::steady_clock::now();
  constexpr int kRuns = 50;
  for (int run = 0; run < kRuns; ++run)
    still_search(handle.handle, scene.image(), box, kOrientUpright);
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  report.note("modes 0 and 2 on one face, milliseconds (this machine)", spent.count() / kRuns);
}

// Each part makes its own handles and generators, so none depends on a search made by another.
void run(Report& report) {
  check_faces(report);
  scenes(report);
  scenes_from_detector(report);
  tracking(report);
  memory(report);
}

// Nothing refers to this object by name. Constructing it at start-up is what hands over `run`
// under the name "descent".
const Evaluation registered("descent", run);

}  // namespace
}  // namespace quarnel
