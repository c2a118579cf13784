// Eye shadow in up to four layers, then sparkle and glitter, on both eyes.
//
// Each template is placed on an eye by its two corners and the apex over them (the midpoint of
// the corners moved perpendicular by half their distance), a similarity; the shadow's lower part
// follows the eye's bottom point instead. The eye itself is cut out of every mask. Shadow is laid
// on by shade, sparkle and glitter by add (white), which only packed Y0 U Y1 V serves.
#include <cstring>

#include "base/buffer.h"
#include "base/image/formats.h"
#include "base/resize/resize.h"
#include "makeup/job_pools.h"

namespace quarnel {
namespace {

// The order of the corners picks the side. From (10,20) to (30,20) the result is (20,10), above
// the line when y runs down; with the corners exchanged it is (20,30), below it. Template and face
// must therefore list their corners in the same direction. The sums are made in 64 bits, so large
// coordinates do not overflow.
Point apex(Point a, Point b) {
  return {static_cast<int32_t>((int64_t{b.y} - a.y) / 2 + (int64_t{a.x} + b.x) / 2),
          static_cast<int32_t>((int64_t{a.x} - b.x) / 2 + (int64_t{a.y} + b.y) / 2)};
}

// Everything one eye's job needs. The pointers and the view are borrowed, so what they refer to
// must outlive the job.
struct ShadowJob {
  // Both the warps and the finished mask of this job are allocated from here and given back here.
  MemHandle pool;
  const Offscreen* image;
  AreaMask view;
  const Point* templ_points;  // Four: corner, apex, corner, bottom.
  const Point* eye_points;    // The same on the face.
  const AreaMask* eye;
  int32_t weight;
  uint32_t colour;
  // Written by the job itself, because the job function returns nothing.
  int32_t result;
};

// Subtracts the eye's mask pixel by pixel, stopping at 0. A mask value of 200 becomes 0 under an
// eye value of 255 and 140 under 60, so a soft eye edge gives a soft cut. The mask outside the
// overlap is unchanged, and without an eye nothing is cut.
void cut_eye(const AreaMask& mask, const AreaMask* eye) {
  if (!eye || !eye->data || !mask.data) return;
  const Rect overlap = intersect(mask.rect, eye->rect);
  for (int32_t y = overlap.top; y < overlap.bottom; ++y) {
    uint8_t* out = mask.data + static_cast<ptrdiff_t>(y - mask.rect.top) * mask.pitch +
                   (overlap.left - mask.rect.left);
    const uint8_t* cut = eye->data + static_cast<ptrdiff_t>(y - eye->rect.top) * eye->pitch +
                         (overlap.left - eye->rect.left);
    for (int32_t x = 0; x < overlap.width(); ++x)
      out[x] = static_cast<uint8_t>(std::max(out[x] - cut[x], 0));
  }
}

// Accepts planar gray with planes_at_least to 4 planes, each present and with a pitch no smaller
// than the width. The pixel loops below index the planes directly and rely on this check having
// passed.
bool gray_template(const MakeupModel& model, int planes_at_least) {
  const Offscreen& image = model.image;
  const int planes = format_planes(image.format);
  if (colour_space(image.format) != kSpaceGray || !is_planar(image.format) ||
      planes < planes_at_least || planes > 4 || image.width <= 0 || image.height <= 0) {
    return false;
  }
  for (int plane = 0; plane < planes; ++plane) {
    if (!image.ppu8Plane[plane] || image.pi32Pitch[plane] < image.width) return false;
  }
  return true;
}

// A copy of a plane, or its mirror, with rows of the width rounded up to 4.
[[nodiscard]] int32_t copy_plane_of(MemHandle memory, const uint8_t* plane, int32_t pitch,
                                    int32_t w, int32_t h, bool mirror, MakeupMask& out) {
  // On success the pixels belong to the caller, which releases them through its own scope guard.
  // The template itself is never modified, so one drawing can serve both eyes.
  if (qfmMaskCreate(memory, &out, w, h) != kOk) return kErrOutOfMemory;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = out.data + static_cast<ptrdiff_t>(y) * out.pitch;
    std::memcpy(row, plane + static_cast<ptrdiff_t>(y) * pitch, static_cast<size_t>(w));
    if (mirror) std::reverse(row, row + w);
  }
  return kOk;
}

// One texture (sparkle or glitter) placed by two corners on one eye, cut by the eye and added.
int32_t texture_side(MemHandle memory, const Offscreen* image, const AreaMask& texture,
                     const Point* corners, Point face_first, Point face_second, const AreaMask* eye,
                     int32_t weight) {
  // Each triangle gets its apex from its own two corners, so the three-point warp can only turn,
  // scale and move the texture, not skew it.
  const Point templ[3] = {corners[0], apex(corners[0], corners[1]), corners[1]};
  const Point face[3] = {face_first, apex(face_first, face_second), face_second};
  AreaMask mask{};
  const int32_t result =
      qfmCreateMaskByThreePts(memory, &texture, templ, face, &mask, kWarpAffine, 0);
  // A good result without mask data means there is nothing to paint, and it is not treated as an
  // error.
  if (result == kOk && mask.data) {
    cut_eye(mask, eye);
    qfmImgColorByMask(image, &mask, 0xFFFFFF, weight, kBlendAdd);
  }
  qfmAreaMaskRelease(memory, &mask);
  return result;
}

}  // namespace

