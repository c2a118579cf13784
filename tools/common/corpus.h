// The labelled photos that tables are trained on and judged by: a folder with faces.tsv,
// backgrounds.tsv and scenes.tsv (see docs/models.md). Trainers read Split::kTrain and nothing
// else.
#pragma once

#include <string>
#include <vector>

#include "common/photo.h"

namespace quarnel {

enum class Split { kTrain, kCheck };

struct FaceCrop {
  std::string path;
  FaceLabel face;
};

struct Background {
  std::string path;
  bool shows_people;  // Hands or bodies may show: a good negative, but no sample of non-skin.
};

struct Scene {
  std::string path;
  std::vector<FaceLabel> faces;
  std::vector<FaceLabel> ignored;  // Only a centre and a side; they count neither way.
};

std::vector<FaceCrop> read_face_crops(const std::string& corpus, Split split);
std::vector<Background> read_backgrounds(const std::string& corpus, Split split);
std::vector<Scene> read_scenes(const std::string& corpus);

// The mean studio-swing luma of both cheeks, by which the darkest third of faces is told.
double cheek_luma(const Photo& photo, const FaceLabel& face);

}  // namespace quarnel
