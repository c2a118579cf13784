// The outline search's trained tables, made by tools/train/outline (docs/models.md).
//
// quarnel_outline_classifiers: the classifier table, 1,268,480 bytes of 64-byte lookup tables (32
// signed 16-bit little-endian scores each), the section of each model at its fixed offset.
//
// The other five are each model's compiled-in tables, little-endian, after char magic[4] and
// uint32 version 1; a weak classifier's configuration is {kind, dx, dy, width, height} and its
// range two floats {min, max}; shape models are a mean (x, y per point, in the model's 200 x 200
// frame), eigenvalues (largest first) and eigenvectors (2n rows, all x then all y, of one float
// per mode):
//   quarnel_outline_global    "QOGL": configs[7400], ranges[7400], the 95-point, 30-mode model.
//   quarnel_outline_eyes      "QOEY": configs[2200], ranges[2200], lookup tables[2200], the
//                                     24-point, 27-mode model.
//   quarnel_outline_left_eye  "QOLE", quarnel_outline_right_eye "QORE": configs[1100],
//                                     ranges[1100], the 12-point, 15-mode model.
//   quarnel_outline_mouth     "QOMO": configs[3][3000] of the point sets A, B and C, their ranges,
//                                     their thresholds[3][3 levels][20 points][3 stages]; the box
//                                     cascade's configs[220], ranges[220] and thresholds[6]; the
//                                     refinement's configs[1000] and ranges[1000]; then the means
//                                     of the level, upper-lip, lower-lip, open-mouth and refinement
//                                     models, their eigenvalues and their eigenvectors.
// The lists of each model come in build order: level 0, 1, 2, active points ascending.
#pragma once

#include <cstdint>

extern "C" const uint8_t quarnel_outline_classifiers[];
extern "C" const uint32_t quarnel_outline_classifiers_size;
extern "C" const uint8_t quarnel_outline_global[];
extern "C" const uint32_t quarnel_outline_global_size;
extern "C" const uint8_t quarnel_outline_eyes[];
extern "C" const uint32_t quarnel_outline_eyes_size;
extern "C" const uint8_t quarnel_outline_left_eye[];
extern "C" const uint32_t quarnel_outline_left_eye_size;
extern "C" const uint8_t quarnel_outline_right_eye[];
extern "C" const uint32_t quarnel_outline_right_eye_size;
extern "C" const uint8_t quarnel_outline_mouth[];
extern "C" const uint32_t quarnel_outline_mouth_size;
