// train sparse CORPUS TABLE [--pose frontal|yaw60|roll30] [--stages N] [--minutes M] [--seed S]
//                          [--mirror TABLE] [--keep K] [--tight-from T] [--tight-window W]
//                          [--large-window L] [--false-rate F] [--copies C] [--dark-copies C]
//                          [--dark-weight W] [--dim-weight W] [--occluders N] [--low-light N]
//                          [--dim-backgrounds N] [--upright-from U] [--upright-roll R]
// train haar CORPUS TABLE --sparse SPARSE_TABLE [--pool P] [the same options]
// train score-sparse|score-haar CORPUS TABLE [--pose P] [--seed S] [--mirror TABLE]
// train eye CORPUS TABLE [--seed S]: the open-eye cascade (eye_cascade.cpp).
// train nose|mouth|face CORPUS TABLE [--seed S]: the packed feature cascades (feature_cascade.cpp).
//
// Trains a sparse or LUT Haar cascade on the corpus's `train` rows, stage by stage, and writes
// TABLE after each stage. An existing TABLE is resumed: its stages are kept and the next ones are
// trained, so that a long training runs as several short ones. Every random choice follows from the
// seed and the stage number. Threads: OMP_NUM_THREADS.
#include <string>

#include "train/cascade_options.h"
#include "train/detector_training.h"

namespace quarnel {
int train_eye_main(int argc, char** argv);
int train_feature_main(int argc, char** argv);
}  // namespace quarnel

int main(int argc, char** argv) {
  using namespace quarnel;
  const std::string kind = argc > 1 ? argv[1] : "";
  if (kind == "eye") return train_eye_main(argc, argv);
  if (kind == "nose" || kind == "mouth" || kind == "face") return train_feature_main(argc, argv);
  const bool scoring = kind == "score-sparse" || kind == "score-haar";
  if (argc < 4 || (kind != "sparse" && kind != "haar" && !scoring)) return usage();
  Options options;
  if (!parse_options(argc, argv, kind, &options)) return usage();
  if (scoring) return rescale_table(options, kind);
  return kind == "haar" ? train_haar(options) : train_sparse(options);
}
