// train_outline CORPUS DIRECTORY [--models global,eyes,left,right,mouth] [--faces N] [--seed S]
// train_outline CORPUS DIRECTORY --judge-global FIRST [--models global|left] [--faces N]
//
// Trains the outline search's tables from the corpus's `train` faces and writes them into
// DIRECTORY (src/models in the project): each model's compiled-in file (outline_global.bin,
// outline_eyes.bin, outline_left_eye.bin, outline_right_eye.bin, outline_mouth.bin, laid out as
// src/models/outline.h describes) and its sections of the classifier table
// outline_classifiers.bin, which a run reads back so that models can be trained one run at a
// time. The shape models come from every fit face's labels and their mirror images; the
// classifiers from N faces placed in scenes (2,500 by default), warped two or four times each at
// every level.
// The global model's stiffness (a factor on its eigenvalues, and so on its limits) is chosen on
// the held-out faces. --judge-global chooses it again for the models in DIRECTORY without
// training, on faces from index FIRST of the list on (--models left: the single-eye models).
// --stiffness gives the factors to choose from (1,0.5,0.25,0.125 by default). --judge-boxes TAILS
// boxes the judged faces as the face detector boxes faces (one box in TAILS from a spread twice as
// wide; 0 for none) rather than as the training faces are boxed; the starting shape is then drawn
// in that box from the key-point detector's points, as in use. Every random choice follows from
// the seed. Threads: OMP_NUM_THREADS.

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/photo.h"
#include "train/outline/classifiers.h"
#include "train/outline/stiffness.h"

namespace quarnel {
namespace {

int run(const Options& options) {
  const auto start = Clock::now();
  const SceneSource source = read_scene_source(options.corpus, 300, options.seed);
  if (options.judge_from >= 0 && options.models.contains("global")) {
    if (const int failed = judge_only(options, source); failed != 0) return failed;
  }
  if (options.judge_from >= 0 && options.models.contains("left"))
    return judge_eyes(options, source);
  if (options.judge_from >= 0) return 0;
  const std::vector<Outline> outlines = label_outlines(source);
  std::map<ShapeKind, TrainedShape> shapes;
  for (int k = 0; k < 9; ++k)
    shapes[static_cast<ShapeKind>(k)] = shape_of(static_cast<ShapeKind>(k), outlines);

  const std::string table_path = options.directory + "/outline_classifiers.bin";
  std::vector<uint8_t> table(kTableBytes, 0);
  if (std::filesystem::exists(table_path)) {
    table = read_file(table_path);
    table.resize(kTableBytes, 0);
  }
  // Every ninth face is held out, to judge the global model's stiffness on.
  const size_t total = std::min<size_t>(options.faces * 9 / 8, source.crops.size());
  std::vector<WorkFace> all(total);
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 0; i < static_cast<int>(total); ++i)
    all[i] =
        make_work_face(source, i, options.seed, i % 9 == 8, i % 9 == 8 ? options.judge_tails : -1);
  std::vector<WorkFace> faces, held;
  for (size_t i = 0; i < total; ++i) (i % 9 == 8 ? held : faces).push_back(std::move(all[i]));
  all.clear();
  std::printf("%zu faces in work images, %.0f s\n", faces.size(),
              std::chrono::duration<double>(Clock::now() - start).count());
  std::fflush(stdout);
  if (options.models.contains("global")) {
    train_global(shapes[ShapeKind::kGlobal], faces, held, options, table);
    save(table_path, table);
  }
  if (options.models.contains("eyes")) train_eyes(shapes[ShapeKind::kEyes], faces, options);
  if (options.models.contains("left")) {
    train_single_eye(ShapeKind::kLeftEye, shapes[ShapeKind::kLeftEye], faces, options, table);
    save(table_path, table);
  }
  if (options.models.contains("right")) {
    train_single_eye(ShapeKind::kRightEye, shapes[ShapeKind::kRightEye], faces, options, table);
    save(table_path, table);
  }
  if (options.models.contains("mouth")) {
    train_mouth(shapes, faces, options, table);
    save(table_path, table);
  }
  std::printf("done in %.0f s\n", std::chrono::duration<double>(Clock::now() - start).count());
  return 0;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  quarnel::Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--models" && i + 1 < argc) {
      options.models.clear();
      std::stringstream list(argv[++i]);
      for (std::string model; std::getline(list, model, ',');) options.models.insert(model);
    } else if (argument == "--faces" && i + 1 < argc) {
      options.faces = std::atoi(argv[++i]);
    } else if (argument == "--judge-global" && i + 1 < argc) {
      options.judge_from = std::atoi(argv[++i]);
    } else if (argument == "--stiffness" && i + 1 < argc) {
      options.stiffness.clear();
      std::stringstream list(argv[++i]);
      for (std::string factor; std::getline(list, factor, ',');)
        options.stiffness.push_back(std::stof(factor));
    } else if (argument == "--judge-boxes" && i + 1 < argc) {
      options.judge_tails = std::atoi(argv[++i]);
    } else if (argument == "--seed" && i + 1 < argc) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 2) {
    std::fprintf(stderr,
                 "usage: train_outline CORPUS DIRECTORY [--models global,eyes,left,right,mouth] "
                 "[--faces N] [--seed S] [--judge-global FIRST] [--stiffness F,F,...] "
                 "[--judge-boxes TAILS]\n");
    return 2;
  }
  options.corpus = positional[0];
  options.directory = positional[1];
  try {
    return quarnel::run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "train_outline: %s\n", error.what());
    return 1;
  }
}
