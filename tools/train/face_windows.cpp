/*
 * Turns labelled face crops into 20 x 20 training windows. Control enters at face_windows or
 * face_patches: crops are filtered by the pose's yaw range, optionally ranked by cheek luma,
 * optionally darkened and occluded, then cut one window at a time by face_window. Randomness comes
 * from generators seeded per window from the seed, crop index, mirroring and copy number. Threads
 * fill separate slots per crop, joined afterwards in crop order, so scales and dark flags line up
 * with the patches.
 */
#include "train/face_windows.h"

#include <algorithm>
#include <cmath>

#include "common/photo_file.h"
#include "common/uniform.h"
#include "train/occluders.h"

namespace quarnel {

// Matches the name exactly and returns a pointer into a static table, so the caller must not free
// it, and must handle nullptr for an unknown name. The yaw bounds are inclusive: a yaw of exactly
// 32 fits both frontal and yaw60.
const Pose* pose_named(const std::string& name) {
  static const Pose kPoses[] = {
      {"frontal", 0, -32, 32, false},
      {"yaw60", 0, 32, 90, false},
      {"roll30", 30, -32, 32, true},
  };
  for (const Pose& pose : kPoses)
    if (pose.name == name) return &pose;
  return nullptr;
}

bool face_window(const Gray& gray, const FaceLabel& face, float roll, const Jitter& jitter,
                 const std::vector<Gray>& fills, std::mt19937_64& random, uint8_t* patch,
                 double* scale) {
  // Smaller faces would have to be enlarged. They are refused before anything is drawn or written,
  // so patch and scale stay untouched.
  if (face.side < kSparseWindow) return false;
  // The level the face would be found at, and the input zoom that leads there.
  const double largest = std::min(6.0, face.side / double{kSparseWindow});
  // Uniform in the logarithm, so each doubling of size is equally likely. A face of side 80 has
  // largest 4; if level comes out as 2, zoom is 80 / (20 * 2) = 2, the face is 40 pixels wide in
  // work, and the window then steps over 2 pixels at a time.
  const double level = std::exp(uniform(random, 0.0, std::log(largest)));
  const double zoom = face.side / (kSparseWindow * level);
  Gray work = zoom > 1.01 ? zoomed(gray, zoom) : gray;
  // Must follow the same test as work, or the face's coordinates would be scaled for an image that
  // was not.
  const double factor = zoom > 1.01 ? zoom : 1.0;
  if (random() % 8 == 0) box_blur(work);
  // Scales about pixel corners, not pixel centres: with factor 2, a centre at 99.5 lands on 49.5.
  // Dividing alone would put the window off by a fraction of a pixel.
  const double centre_x = (face.centre.x + 0.5) / factor - 0.5;
  const double centre_y = (face.centre.y + 0.5) / factor - 0.5;
  const double grow = std::exp(uniform(random, -jitter.log_scale, jitter.log_scale));
  const double side = face.side / factor * grow;
  if (scale) *scale = grow;
  // Only the difference from the pose's roll is turned away. A face at 10 degrees cut for a pose
  // of 30 gives -20 before jitter, so it shows at 30 in the patch.
  const double angle = (face.roll - roll + uniform(random, -jitter.roll, jitter.roll)) * M_PI / 180;
  const double shift_x = uniform(random, -jitter.shift, jitter.shift);
  const double shift_y = uniform(random, -jitter.shift, jitter.shift);
  const double step = side / kSparseWindow;
  const double cosine = std::cos(angle) * step, sine = std::sin(angle) * step;
  // Outside the crop: repeated edges, a reflection or another photo.
  const int fill = static_cast<int>(random() % 3);
  // Without fills, a fill of 2 falls through to plain sampling, as 0 does.
  const Gray* other = fills.empty() ? nullptr : &fills[random() % fills.size()];
  // Leaves room for the roughly 40 x 40 pixels that the window spans in the other photo at two
  // pixels per window pixel. The lower bound of 1 keeps the range valid for photos of 40 pixels or
  // less.
  const double other_x = other ? uniform(random, 0, std::max(1, other->width - 40)) : 0;
  const double other_y = other ? uniform(random, 0, std::max(1, other->height - 40)) : 0;
  // Photometric changes.
  const double gain = uniform(random, 0.45, 1.25);
  const double offset = uniform(random, -40, 30);
  const double light = random() % 3 == 0 ? uniform(random, -0.5, 0.5) : 0.0;
  const double light_angle = uniform(random, 0, 2 * M_PI);
  const double noise = random() % 2 ? uniform(random, 0, 6) : 0.0;
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int j = 0; j < kSparseWindow; ++j) {
    for (int i = 0; i < kSparseWindow; ++i) {
      const double u = i - 9.5 + shift_x, v = j - 9.5 + shift_y;
      double x = centre_x + cosine * u + sine * v;
      double y = centre_y - sine * u + cosine * v;
      double value;
      const bool outside = x < 0 || y < 0 || x > work.width - 1 || y > work.height - 1;
      if (outside && fill == 1) {
        // Folds a coordinate back about the first and last pixel without repeating them. For size
        // 100 the period is 198, so -3 becomes 3 and 101 becomes 97.
        auto reflect = [](double p, int size) {
          const double period = 2.0 * (size - 1);
          p = std::fmod(std::fabs(p), period);
          return p > size - 1 ? period - p : p;
        };
        value = sample(work, static_cast<float>(reflect(x, work.width)),
                       static_cast<float>(reflect(y, work.height)));
      } else if (outside && fill == 2 && other) {
        value = sample(*other, static_cast<float>(other_x + 20 + (x - centre_x) / step * 2),
                       static_cast<float>(other_y + 20 + (y - centre_y) / step * 2));
      } else {
        value = sample(work, static_cast<float>(x), static_cast<float>(y));
      }
      // Runs from -1 to 1 between opposite edges and reaches about 1.41 in the corners, so with
      // light at most 0.5 the side light's factor stays above 0.29.
      const double along =
          ((i - 9.5) * std::cos(light_angle) + (j - 9.5) * std::sin(light_angle)) / 9.5;
      value = value * gain * (1.0 + light * along) + offset + noise * normal(random);
      // Clamping comes before the narrowing cast, which would otherwise wrap: 260 would turn into
      // 4.
      patch[j * kSparseWindow + i] = static_cast<uint8_t>(std::clamp(std::lround(value), 0l, 255l));
    }
  }
  return true;
}

