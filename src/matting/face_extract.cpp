// The extractor's per-face mode for photos: each face is cropped down to the neck and up over the
// forehead, reduced so that the face is 45 to 65 pixels across, turned into Y0 U Y1 V, matted,
// and pasted into the mask with the larger value kept where faces overlap.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/image/matting_formats.h"
#include "base/maths/maths.h"
#include "base/numeric.h"
#include "matting/extractor.h"
#include "matting/face_matting.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

// Takes a photo's faces one at a time through cropping, reduction, matting and pasting, and
// gathers them in one mask. QSE_Image_SkinExtract checks its input, makes or clears the mask and
// passes an adjusted copy of the face record to extract_face, which calls the other entry points
// in turn. Three coordinate systems meet here: image pixels, reduced crop pixels (image less the
// crop's origin, over zoom) and mask pixels (image over image width / mask width). The mask has to
// be cleared before the first paste, because pasting only raises values.
constexpr float kPi = 3.1415927f;
constexpr int32_t kPhotoTolerance = 15;

// Margins of the axis-aligned crop, as fractions of the face's width and height.
struct Margins {
  double left, right, top, bottom;
};

// The margin of 1.0 lies on the chin side and 0.6 on the forehead side, so roll 90 means a chin
// towards larger x. An upright face from (200, 200) to (300, 300) gives a crop of 175 to 325
// across and 140 to 400 down, before clamping to the image.
Margins margins_for(int32_t roll) {
  if (roll <= 45 || roll >= 315) return {0.25, 0.25, 0.6, 1.0};
  if (roll >= 135 && roll <= 225) return {0.25, 0.25, 1.0, 0.6};
  if (roll >= 46 && roll <= 134) return {0.6, 1.0, 0.25, 0.25};
  return {1.0, 0.6, 0.25, 0.25};
}

// The one-face record of a face in crop coordinates, points clamped into the crop.
void map_face(const SkinFaceInfo& faces, int32_t i, const Rect& crop, float zoom, int32_t crop_w,
              int32_t crop_h, Point* points, SkinOneFace& face) {
  const Rect& r = faces.rects[i];
  const auto map = [&](int32_t v, int32_t origin) {
    return static_cast<int32_t>(static_cast<float>(v - origin) / zoom);
  };
  face = {};
  face.rect = {map(r.left, crop.left), map(r.top, crop.top), map(r.right, crop.left),
               map(r.bottom, crop.top)};
  face.roll = faces.rolls ? faces.rolls[i] : 0;
  // The null pointer and zero count left here make the matting work from the rectangle alone.
  if (!points) return;
  const OutlineEntry& outline = faces.outlines[i];
  face.point_count = outline.count;
  face.points = points;
  for (int32_t k = 0; k < outline.count; ++k) {
    const Point p = outline.points[k];
    // Points round to the nearest pixel, while the rectangle above truncates. The inner max keeps
    // the upper bound from dropping below 0, which std::clamp requires.
    points[k] = {std::clamp(static_cast<int32_t>(static_cast<float>(p.x - crop.left) / zoom + 0.5f),
                            0, std::max(crop_w - 1, 0)),
                 std::clamp(static_cast<int32_t>(static_cast<float>(p.y - crop.top) / zoom + 0.5f),
                            0, std::max(crop_h - 1, 0))};
  }
}

