// Faces as the outline search sees them, and the windows its classifiers learn from.
//
// A `train` crop is placed into a larger gray scene (its surroundings filled from a background or
// by repeating the crop's edges), cut and zoomed into the search's work image by the library's own
// GVS_RotResize from a box like the detector's, and made gray by Buff2Img. A level frame is then
// warped from that gray image by the library's own warp (ShapeAffine and ImageAffine, with their
// fixed interpolation weights), from a shape near the labelled one, as the search warps it from its
// current estimate; windows are read from the frame's integral images with the library's inverse
// deviation.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "common/corpus.h"
#include "landmarks/outline/level_search.h"

namespace quarnel {

// A face in its work image: the gray pixels and the 95 labelled points in work-image pixels.
struct WorkFace {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> gray;
  std::array<PointF, kLandmarkCount> truth{};
  GvsRect rect{};
  float yaw = 0;
  // How far each contour point lies inside the crop, in face sides: windows over a contour close
  // to the crop's edge would show the fill.
  std::array<float, 19> contour_margin{};
  // The packed work image, kept for the faces that judge a model rather than train it.
  std::vector<uint8_t> packed;

  ImageChar* image(std::vector<uint8_t>& block) const;
};

struct SceneSource {
  std::vector<FaceCrop> crops;
  std::vector<Photo> backgrounds;
};

// The `train` faces fit for landmarks (doubt under 2.5, |yaw| within 42), those from sources
// other than the tight FairFace crops first, and some backgrounds.
SceneSource read_scene_source(const std::string& corpus, int backgrounds, uint64_t seed);

// One work face per crop, of a varied size, light and fill; every choice follows from `seed` and
// the crop's index. Its box is up to 25 % larger than the label's and 5 % off its centre, or, with
// `detector_tails` 0 or more, drawn as the face detector boxes faces (train/descent/boxes.h; one
// box in `detector_tails` from a spread twice as wide), as the search meets them in use.
WorkFace make_work_face(const SceneSource& source, size_t index, uint64_t seed, bool keep_packed,
                        int detector_tails = -1);

// A level frame with storage of its own.
struct OwnedFrame {
  std::vector<uint8_t> blocks[3];
  LevelFrame frame{};
  explicit OwnedFrame(int side);
};

// How far the shape the frame is warped from may lie from the labelled one: the similarity's
// scale and turn, and its shift in shares of the shape's size.
struct Jitter {
  double scale = 0;
  double degrees = 0;
  double shift = 0;
};

// Warps `face` into `frame` from `truth` (the model's points in work pixels) moved by a random
// similarity, fitted onto `mean`. Returns the labelled points in the frame.
std::vector<PointF> warp_near(const ImageChar* gray, const std::vector<PointF>& truth,
                              const Shape2D* mean, const Jitter& jitter, std::mt19937_64& random,
                              const LevelFrame& frame);

// One window: its inverse deviation in Q16, as the classifier lists compute it, and the integral
// image's (w + 1) x (h + 1) entries over it, row by row (box sums taken from them are the
// frame's own).
struct Window {
  int32_t inv = 0;
  std::vector<int32_t> cells;
};
bool window_inside(const LevelFrame& frame, int x, int y, int width, int height);
Window read_window(const LevelFrame& frame, int x, int y, int width, int height);

}  // namespace quarnel
