// Face windows for training, drawn from the corpus's `train` crops.
//
// The window is the corpus's face box. A face is reduced twice without low-pass, as the detector's
// input zoom and pyramid do, and jittered in scale, position and roll; photometric changes (gain,
// dim and side light, noise, blur) and varied fill where the window leaves the crop keep the
// cascade from learning one camera or the crop's edge.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "common/low_light.h"
#include "train/gray.h"
#include "train/sparse_windows.h"

namespace quarnel {

// Which faces a pose model learns, and how their windows are turned.
struct Pose {
  std::string name;
  float roll;     // The roll the model finds, counter-clockwise.
  float min_yaw;  // Faces (after any mirroring) with yaw in [min_yaw, max_yaw].
  float max_yaw;
  bool rejects_upright;  // Upright faces are negatives (the roll models).
};
const Pose* pose_named(const std::string& name);

struct Jitter {
  double log_scale = 0.18;  // About +-20 % in size.
  double shift = 1.0;       // Window pixels.
  double roll = 15.0;       // Degrees.
};

// Cuts a 20 x 20 window over `face` (in `gray`'s pixels), as the detector would see it.
// `scale`, when given, gets the window's side over the face's.
bool face_window(const Gray& gray, const FaceLabel& face, float roll, const Jitter& jitter,
                 const std::vector<Gray>& fills, std::mt19937_64& random, uint8_t* patch,
                 double* scale = nullptr);

// Whether each crop's cheeks lie in the darkest third of the crops', by cheek luma.
std::vector<char> darkest_third(const std::vector<FaceCrop>& crops);

// A low-light version of a photo as a phone takes it, drawn from `random`: the exposure lowered by
// 0.7 to 3 stops along the camera's response, luma and chroma noise, blur or a slight shake, in
// half of them a hard side light that leaves part of the face around `face` in shadow, and a JPEG
// of quality 20 to 70.
LowLight random_low_light(std::mt19937_64& random, const Photo& photo, const FaceLabel& face);

// Every wanted face of the crops, mirrored ones too, `copies` times each, and the darkest third of
// the crops by cheek luma `dark_copies` times more, as patches of kPatchPixels bytes one after
// another; one window in `occluders` (none if 0) wears glasses or headwear, and one in `low_light`
// (none if 0) is cut from a low-light version of its crop. `scales`, when given, gets each window's
// side over its face's, and `dark`, when given, whether its crop is among the darkest third.
std::vector<uint8_t> face_patches(const std::vector<FaceCrop>& crops, const Pose& pose, int copies,
                                  const Jitter& jitter, const std::vector<Gray>& fills,
                                  uint64_t seed, std::vector<float>* scales = nullptr,
                                  int dark_copies = 0, int occluders = 0, int low_light = 0,
                                  std::vector<char>* dark = nullptr);

// The same patches with the scan's jitter, stacked.
std::vector<StackedWindow> face_windows(const std::vector<FaceCrop>& crops, const Pose& pose,
                                        int copies, const std::vector<Gray>& fills, uint64_t seed,
                                        std::vector<float>* scales = nullptr, int dark_copies = 0,
                                        int occluders = 0, int low_light = 0,
                                        std::vector<char>* dark = nullptr);

}  // namespace quarnel
