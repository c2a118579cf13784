// The detector's ten cascades, made by tools/train (docs/models.md says how).
#include "models/embed.h"

// Each name becomes a C symbol, and the macro adds a second one ending in _size, so both must
// match the declarations in detector.h exactly.
QUARNEL_EMBED(qfSmallFaceSparseModelTable, "detector/sparse_frontal.bin");
QUARNEL_EMBED(qfSmallFaceSparseModelTableyaw60, "detector/sparse_yaw60.bin");
QUARNEL_EMBED(qfSmallFaceSparseModelTableyawn60, "detector/sparse_yawn60.bin");
QUARNEL_EMBED(qfSmallFaceSparseModelTableRoll30, "detector/sparse_roll30.bin");
QUARNEL_EMBED(qfSmallFaceSparseModelTableRolln30, "detector/sparse_rolln30.bin");
// A missing file stops the build, because the assembler reads it through .incbin.
QUARNEL_EMBED(qfFaceModelTable_smallface, "detector/haar_frontal.bin");
QUARNEL_EMBED(qfFaceModelTableyaw60_smallface, "detector/haar_yaw60.bin");
QUARNEL_EMBED(qfFaceModelTableyawn60_smallface, "detector/haar_yawn60.bin");
QUARNEL_EMBED(qfFaceModelTableRoll30_smallface, "detector/haar_roll30.bin");
QUARNEL_EMBED(qfFaceModelTableRolln30_smallface, "detector/haar_rolln30.bin");