std::vector<char> darkest_third(const std::vector<FaceCrop>& crops) {
  std::vector<double> luma(crops.size());
#pragma omp parallel for schedule(dynamic, 16)
  for (int i = 0; i < static_cast<int>(crops.size()); ++i)
    luma[i] = cheek_luma(read_photo(crops[i].path), crops[i].face);
  std::vector<double> sorted = luma;
  // Puts the value of rank size / 3 in its place without a full sort, on a copy because luma must
  // keep the crops' order.
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 3, sorted.end());
  const double limit = sorted.empty() ? 0 : sorted[sorted.size() / 3];
  std::vector<char> dark(crops.size());
  // Strictly below the limit, so ties with it are not dark. Nine distinct lumas mark three crops;
  // fewer than three crops, or all equal, mark none.
  for (size_t i = 0; i < crops.size(); ++i) dark[i] = luma[i] < limit;
  return dark;
}

LowLight random_low_light(std::mt19937_64& random, const Photo& photo, const FaceLabel& face) {
  LowLight light;
  light.stops = uniform(random, 0.7, 3.0);
  light.gamma = uniform(random, 0.9, 1.15);
  light.luma_noise = uniform(random, 1.5, 8.0);
  light.chroma_noise = uniform(random, 1.0, 6.0);
  light.blur = static_cast<int>(random() % 3);
  light.shake_angle = uniform(random, 0, M_PI);
  if (random() % 2) {
    // The shadow's edge runs down the face, give or take 30 degrees, within a quarter of its side
    // of the middle; which side is lit is drawn too.
    light.shadow = uniform(random, 0.4, 0.9);
    const double across = face.side * uniform(random, -0.25, 0.25);
    // Stored as a fraction of the photo's width. A face of side 200 centred at 300 in a photo 600
    // wide gives an edge between 250 and 350, about 0.42 to 0.58.
    light.shadow_x = (face.centre.x + across) / std::max(1, photo.width);
    light.shadow_y = face.centre.y / std::max(1, photo.height);
    // Adding half a turn swaps the lit and the dark side; the face's own roll is added so that the
    // edge tilts with it.
    light.shadow_angle =
        (random() % 2 ? 0 : M_PI) + uniform(random, -0.5, 0.5) + face.roll * M_PI / 180;
    light.shadow_softness = uniform(random, 0.02, 0.15);
  }
  light.jpeg_quality = static_cast<int>(uniform(random, 20, 70));
  return light;
}

