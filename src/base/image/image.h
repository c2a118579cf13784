// The utility images: creation, copies, views and single pixels.
//
// Interior images (Offscreen with an interior code) answer to the prefixes qnv and qfm, which
// behave alike; SkinImage answers to PL31. Nothing here checks coordinates against the image. A
// pixel word is Y << 16 | U << 8 | V, or for three packed bytes the first, second and third in
// those places.
#pragma once

#include "base/image/formats.h"

namespace quarnel {

// The pixel accessors ignore a layout that they do not know: it reads as 0. Gray reads as Y << 16.
uint32_t get_pixel(const ImageView& image, int x, int y);
void set_pixel(const ImageView& image, int x, int y, uint32_t pixel);

// A pixel as the interior copies (qnv, qfm) read and write it: gray reads with neutral chroma, and
// RGB565 is neither read (0) nor written.
uint32_t get_interior_pixel(const ImageView& image, int x, int y);
void set_interior_pixel(const ImageView& image, int x, int y, uint32_t pixel);

// Copies the source's size, with the chroma of an odd last row or column left out. Gives
// kErrUnknown at the first null plane.
[[nodiscard]] int32_t copy_image(const ImageView& source, const ImageView& destination);

// The one buffer of a packed, gray or single-buffer image, `width` pixels wide.
inline ByteView single_buffer(const SkinImage& image) {
  return {image.plane[0], image.width, image.height, image.pitch[0]};
}

extern "C" {

// All planes lie in one block, with pitches that are multiples of 4. Only a record as Create left
// it may be released, never one that was offset.
int32_t qnvImgCreate(MemHandle memory, Offscreen* image, uint32_t format, int32_t width,
                     int32_t height);
void qnvImgRelease(MemHandle memory, Offscreen* image);
int32_t qnvImgCpy(const Offscreen* source, const Offscreen* destination);
int32_t qnvImgCpyEx(const Offscreen* source, int32_t source_x, int32_t source_y,
                    const Offscreen* destination, int32_t destination_x, int32_t destination_y,
                    int32_t width, int32_t height);
// Always answers kOk.
int32_t qnvImgSet(const Offscreen* image, int32_t value);
// Makes (x, y) the origin. The width and height stay.
int32_t qnvImgOffset(Offscreen* image, int32_t x, int32_t y);
// Gray reads with neutral chroma. RGB565 is neither read nor written.
uint32_t qnvImgGetPixel(const Offscreen* image, int32_t x, int32_t y);
void qnvImgSetPixel(const Offscreen* image, int32_t x, int32_t y, uint32_t pixel);
// 0 for the RGB layouts and Y8U4V4.
int32_t qnvImgGetY(const Offscreen* image, int32_t x, int32_t y);
Rect* qnvImgRect(Rect* rect, int32_t width, int32_t height);
// These three take the image for YUYV whatever its code.
Offscreen* qnvImgOffset_YUYV(Offscreen* image, int32_t x, int32_t y);
uint32_t qnvImgGetPixel_YUYV(const Offscreen* image, int32_t x, int32_t y);
void qnvImgSetPixel_YUYV(const Offscreen* image, int32_t x, int32_t y, uint32_t pixel);

decltype(qnvImgCreate) qfmImgCreate;
decltype(qnvImgRelease) qfmImgRelease;
decltype(qnvImgCpy) qfmImgCpy;
decltype(qnvImgCpyEx) qfmImgCpyEx;
decltype(qnvImgSet) qfmImgSet;
decltype(qnvImgOffset) qfmImgOffset;
decltype(qnvImgGetPixel) qfmImgGetPixel;
decltype(qnvImgSetPixel) qfmImgSetPixel;
decltype(qnvImgGetY) qfmImgGetY;
decltype(qnvImgRect) qfmImgRect;
decltype(qnvImgOffset_YUYV) qfmImgOffset_YUYV;
decltype(qnvImgGetPixel_YUYV) qfmImgGetPixel_YUYV;
decltype(qnvImgSetPixel_YUYV) qfmImgSetPixel_YUYV;

// Gives the single-buffer form. The other calls take either form.
int32_t PL31ImgCreate(MemHandle memory, SkinImage* image, uint32_t format, int32_t width,
                      int32_t height);
void PL31ImgRelease(MemHandle memory, SkinImage* image);
// Spreads the single buffer of a planar image into its planes. Any other image stays as it is.
// kErrUnsupportedFormat only for a planar code without a layout, so a caller whose image was
// accepted may drop the answer.
int32_t PL31ImgChunky2Plannar(SkinImage* image);
int32_t PL31ImgCpy(const SkinImage* source, const SkinImage* destination);
// Leaves a planar image spread. Always answers kOk.
int32_t PL31ImgOffset(SkinImage* image, int32_t x, int32_t y);
uint32_t PL31ImgGetPixel(const SkinImage* image, int32_t x, int32_t y);
void PL31ImgSetPixel(const SkinImage* image, int32_t x, int32_t y, uint32_t pixel);
// Bits 16-23 of the pixel word, whatever the colour space.
int32_t PL31ImgGetY(const SkinImage* image, int32_t x, int32_t y);

}  // extern "C"
}  // namespace quarnel
