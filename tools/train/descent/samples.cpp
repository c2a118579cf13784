// The descent trainer's samples: frames of each face as the search makes them, from jittered,
// detected and detector-like boxes and disturbed points, with varied light, and negatives.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <random>
#include <vector>

#include "base/landmark_slots.h"
#include "base/studio_swing.h"
#include "common/photo_file.h"
#include "common/uniform.h"
#include "landmarks/descent/model.h"
#include "train/descent/boxes.h"
#include "train/descent/scene.h"
#include "train/descent/training.h"

namespace quarnel {
namespace {

constexpr int kFollowRounds = 2;  // Then mode 1, from the result of a frame before.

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

// A scene of the face, placed at random. With --small N, one in N is of the crop first reduced
// by averaging to a face 40 to 90 pixels across, as a small face of a photo reaches the search,
// rather than sampled down bilinearly, which would alias its detail.
GrayScene face_scene(const Photo& photo, const FaceLabel& face,
                     const std::vector<Photo>& backgrounds, const Options& options, bool may_turn,
                     std::mt19937& random, Placement& placement) {
  placement = random_placement(random, may_turn, options.light, options.turned);
  const Photo* fill = random() % 3 == 0 ? nullptr : &backgrounds[random() % backgrounds.size()];
  if (options.small > 0 && random() % options.small == 0) {
    placement.side = uniform(random, 40, 90);
    const double scale = std::min(1.0, placement.side / face.side);
    const Mapping reduction{scale, 0, (scale - 1) / 2, 0, scale, (scale - 1) / 2};
    return place_face(reduced(photo, scale), face.mapped(reduction), fill, placement, random);
  }
  return place_face(photo, face, fill, placement, random);
}

// Something in front of part of the face, as a hand, a cup or a photo held up: a patch of a
// background, an ellipse or a rectangle a fifth to a half of the face across, over the mouth, the
// chin or a cheek. The labels stay, so that the stages learn to place hidden points from the rest.
void occlude(GrayScene& scene, const Photo& background, std::mt19937& random) {
  static constexpr int kCovered[] = {kMouthLeft, kMouthRight, kLowerLipBottom, kUpperLipTop,
                                     kChin,      kLeftCheek,  kRightCheek};
  const FaceLabel& face = scene.face;
  const Position at = face.landmarks[kCovered[random() % std::size(kCovered)]];
  const double cx = at.x + face.side * uniform(random, -0.1, 0.1);
  const double cy = at.y + face.side * uniform(random, -0.1, 0.1);
  const double half_width = face.side * uniform(random, 0.1, 0.25);
  const double half_height = face.side * uniform(random, 0.1, 0.25);
  const bool round = random() % 2 == 0;
  const int from_x = static_cast<int>(random() % background.width);
  const int from_y = static_cast<int>(random() % background.height);
  const int left = std::max(0, static_cast<int>(cx - half_width));
  const int right = std::min(scene.width - 1, static_cast<int>(cx + half_width));
  const int top = std::max(0, static_cast<int>(cy - half_height));
  const int bottom = std::min(scene.height - 1, static_cast<int>(cy + half_height));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const double u = (x - cx) / half_width, v = (y - cy) / half_height;
      if (round && u * u + v * v > 1) continue;
      const uint32_t pixel = background.at((from_x + x - left) % background.width,
                                           (from_y + y - top) % background.height);
      scene.luma[static_cast<size_t>(y) * scene.width + x] = studio_y(unpack_rgb(pixel));
    }
  }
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
  const size_t first_sample = out.size();
  const int rounds = options.fresh_rounds + options.refine_rounds;
  for (int round = 0; round < rounds; ++round) {
    const bool refine = round >= options.fresh_rounds;
    Placement placement;
    GrayScene scene = face_scene(photo, crop.face, backgrounds, options, true, random, placement);
    if (options.occlude > 0 && random() % options.occlude == 0)
      occlude(scene, backgrounds[random() % backgrounds.size()], random);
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
    Placement placement;
    GrayScene scene = face_scene(photo, crop.face, backgrounds, options, false, random, placement);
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
  const auto luma = static_cast<float>(cheek_luma(photo, crop.face));
  for (size_t i = first_sample; i < out.size(); ++i) out[i].cheek_luma = luma;
}

}  // namespace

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

}  // namespace quarnel
