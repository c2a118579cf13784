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

// Draws liner and lash strokes on both eyes and reports the rectangles they may cover. QFM_EyeLine
// and QFM_EyeLash read the settings from the engine, convert the image record and draw the upper
// line, then the lower one if it is switched on. Each line goes through both_eyes, which checks
// the template, prepares a plain and a mirrored copy once, and lets one_side warp and blend each
// of them. The area functions run the same three-point mapping on rectangles only and touch no
// pixels.
enum class Stroke { kLiner, kLash };
enum class Lid { kUpper, kLower };

// A template's key points, and the points of an eye they are laid on: its corners (0 and 2) and the
// middle of the lid (1 of the upper, 3 of the lower).
constexpr int32_t kTemplatePoints = 3;
constexpr int32_t kUpperMiddle = 1;
constexpr int32_t kLowerMiddle = 3;
// The background of a stroke template.
constexpr uint8_t kWhite = 255;

// The points of both eyes that a lid's template is laid on, the right eye's in mirrored order.
struct LidPoints {
  Point left[kTemplatePoints];
  Point right[kTemplatePoints];
};

// Template point 0 goes to left[0] but to right[2], so the outer corner of the stroke stays on the
// outer side of both eyes. The arrays must reach index 3 for the lower lid.
LidPoints lid_points(const Point* left, const Point* right, Lid lid) {
  const int32_t middle = lid == Lid::kUpper ? kUpperMiddle : kLowerMiddle;
  return {{left[0], left[middle], left[2]}, {right[2], right[middle], right[0]}};
}

// `copy` and `mirrored` own the pixels; the two views only point into them and must not be
// released. The points stay in whole-template coordinates, which works because each view's rect
// gives its place in those same coordinates.
struct StrokeTemplate {
  MakeupMask copy{};
  AreaMask view{};
  AreaMask mirrored_view{};
  MakeupMask mirrored{};
  Point points[kTemplatePoints];
  Point mirrored_points[kTemplatePoints];
};

// A format of 0 means that no template is set, and this is tested first so that an empty slot is
// not reported as a bad point count.
int32_t check_template(const MakeupModel* model, int32_t bad_count) {
  if (!model || model->image.format == 0) return kMakeupNoTemplate;
  if (model->count != kTemplatePoints || !model->points) return bad_count;
  const Offscreen& image = model->image;
  if (!readable_gray(image)) return kMakeupTemplateFormat;
  return kOk;
}

