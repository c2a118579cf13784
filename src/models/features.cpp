// The feature detector's cascades, made by tools/train (docs/models.md says how).
#include "models/embed.h"

QUARNEL_EMBED(cascade_open_eye_stolvo, "features/open_eye.bin");
QUARNEL_EMBED(qfNoseModel, "features/nose.bin");
QUARNEL_EMBED(qfMouthModel, "features/mouth.bin");
QUARNEL_EMBED(qfFaceModel, "features/face.bin");
