/*
 * Embeds the makeup template blob under the name its header declares.
 */
#include "models/makeup_templates.h"

#include "models/embed.h"

QUARNEL_EMBED(quarnel_makeup_templates, "makeup_templates.bin");
