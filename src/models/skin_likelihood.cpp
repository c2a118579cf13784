/*
 * Embeds the skin likelihood table under the name its header declares.
 */
#include "models/skin_likelihood.h"

#include "models/embed.h"

QUARNEL_EMBED(quarnel_skin_likelihood, "skin_likelihood.bin");
