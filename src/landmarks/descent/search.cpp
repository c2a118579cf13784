// The descent search of one face, and the handle that serves a photo or a video.
#include <cmath>
#include <cstring>

#include "base/image/formats.h"
#include "base/image/landmark_views.h"
#include "base/numeric.h"
#include "landmarks/descent/model.h"
#include "landmarks/descent/search.h"
#include "quarnel/memory.h"

// The frame and shape operations answer a refusal only for a null array or matrix or for too few
// points. An instance holds its frames, shapes and matrix from its creation on and passes whole
// shapes, so their answers are dropped here, cast to void.
namespace quarnel {
namespace {

// Side of the square face frame. Stage offsets, suppression ranges and curShape between calls are
// in its pixels, while outShape and the caller's points are in image pixels. cropLeft, cropTop,
// cropSide and the pass's scale link the two.
constexpr int kSide = kSdmFrameSide;
constexpr double kAngleHysteresis = 0.08726;  // 5 degrees in radians.
constexpr double kQuarterTurn = 0.78539816;   // 45 degrees.
// A followed face is kept while its confidence is above this; a result that leaves the frame or
// whose box is implausible gets kLostScore.
constexpr double kFollowScore = 0.4;
constexpr float kLostScore = 0.2f;
constexpr int32_t kSmallestFollowedSide = 30;  // Image pixels.
// The predictor places the cheek points this many frame pixels too far out on a frontal face.
constexpr float kCheekInset = 4;

void copy_shape(SdmPointF* dst, const SdmPointF* src) { init_points(dst, src, kSdmPointCount); }

// Levels points by turning them through -angle, the reverse of the instance's rotation matrix,
// which is built from +angle.
void turn_upright(float angle, SdmPointF* dst, const SdmPointF* src) {
  float levelling[kSdmMatrixValues];
  (void)get_rotamat(-angle, kSide, kSide, levelling);
  (void)affine_shape(dst, src, kSdmPointCount, levelling);
}

// The turn that undoes `code` on points.
int32_t upright_turn(int32_t code) {
  // Only the quarter turns need swapping, because upright and a half turn each undo themselves.
  if (code == kOrient90) return kOrient270;
  if (code == kOrient270) return kOrient90;
  return code;
}

// Horizontal shift of the start shape, in frame pixels, for a turned face. Yaw from -15 to 10
// gives 0. Beyond that the step starts near 6 and grows by half a pixel per unit: -20 gives 2.5 +
// 6 = 8.5, cut to 8, and 12 gives -1 - 6 = -7. The clamp stops it at 10 either way.
int32_t yaw_step_of(float yaw) {
  float step = 0;
  if (yaw < -15) {
    step = (yaw + 15) * -0.5f + 6;
  } else if (yaw > 10) {
    step = (10 - yaw) * 0.5f - 6;
  }
  return std::clamp(to_int(step), -10, 10);
}

}  // namespace

int32_t prepare_frame(SdmInstance* instance, const SdmImage* image, int32_t x, int32_t y,
                      int32_t width, int32_t height, int32_t orientation, int32_t mode,
                      const Point* out, SdmPass* pass) {
  if (instance == nullptr) return kSdmNullInstance;
  if (image == nullptr || layout_of_descent(image->format) == Layout::kUnknown ||
      image->data == nullptr)
    return kSdmBadImage;
  // Only the first plane is read; its pitch must hold a row.
  const Offscreen first{image->format, image->width, image->height, {image->data}, {image->pitch}};
  if (!host_luma_fits(first)) return kSdmBadImage;
  // Required in each mode, although only the refine mode reads it here, because finish_search
  // writes the result there.
  if (out == nullptr) return kSdmNullOutput;
  SdmPass& p = *pass;
  p = {};
  if (mode == kSdmModeRefine) {
    orientation = kOrientUpright;
  } else {
    // An unknown code counts as upright, since the code is also used to index meanShapes.
    if (orientation < kOrientUpright || orientation > kOrient180) orientation = kOrientUpright;
    // A mode that is neither refine nor follow is a fresh search and forgets the followed face, so
    // the branches below can rely on tracked.
    if (mode != kSdmModeFollow) {
      mode = kSdmModeFresh;
      instance->tracked = 0;
    }
  }
  p.mode = mode;
  p.code = orientation;

  SdmRect window{x, y, width, height};
  // With no face to follow, the caller's rectangle is the window and no roll is assumed.
  if (mode == kSdmModeFresh || (mode == kSdmModeFollow && instance->tracked == 0)) {
    instance->angle = 0;
  } else if (mode == kSdmModeFollow) {
    // A followed face ignores the caller's rectangle. Its window comes from the points the last
    // search left in curShape, which are still turned by that search's orientation, hence the mean
    // shape of that code.
    SdmRect box{};
    if (get_rect(instance->curShape, instance->meanShapes[orientation - 1], kSdmPointCount, kSide,
                 kSide, &box) != kOk) {
      // Dropping the face here makes the next follow call start from the caller's rectangle
      // instead of failing on the same shape again.
      instance->tracked = 0;
      return kSdmNoWindow;
    }
    // Held in 64 bits so that the products below don't overflow. A box starting at half of kSide,
    // with cropSide 300 and cropLeft 40, starts at 150 + 40 = 190 in the image.
    const int64_t side = instance->cropSide;
    window.x = static_cast<int32_t>(box.x * side / kSide + instance->cropLeft);
    window.y = static_cast<int32_t>(box.y * side / kSide + instance->cropTop);
    window.width = static_cast<int32_t>(box.width * side / kSide);
    window.height = window.width;
    if (window.width <= 0) {
      instance->tracked = 0;
      return kSdmNoWindow;
    }
  } else {
    if (!check_pnts_in(out, kSdmPointCount)) return kSdmNoWindow;
    instance->tracked = 1;
    for (int i = 0; i < kSdmPointCount; ++i) {
      instance->curShape[i] = {static_cast<float>(out[i].x), static_cast<float>(out[i].y)};
    }
    // finish_search moves outShape into prevShape for a tracked face, so the input points are
    // stored as the previous result.
    copy_shape(instance->outShape, instance->curShape);
    (void)get_rotagl(instance->curShape, kSdmPointCount, &instance->angle);
    (void)get_rotamat(-instance->angle, kSide, kSide, instance->rotation);
    if (get_rect(instance->curShape, instance->meanShapes[0], kSdmPointCount, kSide, kSide,
                 &window) != kOk ||
        window.width <= 0 || window.height <= 0) {
      return kSdmNoWindow;
    }
    // Image points become frame points relative to the window, in 64-bit integers: a point 50
    // pixels into a window 200 wide lands at a quarter of kSide. They serve only to make
    // alignedShape, as curShape is overwritten below.
    for (int i = 0; i < kSdmPointCount; ++i) {
      const int64_t x_in_frame = (int64_t{out[i].x} - window.x) * kSide / window.width;
      const int64_t y_in_frame = (int64_t{out[i].y} - window.y) * kSide / window.height;
      instance->curShape[i] = {static_cast<float>(x_in_frame), static_cast<float>(y_in_frame)};
    }
    (void)affine_shape(instance->alignedShape, instance->curShape, kSdmPointCount,
                       instance->rotation);
  }
  (void)get_rotamat(instance->angle, kSide, kSide, instance->rotation);
  // The search starts from the stored start shape. What is known of the earlier pose survives in
  // alignedShape, which is why the refine branch has to fill it first.
  copy_shape(instance->curShape, instance->startShape);

  if (instance->tracked) {
    if (mode == kSdmModeFollow) {
      int32_t flags[kSdmPointCount];
      for (int i = 0; i < kSdmPointCount; ++i) flags[i] = i < 3 ? 0 : i <= 10 ? 2 : 1;
      (void)affine_pnts_xy(instance->curShape, instance->alignedShape, kSdmPointCount, flags);
    }
    // The yaw is judged from the earlier levelled points, before this image has been sampled, and
    // the whole start shape is then shifted by the step.
    p.yaw_step = yaw_step_of(predict_yaw(instance->alignedShape + kSdmInnerFirst, kSdmInnerCount));
    for (int i = 0; i < kSdmPointCount; ++i)
      instance->curShape[i].x += static_cast<float>(p.yaw_step);
  }

  SdmCrop crop{};
  SdmRect valid{};
  const int32_t framed =
      norm_face(instance->frameA, image, window.x, window.y, window.width, window.height, kSide,
                &crop, &p.scale, instance->tracked, orientation, &valid);
  // Kept in the instance because finish_search maps points with them and the next follow call
  // derives its window from them.
  instance->cropLeft = crop.left;
  instance->cropTop = crop.top;
  instance->cropSide = crop.side;
  if (framed == kSdmNoWindow) {
    if (mode == kSdmModeFollow) instance->tracked = 0;
    return kSdmNoWindow;
  }
  const size_t frame_bytes = size_t{kSide} * kSide;
  if (mode == kSdmModeFollow) (void)smooth_img(instance->frameB, instance->frameA, 3);
  if (orientation != kOrientUpright) {
    (void)rota_img(instance->frameB, instance->frameA, orientation);
    // The later steps read frameA, so the turned picture has to be copied back.
    std::memcpy(instance->frameA->data, instance->frameB->data, frame_bytes);
  }
  p.levelled = instance->tracked != 0;
  if (p.levelled) {
    // The warp reads from a copy while it writes frameA. finish_search uses the same rotation
    // matrix to take the points out of the levelled frame, so the matrix must not change in
    // between.
    std::memcpy(instance->frameB->data, instance->frameA->data, frame_bytes);
    (void)affine_image(instance->frameA, instance->frameB, instance->rotation);
    const SdmPointF* a = instance->alignedShape;
    // Four fifths of the way from point 19 to point 1: rows 150 and 200 give (800 + 150) / 5 =
    // 190.
    p.suppress_row = static_cast<int32_t>((4 * a[1].y + a[19].y) / 5);
    // A positive step clears from the left edge to five pixels short of point 11, and a negative
    // one starts five pixels past point 12. With step 0 the range stays empty.
    if (p.yaw_step > 0) {
      p.suppress_from = 0;
      p.suppress_to = to_int(a[11].x - 5);
    } else if (p.yaw_step < 0) {
      p.suppress_from = to_int(a[12].x + 5);
      p.suppress_to = kSide - 1;
    }
  }
  return kSdmFound;
}

void prepare_gradients(SdmInstance* instance, const SdmPass& pass) {
  // Has to come first, because the suppression below edits the magnitudes it produces. The
  // orientations are left as computed.
  cal_gradient(instance->frameA, instance->magnitudeImage, instance->orientationImage,
               instance->orientationTable);
  if (pass.levelled) {
    (void)smooth_grad_y(instance->magnitudeImage, pass.suppress_row);
    if (pass.yaw_step != 0) {
      (void)smooth_grad_x(instance->magnitudeImage, pass.suppress_from, pass.suppress_to);
    }
  }
}

void stage_offsets(SdmInstance* instance, const int16_t* stage) {
  (void)extract_sifts(instance->curShape + kSdmInnerFirst, kSdmInnerCount, instance->magnitudeImage,
                      instance->orientationImage, instance->features, instance->descriptorScratch);
  // The regressor writes only the inner points' offsets, so zeroing the array keeps the leading
  // contour points still when update_points subtracts all of them.
  std::memset(instance->wideOffsets, 0, 2 * kSdmPointCount * sizeof(int64_t));
  cal_offsets(stage, instance->features, instance->wideOffsets + 2 * kSdmInnerFirst,
              kSdmInnerCount);
  // Brings the fixed-point sums to frame pixels: a sum of 2^28 becomes an offset of 2.
  for (int k = 0; k < 2 * kSdmPointCount; ++k) {
    instance->offsets[k] = static_cast<float>(instance->wideOffsets[k]) * 0x1p-27f;
  }
}

void run_stages(SdmInstance* instance, const int16_t* const* stages, int first, int count) {
  for (int stage = first; stage < first + count; ++stage) {
    // Descriptors are taken afresh at the points the previous stage moved, so the stages must run
    // in order and can't be merged.
    stage_offsets(instance, stages[stage]);
    (void)update_points(instance->curShape, instance->offsets, kSdmPointCount);
  }
}

int32_t finish_search(SdmInstance* instance, const SdmImage* image, const SdmPass& pass,
                      const float* cheeks, Point* out) {
  SdmPointF* cur = instance->curShape;
  SdmPointF* aligned = instance->alignedShape;
  // The contour follows from the inner points, on the shape fitted onto the mean shape.
  float ones[kSdmPointCount];
  // Passing both weights and flags makes GetAffine4Param_sdm round coordinates by adding 0.5;
  // passing only one would make it truncate them.
  int32_t flags[kSdmPointCount];
  for (int i = 0; i < kSdmPointCount; ++i) {
    ones[i] = 1.0f;
    flags[i] = 1;
  }
  SdmSimilarity fit{};
  GetAffine4Param_sdm(instance->meanShapes[0], cur, ones, flags, &fit, kSdmInnerFirst,
                      kSdmPointCount - 1);
  const float forward[kSdmMatrixValues] = {fit.a, -fit.b, fit.tx, fit.b, fit.a, fit.ty};
  (void)affine_shape(aligned, cur, kSdmPointCount, forward);
  (void)predict_cheek(aligned + kSdmInnerFirst, aligned, kSdmInnerCount, 3, cheeks);
  // Squared scale of the fit, by which the inverse map divides. With a = 2, b = 0 and tx = 10, x =
  // 20 goes to 50 and comes back as 50 / 2 - 5 = 20. A degenerate fit is all zeros, and the
  // contour points then go to the origin.
  const float d = fit.a * fit.a + fit.b * fit.b;
  if (d > 0) {
    const float backward[kSdmMatrixValues] = {
        fit.a / d,  fit.b / d, -(fit.a * fit.tx + fit.b * fit.ty) / d,
        -fit.b / d, fit.a / d, (fit.b * fit.tx - fit.a * fit.ty) / d};
    (void)affine_shape(cur, aligned, 3, backward);
  } else {
    for (int i = 0; i < 3; ++i) cur[i] = {0, 0};
  }
  if (pass.yaw_step == 0) {
    cur[0].x += kCheekInset;
    cur[2].x -= kCheekInset;
  }
  // Rated while the points are still in the frame that the gradient images were made from, so
  // before any turning back. A fresh search computes no score here.
  if (pass.mode != kSdmModeFresh) {
    copy_shape(aligned, cur);
    (void)extract_sifts(aligned, kSdmPointCount, instance->magnitudeImage,
                        instance->orientationImage, instance->features,
                        instance->descriptorScratch);
    (void)get_socre(instance->features + kSdmInnerFirst * kSdmDescriptorLength,
                    instance->scoreWeights, kSdmScoreLength, &instance->score);
  }
  // Lips are kept apart in the levelled frame, where "above" means what it says.
  const bool lips_first = instance->tracked && std::fabs(double{instance->angle}) > kQuarterTurn;
  if (lips_first) (void)check_mouse_pnt(cur, kSdmPointCount);
  if (instance->tracked) {
    (void)affine_shape(cur, cur, kSdmPointCount, instance->rotation);
    // Saved before norm_points overwrites outShape, for the blending further down.
    copy_shape(instance->prevShape, instance->outShape);
  }
  for (int i = 0; i < kSdmPointCount; ++i) {
    // One point outside the frame replaces the computed score with kLostScore, which is below
    // kFollowScore and so ends following.
    if (cur[i].x < 0 || cur[i].x > kSide || cur[i].y < 0 || cur[i].y > kSide) {
      instance->score = kLostScore;
      break;
    }
  }
  if (!lips_first) (void)check_mouse_pnt(cur, kSdmPointCount);
  const int32_t code = pass.code;
  if (code != kOrientUpright) (void)rota_shape(cur, cur, kSdmPointCount, kSide, kSide, code);
  (void)norm_points(cur, instance->outShape, kSdmPointCount, instance->cropLeft, instance->cropTop,
                    pass.scale);
  if (instance->tracked) {
    // The result is blended with the previous one in image pixels, because the crop differs from
    // call to call. curShape is then rebuilt from the blend, so the next window follows what the
    // caller was given.
    if (pass.mode == kSdmModeFollow) {
      // Three frame pixels in image pixels: a point that moved as far is taken as found.
      const int32_t found_move = 3 * instance->cropSide / kSide;
      (void)avg2pnts(instance->prevShape, instance->outShape, kSdmPointCount, instance->outShape,
                     static_cast<float>(found_move), code);
      (void)norm_pointsback(instance->outShape, cur, kSdmPointCount, instance->cropLeft,
                            instance->cropTop, pass.scale);
    }
    turn_upright(instance->angle, aligned, cur);
  }
  // The roll is measured on upright points, so the orientation turn is undone first and
  // alignedShape is made again from them.
  if (code != kOrientUpright) {
    (void)rota_shape(cur, cur, kSdmPointCount, kSide, kSide, upright_turn(code));
    turn_upright(instance->angle, aligned, cur);
  }
  float eye_line = 0;
  (void)get_rotagl(cur, kSdmPointCount, &eye_line);
  // Small changes of roll are ignored to keep the levelling steady: with angle 0.10, an eye line
  // of 0.15 changes nothing, while 0.20 is taken over.
  if (std::fabs(static_cast<double>(instance->angle) - eye_line) > kAngleHysteresis) {
    instance->angle = eye_line;
  }
  // Turned again because the next follow call expects curShape in the image's own orientation.
  if (code != kOrientUpright) (void)rota_shape(cur, cur, kSdmPointCount, kSide, kSide, code);

  if (instance->tracked) {
    SdmRect box{};
    (void)get_shape_bound(instance->outShape, kSdmPointCount, &box);
    // About a quarter of the box may hang over each border. A box 100 wide may start at -25, and
    // in an image 640 wide at 565 at the latest.
    const bool plausible = box.x >= -(box.width / 4) && box.y >= -(box.height / 4) &&
                           int64_t{box.x} + (3 * box.width) / 4 <= image->width &&
                           int64_t{box.y} + (3 * box.height) / 4 <= image->height &&
                           box.width >= kSmallestFollowedSide &&
                           box.height >= kSmallestFollowedSide;
    if (!plausible) instance->score = kLostScore;
  }
  int32_t result = kSdmFound;
  // The negated comparison also rejects a score that is not a number. Only following fails this
  // way; a refined result is returned whatever its score.
  if (pass.mode == kSdmModeFollow && !(static_cast<double>(instance->score) > kFollowScore)) {
    for (int i = 0; i < kSdmPointCount; ++i) {
      out[i] = {0, 0};
      aligned[i] = {0, 0};
    }
    instance->tracked = 0;
    result = kSdmLowConfidence;
  } else {
    for (int i = 0; i < kSdmPointCount; ++i) {
      out[i] = {to_int(std::floor(static_cast<double>(instance->outShape[i].x))),
                to_int(std::floor(static_cast<double>(instance->outShape[i].y)))};
    }
    // A first follow call that succeeds starts the tracking here, and the next one will use the
    // shape, crop and angle left in the instance.
    if (pass.mode == kSdmModeFollow) instance->tracked = 1;
  }
  (void)bound_output(out, kSdmPointCount, 0, 0, image->width - 1, image->height - 1);
  return result;
}

// Undoes finish_search's mapping in reverse order: crop, orientation, roll. It reads the
// instance's current angle, which finish_search may replace, so call it after prepare_frame and
// before finish_search.
void frame_points_of(const SdmInstance* instance, const SdmPass& pass,
                     const SdmPointF* image_points, SdmPointF* frame_points, int n) {
  (void)norm_pointsback(image_points, frame_points, n, instance->cropLeft, instance->cropTop,
                        pass.scale);
  if (pass.code != kOrientUpright) {
    (void)rota_shape(frame_points, frame_points, n, kSide, kSide, upright_turn(pass.code));
  }
  if (pass.levelled) {
    float levelling[kSdmMatrixValues];
    (void)get_rotamat(-instance->angle, kSide, kSide, levelling);
    (void)affine_shape(frame_points, frame_points, n, levelling);
  }
}

int32_t sdm_tracking(MemHandle /*memory*/, SdmInstance* instance, const SdmImage* image, int32_t x,
                     int32_t y, int32_t width, int32_t height, int32_t orientation, int32_t mode,
                     Point* out) {
  SdmPass pass;
  const int32_t prepared =
      prepare_frame(instance, image, x, y, width, height, orientation, mode, out, &pass);
  // On this path the caller's points are left as they were, since prepare_frame only reads them.
  if (prepared != kSdmFound) return prepared;
  prepare_gradients(instance, pass);
  run_stages(instance, instance->stageModels, 0, kSdmStageCount);
  return finish_search(instance, image, pass, sdm_model()->cheeks, out);
}

}  // namespace quarnel