// Mattes one face of the photo into the mask. A crop of no pixels skips the face.
[[nodiscard]] int32_t extract_face(SkinExtractor& extractor, const Offscreen& image,
                                   const SkinFaceInfo& faces, int32_t i, MattingMask& mask) {
  const MemHandle memory = extractor.memory;
  const Rect& rect = faces.rects[i];
  const int32_t roll = faces.rolls ? faces.rolls[i] : 0;
  Buffer<Point> points;
  const bool has_points = faces.outlines && faces.outlines[i].points && faces.outlines[i].count > 0;
  if (has_points) {
    points = Buffer<Point>::allocate(memory, faces.outlines[i].count);
    if (!points) return kErrOutOfMemory;
  }
  const int32_t size = face_size_of(rect, roll);
  // An error, unlike the empty crop below: one face without extent ends the whole extraction.
  if (size < 1) return kSkinExtractNoExtent;
  Rect crop;
  QSE_GetCropRect(&rect, roll, image.width, image.height, kPhotoTolerance, &crop);
  if (crop.right <= crop.left || crop.bottom <= crop.top) return kOk;
  float zoom = 1;
  QSE_GetZoomScale(&crop, size, roll, static_cast<float>(image.width) / mask.width, &zoom);
  Offscreen cropped{};
  int32_t result = QSE_CropZoomImage(memory, &image, zoom, &crop, &cropped);
  if (result == kSkinExtractInvalid) return kOk;  // Reduced to nothing.
  if (result != kOk) return result;
  PlainOwner matte(memory, create_bytes(memory, cropped.width, cropped.height));
  if (!matte) result = kErrOutOfMemory;
  if (result == kOk) {
    SkinOneFace face;
    map_face(faces, i, crop, zoom, cropped.width, cropped.height,
             has_points ? points.data() : nullptr, face);
    // map_face does not clamp the rectangle. This brings it into the crop when the face has
    // points; without points it stays as mapped.
    QSE_AdjustFaceRect(&face, cropped.width, cropped.height);
    result = qfvideomskd_Facematting_Img(memory, &cropped, &face, matte.get(), 0);
  }
  if (result == kOk) {
    paste_matte(*matte.get(), crop, static_cast<float>(image.width) / mask.width, mask.data,
                mask.pitch, mask.width, mask.height);
  }
  // Also reached when the matte could not be allocated or the matting failed, so the crop is
  // released then too.
  qfvideomskd_ImgRelease(memory, &cropped);
  return result;
}

}  // namespace

int32_t face_size_of(const Rect& rect, int32_t roll) {
  const bool upright = roll <= 45 || (roll >= 135 && roll <= 225) || roll >= 315;
  return upright ? rect.right - rect.left : rect.bottom - rect.top;
}

void paste_matte(const PlainImage& matte, const Rect& source, float scale, uint8_t* mask,
                 int32_t pitch, int32_t width, int32_t height) {
  const Rect crop = {
      static_cast<int32_t>(source.left / scale), static_cast<int32_t>(source.top / scale),
      static_cast<int32_t>(source.right / scale), static_cast<int32_t>(source.bottom / scale)};
  const int32_t c0 = std::clamp(crop.left, 0, width - 1), c1 = std::clamp(crop.right, 0, width);
  const int32_t r0 = std::clamp(crop.top, 0, height - 1), r1 = std::clamp(crop.bottom, 0, height);
  if (r1 - r0 <= 0 || crop.right <= crop.left || matte.width < 1) return;
  const float per_pixel = static_cast<float>(crop.right - crop.left) / matte.width;
  // Rounded down. A crop 300 image pixels wide at scale 2 covers 150 mask columns; with a matte
  // 100 wide, per_pixel is 1.5 and the step 682, so the last column, 149, reads matte column 99.
  const int64_t step = static_cast<int64_t>(1024 / per_pixel);
  for (int32_t k = 0; r0 + k < r1; ++k) {
    const int64_t source_row = (k * step) >> 10;
    // The step comes from the widths alone, so rounding of the crop's sides can carry the rows
    // past the matte's end. Those mask rows keep their values.
    if (source_row >= matte.height) break;
    uint8_t* row = mask + static_cast<ptrdiff_t>(r0 + k) * pitch;
    const uint8_t* from = matte.rows[source_row];
    for (int32_t j = 0; c0 + j < c1; ++j) {
      const int64_t column = (j * step) >> 10;
      if (column >= matte.width) continue;
      row[c0 + j] = std::max(row[c0 + j], from[column]);
    }
  }
}

void made_mask_size(const SkinFaceInfo& faces, int32_t width, int32_t height, int32_t& mask_width,
                    int32_t& mask_height) {
  int32_t widest = 0;
  for (int32_t i = 0; i < faces.count; ++i) {
    widest = std::max(widest, faces.rects[i].right - faces.rects[i].left);
  }
  // A 1400 x 1000 image whose widest face is 140 across gets shrink 2 and a 700 x 500 mask.
  // Rectangle width counts even for sideways faces.
  const float shrink = std::max(1.0f, static_cast<float>(widest) / kFacesPerMaskWidth);
  mask_width = static_cast<int32_t>(static_cast<float>(width) / shrink);
  mask_height = static_cast<int32_t>(static_cast<float>(height) / shrink);
}

