// The still-image face detector.
//
// A handle lives for one detection or a few: QFD_InitialFaceEngine builds the engine with its work
// images and its ten cascades, QFD_StillImageFaceDetection finds the faces of one photo and copies
// them into the caller's result, QFD_UninitialFaceEngine releases everything. The detector scans
// an image pyramid of the photo's luma with sparse pixel cascades for five poses (frontal, yaw +60
// and -60, roll +30 and -30) in up to four image orientations, groups the windows, and confirms
// new faces with LUT Haar cascades at a finer sampling. It reports at most the caller's number of
// faces and never allocates once a detection runs, beyond its storage blocks and sequences.
//
// It reads the luma (and, for the skin pre-filter, the chroma) of 24-bit BGR, YUYV, I420, NV12,
// NV21, I422 and NV16 photos. Any other format finds no face; a record that lacks a plane its
// format needs or has a pitch narrower than a row is refused with kResultInvalidParam.
#pragma once

#include <cstdint>

#include "quarnel/types.h"

// The faces of one detection. The caller owns the arrays; each holds at least the face maximum
// given to QFD_InitialFaceEngine.
struct QFD_FaceResult {
  quarnel::Rect* rects;  // Inclusive right and bottom, in the photo's pixels.
  int32_t* confidence;   // 0..100.
  int32_t count;
  int32_t* orientation;  // Detection orientation codes (QFD_Orientation*).
  int32_t* score;        // The cascade score of frontal faces, else 0.
  int32_t* neighbours;   // Windows grouped into a frontal face, else 0.
};
QUARNEL_ASSERT_SIZE_32(QFD_FaceResult, 24);

// Detection orientation codes: how a face lies, and the roll that it stands for.
enum : int32_t {
  QFD_OrientationNone = 0,      // A lone frontal window: not a face to rely on.
  QFD_OrientationUp = 1,        // Frontal, upright (0°); 2 at 90°, 3 at 270°, 4 at 180°.
  QFD_OrientationRolled = 5,    // 5..12: rolled by ±30° off one of the four orientations.
  QFD_OrientationProfile = 13,  // 13..16: a profile, in orientation 1..4.
};

// Called during the scan with the faces found so far (the engine's own result) and the caller's
// value. Its answer is not read.
using QFD_FaceCallback = int32_t (*)(QFD_FaceResult* faces, void* user);

using QFD_HANDLE = void*;

extern "C" {

// Orientation priority 2..9 chooses the image orientations scanned (8: all four until a face is
// found; 2: the first three; 3..6: only orientation 1..4; 7 and 9: only upright; anything else
// is 2). The working size is 20 * scale pixels (scale 2..25). Returns kOk, kResultFailed when a
// cascade cannot be loaded, kResultInvalidParam for a face maximum below 1, kResultOutOfMemory;
// *handle is written only on success, and a failure frees what it took.
int32_t QFD_InitialFaceEngine(quarnel::MemHandle memory, QFD_HANDLE* handle,
                              int32_t orientation_priority, int32_t scale, int32_t max_faces);

// Finds the faces of `image` (its width and height are rounded down to even in place). Returns
// kOk, kResultInvalidParam for a null handle, image or result, kResultOutOfMemory. A photo more
// than 7 times as long as it is wide (or the other way) gives kOk and leaves `faces` untouched.
int32_t QFD_StillImageFaceDetection(quarnel::MemHandle memory, QFD_HANDLE handle,
                                    quarnel::Offscreen* image, QFD_FaceResult* faces,
                                    QFD_FaceCallback callback, void* user);

// Frees the engine; a null handle is allowed. Returns kOk.
int32_t QFD_UninitialFaceEngine(quarnel::MemHandle memory, QFD_HANDLE handle);

// The order in which leftover windows join the result: 0 by score (the default), 1 nearest the
// centre first, 2 largest first; other values are 0. Returns kOk, or kResultInvalidParam for a
// null handle.
int32_t QFD_SetFaceOutPriority(QFD_HANDLE handle, int32_t priority);

// The static version record.
const quarnel::Version* Quarnel_Face_Detection_GetVersion();

}  // extern "C"