extern "C" {

// The points run corner, apex, corner, bottom in both arrays. The mask builder and the pool sizing
// both use this function, so they agree on the rectangle. A null argument leaves *out unchanged.
Rect* qfmEyeShadowSideRect(Rect* out, const Point* t, const Point* e, const Rect* templ_rect) {
  if (!out || !t || !e || !templ_rect) return out;
  const Point upper_t[3] = {t[0], t[1], t[2]}, upper_e[3] = {e[0], e[1], e[2]};
  const Point lower_t[3] = {t[0], t[3], t[2]}, lower_e[3] = {e[0], e[3], e[2]};
  *out = unite(qfmDeformRectByThreePts(*templ_rect, upper_t, upper_e),
               qfmDeformRectByThreePts(*templ_rect, lower_t, lower_e));
  return out;
}

// Warps the template twice into one rectangle and takes the pixels below the corner line from the
// second warp. The caller owns *out on success and should pass it in cleared, because an empty
// rectangle returns kOk without touching it.
int32_t qfmCreateEyeShadowSideMask(MemHandle memory, const Point* t, const AreaMask* templ,
                                   const Point* e, AreaMask* out) {
  if (!t || !templ || !e || !out) return kErrInvalidParam;
  Rect r{};
  qfmEyeShadowSideRect(&r, t, e, &templ->rect);
  if (r.empty()) return kOk;
  // The limit is half the int32_t range because two masks of this size are made, the result and
  // the lower warp.
  if (round_up<int64_t>(int64_t{r.right} - r.left, 4) * (int64_t{r.bottom} - r.top) >
      std::numeric_limits<int32_t>::max() / 2) {
    return kErrOutOfMemory;
  }
  AreaMask lower{};
  if (qfmAreaMaskCreate(memory, out, &r) != kOk) {
    *out = {};
    return kErrOutOfMemory;
  }
  if (qfmAreaMaskCreate(memory, &lower, &r) != kOk) {
    qfmAreaMaskRelease(memory, out);
    return kErrOutOfMemory;
  }
  qfmAreaMaskSet(out, 0);
  qfmAreaMaskSet(&lower, 0);
  const Point upper_t[3] = {t[0], t[1], t[2]}, upper_e[3] = {e[0], e[1], e[2]};
  const Point lower_t[3] = {t[0], t[3], t[2]}, lower_e[3] = {e[0], e[3], e[2]};
  int32_t warped =
      qfmDeformMaskByThreePts(memory, templ, upper_t, upper_e, out, nullptr, kWarpAffine);
  if (warped == kOk) {
    warped = qfmDeformMaskByThreePts(memory, templ, lower_t, lower_e, &lower, nullptr, kWarpAffine);
  }
  // The upper warp was written straight into *out, so a failure of either warp has to release that
  // one as well.
  if (warped != kOk) {
    qfmAreaMaskRelease(memory, &lower);
    qfmAreaMaskRelease(memory, out);
    return warped;
  }
  const Point chord = e[0] - e[2];
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      const Point d = Point{x, y} - e[0];
      // Negative means below the line when e[0] is left of e[2]. For corners (10,20) and (30,20)
      // the chord is (-20,0); pixel (20,25) gives -20 * 5 = -100 and is taken from the lower warp,
      // while (20,15) gives +100 and stays. Pixels on the line stay as well.
      if (int64_t{chord.x} * d.y - int64_t{chord.y} * d.x < 0) {
        // One offset serves both masks, since they were created from the same rectangle and share
        // a pitch.
        const ptrdiff_t offset = static_cast<ptrdiff_t>(y - r.top) * out->pitch + (x - r.left);
        out->data[offset] = lower.data[offset];
      }
    }
  }
  qfmAreaMaskRelease(memory, &lower);
  return kOk;
}

