/*
 * Loads a labelled photo corpus from its lists into crops, backgrounds and scenes, and measures
 * how bright a face's cheeks are. The readers share one path: read_rows() splits a list into rows,
 * label_of() turns a row's numbers into a FaceLabel, and the reader filters by split or groups by
 * photo. The list readers open no photos and return just their paths.
 */
#include "common/corpus.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/geometry.h"
#include "base/landmark_slots.h"
#include "base/studio_swing.h"

namespace quarnel {
namespace {

// Each list starts with a file and a word (the split or the status); numbers follow.
struct Row {
  std::string path;
  std::string kind;
  std::vector<float> numbers;
};

std::vector<Row> read_rows(const std::string& corpus, const std::string& list) {
  std::ifstream file(corpus + "/" + list);
  std::string line;
  // The first line is read and dropped, and failing to get it covers both a missing and an empty
  // list.
  if (!std::getline(file, line)) throw std::runtime_error("cannot read " + corpus + "/" + list);
  std::vector<Row> rows;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    Row& row = rows.emplace_back();
    std::getline(fields, row.path, '\t');
    row.path = corpus + "/" + row.path;
    fields >> row.kind;
    for (float number; fields >> number;) row.numbers.push_back(number);
  }
  return rows;
}

FaceLabel label_of(std::vector<float> numbers) {
  constexpr int kBeforeLandmarks = 7;
  // Short rows are padded with zeros, so a label with just a centre and a side still fills every
  // slot. Slot 3 is read from numbers 13 and 14.
  numbers.resize(kBeforeLandmarks + 2 * kLandmarkCount);
  FaceLabel face{
      {numbers[0], numbers[1]}, numbers[2], numbers[3], numbers[4], numbers[5], numbers[6]};
  for (int slot = 0; slot < kLandmarkCount; ++slot) {
    const float* pair = &numbers[kBeforeLandmarks + 2 * slot];
    face.landmarks[slot] = {pair[0], pair[1]};
  }
  return face;
}

const char* name_of(Split split) { return split == Split::kTrain ? "train" : "check"; }

}  // namespace

std::vector<FaceCrop> read_face_crops(const std::string& corpus, Split split) {
  std::vector<FaceCrop> crops;
  for (const Row& row : read_rows(corpus, "faces.tsv")) {
    if (row.kind == name_of(split)) crops.push_back({row.path, label_of(row.numbers)});
  }
  return crops;
}

std::vector<Background> read_backgrounds(const std::string& corpus, Split split) {
  std::vector<Background> backgrounds;
  for (const Row& row : read_rows(corpus, "backgrounds.tsv")) {
    if (row.kind == name_of(split)) backgrounds.push_back({row.path, row.numbers.at(0) != 0});
  }
  return backgrounds;
}

std::vector<Scene> read_scenes(const std::string& corpus) {
  std::vector<Scene> scenes;
  for (const Row& row : read_rows(corpus, "scenes.tsv")) {
    // Compares with the last scene alone, so the rows of one photo must stand together; a path
    // that returns later starts a second scene.
    if (scenes.empty() || scenes.back().path != row.path) scenes.push_back({row.path, {}, {}});
    Scene& scene = scenes.back();
    (row.kind == "face" ? scene.faces : scene.ignored).push_back(label_of(row.numbers));
  }
  return scenes;
}

double cheek_luma(const Photo& photo, const FaceLabel& face) {
  const auto points = face.points();
  const int radius = std::max(1, static_cast<int>(face.side / 20));
  double sum = 0;
  for (const Point cheek : {midpoint(points[kLeftEyeOuter], points[kMouthLeft]),
                            midpoint(points[kRightEyeOuter], points[kMouthRight])}) {
    // Side 200 gives radius 10 and two patches of 20 by 20 pixels, hence a divisor of 800.
    // cropped() repeats edge pixels outside the photo, which keeps that count fixed.
    const Rect patch = inflate({cheek.x, cheek.y, cheek.x, cheek.y}, radius, radius);
    for (uint32_t pixel : cropped(photo, patch).argb) sum += studio_y(unpack_rgb(pixel));
  }
  return sum / (2 * square(2 * radius));
}

}  // namespace quarnel
