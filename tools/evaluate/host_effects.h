// Effects through the host's road (processImage with the repository's style) on `check` faces
// posed into photos of 1 and 12 megapixels, a third of the width, and on the scenes brought to
// those sizes. Each level is compared with the same road run at no level, on the eyes'
// catch-lights (the brightest pixels of each iris disc), the largest rise of any pixel, what
// changes away from the faces, beside them (and on the grey there), below the chin (clothing) and
// on the lips, and how far the face skin's luma moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/photo.h"
#include "evaluate/evaluation.h"

namespace quarnel {

inline constexpr int kEffectLevels[] = {50, 100};

// An NV21 image of the photo, as the host converts it.
struct Nv21Photo {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  explicit Nv21Photo(const Photo& photo);
  int y(int x, int row) const { return bytes[static_cast<size_t>(row) * width + x]; }
  int v(int x, int row) const {
    return bytes[static_cast<size_t>(width) * height + static_cast<size_t>(row / 2) * width +
                 (x & ~1)];
  }
  int u(int x, int row) const {
    return bytes[static_cast<size_t>(width) * height + static_cast<size_t>(row / 2) * width +
                 (x | 1)];
  }
  Photo photo() const;
};

// The figures of one size and level, each a list over eyes, faces or photos.
struct EffectFigures {
  std::vector<double> catch_light;      // Mean luma change of an eye's brightest iris pixels.
  std::vector<double> catch_worst;      // The largest drop among them.
  std::vector<double> rise;             // The largest luma rise of any pixel of a photo.
  std::vector<double> rise_outside;     // The same away from every face.
  std::vector<double> changed_outside;  // % of the pixels away from the faces changed by 2+.
  std::vector<double> beside_luma;      // Mean luma change beside the face.
  std::vector<double> grey_shift;       // Mean chroma change of grey pixels beside the face.
  std::vector<double> grey_v, grey_u;   // Its V and U parts: orange raises V and lowers U.
  std::vector<double> clothing_dimmed;  // % of the pixels below the chin dimmed by 3+.
  std::vector<double> clothing_worst;   // The largest dimming there.
  std::vector<double> lip_luma, lip_chroma, lip_u, lip_v;
  std::vector<double> skin_top;   // Fall of the 99th percentile of the face skin's luma.
  std::vector<double> skin_luma;  // Mean change of the face skin's luma.
  int photos = 0;
  int untouched = 0;
  double worst_rise = -1;
  Photo worst_rise_crop;
};

// The host's effect at a level, in place; false when the call fails.
using HostEffect = bool (*)(Nv21Photo& image, int level);
// Prints and judges the figures of one size (0 for 1 MP, 1 for 12 MP) and level (an index into
// kEffectLevels); `at` begins each figure's name.
using EffectJudge = void (*)(Report& report, const std::string& at, const EffectFigures& figures,
                             int size, int level);

const std::vector<uint8_t>& repository_style();

// Runs `effect` at every size and level through a facade started on the repository's style, and
// writes pictures of a few faces (changes drawn `picture_gain` times as strong) when asked.
void run_host_effect(Report& report, const char* area, HostEffect effect, int picture_gain,
                     EffectJudge judge);

// The value below which `share` of the values lie; 0 for none.
double percentile_of(std::vector<double> values, double share);
double fold_max(const std::vector<double>& values);

}  // namespace quarnel
