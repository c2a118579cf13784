// The feature-point detector and its eye-centre engine.
//
// The detector takes one face rectangle with its orientation and returns 4 to 16 key points of
// that face in image coordinates: eye corners, eyebrow ends, mouth corners and lip middles, the
// nose centre and, in the extended modes, the two cheek contour points and the chin. It cuts an
// upright gray crop of the face, finds the eye centres with the eye-centre engine, the nose and
// mouth with packed Haar cascades, refines the corners and, in the extended modes, runs a colour
// stage on an upright copy of a widened region. Every call is self-contained: it allocates from
// the caller's memory handle, keeps nothing and frees everything before it returns.
//
// It refuses faces that are not inside the image or not more than 19 pixels across, orientations
// other than the four upright codes, and formats that its mode cannot read. It writes only the
// caller's point buffer, and nothing when it fails before its last stage.
//
// The eye-centre engine finds two eye boxes in each of up to 15 faces with an open-eye cascade,
// and falls back on the darkest horizontal band of the face when the cascade misses an eye.
#pragma once

#include "quarnel/types.h"

namespace quarnel {

// Formats that only the feature detector reads: a second U Y V Y code, a second planar code, and
// luma in 16x16 tiles (which needs the width or the height to be a multiple of 16). The
// face-and-feature path also reads kFormatYuv and kFormatYuvAlt as two bytes per pixel.
inline constexpr uint32_t kFormatUyvyAlt = 0x504;
inline constexpr uint32_t kFormatI422Alt = 0x602;
inline constexpr uint32_t kFormatLumaTiled16 = 0xC01;
inline constexpr uint32_t kFormatYuvAlt = 0x402;

// The image, read only. Planes after the first follow it in the same buffer.
struct FeatureImage {
  int32_t width;
  int32_t height;
  uint32_t format;
  int32_t pitch;  // Row bytes of plane 0.
  uint8_t* data;
};
QUARNEL_ASSERT_SIZE_32(FeatureImage, 20);

// How many points a request gets, and which: the indices of the 16-point key set written, in this
// order.
inline constexpr int32_t kFeaturePoints4 = 1;   // 0, 7, 8, 10: outer eye corners, mouth corners.
inline constexpr int32_t kFeaturePoints5 = 2;   // 0, 7, 8, 10, 15.
inline constexpr int32_t kFeaturePoints7 = 3;   // 0, 7, 8, 10, 12, 13, 14.
inline constexpr int32_t kFeaturePoints8 = 4;   // 0, 7, 8, 10, 12, 13, 14, 15.
inline constexpr int32_t kFeaturePoints12 = 5;  // 0 to 11.
inline constexpr int32_t kFeaturePoints13 = 6;  // 0 to 11, then 15.
inline constexpr int32_t kFeaturePoints15 = 7;  // 0 to 14.
inline constexpr int32_t kFeaturePoints16 = 8;  // 0 to 15.
inline constexpr int32_t kFeaturePointsMax = 16;

// One face. Only the buffer is written, except by QMFB_FaceFeatureDetect, which writes the
// rectangle too.
struct FeatureRequest {
  int32_t left;  // Inclusive, image coordinates.
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t orientation;  // kOrientUpright, kOrient90, kOrient270 or kOrient180.
  int32_t* points;      // x, y pairs, room for the mode's count.
  int32_t mode;         // kFeaturePoints4 .. kFeaturePoints16.
};
QUARNEL_ASSERT_SIZE_32(FeatureRequest, 28);

// The compiled-in cascades of a face-and-feature search: face (or null), a reserved null word,
// nose, mouth.
struct FeatureCascades {
  const uint8_t* face;
  const uint8_t* reserved;
  const uint8_t* nose;
  const uint8_t* mouth;
};
QUARNEL_ASSERT_SIZE_32(FeatureCascades, 16);

// The base library's version, with its texts inline, refilled on every call.
struct FeatureVersion {
  int32_t codebase;
  int32_t major;
  int32_t minor;
  int32_t build;
  char version[50];
  char date[20];
  char notice[50];
};
QUARNEL_ASSERT_SIZE_32(FeatureVersion, 136);

// Opaque: made by QS_STOLVO_InitialEngine.
struct EyeEngine;

inline constexpr int32_t kEyeMaxFaces = 15;

// The faces to search, caller-owned. Orientation codes 5 to 12 are accepted and give only the
// fallback boxes.
struct EyeFaceList {
  Rect* rects;  // Inclusive.
  int32_t* orientations;
  int32_t count;  // 1 .. kEyeMaxFaces.
};
QUARNEL_ASSERT_SIZE_32(EyeFaceList, 12);

struct EyeBox {
  int32_t x;  // Top-left corner, image coordinates.
  int32_t y;
  int32_t width;
  int32_t height;
};

// The two boxes of one face, in no left-right order.
struct FaceEyes {
  EyeBox eyes[2];
  int32_t eye_count;
};
QUARNEL_ASSERT_SIZE_32(FaceEyes, 36);

// Filled by a location call. The arrays are the engine's, valid until its next location call or
// its release.
struct EyeResult {
  FaceEyes* faces;  // Entry i belongs to face i.
  int32_t* found;   // Entry i is 1 when face i got two boxes.
  int32_t face_count;
  int32_t found_count;
};
QUARNEL_ASSERT_SIZE_32(EyeResult, 16);

extern "C" {

// Finds the points of one face. The callback, or null, gets (percent, 0, user); a non-zero
// answer cancels. 0; kResultInvalidParam; kResultOutOfMemory; kResultCancelled. In the extended
// modes (7, 8, 15 and 16 points) a failure of the colour stage still writes the points.
int32_t QMFB_FeatureDetect(MemHandle memory, const FeatureImage* image, FeatureRequest* request,
                           ProgressCallback progress, void* user);
// Finds the face as well, in a reduced copy of the image, and writes its box into the request's
// rectangle before the points. Formats kFormatRgb565, kFormatBgr565, kFormatBgr, kFormatRgb,
// kFormatYuv, kFormatYuvAlt, kFormatI422Alt and kFormatNv12. Results as QMFB_FeatureDetect.
int32_t QMFB_FaceFeatureDetect(MemHandle memory, const FeatureImage* image, FeatureRequest* request,
                               ProgressCallback progress, void* user);
// The same search on a packed buffer of 16 (RGB 5-6-5) or 24 (B, G, R) bits per pixel, rows
// padded to 4 bytes, with the caller's cascades. Writes the face's inclusive box and the 4-point
// set (8 words). 0, kResultInvalidParam, kResultOutOfMemory.
int32_t DetectFaceAndFeature(MemHandle memory, const FeatureCascades* cascades, const uint8_t* data,
                             int32_t width, int32_t height, int32_t bits_per_pixel, Rect* face,
                             int32_t* points);

// The base library's static version record.
const FeatureVersion* Quarnel_Stolvo_GetVersion();

// Creates an eye-centre engine that allocates from the memory handle; the engine pointer is null
// until it succeeds. 0; kResultInvalidParam for a null address or a cascade that does not load;
// kResultOutOfMemory.
int32_t QS_STOLVO_InitialEngine(MemHandle memory, EyeEngine** engine);
// Finds two eye boxes per face, reading the luma plane of kFormatGray, kFormatI420 or
// kFormatNv12. 0; kResultInvalidParam, touching nothing, for a bad argument (a format other than
// those here, a first-plane pitch narrower than a row too) or a face not inside the image;
// kResultUnsupported, touching nothing, for kFormatRgb565, kFormatBgr565, kFormatBgr, kFormatRgb,
// kFormatBgra, kFormatYuyv, kFormatUyvy or kFormatUyvyAlt, whose luma it does not read;
// kResultOutOfMemory.
int32_t QS_STOLVO_EyeCenterLocation(EyeEngine* engine, const Offscreen* image,
                                    const EyeFaceList* faces, EyeResult* result);
// Frees the engine. kResultInvalidParam for null, else 0.
int32_t QS_STOLVO_UnInitialEngine(EyeEngine* engine);

}  // extern "C"
}  // namespace quarnel
