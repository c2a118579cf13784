// inspect_detection_misses CORPUS OUT_FOLDER [SPARSE_TABLE]: the `check` crops (yaw within 35) and
// the scenes' faces that the detector misses, darkest first, with what each one is: its cheek luma,
// its side in working pixels, its yaw and roll, the nearest box found, the last stage of the
// frontal sparse cascade that some upright window at the face passes, and how many windows at the
// face pass every stage the detector runs. Those windows come from a scan denser than the
// detector's (levels from 1 and from 1.1, each 1.2 apart, every pixel), so a face that passes there
// may still find too few windows on the detector's own grid to group. Then the false faces of the
// `check` backgrounds, with their orientation code, score and grouped windows. Writes a sheet of
// each list to OUT_FOLDER. SPARSE_TABLE (the committed frontal table by default) should be the one
// the library was built with.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "common/still_detection.h"
#include "quarnel/detect.h"
#include "train/sparse_table.h"
#include "train/sparse_windows.h"

namespace quarnel {
namespace {

constexpr int kWorkingSide = 320;

std::vector<StillDetection> detections(const Photo& photo) {
  std::vector<StillDetection> all;
  detect_still(photo, all);
  return all;
}

std::vector<Rect> detected(const Photo& photo) {
  std::vector<Rect> boxes;
  for (const StillDetection& d : detections(photo)) boxes.push_back(d.box);
  return boxes;
}

bool any_matches(const std::vector<Rect>& boxes, const FaceLabel& face) {
  for (const Rect& box : boxes)
    if (box_matches(box, face)) return true;
  return false;
}

// The detected box nearest the face: its centre's distance and its side, over the face's side.
std::pair<double, double> nearest(const std::vector<Rect>& boxes, const FaceLabel& face) {
  std::pair<double, double> best{-1, -1};
  for (const Rect& box : boxes) {
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double distance = std::hypot(cx - face.centre.x, cy - face.centre.y) / face.side;
    if (best.first < 0 || distance < best.first)
      best = {distance, (box.right + 1 - box.left) / face.side};
  }
  return best;
}

// The folder and file name of a corpus path.
std::string short_path(const std::string& path) {
  const size_t file = path.rfind('/');
  const size_t folder = file == std::string::npos || file == 0 ? file : path.rfind('/', file - 1);
  return folder == std::string::npos ? path : path.substr(folder + 1);
}

struct Miss {
  std::string path;
  FaceLabel face;
  double luma;
  double working_side;
  int stage_reached;  // Stages passed by the best upright window at the face.
  int64_t full_windows;
  std::pair<double, double> nearest;
};

// Upright windows whose centre lies within 0.3 of the face's side and whose side is within 1.45
// times the face's.
Miss inspect(const std::string& path, const Photo& photo, const FaceLabel& face,
             const std::vector<uint8_t>& table, int stages) {
  double zoom = 1;
  const Gray gray = fitted(luma_of(photo), kWorkingSide, &zoom);
  FaceLabel placed = face;
  placed.centre = {static_cast<float>((face.centre.x + 0.5) / zoom - 0.5),
                   static_cast<float>((face.centre.y + 0.5) / zoom - 0.5)};
  placed.side = static_cast<float>(face.side / zoom);
  const auto at_face = [&](double scale, int x, int y, int rotation) {
    if (rotation != 1) return false;
    const double side = kSparseWindow * scale;
    const double cx = (x + 10) * scale - 0.5, cy = (y + 10) * scale - 0.5;
    return std::hypot(cx - placed.centre.x, cy - placed.centre.y) <= 0.3 * placed.side &&
           side <= 1.45 * placed.side && 1.45 * side >= placed.side;
  };
  Miss miss{path, face, cheek_luma(photo, face), placed.side, 0, 0, {}};
  std::mt19937_64 random(1);
  for (int count = 1; count <= stages; ++count) {
    SparseScanner scanner(&table, count);
    std::vector<ScanHit> hits;
    int64_t passed = 0;
    for (double first : {1.0, 1.1})
      passed += scanner.scan(gray, first, false, at_face, 1, random, hits);
    if (passed == 0) break;
    miss.stage_reached = count;
    if (count == stages) miss.full_windows = passed;
  }
  return miss;
}

Photo face_tile(const Photo& photo, const FaceLabel& face) {
  const int half = static_cast<int>(face.side * 0.75f);
  const Point centre{static_cast<int>(face.centre.x), static_cast<int>(face.centre.y)};
  return cropped(photo, {centre.x - half, centre.y - half, centre.x + half, centre.y + half});
}

void report(const char* title, std::vector<Miss>& misses, int total) {
  std::sort(misses.begin(), misses.end(),
            [](const Miss& a, const Miss& b) { return a.luma < b.luma; });
  std::printf("%s: %zu of %d missed\n", title, misses.size(), total);
  std::printf("%-28s %6s %6s %6s %6s %6s %8s %8s %8s\n", "photo", "luma", "side", "yaw", "roll",
              "stage", "windows", "nearest", "its side");
  for (const Miss& m : misses) {
    std::printf("%-28s %6.1f %6.1f %6.1f %6.1f %6d %8lld %8.2f %8.2f\n", short_path(m.path).c_str(),
                m.luma, m.working_side, m.face.yaw, m.face.roll, m.stage_reached,
                static_cast<long long>(m.full_windows), m.nearest.first, m.nearest.second);
  }
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) try {
  using namespace quarnel;
  if (argc < 3) {
    std::fprintf(stderr, "usage: inspect_detection_misses CORPUS OUT_FOLDER [SPARSE_TABLE]\n");
    return 2;
  }
  const std::string corpus = argv[1], out = argv[2];
  const std::vector<uint8_t> table =
      read_file(argc > 3 ? argv[3] : "src/models/detector/sparse_frontal.bin");
  const int stages = std::max(1, load<int32_t>(table.data() + 4) - 2);

  const auto crops = read_face_crops(corpus, Split::kCheck);
  std::vector<Miss> crop_misses;
  int crop_total = 0;
  for (const FaceCrop& crop : crops) {
    if (std::fabs(crop.face.yaw) > 35) continue;
    ++crop_total;
    const Photo photo = read_photo(crop.path);
    const std::vector<Rect> boxes = detected(photo);
    if (any_matches(boxes, crop.face)) continue;
    crop_misses.push_back(inspect(crop.path, photo, crop.face, table, stages));
    crop_misses.back().nearest = nearest(boxes, crop.face);
  }
  report("check crops", crop_misses, crop_total);
  std::vector<Photo> tiles;
  tiles.reserve(crop_misses.size());
  for (const Miss& m : crop_misses) tiles.push_back(face_tile(read_photo(m.path), m.face));
  if (!tiles.empty()) write_png(out + "/missed-crops.png", contact_sheet(tiles, 8, 128));

  std::vector<Miss> scene_misses;
  int scene_total = 0;
  tiles.clear();
  for (const Scene& scene : read_scenes(corpus)) {
    const Photo photo = read_photo(scene.path);
    const std::vector<Rect> boxes = detected(photo);
    for (const FaceLabel& face : scene.faces) {
      ++scene_total;
      if (any_matches(boxes, face)) continue;
      scene_misses.push_back(inspect(scene.path, photo, face, table, stages));
      scene_misses.back().nearest = nearest(boxes, face);
    }
  }
  report("scenes", scene_misses, scene_total);
  for (const Miss& m : scene_misses) tiles.push_back(face_tile(read_photo(m.path), m.face));
  if (!tiles.empty()) write_png(out + "/missed-scene-faces.png", contact_sheet(tiles, 8, 128));

  std::printf("false faces of the check backgrounds\n%-28s %6s %6s %6s %6s\n", "photo", "side",
              "code", "score", "windows");
  tiles.clear();
  for (const Background& background : read_backgrounds(corpus, Split::kCheck)) {
    const Photo photo = read_photo(background.path);
    for (const StillDetection& d : detections(photo)) {
      std::printf("%-28s %6d %6d %6d %6d\n", short_path(background.path).c_str(),
                  d.box.right + 1 - d.box.left, d.orientation, d.score, d.neighbours);
      tiles.push_back(cropped(photo, d.box));
    }
  }
  if (!tiles.empty()) write_png(out + "/false-faces.png", contact_sheet(tiles, 8, 128));
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "inspect_detection_misses: %s\n", error.what());
  return 1;
}
