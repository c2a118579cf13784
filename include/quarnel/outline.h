// The 95-point outline search.
//
// GVS_RotResize cuts a window of about twice the face's width around the face out of the photo,
// zooms it to a packed Y0 U Y1 V work image 400 (or 800) pixels wide and turns it upright. Five
// models then refine the outline in that image, in this order: the global model places all 95
// points from the feature detector's 16 key points and moves them with boosted lookup-table
// classifiers under an active shape model, coarse level to fine; the two-eye, left-eye and
// right-eye models refine the 24 eye points; the mouth model refines the 20 mouth points and
// maps all 95 back to the photo. Each model is created from the caller's classifier table, used
// for one face and released; the table must outlive the model.
//
// Every allocation goes through the caller's memory handle. The work image and the records are
// the caller's. There is no state between calls apart from the version record, and no thread.
// The searches read only packed Y0 U Y1 V, 8-bit gray and 24-bit B, G, R work images.
#pragma once

#include "quarnel/types.h"

namespace quarnel {

// The upright work image: always kFormatYuyv, pitch 2 x width. The pixels are the caller's, in a
// buffer of at least kGvsWorkImageBytes.
struct GvsImage {
  uint32_t format;
  uint8_t* data;
  int32_t width;  // 400 or 800.
  int32_t height;
  int32_t pitch;
};
QUARNEL_ASSERT_SIZE_32(GvsImage, 20);

inline constexpr int32_t kGvsWorkImageBytes = 2 * 800 * 1600;

// The face in work-image pixels.
struct GvsRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
QUARNEL_ASSERT_SIZE_32(GvsRect, 16);

// The right-angle turn that made the work image upright, as {c, s, centre x} and {-s, c, centre
// y}: (c, s) is (1, 0) upright, (0, 1) at 90 degrees, (-1, 0) at 180 and (0, -1) at 270; the
// centre is that of the face.
struct GvsRotation {
  int32_t row0[3];
  int32_t row1[3];
};
QUARNEL_ASSERT_SIZE_32(GvsRotation, 24);

// Where the window lies in the photo: a work-image coordinate v is v * cropWidth / zoomWidth
// (truncated) plus left or top.
struct GvsCrop {
  int32_t left;
  int32_t top;
  int32_t cropWidth;
  int32_t zoomWidth;
};
QUARNEL_ASSERT_SIZE_32(GvsCrop, 16);

// How a search runs; null selects the model's own. Levels run from firstLevel down to lastLevel
// (0 the finest). Each mask holds, per level, a non-zero byte for every point that the level
// searches; a model reads only its own.
struct GvsSearchPlan {
  int32_t asmOn;  // Non-zero: update the shape model after each level.
  int32_t firstLevel;
  int32_t lastLevel;
  uint8_t radius;  // In level pixels; each model scales it per point group.
  uint8_t modes;   // Shape modes used by the update.
  uint8_t globalMask[3][95];
  uint8_t eyeMask[3][24];
  uint8_t leftEyeMask[3][12];
  uint8_t rightEyeMask[3][12];
  uint8_t mouthMask[3][20];
};
QUARNEL_ASSERT_SIZE_32(GvsSearchPlan, 504);

// The outline search's version, with its texts inline, refilled on every call.
struct GvsVersion {
  int32_t codebase;
  int32_t major;
  int32_t minor;
  int32_t build;
  char version[50];
  char date[20];
  char copyright[60];
};
QUARNEL_ASSERT_SIZE_32(GvsVersion, 148);

// Opaque models, one per stage.
struct GvsGlobalModel;
struct GvsEyeModel;
struct GvsSingleEyeModel;
struct GvsMouthModel;

// Search modes: a full search, the initial shape alone (global model only), or anything else
// for the shape that the last search of this model left.
inline constexpr int32_t kGvsSearchFull = 1;
inline constexpr int32_t kGvsInitialShape = 0;

// The outline search's results. kGvsFailed is a failed allocation, or a source that the window
// cannot be cut from.
inline constexpr int32_t kGvsFailed = 2;
inline constexpr int32_t kGvsNullArgument = 3;
inline constexpr int32_t kGvsUnreadableFormat = 4;  // Not a work image that can be made gray.
inline constexpr int32_t kGvsBadOrientation = 5;

// The classifier table: 64-byte weak-classifier lookup tables, 32 signed 16-bit little-endian
// values each.
inline constexpr int32_t kGvsClassifierTableBytes = 1268480;

extern "C" {

// Cuts the face's window out of the source (kFormatYuyv, kFormatY1vy0u, kFormatI420, kFormatI422,
// kFormatNv12, kFormatNv21, kFormatNv16; each plane's rows its pitch apart, or tightly packed
// when the pitch is 0), zooms it into image->data and turns it upright by the orientation code;
// fills the work image, the face rectangle, the rotation and the crop. kOk; kGvsFailed for a failed
// allocation, an unreadable format, a plane missing or a pitch narrower than a row, a window off
// the image or a work image larger than kGvsWorkImageBytes (the records are then not valid);
// kGvsBadOrientation for an orientation code outside 1..4 (the image stays unturned and the
// rotation is not written).
int32_t GVS_RotResize(MemHandle memory, const Offscreen* source, GvsImage* image,
                      int32_t orientation, int32_t left, int32_t top, int32_t width, int32_t height,
                      GvsRect* face, GvsRotation* rotation, GvsCrop* crop);

// Each creator builds its model from the classifier table, which it keeps referring to (the
// two-eye model reads none). Null when memory runs out.
GvsGlobalModel* gvs_create_global(MemHandle memory, const uint8_t* table);
GvsEyeModel* gvs_create_eye(MemHandle memory, const uint8_t* table);
GvsSingleEyeModel* gvs_create_lefteye(MemHandle memory, const uint8_t* table);
GvsSingleEyeModel* gvs_create_righteye(MemHandle memory, const uint8_t* table);
GvsMouthModel* gvs_create_mouth(MemHandle memory, const uint8_t* table);

// Places and refines all 95 points of the face (x, y, width, height in the work image) in the
// outline, starting from the feature detector's key points; the initial shape goes to the
// sheet. The unread word is kept for callers. kOk, kGvsFailed, kGvsNullArgument,
// kGvsUnreadableFormat, or the feature detector's failure (the outline is then untouched).
int32_t gvs_search_global(GvsGlobalModel* model, MemHandle memory, const GvsImage* image, int32_t x,
                          int32_t y, int32_t width, int32_t height, Point* outline,
                          const GvsSearchPlan* plan, int32_t unread, Point* sheet, int32_t mode);
// Refine the 24 eye points, then each eye's 12, in place; the face rectangle is not read. Only
// kGvsSearchFull searches. kOk, kGvsFailed, kGvsNullArgument or kGvsUnreadableFormat.
int32_t gvs_search_eye(GvsEyeModel* model, MemHandle memory, const GvsImage* image, int32_t x,
                       int32_t y, int32_t width, int32_t height, Point* outline,
                       const GvsSearchPlan* plan, int32_t unread, int32_t mode);
int32_t gvs_search_lefteye(GvsSingleEyeModel* model, MemHandle memory, const GvsImage* image,
                           int32_t x, int32_t y, int32_t width, int32_t height, Point* outline,
                           const GvsSearchPlan* plan, int32_t unread, int32_t mode);
int32_t gvs_search_righteye(GvsSingleEyeModel* model, MemHandle memory, const GvsImage* image,
                            int32_t x, int32_t y, int32_t width, int32_t height, Point* outline,
                            const GvsSearchPlan* plan, int32_t unread, int32_t mode);
// Refines the 20 mouth points, then turns all 95 back by the rotation and maps them through the
// crop into the photo, in every mode. Results as the eye searches; a null rotation or crop, or a
// crop whose zoom width is 0, is kGvsNullArgument. A plan given serves both mouth stages.
int32_t gvs_search_mouth(GvsMouthModel* model, MemHandle memory, const GvsImage* image, int32_t x,
                         int32_t y, int32_t width, int32_t height, Point* outline,
                         const GvsSearchPlan* plan, int32_t unread, int32_t mode,
                         const GvsRotation* rotation, const GvsCrop* crop);

// Free the model and null the caller's pointer; a null model is ignored.
void gvs_release_global(GvsGlobalModel** model, MemHandle memory);
void gvs_release_eye(GvsEyeModel** model, MemHandle memory);
void gvs_release_lefteye(GvsSingleEyeModel** model, MemHandle memory);
void gvs_release_righteye(GvsSingleEyeModel** model, MemHandle memory);
void gvs_release_mouth(GvsMouthModel** model, MemHandle memory);

// The static version record.
const GvsVersion* GVS_GetVersion();

}  // extern "C"
}  // namespace quarnel
