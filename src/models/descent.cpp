/*
 * Places the descent search's tables, with their size, in read-only data.
 */
#include "models/descent.h"

#include "models/embed.h"

QUARNEL_EMBED(quarnel_descent_model, "descent.bin");
