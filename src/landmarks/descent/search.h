// The steps of one face's search, apart, so that the trainer runs exactly what the library runs:
// prepare_frame makes the face frame and the start shape, prepare_gradients the gradient images,
// run_stages moves the inner points, and finish_search predicts the contour, rates the result and
// maps it back into the image.
#pragma once

#include "landmarks/descent/operations.h"

namespace quarnel {

// What the steps of one search hand on to each other.
struct SdmPass {
  int32_t mode = 0;
  int32_t code = kOrientUpright;
  int32_t yaw_step = 0;
  float scale = 0;
  bool levelled = false;  // The frame was turned upright by the roll angle.
  // Gradients above a threshold are cleared from this row down (none when negative), and in the
  // columns [suppress_from, suppress_to) on the side the face turns away from.
  int32_t suppress_row = -1;
  int32_t suppress_from = 0;
  int32_t suppress_to = 0;
};

// Checks the arguments, chooses the window and fills frameA and curShape. Anything but kSdmFound
// ends the search with that result. In mode 2 `out` carries the input points.
[[nodiscard]] int32_t prepare_frame(SdmInstance* instance, const SdmImage* image, int32_t x,
                                    int32_t y, int32_t width, int32_t height, int32_t orientation,
                                    int32_t mode, const Point* out, SdmPass* pass);
// The gradient images of frameA, with the pass's suppression.
void prepare_gradients(SdmInstance* instance, const SdmPass& pass);
// The stages [first, first + count) of `stages`, each from descriptors at the current points.
void run_stages(SdmInstance* instance, const int16_t* const* stages, int first, int count);
// The stage offsets that one regressor gives at the current points, into instance->offsets.
void stage_offsets(SdmInstance* instance, const int16_t* stage);
[[nodiscard]] int32_t finish_search(SdmInstance* instance, const SdmImage* image,
                                    const SdmPass& pass, const float* cheeks, Point* out);

// Image points in the search's frame: the face frame, turned upright and levelled as the pass
// left it.
void frame_points_of(const SdmInstance* instance, const SdmPass& pass,
                     const SdmPointF* image_points, SdmPointF* frame_points, int n);

}  // namespace quarnel
