// The detector cascades' trainer options: what `train sparse|haar|score-sparse|score-haar` reads
// from its command line, with the recipes' defaults.
#pragma once

#include <cstdint>
#include <string>

#include "train/face_windows.h"

namespace quarnel {

struct Options {
  std::string corpus;
  std::string table;
  std::string mirror;
  std::string sheet;    // Draws samples of each stage's windows.
  std::string sparse;   // For the LUT Haar kind: the sparse table whose windows it must judge.
  double hit_rate = 0;  // For scoring: a stricter share of positives for every stage.
  const Pose* pose = pose_named("frontal");
  int stages = 12;
  int keep = -1;  // Resumes from only the first `keep` stages of an existing table.
  // From stage `tight_from` on, positives are windows at most `tight_window` times the face's side
  // and windows of `large_window` times or more over a face are negatives: the scan keeps the first
  // of its levels, from the largest down, where windows group, so its boxes come out the face's
  // size only if larger windows fail. Stages before it pass the full +-20 % of scale, which the
  // scan's carried windows (failures from stage 11 on) and the tracker (stages 0 to 8) rely on.
  int tight_from = -1;
  double tight_window = 1.1;
  double large_window = 1.2;
  // For the roll models, from stage `upright_from` on the face crops that the scan mines are first
  // turned so that their faces lie within `upright_roll` degrees of upright, and every window at
  // such a face is a negative: the scan's windows at nearly upright faces are what must not outvote
  // the frontal model's.
  int upright_from = -1;
  double upright_roll = 12;
  double false_rate = 0.3;  // The share of a sparse stage's negatives it may pass.
  int copies = 0;       // Positive windows cut from each face and its mirror; 0: the pose's own.
  int dark_copies = 0;  // More copies of the darkest third of the faces, by cheek luma.
  // The sparse kind's weight of the darkest third's windows against the others', in the boosting
  // and in the share of positives each stage keeps; 1: alike.
  double dark_weight = 1;
  // The same for the darkest third of the positive windows by their own mean luma (dim light,
  // shadow and dark skin alike); both weights multiply.
  double dim_weight = 1;
  // One positive window and one cut turned face in `occluders` wear glasses or headwear; 0: none.
  int occluders = 0;
  // One positive window in `low_light` is cut from a low-light version of its crop; 0: none.
  int low_light = 0;
  // As many backgrounds again as one in `dim_backgrounds` join the negatives' photos in low light;
  // 0: none.
  int dim_backgrounds = 0;
  int pool = 80000;  // For the LUT Haar kind: windows mined through the sparse table.
  double minutes = 18;
  uint64_t seed = 1;
};

// Positive windows cut from each face and its mirror: the option, or the pose's own.
int copies_of(const Options& options);

// The options after KIND CORPUS TABLE; false for an unknown flag or a combination the kind does
// not take.
bool parse_options(int argc, char** argv, const std::string& kind, Options* options);

// Prints the trainer's usage; returns the exit code for it.
int usage();

}  // namespace quarnel