// The entry point for one eye: it builds the side mask, cuts the eye out and shades the image. The
// mask is released on failure too, and an empty mask counts as success.
void qfmEyeShadow_Job(void* argument) {
  auto& job = *static_cast<ShadowJob*>(argument);
  AreaMask mask{};
  job.result =
      qfmCreateEyeShadowSideMask(job.pool, job.templ_points, &job.view, job.eye_points, &mask);
  if (job.result == kOk && mask.data) {
    cut_eye(mask, job.eye);
    qfmImgColorByMask(job.image, &mask, job.colour, job.weight, kBlendShade);
  }
  qfmAreaMaskRelease(job.pool, &mask);
}

int32_t qfmEyeShadow_Parallel(MemHandle memory, void* thread, const Offscreen* image,
                              const AreaMask* left_eye, const AreaMask* right_eye,
                              const Point* left, const Point* right, const MakeupModel* templ,
                              uint32_t colour, int32_t intensity) {
  if (!image || !left || !right) return kErrInvalidParam;
  // This test precedes the template checks, so a layer that is switched off needs no template.
  if (intensity < 1) return kOk;
  if (!templ || templ->image.format == 0) return kMakeupNoTemplate;
  if (templ->count != 4 || !templ->points) return kMakeupBadPointCount;
  if (templ->image.format != kInteriorGray || !gray_template(*templ, 1))
    return kMakeupTemplateFormat;
  const int32_t w = templ->image.width, h = templ->image.height;
  MakeupMask copies[2] = {};
  const ScopeExit release([&] {
    for (MakeupMask& copy : copies) qfmMaskRelease(memory, &copy);
  });
  // Both copies, the second one mirrored, are made before any job starts, so the jobs have only to
  // read them.
  for (int side = 0; side < 2; ++side) {
    if (copy_plane_of(memory, templ->image.ppu8Plane[0], templ->image.pi32Pitch[0], w, h, side == 1,
                      copies[side]) != kOk) {
      return kErrOutOfMemory;
    }
  }
  const Point* t = templ->points;
  const Point top = apex(t[0], t[2]);
  // Mirroring exchanges the corners, so the right eye's list begins with t[2] and still runs in
  // the same direction across the picture. The apex is worked out once and mirrored with the rest,
  // which keeps it on the same side of the corners.
  const Point templ_points[2][4] = {{t[0], top, t[2], t[3]},
                                    {mirrored_point(t[2], w), mirrored_point(top, w),
                                     mirrored_point(t[0], w), mirrored_point(t[3], w)}};
  // The eye's own top point, index 1, is not used for shadow; the apex takes its place. The bottom
  // point is used as given.
  const Point eye_points[2][4] = {{left[0], apex(left[0], left[2]), left[2], left[3]},
                                  {right[0], apex(right[0], right[2]), right[2], right[3]}};
  const AreaMask* eyes[2] = {left_eye, right_eye};
  const Rect whole = {0, 0, w, h};
  int64_t largest = 0;
  for (int side = 0; side < 2; ++side) {
    Rect r{};
    qfmEyeShadowSideRect(&r, templ_points[side], eye_points[side], &whole);
    // Each side is raised to at least 0 before the product, as two negative sides would otherwise
    // multiply to a positive size.
    largest = std::max<int64_t>(
        largest, std::max<int64_t>(0, int64_t{r.bottom} - r.top) *
                     round_up<int64_t>(std::max<int64_t>(0, int64_t{r.right} - r.left), 4));
  }
  JobPools pools;
  // The factor 2 covers the two masks of a side. For a 200 by 100 template and a largest rectangle
  // of 101 by 50, rows count as 104 bytes, so the request is 65536 + 2 * (20000 + 5200) = 115936.
  if (const int32_t result = pools.create(memory, 65536 + 2 * (int64_t{w} * h + largest))) {
    return result;
  }
  ShadowJob jobs[2];
  // The product comes before the division, as 85 / 100 alone is 0 in integers.
  const int32_t weight = linear_weight(intensity, kFullStrength * 85 / 100);
  for (int side = 0; side < 2; ++side) {
    // The jobs point into arrays local to this function, so they must have finished by the time it
    // returns.
    jobs[side] = {pools[side],
                  image,
                  {copies[side].data, copies[side].pitch, whole},
                  templ_points[side],
                  eye_points[side],
                  eyes[side],
                  weight,
                  colour,
                  kOk};
  }
  return run_side_jobs(thread, qfmEyeShadow_Job, jobs);
}

