// Speed is reported in M: the time that this machine takes, in the same run, to copy a 4000 x 3000
// ARGB photo (48 MB) with memcpy.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>

#include "common/portraits.h"

namespace quarnel {

// Times `work` by the wall clock, after an untimed `prepare` each round, and reports the fastest
// round as the counter "M", and as "ms" beside the copy's own "memcpy_ms".
void measure(
    benchmark::State& state, const std::function<void()>& work,
    const std::function<void()>& prepare = [] {});

// 4000 x 3000, with a face a third of its width.
const Portrait& large_portrait();

}  // namespace quarnel

#define QUARNEL_BENCHMARK(function) \
  BENCHMARK(function)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond)
