// What the descent trainer's files share: its options, the samples it fits and the per-thread
// search instance.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "landmarks/descent/search.h"
#include "quarnel/detect.h"

namespace quarnel {

using Shape = std::array<SdmPointF, kSdmPointCount>;

constexpr int kFrameBytes = kSdmFrameSide * kSdmFrameSide;

struct Sample {
  std::vector<uint8_t> frame;
  SdmPass pass;
  Shape truth{};  // In the search's frame.
  Shape shape{};  // The current points.
  float eye_span = 1;
  int face = 0;
  bool negative = false;  // No face there, or a window far off it: for the confidence only.
  bool handed = false;    // Mode 2 from a first model's mode 0 result.
  float cheek_luma = 0;   // The crop's, before its light is varied.
};

struct Options {
  std::string corpus;
  std::string output;
  uint32_t seed = 20261228;
  int faces = 0;                // 0: all.
  int detected_rounds = 0;      // Mode 0 frames a face that start from the detector's box.
  int detector_like = 0;        // Mode 0 frames a face from boxes drawn as the detector gives them.
  int fresh_rounds = 4;         // Mode 0 frames a face, from jittered boxes; then, in mode 2 from
  int refine_rounds = 6;        // disturbed points.
  int shared_stages = 2;        // Stages that all mode 0 frames train, not only a quarter of them.
  bool light = false;           // Shadows darkened or lifted and side light, on half the frames.
  int wide_refine = 0;          // Mode 2 frames a face from points disturbed twice as much.
  int tails = 0;                // One detector-like box in N from a spread twice as wide.
  int empty_rounds = 1;         // Mean shapes laid over a background, for the confidence, a face.
  double levelled_weight = 1;   // Weight of the levelled frames (modes 1 and 2) in the stages.
  bool judge_levelled = false;  // Choose each stage's strength on the held-out levelled frames.
  int turned = 3;               // One frame in N is of the scene turned by a quarter or more.
  int from_fresh = 0;  // Mode 2 frames a face that start from a first model's mode 0 result.
  int handed_stages = kSdmStageCount;  // Stages that those mode 2 frames train.
  int small = 0;  // One face scene in N is of the crop reduced to a face 40 to 90 pixels across.
  double dark_weight = 1;  // Weight in the stages of the darkest third of faces by cheek luma.
  int occlude = 0;         // One mode 0 or mode 2 scene in N has part of the lower face covered.
};

// The tables a first training gives, for a second one whose mode 2 frames start where that
// model's mode 0 ends, as the host runs the two.
struct FirstModel {
  const int16_t* stages[kSdmStageCount]{};
  const float* cheeks = nullptr;
};

// One instance per thread, so that every frame runs through the library's search steps, and one
// face detector, whose boxes the host's searches start from.
struct Worker {
  SdmInstance* instance = sdm_create_one(nullptr);
  QFD_HANDLE detector = nullptr;
  explicit Worker(bool detects = false) {
    if (detects) QFD_InitialFaceEngine(nullptr, &detector, 8, 16, kMaxFaces);
  }
  ~Worker() {
    sdm_release_one(nullptr, &instance);
    if (detector != nullptr) QFD_UninitialFaceEngine(nullptr, detector);
  }
};

// Every face's samples, in the faces' order: mode 0, 1 and 2 frames and the negatives. With
// `first`, some mode 2 frames start where that model's mode 0 ends.
std::vector<Sample> make_samples(const Options& options, const std::vector<FaceCrop>& crops,
                                 const std::vector<Photo>& backgrounds, const FirstModel* first);

// The stages, the cheek predictor and the confidence weights, in the model file's layout. The
// samples' points move as the stages are applied.
std::vector<uint8_t> fit(const Options& options, std::vector<Sample>& samples);

}  // namespace quarnel
