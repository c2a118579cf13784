// The outline search's classifier lists, model by model: each point's boosted list on each level,
// the mouth's cascades, and the files and sections of the classifier table they fill.
#pragma once

#include <map>
#include <vector>

#include "train/outline/samples.h"
#include "train/outline/training.h"

namespace quarnel {

// The labelled outlines of the source's faces and their mirror images, and a shape model of them.
std::vector<Outline> label_outlines(const SceneSource& source);
TrainedShape shape_of(ShapeKind kind, const std::vector<Outline>& outlines);

// Each trains its model's lists, writes its compiled-in file into the options' directory and its
// lookup tables into `table` (the two-eye model keeps its own).
void train_global(TrainedShape shape, const std::vector<WorkFace>& faces,
                  const std::vector<WorkFace>& held, const Options& options,
                  std::vector<uint8_t>& table);
void train_eyes(const TrainedShape& shape, const std::vector<WorkFace>& faces,
                const Options& options);
void train_single_eye(ShapeKind kind, const TrainedShape& shape, const std::vector<WorkFace>& faces,
                      const Options& options, std::vector<uint8_t>& table);
void train_mouth(const std::map<ShapeKind, TrainedShape>& shapes,
                 const std::vector<WorkFace>& faces, const Options& options,
                 std::vector<uint8_t>& table);

}  // namespace quarnel
