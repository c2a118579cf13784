// Corner refinement: the two eye centres become four eye corners at the weighted corner peaks near
// the ends of each dark eye blob, and the eyebrow ends and lip middles follow by fixed offsets.
#pragma once

#include <cstdint>

#include "features/base/stolvo.h"

namespace quarnel {

struct QfPoint {
  int32_t x, y;
};

extern "C" {
// ln(i + 1) x 2^20, truncated.
extern const int32_t qfLogTab[256];
// `points` is the 19-point set in crop coordinates; 0, 7, 8 and 10 are read.
int32_t RefineFeatureCorners(MemHandle memory, int32_t* points, const QfImage* crop);
void MinMaxInRect(const QfImage* image, const Rect* rect, double* min, double* max, QfPoint* at);
void WeightedPeakInRect(const QfImage* image, const Rect* rect, QfPoint* at);
}

}  // namespace quarnel
