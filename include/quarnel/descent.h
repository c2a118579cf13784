// The descent landmark search: 27 points of a face, found by supervised descent.
//
// A face window of the photo is brought into a 200 x 200 gray face frame. The 24 inner points
// start at a compiled-in mean shape and move through four linear regression stages, each driven by
// SIFT-like descriptors taken at the current points; the three contour points are then predicted
// from the inner ones. Mode 0 searches a face box from scratch. Mode 2 refines points the caller
// already has (the output buffer carries them in): it starts again from the mean shape, in a frame
// levelled by the roll of those points. Mode 1 follows up to two faces from frame to frame, blends
// each result with the previous one and drops a face whose confidence is 0.4 or less.
//
// Everything is allocated at creation through the caller's memory handle; a search allocates
// nothing and writes no log. A handle belongs to one thread at a time. Only the luma plane (or B,
// G, R) of an image is read; a pitch narrower than its row gives kSdmBadImage.
#pragma once

#include <cstdint>

#include "quarnel/types.h"

namespace quarnel {
extern "C" {

// The formats a search reads. Anything else gives kSdmBadImage and no points.
//   kFormatBgr (24-bit B, G, R), kFormatYuyv, kFormatI420, kFormatYv12, kFormatGray, kFormatNv12,
//   kFormatNv21.
struct SdmImage {
  uint32_t format;
  uint8_t* data;  // The first plane.
  int32_t width;
  int32_t height;
  int32_t pitch;  // Bytes per row of the first plane.
};
QUARNEL_ASSERT_SIZE_32(SdmImage, 20);

struct SdmFaces {
  int32_t* rects;  // Four a face: x, y, width, height in image pixels.
  int32_t count;
  int32_t* orientations;  // One a face: kOrientUpright, kOrient90, kOrient270 or kOrient180.
};
QUARNEL_ASSERT_SIZE_32(SdmFaces, 12);

// A row-major image without gaps between rows; the elements follow the header in one block.
struct SdmWorkImage {
  int32_t width;
  int32_t height;
  void* data;
};
QUARNEL_ASSERT_SIZE_32(SdmWorkImage, 12);

struct SdmPointF {
  float x;
  float y;
};

// The state of one followed face. Only the search writes it.
struct SdmInstance {
  int32_t faceSize;          // 200
  int32_t stageCount;        // 4
  int32_t featureLength;     // 27 x 128 + 1
  int32_t pointCount;        // 27
  int32_t descriptorLength;  // 128
  int32_t patchSize;         // 16
  int32_t tracked;           // 1 while the instance follows a face.
  float score;               // Confidence of the last result.
  float angle;               // Roll in radians: the line from the left-eye to the right-eye points.
  int32_t cropLeft;          // The image window of the last face frame.
  int32_t cropTop;
  int32_t cropSide;
  SdmWorkImage* frameA;  // The 8-bit face frame.
  SdmWorkImage* frameB;  // An 8-bit scratch frame.
  SdmWorkImage* magnitudeImage;
  SdmWorkImage* orientationImage;
  const int16_t** stageModels;  // Four compiled-in regressors of [48][3073].
  int32_t* features;            // 3457 values.
  int32_t* descriptorScratch;   // 128 values.
  float* offsets;               // 54 values: one stage's moves, x and y a point.
  int64_t* wideOffsets;         // 54 values: the same before scaling.
  const int32_t* scoreWeights;
  const int16_t* orientationTable;
  // Buffers of 27 points carved out of one block; meanShapes[0] owns it.
  SdmPointF* meanShapes[4];  // For orientation codes 1 to 4.
  SdmPointF* outShape;       // The last result, in image pixels.
  SdmPointF* curShape;       // The working shape, in the face frame.
  SdmPointF* spareShape;
  SdmPointF* prevShape;     // The result before the last, in image pixels.
  SdmPointF* startShape;    // The upright mean shape.
  SdmPointF* alignedShape;  // The shape turned upright, or fitted onto the mean shape.
  float* rotation;          // The 2 x 3 roll rotation about the frame centre.
};
QUARNEL_ASSERT_SIZE_32(SdmInstance, 136);

struct SdmHandle {
  SdmInstance* instance[2];  // Modes 0 and 2 use the first for every face.
};
QUARNEL_ASSERT_SIZE_32(SdmHandle, 8);

struct SdmVersion {
  int32_t codebase;
  int32_t major;
  int32_t minor;
  int32_t build;
  char version[50];
  char buildDate[20];
  char copyright[60];
};
QUARNEL_ASSERT_SIZE_32(SdmVersion, 148);

enum : int32_t {
  kSdmModeFresh = 0,   // Search the face box from the mean shape.
  kSdmModeFollow = 1,  // Video: follow the face from the previous frame.
  kSdmModeRefine = 2,  // Start again from the points in the output buffer.
};

// Results of one face.
enum : int32_t {
  kSdmFound = 0,
  kSdmNullInstance = 2,
  kSdmNullOutput = 3,
  kSdmNoWindow = 5,       // No input points, or no window could be made from them.
  kSdmBadImage = 7,       // A null image or a format that is not read.
  kSdmLowConfidence = 8,  // Mode 1 only: 27 zero points, and the face is no longer followed.
};

inline constexpr int32_t kSdmPointCount = 27;
inline constexpr int32_t kSdmMaxMappedFaces = 21;  // Faces of one mode-1 call that can be matched.

// A handle with two instances, or null (nothing is left allocated).
SdmHandle* sdm_create(MemHandle memory);
// One instance, or null.
SdmInstance* sdm_create_one(MemHandle memory);

// Searches every face and always answers kOk. `out` holds 27 Points a face, face i at index 27 i;
// in mode 2 it carries the input points in. A face whose search fails keeps what its slots held,
// except in mode 1, where a lost face or one beyond the two instances gets 27 zero points. A null
// handle, faces record or output does nothing; mode 1 takes at most kSdmMaxMappedFaces faces and
// zeroes the points of any beyond.
int32_t sdm_search(MemHandle memory, SdmHandle* handle, const SdmImage* image,
                   const SdmFaces* faces, int32_t mode, Point* out);

// One face with one instance; `out` holds its 27 points. Answers a kSdm result. The points are
// clamped into the image.
int32_t sdm_tracking(MemHandle memory, SdmInstance* instance, const SdmImage* image, int32_t x,
                     int32_t y, int32_t width, int32_t height, int32_t orientation, int32_t mode,
                     Point* out);

// Free everything and null the caller's pointer; null is ignored.
void sdm_release(MemHandle memory, SdmHandle** handle);
void sdm_release_one(MemHandle memory, SdmInstance** instance);

// A static record, refilled on every call.
const SdmVersion* SDM_GetVersion();

}  // extern "C"
}  // namespace quarnel
