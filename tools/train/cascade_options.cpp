/*
 * Turns the trainer's command line into an Options record and settles how many windows to cut from
 * each face. Parsing overwrites defaults flag by flag and checks combinations only once all flags
 * are read, so their order doesn't matter. The copy count is worked out on demand from the
 * finished record, because its fallback depends on the chosen pose.
 */
#include "train/cascade_options.h"

#include <cstdio>
#include <cstdlib>

namespace quarnel {
namespace {

// Base count for poses whose min_yaw is not above 0; the others get three times as many, 3 * 2 =
// 6.
constexpr int kCopies = 2;

// Turned faces are fewer: each is cut more often.
int copies_of(const Pose& pose) { return pose.min_yaw > 0 ? 3 * kCopies : kCopies; }

}  // namespace

// Needs a non-null pose whenever copies is 0 or less, since the fallback dereferences it; a
// successful parse_options guarantees one.
int copies_of(const Options& options) {
  return options.copies > 0 ? options.copies : copies_of(*options.pose);
}

// The caller must make sure that argv[2] and argv[3] exist, as they are read before argc is looked
// at. On false, the record may already hold some of the new values.
bool parse_options(int argc, char** argv, const std::string& kind, Options* options) {
  options->corpus = argv[2];
  options->table = argv[3];
  // Steps over flag and value pairs; a repeated flag overwrites its earlier value.
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--pose")
      options->pose = pose_named(value);
    else if (flag == "--stages")
      options->stages = std::atoi(value.c_str());
    else if (flag == "--minutes")
      options->minutes = std::atof(value.c_str());
    else if (flag == "--seed")
      options->seed = std::strtoull(value.c_str(), nullptr, 10);
    else if (flag == "--mirror")
      options->mirror = value;
    else if (flag == "--sheet")
      options->sheet = value;
    else if (flag == "--sparse")
      options->sparse = value;
    else if (flag == "--keep")
      options->keep = std::atoi(value.c_str());
    else if (flag == "--false-rate")
      options->false_rate = std::atof(value.c_str());
    else if (flag == "--tight-window")
      options->tight_window = std::atof(value.c_str());
    else if (flag == "--large-window")
      options->large_window = std::atof(value.c_str());
    else if (flag == "--tight-from")
      options->tight_from = std::atoi(value.c_str());
    else if (flag == "--copies")
      options->copies = std::atoi(value.c_str());
    else if (flag == "--dark-copies")
      options->dark_copies = std::atoi(value.c_str());
    else if (flag == "--dark-weight")
      options->dark_weight = std::atof(value.c_str());
    else if (flag == "--dim-weight")
      options->dim_weight = std::atof(value.c_str());
    else if (flag == "--occluders")
      options->occluders = std::atoi(value.c_str());
    else if (flag == "--low-light")
      options->low_light = std::atoi(value.c_str());
    else if (flag == "--dim-backgrounds")
      options->dim_backgrounds = std::atoi(value.c_str());
    else if (flag == "--pool")
      options->pool = std::atoi(value.c_str());
    else if (flag == "--upright-from")
      options->upright_from = std::atoi(value.c_str());
    else if (flag == "--upright-roll")
      options->upright_roll = std::atof(value.c_str());
    else if (flag == "--hit-rate")
      options->hit_rate = std::atof(value.c_str());
    else
      return false;
  }
  // A null pose must stop here, because copies_of and the next line dereference it.
  if (!options->pose || (kind == "haar" && options->sparse.empty())) return false;
  // Any value from 0 up counts as set: `--upright-from 0` passes only for the sparse kind with a
  // pose that has rejects_upright.
  return options->upright_from < 0 || (options->pose->rejects_upright && kind == "sparse");
}

int usage() {
  std::fprintf(
      stderr,
      "usage: train sparse CORPUS TABLE [--pose frontal|yaw60|roll30] [--stages N]\n"
      "                    [--minutes M] [--seed S] [--mirror TABLE] [--keep K]\n"
      "                    [--tight-from T] [--tight-window W] [--large-window L]\n"
      "                    [--false-rate F] [--copies C] [--dark-copies C] [--dark-weight W]\n"
      "                    [--dim-weight W] [--occluders N] [--low-light N]\n"
      "                    [--dim-backgrounds N]\n"
      "                    [--upright-from U] [--upright-roll R]\n"
      "       train haar CORPUS TABLE --sparse SPARSE_TABLE [--pool P] [the same options]\n"
      "       train score-sparse|score-haar CORPUS TABLE [--pose P] [--seed S] [--mirror M]\n"
      "                    [--hit-rate H]\n");
  // Nonzero, so a caller that exits with it reports failure to the shell.
  return 2;
}

}  // namespace quarnel
