// The one place that selects an instruction set at run time.
//
// Row loops are plain C++ that the compiler vectorises. vectorised() runs its argument compiled for
// AVX2 where the processor has it, and as the target's baseline (SSE2, NEON) elsewhere. Everything
// the argument calls is inlined into it, so wrap a plane's loop, not a whole effect, and keep the
// row functions visible in the same file.
#pragma once

namespace quarnel {

#if defined(__x86_64__)

template <typename Work>
__attribute__((target("avx2"), flatten)) void run_with_avx2(const Work& work) {
  work();
}

template <typename Work>
void vectorised(const Work& work) {
  if (__builtin_cpu_supports("avx2")) {
    run_with_avx2(work);
  } else {
    work();
  }
}

#else

template <typename Work>
void vectorised(const Work& work) {
  work();
}

#endif

}  // namespace quarnel
