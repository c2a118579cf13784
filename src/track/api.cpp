// The tracker's outer layer over the host's offscreen image, its setters and its version.
#include <cstring>

#include "base/image/formats.h"
#include "base/version.h"
#include "track/steps.h"

namespace quarnel {
namespace {

constexpr TrackerVersion kVersion = {
    3, 1, 14019, 48, "3.1.14019.48", "12/26/2026", "Copyright 2026 The Quarnel Authors"};
static_assert(sizeof(kBuildDate) <= sizeof(kVersion.date));

// A missing tracker and a tracker without an engine both come out as null, so each setter that
// uses this needs a single test before it writes.
TrackerEngine* engine_of(FaceTracker* tracker) { return tracker ? tracker->engine : nullptr; }

// The descriptor of an offscreen image: planar and semi-planar formats keep their planes (YV12
// becomes I420 with its chroma planes exchanged), every other format its pixel pointer.
TrackerImage descriptor_of_offscreen(const Offscreen& image) {
  // Value-initialised, so the plane pointers and third pitch that a non-planar format never sets
  // stay null or zero.
  TrackerImage d{};
  d.width = image.width;
  d.height = image.height;
  d.format = image.format;
  d.pitch0 = image.pi32Pitch[0];
  // The second-pitch field doubles as the pixel pointer. Whoever reads the descriptor must go by
  // its format to know which of the two was stored.
  if (!planar_format(image.format)) {
    d.pitch1OrData.data = image.ppu8Plane[0];
    return d;
  }
  d.pitch1OrData.pitch1 = image.pi32Pitch[1];
  d.pitch2 = image.pi32Pitch[2];
  d.plane0 = image.ppu8Plane[0];
  d.plane1 = image.ppu8Plane[1];
  d.plane2 = image.ppu8Plane[2];
  if (image.format == kFormatYv12) {
    d.plane1 = image.ppu8Plane[2];
    d.plane2 = image.ppu8Plane[1];
    d.format = kFormatI420;
  }
  return d;
}

// The caller's slot count must not exceed the length of these arrays. A slot's histSlot and the
// slotUsed table are wiped together, so no history slot stays claimed by a track that is gone.
void clear_slots(TrackBlock& t, int32_t slots) {
  for (int32_t i = 0; i < slots; ++i) {
    t.trackState[i] = t.trackAge[i] = t.colourHold[i] = t.outputOn[i] = 0;
    t.histSlot[i] = t.slotUsed[i] = t.trackLogLevel[i] = 0;
  }
  t.trackCount = 0;
}

}  // namespace

void drop_all_tracks(TrackBlock& tracks, int32_t slots) { clear_slots(tracks, slots); }

// Drops one track in place. trackState and trackCount keep their values here, so they remain the
// caller's to settle.
void drop_track(TrackBlock& t, int32_t i) {
  // histSlot is one-based, with 0 meaning none: a stored 3 releases slotUsed[2]. This has to run
  // before histSlot is zeroed below, or the claimed entry could no longer be found.
  if (t.histSlot[i] > 0) t.slotUsed[t.histSlot[i] - 1] = 0;
  t.colourHold[i] = t.outputOn[i] = t.trackAge[i] = 0;
  t.histSlot[i] = t.trackLogLevel[i] = t.trackScore[i] = 0;
}

// Returns 0 for priorities above kPriority180, which name no single orientation;
// QMFPQF_EnableFaceTracking takes that 0 as a sign to keep the current one.
int32_t fallback_orientation(int32_t priority) {
  if (priority <= kPriorityUpright) return kOrientUpright;
  return priority <= kPriority180 ? single_orientation(priority) : 0;
}

CandidateElement* push_element(QfSeq* seq, const CandidateElement& element, MemHandle memory) {
  return static_cast<CandidateElement*>(qf_seq_push(kTrackerAllocator, seq, &element, memory));
}

extern "C" {

int32_t QFT_InitialFaceEngine(MemHandle memory, const Offscreen* image, TrackerResult* result,
                              FaceTracker** tracker, int32_t orient_priority, int32_t scale,
                              int32_t max_faces) {
  if (!image) return kResultInvalidParam;
  // Only the size, format and first pitch are passed on, so no pixels are read from the image
  // here.
  const TrackerImageInfo info{image->width, image->height, image->format, image->pi32Pitch[0]};
  return QMFPQF_InitialFaceEngine(memory, &info, result, tracker, orient_priority, scale,
                                  max_faces);
}

int32_t QFT_FaceFeatureDetect(MemHandle memory, FaceTracker* tracker, const Offscreen* image,
                              TrackerResult* result, int32_t orient_hint,
                              TrackerEarlyResultCallback early_result, void* early_result_user,
                              TrackerAbortCallback abort, void* abort_user) {
  // Must precede the descriptor, which dereferences the image and reads its plane and pitch
  // arrays. On this failure the result is left untouched, unlike in the still-image call.
  if (!image || !host_record_fits(*image)) return kResultInvalidParam;
  const TrackerImage descriptor = descriptor_of_offscreen(*image);
  return QMFPQF_FaceFeatureDetect(memory, tracker, &descriptor, result, orient_hint, early_result,
                                  early_result_user, abort, abort_user);
}

int32_t QFT_StillImageFaceDetection(MemHandle memory, FaceTracker* tracker, const Offscreen* image,
                                    TrackerResult* result, TrackerEarlyResultCallback early_result,
                                    void* early_result_user, TrackerAbortCallback abort,
                                    void* abort_user) {
  if (!image || !host_record_fits(*image)) {
    // A caller that looks at the result without testing the return code then sees no faces instead
    // of an earlier call's count.
    if (result) result->count = 0;
    return kResultInvalidParam;
  }
  const TrackerImage descriptor = descriptor_of_offscreen(*image);
  // Carries the host's own format code, so for a YV12 image it differs from the descriptor, which
  // says I420.
  const TrackerImageInfo info{image->width, image->height, image->format, image->pi32Pitch[0]};
  return QMFPQF_StillImageFaceDetection(memory, tracker, &descriptor, result, &info, early_result,
                                        early_result_user, abort, abort_user);
}

int32_t QFT_UninitialFaceEngine(MemHandle memory, FaceTracker** tracker, TrackerResult* result) {
  return QMFPQF_UninitialFaceEngine(memory, tracker, result);
}

int32_t QFT_SetTrackingFrameNumber(FaceTracker* tracker, int32_t frames) {
  return QMFPQF_SetTrackingFrameNumber(tracker, frames);
}
int32_t QFT_SetFaceOutPriority(FaceTracker* tracker, int32_t priority) {
  return QMFPQF_SetFaceOutPriority(tracker, priority);
}
int32_t QFT_EnableFaceTracking(FaceTracker* tracker, int32_t on) {
  return QMFPQF_EnableFaceTracking(tracker, on);
}
int32_t QFT_TuneRectangleStability(FaceTracker* tracker, int32_t level) {
  return QMFPQF_TuneRectangleStability(tracker, level);
}

int32_t QFT_TrackingFaceLevel(FaceTracker* tracker, int32_t level) {
  TrackerEngine* e = engine_of(tracker);
  if (!e) return kResultInvalidParam;
  e->trackingLevel = level;
  return kOk;
}

int32_t QFT_WriteFaceRes(FaceTracker* tracker, int32_t on) {
  TrackerEngine* e = engine_of(tracker);
  // The unsigned cast turns a negative value into a huge one, so one comparison admits just 0 and
  // 1; -1 becomes 4294967295 and is refused.
  if (!e || static_cast<uint32_t>(on) > 1) return kResultInvalidParam;
  e->writeFaceRes = on;
  return kOk;
}

int32_t QMFPQF_SetTrackingFrameNumber(FaceTracker* tracker, int32_t frames) {
  TrackerEngine* e = engine_of(tracker);
  if (!e) return kResultInvalidParam;
  // A negative count keeps the present setting and still reports success; zero is stored.
  if (frames >= 0) e->trackingFrameNumber = frames;
  return kOk;
}

int32_t QMFPQF_SetFaceOutPriority(FaceTracker* tracker, int32_t priority) {
  TrackerEngine* e = engine_of(tracker);
  if (!e) return kResultInvalidParam;
  // Anything outside 0 to 3 falls back to 0 without an error, so both -1 and 4 select 0.
  e->outPriority = static_cast<uint32_t>(priority) <= 3 ? priority : 0;
  return kOk;
}

int32_t QMFPQF_SetFaceOutNumber(FaceTracker* tracker, int32_t count) {
  TrackerEngine* e = engine_of(tracker);
  if (!e) return kResultInvalidParam;
  // A count below 1 asks for as many as the engine holds. With maxFaceNum 8, 0 gives 8, 3 gives 3
  // and 12 gives 8.
  e->outNumber = count < 1 ? e->maxFaceNum : (count < e->maxFaceNum ? count : e->maxFaceNum);
  return kOk;
}

int32_t QMFPQF_TuneRectangleStability(FaceTracker* tracker, int32_t level) {
  if (!tracker || !tracker->trackBlock) return kResultInvalidParam;
  // In Q10, 1024 stands for 1.0 and each level takes off about 0.05. Level 0 gives 1024, level 5
  // gives 769 and level 10 gives 514, which is also the value used above 10, so there is no jump
  // at the limit.
  int32_t gain = 1024 - 51 * level;
  if (level < 0) gain = 1024;
  if (level > 10) gain = 514;
  tracker->trackBlock->centreGainQ10 = gain;
  return kOk;
}

int32_t QMFPQF_EnableFaceTracking(FaceTracker* tracker, int32_t on) {
  TrackerEngine* e = engine_of(tracker);
  if (!e) return kResultInvalidParam;
  // Repeating the current setting does nothing, so a host may call this per frame without losing
  // tracks or counters.
  if (on == e->trackingOn) return kOk;
  e->trackingOn = on;
  e->logCycle = e->logLevel = e->phase = 0;
  if (on) {
    e->prevTrackCount = e->overrideOn = 0;
    // One widthStep covers just the top row of each image, not the whole buffer. Both images must
    // already exist when tracking is turned on.
    std::memset(e->cropIntegral->imageData, 0, static_cast<size_t>(e->cropIntegral->widthStep));
    std::memset(e->sqIntegral->imageData, 0, static_cast<size_t>(e->sqIntegral->widthStep));
    return kOk;
  }
  e->frameCounter = e->prevTrackCount = e->overrideOn = 0;
  // Turning tracking off returns to the orientation the priority implies; a fallback of 0 leaves
  // orientIndex alone.
  if (const int32_t o = fallback_orientation(e->orientPriority)) e->orientIndex = o;
  if (tracker->trackBlock->trackCount) clear_slots(*tracker->trackBlock, e->maxFaceNum);
  // Empties the kept result as well, so faces found while tracking was on do not outlive it.
  if (e->faceRes) e->faceRes->count = 0;
  return kOk;
}

int32_t QMFPQF_SetProcessArea(FaceTracker* tracker, const Rect* area) {
  TrackerEngine* e = engine_of(tracker);
  if (!e) return kResultInvalidParam;
  if (!area) {
    // Right and bottom are inclusive: a 640 x 480 frame gives 639 and 479. That is why the check
    // below refuses a right edge equal to the width.
    e->processRect1 = e->processRect2 = {0, 0, e->width - 1, e->height - 1};
    e->processAreaOn = 0;
    return kOk;
  }
  // The argument must point to two rectangles. Both are checked before either is stored, so a
  // refused call leaves the previous areas in force.
  for (int32_t k = 0; k < 2; ++k) {
    const Rect& r = area[k];
    if (r.left < 0 || r.top < 0 || r.right >= e->width || r.bottom >= e->height) {
      return kResultInvalidParam;
    }
  }
  e->processRect1 = area[0];
  e->processRect2 = area[1];
  e->processAreaOn = 1;
  return kOk;
}

int32_t QMFPQF_UpdateBufferSignaled(FaceTracker* tracker) {
  TrackerEngine* e = engine_of(tracker);
  // The flag and the error code share one return value, and reading the flag does not reset it.
  return e ? e->bufferUpdated : kResultInvalidParam;
}

// Points at a constant with static lifetime, so the caller must not free it and may keep it.
const TrackerVersion* Quarnel_Face_Tracking_GetVersion() { return &kVersion; }

}  // extern "C"
}  // namespace quarnel