bool per_face_mask_fits(const MattingMask& mask, const Offscreen& image) {
  // The size tests come first because they guard the divisions. The ratios are whole-number
  // quotients: a 1000 x 700 image accepts a 400 x 300 mask, as both give 2.
  return mask.width >= 1 && mask.height >= 1 &&
         image.width / mask.width == image.height / mask.height && mask.pitch >= mask.width;
}

extern "C" {

int32_t QSE_GetCropRect(const Rect* face, int32_t roll, int32_t width, int32_t height,
                        int32_t tolerance, Rect* crop) {
  if (!crop || !face) return kSkinExtractInvalid;
  const int32_t w = face->right - face->left, h = face->bottom - face->top;
  Rect out = *face;
  bool axis_aligned = false;
  for (int32_t right_angle : {0, 90, 180, 270, 360}) {
    axis_aligned = axis_aligned || std::abs(roll - right_angle) < tolerance;
  }
  if (axis_aligned) {
    const Margins m = margins_for(roll);
    out.left -= static_cast<int32_t>(m.left * w);
    out.right += static_cast<int32_t>(m.right * w);
    out.top -= static_cast<int32_t>(m.top * h);
    out.bottom += static_cast<int32_t>(m.bottom * h);
  } else {
    const float theta = static_cast<float>(roll) * kPi / 180;
    float size;
    // This case and the next arise only with a tolerance of 0 or less; otherwise right angles took
    // the branch above.
    if (roll == 0 || roll == 180) {
      size = static_cast<float>(h);
    } else if (roll == 90 || roll == 270) {
      size = static_cast<float>(w);
    } else {
      // The size is the length of the line through the rectangle's centre along the roll. phi is
      // the angle from the vertical to a corner: a steeper roll leaves through the left and right
      // sides, any other through the top and bottom. A zero height takes the limit, a quarter
      // turn, instead of dividing.
      const float phi = h != 0 ? FATAN(static_cast<float>(w) / static_cast<float>(h)) : kPi / 2;
      const bool across =
          (phi < theta && theta < kPi - phi) || (phi + kPi < theta && theta < 2 * kPi - phi);
      const float sine = FSIN(theta), cosine = FCOS(theta);
      size = across ? static_cast<float>(w) / std::fabs(sine)
                    : static_cast<float>(h) / std::fabs(cosine);
    }
    // Grown along the roll: by a third of the size one way and by the whole size the other.
    const float sine = FSIN(theta), cosine = FCOS(theta);
    // For a 100 x 100 face at roll 30 the size is about 115, so the crop grows by about 19 left,
    // 58 right, 33 up and 100 down.
    const int32_t back_x = to_int(-size / 3 * sine), ahead_x = to_int(size * sine);
    const int32_t back_y = to_int(-size / 3 * cosine), ahead_y = to_int(size * cosine);
    out.left += std::min(back_x, ahead_x);
    out.right += std::max(back_x, ahead_x);
    out.top += std::min(ahead_y, back_y);
    out.bottom += std::max(ahead_y, back_y);
  }
  // A face wholly beyond an edge comes out with right <= left or bottom <= top and still returns
  // kOk; extract_face tests for that and skips it.
  out.left = std::max(out.left, 0);
  out.top = std::max(out.top, 0);
  out.right = std::min(out.right, width - 1);
  out.bottom = std::min(out.bottom, height - 1);
  *crop = out;
  return kOk;
}

int32_t QSE_GetZoomScale(const Rect* crop, int32_t face_size, int32_t roll, float minimum,
                         float* factor) {
  if (!crop || !factor) return kSkinExtractInvalid;
  int32_t w = crop->right - crop->left, h = crop->bottom - crop->top;
  if (roll >= 20 && roll <= 340) qfvideomskd_GetRolledSize(w, h, roll, &w, &h);
  const float a = static_cast<float>(face_size);
  // The largest of three lower limits wins: a face at most 65 across, a crop of at most 20000
  // pixels, and the caller's minimum. The a / 45 cap overrides them, and nothing is enlarged. A
  // 260-pixel face in a 390 x 676 crop with minimum 2 gives 4, 3.63 and 2, so the factor is 4; a
  // minimum of 8 would be capped at 5.78.
  const float area = FSQRT(static_cast<float>(w) * static_cast<float>(h) / 20000.0f);
  *factor = std::max(1.0f, std::min(a / 45, std::max({a / 65, area, minimum})));
  return kOk;
}

int32_t QSE_CropZoomImage(MemHandle memory, const Offscreen* image, float factor, const Rect* crop,
                          Offscreen* out) {
  if (!image || !crop || !out) return kSkinExtractNull;
  if (factor == 0 || !matting_image_fits(*image)) return kSkinExtractInvalid;
  const Layout layout = layout_of_matting(image->format);
  if (layout == Layout::kUnknown) return kOk;
  // A packed crop keeps its layout; a planar or semi-planar one becomes YUYV.
  if (describe(layout).plane_count == 1) {
    return qfvideomskd_ImgLocZoom(memory, image, factor, crop, out);
  }
  Offscreen work{};
  int32_t result = qfvideomskd_ImgLocZoom(memory, image, factor, crop, &work);
  // extract_face reads this code as a face to skip, not as a failure.
  if (result == kOk && (work.width < 1 || work.height < 1)) result = kSkinExtractInvalid;
  if (result == kOk) {
    result = qfvideomskd_ImgCreate(memory, out, kMattingYuyv, work.width, work.height);
  }
  if (result == kOk) result = qfvideomskd_ImgTrans(&work, out);
  qfvideomskd_ImgRelease(memory, &work);
  return result;
}

int32_t QSE_AdjustFaceRect(SkinOneFace* face, int32_t width, int32_t height) {
  if (!face) return kSkinExtractNull;
  if (!face->points) return kOk;
  if (face->point_count < 0) return kSkinExtractInvalid;
  const auto cx = [&](int32_t x) { return std::clamp(x, 0, std::max(width - 1, 0)); };
  const auto cy = [&](int32_t y) { return std::clamp(y, 0, std::max(height - 1, 0)); };
  face->rect = {cx(face->rect.left), cy(face->rect.top), cx(face->rect.right),
                cy(face->rect.bottom)};
  for (int32_t k = 0; k < face->point_count; ++k) {
    face->points[k] = {cx(face->points[k].x), cy(face->points[k].y)};
  }
  return kOk;
}

int32_t QSE_Image_SkinExtract(SkinExtractor* extractor, const Offscreen* image,
                              const SkinFaceInfo* faces, MattingMask* mask) {
  if (!extractor || !image || !faces || !mask || !faces->rects) return kSkinExtractNull;
  if (faces->count == 0) return kSkinExtractNoFaces;
  if (!is_extractor_format(image->format)) return kSkinExtractUnsupportedFormat;
  if (!matting_image_fits(*image)) return kSkinExtractInvalid;
  const MemHandle memory = extractor->memory;
  bool made = false;
  if (mask->data) {
    if (!per_face_mask_fits(*mask, *image)) return kSkinExtractMaskMismatch;
  } else {
    int32_t mask_width = 0, mask_height = 0;
    made_mask_size(*faces, image->width, image->height, mask_width, mask_height);
    if (const int32_t result = qfvideomskd_MskCreate(memory, mask, mask_width, mask_height)) {
      return result;
    }
    made = true;
  }
  // Releases only a mask made by this call. A caller's own mask stays allocated, cleared and
  // holding the faces pasted before the failure.
  const auto fail = [&](int32_t result) {
    if (made) qfvideomskd_MskRelease(memory, mask);
    return result;
  };
  if (faces->count < 0) return fail(kSkinExtractNoFaces);
  // An empty mask from the caller was refused above, so this is for a made one with a side that
  // shrank to 0.
  if (mask->width < 1 || mask->height < 1) return fail(kSkinExtractZeroScale);
  for (int32_t y = 0; y < mask->height; ++y) {
    std::memset(mask->data + static_cast<ptrdiff_t>(y) * mask->pitch, 0, mask->width);
  }
  SkinFaceInfo copy{};
  int32_t result = qfvideomskd_FaceinfoCpy(memory, faces, &copy);
  if (result != kOk) return fail(result);
  // Works on the copy, which extract_face then reads in place of the caller's record.
  qfvideomskd_FaceinfoAdjust(&copy, image->width, image->height);
  for (int32_t i = 0; i < copy.count && result == kOk; ++i) {
    result = extract_face(*extractor, *image, copy, i, *mask);
  }
  qfvideomskd_FaceinfoRelease(memory, &copy);
  if (result != kOk) return fail(result);
  // Recorded only on success, since fail has already released the buffer on the other paths.
  if (made) record_owned(*extractor, mask->data);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
