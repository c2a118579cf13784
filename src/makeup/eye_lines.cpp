// Eye liner and lashes: a stroke template drawn for the left eye, dark on white, warped by its
// outer corner, lid middle and inner corner onto the same points of each eye (the right eye's
// mirrored) and laid on by multiply.
//
// The liner inverts the stroke inside its bounding box before the warp, so that it is bright on
// 0; the lashes warp the template as it is, box-reduced when larger than the eye, onto white and
// invert the result.
#include <cstring>

#include "base/buffer.h"
#include "base/image/formats.h"
#include "makeup/internal.h"

namespace quarnel {
namespace {

enum class Stroke { kLiner, kLash };

struct StrokeTemplate {
  MakeupMask copy{};
  AreaMask view{};
  AreaMask mirrored_view{};
  MakeupMask mirrored{};
  Point points[3];
  Point mirrored_points[3];
};

int32_t check_template(const MakeupModel* model, int32_t bad_count) {
  if (!model || model->image.format == 0) return kMakeupNoTemplate;
  if (model->count != 3 || !model->points) return bad_count;
  const Offscreen& image = model->image;
  if (!readable_gray(image)) return kMakeupTemplateFormat;
  return kOk;
}

// Copies the plane, finds the stroke's box (pixels other than 255) and mirrors it for the right
// eye. False when the template holds no stroke.
[[nodiscard]] int32_t prepare(MemHandle memory, const MakeupModel& model, Stroke stroke,
                              StrokeTemplate& out) {
  const Offscreen& image = model.image;
  const int32_t w = image.width, h = image.height;
  if (qfmMaskCreate(memory, &out.copy, w, h) != kOk) return kErrOutOfMemory;
  if (qfmMaskCreate(memory, &out.mirrored, w, h) != kOk) return kErrOutOfMemory;
  const MakeupMask source = {image.ppu8Plane[0], image.pi32Pitch[0], w, h};
  copy_plane<uint8_t>(view_of(source), view_of(out.copy));
  Rect valid{};
  qfmMaskValid(&valid, &out.copy, 255);
  if (valid.empty()) return kOk;
  for (int32_t y = valid.top; y < valid.bottom; ++y) {
    uint8_t* row = out.copy.data + static_cast<ptrdiff_t>(y) * out.copy.pitch;
    if (stroke == Stroke::kLiner) {
      for (int32_t x = valid.left; x < valid.right; ++x)
        row[x] = static_cast<uint8_t>(255 - row[x]);
    }
  }
  copy_plane<uint8_t>(view_of(out.copy), view_of(out.mirrored));
  for (int32_t y = valid.top; y < valid.bottom; ++y) {
    uint8_t* row = out.mirrored.data + static_cast<ptrdiff_t>(y) * out.mirrored.pitch;
    std::reverse(row + valid.left, row + valid.right);
  }
  const ptrdiff_t origin = static_cast<ptrdiff_t>(valid.top) * out.copy.pitch + valid.left;
  out.view = {out.copy.data + origin, out.copy.pitch, valid};
  out.mirrored_view = {out.mirrored.data + origin,
                       out.mirrored.pitch,
                       {w - valid.right, valid.top, w - valid.left, valid.bottom}};
  for (int k = 0; k < 3; ++k) {
    out.points[k] = model.points[k];
    out.mirrored_points[k] = mirrored_point(model.points[k], w);
  }
  return kOk;
}

[[nodiscard]] int32_t one_side(MemHandle memory, const Offscreen* image, const AreaMask* view,
                               const Point* templ_points, const Point* face, uint32_t colour,
                               int32_t weight, Stroke stroke) {
  if (!view || !view->data || weight == 0) return kOk;
  AreaMask mask{};
  const bool lash = stroke == Stroke::kLash;
  const int32_t result = qfmCreateMaskByThreePts(memory, view, templ_points, face, &mask,
                                                 lash ? 3 : 0, lash ? 255 : 0);
  if (result == kOk && mask.data) {
    if (lash) {
      for (int32_t y = 0; y < mask.rect.height(); ++y) {
        uint8_t* row = mask.data + static_cast<ptrdiff_t>(y) * mask.pitch;
        for (int32_t x = 0; x < mask.rect.width(); ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
      }
    }
    qfmImgColorByMask(image, &mask, colour, weight, kBlendMultiply);
  }
  qfmAreaMaskRelease(memory, &mask);
  return result;
}

// One line (upper or lower) on both eyes.
[[nodiscard]] int32_t both_eyes(MemHandle memory, const Offscreen* image, const Point* left,
                                const Point* right, const MakeupModel* model, uint32_t colour,
                                int32_t intensity, bool lower, Stroke stroke) {
  if (!image || !left || !right) return kErrInvalidParam;
  if (stroke == Stroke::kLash && intensity < 1) return kOk;
  if (const int32_t result = check_template(model, kMakeupBadPointCount)) return result;
  StrokeTemplate templ;
  const ScopeExit release([&] {
    qfmMaskRelease(memory, &templ.copy);
    qfmMaskRelease(memory, &templ.mirrored);
  });
  if (const int32_t result = prepare(memory, *model, stroke, templ)) return result;
  if (!templ.view.data) return kOk;
  const int32_t weight = linear_weight(intensity, kFullStrength);
  const int middle = lower ? 3 : 1;
  const Point left_face[3] = {left[0], left[middle], left[2]};
  const Point right_face[3] = {right[2], right[middle], right[0]};
  if (const int32_t result =
          one_side(memory, image, &templ.view, templ.points, left_face, colour, weight, stroke)) {
    return result;
  }
  return one_side(memory, image, &templ.mirrored_view, templ.mirrored_points, right_face, colour,
                  weight, stroke);
}

int32_t area(const Point* left, const Point* right, const MakeupModel* upper,
             const MakeupModel* lower, Rect* out_left, Rect* out_right, int32_t upper_count_code) {
  if (!left || !right || !out_left || !out_right) return kErrInvalidParam;
  if (!upper || upper->image.format == 0 || !lower || lower->image.format == 0) {
    return kMakeupNoTemplate;
  }
  if (upper->count != 3 || !upper->points) return upper_count_code;
  if (lower->count != 3 || !lower->points) return kMakeupBadTemplatePoints;
  Rect sides[2] = {};
  for (int which = 0; which < 2; ++which) {
    const MakeupModel& model = which == 0 ? *upper : *lower;
    const int middle = which == 0 ? 1 : 3;
    const Rect whole = {0, 0, model.image.width, model.image.height};
    Point mirrored[3];
    for (int k = 0; k < 3; ++k) mirrored[k] = mirrored_point(model.points[k], model.image.width);
    const Point left_face[3] = {left[0], left[middle], left[2]};
    const Point right_face[3] = {right[2], right[middle], right[0]};
    const Rect l = qfmDeformRectByThreePts(whole, model.points, left_face);
    const Rect r = qfmDeformRectByThreePts(whole, mirrored, right_face);
    sides[0] = which == 0 ? l : unite(sides[0], l);
    sides[1] = which == 0 ? r : unite(sides[1], r);
  }
  *out_left = sides[0];
  *out_right = sides[1];
  return kOk;
}

}  // namespace

extern "C" {

int32_t qfmEyeLineOneSide(MemHandle memory, const Offscreen* image, const AreaMask* view,
                          const Point* templ_points, const Point* face, uint32_t colour,
                          int32_t weight) {
  return one_side(memory, image, view, templ_points, face, colour, weight, Stroke::kLiner);
}

int32_t qfmEyeLashOneSide(MemHandle memory, const Offscreen* image, const AreaMask* view,
                          const Point* templ_points, const Point* face, uint32_t colour,
                          int32_t weight) {
  return one_side(memory, image, view, templ_points, face, colour, weight, Stroke::kLash);
}

int32_t qfmUpperEyeLine(MemHandle memory, const Offscreen* image, const Point* left,
                        const Point* right, const MakeupModel* model, uint32_t colour,
                        int32_t intensity) {
  return both_eyes(memory, image, left, right, model, colour, intensity, false, Stroke::kLiner);
}
int32_t qfmLowerEyeLine(MemHandle memory, const Offscreen* image, const Point* left,
                        const Point* right, const MakeupModel* model, uint32_t colour,
                        int32_t intensity) {
  return both_eyes(memory, image, left, right, model, colour, intensity, true, Stroke::kLiner);
}
int32_t qfmUpperEyeLash(MemHandle memory, const Offscreen* image, const Point* left,
                        const Point* right, const MakeupModel* model, uint32_t colour,
                        int32_t intensity) {
  return both_eyes(memory, image, left, right, model, colour, intensity, false, Stroke::kLash);
}
int32_t qfmLowerEyeLash(MemHandle memory, const Offscreen* image, const Point* left,
                        const Point* right, const MakeupModel* model, uint32_t colour,
                        int32_t intensity) {
  return both_eyes(memory, image, left, right, model, colour, intensity, true, Stroke::kLash);
}

int32_t qfmEyeLineArea(const Point* left, const Point* right, const MakeupModel* upper,
                       const MakeupModel* lower, Rect* out_left, Rect* out_right) {
  return area(left, right, upper, lower, out_left, out_right, kMakeupBadTemplatePoints);
}
int32_t qfmEyeLashArea(const Point* left, const Point* right, const MakeupModel* upper,
                       const MakeupModel* lower, Rect* out_left, Rect* out_right) {
  return area(left, right, upper, lower, out_left, out_right, kMakeupBadPointCount);
}

int32_t QFM_EyeLine(MakeupEngine* engine, const Offscreen* image) {
  if (!engine || !image) return kErrInvalidParam;
  if (engine->eyeLineIntensity < 1) return kOk;
  if (!engine->bEyePts) return kMakeupNoPoints;
  Offscreen interior;
  QFM_TransToInteriorImgFmt(&interior, image);
  if (!interior_record_fits(interior)) return kErrInvalidParam;
  if (const int32_t result = qfmUpperEyeLine(engine->hMem, &interior, engine->leftEyePts,
                                             engine->rightEyePts, &engine->upperEyeLineModel,
                                             engine->eyeLineColor, engine->eyeLineIntensity)) {
    return result;
  }
  if (!engine->bLowerEyeLine) return kOk;
  return qfmLowerEyeLine(engine->hMem, &interior, engine->leftEyePts, engine->rightEyePts,
                         &engine->lowerEyeLineModel, engine->eyeLineColor,
                         engine->eyeLineIntensity);
}

int32_t QFM_GetEyeLineArea(MakeupEngine* engine, Rect* left, Rect* right) {
  if (!engine || !left || !right) return kErrInvalidParam;
  if (!engine->bEyePts) return kMakeupNoPoints;
  return qfmEyeLineArea(engine->leftEyePts, engine->rightEyePts, &engine->upperEyeLineModel,
                        &engine->lowerEyeLineModel, left, right);
}

int32_t QFM_EyeLash(MakeupEngine* engine, const Offscreen* image) {
  if (!engine || !image) return kErrInvalidParam;
  if (engine->lashIntensity < 1) return kOk;
  if (!engine->bEyePts) return kMakeupNoPoints;
  Offscreen interior;
  QFM_TransToInteriorImgFmt(&interior, image);
  if (!interior_record_fits(interior)) return kErrInvalidParam;
  const MakeupModel upper = engine->upperLashModel, lower = engine->lowerLashModel;
  if (const int32_t result =
          qfmUpperEyeLash(engine->hMem, &interior, engine->leftEyePts, engine->rightEyePts, &upper,
                          engine->lashColor, engine->lashIntensity)) {
    return result;
  }
  if (!engine->bLowerLash) return kOk;
  return qfmLowerEyeLash(engine->hMem, &interior, engine->leftEyePts, engine->rightEyePts, &lower,
                         engine->lashColor, engine->lashIntensity);
}

int32_t QFM_GetEyeLashArea(MakeupEngine* engine, Rect* left, Rect* right) {
  if (!engine || !left || !right) return kErrInvalidParam;
  if (!engine->bEyePts) return kMakeupNoPoints;
  return qfmEyeLashArea(engine->leftEyePts, engine->rightEyePts, &engine->upperLashModel,
                        &engine->lowerLashModel, left, right);
}

}  // extern "C"
}  // namespace quarnel
