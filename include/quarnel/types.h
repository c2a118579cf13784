// The records and codes that every engine's interface shares.
//
// The order of a record's fields is the contract. Its byte size holds on 32-bit targets only.
#pragma once

#include <cstdint>

#define QUARNEL_ASSERT_SIZE_32(type, bytes) \
  static_assert(sizeof(void*) != 4 || sizeof(type) == (bytes), #type " has the wrong 32-bit size")

// An image in the caller's memory. Packed and gray formats use the first plane alone.
struct __tag_QSVL_OFFSCREEN {
  uint32_t format;
  int32_t width;
  int32_t height;
  uint8_t* ppu8Plane[4];
  int32_t pi32Pitch[4];  // Bytes from one row to the next.
};
QUARNEL_ASSERT_SIZE_32(__tag_QSVL_OFFSCREEN, 44);

namespace quarnel {

using Offscreen = __tag_QSVL_OFFSCREEN;

// Where an engine's memory comes from: null for the heap, or a pool from MMemMgrCreate.
using MemHandle = void*;

// Gets the percentage done, 0 and the caller's value. A non-zero answer stops the call.
using ProgressCallback = int32_t (*)(int32_t percent, int32_t status, void* user);

inline constexpr int kMaxFaces = 32;
inline constexpr int kLandmarkCount = 95;

inline constexpr int32_t kOk = 0;

// Failures of the integrated engine, the skin engine, the makeup engine and the imaging base.
inline constexpr int32_t kErrUnknown = -1;
inline constexpr int32_t kErrInvalidParam = -2;
inline constexpr int32_t kErrUnsupportedFormat = -101;
inline constexpr int32_t kErrSizeMismatch = -102;
inline constexpr int32_t kErrOutOfMemory = -201;

// Failures of the facade, the detectors, the tracker and the reshaping engine.
inline constexpr int32_t kResultFailed = 1;
inline constexpr int32_t kResultInvalidParam = 2;
inline constexpr int32_t kResultUnsupported = 3;
inline constexpr int32_t kResultOutOfMemory = 4;
inline constexpr int32_t kResultBadState = 5;
inline constexpr int32_t kResultCancelled = 6;

// The host's pixel formats. Each engine accepts a subset.
inline constexpr uint32_t kFormatRgb565 = 0x101;
inline constexpr uint32_t kFormatBgr565 = 0x105;
inline constexpr uint32_t kFormatBgr = 0x201;
inline constexpr uint32_t kFormatRgb = 0x204;
inline constexpr uint32_t kFormatBgra = 0x302;
inline constexpr uint32_t kFormatYuv = 0x401;  // Packed 4:4:4.
inline constexpr uint32_t kFormatYuyv = 0x501;
inline constexpr uint32_t kFormatYvyu = 0x502;
inline constexpr uint32_t kFormatUyvy = 0x503;
inline constexpr uint32_t kFormatY1vy0u = 0x506;
inline constexpr uint32_t kFormatI420 = 0x601;
inline constexpr uint32_t kFormatI422 = 0x603;
inline constexpr uint32_t kFormatI444 = 0x604;
inline constexpr uint32_t kFormatYv12 = 0x605;
inline constexpr uint32_t kFormatGray = 0x701;
inline constexpr uint32_t kFormatNv12 = 0x801;
inline constexpr uint32_t kFormatNv21 = 0x802;
inline constexpr uint32_t kFormatNv16 = 0x803;  // Semi-planar 4:2:2.

// How a face lies in its image: turned counter-clockwise by the angle named.
inline constexpr int32_t kOrientUpright = 1;
inline constexpr int32_t kOrient90 = 2;
inline constexpr int32_t kOrient270 = 3;
inline constexpr int32_t kOrient180 = 4;

struct Point {
  int32_t x;
  int32_t y;

  friend constexpr bool operator==(const Point&, const Point&) = default;
};

// Right and bottom are exclusive unless a call says otherwise.
struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;

  constexpr int32_t width() const { return right - left; }
  constexpr int32_t height() const { return bottom - top; }
  constexpr bool empty() const { return left >= right || top >= bottom; }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The landmarks of one face. The points belong to whoever filled the entry.
struct OutlineEntry {
  Point* points;
  int32_t count;
};
QUARNEL_ASSERT_SIZE_32(OutlineEntry, 8);

// Room for one face's landmarks in the 95-point layout; `count` says how many are used (0, 4, 16
// or 95).
struct OutlineRecord {
  Point points[kLandmarkCount];
  int32_t count;
};
QUARNEL_ASSERT_SIZE_32(OutlineRecord, 764);

// 8-bit masks with a pitch of the width rounded up to 4. A MattingMask without data, handed to
// the skin extractor, gets a buffer from it, which it frees with the extractor.
struct MattingMask {
  uint8_t* data;
  int32_t pitch;
  int32_t width;
  int32_t height;
};
QUARNEL_ASSERT_SIZE_32(MattingMask, 16);

// A mask with the rectangle [left, right) x [top, bottom) that holds its content.
struct UtilityMask {
  uint8_t* data;
  int32_t pitch;
  int32_t width;
  int32_t height;
  Rect valid;
};
QUARNEL_ASSERT_SIZE_32(UtilityMask, 32);

// An 8-bit mask for a rectangle of its image: row 0 of `data` is the rectangle's top row.
struct AreaMask {
  uint8_t* data;
  int32_t pitch;
  Rect rect;
};
QUARNEL_ASSERT_SIZE_32(AreaMask, 24);

// The skin engine's image. In the single-buffer form only pitch[0] and plane[0] are set, plane[1]
// is null, and the planes of a planar format follow one another in that buffer.
struct SkinImage {
  int32_t width;
  int32_t height;
  uint32_t format;
  int32_t pitch[4];
  uint8_t* plane[4];
};
QUARNEL_ASSERT_SIZE_32(SkinImage, 44);

// What most engines' version getters give. The texts are static.
struct Version {
  int32_t codebase;
  int32_t major;
  int32_t minor;
  int32_t build;
  const char* version;
  const char* build_date;
  const char* copyright;
};
QUARNEL_ASSERT_SIZE_32(Version, 28);

}  // namespace quarnel

// The faces of one image, as the facade and the integrated engine exchange them. A landmark table,
// when given, holds 32 entries; the engine takes its landmarks instead of searching when entry 0's
// count is not 0.
struct _tagFaces {
  quarnel::Rect rects[quarnel::kMaxFaces];
  int32_t lFaceNum;
  int32_t roll[quarnel::kMaxFaces];        // Degrees counter-clockwise, a multiple of 30.
  int32_t confidence[quarnel::kMaxFaces];  // 0..100.
  quarnel::OutlineEntry* landmarks;
};
QUARNEL_ASSERT_SIZE_32(_tagFaces, 776);

// Colours here and everywhere are 0x00BBGGRR, red in the low byte.
struct _tagSkinToneInfo {
  int32_t bright_level;
  int32_t colour_level;
  uint32_t colour;
};
QUARNEL_ASSERT_SIZE_32(_tagSkinToneInfo, 12);

struct _tagBlushInfo {
  uint32_t colours[4];
  int32_t colour_count;
  int32_t level;
};
QUARNEL_ASSERT_SIZE_32(_tagBlushInfo, 24);

struct _tagEyeShadowInfo {
  uint32_t colours[4];
  int32_t colour_count;
  int32_t level;
};
QUARNEL_ASSERT_SIZE_32(_tagEyeShadowInfo, 24);

namespace quarnel {

using FaceList = _tagFaces;
using SkinToneInfo = _tagSkinToneInfo;
using BlushInfo = _tagBlushInfo;
using EyeShadowInfo = _tagEyeShadowInfo;

}  // namespace quarnel