// Copies the plane, finds the stroke's box (pixels other than 255) and mirrors it for the right
// eye. False when the template holds no stroke.
[[nodiscard]] int32_t prepare(MemHandle memory, const MakeupModel& model, Stroke stroke,
                              StrokeTemplate& out) {
  const Offscreen& image = model.image;
  const int32_t width = image.width, height = image.height;
  // A failure here or on the next allocation leaves earlier buffers in `out`; the caller's scope
  // guard releases them.
  if (qfmMaskCreate(memory, &out.copy, width, height) != kOk) return kErrOutOfMemory;
  if (qfmMaskCreate(memory, &out.mirrored, width, height) != kOk) return kErrOutOfMemory;
  const MakeupMask source = {image.ppu8Plane[0], image.pi32Pitch[0], width, height};
  // The template's pixels are the caller's memory, so the inversion below has to work on a copy.
  copy_plane<uint8_t>(view_of(source), view_of(out.copy));
  Rect valid{};
  qfmMaskValid(&valid, &out.copy, kWhite);
  // A blank template is not an error: kOk is returned with the views still null, and both_eyes
  // tests for that.
  if (valid.empty()) return kOk;
  for (int32_t y = valid.top; y < valid.bottom; ++y) {
    uint8_t* row = out.copy.data + static_cast<ptrdiff_t>(y) * out.copy.pitch;
    // Liner pixels turn from dark on white into coverage, 40 becoming 215 and 255 becoming 0. Lash
    // pixels stay as they are until after the warp, in one_side.
    if (stroke == Stroke::kLiner) {
      for (int32_t x = valid.left; x < valid.right; ++x)
        row[x] = static_cast<uint8_t>(255 - row[x]);
    }
  }
  // Copied only after the inversion, so that the mirrored stroke has the same polarity.
  copy_plane<uint8_t>(view_of(out.copy), view_of(out.mirrored));
  for (int32_t y = valid.top; y < valid.bottom; ++y) {
    uint8_t* row = out.mirrored.data + static_cast<ptrdiff_t>(y) * out.mirrored.pitch;
    // Only the box is reversed, in its old place in memory; the mirrored view's rect supplies the
    // shift.
    std::reverse(row + valid.left, row + valid.right);
  }
  const ptrdiff_t origin = static_cast<ptrdiff_t>(valid.top) * out.copy.pitch + valid.left;
  out.view = {out.copy.data + origin, out.copy.pitch, valid};
  // The data starts at the same offset as in the plain copy while the rect moves. With a width of
  // 100 and a box from 10 to 40 the rect runs from 60 to 90: the pixel of column 10 now sits 29
  // into the box, at column 89, which is 99 - 10.
  out.mirrored_view = {out.mirrored.data + origin,
                       out.mirrored.pitch,
                       {width - valid.right, valid.top, width - valid.left, valid.bottom}};
  for (int32_t k = 0; k < kTemplatePoints; ++k) {
    out.points[k] = model.points[k];
    out.mirrored_points[k] = mirrored_point(model.points[k], width);
  }
  return kOk;
}