// Paints the template's planes one after another, each with its own colour and intensity, so later
// layers shade what earlier ones left. Both arrays need an entry for each layer. An error stops
// the loop, and the layers already painted remain.
int32_t qfmEyeShadow_ByChannel(MemHandle memory, void* thread, const Offscreen* image,
                               const AreaMask* left_eye, const AreaMask* right_eye,
                               const Point* left, const Point* right, const MakeupModel* templ,
                               const uint32_t* colours, const int32_t* intensities) {
  if (!templ || !colours || !intensities) return kErrInvalidParam;
  for (int plane = 0; plane < layer_count(*templ); ++plane) {
    const MakeupModel layer = plane_layer(*templ, plane);
    if (const int32_t result =
            qfmEyeShadow_Parallel(memory, thread, image, left_eye, right_eye, left, right, &layer,
                                  colours[plane], intensities[plane])) {
      return result;
    }
  }
  return kOk;
}

int32_t qfmEyeSparkleSide(MemHandle memory, const Offscreen* image, const AreaMask* texture,
                          const Point* corners, Point first, Point second, const AreaMask* eye) {
  if (!image || !texture || !corners) return kErrInvalidParam;
  // The weight is fixed because the intensities of the layers are already part of the texture that
  // qfmEyeSparkle builds.
  return texture_side(memory, image, *texture, corners, first, second, eye, 128);
}

int32_t qfmEyeGlitterSide(MemHandle memory, const Offscreen* image, const AreaMask* texture,
                          const Point* corners, Point first, Point second, const AreaMask* eye,
                          int32_t weight) {
  if (!image || !texture || !corners) return kErrInvalidParam;
  return texture_side(memory, image, *texture, corners, first, second, eye, weight);
}

