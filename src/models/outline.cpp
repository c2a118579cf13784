/*
 * Embeds the six trained tables of the outline search, each under the name that the header
 * declares for it.
 */
#include "models/outline.h"

#include "models/embed.h"

QUARNEL_EMBED(quarnel_outline_classifiers, "outline_classifiers.bin");
QUARNEL_EMBED(quarnel_outline_global, "outline_global.bin");
QUARNEL_EMBED(quarnel_outline_eyes, "outline_eyes.bin");
QUARNEL_EMBED(quarnel_outline_left_eye, "outline_left_eye.bin");
QUARNEL_EMBED(quarnel_outline_right_eye, "outline_right_eye.bin");
QUARNEL_EMBED(quarnel_outline_mouth, "outline_mouth.bin");
