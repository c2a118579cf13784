// The detector's compiled-in cascades: five sparse and five LUT Haar tables (frontal, yaw +60,
// its mirror, roll +30, its mirror).
#pragma once

#include <cstdint>

extern "C" {
// The extern on each line is needed even inside the braces: without it a const array would be a
// definition, not a declaration.
extern const uint8_t qfSmallFaceSparseModelTable[];
// The length in bytes, taken by the assembler from the embedded file. Readers need it because
// sizeof cannot be applied to an array declared without a bound.
extern const uint32_t qfSmallFaceSparseModelTable_size;
extern const uint8_t qfSmallFaceSparseModelTableyaw60[];
extern const uint32_t qfSmallFaceSparseModelTableyaw60_size;
extern const uint8_t qfSmallFaceSparseModelTableyawn60[];
extern const uint32_t qfSmallFaceSparseModelTableyawn60_size;
extern const uint8_t qfSmallFaceSparseModelTableRoll30[];
extern const uint32_t qfSmallFaceSparseModelTableRoll30_size;
extern const uint8_t qfSmallFaceSparseModelTableRolln30[];
extern const uint32_t qfSmallFaceSparseModelTableRolln30_size;
// The LUT Haar tables start here; like the sparse ones, they are aligned to 16 bytes by
// QUARNEL_EMBED.
extern const uint8_t qfFaceModelTable_smallface[];
extern const uint32_t qfFaceModelTable_smallface_size;
extern const uint8_t qfFaceModelTableyaw60_smallface[];
extern const uint32_t qfFaceModelTableyaw60_smallface_size;
extern const uint8_t qfFaceModelTableyawn60_smallface[];
extern const uint32_t qfFaceModelTableyawn60_smallface_size;
extern const uint8_t qfFaceModelTableRoll30_smallface[];
extern const uint32_t qfFaceModelTableRoll30_smallface_size;
extern const uint8_t qfFaceModelTableRolln30_smallface[];
extern const uint32_t qfFaceModelTableRolln30_smallface_size;
}
