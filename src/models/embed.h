// Embeds a committed table in the library's read-only data.
#pragma once

#include <cstdint>

// Defines, with C linkage, `name` (the bytes of `file` under src/models/, aligned to 16) and
// `name##_size`. The family's header declares both:
//   extern "C" const uint8_t name[];
//   extern "C" const uint32_t name_size;
// clang-format off
#define QUARNEL_EMBED(name, file)                       \
  asm(".pushsection .rodata\n"                          \
      ".global " #name ", " #name "_size\n"             \
      ".type " #name ", %object\n"                      \
      ".type " #name "_size, %object\n"                 \
      ".balign 16\n"                                    \
      #name ":\n"                                       \
      ".incbin \"" QUARNEL_MODEL_DIRECTORY file "\"\n"  \
      ".L" #name "_end:\n"                              \
      ".size " #name ", . - " #name "\n"                \
      ".balign 4\n"                                     \
      #name "_size:\n"                                  \
      ".long .L" #name "_end - " #name "\n"             \
      ".size " #name "_size, 4\n"                       \
      ".popsection\n")
// clang-format on
