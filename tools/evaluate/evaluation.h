// The evaluator scores the library on the corpus's `check` split and scenes. Each file beside this
// one judges one area and registers itself with a static Evaluation.
#pragma once

#include <string>
#include <vector>

#include "base/landmark_slots.h"
#include "common/photo.h"

namespace quarnel {

class Report {
 public:
  Report(std::string corpus, std::string picture_directory)
      : corpus_(std::move(corpus)), picture_directory_(std::move(picture_directory)) {}

  const std::string& corpus() const { return corpus_; }

  // Prints a figure. The run fails if it is worse than `recorded`, which is what the committed
  // tables score; move it when they improve.
  void at_least(const std::string& name, double value, double recorded);
  void at_most(const std::string& name, double value, double recorded);
  // Prints a figure that is only for the reader.
  void note(const std::string& name, double value);

  // Pictures are drawn only when asked for, and saved as <directory>/<name>.png.
  bool wants_pictures() const { return !picture_directory_.empty(); }
  void picture(const std::string& name, const Photo& photo) const;

  bool passed() const { return passed_; }

 private:
  void judge(const std::string& name, double value, double recorded, bool holds);

  std::string corpus_;
  std::string picture_directory_;
  bool passed_ = true;
};

struct Evaluation {
  Evaluation(const std::string& area, void (*run)(Report&));
};

// The middle value, the upper one of an even count; 0 for none.
double median(std::vector<double> values);

// The mean position of a run of a label's slots, and the distance between two positions.
Position mean_of(const FaceLabel& face, SlotRange slots);
double distance(Position a, Position b);

// The overlap (IoU) of a skin mask with true skin on a photo made of the landmarks' skin of faces,
// their eyes, brows, lips and nostrils, and backgrounds in fixed shares of 30 %, 5 % and 65 %,
// about as an everyday portrait or group photo holds them; from the share of each taken for skin.
double skin_overlap(double skin_rate, double feature_rate, double background_rate);

}  // namespace quarnel
