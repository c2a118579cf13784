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
