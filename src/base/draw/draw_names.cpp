// The makeup engine's names for the drawing calls. Its ellipse turns through its own tables.
#include "base/draw/draw.h"

namespace quarnel {

void qfmDrawRectInImage(const Offscreen* image, const Rect* rect, uint32_t colour,
                        int32_t thickness) {
  qnvDrawRectInImage(image, rect, colour, thickness);
}
void qfmDrawPointInImage(const Offscreen* image, Point centre, uint32_t colour, int32_t radius) {
  qnvDrawPointInImage(image, centre, colour, radius);
}
int32_t qfmDrawLineInImage(const Offscreen* image, Point start, Point end, uint32_t colour,
                           int32_t thickness) {
  // The status passes through unchanged, so a refused line is reported the same way under both
  // names.
  return qnvDrawLineInImage(image, start, end, colour, thickness);
}
void qfmDrawEllipseInImage(const Offscreen* image, const Ellipse* ellipse, uint32_t colour) {
  // Goes straight to the shared routine, because qnvDrawEllipseInImage always picks the library's
  // cosine and sine.
  draw_ellipse(*image, *ellipse, colour, Trigonometry::kTables);
}
Rect* qfmImgGetValidRect(Rect* rect, const Offscreen* image, uint32_t background) {
  // The pointer returned is the caller's own rect.
  return qnvImgGetValidRect(rect, image, background);
}

}  // namespace quarnel
