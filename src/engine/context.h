// The integrated engine's context: everything one engine knows between calls.
//
// QNV_Create makes it zeroed and creates no sub-engine; each instance below is made on first use
// and lives until QNV_Release. The tracker's result arrays are the tracker's, the two tables are
// referenced and never freed, and the caller's images are only described.
#pragma once

#include "base/buffer.h"
#include "quarnel/engine.h"
#include "quarnel/frame_soften.h"
#include "quarnel/outline.h"
#include "quarnel/skin.h"
#include "quarnel/track.h"

namespace quarnel {

inline constexpr int kImageRecordCount = 14;
inline constexpr int kSecondTableBytes = 768;
inline constexpr int kTemplateNameBytes = 64;

// Where each style tag's template goes among the context's image records.
enum ImageRecordSlot : int {
  kRecordImageA = 0,
  kRecordImageB = 1,
  kRecordEyeColour = 2,
  kRecordImageC = 3,
  kRecordCatchLight = 4,
  kRecordUpperEyeLiner = 5,
  kRecordLowerEyeLiner = 6,
  kRecordUpperEyeLash = 7,
  kRecordLowerEyeLash = 8,
  kRecordEyeShadow = 9,
  // Slots 10 and 11 are filled by no tag.
  kRecordBlush = 12,
  kRecordLipTattoos = 13,
};

// What QNV_KeySheetToServer prepares for QNV_OutlineByKeySheet: the face's search window and
// the image it is cut from, upright or turned into a work image.
struct OutlineSearch {
  int32_t face;
  Offscreen work_image;  // 800 x 800 packed Y0 U Y1 V when the face's roll is off the quarters.
  float back[6];  // A search-image point (x, y) lies at (b0 x + b1 y + b2, b3 x + b4 y + b5).
  GvsRect window;
  GvsRotation rotation;
  GvsCrop crop;
  GvsImage search;  // Its data are the search buffer.
};

struct EngineContext {
  MemHandle memory;
  int32_t face_count;
  FaceTracker* tracker;
  TrackerResult tracker_result;  // Its arrays are the tracker's.
  int32_t max_faces;
  int32_t reserved;
  Rect rects[kMaxFaces];
  int32_t confidences[kMaxFaces];
  int32_t rolls[kMaxFaces];         // Degrees.
  int32_t orientations[kMaxFaces];  // kOrient*, or 0 for a roll off the quarter turns.
  int32_t faces_changed;
  Offscreen current_image;
  Offscreen previous_image;
  EngineInitParams init;
  OutlineRecord outlines[kMaxFaces];
  Buffer<uint8_t> combined_mask;
  uint32_t landmark_flags;  // Bit 4j + 2: face j (0..7) has no valid landmarks.
  int32_t tracker_restart;
  int32_t video_angle;
  int32_t offset_x;
  int32_t offset_y;
  int32_t flipped;
  int32_t vertical;
  void* descent;
  uint32_t mode;
  uint32_t skin_flags;
  ParamBlock params;
  int32_t output_face_count;
  Buffer<KeyPointRecord> key_sheet;  // kMaxFaces records.
  Buffer<uint8_t> second_table;      // Handed out, never read.
  char template_name[kTemplateNameBytes];
  ImageRecord images[kImageRecordCount];
  FrameSoften* frame_soften;
  SkinEngine* skin[kMaxFaces];  // Only slot 0 when one instance serves all faces.
  MakeupEngine* makeup[kMaxFaces];
  OutlineSearch outline_search;
};

inline EngineContext* context_of(EngineHandle engine) {
  return static_cast<EngineContext*>(engine);
}

}  // namespace quarnel
