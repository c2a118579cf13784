// The integrated engine: faces, landmarks, skin, makeup and reshaping on one image.
//
// One context holds everything the engine knows: the faces of the current image and their
// landmarks, a parameter block that says which feature each face gets and how strongly, the
// templates of the last style file, and every sub-engine instance, each created on first use and
// kept until QNV_Release. A caller detects faces (QNV_FaceDetect), prepares them
// (QNV_ResetFaceInImage), merges its own parameter block (QNV_UpdateFaceInfo or QNV_Process), and
// processes in place (QNV_Process). All allocation goes through the memory handle given to
// QNV_Create. Nothing here takes a lock: the context, the print and timer hooks and the static
// version records are process-wide, and callers serialise every call.
//
// Calls that work on a context log a banner with their name through qnvJPrintf; nothing is
// formatted until a print hook is installed. Failures are negative codes (kErr* below and in
// types.h); the codes of the detector and tracker, small positive numbers, pass through. Every
// call that takes an image refuses, with kErrInvalidParam and before it reads a pixel, a record
// that cannot hold its format: a plane that the format needs is missing, or a pitch is narrower
// than a row.
#pragma once

#include "quarnel/features.h"
#include "quarnel/makeup.h"
#include "quarnel/types.h"

namespace quarnel {

inline constexpr int32_t kErrNullEngine = -4;          // The style loader's null context.
inline constexpr int32_t kErrBadOrientation = -903;    // Unknown orientation code, face past count.
inline constexpr int32_t kErrNoSkinMask = -1003;       // The mask handed out is empty.
inline constexpr int32_t kErrNoKeyPoints = -1203;      // A key-sheet face list without a key sheet.
inline constexpr int32_t kErrBadOutlineCount = -1411;  // An outline entry that is not 95 points.
inline constexpr int32_t kErrBadOutlineOrient = -1412;
inline constexpr int32_t kErrBadStyle = -1508;    // A style record that does not parse.
inline constexpr int32_t kErrSharedSkin = -1509;  // A per-face call on the shared skin instance.
inline constexpr int32_t kErrNoOutlineTable = -1601;

// The per-face status of a feature in a parameter block.
inline constexpr int8_t kStatusUndefined = 0;  // Keep what the engine has.
inline constexpr int8_t kStatusEnable = 1;
inline constexpr int8_t kStatusDisable = 2;
inline constexpr int8_t kStatusInvalid = 3;      // The face lacks what the feature needs.
inline constexpr int8_t kStatusUnsupported = 4;  // The landmark kind cannot serve the feature.

// Bits of the engine-mode word `eModel`. The landmark kind is the low four bits.
inline constexpr uint32_t kModeLandmarkKindMask = 0xF;
inline constexpr uint32_t kModeLandmarks95 = 0;
inline constexpr uint32_t kModeLandmarks16 = 1;
inline constexpr uint32_t kModeNoLandmarks = 2;
inline constexpr uint32_t kModeLandmarks4 = 3;
inline constexpr uint32_t kModeLips7 = 0x10;  // Key-point lips of 7 outer and 7 inner points.
inline constexpr uint32_t kModeLips4 = 0x20;  // 4 outer lip points, no inner; beats kModeLips7.
inline constexpr uint32_t kModeAdaptiveLipMask = 0x80;
inline constexpr uint32_t kModeSoftenModelA = 0x100;
inline constexpr uint32_t kModeSoftenModelB = 0x200;
inline constexpr uint32_t kModeSharedSkin = 0x1000;
inline constexpr uint32_t kModeVideo = 0x10000;
inline constexpr uint32_t kModeSkinExtractorMask = 0x100000;
// What the facade derives from its data type: stills with 95 points, and video with 4.
inline constexpr uint32_t kModeHostStill = 0x101180;
inline constexpr uint32_t kModeHostVideo = 0x111383;

// The value words of a feature follow its 32 statuses, one per face slot.
using StatusVector = int8_t[kMaxFaces];

// A template or picture of the style file. The first 52 bytes are the makeup engine's model
// record, so the record goes to the makeup setters as it is. Planes, key points and blob belong to
// the record; the context owns the record.
struct ImageRecord {
  // Format 0 means no image; 0x11..0x14 gray planes, 0x33 packed B, G, R. Key points are in
  // template pixels.
  MakeupModel model;
  uint8_t* blob;
  int32_t blob_length;
  char name[32];  // Terminated when shorter than 32.
};
QUARNEL_ASSERT_SIZE_32(ImageRecord, 92);

struct PlainFeature {
  StatusVector status;
};
struct LevelFeature {
  StatusVector status;
  int32_t level;
};
struct RemoveShineFeature {
  StatusVector status;
  int32_t level;
  int32_t area;
};
struct SkinBrightFeature {
  StatusVector status;
  int32_t level;
  int32_t ruddy_level;
};
struct FoundationFeature {
  StatusVector status;
  uint32_t colour;
  int32_t level;
};
struct SkinToneFeature {
  StatusVector status;
  int32_t bright_level;
  int32_t colour_level;
  uint32_t colour;
};
struct ImageFeatureA {
  StatusVector status;
  int32_t level;
  int32_t reserved;
};
struct ImageFeatureB {
  StatusVector status;
  int32_t sub_level;
  int32_t level;
  uint32_t colour;
  ImageRecord* reference;
};
struct EyeColourFeature {
  StatusVector status;
  int32_t level;
  uint32_t colour;
  ImageRecord* reference;
};
// Image feature C and catch light.
struct ImageLevelFeature {
  StatusVector status;
  int32_t level;
  ImageRecord* reference;
};
// Eye liner and eye lash.
struct LineFeature {
  StatusVector status;
  int32_t level;
  uint32_t colour;
  ImageRecord* upper_model;
};
// Lower eye liner and lower eye lash.
struct LowerLineFeature {
  StatusVector status;
  ImageRecord* lower_model;
};
struct EyeShadowFeature {
  StatusVector status;
  int32_t levels[4];
  int32_t level_count;  // 0..4.
  uint32_t colours[4];
  int32_t colour_count;  // 0..4; also the number of sparkle intensities.
  ImageRecord* model;
  int32_t sparkle_intensities[4];
  int32_t reserved;
  ImageRecord* sparkle_model;
  int32_t glitter_intensity;
  int32_t reserved_last;
};
struct BlushFeature {
  StatusVector status;
  int32_t levels[4];
  int32_t level_count;  // 0..4.
  uint32_t colours[4];
  int32_t colour_count;  // 0..4.
  ImageRecord* model;
};
struct LipstickFeature {
  StatusVector status;
  int32_t level;
  int32_t gloss_level;
  uint32_t colour;
};
struct LipTattoosFeature {
  StatusVector status;
  int32_t level;
  ImageRecord* model;
};

// The whole model of what to do to each face: 28 features in this order. Levels are 0..100 where
// the facade sets them; a reference points into the context's image records and is never owned
// by the block. The five image features (image_a .. catch_light) have no pipeline step.
struct ParamBlock {
  PlainFeature deblemish;
  LevelFeature eye_bright;
  PlainFeature depouch;
  LevelFeature teeth_white;
  RemoveShineFeature remove_shine;
  LevelFeature skin_soften;
  SkinBrightFeature skin_bright;
  FoundationFeature foundation;
  LevelFeature skin_colour;  // Skin mend.
  SkinToneFeature skin_tone;
  ImageFeatureA image_a;
  ImageFeatureB image_b;
  EyeColourFeature eye_colour;
  ImageLevelFeature image_c;
  ImageLevelFeature catch_light;
  LineFeature eye_liner;
  LowerLineFeature eye_lower_liner;
  EyeShadowFeature eye_shadow;
  LineFeature eye_lash;
  LowerLineFeature eye_lower_lash;
  BlushFeature blush;
  LipstickFeature lipstick;
  LipTattoosFeature lip_tattoos;
  LevelFeature nose_highlight;
  LevelFeature eye_enlargement;
  LevelFeature smile_define;
  LevelFeature cheek_lift;
  LevelFeature slender_face;
};
QUARNEL_ASSERT_SIZE_32(ParamBlock, 1192);

// One face's key points by part; left and right are the image's. Part A's array is the record's
// one allocation. Counts understood: contour 0/2, brows 0/2/3, eyes 1/2/4, nose 0/1/2, outer lip
// 2/4/7, inner lip 0/2/7.
struct KeyPointRecord {
  OutlineEntry contour;
  OutlineEntry left_brow;
  OutlineEntry right_brow;
  OutlineEntry left_eye;
  OutlineEntry right_eye;
  OutlineEntry nose;
  OutlineEntry outer_lip;
  OutlineEntry inner_lip;
};
QUARNEL_ASSERT_SIZE_32(KeyPointRecord, 64);

// The face list with two more words: how the engine is asked to work on a subset of faces, and how
// the per-face reset hands out its tables. In this form the landmark word is a key sheet.
struct FaceListEx {
  Rect rects[kMaxFaces];
  int32_t lFaceNum;
  int32_t roll[kMaxFaces];
  int32_t confidence[kMaxFaces];
  KeyPointRecord* key_sheet;  // One record per face slot, or null.
  void* second_table;         // The reset puts the context's 768-byte second table here.
  int32_t first_face;         // Faces first_face .. first_face + lFaceNum - 1 are worked on.
};
QUARNEL_ASSERT_SIZE_32(FaceListEx, 784);

// Decodes one encoded style image into a plane allocated with `memory`, whose rows are the width
// (three times the width for 24 bits) rounded up to a multiple of 4 bytes. On success (0) the
// plane becomes the image record's; bits per pixel 8 (gray) or 24 (B, G, R). On failure it
// allocates nothing.
using ImageDecoder = int32_t (*)(MemHandle memory, const uint8_t* data, int32_t length,
                                 uint8_t** plane, int32_t* width, int32_t* height,
                                 int32_t* bits_per_pixel);

// What QNV_Create may be given in place of the compiled-in tables. Both tables stay the caller's
// and must outlive the context.
struct EngineInitParams {
  const uint8_t* outline_table;  // The outline search's classifier table.
  int32_t outline_table_size;
  const uint8_t* makeup_blob;  // Makeup template records, parsed in place.
  int32_t makeup_blob_size;
  ImageDecoder decode;  // Null refuses styles with encoded images.
};
QUARNEL_ASSERT_SIZE_32(EngineInitParams, 20);

// The record a style record's payload is read into: levels[0] is the level word.
struct ConfigValues {
  int32_t levels[4];
  int32_t level_flag;
  uint32_t colours[4];
  int32_t colour_count;
};
QUARNEL_ASSERT_SIZE_32(ConfigValues, 40);

using PrintHook = void (*)(const char* text);
using PrintHookEx = void (*)(const char* text, int32_t user);
using TimerHook = int32_t (*)();  // Milliseconds from any fixed start.

using EngineHandle = void*;

extern "C" {

// ---- Context and lifecycle

// Creates a context with no faces and no sub-engine. `params` null takes the compiled-in outline
// table and makeup templates and no decoder. -201 when out of memory: `out` is then null, or a
// partly built context that QNV_Release takes.
int32_t QNV_Create(MemHandle memory, const EngineInitParams* params, EngineHandle* out);
// Releases the context with every instance, record and buffer it holds. Always returns null, for
// the caller to store over its handle. A null context is accepted.
EngineHandle QNV_Release(EngineHandle engine);

// The most faces a detection keeps; above 32 it is 32. -2 for a null context.
int32_t QNV_SetMaxFaceNum(EngineHandle engine, int32_t count);
// How a still image stands against the last video frame, for mapping the tracked faces and their
// landmarks onto it in the next reset: where it lies in the frame; whether the frames are mirrored
// (non-zero `flipped`), top to bottom when `vertical` is non-zero and left to right otherwise; and
// its turn against the video in degrees, where negative (the default) maps no faces. Each stores
// its values and returns 0, or -2 for a null context.
int32_t QNV_ImageOffset(EngineHandle engine, int32_t x, int32_t y);
int32_t QNV_EnableVideoFlip(EngineHandle engine, int32_t flipped, int32_t vertical);
int32_t QNV_VideoImageDiff(EngineHandle engine, int32_t degrees);

// Process-wide hooks, null to remove; they outlive every context. With both print hooks set only
// the first gets text.
void QNV_SetPrintf(PrintHook hook);
void QNV_SetPrintfEx(PrintHookEx hook, int32_t user);
void QNV_SetTimer(TimerHook hook);
// Formats at most 1023 characters for the print hook; does nothing without one.
void qnvJPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The timer hook's reading, or 0 without one.
int32_t qnvJGetCurrentTime();

// ---- Versions. Each gives a static record; those that take or build one rewrite it per call.

const Version* QNV_GetIntegrateVersion();
// The template name of the style last loaded into this context as the version text; null for null.
const Version* QNV_GetConfigVersion(EngineHandle engine);
const Version* QNV_GetOzmiraVersion();
const Version* QNV_GetFaceMakeupVersion();
const Version* QNV_GetFaceMaskVersion();
const Version* QNV_GetPellaniVersion();
// The feature detector's base library record, whose texts are kept inline.
const FeatureVersion* QNV_GetStolvoVersion();
const Version* QNV_GetOutlineVersion();

// ---- Faces

// Detects the faces of `image` (video mode: tracks them) with the detector's `scale`, keeps them
// in the context and copies them into `faces` when given, also after a failure. 0, -2, -903, or
// the detector's or tracker's code.
int32_t QNV_FaceDetect(EngineHandle engine, const Offscreen* image, uint32_t mode, int32_t scale,
                       FaceList* faces);

// Prepares the context for `image`: takes the faces of `faces` (or detects them), finds each
// face's landmarks (or takes `landmarks` when entry 0's count is not 0), resets the engine's
// parameter block to its defaults, hands image, faces and landmarks to the skin and makeup
// instances (creating them), and marks per face what is disabled, unsupported or invalid.
// Copies the engine's block to `param_out` and the faces with the context's two tables to
// `face_info` when given. 0, -2, -102, -1, -201, or the landmark search's result for the last face.
int32_t QNV_ResetFaceInImage(EngineHandle engine, const Offscreen* image, const FaceList* faces,
                             const OutlineEntry* landmarks, ParamBlock* param_out,
                             FaceListEx* face_info, uint32_t mode);
// Marks face `face` unsupported for what its landmark count cannot serve, and invalid for the
// landmark features when the face is flagged in `landmark_flags`.
void _SetFaceFeatureStatus(const OutlineRecord* outlines, uint32_t landmark_flags,
                           ParamBlock* block, int32_t face);
// Writes one face's status, or all 32 for a negative face.
void QNV_Set_Status(int8_t* statuses, int32_t status, int32_t face);
// One face's status as 0..255; 0 for a negative face.
int32_t QNV_Get_Status(const int8_t* statuses, int32_t face);

// Places the descent search's 27 points of one or two faces into their 95-point outline records,
// clamped to the image. 0, -2, -201, -1411, -1412, -102 or -1.
int32_t _DetectOutlineBySDM(MemHandle memory, const Offscreen* previous, const Offscreen* image,
                            const Rect* rects, const int32_t* orientations, int32_t count,
                            void** descent, OutlineEntry* outlines, const uint8_t* outline_table,
                            int32_t video, int32_t flipped, int32_t vertical, int32_t degrees,
                            int32_t offset_x, int32_t offset_y);

// ---- Parameter block

// Copies every feature but the five image features, which `to` keeps. The two are one operation.
void _CopyParam(const ParamBlock* from, ParamBlock* to);
void _CopyParamBack(const ParamBlock* from, ParamBlock* to);
// Merges one face's status into `to` and logs it; statuses 3 and 4 in `to` never change.
void _StatusUpdate(int32_t feature_number, int8_t* to, const int8_t* from, int32_t face,
                   const char* name);
// Merges faces first .. first + count - 1 (count 0: to the last slot) of `from` into `to`, taking
// a feature's values where both enable it. Always 0.
int32_t _ParamUpdate(ParamBlock* to, const ParamBlock* from, int32_t first, int32_t count);
// Merges `param` into the engine's block, refreshes faces from a key sheet, and copies the result
// out. Every argument but the context may be null. 0, -1203 for a key-sheet list without key
// sheet, -903 for key-sheet faces past the engine's face count.
int32_t QNV_UpdateFaceInfo(EngineHandle engine, const Offscreen* image, const FaceList* faces,
                           const FaceListEx* key_sheet_faces, const ParamBlock* param,
                           ParamBlock* param_out, FaceList* faces_out);

// ---- Style file

// Parses a style into `param` (zeroed first; untouched for a size of 0 or less) and its templates
// into the context's image records, which stay the context's. 0, -4 for a null context, -1508 for
// a record that does not fit the data or does not parse, leaving `param` zero.
int32_t QNV_LoadParamFromConfig(EngineHandle engine, ParamBlock* param, const uint8_t* data,
                                int32_t size);
// Reads one feature record's payload of at most `size` bytes. Any of the outputs may be null;
// `colours` asks for a colour list, read into `values`. Returns the bytes read, or a negative
// code for a record that does not fit or cannot be decoded.
int32_t _ParseConfigRecord(MemHandle memory, int8_t* status, ConfigValues* values,
                           ImageRecord* record, uint32_t* colours, const uint8_t* payload,
                           int32_t size, ImageDecoder decode);
// Frees a record's planes, key points and blob and clears their pointers; sizes and name stay.
// 0, or -2 for a null record.
int32_t _ReleaseImgRecord(MemHandle memory, ImageRecord* record);
// The record's name, or null for a null record.
const char* QNV_GetModelName(EngineHandle engine, const ImageRecord* record);

// ---- Processing

// Applies the enabled features of faces first .. first + count - 1 of `faces` (all faces when
// null) in three phases, skin, makeup, reshaping, in place on `destination` after copying
// `source` into it. Merges `param` first when given. Sub-engine failures are logged and skipped.
// 0, -2 no destination, -102 size or format mismatch, -101 a format it cannot copy, -1509 a subset
// not starting at face 0 with a shared skin instance, or the progress callback's non-zero answer.
int32_t QNV_Process(EngineHandle engine, const Offscreen* source, const ParamBlock* param,
                    const FaceListEx* faces, const Offscreen* destination,
                    ProgressCallback progress, void* user);
// The image as the skin engine, the makeup engine and the utility family name it. Each returns
// `out`; an unknown format keeps width and height only (skin) or stays as it is.
SkinImage* _ConvertImgForSkin(SkinImage* out, const Offscreen* image);
Offscreen* _ConvertImgForMakeup(Offscreen* out, const Offscreen* image);
Offscreen* _ConvertImgForUtil(Offscreen* out, const Offscreen* image);
// Writes a key-point record into an outline record as 4, 16 or 95 points, or 0 for no points.
void _KeySheetToOutline(const KeyPointRecord* record, OutlineRecord* outline);
// Frees the record's one array and zeroes it; null is accepted.
void _ReleaseKeyPtsRecord(MemHandle memory, KeyPointRecord* record);
// Does nothing and returns 0.
int32_t _DetectOutline();

// ---- Intermediate results

// Hands a skin mask to one face (all faces: each gets the region around its centre). The mask's
// right and bottom are its width and height; the skin engine copies it. 0, -2, -201, -1509.
int32_t QNV_SetSkinMask(EngineHandle engine, int32_t face, const AreaMask* mask);
// The skin mask of one face, or of all faces combined. The data stay the skin engine's or the
// context's until the next detection, reset or release. 0, -2, -201, -1003, -1509.
int32_t QNV_GetSkinMask(EngineHandle engine, int32_t face, AreaMask* mask);
// The makeup engine's brow curves, lip mask and eye masks of one face, owned by its makeup
// instance. -2, or the makeup engine's result.
int32_t QNV_GetBrowCurve(EngineHandle engine, int32_t face, MakeupPoints* left,
                         MakeupPoints* right);
int32_t QNV_GetLipMask(EngineHandle engine, int32_t face, MakeupAreaMask* mask);
int32_t QNV_GetEyeMask(EngineHandle engine, int32_t face, MakeupAreaMask* left,
                       MakeupAreaMask* right);
// Copies faces, rolls, landmarks and the previous image from `source` into `destination`. 0, -2.
int32_t QNV_CopyInfo(EngineHandle destination, EngineHandle source);
// One face's landmarks, their count and its rectangle, each written when asked for; `points` needs
// room for 95. Nothing is written for a null context or a face outside 0..31.
void QNV_GetFeaturePoints(EngineHandle engine, int32_t face, Point* points, int32_t* count,
                          Rect* rect);
// Draws the outline of [left, right) x [top, bottom), 2 * half_thickness + 1 wide, clipped.
void _DrawRectInImage(const Offscreen* image, const Rect* rect, uint32_t colour,
                      int32_t half_thickness);
// Draws every face's landmarks (when half_thickness >= 0) and rectangle into the image.
void QNV_DrawFeaturePoints(EngineHandle engine, const Offscreen* image, int32_t half_thickness);
// Prepares the 95-point outline search for one face; gives the search window record (four words:
// x, y, width, height in the search image), or null. QNV_OutlineByKeySheet runs and frees it.
void* QNV_KeySheetToServer(EngineHandle engine, int32_t face);
// Runs the prepared search and writes the face's 95 points back in image coordinates; `shape`
// receives the initial 95-point shape. 0, -2, -1601, or the search's code.
int32_t QNV_OutlineByKeySheet(EngineHandle engine, Point* shape, OutlineEntry* outline);

}  // extern "C"
}  // namespace quarnel