std::vector<uint8_t> face_patches(const std::vector<FaceCrop>& crops, const Pose& pose, int copies,
                                  const Jitter& jitter, const std::vector<Gray>& fills,
                                  uint64_t seed, std::vector<float>* scales, int dark_copies,
                                  int occluders, int low_light, std::vector<char>* dark_windows) {
  // Ranking reads every photo an additional time, so it is done only when the result is needed;
  // otherwise dark stays empty.
  const std::vector<char> dark =
      dark_copies > 0 || dark_windows ? darkest_third(crops) : std::vector<char>();
  std::vector<std::vector<uint8_t>> per_crop(crops.size());
  std::vector<std::vector<float>> per_crop_scales(crops.size());
#pragma omp parallel for schedule(dynamic, 8)
  for (int index = 0; index < static_cast<int>(crops.size()); ++index) {
    const FaceCrop& crop = crops[index];
    Photo colour;
    Gray gray;
    for (int mirror = 0; mirror < 2; ++mirror) {
      // Mirrored about width 0 just to test the yaw, since the photo's width is not known until it
      // is read. The position that counts is placed, below.
      const FaceLabel face = mirror ? crop.face.mirrored(0) : crop.face;
      if (face.yaw < pose.min_yaw || face.yaw > pose.max_yaw) continue;
      // The photo is read only once a pass wants the face, and the mirrored pass reuses it.
      if (gray.pixels.empty()) {
        colour = read_photo(crop.path);
        gray = luma_of(colour);
      }
      const Gray image = mirror ? mirrored(gray) : gray;
      const FaceLabel placed = mirror ? crop.face.mirrored(gray.width) : crop.face;
      const int count = copies + (!dark.empty() && dark[index] ? dark_copies : 0);
      Gray scratch;
      for (int copy = 0; copy < count; ++copy) {
        // The copy number has the low 10 bits to itself, so count must not exceed 1024: copy 1024
        // of the plain pass would get the key of the mirrored pass's copy 0. The index is part of
        // the key, so reordering the crops changes their windows.
        const uint64_t key =
            seed ^ (uint64_t{static_cast<uint32_t>(index)} << 20) ^ (mirror << 10) ^ copy;
        std::mt19937_64 random(key);
        // Low-light copies draw from a generator of their own, so that the others stay as they
        // were.
        Gray dim;
        // Decided from the key and not from random, so the choice uses up no draws. The test for
        // low_light > 0 must come first, as it guards the modulo against zero.
        if (low_light > 0 && (key * 0x9E3779B97F4A7C15ull >> 40) % low_light == 0) {
          std::mt19937_64 light_random(key * 0x2545F4914F6CDD1Dull + 17);
          const Photo shown = mirror ? mirrored(colour) : colour;
          dim = luma_of(
              in_low_light(shown, random_low_light(light_random, shown, placed), light_random()));
        }
        const Gray& source = maybe_occluded(dim.pixels.empty() ? image : dim, placed, occluders,
                                            key, fills, scratch);
        uint8_t patch[kPatchPixels];
        double scale = 1;
        // A refused face adds to neither list, which keeps patches and scales one to one.
        if (face_window(source, placed, pose.roll, jitter, fills, random, patch, &scale)) {
          per_crop[index].insert(per_crop[index].end(), patch, patch + kPatchPixels);
          per_crop_scales[index].push_back(static_cast<float>(scale));
        }
      }
    }
  }
  std::vector<uint8_t> patches;
  for (auto& list : per_crop) patches.insert(patches.end(), list.begin(), list.end());
  if (scales) {
    scales->clear();
    for (auto& list : per_crop_scales) scales->insert(scales->end(), list.begin(), list.end());
  }
  if (dark_windows) {
    dark_windows->clear();
    // The scales are collected even when the caller wants none, because their number per crop is
    // the number of windows to flag here.
    for (size_t i = 0; i < crops.size(); ++i)
      dark_windows->insert(dark_windows->end(), per_crop_scales[i].size(), dark[i]);
  }
  return patches;
}

std::vector<StackedWindow> face_windows(const std::vector<FaceCrop>& crops, const Pose& pose,
                                        int copies, const std::vector<Gray>& fills, uint64_t seed,
                                        std::vector<float>* scales, int dark_copies, int occluders,
                                        int low_light, std::vector<char>* dark) {
  const std::vector<uint8_t> patches = face_patches(
      crops, pose, copies, Jitter{}, fills, seed, scales, dark_copies, occluders, low_light, dark);
  std::vector<StackedWindow> windows(patches.size() / kPatchPixels);
#pragma omp parallel for schedule(static)
  // The offset is computed in size_t, as the byte position can pass the range of int long before
  // the window index does.
  for (int i = 0; i < static_cast<int>(windows.size()); ++i)
    windows[i] = stack_window(patches.data() + static_cast<size_t>(i) * kPatchPixels);
  return windows;
}

}  // namespace quarnel
