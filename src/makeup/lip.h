// The lip curves, masks and effects below the API (lip_mask.cpp, gloss_mask.cpp, lips.cpp).
#pragma once

#include "makeup/internal.h"

namespace quarnel {
extern "C" {

// Four points (a closed curve of two arcs) or seven (three arcs); other counts build nothing.
int32_t qfmCreateOuterLipCurve(MemHandle memory, const Point* points, int32_t count, Curve* out,
                               int32_t scale);
int32_t qfmCreateInnerLipCurve(MemHandle memory, const Point* points, int32_t count, Curve* out,
                               int32_t scale);
// Points P0..P5: corners, top, bottom, inner top, inner bottom; with `closed` P4 and P5 are set to
// the middle of P1 and P3 first.
int32_t qfmCreateLipMask(MemHandle memory, Point* points, AreaMask* out, const MakeupModel* model,
                         int32_t closed);
int32_t qfmCreateLipMaskByCurve(MemHandle memory, const Curve* outer, const Curve* inner,
                                int32_t scale, AreaMask* out);
int32_t _CreateLipLineMask(MemHandle memory, Point* points, AreaMask* out, const Offscreen* plane,
                           const Point* templ_points);
// Clears the part of the mask left of the directed line a -> b; with `restore` the disk on ab is
// copied back from the source.
void qfmTrimMaskBy2Pt(const AreaMask* mask, Point a, Point b, const AreaMask* source,
                      int32_t restore);
void qfmGetMouthLineProfile(int32_t* profile, const AreaMask* mask, const Point* t);
Point* qfmFindCentreSeed(Point* out, const uint8_t* data, int32_t step, int32_t width,
                         int32_t height);
int32_t qfmFillInvertUphill(MemHandle memory, const MakeupMask* mask, int32_t x, int32_t y);

int32_t qfmCreateLipGlossMask(MemHandle memory, const Offscreen* image, const Point* points,
                              const AreaMask* lip_mask, int32_t weight, const MakeupModel* model,
                              AreaMask* out);
int32_t qfmTuneLipPtsToSix(const Point* outer, const Point* inner, const Point* lip_points,
                           int32_t lip_mode, const Curve* outer_curve, const Curve* inner_curve,
                           Point* out);
int32_t qfmLipStick(MemHandle memory, const Offscreen* image, const AreaMask* lip_mask,
                    uint32_t colour, int32_t intensity);
int32_t qfmLipGloss(MemHandle memory, const Offscreen* image, const AreaMask* lip_mask,
                    const Point* points, int32_t intensity, const MakeupModel* model);
int32_t qfmLipArea(const Point* points, const MakeupModel* model, Rect* out);
int32_t qfmLipTattoos(MemHandle memory, const Offscreen* image, const Point* points,
                      const MakeupModel* model, const AreaMask* lip_mask, int32_t intensity);

}  // extern "C"
}  // namespace quarnel
