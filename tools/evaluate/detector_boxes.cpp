// The face detector's boxes against the labelled ones, which the descent search's model is trained
// on: the ratio of their sides and the offset of their centres, over the scenes and over `train`
// faces set into scenes at every size, by detection code, by how many windows made the box (a
// pair is the fine verification's) and by the box's side in working pixels.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "base/studio_swing.h"
#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "evaluate/evaluation.h"
#include "quarnel/detect.h"
#include "train/descent/boxes.h"
#include "train/descent/scene.h"

namespace quarnel {
namespace {

struct Box {
  double ratio, dx, dy;  // Side over the labelled side; centre offset over the labelled side.
  int code;
  int windows;       // Windows in the box: 2 for the fine verification's pair.
  int working_side;  // In the detector's working image, 320 pixels long.
  double roll;       // The face's roll in the scene, degrees.
};

double mean_of(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double spread_of(const std::vector<double>& values) {
  const double mean = mean_of(values);
  double sum = 0;
  for (double v : values) sum += (v - mean) * (v - mean);
  return values.empty() ? 0 : std::sqrt(sum / static_cast<double>(values.size()));
}

double share_beyond(const std::vector<double>& values, double mean, double limit) {
  int beyond = 0;
  for (double v : values) beyond += std::fabs(v - mean) > limit;
  return values.empty() ? 0 : 100.0 * beyond / static_cast<double>(values.size());
}

struct Stat {
  std::vector<double> log_ratio, dx, dy, roll;
  void add(const Box& b) {
    log_ratio.push_back(std::log(b.ratio));
    dx.push_back(b.dx);
    dy.push_back(b.dy);
    roll.push_back(b.roll);
  }
  void report(Report& out, const std::string& what, bool detailed = false) const {
    const size_t n = log_ratio.size();
    if (n < 5) return;
    out.note(what + ": faces", static_cast<double>(n));
    out.note(what + ": side over the labelled side", std::exp(mean_of(log_ratio)));
    out.note(what + ": its log spread", spread_of(log_ratio));
    const double x = spread_of(dx), y = spread_of(dy);
    out.note(what + ": centre off by, x and y in sides", std::sqrt(x * x + y * y));
    if (!detailed) return;
    // What a trainer needs to draw such boxes: each axis's mean and spread, and how much lies
    // beyond twice the spread, which a normal draw gives 4.6 % of the time.
    out.note(what + ": centre x, mean in sides", mean_of(dx));
    out.note(what + ": centre x, spread", x);
    out.note(what + ": centre y, mean in sides (down)", mean_of(dy));
    out.note(what + ": centre y, spread", y);
    out.note(what + ": side beyond twice its log spread, %",
             share_beyond(log_ratio, mean_of(log_ratio), 2 * spread_of(log_ratio)));
    out.note(what + ": centre y beyond twice its spread, %", share_beyond(dy, mean_of(dy), 2 * y));
    out.note(what + ": centre x beyond twice its spread, %", share_beyond(dx, mean_of(dx), 2 * x));
    out.note(what + ": roll of the faces found, spread in degrees", spread_of(roll));
  }
};

// The detection nearest the face, within 0.3 of its side, reported upright or at a right angle.
bool detect(const GrayScene& scene, const FaceLabel& face, Box& out) {
  QFD_HANDLE detector = nullptr;
  if (QFD_InitialFaceEngine(nullptr, &detector, 8, 16, kMaxFaces) != 0) return false;
  Detections detections;
  const bool ran = detect_faces(detector, scene, detections);
  QFD_UninitialFaceEngine(nullptr, detector);
  const int best = ran ? nearest_detection(detections, face, frontal_at_right_angle) : -1;
  if (best < 0) return false;
  const int width = scene.width & ~1, height = scene.height & ~1;
  const Rect& r = detections.rects[best];
  const float t = 320.0f;
  const float zoom =
      (width <= t && height <= t) ? 1.0f : (width <= height ? height / t : width / t);
  const double dx = (r.left + r.right) / 2.0 - face.centre.x;
  const double dy = (r.top + r.bottom) / 2.0 - face.centre.y;
  out = {r.width() / face.side,
         dx / face.side,
         dy / face.side,
         detections.orientation[best],
         detections.neighbours[best],
         static_cast<int>(std::lround(r.width() / zoom)),
         face.roll};
  return true;
}

// The scene cut down or set into a larger canvas, so that the face takes every working size.
GrayScene rescaled(const GrayScene& placed, const Photo& fill, std::mt19937& random) {
  const double k =
      std::exp(std::uniform_real_distribution<double>(std::log(0.55), std::log(4.5))(random));
  const int width = std::max(48, static_cast<int>(placed.width * k));
  const int height = std::max(48, static_cast<int>(placed.height * k));
  GrayScene scene;
  scene.width = width, scene.height = height;
  scene.luma.resize(static_cast<size_t>(width) * height);
  const int ox = std::uniform_int_distribution<int>(std::min(0, width - placed.width),
                                                    std::max(0, width - placed.width))(random);
  const int oy = std::uniform_int_distribution<int>(std::min(0, height - placed.height),
                                                    std::max(0, height - placed.height))(random);
  // Keep the face inside when cutting.
  const int fx = static_cast<int>(placed.face.centre.x),
            fy = static_cast<int>(placed.face.centre.y);
  const int sx = k < 1 ? width / 2 - fx : ox, sy = k < 1 ? height / 2 - fy : oy;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int px = x - sx, py = y - sy;
      uint8_t v;
      if (px >= 0 && py >= 0 && px < placed.width && py < placed.height) {
        v = placed.luma[static_cast<size_t>(py) * placed.width + px];
      } else {
        v = studio_y(unpack_rgb(fill.at(x % fill.width, y % fill.height)));
      }
      scene.luma[static_cast<size_t>(y) * width + x] = v;
    }
  }
  scene.face = placed.face;
  scene.face.centre.x += static_cast<float>(sx);
  scene.face.centre.y += static_cast<float>(sy);
  return scene;
}

void run(Report& report) {
  std::vector<Box> scene_boxes;
  for (const Scene& scene : read_scenes(report.corpus())) {
    const GrayScene gray = gray_scene_of(read_photo(scene.path));
    // One detection a scene, matched to each face.
    for (const FaceLabel& face : scene.faces) {
      if (std::fabs(face.yaw) >= 30) continue;
      Box b;
      if (detect(gray, face, b)) scene_boxes.push_back(b);
    }
  }
  std::vector<FaceCrop> crops;
  for (FaceCrop& crop : read_face_crops(report.corpus(), Split::kTrain)) {
    if (crop.face.doubt < 2.5f && std::fabs(crop.face.yaw) <= 42) crops.push_back(std::move(crop));
  }
  std::vector<Photo> backgrounds;
  for (const Background& background : read_backgrounds(report.corpus(), Split::kTrain)) {
    if (backgrounds.size() >= 200) break;
    backgrounds.push_back(read_photo(background.path));
  }
  const size_t limit = std::min<size_t>(crops.size(), 1500);
  std::vector<std::vector<Box>> canvas(limit);
#pragma omp parallel for schedule(dynamic, 4) num_threads(std::min(4, omp_get_max_threads()))
  for (size_t i = 0; i < limit; ++i) {
    std::mt19937 random(static_cast<uint32_t>(i));
    const Photo photo = read_photo(crops[i].path);
    Placement placement;
    placement.side = std::uniform_real_distribution<double>(90, 260)(random);
    placement.quarters = 0;
    placement.degrees = std::normal_distribution<double>(0, 5)(random);
    const Photo* fill = &backgrounds[i % backgrounds.size()];
    GrayScene placed = place_face(photo, crops[i].face, fill, placement, random);
    GrayScene scene = rescaled(placed, *fill, random);
    Box b;
    if (detect(scene, scene.face, b)) canvas[i].push_back(b);
  }
  std::vector<Box> placed;
  for (auto& v : canvas) placed.insert(placed.end(), v.begin(), v.end());
  for (int which = 0; which < 2; ++which) {
    const std::vector<Box>& boxes = which == 0 ? scene_boxes : placed;
    const std::string where = which == 0 ? "scenes" : "train faces in scenes";
    Stat all;
    std::map<int, Stat> by_code, by_windows, by_side;
    for (const Box& b : boxes) {
      all.add(b);
      by_code[b.code].add(b);
      if (b.code == 1) {
        by_windows[std::min(b.windows, 3)].add(b);
        by_side[b.working_side < 40    ? 0
                : b.working_side < 80  ? 1
                : b.working_side < 160 ? 2
                                       : 3]
            .add(b);
      }
    }
    all.report(report, where);
    for (auto& [k, s] : by_code) {
      s.report(report, where + ", code " + std::to_string(k), k == QFD_OrientationUp);
    }
    const char* windows[] = {"", "", "upright, a verified pair", "upright, a group of 3 or more"};
    for (auto& [k, s] : by_windows) {
      if (k >= 2) s.report(report, where + ", " + windows[k]);
    }
    const char* sides[] = {"under 40", "40 to 80", "80 to 160", "160 or more"};
    for (auto& [k, s] : by_side) {
      s.report(report, where + ", upright, working side " + sides[k]);
    }
  }
}

const Evaluation registered("detector-boxes", run);

}  // namespace
}  // namespace quarnel