// Combines the sparkle template with the shadow's planes into one texture, then adds it to the
// left eye and, mirrored, to the right. The intensities array must hold four entries.
int32_t qfmEyeSparkle(MemHandle memory, const Offscreen* image, const AreaMask* left_eye,
                      const AreaMask* right_eye, const Point* left, const Point* right,
                      const MakeupModel* shadow, const MakeupModel* sparkle,
                      const int32_t* intensities) {
  if (!image || !left || !right || !shadow || !sparkle || !intensities) return kErrInvalidParam;
  if (std::all_of(intensities, intensities + 4, [](int32_t e) { return e < 1; })) return kOk;
  if (shadow->count != 4 || !shadow->points) return kMakeupBadPointCount;
  if (sparkle->image.format != kInteriorGray || !gray_template(*sparkle, 1))
    return kMakeupTemplateFormat;
  if (!gray_template(*shadow, 1)) return kErrUnsupportedFormat;
  const int32_t w = shadow->image.width, h = shadow->image.height;
  // The two templates are combined pixel by pixel at the same position, so their sizes must match.
  // QFM_EyeShadow resizes the sparkle template beforehand for this reason.
  if (sparkle->image.width != w || sparkle->image.height != h) return kErrSizeMismatch;
  MakeupMask mask{};
  const ScopeExit release([&] { qfmMaskRelease(memory, &mask); });
  if (copy_plane_of(memory, sparkle->image.ppu8Plane[0], sparkle->image.pi32Pitch[0], w, h, false,
                    mask) != kOk) {
    return kErrOutOfMemory;
  }
  const int planes = std::min(format_planes(shadow->image.format), kMakeupMaxColours);
  int64_t weights[4];
  for (int l = 0; l < 4; ++l) weights[l] = linear_weight(intensities[l], kFullStrength * 70 / 100);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = mask.data + static_cast<ptrdiff_t>(y) * mask.pitch;
    for (int32_t x = 0; x < w; ++x) {
      const int64_t p = row[x];
      // Sparkle values above 128 give no light at all; the darker ones go through the sum below.
      if (p > 128) {
        row[x] = 0;
        continue;
      }
      int64_t sum = 0;
      for (int l = 0; l < planes; ++l) {
        const int64_t u =
            shadow->image.ppu8Plane[l][static_cast<ptrdiff_t>(y) * shadow->image.pi32Pitch[l] + x];
        // A layer adds light in proportion to its own value and its distance from the sparkle
        // value. With u = 200, p = 50 and a weight of 128, 200 * 150 / 255 is 117, times 128 is
        // 14976, and the shift by 8 leaves 58. Where the shadow is 0 the layer adds nothing.
        sum += (u * std::llabs(u - p) / 255) * weights[l];
      }
      row[x] = static_cast<uint8_t>(std::min<int64_t>(sum >> 8, 255));
    }
  }
  const Point* t = shadow->points;
  const Point left_corners[2] = {t[0], t[2]};
  const AreaMask view = {mask.data, mask.pitch, {0, 0, w, h}};
  if (const int32_t result =
          qfmEyeSparkleSide(memory, image, &view, left_corners, left[0], left[2], left_eye)) {
    return result;
  }
  // The same buffer is turned round for the right eye, so the left one must be painted first. The
  // view points at this buffer and sees the change.
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = mask.data + static_cast<ptrdiff_t>(y) * mask.pitch;
    std::reverse(row, row + w);
  }
  // Both the mirrored corners and the face corners are now listed from the opposite end. The two
  // apexes thus change sides together, and the texture is placed without being flipped.
  const Point right_corners[2] = {mirrored_point(t[0], w), mirrored_point(t[2], w)};
  return qfmEyeSparkleSide(memory, image, &view, right_corners, right[2], right[0], right_eye);
}

// Each output pixel is the largest value among the template's planes. The output may be larger
// than the template; the part beyond it is left as it was.
int32_t qfmMixEyeGlitterByMultiMask(const Offscreen* templ, const Offscreen* out) {
  if (!templ || !out) return kErrInvalidParam;
  // This wrapper without points exists just to pass the image through the template check.
  const MakeupModel model{*templ, nullptr, 0};
  if (!gray_template(model, 1) || !out->ppu8Plane[0] || out->width < templ->width ||
      out->height < templ->height) {
    return kErrUnsupportedFormat;
  }
  const int planes = format_planes(templ->format);
  for (int32_t y = 0; y < templ->height; ++y) {
    uint8_t* row = out->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * out->pi32Pitch[0];
    for (int32_t x = 0; x < templ->width; ++x) {
      uint8_t value = 0;
      for (int l = 0; l < planes; ++l) {
        value = std::max(value,
                         templ->ppu8Plane[l][static_cast<ptrdiff_t>(y) * templ->pi32Pitch[l] + x]);
      }
      row[x] = value;
    }
  }
  return kOk;
}

