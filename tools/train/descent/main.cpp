// train_descent CORPUS OUTPUT [--seed N] [--faces N] [--fresh N] [--refine N] [--shared N]
//                [--detected N] [--detector-like N] [--tails N] [--wide-refine N] [--empty N]
//                [--light] [--levelled-weight W] [--judge-levelled] [--turned N] [--from-fresh N]
//                [--handed-stages K]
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
// frames train only the first K stages.
#include <omp.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "common/photo_file.h"
#include "landmarks/descent/model.h"
#include "landmarks/descent/search.h"
#include "quarnel/detect.h"
#include "train/descent/boxes.h"
#include "train/descent/scene.h"

namespace quarnel {
namespace {

using Shape = std::array<SdmPointF, kSdmPointCount>;
using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using MatrixD = Eigen::MatrixXd;

constexpr int kFrameBytes = kSdmFrameSide * kSdmFrameSide;
constexpr int kFollowRounds = 2;  // Then mode 1, from the result of a frame before.

struct Sample {
  std::vector<uint8_t> frame;
  SdmPass pass;
  Shape truth{};  // In the search's frame.
  Shape shape{};  // The current points.
  float eye_span = 1;
  int face = 0;
  bool negative = false;  // No face there, or a window far off it: for the confidence only.
  bool handed = false;    // Mode 2 from a first model's mode 0 result.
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

// The detector's box nearest the labelled face, when it is reported upright or turned by a right
// angle, as the integrated engine hands such boxes to the search.
bool detected_box(Worker& worker, const GrayScene& scene, int32_t box[4], int32_t* code) {
  Detections detections;
  if (!detect_faces(worker.detector, scene, detections)) return false;
  const int best = nearest_detection(detections, scene.face, frontal_at_right_angle);
  if (best < 0) return false;
  box_of(detections.rects[best], box);
  *code = detections.orientation[best];
  return true;
}

double uniform(std::mt19937& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

Placement random_placement(std::mt19937& random, bool may_turn, bool light, int turned) {
  Placement placement;
  placement.side = uniform(random, 90, 260);
  placement.degrees = std::normal_distribution<double>(0, 9)(random);
  placement.mirror = random() % 2 == 0;
  placement.quarters = may_turn && random() % turned == 0 ? 1 + static_cast<int>(random() % 3) : 0;
  placement.gain = std::exp(uniform(random, -0.6, 0.2));
  placement.lift = uniform(random, -20, 20);
  placement.noise = random() % 3 == 0 ? uniform(random, 0, 5) : 0;
  placement.offset = {static_cast<float>(uniform(random, -0.15, 0.15)),
                      static_cast<float>(uniform(random, -0.15, 0.15))};
  if (light && random() % 2 == 0) {
    placement.gamma = std::exp(uniform(random, -0.35, 0.6));
    placement.ramp = uniform(random, -0.5, 0.5);
    placement.ramp_degrees = uniform(random, 0, 360);
  }
  return placement;
}

// Copies the frame and the points once the search steps have placed them.
bool capture(Worker& worker, SdmImage image, const SdmPass& pass, const Shape& image_truth,
             int face, bool negative, std::vector<Sample>& out) {
  SdmInstance* instance = worker.instance;
  Sample sample;
  sample.pass = pass;
  sample.face = face;
  sample.negative = negative;
  const auto* frame = static_cast<const uint8_t*>(instance->frameA->data);
  sample.frame.assign(frame, frame + kFrameBytes);
  // The search floors its points, so the targets lie half a pixel on, in the image's pixels.
  Shape shifted = image_truth;
  for (SdmPointF& p : shifted) p = {p.x + 0.5f, p.y + 0.5f};
  frame_points_of(instance, pass, shifted.data(), sample.truth.data(), kSdmPointCount);
  std::copy(instance->curShape, instance->curShape + kSdmPointCount, sample.shape.begin());
  sample.eye_span =
      std::hypot(sample.truth[9].x - sample.truth[3].x, sample.truth[9].y - sample.truth[3].y);
  (void)image;
  if (!negative && !(sample.eye_span > 8)) return false;
  out.push_back(std::move(sample));
  return true;
}

// The labelled points, disturbed as a first search leaves them.
std::array<Point, kSdmPointCount> disturbed(const Shape& truth, double eye_span, double spread,
                                            double shift, std::mt19937& random) {
  std::normal_distribution<double> normal(0, 1);
  double cx = 0, cy = 0;
  for (const SdmPointF& p : truth) cx += p.x / kSdmPointCount, cy += p.y / kSdmPointCount;
  const double scale = std::exp(shift * normal(random));
  const double turn = shift * normal(random);
  const double dx = shift * eye_span * normal(random), dy = shift * eye_span * normal(random);
  std::array<Point, kSdmPointCount> points{};
  for (int i = 0; i < kSdmPointCount; ++i) {
    const double x = truth[i].x - cx, y = truth[i].y - cy;
    const double tx = scale * (std::cos(turn) * x - std::sin(turn) * y) + cx + dx +
                      spread * eye_span * normal(random);
    const double ty = scale * (std::sin(turn) * x + std::cos(turn) * y) + cy + dy +
                      spread * eye_span * normal(random);
    points[i] = {static_cast<int32_t>(std::floor(tx)), static_cast<int32_t>(std::floor(ty))};
  }
  return points;
}

// Mode 0 of the first model from a box drawn as the detector gives them: the points the host
// hands to mode 2. False if the search finds no window.
bool fresh_result(Worker& worker, const FirstModel& first, SdmImage& image, const FaceLabel& face,
                  int32_t code, int tails, std::mt19937& random,
                  std::array<Point, kSdmPointCount>& points) {
  int32_t box[4];
  detector_like_box(face, tails, random, box);
  SdmPass pass;
  SdmInstance* instance = worker.instance;
  if (prepare_frame(instance, &image, box[0], box[1], box[2], box[3], code, kSdmModeFresh,
                    points.data(), &pass) != kSdmFound) {
    return false;
  }
  prepare_gradients(instance, pass);
  run_stages(instance, first.stages, 0, kSdmStageCount);
  return finish_search(instance, &image, pass, first.cheeks, points.data()) == kSdmFound;
}

void face_samples(Worker& worker, const FaceCrop& crop, const std::vector<Photo>& backgrounds,
                  int face, const Options& options, const FirstModel* first, std::mt19937& random,
                  std::vector<Sample>& out) {
  const Photo photo = read_photo(crop.path);
  const int rounds = options.fresh_rounds + options.refine_rounds;
  for (int round = 0; round < rounds; ++round) {
    const bool refine = round >= options.fresh_rounds;
    const Placement placement = random_placement(random, true, options.light, options.turned);
    const Photo* fill = random() % 3 == 0 ? nullptr : &backgrounds[random() % backgrounds.size()];
    GrayScene scene = place_face(photo, crop.face, fill, placement, random);
    const Shape truth = descent_points_of(scene.face);
    const double span = scene.face.eye_span();
    SdmImage image = scene.image();
    SdmPass pass;
    if (!refine) {
      int32_t box[4];
      int32_t code = orientation_of(placement.quarters);
      // The first rounds may take the detector's boxes, or boxes drawn as it gives them; the
      // others jitter the labelled ones.
      if (round < options.detector_like) {
        detector_like_box(scene.face, options.tails, random, box);
      } else if (round >= options.detected_rounds || !detected_box(worker, scene, box, &code)) {
        jittered_box(scene.face, 0.12, 0.08, random, box);
      }
      std::array<Point, kSdmPointCount> unused{};
      if (prepare_frame(worker.instance, &image, box[0], box[1], box[2], box[3], code,
                        kSdmModeFresh, unused.data(), &pass) == kSdmFound) {
        capture(worker, image, pass, truth, face, false, out);
      }
    } else {
      const bool wide = round >= rounds - options.wide_refine;
      auto input = disturbed(truth, span, wide ? 0.03 : 0.02, wide ? 0.03 : 0.015, random);
      // The first of them may start where the first model's mode 0 ends, good or bad.
      bool handed = false;
      if (first != nullptr && round < options.fresh_rounds + options.from_fresh) {
        std::array<Point, kSdmPointCount> found{};
        if (fresh_result(worker, *first, image, scene.face, orientation_of(placement.quarters),
                         options.tails, random, found)) {
          input = found;
          handed = true;
        }
      }
      if (prepare_frame(worker.instance, &image, 0, 0, 0, 0, kOrientUpright, kSdmModeRefine,
                        input.data(), &pass) == kSdmFound &&
          capture(worker, image, pass, truth, face, false, out)) {
        out.back().handed = handed;
      }
      // A window far off the face, for the confidence to reject.
      if (round >= rounds - 2) {
        input = disturbed(truth, span, 0.05, 0.9, random);
        if (prepare_frame(worker.instance, &image, 0, 0, 0, 0, kOrientUpright, kSdmModeRefine,
                          input.data(), &pass) == kSdmFound) {
          capture(worker, image, pass, truth, face, true, out);
        }
      }
    }
  }
  for (int round = 0; round < kFollowRounds; ++round) {
    const Placement placement = random_placement(random, false, options.light, options.turned);
    const Photo* fill = random() % 3 == 0 ? nullptr : &backgrounds[random() % backgrounds.size()];
    GrayScene scene = place_face(photo, crop.face, fill, placement, random);
    const Shape truth = descent_points_of(scene.face);
    SdmImage image = scene.image();
    // The face has moved a little since the frame before, whose result was close to it.
    const auto before = disturbed(truth, scene.face.eye_span(), 0.012, 0.03, random);
    SdmInstance* instance = worker.instance;
    SdmPass pass;
    if (prepare_frame(instance, &image, 0, 0, 0, 0, kOrientUpright, kSdmModeRefine, before.data(),
                      &pass) != kSdmFound) {
      continue;
    }
    for (int i = 0; i < kSdmPointCount; ++i) {
      instance->outShape[i] = {static_cast<float>(before[i].x), static_cast<float>(before[i].y)};
    }
    norm_pointsback(instance->outShape, instance->curShape, kSdmPointCount, instance->cropLeft,
                    instance->cropTop, pass.scale);
    float levelling[6];
    get_rotamat(-instance->angle, kSdmFrameSide, kSdmFrameSide, levelling);
    affine_shape(instance->alignedShape, instance->curShape, kSdmPointCount, levelling);
    std::array<Point, kSdmPointCount> unused{};
    const Rect box = scene.face.box();
    if (prepare_frame(instance, &image, box.left, box.top, box.width(), box.height(),
                      kOrientUpright, kSdmModeFollow, unused.data(), &pass) == kSdmFound) {
      capture(worker, image, pass, truth, face, false, out);
    }
  }
  // The mean face laid over a background, where no face is.
  for (int round = 0; round < options.empty_rounds; ++round) {
    const Photo& background = backgrounds[random() % backgrounds.size()];
    Placement placement = random_placement(random, false, options.light, options.turned);
    GrayScene scene = place_face(background,
                                 FaceLabel{{background.width / 2.0f, background.height / 2.0f},
                                           static_cast<float>(background.height) / 2},
                                 nullptr, placement, random);
    SdmImage image = scene.image();
    const double side = uniform(random, 60, std::max(61, scene.width / 2));
    const double left = uniform(random, 0, scene.width - side),
                 top = uniform(random, 0, scene.height - side);
    Shape fake{};
    std::array<Point, kSdmPointCount> input{};
    for (int i = 0; i < kSdmPointCount; ++i) {
      fake[i] = {static_cast<float>(left + kSdmMeanShape[i].x * side / kSdmFrameSide),
                 static_cast<float>(top + kSdmMeanShape[i].y * side / kSdmFrameSide)};
      input[i] = {static_cast<int32_t>(fake[i].x), static_cast<int32_t>(fake[i].y)};
    }
    SdmPass pass;
    if (prepare_frame(worker.instance, &image, 0, 0, 0, 0, kOrientUpright, kSdmModeRefine,
                      input.data(), &pass) == kSdmFound) {
      capture(worker, image, pass, fake, face, true, out);
    }
  }
}

// The descriptors at the sample's points, through the library's gradients and descriptors.
void describe(Worker& worker, const Sample& sample, const SdmPointF* points, int count,
              int32_t* features) {
  SdmInstance* instance = worker.instance;
  std::memcpy(instance->frameA->data, sample.frame.data(), kFrameBytes);
  instance->tracked = sample.pass.levelled;
  prepare_gradients(instance, sample.pass);
  extract_sifts(points, count, instance->magnitudeImage, instance->orientationImage, features,
                instance->descriptorScratch);
}

double mean_error(const std::vector<Sample>& samples, bool holdout_only) {
  double sum = 0;
  int count = 0;
  for (const Sample& s : samples) {
    if (s.negative || (holdout_only && s.face % 20 != 0)) continue;
    double e = 0;
    for (int i = kSdmInnerFirst; i < kSdmPointCount; ++i) {
      e += std::hypot(s.shape[i].x - s.truth[i].x, s.shape[i].y - s.truth[i].y);
    }
    sum += e / kSdmInnerCount / s.eye_span;
    ++count;
  }
  return count ? 100 * sum / count : 0;
}

// Ridge regression over held-in faces, with the strength chosen on held-out ones (every 20th
// face); the bias column is not shrunk. Then refitted on all.
// Rows may carry weights (the square roots already applied to x and y); with `judged`, only the
// held-out rows it marks choose the strength.
MatrixD ridge(const Matrix& x, const Matrix& y, const std::vector<int>& faces,
              const std::vector<double>& strengths, const char* what,
              const std::vector<bool>* judged = nullptr) {
  std::vector<int> in, out, all_out;
  for (int i = 0; i < static_cast<int>(faces.size()); ++i) {
    if (faces[i] % 20) {
      in.push_back(i);
    } else {
      all_out.push_back(i);
      if (judged == nullptr || (*judged)[i]) out.push_back(i);
    }
  }
  const auto gram = [&](const std::vector<int>& rows, MatrixD& xtx, MatrixD& xty) {
    Matrix xs(rows.size(), x.cols()), ys(rows.size(), y.cols());
    for (size_t r = 0; r < rows.size(); ++r) xs.row(r) = x.row(rows[r]), ys.row(r) = y.row(rows[r]);
    xtx = (xs.transpose() * xs).cast<double>();
    xty = (xs.transpose() * ys).cast<double>();
    return (ys.cast<double>().array().square().sum());
  };
  MatrixD xtx_in, xty_in, xtx_out, xty_out;
  gram(in, xtx_in, xty_in);
  const double yy_out = gram(out, xtx_out, xty_out);
  const int n = static_cast<int>(x.cols());
  double best = 0, best_error = 1e300;
  for (double strength : strengths) {
    MatrixD a = xtx_in;
    for (int i = 0; i < n - 1; ++i) a(i, i) += strength;
    a(n - 1, n - 1) += 1e-6;
    const MatrixD w = a.llt().solve(xty_in);
    const double error =
        (w.transpose() * xtx_out * w).trace() - 2 * (w.transpose() * xty_out).trace() + yy_out;
    std::printf("  %s: strength %8.1f  held-out rms %.4f\n", what, strength,
                std::sqrt(std::max(0.0, error) / std::max<size_t>(1, out.size()) / y.cols()));
    if (error < best_error) best_error = error, best = strength;
  }
  if (out.size() != all_out.size()) gram(all_out, xtx_out, xty_out);
  MatrixD a = xtx_in + xtx_out;
  for (int i = 0; i < n - 1; ++i) a(i, i) += best;
  a(n - 1, n - 1) += 1e-6;
  std::printf("  %s: chose strength %.1f\n", what, best);
  return a.llt().solve(xty_in + xty_out);
}

int16_t quantised(double value, int& clipped) {
  const double scaled = std::round(value);
  if (std::fabs(scaled) > 2047) ++clipped;
  return static_cast<int16_t>(std::clamp(scaled, -2047.0, 2047.0));
}

std::vector<Sample> make_samples(const Options& options, const std::vector<FaceCrop>& crops,
                                 const std::vector<Photo>& backgrounds, const FirstModel* first);
std::vector<uint8_t> fit(const Options& options, std::vector<Sample>& samples);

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

std::vector<Sample> make_samples(const Options& options, const std::vector<FaceCrop>& crops,
                                 const std::vector<Photo>& backgrounds, const FirstModel* first) {
  const int threads = omp_get_max_threads();
  std::vector<std::vector<Sample>> per_thread(threads);
#pragma omp parallel
  {
    Worker worker(options.detected_rounds > 0);
    std::vector<Sample>& mine = per_thread[omp_get_thread_num()];
#pragma omp for schedule(dynamic, 8)
    for (int face = 0; face < static_cast<int>(crops.size()); ++face) {
      std::mt19937 random(options.seed * 7919u + static_cast<uint32_t>(face));
      try {
        face_samples(worker, crops[face], backgrounds, face, options, first, random, mine);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "skipping %s: %s\n", crops[face].path.c_str(), error.what());
      }
    }
  }
  std::vector<Sample> samples;
  for (auto& part : per_thread) {
    for (Sample& s : part) samples.push_back(std::move(s));
    part.clear();
  }
  // The threads' order differs from run to run; the faces' does not.
  std::stable_sort(samples.begin(), samples.end(),
                   [](const Sample& a, const Sample& b) { return a.face < b.face; });
  return samples;
}

// The stages, the cheek predictor and the confidence weights, in the model file's layout. The
// samples' points move as the stages are applied.
std::vector<uint8_t> fit(const Options& options, std::vector<Sample>& samples) {
  const int count = static_cast<int>(samples.size());
  std::vector<int> positives;
  for (int i = 0; i < count; ++i) {
    if (!samples[i].negative) positives.push_back(i);
  }
  std::printf("%d samples, %zu on faces; start error %.3f %%\n", count, positives.size(),
              mean_error(samples, false));

  std::vector<uint8_t> model(kSdmModelBytes, 0);
  std::memcpy(model.data(), "QSDM", 4);
  const uint32_t version = kSdmModelVersion;
  std::memcpy(model.data() + 4, &version, 4);
  auto* stages = reinterpret_cast<int16_t*>(model.data() + 8);

  std::vector<int32_t> features(static_cast<size_t>(count) * kSdmFeatureLength);
  for (int stage = 0; stage < kSdmStageCount; ++stage) {
#pragma omp parallel
    {
      Worker worker;
#pragma omp for schedule(dynamic, 64)
      for (int i = 0; i < count; ++i) {
        describe(worker, samples[i], samples[i].shape.data() + kSdmInnerFirst, kSdmInnerCount,
                 features.data() + static_cast<size_t>(i) * kSdmFeatureLength);
      }
    }
    // The last stages learn mostly from levelled frames (modes 1 and 2), which give the answer;
    // mode 0 only has to bring the points near enough for mode 2's window, and keeps a quarter
    // of its frames there.
    std::vector<int> used;
    for (int i : positives) {
      if (samples[i].handed && stage >= options.handed_stages) continue;
      if (stage < options.shared_stages || samples[i].pass.mode != kSdmModeFresh ||
          samples[i].face % 4 == 0) {
        used.push_back(i);
      }
    }
    const int rows = static_cast<int>(used.size());
    Matrix x(rows, kSdmStageColumns), y(rows, kSdmStageRows);
    std::vector<int> faces(rows);
    std::vector<bool> levelled(rows);
    const float levelled_root = static_cast<float>(std::sqrt(options.levelled_weight));
    for (int r = 0; r < rows; ++r) {
      const Sample& s = samples[used[r]];
      const int32_t* f = features.data() + static_cast<size_t>(used[r]) * kSdmFeatureLength;
      for (int c = 0; c < kSdmStageColumns; ++c) x(r, c) = static_cast<float>(f[c]) * 0x1p-20f;
      for (int j = 0; j < kSdmInnerCount; ++j) {
        y(r, 2 * j) = s.shape[kSdmInnerFirst + j].x - s.truth[kSdmInnerFirst + j].x;
        y(r, 2 * j + 1) = s.shape[kSdmInnerFirst + j].y - s.truth[kSdmInnerFirst + j].y;
      }
      faces[r] = s.face;
      levelled[r] = s.pass.levelled;
      if (s.pass.levelled && levelled_root != 1.0f)
        x.row(r) *= levelled_root, y.row(r) *= levelled_root;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "stage %d", stage + 1);
    const MatrixD w = ridge(x, y, faces, {3, 10, 30, 100, 300, 1000, 3000}, name,
                            options.judge_levelled ? &levelled : nullptr);
    int16_t* out = stages + static_cast<size_t>(stage) * kSdmStageValues;
    int clipped = 0;
    for (int row = 0; row < kSdmStageRows; ++row) {
      for (int c = 0; c < kSdmStageColumns; ++c) {
        out[row * kSdmStageColumns + c] = quantised(128 * w(c, row), clipped);
      }
    }
    // Every point moves by the quantised stage, as the search moves it.
#pragma omp parallel
    {
      Worker worker;
#pragma omp for schedule(static)
      for (int i = 0; i < count; ++i) {
        SdmInstance* instance = worker.instance;
        std::memcpy(instance->features,
                    features.data() + static_cast<size_t>(i) * kSdmFeatureLength,
                    sizeof(int32_t) * kSdmStageColumns);
        std::memset(instance->wideOffsets, 0, sizeof(int64_t) * 2 * kSdmPointCount);
        cal_offsets(out, instance->features, instance->wideOffsets + 2 * kSdmInnerFirst,
                    kSdmInnerCount);
        for (int k = 0; k < 2 * kSdmPointCount; ++k) {
          instance->offsets[k] = static_cast<float>(instance->wideOffsets[k]) * 0x1p-27f;
        }
        update_points(samples[i].shape.data(), instance->offsets, kSdmPointCount);
      }
    }
    std::printf("stage %d: %d weights clipped; error %.3f %% (held-out faces %.3f %%)\n", stage + 1,
                clipped, mean_error(samples, false), mean_error(samples, true));
    std::fflush(stdout);
  }

  // The contour from the inner points fitted onto the mean shape. The search moves both cheek
  // points 4 frame pixels inwards when the face is not turned, so the targets lie that much out.
  {
    // Fitted on the levelled frames, whose contour is the answer.
    std::vector<int> levelled;
    for (int i : positives) {
      if (samples[i].pass.mode != kSdmModeFresh) levelled.push_back(i);
    }
    const int rows = static_cast<int>(levelled.size());
    MatrixD a(rows, 2 * kSdmInnerCount), t(rows, 6);
    float ones[kSdmPointCount];
    int32_t flags[kSdmPointCount];
    std::fill(ones, ones + kSdmPointCount, 1.0f);
    std::fill(flags, flags + kSdmPointCount, 1);
    for (int r = 0; r < rows; ++r) {
      const Sample& s = samples[levelled[r]];
      SdmSimilarity fit{};
      GetAffine4Param_sdm(kSdmMeanShape.data(), s.shape.data(), ones, flags, &fit, kSdmInnerFirst,
                          kSdmPointCount - 1);
      const float forward[6] = {fit.a, -fit.b, fit.tx, fit.b, fit.a, fit.ty};
      Shape aligned{}, target = s.truth;
      if (s.pass.yaw_step == 0) target[0].x -= 4, target[2].x += 4;
      affine_shape(aligned.data(), s.shape.data(), kSdmPointCount, forward);
      affine_shape(target.data(), target.data(), 3, forward);
      for (int j = 0; j < kSdmInnerCount; ++j) {
        a(r, 2 * j) = aligned[kSdmInnerFirst + j].x;
        a(r, 2 * j + 1) = aligned[kSdmInnerFirst + j].y;
      }
      for (int j = 0; j < 3; ++j) t(r, 2 * j) = target[j].x, t(r, 2 * j + 1) = target[j].y;
    }
    MatrixD ata = a.transpose() * a;
    ata.diagonal().array() += 1e-6 * ata.trace() / ata.rows();
    const MatrixD w = ata.ldlt().solve(a.transpose() * t);
    auto* cheeks = reinterpret_cast<float*>(
        model.data() + 8 + kSdmStageCount * kSdmStageValues * 2 + kSdmScoreLength * 4);
    for (int j = 0; j < 3; ++j) {
      for (int axis = 0; axis < 2; ++axis) {
        for (int k = 0; k < 2 * kSdmInnerCount; ++k) {
          cheeks[j * 4 * kSdmInnerCount + axis * 2 * kSdmInnerCount + k] =
              static_cast<float>(w(k, 2 * j + axis));
        }
      }
    }
    const MatrixD residual = a * w - t;
    double sum = 0;
    for (int r = 0; r < rows; ++r) {
      for (int j = 0; j < 3; ++j) {
        sum +=
            std::hypot(residual(r, 2 * j), residual(r, 2 * j + 1)) / samples[levelled[r]].eye_span;
      }
    }
    std::printf("cheeks: contour error %.3f %% (in the fitted frame)\n", 100 * sum / (3.0 * rows));
  }

  // Confidence: 1 on a good fit, 0 where there is no face or the window is far off it.
  {
#pragma omp parallel
    {
      Worker worker;
#pragma omp for schedule(dynamic, 64)
      for (int i = 0; i < count; ++i) {
        describe(worker, samples[i], samples[i].shape.data(), kSdmPointCount,
                 features.data() + static_cast<size_t>(i) * kSdmFeatureLength);
      }
    }
    std::vector<int> used;
    std::vector<float> targets;
    for (int i = 0; i < count; ++i) {
      const Sample& s = samples[i];
      double e = 0;
      for (int k = kSdmInnerFirst; k < kSdmPointCount; ++k) {
        e += std::hypot(s.shape[k].x - s.truth[k].x, s.shape[k].y - s.truth[k].y);
      }
      e = e / kSdmInnerCount / s.eye_span;
      const bool good = !s.negative && e < 0.06;
      const bool bad = s.negative || e > 0.15;
      if (!good && !bad) continue;
      used.push_back(i);
      targets.push_back(good ? 1.0f : 0.0f);
    }
    const int rows = static_cast<int>(used.size());
    const auto bad_count = std::count(targets.begin(), targets.end(), 0.0f);
    const float bad_weight =
        std::sqrt(static_cast<float>(rows - bad_count) / std::max<float>(1, bad_count));
    Matrix x(rows, kSdmScoreLength + 1), y(rows, 1);
    std::vector<int> faces(rows);
    for (int r = 0; r < rows; ++r) {
      const int32_t* f = features.data() + static_cast<size_t>(used[r]) * kSdmFeatureLength +
                         kSdmInnerFirst * kSdmDescriptorLength;
      for (int c = 0; c < kSdmScoreLength; ++c) x(r, c) = static_cast<float>(f[c]) * 0x1p-20f;
      x(r, kSdmScoreLength) = 0;  // The score has no bias: a column of zeros keeps ridge's shape.
      y(r, 0) = targets[r];
      // Bad fits are rarer than good ones; weighting them up balances the two.
      if (targets[r] == 0) {
        x.row(r) *= bad_weight;
        y(r, 0) *= bad_weight;
      }
      faces[r] = samples[used[r]].face;
    }
    const MatrixD w = ridge(x, y, faces, {1, 3, 10, 30, 100}, "confidence");
    auto* weights =
        reinterpret_cast<int32_t*>(model.data() + 8 + kSdmStageCount * kSdmStageValues * 2);
    int clipped = 0;
    for (int c = 0; c < kSdmScoreLength; ++c) weights[c] = quantised(8192 * w(c, 0), clipped);
    int good = 0, good_above = 0, bad = 0, bad_above = 0;
    for (int r = 0; r < rows; ++r) {
      float score = 0;
      get_socre(features.data() + static_cast<size_t>(used[r]) * kSdmFeatureLength +
                    kSdmInnerFirst * kSdmDescriptorLength,
                weights, kSdmScoreLength, &score);
      if (targets[r] > 0) {
        ++good;
        good_above += score > 0.4f;
      } else {
        ++bad;
        bad_above += score > 0.4f;
      }
    }
    std::printf("confidence: %d clipped; %.2f %% of %d good fits above 0.4, %.2f %% of %d bad\n",
                clipped, 100.0 * good_above / std::max(1, good), good,
                100.0 * bad_above / std::max(1, bad), bad);
  }
  return model;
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
        "[--from-fresh N] [--handed-stages K]\n");
    return 2;
  }
  options.corpus = positional[0];
  options.output = positional[1];
  return quarnel::train(options);
} catch (const std::exception& error) {
  std::fprintf(stderr, "train_descent: %s\n", error.what());
  return 1;
}
