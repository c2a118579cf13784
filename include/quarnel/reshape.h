// The face-reshaping engine: eye enlargement, slender face, smile define, cheek lift and the nose
// highlight.
//
// A handle serves one transform type. Its caller sets one or two intensities (0..100) and hands
// over a photo with the faces' rectangles, orientation codes and landmarks (4, 16 or 95 points a
// face). For each face the engine turns the landmarks into the frame in which the face stands
// upright, derives twelve face points and cuts work regions out of the photo: the face region and
// two eye rectangles for the radial warps, or the expression regions of the mouth, the cheeks or
// the nose. The photo itself is never turned; row kernels for each layout and orientation do the
// work in place. All pixel arithmetic is integer, Q15 for geometry.
//
// It accepts the host's YUV formats 0x501, 0x506, 0x601, 0x603, 0x605 and 0x801 to 0x803, and
// refuses every other one for a face with a valid orientation; a record of those formats that
// lacks a plane or has a pitch narrower than a row gets kResultInvalidParam. It keeps no global
// state, takes no lock and writes no log; a handle belongs to one thread at a time. Results are
// small positive codes: kOk, kResultInvalidParam, kResultUnsupported and kResultOutOfMemory.
#pragma once

#include "quarnel/types.h"

namespace quarnel {

// Transform types, the second argument of OZM_Init.
inline constexpr int32_t kReshapeEyesAndSlender = 0;  // First intensity slender, second eyes.
inline constexpr int32_t kReshapeSlenderFace = 1;
inline constexpr int32_t kReshapeEyeEnlargement = 2;
inline constexpr int32_t kReshapeSmileDefine = 3;
inline constexpr int32_t kReshapeCheekLift = 4;
inline constexpr int32_t kReshapeNoseHighlight = 5;

// Modes, the third argument of OZM_Init.
inline constexpr int32_t kReshapeVideo = 1;  // Nearest samples in the semi-planar 4:2:0 kernels.
inline constexpr int32_t kReshapeStill = 2;  // Bilinear samples; enlarged eyes are sharpened.

// The faces that OZM_Transform reshapes. The arrays are the caller's.
struct ReshapingFaceInfo {
  Rect* rects;            // One per face, image coordinates.
  int32_t* orientations;  // kOrientUpright to kOrient180; a face with another code is skipped.
  int32_t face_count;
  Point* points;              // All faces' landmarks, face after face, or null.
  int32_t total_point_count;  // Divided by face_count it must give 4, 16 or 95.
};
QUARNEL_ASSERT_SIZE_32(ReshapingFaceInfo, 20);

// The work regions of one face: the handle owns them.
struct RegionList {
  Rect* rects;  // Room for 3.
  int32_t count;
};
QUARNEL_ASSERT_SIZE_32(RegionList, 8);

extern "C" {

// Creates a handle for one transform type. A mode other than kReshapeVideo or kReshapeStill gives
// kResultInvalidParam and no handle. The first intensity starts at 50, the second at 50 for type 0
// and at 0 otherwise. Any type is taken here; OZM_Transform refuses one above 5.
int32_t OZM_Init(MemHandle memory, int32_t type, int32_t mode, void** handle);
// Releases the handle; null is accepted. Gives kOk.
int32_t OZM_UnInit(void* handle);

// Clamps both values to 0..100 and writes them back; the handle stores them, except that 1 to 4
// is stored as 5. kResultInvalidParam for a null handle or array.
int32_t OZM_SetIntensity(void* handle, int32_t intensities[2]);

// Reshapes every face of `faces` in `image`. With a destination of the image's size and format,
// the result goes there and the image stays as it was; null means in place. Returns at once with
// kOk when both intensities are 0. The faces before a failing one stay reshaped.
int32_t OZM_Transform(void* handle, const Offscreen* image, const ReshapingFaceInfo* faces,
                      const Offscreen* destination);

// Reshapes one work region, a view whose size equals `region`'s, into `destination` (of the
// view's size) or in place. kOk, kResultInvalidParam for a null argument or sizes that disagree,
// or the warp's failure.
int32_t OZM_DoTransform(void* handle, const Offscreen* work, const Offscreen* destination,
                        const Rect* region);

// Builds the work regions of one face and points `regions` at the handle's list, valid until the
// next call on the handle. The image is read for its format and size only. kOk,
// kResultInvalidParam, kResultUnsupported for a format or landmark count it cannot use,
// kResultOutOfMemory.
int32_t OZM_GetTransformRegion(void* handle, const Offscreen* image, const Rect* face_rect,
                               int32_t orientation, const Point* points, int32_t points_per_face,
                               int32_t type, const int32_t* intensities, RegionList** regions);

// Allocates a zeroed handle with its records; OZM_Init calls it. kResultInvalidParam for a null
// out pointer, kResultOutOfMemory when memory runs out.
int32_t OZM_InitTransform(MemHandle memory, void** handle);
// Frees the handle and everything it holds and nulls the caller's pointer; null is accepted.
// Always answers kOk.
int32_t OZM_UninitTransform(void** handle);

// Q15 arithmetic (32768 is 1.0). The reciprocal 2^30 / x with the sign of x, 0x7FFFFFFF for 0.
int32_t OZM_Inverse(int32_t x);
// a / b in Q15; both are shifted right by 8 first when |b| is 2^24 or more.
int32_t OZM_Divide(int32_t a, int32_t b);
// floor(sqrt(high * 2^32 + low) / 2); 0x7FFFFFFF when high exceeds 0x3FFFFFFF.
int32_t OZM_SQRT(uint32_t high, uint32_t low);
// floor(sqrt(dx^2 + dy^2)) rounded down to even.
int32_t OZM_LENTH(int32_t dx, int32_t dy);

// Copy the version record into `record` and return it; null gives null.
Version* OZM_GetVersion(Version* record);
Version* OZM_GetSlenderFaceVersion(Version* record);
Version* OZM_GetEyeEnlargementVersion(Version* record);
Version* OZM_GetSmileDefineVersion(Version* record);
Version* OZM_GetCheekLiftVersion(Version* record);
Version* OZM_GetTZoneHighLightVersion(Version* record);

}  // extern "C"
}  // namespace quarnel