int32_t qfmEyeGlitter(MemHandle memory, const Offscreen* image, const AreaMask* left_eye,
                      const AreaMask* right_eye, const Point* left, const Point* right,
                      const MakeupModel* glitter, int32_t intensity) {
  if (!image || !left || !right || !glitter) return kErrInvalidParam;
  if (intensity < 1) return kOk;
  // Glitter needs the two corners alone, as its apex is derived from them and it has no separate
  // lower half.
  if (glitter->count != 2 || !glitter->points) return kMakeupBadPointCount;
  if (!gray_template(*glitter, 1)) return kErrUnsupportedFormat;
  const int32_t w = glitter->image.width, h = glitter->image.height;
  Offscreen plane{};
  const ScopeExit release([&] { qfmImgRelease(memory, &plane); });
  if (qfmImgCreate(memory, &plane, kInteriorGray, w, h) != kOk) return kErrOutOfMemory;
  // The planes are merged into one, so a single intensity governs the whole glitter.
  if (const int32_t result = qfmMixEyeGlitterByMultiMask(&glitter->image, &plane)) return result;
  const int32_t weight = linear_weight(intensity, kFullStrength * 70 / 100);
  const AreaMask view = {plane.ppu8Plane[0], plane.pi32Pitch[0], {0, 0, w, h}};
  const Point corners[2] = {glitter->points[0], glitter->points[1]};
  if (const int32_t result =
          qfmEyeGlitterSide(memory, image, &view, corners, left[0], left[2], left_eye, weight)) {
    return result;
  }
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = plane.ppu8Plane[0] + static_cast<ptrdiff_t>(y) * plane.pi32Pitch[0];
    std::reverse(row, row + w);
  }
  // As with sparkle, the mirrored corners pair with right[2] and right[0] in that order, so each
  // keeps its own end of the eye.
  const Point mirrored[2] = {mirrored_point(corners[0], w), mirrored_point(corners[1], w)};
  return qfmEyeGlitterSide(memory, image, &view, mirrored, right[2], right[0], right_eye, weight);
}

// Loads nothing: it checks that a given model has an image format. No model at all is accepted.
int32_t qfmDefaultModelLoad(MemHandle, const MakeupModel* model) {
  if (!model) return kOk;
  return model->image.format != 0 ? kOk : kMakeupNoTemplate;
}

// Frees the points and the image, so the model must own both. Clearing the record afterwards
// leaves no old pointer to be freed a second time.
void qfmDefaultModelRelease(MemHandle memory, MakeupModel* model) {
  if (!model) return;
  if (model->points) MMemFree(memory, model->points);
  qfmImgRelease(memory, &model->image);
  *model = {};
}

// Shades one eye on the calling thread, with the sparkle merged into the template first. Arguments
// are not checked here, so the caller must have validated the template. For a mirrored side, t
// must already hold mirrored points.
int32_t qfmEyeShadowSide(MemHandle memory, const Offscreen* image, const AreaMask* eye,
                         const Point* eye_points, const MakeupModel* templ, const Point* t,
                         const uint8_t* sparkle, int32_t sparkle_intensity, uint32_t colour,
                         int32_t intensity, bool mirror) {
  const int32_t w = templ->image.width, h = templ->image.height;
  MakeupMask copy{};
  const ScopeExit release([&] { qfmMaskRelease(memory, &copy); });
  if (copy_plane_of(memory, templ->image.ppu8Plane[0], templ->image.pi32Pitch[0], w, h, false,
                    copy) != kOk) {
    return kErrOutOfMemory;
  }
  if (sparkle_intensity != 0 && sparkle) {
    // An intensity of 100 becomes 256.
    const int64_t s = int64_t{sparkle_intensity} * 256 / 100;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint8_t& v = copy.data[static_cast<ptrdiff_t>(y) * copy.pitch + x];
        const int64_t a = sparkle[static_cast<ptrdiff_t>(y) * w + x];
        // Only pixels at least as bright as the sparkle value are raised. With s = 256, a = 100
        // and v = 150 the gain is 256 * 100 * 50 / 32768 = 39, giving 189; larger results are held
        // at 255. The sparkle rows are packed at exactly w bytes.
        if (v >= a) v = clamp_u8(v + s * a * (v - a) / 32768);
      }
    }
  }
  // The mirroring has to follow the merge, because the sparkle array is laid out like the
  // unmirrored template.
  if (mirror) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = copy.data + static_cast<ptrdiff_t>(y) * copy.pitch;
      std::reverse(row, row + w);
    }
  }
  const AreaMask view = {copy.data, copy.pitch, {0, 0, w, h}};
  const Point e[4] = {eye_points[0], apex(eye_points[0], eye_points[2]), eye_points[2],
                      eye_points[3]};
  AreaMask mask{};
  const int32_t result = qfmCreateEyeShadowSideMask(memory, t, &view, e, &mask);
  if (result == kOk && mask.data) {
    cut_eye(mask, eye);
    qfmImgColorByMask(image, &mask, colour, linear_weight(intensity, kFullStrength * 85 / 100),
                      kBlendShade);
  }
  qfmAreaMaskRelease(memory, &mask);
  return result;
}

