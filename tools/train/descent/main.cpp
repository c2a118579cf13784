// train_descent CORPUS OUTPUT [--seed N] [--faces N] [--fresh N] [--refine N] [--shared N]
//                [--detected N] [--detector-like N] [--tails N] [--wide-refine N] [--empty N]
//                [--light] [--levelled-weight W] [--judge-levelled] [--turned N] [--from-fresh N]
//                [--handed-stages K] [--small N] [--dark-weight W] [--occlude N]
//
// Trains the descent search's tables (src/models/descent.bin) on the corpus's `train` faces with
// doubt under 2.5 and yaw within 42 degrees. Each face gives frames as the search makes them: mode
// 0 from jittered boxes and mode 2 from disturbed points, upright and turned, mirrored, with
// varied light and fill. The four stages are ridge regressions from descriptors to the points'
// offsets, each quantised before the next is trained; then the cheek predictor and the
// confidence weights. Frames, descriptors and point updates all run through the library's own
// code. With --detected N, the first N of the mode 0 frames of a face start from the face
// detector's box where it finds the face upright or at a right angle; with --detector-like N, the
// first N start from boxes drawn as the detector gives them. With --from-fresh N it trains twice,
// and the second time the first N mode 2 frames of a face start from the points that the first
// model's mode 0 gives from such a box, as the host hands them over; with --handed-stages K those
// frames train only the first K stages. With --small N, one face scene in N is of the crop reduced
// to a face 40 to 90 pixels across; with --dark-weight W the darkest third of the faces by cheek
// luma weigh W times as much in the stages; with --occlude N one mode 0 or mode 2 scene in N has
// a patch of a background over the mouth, the chin or a cheek.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "common/photo_file.h"
#include "landmarks/descent/model.h"
#include "train/descent/training.h"

namespace quarnel {
namespace {

int train(const Options& options) {
  std::vector<FaceCrop> crops;
  for (FaceCrop& crop : read_face_crops(options.corpus, Split::kTrain)) {
    if (crop.face.doubt < 2.5f && std::fabs(crop.face.yaw) <= 42) crops.push_back(std::move(crop));
  }
  std::mt19937 shuffle(options.seed);
  std::shuffle(crops.begin(), crops.end(), shuffle);
  if (options.faces > 0 && options.faces < static_cast<int>(crops.size()))
    crops.resize(options.faces);
  std::vector<Photo> backgrounds;
  for (const Background& background : read_backgrounds(options.corpus, Split::kTrain)) {
    if (backgrounds.size() >= 400) break;
    backgrounds.push_back(read_photo(background.path));
  }
  std::printf("%zu faces, %zu backgrounds\n", crops.size(), backgrounds.size());
  std::fflush(stdout);
  std::vector<Sample> samples = make_samples(options, crops, backgrounds, nullptr);
  std::vector<uint8_t> model = fit(options, samples);
  if (options.from_fresh > 0) {
    // Again, with the first model's mode 0 results as the start of some mode 2 frames.
    FirstModel first;
    for (int k = 0; k < kSdmStageCount; ++k) {
      first.stages[k] = reinterpret_cast<const int16_t*>(model.data() + 8) +
                        static_cast<size_t>(k) * kSdmStageValues;
    }
    first.cheeks = reinterpret_cast<const float*>(
        model.data() + 8 + kSdmStageCount * kSdmStageValues * 2 + kSdmScoreLength * 4);
    samples.clear();
    samples.shrink_to_fit();
    std::printf("second round\n");
    samples = make_samples(options, crops, backgrounds, &first);
    model = fit(options, samples);
  }
  write_file(options.output, model.data(), model.size());
  std::printf("wrote %s\n", options.output.c_str());
  return 0;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) try {
  quarnel::Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seed" && i + 1 < argc) {
      options.seed = static_cast<uint32_t>(std::stoul(argv[++i]));
    } else if (argument == "--detected" && i + 1 < argc) {
      options.detected_rounds = std::stoi(argv[++i]);
    } else if (argument == "--detector-like" && i + 1 < argc) {
      options.detector_like = std::stoi(argv[++i]);
    } else if (argument == "--fresh" && i + 1 < argc) {
      options.fresh_rounds = std::stoi(argv[++i]);
    } else if (argument == "--refine" && i + 1 < argc) {
      options.refine_rounds = std::stoi(argv[++i]);
    } else if (argument == "--shared" && i + 1 < argc) {
      options.shared_stages = std::stoi(argv[++i]);
    } else if (argument == "--tails" && i + 1 < argc) {
      options.tails = std::stoi(argv[++i]);
    } else if (argument == "--empty" && i + 1 < argc) {
      options.empty_rounds = std::stoi(argv[++i]);
    } else if (argument == "--levelled-weight" && i + 1 < argc) {
      options.levelled_weight = std::stod(argv[++i]);
    } else if (argument == "--turned" && i + 1 < argc) {
      options.turned = std::max(1, std::stoi(argv[++i]));
    } else if (argument == "--handed-stages" && i + 1 < argc) {
      options.handed_stages = std::stoi(argv[++i]);
    } else if (argument == "--from-fresh" && i + 1 < argc) {
      options.from_fresh = std::stoi(argv[++i]);
    } else if (argument == "--small" && i + 1 < argc) {
      options.small = std::max(0, std::stoi(argv[++i]));
    } else if (argument == "--dark-weight" && i + 1 < argc) {
      options.dark_weight = std::stod(argv[++i]);
    } else if (argument == "--occlude" && i + 1 < argc) {
      options.occlude = std::max(0, std::stoi(argv[++i]));
    } else if (argument == "--judge-levelled") {
      options.judge_levelled = true;
    } else if (argument == "--light") {
      options.light = true;
    } else if (argument == "--wide-refine" && i + 1 < argc) {
      options.wide_refine = std::stoi(argv[++i]);
    } else if (argument == "--faces" && i + 1 < argc) {
      options.faces = std::stoi(argv[++i]);
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 2) {
    std::fprintf(
        stderr,
        "usage: train_descent CORPUS OUTPUT [--seed N] [--faces N] [--fresh N] [--refine N] "
        "[--shared N] [--detected N] [--detector-like N] [--tails N] [--wide-refine N] "
        "[--empty N] [--light] [--levelled-weight W] [--judge-levelled] [--turned N] "
        "[--from-fresh N] [--handed-stages K] [--small N] [--dark-weight W] [--occlude N]\n");
    return 2;
  }
  options.corpus = positional[0];
  options.output = positional[1];
  return quarnel::train(options);
} catch (const std::exception& error) {
  std::fprintf(stderr, "train_descent: %s\n", error.what());
  return 1;
}