// Expects a view prepared for its stroke: bright on 0 for the liner, dark on white for the lashes.
// The weight is the blend weight, not the 0 to 100 intensity. A missing view or a weight of 0
// draws nothing and is no error.
[[nodiscard]] int32_t one_side(MemHandle memory, const Offscreen* image, const AreaMask* view,
                               const Point* templ_points, const Point* face, uint32_t colour,
                               int32_t weight, Stroke stroke) {
  if (!view || !view->data || weight == 0) return kOk;
  AreaMask mask{};
  const bool lash = stroke == Stroke::kLash;
  // The background has to match the blank tone of the view: 0 for the liner, 255 for the lashes,
  // which the inversion below turns into 0. With the other value, the area around the stroke would
  // be coloured too.
  const int32_t result =
      qfmCreateMaskByThreePts(memory, view, templ_points, face, &mask,
                              lash ? kWarpReduced : kWarpAffine, lash ? kWhite : 0);
  // The warp can succeed without giving a mask; there is then nothing to blend.
  if (result == kOk && mask.data) {
    if (lash) {
      // Inverting after the warp lets the lashes be reduced and interpolated against white, and
      // only then become coverage.
      for (int32_t y = 0; y < mask.rect.height(); ++y) {
        uint8_t* row = mask.data + static_cast<ptrdiff_t>(y) * mask.pitch;
        for (int32_t x = 0; x < mask.rect.width(); ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
      }
    }
    qfmImgColorByMask(image, &mask, colour, weight, kBlendMultiply);
  }
  // Reached after a failed warp as well, which is why the mask starts out zeroed.
  qfmAreaMaskRelease(memory, &mask);
  return result;
}

// One line (upper or lower) on both eyes.
[[nodiscard]] int32_t both_eyes(MemHandle memory, const Offscreen* image, const Point* left,
                                const Point* right, const MakeupModel* model, uint32_t colour,
                                int32_t intensity, Lid lid, Stroke stroke) {
  if (!image || !left || !right) return kErrInvalidParam;
  // Lashes of no intensity return before the template check, so an empty slot is no error for
  // them. A liner of no intensity is still checked here and then draws nothing, as its weight is
  // 0.
  if (stroke == Stroke::kLash && intensity < 1) return kOk;
  if (const int32_t result = check_template(model, kMakeupBadPointCount)) return result;
  StrokeTemplate templ;
  // Set up before prepare() so that buffers from a half-finished preparation are released too.
  const ScopeExit release([&] {
    qfmMaskRelease(memory, &templ.copy);
    qfmMaskRelease(memory, &templ.mirrored);
  });
  if (const int32_t result = prepare(memory, *model, stroke, templ)) return result;
  if (!templ.view.data) return kOk;
  // An intensity of 50 gives 50 * 25600 / 10000 = 128, half of the full weight of 256.
  const int32_t weight = linear_weight(intensity, kFullStrength);
  const LidPoints face = lid_points(left, right, lid);
  // The left eye is blended first. If it fails the right eye is not tried; if the right eye fails,
  // the left one stays drawn.
  if (const int32_t result =
          one_side(memory, image, &templ.view, templ.points, face.left, colour, weight, stroke)) {
    return result;
  }
  return one_side(memory, image, &templ.mirrored_view, templ.mirrored_points, face.right, colour,
                  weight, stroke);
}

// Both templates must be present, whichever lines are switched on. The results are gathered in
// locals and written at the end, so a failure leaves the caller's rectangles as they were.
int32_t area(const Point* left, const Point* right, const MakeupModel* upper,
             const MakeupModel* lower, Rect* out_left, Rect* out_right, int32_t upper_count_code) {
  if (!left || !right || !out_left || !out_right) return kErrInvalidParam;
  if (!upper || upper->image.format == 0 || !lower || lower->image.format == 0) {
    return kMakeupNoTemplate;
  }
  if (upper->count != kTemplatePoints || !upper->points) return upper_count_code;
  // The code for a bad lower template is fixed, while the one for the upper template is chosen by
  // the caller.
  if (lower->count != kTemplatePoints || !lower->points) return kMakeupBadTemplatePoints;
  Rect on_left_eye{}, on_right_eye{};
  for (const Lid lid : {Lid::kUpper, Lid::kLower}) {
    const MakeupModel& model = lid == Lid::kUpper ? *upper : *lower;
    // The whole template is mapped, not the stroke's box that the drawing uses, so no pixel has to
    // be read; the result may be larger than the stroke.
    const Rect whole = {0, 0, model.image.width, model.image.height};
    Point mirrored[kTemplatePoints];
    for (int32_t k = 0; k < kTemplatePoints; ++k) {
      mirrored[k] = mirrored_point(model.points[k], model.image.width);
    }
    const LidPoints face = lid_points(left, right, lid);
    const Rect on_left = qfmDeformRectByThreePts(whole, model.points, face.left);
    const Rect on_right = qfmDeformRectByThreePts(whole, mirrored, face.right);
    // The upper lid's rectangle starts the union and the lower lid's is added to it, so the order
    // of the loop matters.
    on_left_eye = lid == Lid::kUpper ? on_left : unite(on_left_eye, on_left);
    on_right_eye = lid == Lid::kUpper ? on_right : unite(on_right_eye, on_right);
  }
  *out_left = on_left_eye;
  *out_right = on_right_eye;
  return kOk;
}

}  // namespace