// The single-layer form without threads: left eye, then right. An error on the left returns before
// the right is touched, with nothing undone.
int32_t qfmEyeShadow(MemHandle memory, const Offscreen* image, const AreaMask* left_eye,
                     const AreaMask* right_eye, const Point* left, const Point* right,
                     const MakeupModel* templ, const uint8_t* sparkle, int32_t sparkle_intensity,
                     uint32_t colour, int32_t intensity) {
  if (!image || !left || !right || !templ) return kErrInvalidParam;
  if (intensity < 1) return kOk;
  if (templ->count != 4 || !templ->points) return kMakeupBadPointCount;
  if (templ->image.format != kInteriorGray || !gray_template(*templ, 1))
    return kMakeupTemplateFormat;
  const int32_t w = templ->image.width;
  const Point* t = templ->points;
  const Point top = apex(t[0], t[2]);
  const Point left_t[4] = {t[0], top, t[2], t[3]};
  const Point right_t[4] = {mirrored_point(t[2], w), mirrored_point(top, w),
                            mirrored_point(t[0], w), mirrored_point(t[3], w)};
  if (const int32_t result = qfmEyeShadowSide(memory, image, left_eye, left, templ, left_t, sparkle,
                                              sparkle_intensity, colour, intensity, false)) {
    return result;
  }
  return qfmEyeShadowSide(memory, image, right_eye, right, templ, right_t, sparkle,
                          sparkle_intensity, colour, intensity, true);
}

// Runs the whole effect from the engine's settings: it completes the shadow's points, gets the eye
// masks, fits the sparkle template to the shadow's size, then paints shadow, sparkle and glitter
// in that order. The first error ends it, and whatever was painted before stays in the image.
int32_t QFM_EyeShadow(MakeupEngine* engine, const Offscreen* image) {
  if (!engine || !image) return kErrInvalidParam;
  if (!engine->bEyePts) return kMakeupNoPoints;
  const auto below_one = [](int32_t e) { return e < 1; };
  // With every effect off this returns before masks or templates are looked at, so those may be
  // absent.
  if (std::all_of(engine->shadowIntensity, engine->shadowIntensity + 4, below_one) &&
      std::all_of(engine->sparkleIntensity, engine->sparkleIntensity + 4, below_one) &&
      engine->glitterIntensity < 1) {
    return kOk;
  }
  // These are shallow copies. Changing their points, count or image below leaves the engine's
  // records alone, but the memory behind them is still the engine's and must not be released
  // through them.
  MakeupModel shadow = engine->shadowModel, sparkle = engine->sparkleModel,
              glitter = engine->glitterModel;
  // Declared out here because shadow.points refers to it until the last paint call.
  Point expanded[4];
  if (shadow.count == 2 && shadow.points) {
    const Point a = shadow.points[0], b = shadow.points[1];
    Point q3 = midpoint(a, b);
    const MakeupModel& eye = engine->eyeModel;
    if (eye.count == 4 && eye.points) {
      const Point* e = eye.points;
      const Point from[3] = {e[0], apex(e[0], e[2]), e[2]};
      const Point to[3] = {a, apex(a, b), b};
      // The eye model's bottom point is carried over by the map from its corners to the shadow's.
      // Eye corners (0,0) and (100,0) with bottom (50,20), and shadow corners (10,40) and (60,40),
      // give half scale and the point (35,50). Without a four-point eye model the midpoint of the
      // corners is kept.
      q3 = qfmDeformPtByThreePts(e[3], from, to);
    }
    expanded[0] = a;
    expanded[1] = apex(a, b);
    expanded[2] = b;
    expanded[3] = q3;
    shadow.points = expanded;
    shadow.count = 4;
  }
  Offscreen interior;
  QFM_TransToInteriorImgFmt(&interior, image);
  if (!interior_record_fits(interior)) return kErrInvalidParam;
  // This must run before the engine's left and right eye masks are used below to cut out the eyes.
  if (const int32_t result = QFM_GetEyeMask(engine, nullptr, nullptr)) return result;
  // Once any effect is on, all three models need an image format, even those whose own intensity
  // is 0.
  for (const MakeupModel* model : {&shadow, &sparkle, &glitter}) {
    if (const int32_t result = qfmDefaultModelLoad(engine->hMem, model)) return result;
  }
  Offscreen resized{};
  const ScopeExit release([&] { qfmImgRelease(engine->hMem, &resized); });
  // With four zeros the resize is skipped, and qfmEyeSparkle then returns before it compares the
  // sizes.
  if (std::any_of(engine->sparkleIntensity, engine->sparkleIntensity + 4,
                  [](int32_t e) { return e != 0; })) {
    if (sparkle.image.format != kInteriorGray || !gray_template(sparkle, 1))
      return kMakeupTemplateFormat;
    if (shadow.image.width <= 0 || shadow.image.height <= 0) return kMakeupTemplateFormat;
    if (qfmImgCreate(engine->hMem, &resized, kInteriorGray, shadow.image.width,
                     shadow.image.height) != kOk) {
      return kErrOutOfMemory;
    }
    qfmGrayResize(sparkle.image.ppu8Plane[0], sparkle.image.pi32Pitch[0], sparkle.image.width,
                  sparkle.image.height, resized.ppu8Plane[0], resized.pi32Pitch[0], resized.width,
                  resized.height, 0);
    // The record now borrows the resized pixels; the guard above frees them through resized after
    // the painting is done.
    sparkle.image = resized;
  }
  const AreaMask* left_eye = &engine->leftEyeMask;
  const AreaMask* right_eye = &engine->rightEyeMask;
  if (const int32_t result = qfmEyeShadow_ByChannel(
          engine->hMem, engine->hThread, &interior, left_eye, right_eye, engine->leftEyePts,
          engine->rightEyePts, &shadow, engine->shadowColor, engine->shadowIntensity)) {
    return result;
  }
  if (const int32_t result =
          qfmEyeSparkle(engine->hMem, &interior, left_eye, right_eye, engine->leftEyePts,
                        engine->rightEyePts, &shadow, &sparkle, engine->sparkleIntensity)) {
    return result;
  }
  return qfmEyeGlitter(engine->hMem, &interior, left_eye, right_eye, engine->leftEyePts,
                       engine->rightEyePts, &glitter, engine->glitterIntensity);
}

