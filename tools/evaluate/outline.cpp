// The 95-point outline search through the engine's key-sheet calls, on the scenes' faces with a
// yaw under 20 degrees, from the detector's boxes (the engine's own face detection), upright and
// with the photo turned by a quarter, a half and three quarters. Errors are the mean point
// distance over the outer-eye-corner distance: the 76 inner points (brows, eyes, nose, lips) and
// the 19 contour points. The same search is also run stage by stage on the prepared work image,
// so that each stage's effect on its own points shows, from the starting shape on; and in a
// pool, for the memory one face needs. How far the contour lies outside the labelled one (inside
// when negative) shows whether its error is a shrinking or a misshaping.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "engine/context.h"
#include "evaluate/evaluation.h"
#include "landmarks/outline/global_model.h"
#include "landmarks/outline/operations.h"
#include "quarnel/engine.h"
#include "quarnel/memory.h"
#include "quarnel/outline.h"

namespace quarnel {
namespace {

using Outline = std::array<Point, kLandmarkCount>;

// What the committed tables score. The aims are 4 % for the inner points and 8 % for the
// contour at every orientation, each at most half the starting shape's, in 10 MB.
constexpr int kContourPoints = 19;  // Slots 0 to 18; the inner points follow.

constexpr struct {
  double inner, contour;
  double turned_inner[3], turned_contour[3];
  double start_inner, start_contour;  // Shares of the starting shape's error.
  double pool_bytes;
} kRecorded = {3.21, 7.29, {3.38, 3.02, 3.29}, {7.22, 7.07, 7.17}, 0.405, 0.412, 5.6e6};

// The stages as the key-sheet outline runs them: the starting shape, then after the global, the
// two-eye, the left-eye, the right-eye and the mouth model; and the global model stopped after its
// coarsest and after its middle level.
enum Stage { kStart, kGlobal, kEyes, kLeft, kRight, kMouth, kCoarsest, kMiddle, kStages };

// From the search's upright image into the photo through the engine's back mapping, rounded and
// kept a pixel inside its edges.
void map_back(const OutlineSearch& search, const Offscreen& image, Outline& outline) {
  const float* m = search.back;
  auto round = [](float v) { return static_cast<int32_t>(v < 0 ? v - 0.5f : v + 0.5f); };
  auto border = [](int32_t v, int32_t limit) {
    return v <= 0 ? 1 : (v >= limit - 1 ? limit - 2 : v);
  };
  for (Point& p : outline) {
    const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    p = {border(round(m[0] * x + m[1] * y + m[2]), image.width),
         border(round(m[3] * x + m[4] * y + m[5]), image.height)};
  }
}

// A work-image outline in the photo, as the mouth search and the engine map the last one.
Outline in_photo(const Outline& work, const OutlineSearch& search, const Offscreen& image) {
  Outline out = work;
  PntsRotateBack(out.data(), out.data(), &search.rotation);
  for (Point& p : out) {
    p.x = static_cast<int32_t>(int64_t{p.x} * search.crop.cropWidth / search.crop.zoomWidth) +
          search.crop.left;
    p.y = static_cast<int32_t>(int64_t{p.y} * search.crop.cropWidth / search.crop.zoomWidth) +
          search.crop.top;
  }
  map_back(search, image, out);
  return out;
}

// Runs the five models on the prepared search with `memory`, keeping each stage's outline in the
// photo; false if a stage fails.
bool run_stages(const OutlineSearch& search, const Offscreen& image, MemHandle memory,
                const uint8_t* table, std::array<Outline, kStages>* stages) {
  Outline work{};
  Point sheet[kLandmarkCount] = {};
  const GvsRect& w = search.window;
  GvsImage gvs = search.search;
  GvsGlobalModel* global = gvs_create_global(memory, table);
  if (global == nullptr) return false;
  GvsSearchPlan none{};
  none.firstLevel = -1;  // No level: the starting shape.
  int32_t result = gvs_search_global(global, memory, &gvs, w.x, w.y, w.width, w.height, work.data(),
                                     &none, 1, sheet, kGvsSearchFull);
  if (result == 0) (*stages)[kStart] = in_photo(work, search, image);
  for (const auto& [stage, last] : {std::pair{kCoarsest, 2}, std::pair{kMiddle, 1}}) {
    GvsSearchPlan partial = make_plan(2, last, 8, 24);
    std::copy_n(&kGvsGlobalMasks.level[0][0], sizeof(partial.globalMask),
                &partial.globalMask[0][0]);
    if (result == 0)
      result = gvs_search_global(global, memory, &gvs, w.x, w.y, w.width, w.height, work.data(),
                                 &partial, 1, sheet, kGvsSearchFull);
    if (result == 0) (*stages)[stage] = in_photo(work, search, image);
  }
  if (result == 0)
    result = gvs_search_global(global, memory, &gvs, w.x, w.y, w.width, w.height, work.data(),
                               nullptr, 1, sheet, kGvsSearchFull);
  gvs_release_global(&global, memory);
  if (result != 0) return false;
  (*stages)[kGlobal] = in_photo(work, search, image);
  GvsEyeModel* eyes = gvs_create_eye(memory, table);
  result = gvs_search_eye(eyes, memory, &gvs, w.x, w.y, w.width, w.height, work.data(), nullptr, 1,
                          kGvsSearchFull);
  gvs_release_eye(&eyes, memory);
  if (result != 0) return false;
  (*stages)[kEyes] = in_photo(work, search, image);
  GvsSingleEyeModel* left = gvs_create_lefteye(memory, table);
  result = gvs_search_lefteye(left, memory, &gvs, w.x, w.y, w.width, w.height, work.data(), nullptr,
                              1, kGvsSearchFull);
  gvs_release_lefteye(&left, memory);
  if (result != 0) return false;
  (*stages)[kLeft] = in_photo(work, search, image);
  GvsSingleEyeModel* right = gvs_create_righteye(memory, table);
  result = gvs_search_righteye(right, memory, &gvs, w.x, w.y, w.width, w.height, work.data(),
                               nullptr, 1, kGvsSearchFull);
  gvs_release_righteye(&right, memory);
  if (result != 0) return false;
  (*stages)[kRight] = in_photo(work, search, image);
  GvsMouthModel* mouth = gvs_create_mouth(memory, table);
  GvsRotation rotation = search.rotation;
  GvsCrop crop = search.crop;
  result = gvs_search_mouth(mouth, memory, &gvs, w.x, w.y, w.width, w.height, work.data(), nullptr,
                            1, kGvsSearchFull, &rotation, &crop);
  gvs_release_mouth(&mouth, memory);
  if (result != 0) return false;
  // The mouth search has mapped the outline through the crop; the engine maps it on.
  map_back(search, image, work);
  (*stages)[kMouth] = work;
  return true;
}

double error(const Outline& found, const FaceLabel& face, int first, int end) {
  double sum = 0;
  for (int i = first; i < end; ++i)
    sum += std::hypot(found[i].x - face.landmarks[i].x, found[i].y - face.landmarks[i].y);
  return 100 * sum / (end - first) / face.eye_span();
}

// How far the contour lies outside the labelled one, as a mean over its points of the offset along
// the direction from the labelled inner points' centre to each labelled point, in % of the
// outer-eye-corner distance; negative inside.
double outward(const Outline& found, const FaceLabel& face) {
  double cx = 0, cy = 0;
  for (int i = kContourPoints; i < kLandmarkCount; ++i)
    cx += face.landmarks[i].x, cy += face.landmarks[i].y;
  cx /= kLandmarkCount - kContourPoints, cy /= kLandmarkCount - kContourPoints;
  double sum = 0;
  for (int i = 0; i < kContourPoints; ++i) {
    const double dx = face.landmarks[i].x - cx, dy = face.landmarks[i].y - cy;
    const double length = std::max(1e-6, std::hypot(dx, dy));
    sum += ((found[i].x - face.landmarks[i].x) * dx + (found[i].y - face.landmarks[i].y) * dy) /
           length;
  }
  return 100 * sum / kContourPoints / face.eye_span();
}

bool matches(const Rect& box, const FaceLabel& face) {
  return matches_label((box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0,
                       box.right - box.left, face);
}

struct FaceResult {
  std::array<Outline, kStages> stages;
  Outline keysheet;
  bool same = false;
  FaceLabel face;
  int scene = 0;
};

// Every face of the scenes with a yaw under 20 that the engine finds, in the photo turned by
// `quarters`.
std::vector<FaceResult> search_scenes(const std::vector<Scene>& scenes, int quarters, int* missed) {
  std::vector<std::vector<FaceResult>> found(scenes.size());
  std::vector<int> lost(scenes.size(), 0);
#pragma omp parallel for schedule(dynamic, 1)
  for (int s = 0; s < static_cast<int>(scenes.size()); ++s) {
    std::vector<FaceLabel> faces;
    for (const FaceLabel& face : scenes[s].faces)
      if (std::fabs(face.yaw) < 20) faces.push_back(face);
    if (faces.empty()) continue;
    Photo photo = read_photo(scenes[s].path);
    if (quarters != 0) {
      const Mapping turn = turn_mapping(photo, quarters);
      for (FaceLabel& face : faces) face = face.mapped(turn);
      photo = turned(photo, quarters);
    }
    const Frame frame(photo, Layout::kNv21);
    const Offscreen image = frame.host();
    EngineHandle engine = nullptr;
    if (QNV_Create(nullptr, nullptr, &engine) != 0) continue;
    FaceList detected{};
    QNV_FaceDetect(engine, &image, kModeHostStill, 16, &detected);
    std::vector<Point> none(kLandmarkCount);
    OutlineEntry entries[kMaxFaces] = {};
    for (auto& entry : entries) entry = {none.data(), kLandmarkCount};
    QNV_ResetFaceInImage(engine, &image, &detected, entries, nullptr, nullptr, kModeHostStill);
    EngineContext& context = *context_of(engine);
    for (const FaceLabel& face : faces) {
      int index = -1;
      for (int i = 0; i < context.face_count && index < 0; ++i)
        if (matches(context.rects[i], face)) index = i;
      if (index < 0) {
        ++lost[s];
        continue;
      }
      FaceResult result;
      result.face = face;
      result.scene = s;
      if (QNV_KeySheetToServer(engine, index) == nullptr ||
          !run_stages(context.outline_search, context.current_image, nullptr,
                      context.init.outline_table, &result.stages)) {
        ++lost[s];
        continue;
      }
      Point sheet[kLandmarkCount] = {};
      OutlineEntry entry{};
      if (QNV_OutlineByKeySheet(engine, sheet, &entry) != 0) {
        ++lost[s];
        continue;
      }
      std::copy_n(entry.points, kLandmarkCount, result.keysheet.begin());
      result.same = result.keysheet == result.stages[kMouth];
      found[s].push_back(result);
    }
    QNV_Release(engine);
  }
  std::vector<FaceResult> all;
  for (int s = 0; s < static_cast<int>(scenes.size()); ++s) {
    *missed += lost[s];
    for (FaceResult& r : found[s]) all.push_back(r);
  }
  return all;
}

// The face and its surroundings, at least 400 pixels across: the starting shape in blue, the
// labels in green and the outline found in red.
Photo drawn(const Scene& scene, const FaceResult& result, int quarters) {
  Photo photo = read_photo(scene.path);
  if (quarters != 0) photo = turned(photo, quarters);
  const Rect box = result.face.box();
  const int grow = box.width() / 2;
  const Rect area = {std::max(0, box.left - grow), std::max(0, box.top - grow),
                     std::min(photo.width, box.right + grow),
                     std::min(photo.height, box.bottom + grow)};
  const double zoom = std::max(1.0, 400.0 / area.width());
  Photo sheet = resized(cropped(photo, area), static_cast<int>(area.width() * zoom),
                        static_cast<int>(area.height() * zoom));
  auto at = [&](float x, float y) {
    return Position{static_cast<float>((x - area.left) * zoom),
                    static_cast<float>((y - area.top) * zoom)};
  };
  auto dot = [&](Position p, uint32_t colour) {
    draw_dot(sheet, {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)}, colour, 1);
  };
  const Outline& o = result.keysheet;
  const Outline& start = result.stages[kStart];
  for (int i = 0; i < kLandmarkCount; ++i) {
    dot(at(static_cast<float>(start[i].x), static_cast<float>(start[i].y)), 0xFF4080FF);
    dot(at(result.face.landmarks[i].x, result.face.landmarks[i].y), 0xFF00FF00);
  }
  auto line = [&](int a, int b) {
    draw_line(sheet, at(static_cast<float>(o[a].x), static_cast<float>(o[a].y)),
              at(static_cast<float>(o[b].x), static_cast<float>(o[b].y)), 0xFFFF2020);
  };
  for (int i = 0; i < 18; ++i) line(i, i + 1);
  for (int first : {19, 29}) {
    for (int i = 0; i < 9; ++i) line(first + i, first + i + 1);
    line(first + 9, first);
  }
  for (int first : {39, 51}) {
    for (int i = 0; i < 11; ++i) line(first + i, first + i + 1);
    line(first + 11, first);
  }
  for (int i = 63; i < 74; ++i) line(i, i + 1);
  for (int i = 75; i < 86; ++i) line(i, i + 1);
  line(86, 75);
  for (int i = 87; i < 94; ++i) line(i, i + 1);
  line(94, 87);
  return sheet;
}

// The smallest pool in which the five models search a face, its search image included.
int32_t pool_needed(const Scene& scene, const FaceLabel& face) {
  const Photo photo = read_photo(scene.path);
  const Frame frame(photo, Layout::kNv21);
  const Offscreen image = frame.host();
  EngineHandle engine = nullptr;
  if (QNV_Create(nullptr, nullptr, &engine) != 0) return 0;
  FaceList faces{};
  faces.lFaceNum = 1;
  faces.rects[0] = face.box();
  std::vector<Point> none(kLandmarkCount);
  OutlineEntry entries[kMaxFaces] = {};
  for (auto& entry : entries) entry = {none.data(), kLandmarkCount};
  QNV_ResetFaceInImage(engine, &image, &faces, entries, nullptr, nullptr, kModeHostStill);
  EngineContext& context = *context_of(engine);
  QNV_KeySheetToServer(engine, 0);
  const OutlineSearch prepared = context.outline_search;
  std::vector<uint8_t> pixels(prepared.search.data, prepared.search.data + kGvsWorkImageBytes);
  const auto works = [&](int32_t bytes) {
    std::vector<uint8_t> buffer(bytes);
    MemHandle pool = MMemMgrCreate(buffer.data(), bytes);
    OutlineSearch search = prepared;
    search.search.data = static_cast<uint8_t*>(MMemAlloc(pool, kGvsWorkImageBytes));
    if (search.search.data == nullptr) return false;
    std::copy(pixels.begin(), pixels.end(), search.search.data);
    std::array<Outline, kStages> stages;
    const bool done = run_stages(search, image, pool, context.init.outline_table, &stages);
    MMemFree(pool, search.search.data);
    MMemMgrDestroy(pool);
    return done;
  };
  int32_t low = 1 << 20, high = 32 << 20;
  if (!works(high)) high = 0;
  while (high > 0 && high - low > 4096) {
    const int32_t middle = low + (high - low) / 2;
    (works(middle) ? high : low) = middle;
  }
  QNV_Release(engine);
  return high;
}

void evaluate_outline(Report& report) {
  const std::vector<Scene> scenes = read_scenes(report.corpus());
  const char* names[4] = {"upright", "turned 90", "turned 180", "turned 270"};
  for (int quarters = 0; quarters < 4; ++quarters) {
    int missed = 0;
    const std::vector<FaceResult> results = search_scenes(scenes, quarters, &missed);
    std::vector<double> errors[kStages][2];
    std::vector<double> eyes_before[2], eyes_after[2], left_before, left_after, right_before,
        right_after, mouth_before, mouth_after;
    int same = 0;
    for (const FaceResult& r : results) {
      for (int s = 0; s < kStages; ++s) {
        errors[s][0].push_back(error(r.stages[s], r.face, kContourPoints, kLandmarkCount));
        errors[s][1].push_back(error(r.stages[s], r.face, 0, kContourPoints));
      }
      same += r.same;
      eyes_before[0].push_back(error(r.stages[kGlobal], r.face, 39, 63));
      eyes_after[0].push_back(error(r.stages[kEyes], r.face, 39, 63));
      left_before.push_back(error(r.stages[kEyes], r.face, 39, 51));
      left_after.push_back(error(r.stages[kLeft], r.face, 39, 51));
      right_before.push_back(error(r.stages[kLeft], r.face, 51, 63));
      right_after.push_back(error(r.stages[kRight], r.face, 51, 63));
      mouth_before.push_back(error(r.stages[kRight], r.face, 75, 95));
      mouth_after.push_back(error(r.stages[kMouth], r.face, 75, 95));
    }
    const std::string name = names[quarters];
    std::vector<double> inner, contour, start_outward, found_outward;
    for (const FaceResult& r : results) {
      inner.push_back(error(r.keysheet, r.face, kContourPoints, kLandmarkCount));
      contour.push_back(error(r.keysheet, r.face, 0, kContourPoints));
      start_outward.push_back(outward(r.stages[kStart], r.face));
      found_outward.push_back(outward(r.keysheet, r.face));
    }
    report.note(name + ": faces searched", static_cast<double>(results.size()));
    report.note(name + ": faces the engine did not find (left out)", missed);
    report.note(name + ": key-sheet outlines equal to the stages run one by one", same);
    const double recorded_inner =
        quarters == 0 ? kRecorded.inner : kRecorded.turned_inner[quarters - 1];
    const double recorded_contour =
        quarters == 0 ? kRecorded.contour : kRecorded.turned_contour[quarters - 1];
    report.at_most(name + ": median error, 76 inner points (%)", median(inner), recorded_inner);
    report.at_most(name + ": median error, contour (%)", median(contour), recorded_contour);
    report.note(name + ": starting shape, 76 inner points (%)", median(errors[kStart][0]));
    report.note(name + ": starting shape, contour (%)", median(errors[kStart][1]));
    if (quarters == 0) {
      report.at_most(name + ": inner error over the starting shape's",
                     median(inner) / median(errors[kStart][0]), kRecorded.start_inner);
      report.at_most(name + ": contour error over the starting shape's",
                     median(contour) / median(errors[kStart][1]), kRecorded.start_contour);
    }
    report.note(name + ": contour's outward offset, starting shape and found (%)",
                median(start_outward));
    report.note(name + ":   found", median(found_outward));
    for (const auto& [stage, what] : {std::pair{kCoarsest, "global model, coarsest level only"},
                                      std::pair{kMiddle, "global model, two coarser levels"}}) {
      std::vector<double> stage_outward;
      stage_outward.reserve(results.size());
      for (const FaceResult& r : results) stage_outward.push_back(outward(r.stages[stage], r.face));
      report.note(name + ": " + what + ", inner (%)", median(errors[stage][0]));
      report.note(name + ":   contour", median(errors[stage][1]));
      report.note(name + ":   contour's outward offset", median(stage_outward));
    }
    report.note(name + ": after the global model, inner (%)", median(errors[kGlobal][0]));
    report.note(name + ": after the global model, contour (%)", median(errors[kGlobal][1]));
    report.note(name + ": eye points before, after the two-eye model (%)", median(eyes_before[0]));
    report.note(name + ":   after", median(eyes_after[0]));
    report.note(name + ": left-eye points before, after the left-eye model (%)",
                median(left_before));
    report.note(name + ":   after", median(left_after));
    report.note(name + ": right-eye points before, after the right-eye model (%)",
                median(right_before));
    report.note(name + ":   after", median(right_after));
    report.note(name + ": mouth points before, after the mouth model (%)", median(mouth_before));
    report.note(name + ":   after", median(mouth_after));
    if (report.wants_pictures()) {
      for (size_t i = 0; i < results.size() && i < 60; i += 6)
        report.picture("outline-" + std::to_string(quarters) + "-" + std::to_string(i),
                       drawn(scenes[results[i].scene], results[i], quarters));
    }
  }
  // A portrait-sized face of the first scene that has one.
  for (const Scene& scene : scenes) {
    if (scene.faces.empty()) continue;
    const int32_t bytes = pool_needed(scene, scene.faces[0]);
    report.at_most("one face, create, search and release all five models: pool bytes", bytes,
                   kRecorded.pool_bytes);
    break;
  }
}

const Evaluation registered("outline", evaluate_outline);

}  // namespace
}  // namespace quarnel
