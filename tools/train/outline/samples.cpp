/*
 * Builds the synthetic views that the classifiers train on. read_scene_source fixes the order of
 * the crops, make_work_face places one in a scene and passes it through the resize and gray
 * conversion, and warp_near turns the stored gray image into a level frame. The labels are carried
 * through the same geometry as the pixels, so a change to one mapping needs the matching change to
 * the other. Random choices come from seeded generators, which makes the order of draws part of
 * the result.
 */
#include "train/outline/samples.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/frame.h"
#include "common/photo_file.h"
#include "quarnel/outline.h"
#include "train/descent/boxes.h"
#include "train/descent/scene.h"

namespace quarnel {

// The record lives inside block, so block must outlast it, and a second call with the same block
// overwrites the first image.
ImageChar* WorkFace::image(std::vector<uint8_t>& block) const {
  block.resize(image_bytes(width, height, 1));
  ImageChar* record = makeImageChar_buff(block.data(), width, height);
  for (int y = 0; y < height; ++y)
    std::copy_n(gray.data() + static_cast<size_t>(y) * width, width, record->rows[y]);
  return record;
}

SceneSource read_scene_source(const std::string& corpus, int backgrounds, uint64_t seed) {
  SceneSource source;
  for (FaceCrop& crop : read_face_crops(corpus, Split::kTrain)) {
    if (crop.face.doubt < 2.5f && std::fabs(crop.face.yaw) <= 42) source.crops.push_back(crop);
  }
  std::mt19937_64 random(seed);
  std::shuffle(source.crops.begin(), source.crops.end(), random);
  // Stable, so both groups keep their shuffled order; a caller taking the first N crops reaches
  // the /fairface/ paths once the others run out.
  std::stable_partition(source.crops.begin(), source.crops.end(), [](const FaceCrop& crop) {
    return crop.path.find("/fairface/") == std::string::npos;
  });
  auto fillers = read_backgrounds(corpus, Split::kTrain);
  std::shuffle(fillers.begin(), fillers.end(), random);
  fillers.resize(std::min<size_t>(fillers.size(), backgrounds));
  source.backgrounds.resize(fillers.size());
#pragma omp parallel for schedule(dynamic, 4)
  for (int i = 0; i < static_cast<int>(fillers.size()); ++i)
    source.backgrounds[i] = read_photo(fillers[i].path);
  return source;
}

WorkFace make_work_face(const SceneSource& source, size_t index, uint64_t seed, bool keep_packed,
                        int detector_tails) {
  // Each face has its own generator, so faces can be made in parallel and in any order. A draw
  // added or removed below changes those after it.
  std::mt19937_64 random(seed * 1000003 + index);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> normal(0, 1);
  const FaceCrop& crop = source.crops[index % source.crops.size()];
  const Photo photo = read_photo(crop.path);
  std::array<float, 19> margins;
  // Distance to the nearest crop edge in face sides, negative for a point outside the crop. A
  // point 30 pixels from the edge of a crop whose face side is 200 gets 0.15, which passes
  // collect's level 1 margin of 0.10 but not level 2's 0.17.
  for (int i = 0; i <= 18; ++i) {
    const Position p = crop.face.landmarks[i];
    margins[i] =
        std::min({p.x, p.y, photo.width - 1 - p.x, photo.height - 1 - p.y}) / crop.face.side;
  }
  Placement placement;
  // Mostly faces that the search zooms to a 400-pixel work image, some to the 800-pixel one.
  placement.side = unit(random) < 0.85 ? 90 + 170 * unit(random) : 420 + 100 * unit(random);
  placement.degrees = std::clamp(4.0 * normal(random), -10.0, 10.0);
  placement.mirror = unit(random) < 0.5;
  placement.gain = 0.7 + 0.6 * unit(random);
  placement.lift = 30 * (unit(random) - 0.5);
  placement.noise = 3 * unit(random);
  placement.offset = {static_cast<float>(0.05 * normal(random)),
                      static_cast<float>(0.05 * normal(random))};
  const Photo* fill = nullptr;
  // Without backgrounds the && skips a draw, so later choices differ from a run that has some.
  if (!source.backgrounds.empty() && unit(random) < 0.6)
    fill = &source.backgrounds[random() % source.backgrounds.size()];
  // The grain has its own generator, so the number of draws place_face takes from it does not
  // disturb the box drawn later.
  std::mt19937 grain(static_cast<uint32_t>(random()));
  GrayScene scene = place_face(photo, crop.face, fill, placement, grain);

  // A face that judges a model is searched whole, feature detector included, which wants its
  // colours: it keeps the crop's colours, its edges repeated beyond it.
  std::vector<uint8_t> nv21(static_cast<size_t>(scene.width) * scene.height * 3 / 2 + 2, 128);
  // The chroma half stays at 128, the neutral value, so the scene reads as gray.
  std::copy(scene.luma.begin(), scene.luma.end(), nv21.begin());
  Offscreen image{kFormatNv21,
                  scene.width,
                  scene.height,
                  {nv21.data(), nv21.data() + static_cast<size_t>(scene.width) * scene.height},
                  {scene.width, scene.width}};
  std::unique_ptr<Frame> colour;
  if (keep_packed) {
    const int canvas = scene.width;
    const Mapping mapping = Mapping::similarity(crop.face.centre, {canvas / 2.0f, canvas / 2.0f},
                                                scene.face.side / crop.face.side, 0);
    // colour is declared outside this block because image points into its pixels until the resize
    // has run. The face is mapped again so that the box and the labels follow the new canvas.
    colour = std::make_unique<Frame>(warped(photo, mapping, canvas, canvas), Layout::kNv21);
    image = colour->host();
    scene.face = crop.face.mapped(mapping);
  }
  // A box like the detector's: a little larger than the label's and off its centre.
  const float side = scene.face.side * static_cast<float>(1.0 + 0.25 * unit(random));
  const float cx =
      scene.face.centre.x + scene.face.side * static_cast<float>(0.05 * normal(random));
  const float cy =
      scene.face.centre.y + scene.face.side * static_cast<float>(0.05 * normal(random));
  int left = static_cast<int>(std::lround(cx - side / 2));
  int top = static_cast<int>(std::lround(cy - side / 2));
  int width = static_cast<int>(std::lround(side));
  // The scene's draws are all made by now, so either kind of box sees the same scene.
  if (detector_tails >= 0) {
    std::mt19937 box_random(static_cast<uint32_t>(random()));
    int32_t box[4];
    detector_like_box(scene.face, detector_tails, box_random, box);
    left = box[0], top = box[1], width = box[2];
  }

  std::vector<uint8_t> work(kGvsWorkImageBytes);
  GvsImage packed{};
  packed.data = work.data();
  WorkFace face;
  face.yaw = crop.face.yaw;
  // Mirroring reverses the contour: slot 0 takes the margin of point 18, while point 9 keeps its
  // own.
  for (int i = 0; i <= 18; ++i) face.contour_margin[i] = margins[placement.mirror ? 18 - i : i];
  GvsRotation rotation{};
  GvsCrop window{};
  // The box is square, hence width twice. On failure the face goes back with width 0, which
  // collect tests for.
  if (GVS_RotResize(nullptr, &image, &packed, kOrientUpright, left, top, width, width, &face.rect,
                    &rotation, &window) != 0 ||
      window.cropWidth <= 0)
    return face;
  face.width = packed.width;
  face.height = packed.height;
  if (keep_packed) face.packed.assign(work.begin(), work.begin() + 2 * face.width * face.height);
  face.gray.resize(static_cast<size_t>(face.width) * face.height);
  std::vector<uint8_t> block(image_bytes(face.width, face.height, 1));
  ImageChar* gray = makeImageChar_buff(block.data(), face.width, face.height);
  Buff2Img(packed.data, packed.format, packed.width, packed.height, packed.pitch, gray);
  for (int y = 0; y < face.height; ++y)
    std::copy_n(gray->rows[y], face.width, face.gray.data() + static_cast<size_t>(y) * face.width);
  // Work pixel k shows scene pixel left + k * step / 1024, rounded, with the resize's own step:
  // truncated to 1/1024 of a pixel.
  const int32_t step_q10 = window.cropWidth * 1024 / window.zoomWidth;
  // A crop of 301 pixels zoomed to 400 gives 770 / 1024 = 0.75195 instead of 0.7525. Using the
  // exact ratio would put labels at the far side about a fifth of a scene pixel off.
  const double step = static_cast<double>(step_q10) / 1024;
  for (int i = 0; i < kLandmarkCount; ++i) {
    face.truth[i] = {static_cast<float>((scene.face.landmarks[i].x - window.left) / step),
                     static_cast<float>((scene.face.landmarks[i].y - window.top) / step)};
  }
  return face;
}

// The integral images have one more row and column than the gray frame. The frame's records point
// into blocks, so a copied OwnedFrame would still refer to the original's storage.
OwnedFrame::OwnedFrame(int side) {
  blocks[0].resize(image_bytes(side, side, 1));
  blocks[1].resize(image_bytes(side + 1, side + 1, 4));
  blocks[2].resize(image_bytes(side + 1, side + 1, 4));
  frame = {makeImageChar_buff(blocks[0].data(), side, side),
           makeImageInt_buff(blocks[1].data(), side + 1, side + 1),
           makeImageInt_buff(blocks[2].data(), side + 1, side + 1)};
}

std::vector<PointF> warp_near(const ImageChar* gray, const std::vector<PointF>& truth,
                              const Shape2D* mean, const Jitter& jitter, std::mt19937_64& random,
                              const LevelFrame& frame) {
  const int n = static_cast<int>(truth.size());
  std::normal_distribution<double> normal(0, 1);
  double cx = 0, cy = 0;
  for (const PointF& p : truth) cx += p.x / n, cy += p.y / n;
  double size = 0;
  // The size is the mean distance from the centroid. At size 50 and a shift of 0.06, the clamp at
  // 2.5 limits the move to 7.5 pixels on each axis.
  for (const PointF& p : truth) size += std::hypot(p.x - cx, p.y - cy) / n;
  const double scale = 1 + jitter.scale * std::clamp(normal(random), -2.5, 2.5);
  const double turn = jitter.degrees * std::clamp(normal(random), -2.5, 2.5) * M_PI / 180;
  const double sx = jitter.shift * size * std::clamp(normal(random), -2.5, 2.5);
  const double sy = jitter.shift * size * std::clamp(normal(random), -2.5, 2.5);
  const double c = scale * std::cos(turn), s = scale * std::sin(turn);
  Shape2D* current = makeShape2D(nullptr, n);
  Shape2D* frame_shape = makeShape2D(nullptr, n);
  for (int i = 0; i < n; ++i) {
    const double dx = truth[i].x - cx, dy = truth[i].y - cy;
    current->points[2 * i] = static_cast<float>(cx + sx + c * dx - s * dy);
    current->points[2 * i + 1] = static_cast<float>(cy + sy + s * dx + c * dy);
  }
  float sim[4];
  warp_level(gray, mean, current, frame_shape, frame, sim);
  freeShape2D(nullptr, &current);
  freeShape2D(nullptr, &frame_shape);
  // The labels in the frame: the inverse of the similarity that carries the frame onto the image.
  const double a = sim[0], b = sim[1], norm = a * a + b * b;
  // With sim = {2, 0, 10, 20}, the label (50, 60) gives f = 0.25, dx = dy = 10 and the frame point
  // (20, 20); doubling and shifting it leads back to (50, 60). A zero norm takes f = 1 to avoid
  // dividing by zero.
  const double f = norm == 0 ? 1 : 1 / norm;
  std::vector<PointF> out(n);
  for (int i = 0; i < n; ++i) {
    const double dx = f * (truth[i].x - sim[2]), dy = f * (truth[i].y - sim[3]);
    out[i] = {static_cast<float>(a * dx + b * dy), static_cast<float>(-b * dx + a * dy)};
  }
  return out;
}

bool window_inside(const LevelFrame& frame, int x, int y, int width, int height) {
  // Strict, because a window reads the entries x to x + width inclusive. In a frame of side 100
  // the integral image is 101 wide: a window of width 20 fits at x = 80 but not at 81.
  return x >= 0 && y >= 0 && x + width < frame.integral->width &&
         y + height < frame.integral->height;
}

Window read_window(const LevelFrame& frame, int x, int y, int width, int height) {
  Window window;
  // The window must have passed window_inside, as nothing here checks bounds. The cast truncates:
  // 0.05 becomes 3276, not 3277.
  window.inv = static_cast<int32_t>(
      static_cast<double>(InvDev_II_II2(frame.integral, frame.squared, x, y, width, height)) *
      65536.0);
  window.cells.resize(static_cast<size_t>(width + 1) * (height + 1));
  for (int r = 0; r <= height; ++r)
    for (int c = 0; c <= width; ++c)
      window.cells[r * (width + 1) + c] = frame.integral->rows[y + r][x + c];
  return window;
}

}  // namespace quarnel
