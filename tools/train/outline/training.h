// What the outline trainer's files share: its options, the writer of the model files and the
// runs of lists that the point models build.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "train/outline/lists.h"
#include "train/outline/shapes.h"

namespace quarnel {

using Clock = std::chrono::steady_clock;
using Outline = std::array<PointF, kLandmarkCount>;

constexpr size_t kTableBytes = 1268480;
constexpr int kWeak = 50;

struct Options {
  std::string corpus;
  std::string directory;
  std::set<std::string> models = {"global", "eyes", "left", "right", "mouth"};
  int faces = 2500;
  uint64_t seed = 20261229;
  // The factors on the eigenvalues that a stiffness is chosen from.
  std::vector<float> stiffness = {1.0f, 0.5f, 0.25f, 0.125f};
  // The held-out faces' boxes: -1 for the training faces' draw, 0 or more for boxes drawn as the
  // face detector gives them, one in this many from a spread twice as wide.
  int judge_tails = -1;
  int judge_from = -1;  // Only choose the stiffness of the global model (--models global) or of
                        // the single-eye models (--models left) in DIRECTORY, on faces from this
                        // index of the shuffled list on, which their training did not use.
};

// Little-endian writer of the model files.
struct Bytes {
  std::vector<uint8_t> data;
  void tag(const char* magic);  // Four letters, then the format's version 1.
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  void floats(const std::vector<float>& v) {
    for (float f : v) f32(f);
  }
  void points(const Points& p) {
    for (const PointF& q : p) f32(q.x), f32(q.y);
  }
};

void put_lut(uint8_t* at, const OutlineLookup& lookup);

// Configurations, ranges and lookup tables of a run of lists, in build order.
struct Built {
  std::vector<uint8_t> configs;
  std::vector<float> ranges;
  std::vector<uint8_t> luts;
  void add(const std::vector<OutlineWeak>& list) {
    for (const OutlineWeak& w : list) {
      const OutlineFeature& f = w.feature;
      configs.insert(configs.end(), {f.kind, f.dx, f.dy, f.width, f.height});
      ranges.push_back(w.lookup.min);
      ranges.push_back(w.lookup.max);
      luts.resize(luts.size() + 64);
      put_lut(luts.data() + luts.size() - 64, w.lookup);
    }
  }
};

void write_shape(Bytes& out, const TrainedShape& shape);
void save(const std::string& path, const std::vector<uint8_t>& data);

// The seed of one list: every random choice follows from the run's seed.
uint64_t list_seed(uint64_t seed, int model, int level, int point, int set = 0);

}  // namespace quarnel
