// Nose and mouth location on the upright gray crop: the nose cascade over a band below the eyes,
// the mouth cascade over the lower face or a box estimated from the nose, then the mouth centre
// and corners from the strongest dark horizontal band.
#pragma once

#include <cstdint>

#include "features/cascades/hid_cascade.h"
#include "quarnel/features.h"

namespace quarnel {

// One end of the dark mouth line in a 0/255 map, from a prior: the first set pixel found outward
// from it (columns prior.x + k, then prior.x - k above 0, for k below a third of the width; in
// each, rows prior.y + j, then prior.y - j, for j below half the height), then the walk along the
// line in `direction` (-1 or 1), growing its vertical run. The column reached and the mean row of
// its set pixels in the run; the prior when nothing is found.
Point mouth_line_end(const QfImage* map, Point prior, int32_t direction);

extern "C" {
[[nodiscard]] int32_t LocateNoseAndMouth(MemHandle memory, const FeatureCascades* cascades,
                                         const QfImage* crop, const QfImage* host, int32_t* points,
                                         int32_t extra, ProgressCallback progress, void* param,
                                         int32_t total);
[[nodiscard]] int32_t RunFeatureCascade(MemHandle memory, const QfImage* image, const QfImage* mask,
                                        HidCascade* cascade, Rect* boxes, int32_t mode,
                                        ProgressCallback callback, void* callback_param,
                                        int32_t progress);
int32_t isValidMouth(const Rect* box, int32_t nose_count, const int32_t* points,
                     const QfImage* crop);
void DarkBandResponse(const QfImage* source, QfImage* destination, QfMemManager* manager,
                      int32_t a);
QfImage* PercentileThreshold(const QfImage* source, QfImage* destination, QfMemManager* manager);
}
}  // namespace quarnel
