/*
 * Renders the frames of synthetic test clips from still photos. One mapping per motion and frame
 * number places the scene in the frame, and noise, dimming or a cut to another picture is applied
 * on top. The same mapping decides which corpus scenes have a large enough face to be used. Noise
 * draws from the caller's generator, so repeating a clip takes the same seed and the same frame
 * order.
 */
#include "common/video_clips.h"

#include <algorithm>
#include <cmath>

#include "common/photo_file.h"

namespace quarnel {
namespace {

void add_noise(Photo& photo, double sigma, std::mt19937& random) {
  std::normal_distribution<double> noise(0, sigma);
  for (uint32_t& pixel : photo.argb) {
    // Each channel gets its own draw, and clamping keeps it from spilling into its neighbour.
    auto shift = [&](int v) { return std::clamp(static_cast<int>(v + noise(random)), 0, 255); };
    pixel = argb_of(shift(pixel >> 16 & 255), shift(pixel >> 8 & 255), shift(pixel & 255));
  }
}

// Has no clamp, so the factor must stay within 0 to 1.
void dim(Photo& photo, double factor) {
  for (uint32_t& pixel : photo.argb) {
    auto scaled = [&](uint32_t v) { return static_cast<int>(v * factor); };
    pixel = argb_of(scaled(pixel >> 16 & 255), scaled(pixel >> 8 & 255), scaled(pixel & 255));
  }
}

}  // namespace

Mapping clip_view(const Photo& scene, Motion motion, int t, int width, int height) {
  // The smaller ratio keeps the whole scene in view: 1000 x 500 into 640 x 480 gives 0.64, not
  // 0.96.
  const double fit = std::min(static_cast<double>(width) / scene.width,
                              static_cast<double>(height) / scene.height);
  const Position from{(scene.width - 1) / 2.0f, (scene.height - 1) / 2.0f};
  Position to{(width - 1) / 2.0f, (height - 1) / 2.0f};
  double scale = fit;
  double degrees = 0;
  constexpr int kMiddle = kClipFrames / 2;  // A pan passes the still view at the clip's middle.
  if (motion == Motion::kPan) to.x += static_cast<float>(3.0 * (t - kMiddle));
  // Linear in t, not compounded: frame 10 is at 1.12 times the fitted scale.
  if (motion == Motion::kZoom) scale *= 1.0 + 0.012 * t;
  if (motion == Motion::kRoll) degrees = 0.6 * t;
  return Mapping::similarity(from, to, scale, degrees);
}

int clip_length(Motion motion) { return motion == Motion::kCut ? kCutAt + kAfterCut : kClipFrames; }

bool after_cut(Motion motion, int t) { return motion == Motion::kCut && t >= kCutAt; }

Photo clip_frame(const Photo& scene, Motion motion, int t, const Photo& background,
                 std::mt19937& random) {
  if (after_cut(motion, t)) return resized(background, kClipWidth, kClipHeight);
  Photo picture =
      warped(scene, clip_view(scene, motion, t, kClipWidth, kClipHeight), kClipWidth, kClipHeight);
  if (motion == Motion::kStill) add_noise(picture, 2, random);
  if (motion == Motion::kNoise) add_noise(picture, 10, random);
  // Falls evenly from 1 at the first frame to 0.4 at the last.
  if (motion == Motion::kDim) dim(picture, 1.0 - 0.6 * t / (kClipFrames - 1));
  return picture;
}

bool judged_face(const FaceLabel& face, int width, int height) {
  return face.side >= std::max(width, height) / 6.0;
}

void read_clip_scenes(const std::string& corpus, size_t count, std::vector<Scene>& scenes,
                      std::vector<Photo>& photos) {
  for (const Scene& scene : read_scenes(corpus)) {
    // Entries already in the list count towards the limit.
    if (scenes.size() >= count) break;
    Photo photo = read_photo(scene.path);
    const Mapping view = clip_view(photo, Motion::kStill, 0, kClipWidth, kClipHeight);
    bool judged = false;
    for (const FaceLabel& face : scene.faces) {
      // Labels are in photo pixels, so they are judged after mapping into the clip's still view.
      judged = judged || judged_face(face.mapped(view), kClipWidth, kClipHeight);
    }
    if (!judged) continue;
    // Both lists grow together, so equal indices belong together if they were equally long on
    // entry.
    scenes.push_back(scene);
    photos.push_back(std::move(photo));
  }
}

}  // namespace quarnel
