// The descent search's trained tables, made by tools/train/descent (docs/models.md).
//
// Little-endian, in this order:
//   char magic[4] "QSDM"; uint32 version 1;
//   int16 stages[4][48][3073]  the regressors, 128 x the real weight, within +-2047;
//   int32 confidence[3072]     8192 x the real weight, within +-2047;
//   float cheeks[3][2][48]     the contour points from the 24 inner ones.
#pragma once

#include <cstdint>

extern "C" const uint8_t quarnel_descent_model[];
extern "C" const uint32_t quarnel_descent_model_size;
