#include "train/negative_mining.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "common/low_light.h"
#include "common/photo_file.h"
#include "common/uniform.h"
#include "train/occluders.h"

namespace quarnel {
namespace {

// Whether a window of a crop may be a negative: any turned window, and upright ones away from the
// face or at another scale (for the roll models, upright faces too).
// With `large_window` above 0, an upright window of that many times the face or more over it is a
// negative too; with `upright_roll` above 0, so is one over a face within that roll of upright.
bool negative_window(const NegativeSource& source, const Pose& pose, double large_window,
                     double upright_roll, double scale, int x, int y, int rotation) {
  if (!source.has_face || rotation != 1) return true;
  const double side = kSparseWindow * scale;
  const double centre_x = (x + 10) * scale - 0.5, centre_y = (y + 10) * scale - 0.5;
  const double distance =
      std::hypot(centre_x - source.face.centre.x, centre_y - source.face.centre.y);
  const double ratio = side / source.face.side;
  const bool at_face = distance < 0.4 * source.face.side && ratio > 1 / 1.6 && ratio < 1.6;
  if (!at_face) return true;
  if (large_window > 0 && ratio >= large_window) return true;
  if (upright_roll > 0 && std::fabs(source.face.roll) <= upright_roll) return true;
  return pose.rejects_upright && std::fabs(source.face.roll - pose.roll) > 19;
}

}  // namespace

std::vector<NegativeSource> load_sources(const Options& options, uint64_t seed) {
  const auto backgrounds = read_backgrounds(options.corpus, Split::kTrain);
  auto crops = read_face_crops(options.corpus, Split::kTrain);
  std::mt19937_64 random(seed);
  std::shuffle(crops.begin(), crops.end(), random);
  crops.resize(std::min<size_t>(crops.size(), 2500));
  const int plain = static_cast<int>(backgrounds.size() + crops.size());
  const int every = options.dim_backgrounds;
  const int dim = every > 0 ? (static_cast<int>(backgrounds.size()) + every - 1) / every : 0;
  std::vector<NegativeSource> sources(static_cast<size_t>(plain + dim));
#pragma omp parallel for schedule(dynamic, 8)
  for (int i = 0; i < static_cast<int>(sources.size()); ++i) {
    const bool is_crop = i >= static_cast<int>(backgrounds.size()) && i < plain;
    const std::string& path = is_crop     ? crops[i - backgrounds.size()].path
                              : i < plain ? backgrounds[i].path
                                          : backgrounds[(i - plain) * every].path;
    double zoom = 1;
    Photo photo = read_photo(path);
    if (i >= plain) {
      // A dark room or a street at night: the light drawn as for the faces, its shadow's edge
      // about the middle.
      std::mt19937_64 light_random(seed ^ (static_cast<uint64_t>(i) << 32) ^ 0x5DEECE66Dull);
      FaceLabel middle;
      middle.centre = {photo.width / 2.0f, photo.height / 2.0f};
      middle.side = static_cast<float>(std::min(photo.width, photo.height)) / 2;
      photo = in_low_light(photo, random_low_light(light_random, photo, middle), light_random());
    }
    sources[i].gray = fitted(luma_of(photo), 320, &zoom);
    if (is_crop) {
      sources[i].has_face = true;
      FaceLabel face = crops[i - backgrounds.size()].face;
      face.centre = {static_cast<float>((face.centre.x + 0.5) / zoom - 0.5),
                     static_cast<float>((face.centre.y + 0.5) / zoom - 0.5)};
      face.side = static_cast<float>(face.side / zoom);
      sources[i].face = face;
    }
  }
  return sources;
}

std::vector<Gray> fills_of(const std::vector<NegativeSource>& sources) {
  std::vector<Gray> fills;
  for (size_t i = 0; i < sources.size() && fills.size() < 400; i += 7)
    if (!sources[i].has_face) fills.push_back(sources[i].gray);
  return fills;
}

void mine_from(const std::vector<NegativeSource>& sources, std::vector<int> order,
               const std::vector<uint8_t>& table, int stages, const Pose& pose, double large_window,
               double upright_roll, uint64_t seed, size_t quota,
               std::vector<StackedWindow>& negatives, double* pass_rate) {
  int64_t passed = 0, scanned_photos = 0;
  constexpr int kChunk = 256;
  const int cap = stages == 0 ? 12 : 24;
  const size_t goal = negatives.size() + quota;
  // Late stages exhaust the photos: further passes scan them again at other level offsets.
  for (int round = 0; round < 3 && negatives.size() < goal; ++round) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    std::mt19937_64 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    for (size_t start = 0; start < order.size() && negatives.size() < goal; start += kChunk) {
      const int end = static_cast<int>(std::min(order.size(), start + kChunk));
      std::vector<std::vector<ScanHit>> hits(end - start);
      std::vector<int64_t> counts(end - start);
#pragma omp parallel
      {
        SparseScanner scanner(stages ? &table : nullptr, stages);
#pragma omp for schedule(dynamic, 1)
        for (int n = static_cast<int>(start); n < end; ++n) {
          const NegativeSource& source = sources[order[n]];
          std::mt19937_64 local(seed ^ (static_cast<uint64_t>(order[n]) << 24));
          const double first = uniform(local, 1.0, 1.2);
          const bool flip = local() % 2;
          Gray gray = flip ? mirrored(source.gray) : source.gray;
          NegativeSource placed;
          placed.has_face = source.has_face;
          placed.face = source.face;
          if (flip) placed.face.centre.x = gray.width - 1 - source.face.centre.x;
          if (upright_roll > 0 && source.has_face) {
            const double roll = flip ? -source.face.roll : source.face.roll;
            const double target = uniform(local, -upright_roll, upright_roll);
            gray = rotated(gray, placed.face.centre.x, placed.face.centre.y, target - roll);
            placed.face.roll = static_cast<float>(target);
          }
          counts[n - start] = scanner.scan(
              gray, first, true,
              [&](double scale, int x, int y, int rotation) {
                return negative_window(placed, pose, large_window, upright_roll, scale, x, y,
                                       rotation);
              },
              cap, local, hits[n - start]);
        }
      }
      for (int n = 0; n < end - static_cast<int>(start); ++n) {
        passed += counts[n];
        ++scanned_photos;
        for (const ScanHit& hit : hits[n]) {
          if (negatives.size() >= goal) break;
          negatives.push_back(stack_window(hit.patch));
        }
      }
    }
  }
  *pass_rate = static_cast<double>(passed) / std::max<int64_t>(1, scanned_photos);
}

