// The detector engine: its work images, cascades, sequences and scan state.
#pragma once

#include <cstdint>

#include "base/containers/qf_block.h"
#include "base/containers/qf_held.h"
#include "base/containers/qf_storage.h"
#include "base/layout.h"
#include "detect/haar_cascade.h"
#include "detect/sparse_cascade.h"
#include "quarnel/detect.h"

namespace quarnel {

inline constexpr int32_t kPoses = 5;
inline constexpr int32_t kOrientations = 4;
inline constexpr int32_t kPatchSide = 50;
inline constexpr int32_t kPatchCentre = kPatchSide / 2;
inline constexpr int32_t kExtraCandidates = 30;
// Levels of a larger scale are scanned at every pixel, the others at every one and a half.
inline constexpr double kFineStepScale = 1.8;
// A window position is skipped when it is less than this above a window that failed.
inline constexpr int32_t kScanGap = 2;
// Scales of every cascade: 1.2^4 down to 1.
inline constexpr int32_t kCascadeScales = 5;
// A face covers a twentieth of its width more towards its chin (see grown()).
inline constexpr int32_t kCoverFraction = 20;
// Clusters join windows that overlap by more than 3/5 of either (in the merge) or by more than
// 3/4 (at the end of the scan).
inline constexpr int32_t kMergeOverlap = 5;
inline constexpr int32_t kLeftoverOverlap = 4;
// A leftover window joins the faces at the end of the scan only above this score.
inline constexpr int32_t kLeftoverScore = 100;

// A window's level code is 16 orientation + pose; a group that holds a frontal window has the
// frontal group code 16 orientation - 1.
inline constexpr int32_t kLevelsPerOrientation = 16;
constexpr int32_t level_code(int32_t orientation, int32_t pose) {
  return kLevelsPerOrientation * orientation + pose;
}
constexpr int32_t frontal_group_code(int32_t orientation) { return level_code(orientation, 0) - 1; }

// Whether the scan still searches every orientation: open, settled during the scan when a level of
// one orientation kept a face, or settled by the last pass over the leftover windows.
inline constexpr int32_t kOrientationOpen = 0;
inline constexpr int32_t kOrientationLockedEarly = 1;
inline constexpr int32_t kOrientationLockedLate = 2;

// Pose indices of the level code.
inline constexpr int32_t kPoseFrontal = 0;
inline constexpr int32_t kPoseYaw = 1;
inline constexpr int32_t kPoseYawMirror = 2;
inline constexpr int32_t kPoseRoll = 3;
inline constexpr int32_t kPoseRollMirror = 4;

// An element of every sequence of the scan, in working-image pixels.
struct Candidate {
  int32_t score;
  int32_t level;  // 16 * orientation + pose; 16 * orientation - 1 for a group with a frontal.
  int32_t x;
  int32_t y;
  int32_t size;
  int32_t height;  // Equals size; the pairing step keeps its group number here.
  int32_t neighbours;
};
static_assert(sizeof(Candidate) == 28);

// The candidate face list: a header and its arrays in one block.
struct CandidateList {
  int32_t count;
  Rect* rects;  // Working-image pixels, inclusive right and bottom.
  int32_t* kept;
  int32_t* verified;
  int32_t* level;
  int32_t* score;
  int32_t* neighbours;
};

// The engine record. It owns its work arena, its cascades and the arrays of `result`, and gives
// them back when it goes; everything else points into the arena or borrows.
struct DetectorEngine {
  QfArenaHeld work;
  const Offscreen* source;
  QfImage* skin_labels;
  QfImage* patch_integral;
  QfImage* square_integral;
  QfImage* sum_integral;
  QfImage* patch;
  int32_t scale;
  QFD_FaceResult result;
  float zoom;
  Layout layout;  // Of the source.
  int32_t orientation_priority;
  int32_t source_width;
  int32_t source_height;
  int32_t orientation;
  int32_t face_maximum;
  int32_t output_priority;
  int32_t output_cap;
  SparsePosition* position_lists[kOrientations];
  int32_t survivor_counts[kOrientations][kPoses];
  int32_t position_counts[kOrientations];
  int32_t pair_counter;
  QfImage* gray;
  int32_t working_width;
  int32_t working_height;
  float input_zoom;
  int32_t level_width;
  int32_t level_height;
  int32_t level_scale_q10;
  double level_scale;
  double split_scale;
  int32_t orientation_lock;  // kOrientationOpen, or which pass settled the orientation.
  HaarHeld haar[kPoses];
  QfSeq* pose_seqs[kPoses];
  QfSeq* orientation_seqs[kOrientations];
  QfSeq* spare;
  QfSeq* found;
  SparseHeld sparse[kPoses];
  QfImage* levels[4];
  double end_scale;
  int32_t largest_face;
  int32_t reuse;
  QfMemStorage* storage;  // The detection's, released by the scan before it returns.
  int32_t working_side;   // C = 20 * scale.
  int32_t coarse_levels;  // Levels from the top that are scanned coarse (2 or 3).
  int32_t list_capacity;  // Entries of all four position lists together.
  // The blocks of `result`'s arrays.
  QfAllocation<Rect> result_rects;
  QfAllocation<int32_t> result_confidence;
  QfAllocation<int32_t> result_orientation;
  QfAllocation<int32_t> result_score;
  QfAllocation<int32_t> result_neighbours;
};

// A 32-bit integral image and the two line-response maps made from it, each with its own integral
// (8-bit map, 32-bit integral one larger each way).
struct QfEdgeSumMaps {
  const QfImage* integral;
  QfImage* vertical_map;  // Dark vertical lines: one pixel per 3 columns and 2 rows.
  QfImage* vertical_integral;
  QfImage* horizontal_map;  // Dark horizontal lines: one pixel per 2 columns and 3 rows.
  QfImage* horizontal_integral;
};

struct DetectorHandle {
  DetectorEngine* engine;
  CandidateList* list;
  QFD_FaceResult* result;
};

// Image preparation.
extern "C" {
void ZoomFDAndToGray_YUV422(DetectorEngine* engine, int32_t mode);
void B8G8R8ToYUV420_Bistretch(uint8_t* gray, int32_t gray_step, int32_t width, int32_t height,
                              const uint8_t* source, int32_t source_pitch, int32_t source_width,
                              int32_t source_height, QfImage* labels, int32_t step);
void ZoomFDYUV420Y_bilinear_rect(uint8_t* output, int32_t output_step, const uint8_t* source,
                                 int32_t source_pitch, int32_t source_width, int32_t source_height,
                                 int32_t window_width, int32_t window_height, float zoom,
                                 int32_t centre_x, int32_t centre_y);
void NNResize_fixZoomLevel(uint8_t* output, int32_t output_step, int32_t width, int32_t height,
                           const uint8_t* source, int32_t source_pitch, int32_t step);
// Nearest-neighbour zoom (Q10 step) of packed Y0 U Y1 V into planar Y, U and V; the chroma planes
// have half the width and half the pitch and get every other row.
void ZoomFDYUV_YUV422(uint8_t* y_plane, uint8_t* u_plane, uint8_t* v_plane, int32_t source_pitch,
                      int32_t step, int32_t output_step, const uint8_t* source, int32_t width,
                      int32_t height);
// Area-averaging zooms of an 8-bit image through its 32-bit integral ((w + 1) x (h + 1), row step
// in bytes): each output pixel is the mean of the source area it covers, edges weighted in 1/128
// of a pixel. Where the source is not larger than the output (zoom below 1.00001) the rows are
// copied instead. Return 0, or 2 for a null pointer, an empty size or a region outside the source.
[[nodiscard]] int32_t qfResize_area_rect(const uint8_t* source, int32_t source_pitch,
                                         int32_t source_width, int32_t source_height,
                                         const uint32_t* integral, int32_t integral_step,
                                         Rect region, uint8_t* output, int32_t output_pitch,
                                         int32_t width, int32_t height);
[[nodiscard]] int32_t qfResize_area(const uint8_t* source, int32_t source_pitch,
                                    int32_t source_width, int32_t source_height,
                                    const uint32_t* integral, int32_t integral_step,
                                    uint8_t* output, int32_t output_pitch, int32_t width,
                                    int32_t height);
}

// The scan (pyramid, window scans, grouping, merge and verification).
extern "C" {
[[nodiscard]] int32_t fpqf_qfHaarDetectObjects(MemHandle memory, DetectorHandle* handle,
                                               QfMemStorage* storage, QFD_FaceCallback callback,
                                               void* user);
void UpdateMaxFaceFactor(DetectorEngine* engine, CandidateList* list);
void CollectRemainRect(MemHandle memory, DetectorEngine* engine);
int32_t FDIsSameFace(const void* a, const void* b, void* user);
void FDGroupOrientationCandidates(MemHandle memory, QfSeq* pose, QfSeq* orientation,
                                  DetectorEngine* engine);
void FDMergePoseCandidates(CandidateList* list, DetectorEngine* engine, QfSeq* orientation,
                           QfSeq* spare, MemHandle memory, QFD_FaceResult* result,
                           QFD_FaceCallback callback, void* user);
// kPaired, with the pair in `pair`, when the newest element of `seq` pairs with an earlier one.
[[nodiscard]] int32_t FDGroupSeqElement(MemHandle memory, QfSeq* seq, DetectorEngine* engine,
                                        Candidate* pair);
void FDVerifyFaces(MemHandle memory, CandidateList* list, DetectorEngine* engine);
void FDCollectScanPositions(DetectorEngine* engine, SparsePosition* list, int32_t* count,
                            int32_t y_limit, int32_t step, int32_t x_limit);
void FDCollectFoundFaces(MemHandle memory, CandidateList* list, QfSeq* found,
                         DetectorEngine* engine);
int32_t FDIsInsideFoundFace(const QfSeq* found, int32_t position);
// The level scans answer kOk whatever they find. A hit that the storage has no room for is dropped
// with its probe, as the scan drops every append that fails (the final pass and the leftovers
// too): a pool that runs dry during a detection gives the faces found so far, which the caller
// may use. Only sequences that cannot be made at the start fail the detection.
int32_t FDScanCoarseLevel(MemHandle memory, CandidateList* list, SparseCascade* cascade,
                          SparsePosition* positions, int32_t orientation, int32_t count,
                          QfSeq* pose_seq, DetectorEngine* engine, int32_t gap, int32_t pose);
int32_t FDScanFineLevel(MemHandle memory, CandidateList* list, SparseCascade* cascade,
                        SparsePosition* positions, int32_t orientation, int32_t count,
                        QfSeq* pose_seq, DetectorEngine* engine, int32_t gap, int32_t pose);
void FDPushHit(MemHandle memory, const SparsePosition* position, SparseCascade* cascade, QfSeq* seq,
               int32_t score, int32_t pose, int32_t orientation, DetectorEngine* engine);
void fpqf_qfFDExpSmooth(QFD_FaceResult* result, CandidateList* list, DetectorEngine* engine);
Rect* ResizeRectangle(Rect* out, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      float factor);
// Pairs the newest element of `seq` with an earlier window of the same face; a pair (its frontal
// code 16o made 16o - 1) joins the orientation sequence and is merged into the list at once.
// Returns kPaired for a pair, else kNotPaired.
[[nodiscard]] int32_t FDGroupSeqEleandDataAssociation(MemHandle memory, QfSeq* seq,
                                                      QfSeq* orientation, QfSeq* spare,
                                                      DetectorEngine* engine, CandidateList* list,
                                                      QFD_FaceResult* result,
                                                      QFD_FaceCallback callback, void* user);
// Drops the paired elements (height -1) of `seq`, resetting the others' height to their size;
// `temporary` is left holding the same elements.
void FDPurifyFaceSeqEle(MemHandle memory, QfSeq* seq, QfSeq* temporary);
// Working-image coordinates to the current level's: v * 1024 / zoom, in Q10.
void TransformImageCoordinatestoDetectionCoordinatesFD(int32_t x, int32_t y, int32_t size,
                                                       const DetectorEngine* engine, int32_t* out_x,
                                                       int32_t* out_y, int32_t* out_size);
[[nodiscard]] int32_t fpqf_GetHaarEdgeSumMap(QfEdgeSumMaps* maps, int32_t mode);
}

// The detection orientation code of a level code.
int32_t orientation_code(int32_t level);
// The region that a face covers in `orientation`: its rectangle with `amount` more below it
// (orientation 1), to its right (2), or its left edge moved right by it (3); in 4 the rectangle.
Rect grown(const Rect& rect, int32_t orientation, int32_t amount);
// Whether (x, y) lies in `region`, edges included.
bool within(const Rect& region, int32_t x, int32_t y);
// A zeroed array of `count` flags (at least one) from the memory layer; null without memory.
QfBlock<int32_t> zeroed_flags(MemHandle memory, int32_t count);
// Clustering and the leftover choice, shared by the merge and the end of the scan.
void cluster_and_drop_inside(MemHandle memory, QfSeq* from, QfSeq* representatives, QfSeq* kept,
                             DetectorEngine* engine, int32_t overlap_numerator);
// Output priorities: which leftover the list takes first.
enum OutputPriority : int32_t { kByScore = 0, kNearestCentre = 1, kLargest = 2 };
// The leftover choice. `choice` holds one of these per element of `seq`.
enum Choice : int32_t { kTaken = 0, kNotEligible = 1, kEligible = 2 };

// What the pairing of single windows answers.
inline constexpr int32_t kPaired = 1;
inline constexpr int32_t kNotPaired = 0;

// While the list has room for the engine's face maximum, appends the eligible element that the
// output priority prefers (kept, its rectangle, level, score and neighbours; verified when it
// groups more than two windows, or always with `verified`) and marks it taken. (centre_x,
// centre_y) is the centre of the nearest-first priority. Returns the number appended.
[[nodiscard]] int32_t add_by_priority(CandidateList& list, const QfSeq* seq, int32_t* choice,
                                      const DetectorEngine& engine, int32_t centre_x,
                                      int32_t centre_y, bool verified);

inline Candidate* candidate_at(const QfSeq* seq, int32_t index) {
  return static_cast<Candidate*>(qf_get_seq_elem(seq, index, nullptr));
}
inline void* push_candidate(QfSeq* seq, const Candidate& element, MemHandle memory) {
  return qf_seq_push(kDetectorAllocator, seq, &element, memory);
}

}  // namespace quarnel
