// The matting library's records and the calls of the skin extractor that work on them.
//
// A matting image is an Offscreen record that carries a matting format code (kMattingYuyv and
// the others of quarnel/skin_extract.h); only the packed formats are cleared when created. A
// matting mask is 8-bit with a pitch of (width + 3) & ~3. A plain image is one plane with a table
// of row pointers, 8 or 32 bits a sample. Every allocation goes through the memory handle given.
// Nothing here checks coordinates against an image unless it says so.
#pragma once

#include "base/buffer.h"
#include "quarnel/skin_extract.h"

namespace quarnel {

// A rectangle of a mask with its own samples.
struct MattingBlock {
  int32_t width;
  int32_t height;
  int32_t pitch;
  uint8_t* data;
  Rect rect;
};

struct PlainImage {
  int32_t width;
  int32_t height;
  int32_t step;  // Bytes a row: width * depth * channels / 8, rounded up to 4.
  int32_t size;  // height * step.
  int32_t channels;
  int32_t depth;  // Bits a sample.
  uint8_t* data;
  uint8_t** rows;
};

inline constexpr int32_t kMattingPitchAlign = 4;

constexpr int32_t matting_pitch(int32_t bytes) { return (bytes + 3) & ~3; }

// Records and arrays of records, aligned for their type: a pool aligns only to 4, and a record
// that holds a pointer needs 8 on 64-bit targets. Free them with free_records.
template <typename T>
T* allocate_records(MemHandle memory, int64_t count) {
  // NOLINTNEXTLINE(bugprone-sizeof-expression): records may be pointers.
  return static_cast<T*>(allocate_aligned(memory, count, sizeof(T), alignof(T)));
}

template <typename T>
void free_records(MemHandle memory, T*& records) {
  free_aligned(memory, records, alignof(T));
  records = nullptr;
}

extern "C" {

// Whether an image under a matting code can be right: every plane of its format there, and no pitch
// narrower than a row of its plane. An unknown code, or a side below 1, passes.
bool matting_image_fits(const Offscreen& image);

int32_t qfvideomskd_ImgCreate(MemHandle memory, Offscreen* image, uint32_t format, int32_t width,
                              int32_t height);
void qfvideomskd_ImgRelease(MemHandle memory, Offscreen* image);
// Both images have one geometry. 0, kSkinExtractNull, kSkinExtractUnsupportedFormat.
int32_t qfvideomskd_ImgCpy(const Offscreen* source, Offscreen* destination);

// Allocates and clears pitch x height bytes; a size of 0 keeps the data pointer.
int32_t qfvideomskd_MskCreate(MemHandle memory, MattingMask* mask, int32_t width, int32_t height);
void qfvideomskd_MskRelease(MemHandle memory, MattingMask* mask);
// Replaces the destination's samples with a copy of the source's.
int32_t qfvideomskd_MskCpy(MemHandle memory, const MattingMask* source, MattingMask* destination);

int32_t qfvideomskd_BlockCreate(MemHandle memory, MattingBlock* block, const Rect* rect);
void qfvideomskd_BlockRelease(MemHandle memory, MattingBlock* block);
// Copies between a block and one channel of an NV21 or NV12 image: channel 0 is luma, 1 and 2
// the first and second byte of each chroma pair. A non-zero direction reads the image.
int32_t qfvideomskd_UpdateBlock(Offscreen* image, MattingBlock* block, int32_t channel,
                                int32_t direction);

// Samples above the threshold become 255, the others 0.
int32_t qfvideomskd_Thres_Msk(MattingMask* mask, int32_t threshold);
// A view of an 8-bit plain image; returns out.
MattingMask* qfvideomskd_TranToMyMask(MattingMask* out, const PlainImage* image);
// Raises the destination to each non-zero source sample above it.
int32_t qfvideomskd_UnionMask(const MattingMask* source, MattingMask* destination);
// The count of samples equal to the value; 0 for null.
int32_t qfvideomskd_GetMskArear(const PlainImage* image, int32_t value);
// The bounds, inclusive, of the samples equal to the value; all zeros when there are none.
int32_t qfvideomskd_MskBound(const MattingMask* mask, int32_t value, Rect* bound);
// A copy of a in which every sample that is 255 in both a and b is 0. Null on failure.
PlainImage* qfvideomskd_MskAbstract(MemHandle memory, const PlainImage* a, const PlainImage* b);
int32_t qfvideomskd_RAWImg2QSE(const PlainImage* source, Offscreen* destination);
int32_t qfvideomskd_QSE2RAWImg(const Offscreen* source, PlainImage* destination);

// A cleared plain image, or null.
PlainImage* qfvideomskd_CreateImg(MemHandle memory, int32_t width, int32_t height, int32_t depth,
                                  int32_t channels);
// Frees the image and nulls the caller's pointer.
void qfvideomskd_ReleaseImg(MemHandle memory, PlainImage** image);
PlainImage* qfvideomskd_CopyImg(MemHandle memory, const PlainImage* source);
int32_t qfvideomskd_CopyImg2(MemHandle memory, PlainImage* destination, const PlainImage* source);
// Between 8-bit and 32-bit samples of images of one size.
void qfvideomskd_U1to_I32(const PlainImage* bytes, PlainImage* words);
void qfvideomskd_I32to_U1(const PlainImage* words, PlainImage* bytes);
// Writes 255 where the byte exceeds the threshold and leaves the other words.
void U1to_I32_Thres(const PlainImage* bytes, PlainImage* words, int32_t threshold);

// Face info: the destination gets arrays of its own, which qfvideomskd_FaceinfoRelease frees.
int32_t qfvideomskd_FaceinfoCpy(MemHandle memory, const SkinFaceInfo* source,
                                SkinFaceInfo* destination);
// Divides every coordinate by its axis's factor, as (v * (int)(1024 / factor)) >> 10.
int32_t qfvideomskd_FaceinfoResize(MemHandle memory, float factor_x, float factor_y,
                                   const SkinFaceInfo* source, SkinFaceInfo* destination);
// Clamps rectangles and points into the image and takes each roll from the eyes.
int32_t qfvideomskd_FaceinfoAdjust(SkinFaceInfo* faces, int32_t width, int32_t height);
void qfvideomskd_FaceinfoRelease(MemHandle memory, SkinFaceInfo* faces);
// Maps a rectangle from an image into a crop at (origin_x, origin_y) reduced by the scale.
int32_t qfvideomskd_TransformRect(const Rect* source, Rect* destination, int32_t width,
                                  int32_t height, int32_t origin_x, int32_t origin_y, float scale);

// Nearest-neighbour reduction into a destination already created at the target size.
int32_t qfvideomskd_ImgZoomOut_Simple(MemHandle memory, const Offscreen* source,
                                      Offscreen* destination);
// Reduction by whole steps.
int32_t qfvideomskd_ImgZoomOut_SimpleIntegr(MemHandle memory, const Offscreen* source,
                                            Offscreen* destination, int32_t step_x, int32_t step_y);
// Cuts the rectangle out of the source reduced by the factor, into a destination made here.
int32_t qfvideomskd_ImgLocZoom(MemHandle memory, const Offscreen* source, float factor,
                               const Rect* rect, Offscreen* destination);
// Converts between two images of one size: a copy, BGR from or to packed YUV and YUYV, or any
// of the semi-planar and planar codes to YUYV.
int32_t qfvideomskd_ImgTrans(const Offscreen* source, Offscreen* destination);
// Bilinear reduction of a BGR image.
int32_t qfvideomskd_ImgZoomOut(const Offscreen* source, Offscreen* destination);
// A new BGR image holding the rectangle of the source.
int32_t qfvideomskd_ImgLocRect(MemHandle memory, const Offscreen* source, const Rect* rect,
                               Offscreen* destination);
int32_t qfvideomskd_ZoomBGR_Simple(const Offscreen* source, Offscreen* destination);
int32_t qfvideomskd_ZoomYUYV_Simple(const Offscreen* source, Offscreen* destination);
// Every step-th pixel of every step-th row, into a BGR image made here.
int32_t qfvideomskd_ImgDownSapling(MemHandle memory, int32_t step, const Offscreen* source,
                                   Offscreen* destination);
int32_t qfvideomskd_BlockZoomOut_Simple(const MattingBlock* source, MattingBlock* destination);
// Bilinear resizes of plain images.
void qfvideomskd_Resize_grey(const PlainImage* source, PlainImage* destination);
void qfvideomskd_Resize_BGR(const PlainImage* source, PlainImage* destination);
void qfvideomskd_Resize_BGR2(const PlainImage* source, PlainImage* destination);

}  // extern "C"
}  // namespace quarnel