extern "C" {

// Takes an already inverted view; nothing here turns a dark stroke on white into coverage.
int32_t qfmEyeLineOneSide(MemHandle memory, const Offscreen* image, const AreaMask* view,
                          const Point* templ_points, const Point* face, uint32_t colour,
                          int32_t weight) {
  return one_side(memory, image, view, templ_points, face, colour, weight, Stroke::kLiner);
}

// Takes the stroke as it is in the template, dark on white, since the inversion follows the warp.
int32_t qfmEyeLashOneSide(MemHandle memory, const Offscreen* image, const AreaMask* view,
                          const Point* templ_points, const Point* face, uint32_t colour,
                          int32_t weight) {
  return one_side(memory, image, view, templ_points, face, colour, weight, Stroke::kLash);
}

// Reads points 0, 1 and 2 of each eye; the lower lid's counterpart reads 0, 3 and 2.
int32_t qfmUpperEyeLine(MemHandle memory, const Offscreen* image, const Point* left,
                        const Point* right, const MakeupModel* model, uint32_t colour,
                        int32_t intensity) {
  return both_eyes(memory, image, left, right, model, colour, intensity, Lid::kUpper,
                   Stroke::kLiner);
}
int32_t qfmLowerEyeLine(MemHandle memory, const Offscreen* image, const Point* left,
                        const Point* right, const MakeupModel* model, uint32_t colour,
                        int32_t intensity) {
  return both_eyes(memory, image, left, right, model, colour, intensity, Lid::kLower,
                   Stroke::kLiner);
}
int32_t qfmUpperEyeLash(MemHandle memory, const Offscreen* image, const Point* left,
                        const Point* right, const MakeupModel* model, uint32_t colour,
                        int32_t intensity) {
  return both_eyes(memory, image, left, right, model, colour, intensity, Lid::kUpper,
                   Stroke::kLash);
}
int32_t qfmLowerEyeLash(MemHandle memory, const Offscreen* image, const Point* left,
                        const Point* right, const MakeupModel* model, uint32_t colour,
                        int32_t intensity) {
  return both_eyes(memory, image, left, right, model, colour, intensity, Lid::kLower,
                   Stroke::kLash);
}

// Reports a bad point count of either template with the same code, unlike the lashes' version,
// whose upper template has a code of its own.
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
  // A switched-off liner returns before the eye points are looked at, so a face without them is no
  // error in that case.
  if (engine->eyeLineIntensity < 1) return kOk;
  if (!engine->bEyePts) return kMakeupNoPoints;
  Offscreen interior;
  QFM_TransToInteriorImgFmt(&interior, image);
  // The check is made on the converted record, as that is what the drawing functions are given.
  if (!interior_record_fits(interior)) return kErrInvalidParam;
  if (const int32_t result = qfmUpperEyeLine(engine->hMem, &interior, engine->leftEyePts,
                                             engine->rightEyePts, &engine->upperEyeLineModel,
                                             engine->eyeLineColor, engine->eyeLineIntensity)) {
    return result;
  }
  // The lower template is not looked at while its line is off, so its slot may be empty. By now
  // the upper line is drawn, and it stays if the lower one fails.
  if (!engine->bLowerEyeLine) return kOk;
  return qfmLowerEyeLine(engine->hMem, &interior, engine->leftEyePts, engine->rightEyePts,
                         &engine->lowerEyeLineModel, engine->eyeLineColor,
                         engine->eyeLineIntensity);
}

// Ignores both the intensity and bLowerEyeLine: the rectangles cover both lids, and an empty lower
// slot gives kMakeupNoTemplate even when only the upper line would be drawn.
int32_t QFM_GetEyeLineArea(MakeupEngine* engine, Rect* left, Rect* right) {
  if (!engine || !left || !right) return kErrInvalidParam;
  if (!engine->bEyePts) return kMakeupNoPoints;
  return qfmEyeLineArea(engine->leftEyePts, engine->rightEyePts, &engine->upperEyeLineModel,
                        &engine->lowerEyeLineModel, left, right);
}

// Runs the same sequence as QFM_EyeLine: intensity, eye points, converted record, upper lashes,
// then the optional lower ones.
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

// Needs the eye points and both lash templates, but neither an image nor a lash intensity.
int32_t QFM_GetEyeLashArea(MakeupEngine* engine, Rect* left, Rect* right) {
  if (!engine || !left || !right) return kErrInvalidParam;
  if (!engine->bEyePts) return kMakeupNoPoints;
  return qfmEyeLashArea(engine->leftEyePts, engine->rightEyePts, &engine->upperLashModel,
                        &engine->lowerLashModel, left, right);
}

}  // extern "C"
}  // namespace quarnel
