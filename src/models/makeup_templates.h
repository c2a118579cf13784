// The built-in makeup template blob: five records of the makeup engine's blob format, in order the
// eye (200 x 86, four key points), the sparkle texture (608 x 608), the glitter texture (256 x 184,
// two key points), the lips (120 x 95, six key points) and the lip gloss (120 x 100, the lips'
// points), each one gray plane whose pitch is its width. Drawn by
// tools/generate/makeup_templates.cpp (docs/models.md).
#pragma once

#include <cstdint>

extern "C" const uint8_t quarnel_makeup_templates[];
extern "C" const uint32_t quarnel_makeup_templates_size;
