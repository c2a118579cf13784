// The face skin mask made face by face by the skin extractor's matting, for an engine mode that
// asks for the extractor without the whole-image table. The extractor reads copies of the
// faces, so that nothing of the context is shared with it.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/image/formats.h"
#include "base/image/image.h"
#include "base/image/matting_formats.h"
#include "base/layout.h"
#include "skin/masks.h"

namespace quarnel {

// Returns 0 for a layout the extractor is not given, which face_mask_per_face turns into
// kErrUnsupportedFormat.
uint32_t skin_matting_code(uint32_t interior, bool whole_image) {
  const Layout layout = layout_of_skin(interior);
  // The whole-image extractor takes no three-plane frame.
  if (whole_image && describe(layout).plane_count == 3) return 0;
  // The empty lambda does no work; the call serves only to tell whether the layout is one of those
  // listed.
  const bool taken = with_layout<Layout::kYuyv, Layout::kNv16, Layout::kNv12, Layout::kNv21,
                                 Layout::kI422, Layout::kI420>(layout, []<Layout>() {});
  return taken ? matting_code(layout) : 0;
}

// Copies plane pointers, not pixels, so the result is usable only while the image's planes live.
Offscreen skin_matting_image(const SkinImage& image, uint32_t code) {
  Offscreen out{};
  out.format = code;
  out.width = image.width;
  out.height = image.height;
  // The packed format has a single plane; the other entries stay null from the initialiser.
  if (code == kMattingYuyv) {
    out.ppu8Plane[0] = image.plane[0];
    out.pi32Pitch[0] = image.pitch[0];
  } else {
    for (int i = 0; i < 4; ++i) {
      out.ppu8Plane[i] = image.plane[i];
      out.pi32Pitch[i] = image.pitch[i];
    }
  }
  return out;
}

namespace {

// Copies of the faces' rectangles, rolls and points in the extractor's face information.
struct FaceCopies {
  Buffer<Rect> rects;
  Buffer<int32_t> rolls;
  Buffer<OutlineEntry> outlines;
  Buffer<Point> points;
  SkinFaceInfo info{};

  // The info points into this struct's own buffers, so the struct must outlive the extractor call.
  // Arrays the caller does not pass keep their initial value in info, and a count of zero or less
  // copies nothing.
  int32_t make(MemHandle memory, const Rect* source_rects, int32_t count,
               const int32_t* source_rolls, const OutlineRecord* source_outlines) {
    info.count = count;
    if (count <= 0) return kOk;
    if (source_rects) {
      rects = Buffer<Rect>::allocate(memory, count);
      if (!rects) return kErrOutOfMemory;
      std::memcpy(rects.data(), source_rects, sizeof(Rect) * count);
      info.rects = rects.data();
    }
    if (source_rolls) {
      rolls = Buffer<int32_t>::allocate(memory, count);
      if (!rolls) return kErrOutOfMemory;
      std::memcpy(rolls.data(), source_rolls, sizeof(int32_t) * count);
      info.rolls = rolls.data();
    }
    if (!source_outlines) return kOk;
    // All outlines share one point buffer, with negative counts taken as 0. Counts 3, 0 and 5 need
    // 8 points: the first face starts at 0, the second gets null, the third starts at 3.
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) total += std::max(source_outlines[i].count, 0);
    outlines = Buffer<OutlineEntry>::allocate(memory, count);
    points = Buffer<Point>::allocate(memory, total);
    if (!outlines || !points) return kErrOutOfMemory;
    int64_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t n = std::max(source_outlines[i].count, 0);
      std::memcpy(points.data() + at, source_outlines[i].points, sizeof(Point) * n);
      outlines[i] = {n > 0 ? points.data() + at : nullptr, n};
      at += n;
    }
    info.outlines = outlines.data();
    return kOk;
  }
};

}  // namespace

int32_t face_mask_per_face(MemHandle memory, SkinExtractor* extractor, const SkinImage& source,
                           const Rect* rects, int32_t count, const int32_t* rolls,
                           const OutlineRecord* outlines, Mask& mask) {
  // The conversion works on a copy of the descriptor, as source is const.
  SkinImage image = source;
  if (const int32_t result = PL31ImgChunky2Plannar(&image)) return result;
  // Without faces, a caller's extractor is still called, with an image that has a size but no
  // planes. The mask and its valid rectangle are not passed on or set here.
  if (count <= 0 && extractor != nullptr) {
    Offscreen empty{};
    empty.width = image.width;
    empty.height = image.height;
    SkinFaceInfo none{};
    MattingMask nothing{};
    return QSE_Video_SkinExtract(extractor, &empty, &none, &nothing);
  }
  FaceCopies faces;
  if (const int32_t result = faces.make(memory, rects, count, rolls, outlines)) return result;
  const uint32_t code = skin_matting_code(image.format, false);
  if (code == 0) return kErrUnsupportedFormat;
  const Offscreen matting = skin_matting_image(image, code);
  // Wraps the caller's mask memory, so the extractor's result needs no copying back.
  MattingMask out = {mask.data, mask.pitch, mask.width, mask.height};
  int32_t result;
  if (extractor != nullptr) {
    result = QSE_Video_SkinExtract(extractor, &matting, &faces.info, &out);
  } else {
    // Without a caller's extractor, one is created for this call and released whether or not the
    // extraction succeeds.
    SkinExtractor* own = nullptr;
    if ((result = QSE_Create(memory, &own))) return result;
    result = QSE_Image_SkinExtract(own, &matting, &faces.info, &out);
    QSE_Release(own);
  }
  // On failure the previous valid rectangle stays.
  if (result == kOk) mask.valid = {0, 0, mask.width, mask.height};
  return result;
}

}  // namespace quarnel
