// Corner refinement: the two eye centres become four eye corners at the weighted corner peaks near
// the ends of each dark eye blob, and the eyebrow ends and lip middles follow by fixed offsets.
#pragma once

#include <cstdint>

#include "features/base/stolvo.h"

namespace quarnel {

// Whether a corner pair's slant, atan(dy / dx) of the real quotient, lies more than 25 degrees
// from the eye line's angle `level`. A pair in one place (0 / 0) never does.
bool slant_disagrees(Point left, Point right, double level);

extern "C" {
// ln(i + 1) x 2^20, truncated.
extern const int32_t qfLogTab[256];
// `points` is the 19-point set in crop coordinates; 0, 7, 8 and 10 are read.
int32_t RefineFeatureCorners(MemHandle memory, int32_t* points, const QfImage* crop);
void MinMaxInRect(const QfImage* image, const Rect* rect, double* min, double* max, Point* at);
void WeightedPeakInRect(const QfImage* image, const Rect* rect, Point* at);
}

}  // namespace quarnel
