// What a first-fit pool guarantees of the blocks it hands out.
#pragma once

#include <cstddef>

namespace quarnel {

// Every data pointer of a pool is a multiple of this. 32-bit targets keep the word alignment that
// pools have always had there, and that every access the library makes on them needs; 64-bit ones
// align for any type, since their pointers alone need 8 bytes.
inline constexpr int kPoolAlignment = sizeof(void*) == 4 ? 4 : alignof(std::max_align_t);

}  // namespace quarnel
