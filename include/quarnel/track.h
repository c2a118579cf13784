// The video face tracker.
//
// A tracker is bound at creation to one frame width, height and pixel format. Each frame it
// resamples the picture into small search images and looks for every tracked face only in a crop
// around its last rectangle; every few frames it runs a full sparse-cascade search over a series
// of scales instead. Detections are associated with the tracks across frames, a track that the
// cascades lose is kept alive for a while by its colour model, and the reported rectangles are
// smoothed squares with a confidence. The tracker owns all its images, cascades and tracks; the
// caller owns the frames and the result record.
//
// It refuses frames of another size or format than it was made for (re-create it), and records
// that lack a plane their format needs or have a pitch narrower than a row (kResultInvalidParam).
// It takes no lock and starts no thread: one caller at a time per tracker. Rectangles here are
// inclusive.
//
// Two layers: QFT_ takes the host's offscreen image and forwards to QMFPQF_, which takes the
// tracker's own image descriptor. Every call that takes a tracker returns kResultInvalidParam for
// a null one.
#pragma once

#include "quarnel/types.h"

namespace quarnel {

// Opaque: made by QFT_InitialFaceEngine or QMFPQF_InitialFaceEngine.
struct FaceTracker;

// The caller's record. The creator allocates `rects` and `confidence` for the maximum face number
// and the release frees them; each frame writes `count` entries of both.
struct TrackerResult {
  Rect* rects;          // Frame pixels; right and bottom inclusive.
  int32_t* confidence;  // 0..100.
  int32_t count;
  int32_t orientCode;  // One for all faces: kOrientUpright, kOrient90, kOrient270 or kOrient180.
};
QUARNEL_ASSERT_SIZE_32(TrackerResult, 16);

// What a tracker is created for.
struct TrackerImageInfo {
  int32_t width;
  int32_t height;
  uint32_t format;
  int32_t pitch;  // Row bytes of plane 0.
};
QUARNEL_ASSERT_SIZE_32(TrackerImageInfo, 16);

// One frame as the inner layer reads it. The planar and semi-planar codes (kFormatI420,
// kFormatI422, kFormatNv12, kFormatNv21, kFormatNv16) give the plane 1 pitch in the fifth word and
// their planes in plane0..plane2; every other code gives its pixels in the fifth word. kFormatYv12
// never arrives here: the outer layer swaps its chroma planes and passes it as kFormatI420.
struct TrackerImage {
  int32_t width;
  int32_t height;
  uint32_t format;
  int32_t pitch0;
  union {
    int32_t pitch1;
    uint8_t* data;
  } pitch1OrData;
  int32_t pitch2;
  int32_t pitch3;  // Not read.
  uint8_t* plane0;
  uint8_t* plane1;
  uint8_t* plane2;
};
QUARNEL_ASSERT_SIZE_32(TrackerImage, 40);

// The tracker's version: its texts are kept inline.
struct TrackerVersion {
  int32_t codebase;
  int32_t major;
  int32_t minor;
  int32_t build;
  char version[40];
  char date[20];
  char notice[52];
};
QUARNEL_ASSERT_SIZE_32(TrackerVersion, 128);

// Called once the result holds the first faces of a full search, until no track is live. Its
// return value is not read.
using TrackerEarlyResultCallback = int32_t (*)(TrackerResult* result, void* user);
// Called with (0, user) between the windows of a search; a non-zero answer ends the search.
using TrackerAbortCallback = int32_t (*)(int32_t zero, void* user);

// The pixel formats that only the tracker reads: packed U Y V Y with negated and with constant
// chroma.
inline constexpr uint32_t kFormatUyvyNegative = 0x901;
inline constexpr uint32_t kFormatUyvyMono = 0xA01;

// The tracker's own failure: tracking has been switched off.
inline constexpr int32_t kTrackerOff = kResultBadState;

// Orientation priorities: the orientations searched and the order they are tried in, 1..9. The
// integrated engine passes kTrackerPriorityVideo; with kTrackerPriorityHint each frame's hint
// decides.
inline constexpr int32_t kTrackerPriorityVideo = 7;
inline constexpr int32_t kTrackerPriorityHint = 9;

extern "C" {

// Creates a tracker for the image's width, height, format and plane 0 pitch, and allocates the
// result's arrays for max_faces entries. Scale sets the search size: the longer side is
// zoomed to 20 times it (160 for scales 8 to 16). kOk; kResultFailed when a cascade does not load;
// kResultInvalidParam for a null result, max_faces below 1 or an unsupported format;
// kResultOutOfMemory. The tracker is written only on success.
int32_t QFT_InitialFaceEngine(MemHandle memory, const Offscreen* image, TrackerResult* result,
                              FaceTracker** tracker, int32_t orient_priority, int32_t scale,
                              int32_t max_faces);
// Tracks the faces of one frame into the result. kOk; kResultFailed when a reported track found no
// free colour-model slot; kResultInvalidParam for a null argument; kResultOutOfMemory;
// kTrackerOff while tracking is switched off (with no faces).
int32_t QFT_FaceFeatureDetect(MemHandle memory, FaceTracker* tracker, const Offscreen* image,
                              TrackerResult* result, int32_t orient_hint,
                              TrackerEarlyResultCallback early_result, void* early_result_user,
                              TrackerAbortCallback abort, void* abort_user);
// Finds the faces of one still image with a tracker made for video, trying every search mode in
// turn; the tracker is left as after creation. kOk, kResultInvalidParam, kResultOutOfMemory.
int32_t QFT_StillImageFaceDetection(MemHandle memory, FaceTracker* tracker, const Offscreen* image,
                                    TrackerResult* result, TrackerEarlyResultCallback early_result,
                                    void* early_result_user, TrackerAbortCallback abort,
                                    void* abort_user);
// Frees the tracker and clears the caller's pointer, then frees the result's arrays. A null
// tracker or result is skipped. kOk.
int32_t QFT_UninitialFaceEngine(MemHandle memory, FaceTracker** tracker, TrackerResult* result);

// The setters take effect with the next frame and return kOk.
int32_t QFT_SetTrackingFrameNumber(FaceTracker* tracker, int32_t frames);
int32_t QFT_SetFaceOutPriority(FaceTracker* tracker, int32_t priority);
int32_t QFT_EnableFaceTracking(FaceTracker* tracker, int32_t on);
int32_t QFT_TuneRectangleStability(FaceTracker* tracker, int32_t level);
// How hard the local search tries for a track that it loses.
int32_t QFT_TrackingFaceLevel(FaceTracker* tracker, int32_t level);
// 1 draws the reported boxes into kFormatNv12 frames. kResultInvalidParam for anything but 0
// or 1.
int32_t QFT_WriteFaceRes(FaceTracker* tracker, int32_t on);

// The inner layer, over the tracker's image descriptor; results as above.
int32_t QMFPQF_InitialFaceEngine(MemHandle memory, const TrackerImageInfo* info,
                                 TrackerResult* result, FaceTracker** tracker,
                                 int32_t orient_priority, int32_t scale, int32_t max_faces);
int32_t QMFPQF_FaceFeatureDetect(MemHandle memory, FaceTracker* tracker, const TrackerImage* image,
                                 TrackerResult* result, int32_t orient_hint,
                                 TrackerEarlyResultCallback early_result, void* early_result_user,
                                 TrackerAbortCallback abort, void* abort_user);
int32_t QMFPQF_StillImageFaceDetection(MemHandle memory, FaceTracker* tracker,
                                       const TrackerImage* image, TrackerResult* result,
                                       const TrackerImageInfo* info,
                                       TrackerEarlyResultCallback early_result,
                                       void* early_result_user, TrackerAbortCallback abort,
                                       void* abort_user);
int32_t QMFPQF_UninitialFaceEngine(MemHandle memory, FaceTracker** tracker, TrackerResult* result);

// Frames of local search between full searches; a negative count keeps the current one.
int32_t QMFPQF_SetTrackingFrameNumber(FaceTracker* tracker, int32_t frames);
// The order faces are reported in, 0..3; anything else is 0.
int32_t QMFPQF_SetFaceOutPriority(FaceTracker* tracker, int32_t priority);
// Faces reported at most; below 1 it is the maximum face number, and never more.
int32_t QMFPQF_SetFaceOutNumber(FaceTracker* tracker, int32_t count);
// 0 (no smoothing of the centre) to 10 (the most).
int32_t QMFPQF_TuneRectangleStability(FaceTracker* tracker, int32_t level);
// Switching it off drops every track; switching it on restarts the schedule.
int32_t QMFPQF_EnableFaceTracking(FaceTracker* tracker, int32_t on);
// Two inclusive rectangles; the output is clamped to the second. Null restores the whole frame.
// kResultInvalidParam for a rectangle outside the frame.
int32_t QMFPQF_SetProcessArea(FaceTracker* tracker, const Rect* area);
// 1 unless a search image is being rebuilt.
int32_t QMFPQF_UpdateBufferSignaled(FaceTracker* tracker);

// The static version record.
const TrackerVersion* Quarnel_Face_Tracking_GetVersion();

}  // extern "C"
}  // namespace quarnel