// Gives the rectangle that the template covers on each eye without painting. The model must have
// exactly two points, the corners; the apexes are derived here.
int32_t qfmEyeShadowArea(const Point* left_eye, const Point* right_eye, const MakeupModel* model,
                         Rect* left, Rect* right) {
  if (!left_eye || !right_eye || !left || !right) return kErrInvalidParam;
  if (!model || model->image.format == 0) return kMakeupNoTemplate;
  if (model->count != 2 || !model->points) return kMakeupBadPointCount;
  const int32_t w = model->image.width;
  const Rect whole = {0, 0, w, model->image.height};
  const Point g0 = model->points[0], g1 = model->points[1];
  const Point left_t[3] = {g0, apex(g0, g1), g1};
  const Point left_face[3] = {left_eye[0], apex(left_eye[0], left_eye[2]), left_eye[2]};
  // The mirrored corners run the other way across the picture, so the face corners below start
  // from right_eye[2] to match.
  const Point m0 = mirrored_point(g0, w), m1 = mirrored_point(g1, w);
  const Point right_t[3] = {m0, apex(m0, m1), m1};
  const Point right_face[3] = {right_eye[2], apex(right_eye[2], right_eye[0]), right_eye[0]};
  *left = qfmDeformRectByThreePts(whole, left_t, left_face);
  *right = qfmDeformRectByThreePts(whole, right_t, right_face);
  return kOk;
}

// Needs the eye points to be set but no eye masks, so it can be called before QFM_EyeShadow.
int32_t QFM_GetEyeShadowArea(MakeupEngine* engine, Rect* left, Rect* right) {
  if (!engine || !left || !right) return kErrInvalidParam;
  if (!engine->bEyePts) return kMakeupNoPoints;
  return qfmEyeShadowArea(engine->leftEyePts, engine->rightEyePts, &engine->shadowModel, left,
                          right);
}

}  // extern "C"
}  // namespace quarnel
