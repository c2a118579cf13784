// The deblemish detection of one face retraced stage by stage from the same calls as the driver's,
// the fill's choice of patch retraced without cloning, and the first stage that loses a planted
// spot, for inspect_blemish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarnel/skin.h"

namespace quarnel {

struct Spot {
  Point centre;
  double radius;  // Image pixels.
};

// Work maps of one face, as the detection leaves them after each stage.
struct Maps {
  int w = 0, h = 0, t = 0;
  Rect area{};
  int32_t factor = 0, step = 1, orientation = 0;
  Point key[16]{};
  std::vector<uint8_t> threshold, work_image, skin_raw, skin, candidates_raw, candidates,
      edges_long, response, regions, kept, ridge, overlap, labels, driver_labels;
  std::vector<uint16_t> gradient;
  std::vector<uint8_t> edges_grown;  // Canny edges grown once, before the edge-piece filter.
  // What the fill decides for each blemish, by the blemish's label-map positions.
  std::vector<std::string> fill_reason;
  int mask_width = 0;
};

struct Verdict {
  std::string stage;
  std::string detail;
};

// Fills every map of `m` for the face; false when the face gets no work area (no skin mask, a face
// too small, a feature shape outside it).
bool retrace(SkinEngine* engine, const SkinImage& image, const Rect& face, Maps& m);
// The fill's decision for every blemish, kept in m.fill_reason.
void retrace_fill(Maps& m, int view_width, int view_height);
// The first stage that loses the spot, with its figures; `filled` says whether the fill took it.
Verdict follow(const Maps& m, const SkinEngine* engine, const Spot& spot, bool filled);

}  // namespace quarnel
