// Marks drawn into an interior image through its pixel setter, so they work on every layout that
// the setter writes; on a pair or block layout they also overwrite the shared chroma. Everything is
// clipped to the image, and nothing outside it is written.
#pragma once

#include "base/image/image.h"

namespace quarnel {

// Centre, semi-axes along the turned x and y axes, and the turn in whole degrees.
struct Ellipse {
  int32_t centre_x;
  int32_t centre_y;
  int32_t semi_axis_a;
  int32_t semi_axis_b;
  int32_t angle;
};

// The integrated engine's copy turns ellipses with the C library's cosine and sine, the makeup
// copy with its own tables, so their marks can differ by a pixel.
enum class Trigonometry : uint8_t { kLibrary, kTables };

void draw_ellipse(const Offscreen& image, const Ellipse& ellipse, uint32_t colour,
                  Trigonometry trigonometry);

extern "C" {

// Bands 2t + 1 wide centred on the first and last rows and columns inside the rectangle. They
// stay within the rectangle's span, so for t > 0 the outer corner squares stay unpainted.
void qnvDrawRectInImage(const Offscreen* image, const Rect* rect, uint32_t colour,
                        int32_t thickness);
// The pixels strictly closer than the radius: radius 1 paints the centre alone.
void qnvDrawPointInImage(const Offscreen* image, Point centre, uint32_t colour, int32_t radius);
// Runs of 2t + 1 across the major axis. kErrLineOutsideImage, drawing nothing, when an end point
// lies outside the image.
int32_t qnvDrawLineInImage(const Offscreen* image, Point start, Point end, uint32_t colour,
                           int32_t thickness);
// The ring where the normalised radius squared lies in [0.9, 1.1].
void qnvDrawEllipseInImage(const Offscreen* image, const Ellipse* ellipse, uint32_t colour);
// The bounds of the pixels of a BGR image that differ from the background (0x00BBGGRR). Of an image
// that is all background, {width, height, 1, height}; of another layout, {0, 0, 0, 0}.
Rect* qnvImgGetValidRect(Rect* rect, const Offscreen* image, uint32_t background);

decltype(qnvDrawRectInImage) qfmDrawRectInImage;
decltype(qnvDrawPointInImage) qfmDrawPointInImage;
decltype(qnvDrawLineInImage) qfmDrawLineInImage;
decltype(qnvDrawEllipseInImage) qfmDrawEllipseInImage;
decltype(qnvImgGetValidRect) qfmImgGetValidRect;

}  // extern "C"

inline constexpr int32_t kErrLineOutsideImage = -1202;

}  // namespace quarnel
