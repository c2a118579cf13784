/*
 * Times a benchmark's work round by round and divides the fastest round by the fastest memcpy of a
 * 48 MB buffer, which gives the figure M. The copy is timed on the first call in the process and
 * shared by later ones; the large portrait is likewise built once, on first use.
 */
#include "measure.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

namespace quarnel {
namespace {

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double copy_seconds() {
  const std::vector<uint32_t> source(4000 * 3000, 1);
  // Filling the destination touches its memory before the first timed copy.
  std::vector<uint32_t> destination(source.size(), 2);
  const auto copy = [&] {
    std::memcpy(destination.data(), source.data(), source.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(destination.data());
  };
  double fastest = seconds_of(copy);
  for (int round = 0; round < 20; ++round) fastest = std::min(fastest, seconds_of(copy));
  return fastest;
}

}  // namespace

void measure(benchmark::State& state, const std::function<void()>& work,
             const std::function<void()>& prepare) {
  static const double unit = copy_seconds();
  double fastest = std::numeric_limits<double>::infinity();
  for ([[maybe_unused]] auto round : state) {
    prepare();
    const double seconds = seconds_of(work);
    // Takes effect because QUARNEL_BENCHMARK sets UseManualTime; prepare falls outside it.
    state.SetIterationTime(seconds);
    fastest = std::min(fastest, seconds);
  }
  // A 12 ms round against a 3 ms copy gives 4.
  state.counters["M"] = fastest / unit;
  state.counters["ms"] = fastest * 1000;
  state.counters["memcpy_ms"] = unit * 1000;
}

const Portrait& large_portrait() {
  static const Portrait portrait = framed_portrait(4000, 3000);
  return portrait;
}

}  // namespace quarnel
