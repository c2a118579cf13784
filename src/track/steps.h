// The tracker's frame steps: the searches, the association of their hits with the tracks, and
// the smoothing of the tracks into the caller's result.
//
// Every search takes (memory, track block, engine, frontal cascade, result, frame storage, early
// result callback and its user value, abort callback and its user value); what a search allocates
// lives in a child of the frame storage and is released before it returns. Candidates travel in
// sequences of `CandidateElement` (track/candidates.h).
#pragma once

#include <cstdint>

#include "track/candidates.h"
#include "track/search_image.h"

namespace quarnel {

inline constexpr int32_t kWindowSide = 20;
inline constexpr int32_t kCropSide = 41;
inline constexpr int32_t kCropCentre = 20;

// The frontal cascade runs this many stages fewer than its table holds, the roll cascades one.
inline constexpr int32_t kFrontalStagesDropped = 2;
inline constexpr int32_t kRollStagesDropped = 1;
// The local search's first attempt runs this prefix of a cascade.
inline constexpr int32_t kLocalPrefixStages = 10;

// The stage count of a cascade's compiled-in table, by pose.
[[nodiscard]] int32_t table_stage_count(int32_t pose);
// Bytes a pixel of a format the tracker accepts, or 0 for a format it refuses.
[[nodiscard]] int32_t bytes_per_pixel(uint32_t format);
// The planar and semi-planar formats, whose frames the tracker reads plane by plane, and those of
// them with two chroma planes.
[[nodiscard]] bool planar_format(uint32_t format);
[[nodiscard]] bool two_chroma_planes(uint32_t format);
// The search geometry: the Q10 steps of the whole frame, the fine crop and the mid-scale region
// (frame pixels per search pixel) and their inverses, and the frame origins of the fine crop and
// the mid-scale region.
struct SearchGeometry {
  int32_t zoom_q10, unzoom_q10;
  int32_t fine_zoom_q10, fine_unzoom_q10, mid_zoom_q10, mid_unzoom_q10;
  int32_t fine_x, fine_y, mid_x, mid_y;
};
SearchGeometry search_geometry(const TrackerEngine& engine);
// Sets the geometry and the six "R" factors (each Q10 factor times 181).
void set_search_geometry(TrackerEngine& engine, const SearchGeometry& geometry);
// The orientation an orientation priority starts with: 2 and 3 for priorities 4 and 5, else 1.
[[nodiscard]] int32_t orient_index_of(int32_t priority);
// The orientation a priority falls back to when tracks are dropped; 0 leaves it.
[[nodiscard]] int32_t fallback_orientation(int32_t priority);

// Shifts the centre and side of the track's measured rectangle into its history, as the
// previous measurement of the two the smoothing keeps.
void shift_history(TrackBlock& tracks, int32_t track);
// Clears a track's slot state as a drop does, giving its colour slot back.
void drop_track(TrackBlock& tracks, int32_t track);
// The colour keep-alive of a track that no hit continued: verified by its colour model and
// clear of the other tracks, it lives on (moved with its colour, or re-centred on its old square
// when the colour left it in place and `recentre` is set); otherwise it is dropped.
[[nodiscard]] bool keep_by_colour(TrackBlock& tracks, TrackerEngine& engine, int32_t track,
                                  bool recentre);
// Track i starts afresh from candidate c (a square in frame pixels); nothing of the slot's last
// track is kept, and a colour slot it still held is given back.
void start_track(TrackBlock& tracks, int32_t track, const CandidateElement& c, int32_t dark);
// Clears every track and the count.
void drop_all_tracks(TrackBlock& tracks, int32_t slots);

// The element of a candidate sequence.
inline CandidateElement* element_at(const QfSeq* seq, int32_t index) {
  return static_cast<CandidateElement*>(qf_get_seq_elem(seq, index, nullptr));
}
// Appends a copy; null when no block could be added.
CandidateElement* push_element(QfSeq* seq, const CandidateElement& element, MemHandle memory);

extern "C" {

// The cost of one window, by 1 - the cascade's result: a window that passed everything, then one
// rejected at each stage.
extern const int32_t qf_workload[15];

// Smooths every measured track and writes the reported squares, confidences, count and
// orientation into the result.
void fpqf_qfExpSmooth(TrackerResult* result, TrackBlock* tracks, const TrackerEngine* engine);

int32_t fpqf_qfSparseDetectObjects_TwoScale(MemHandle memory, TrackBlock* tracks,
                                            TrackerEngine* engine, SparseCascade* frontal,
                                            TrackerResult* result, QfMemStorage* storage,
                                            TrackerEarlyResultCallback early_result,
                                            void* early_result_user, TrackerAbortCallback abort,
                                            void* abort_user);
int32_t fpqf_qfSparseDetectObjects_FineScale(MemHandle memory, TrackBlock* tracks,
                                             TrackerEngine* engine, SparseCascade* frontal,
                                             TrackerResult* result, QfMemStorage* storage,
                                             TrackerEarlyResultCallback early_result,
                                             void* early_result_user, TrackerAbortCallback abort,
                                             void* abort_user);
// Always answers kOk.
int32_t ScanScalesAndPoses(TrackerEngine* engine, double start_scale, MemHandle memory,
                           TrackBlock* tracks, TrackerResult* result,
                           TrackerEarlyResultCallback early_result, void* early_result_user);
int32_t RunPoseScan(MemHandle memory, SparseCascade* cascade, SparsePosition* positions,
                    int32_t count, int32_t pose, TrackerEngine* engine, TrackBlock* tracks,
                    int32_t orientation, TrackerResult* result,
                    TrackerEarlyResultCallback early_result, void* early_result_user);
void RecordWindowHit(MemHandle memory, const SparsePosition* position, SparseCascade* cascade,
                     int32_t score, int32_t pose, int32_t orientation, TrackerEngine* engine,
                     TrackBlock* tracks, TrackerResult* result,
                     TrackerEarlyResultCallback early_result, void* early_result_user);
void RefreshTrackWindows(MemHandle memory, TrackBlock* tracks, QfSeq* windows,
                         TrackerEngine* engine);
int32_t IsInsideTrackWindow(const QfSeq* windows, int32_t packed_position);
void SaveFrameCandidates(TrackerEngine* engine, int32_t orientation);
void ReassociateFrameCandidates(MemHandle memory, TrackBlock* tracks, TrackerEngine* engine,
                                int32_t orientation, TrackerResult* result);
void PurifyFaceSeqEle(MemHandle memory, QfSeq* raw, QfSeq* scratch);
void ReplaceTracksByPriority(QfSeq* grouped, TrackBlock* tracks, TrackerEngine* engine);

int32_t fpqf_LocalSparseFaceDetect(MemHandle memory, TrackBlock* tracks, TrackerEngine* engine,
                                   SparseCascade* frontal, TrackerResult* result,
                                   QfMemStorage* storage, TrackerEarlyResultCallback early_result,
                                   void* early_result_user, TrackerAbortCallback abort,
                                   void* abort_user);
// kTrackFound when the track was found again around (x, y) with the given side: image pixels
// from the frame (search_image 0) or detection pixels from `graySearch` (1).
int32_t TrackLocalSparseSearch(MemHandle memory, SparseCascade* cascade, TrackBlock* tracks,
                               TrackerEngine* engine, int32_t track, int32_t centre_x,
                               int32_t centre_y, int32_t side, int32_t search_image);
// kTrackPaired when the sequence's newest element completes a pair; the merged element goes to
// `out`.
int32_t GroupSeqElement(MemHandle memory, QfSeq* seq, TrackerEngine* engine, CandidateElement* out);
// kTracksComplete when every track still unmatched found a candidate and the table is full.
int32_t GroupSeqEleandDataAssociation(MemHandle memory, QfSeq* raw, QfSeq* grouped, QfSeq* scratch,
                                      TrackerEngine* engine, TrackBlock* tracks,
                                      TrackerResult* result,
                                      TrackerEarlyResultCallback early_result,
                                      void* early_result_user);
// Always answers kOk.
int32_t AssociateAfterFullSearch(MemHandle memory, QfSeq* raw, QfSeq* scratch, TrackBlock* tracks,
                                 TrackerEngine* engine);
void KeepTracksByColour(TrackBlock* tracks, TrackerEngine* engine);

// The tracker's own image: `width` x `height` I420 planes made from the caller's image; the Q10
// step (image pixels per internal pixel) and the converted area.
int32_t ZoomInput2Yuv420(TrackerImage* internal, int32_t width, int32_t height, int32_t pitch,
                         const TrackerImage* image, const TrackerImageInfo* info,
                         int32_t* used_width, int32_t* used_height);

}  // extern "C"
}  // namespace quarnel