// Three quarters from backgrounds and the rest from turned faces, parts of faces and faces at the
// wrong scale; backgrounds fill in when the crops run short.
std::vector<StackedWindow> mine(const std::vector<NegativeSource>& sources,
                                const std::vector<uint8_t>& table, int stages, const Pose& pose,
                                double large_window, double upright_roll, uint64_t seed,
                                double* background_rate, double* crop_rate) {
  std::vector<int> backgrounds, crops;
  for (size_t i = 0; i < sources.size(); ++i)
    (sources[i].has_face ? crops : backgrounds).push_back(static_cast<int>(i));
  std::vector<StackedWindow> negatives;
  mine_from(sources, crops, table, stages, pose, large_window, upright_roll, seed + 1,
            kNegatives / 4, negatives, crop_rate);
  mine_from(sources, backgrounds, table, stages, pose, large_window, 0.0, seed,
            kNegatives - negatives.size(), negatives, background_rate);
  return negatives;
}

// Faces turned by a quarter, a half or three quarters: one false face locks the scan's
// orientation, so these must fail in every stage. Half are at their own scale; the other half fill
// a window 1.15 to 1.75 times their size, off centre, since a coarse level meets a face so. Those
// come from crops with room around the face, as the scan of tight crops cannot cut them. With
// `large_window` above 0 a quarter are faces in the pose's own orientation in windows of
// `large_window` to 1.75 times their size. One in `occluders` wears glasses or headwear.
std::vector<uint8_t> turned_face_patches(const std::vector<FaceCrop>& crops,
                                         const std::vector<int>& roomy, const Pose& pose,
                                         const std::vector<Gray>& fills, uint64_t seed, int count,
                                         double large_window, int occluders) {
  std::vector<uint8_t> patches(static_cast<size_t>(count) * kPatchPixels);
  std::vector<char> made(count, 0);
#pragma omp parallel for schedule(dynamic, 8)
  for (int n = 0; n < count; ++n) {
    std::mt19937_64 random(seed ^ static_cast<uint64_t>(n) << 20);
    const bool larger = n % 2 == 1 && !roomy.empty();
    const bool upright_large = large_window > 0 && larger && n % 4 == 3;
    const FaceCrop& crop =
        larger ? crops[roomy[random() % roomy.size()]] : crops[random() % crops.size()];
    const bool mirror = random() % 2;
    Gray gray = luma_of(read_photo(crop.path));
    FaceLabel face = crop.face;
    if (mirror) {
      face = crop.face.mirrored(gray.width);
      gray = mirrored(gray);
    }
    Gray scratch;
    const Gray& source = maybe_occluded(gray, face, occluders,
                                        seed ^ static_cast<uint64_t>(n) << 20, fills, scratch);
    Jitter jitter;
    if (larger) {
      const double smallest = upright_large ? large_window : 1.15;
      const double grow = std::exp(uniform(random, std::log(smallest), std::log(1.75)));
      const double reach = 0.5 * (grow - 1) * face.side;
      face.centre.x += static_cast<float>(uniform(random, -reach, reach));
      face.centre.y += static_cast<float>(uniform(random, -reach, reach));
      face.side = static_cast<float>(face.side * grow);
      jitter.log_scale = 0.03;
    }
    float quarter = 90.0f * static_cast<float>(1 + random() % 3);
    if (upright_large) {
      quarter = 0;
      jitter.roll = 10;
    }
    // For the roll models, a quarter of them are nearly upright faces, which are the frontal
    // model's.
    if (pose.rejects_upright && n % 4 == 2) {
      quarter = -pose.roll;
      jitter.roll = 10;
    }
    made[n] = face_window(source, face, pose.roll + quarter, jitter, fills, random,
                          patches.data() + static_cast<size_t>(n) * kPatchPixels);
  }
  std::vector<uint8_t> kept;
  for (int n = 0; n < count; ++n)
    if (made[n])
      kept.insert(kept.end(), patches.begin() + static_cast<ptrdiff_t>(n) * kPatchPixels,
                  patches.begin() + static_cast<ptrdiff_t>(n + 1) * kPatchPixels);
  return kept;
}

std::vector<int> roomy_crops(const std::vector<FaceCrop>& crops) {
  std::vector<char> roomy(crops.size(), 0);
#pragma omp parallel for schedule(dynamic, 16)
  for (int i = 0; i < static_cast<int>(crops.size()); ++i) {
    const Photo photo = read_photo(crops[i].path);
    roomy[i] = crops[i].face.side < 0.7 * std::min(photo.width, photo.height);
  }
  std::vector<int> indices;
  for (size_t i = 0; i < crops.size(); ++i)
    if (roomy[i]) indices.push_back(static_cast<int>(i));
  return indices;
}

}  // namespace quarnel
