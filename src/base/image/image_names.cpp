// The makeup engine's names for the interior image calls.
#include "base/image/image.h"

namespace quarnel {

// The header declares this as decltype(qnvImgCreate), so a change to that signature must be
// repeated here. The C linkage also comes from that declaration.
int32_t qfmImgCreate(MemHandle memory, Offscreen* image, uint32_t format, int32_t width,
                     int32_t height) {
  return qnvImgCreate(memory, image, format, width, height);
}
// No state is kept under either name, so a record created through one prefix may be released
// through the other.
void qfmImgRelease(MemHandle memory, Offscreen* image) { qnvImgRelease(memory, image); }
int32_t qfmImgCpy(const Offscreen* source, const Offscreen* destination) {
  return qnvImgCpy(source, destination);
}
int32_t qfmImgCpyEx(const Offscreen* source, int32_t source_x, int32_t source_y,
                    const Offscreen* destination, int32_t destination_x, int32_t destination_y,
                    int32_t width, int32_t height) {
  // Source position, destination position and size are all int32_t, so a swapped pair would
  // compile without complaint; the order must follow the qnv call.
  return qnvImgCpyEx(source, source_x, source_y, destination, destination_x, destination_y, width,
                     height);
}
int32_t qfmImgSet(const Offscreen* image, int32_t value) { return qnvImgSet(image, value); }
int32_t qfmImgOffset(Offscreen* image, int32_t x, int32_t y) { return qnvImgOffset(image, x, y); }
uint32_t qfmImgGetPixel(const Offscreen* image, int32_t x, int32_t y) {
  return qnvImgGetPixel(image, x, y);
}
void qfmImgSetPixel(const Offscreen* image, int32_t x, int32_t y, uint32_t pixel) {
  qnvImgSetPixel(image, x, y, pixel);
}
int32_t qfmImgGetY(const Offscreen* image, int32_t x, int32_t y) { return qnvImgGetY(image, x, y); }
Rect* qfmImgRect(Rect* rect, int32_t width, int32_t height) {
  return qnvImgRect(rect, width, height);
}
// Hands back the same record pointer it was given, after moving the origin in place.
Offscreen* qfmImgOffset_YUYV(Offscreen* image, int32_t x, int32_t y) {
  return qnvImgOffset_YUYV(image, x, y);
}
uint32_t qfmImgGetPixel_YUYV(const Offscreen* image, int32_t x, int32_t y) {
  return qnvImgGetPixel_YUYV(image, x, y);
}
// The pixel word passes through unchanged, with Y in bits 16-23.
void qfmImgSetPixel_YUYV(const Offscreen* image, int32_t x, int32_t y, uint32_t pixel) {
  qnvImgSetPixel_YUYV(image, x, y, pixel);
}

}  // namespace quarnel
