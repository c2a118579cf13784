// The tracker's engine record and its track block: the state that survives from frame to frame.
//
// Field order is the contract. Images are headers carved from the engine's bump arena; S x T is the
// search size (both even), chroma and label images are S/2 x T/2. Rectangles are inclusive
// {left, top, right, bottom}: do not use `Rect::width()` on them.
#pragma once

#include <cstdint>

#include "base/containers/qf_held.h"
#include "base/containers/qf_memory.h"
#include "base/containers/qf_storage.h"
#include "detect/sparse_cascade.h"
#include "quarnel/track.h"

namespace quarnel {

inline constexpr int32_t kRingHistBins = 1331;  // 11 x 11 x 11 colour bins.
inline constexpr int32_t kPoseCount = 5;
inline constexpr int32_t kOrientCount = 4;
inline constexpr int32_t kResultWords = 14;  // Words of one frame result or scale carry entry.

// Poses: the cascade that fired, and its index in `cascades` (pose 0 sits last there).
inline constexpr int32_t kPoseFrontal = 0;
inline constexpr int32_t kPoseYaw = 1;
inline constexpr int32_t kPoseYawMirror = 2;
inline constexpr int32_t kPoseRoll = 3;
inline constexpr int32_t kPoseRollMirror = 4;
constexpr int32_t cascade_index(int32_t pose) {
  if (pose == kPoseFrontal) return kPoseCount - 1;
  return pose >= kPoseYaw && pose <= kPoseRoll ? pose - 1 : kPoseRollMirror - 1;
}

// Orientation priorities, 1..9: the orientations that a scale scans while there are no tracks.
// kTrackerPriorityVideo (7) scans all four, kTrackerPriorityHint (9) the frame's hint.
inline constexpr int32_t kPriorityNoHalfTurn = 1;            // Upright, 90 and 270 degrees.
inline constexpr int32_t kPriorityNoHalfTurnEvenCycles = 2;  // The same; upright on odd cycles.
inline constexpr int32_t kPriorityUpright = 3;               // 3..6: one orientation alone.
inline constexpr int32_t kPriority90 = 4;
inline constexpr int32_t kPriority270 = 5;
inline constexpr int32_t kPriority180 = 6;
inline constexpr int32_t kPriorityAllEvenCycles = 8;  // All four; upright on odd cycles.
// The orientation that a priority of one orientation scans.
constexpr int32_t single_orientation(int32_t priority) {
  return priority - kPriorityUpright + kOrientUpright;
}

// Preparation modes: which search image a frame is searched in.
inline constexpr int32_t kPrepFullFrame = 0;
inline constexpr int32_t kPrepMidScale = 1;
inline constexpr int32_t kPrepFineCrop = 2;
inline constexpr int32_t kPrepQuadrant = 3;

// The scales that zoom to 160 pixels and so have the mid-scale, fine and quadrant modes; above
// the largest the search rows pass the 256-wide integral.
inline constexpr int32_t kFineScaleFirst = 9;
inline constexpr int32_t kLargestScale = 16;
// Up to this longer side the fine crop is 1:1 with the frame.
inline constexpr int32_t kOneToOneSide = 320;
// The shortest longer side a frame needs for each preparation mode's region to fit in it.
inline constexpr int32_t kPrepMinSide[4] = {0, 240, 160, 320};

// Log-transform levels of a search image: a tone curve, or a stretch of its log range.
inline constexpr int32_t kLogTone = 1;
inline constexpr int32_t kLogStretch = 2;

// Track states.
inline constexpr int32_t kTrackFree = 0;
inline constexpr int32_t kTrackMeasured = 1;
inline constexpr int32_t kTrackSmoothed = 2;

// What the grouping of hits, the local search and the hit-by-hit association answer.
inline constexpr int32_t kTrackPaired = 1;  // The newest hit completes a pair.
inline constexpr int32_t kTrackNotPaired = 0;
inline constexpr int32_t kTrackFound = 1;  // The local search found the track again.
inline constexpr int32_t kTrackNotFound = 0;
inline constexpr int32_t kTracksComplete = 1;  // Each unmatched track got a candidate; table full.
inline constexpr int32_t kTracksOpen = 0;

// A header and per-track arrays of maxFaceNum entries each, all in one block.
struct TrackBlock {
  int32_t trackCount;
  int32_t centreGainQ10;
  int32_t trendGainQ10;
  int32_t ringHist[kRingHistBins];
  int32_t* smoothedSize;
  Rect* measuredRect;
  int32_t* trackState;
  int32_t* sizeTrend;
  int32_t* trackAge;
  int32_t* centreX;
  int32_t* centreXTrend;
  int32_t* centreY;
  int32_t* centreYTrend;
  int32_t* trackPose;
  int32_t (*history)[6];  // x1, x2, y1, y2, s1, s2.
  Rect* outputRect;
  int32_t* colourHold;
  int32_t* outputOn;
  int32_t* histSlot;  // 0 none, else 1 + the colour-model slot.
  int32_t* slotUsed;
  int32_t* trackDark;
  int32_t (*trackHist)[2][kRingHistBins];  // Per slot: raw face histogram, normalised model.
  int32_t* trackLogLevel;
  int32_t* trackScore;
};

// The engine record. It owns its arena and its cascades, and gives them back when it goes; every
// image, list and array points into the arena.
struct TrackerEngine {
  QfArenaHeld memMgr;
  QfImage* inputHeader;
  QfImage* graySearch;
  QfImage* labelMask;
  QfImage* cropIntegral;
  QfImage* sqIntegral;
  QfImage* sumIntegral;
  QfImage* pyramid[4];
  QfImage* crops[4];
  int32_t overrideOn;
  int32_t overrideMode;
  int32_t prevTrackCount;
  int32_t overrideFrames;
  int32_t scale;
  int32_t fineZoomQ10;
  int32_t fineUnzoomQ10;
  int32_t midZoomQ10;
  int32_t midUnzoomQ10;
  int32_t zoomQ10;
  int32_t unzoomQ10;
  int32_t fineZoomR;
  int32_t midZoomR;
  int32_t zoomR;
  int32_t fineUnzoomR;
  int32_t midUnzoomR;
  int32_t unzoomR;
  int32_t logApplied;
  int32_t darkMode;
  int32_t meanLuma;
  int32_t stillMode;
  int32_t cancelled;
  int32_t phase;
  int32_t logCycle;
  int32_t logLevel;
  int32_t poseCycle3;
  int32_t poseCycle4;
  int32_t assocFlag;
  int32_t poseGroupOn[4];
  int32_t bufferUpdated;
  int32_t fineOriginX;
  int32_t fineOriginY;
  int32_t midOriginX;
  int32_t midOriginY;
  int32_t halfToggle;
  int32_t quadCycle;
  int32_t quadRun;
  int32_t detectQuadrant;
  int32_t trackQuadrant;
  int32_t nextFullMode;
  QfImage* colourY;
  QfImage* colourU;
  QfImage* colourV;
  QfImage* logY;
  int32_t needRun[4];
  int32_t prepMode;
  TrackerResult* faceRes;
  int32_t trackingOn;
  Rect processRect1;
  Rect processRect2;
  QfImage* halfU;
  QfImage* halfV;
  QfImage* skinMap;
  uint32_t format;
  int32_t orientPriority;
  int32_t width;
  int32_t height;
  int32_t orientIndex;
  int32_t frameCounter;
  int32_t maxFaceNum;
  int32_t fullSearch;
  int32_t detectFlag;
  int32_t outPriority;
  int32_t outNumber;
  int32_t trackingFrameNumber;
  int32_t centreRect[4];
  SparsePosition* positions[kOrientCount];
  int32_t positionCap;
  int32_t labelCounter;
  int32_t processAreaOn;
  SparseHeld cascades[kPoseCount];  // Yaw +60, yaw -60, roll +30, roll -30, frontal.
  QfSeq* rawSeq;
  QfSeq* groupedSeq;
  QfSeq* groupScratchSeq;
  QfSeq* trackWindowSeq;
  int32_t probeOffset;
  int32_t probeStep;
  int32_t scanWidth;
  int32_t scanHeight;
  int32_t scanStepQ10;
  double scanScale;
  int32_t carryPass;
  int32_t carriedCounts[kOrientCount][kPoseCount];
  int32_t positionCounts[kOrientCount];
  int32_t monoMode;
  int32_t* frameResults[kOrientCount];
  int32_t frameResultCounts[kOrientCount];
  int32_t* scaleCarries[kOrientCount];
  int32_t scaleCarryCounts[kOrientCount];
  int32_t nothingDetected;
  int32_t bordered;
  int32_t workloadSum;
  int32_t logYValid;
  int32_t trackingLevel;
  int32_t rotationStart;  // The first track the next reduced local search visits.
  int32_t writeFaceRes;
};

// What the creator hands out.
struct FaceTracker {
  SparseCascade* frontalCascade;  // The same object as `engine->cascades[4]`.
  TrackerEngine* engine;
  TrackBlock* trackBlock;
};

}  // namespace quarnel
