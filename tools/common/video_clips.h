// The video clips that judge the tracker: 640 x 480 frames made from a scene that holds still,
// pans, zooms, rolls, gets noisy, dims, or cuts to a background. The evaluation and the inspection
// of its misses make their frames here, so that both look at the same clips.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "common/photo.h"

namespace quarnel {

inline constexpr int kClipWidth = 640;
inline constexpr int kClipHeight = 480;
inline constexpr int kClipFrames = 24;
inline constexpr int kCutAt = 12;     // A cut clip shows its background from this frame on,
inline constexpr int kAfterCut = 36;  // for this many frames.
inline constexpr int kAcquireWithin = 10;

enum class Motion { kStill, kPan, kZoom, kRoll, kNoise, kDim, kCut };
inline constexpr Motion kMotions[] = {Motion::kStill, Motion::kPan, Motion::kZoom, Motion::kRoll,
                                      Motion::kNoise, Motion::kDim, Motion::kCut};
inline constexpr const char* kMotionNames[] = {"still", "pan",     "zoom", "roll",
                                               "noise", "dimming", "cut"};

// The scene into a frame of that size at frame t: fitted, then moved by the motion. A cut clip
// holds still until its cut.
Mapping clip_view(const Photo& scene, Motion motion, int t, int width, int height);

// The frames of a clip, one at a time, as the tracker sees them: `random` draws the noise.
int clip_length(Motion motion);
bool after_cut(Motion motion, int t);
Photo clip_frame(const Photo& scene, Motion motion, int t, const Photo& background,
                 std::mt19937& random);

// Faces of at least a sixth of the frame's longer side are judged; the others count neither way.
bool judged_face(const FaceLabel& face, int width, int height);

// The first `count` scenes with a judged face in the still view, and their photos.
void read_clip_scenes(const std::string& corpus, size_t count, std::vector<Scene>& scenes,
                      std::vector<Photo>& photos);

}  // namespace quarnel
