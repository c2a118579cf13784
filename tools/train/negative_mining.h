// Negatives for the detector cascades: the `train` backgrounds and face crops they are mined from,
// the mining itself through the library's own scan, and faces cut turned or in too large a window.
#pragma once

#include <cstdint>
#include <vector>

#include "common/corpus.h"
#include "train/cascade_options.h"
#include "train/gray.h"
#include "train/sparse_windows.h"

namespace quarnel {

inline constexpr int kNegatives = 40000;  // The negatives a stage is trained on.

// Photos the negatives come from: backgrounds, and face crops whose faces are marked.
struct NegativeSource {
  Gray gray;
  bool has_face = false;
  FaceLabel face;  // In `gray`'s pixels.
};

// The `train` backgrounds, then 2,500 shuffled `train` face crops, then with `dim_backgrounds`
// above 0 every such background again in low light; each fitted within 320 pixels.
std::vector<NegativeSource> load_sources(const Options& options, uint64_t seed);

// What fills a face window where it leaves its crop: backgrounds among every seventh source, at
// most 400.
std::vector<Gray> fills_of(const std::vector<NegativeSource>& sources);

// Adds to `negatives` up to `quota` windows of the sources in `order` that pass the first
// `stages` of `table` and are no face in the pose's orientation at its scale; `pass_rate` gets the
// passing windows per photo scanned. With `upright_roll` above 0 each face crop is first turned
// about its face to a roll drawn within that many degrees of upright.
void mine_from(const std::vector<NegativeSource>& sources, std::vector<int> order,
               const std::vector<uint8_t>& table, int stages, const Pose& pose, double large_window,
               double upright_roll, uint64_t seed, size_t quota,
               std::vector<StackedWindow>& negatives, double* pass_rate);

// kNegatives windows: three quarters from backgrounds and the rest from the face crops.
std::vector<StackedWindow> mine(const std::vector<NegativeSource>& sources,
                                const std::vector<uint8_t>& table, int stages, const Pose& pose,
                                double large_window, double upright_roll, uint64_t seed,
                                double* background_rate, double* crop_rate);

// `count` faces turned by a quarter, a half or three quarters, half of them in larger windows
// off centre (and with `large_window` above 0 some upright in too large a window), as patches of
// kPatchPixels bytes one after another; one in `occluders` wears glasses or headwear.
std::vector<uint8_t> turned_face_patches(const std::vector<FaceCrop>& crops,
                                         const std::vector<int>& roomy, const Pose& pose,
                                         const std::vector<Gray>& fills, uint64_t seed, int count,
                                         double large_window = 0, int occluders = 0);

// The crops whose face fills at most 0.7 of the shorter side.
std::vector<int> roomy_crops(const std::vector<FaceCrop>& crops);

}  // namespace quarnel
