// The drawn pouch shape under an image-left eye: 120 x 95, 255 inside and 0 outside, its outer
// end at the left. Key points: (0, 5) outer end, (60, 29) below the eye centre, (119, 11) inner
// end, (59, 80) bottom. The table holds the inside's inclusive column runs by row and is expanded
// at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace quarnel {

inline constexpr int kPouchWidth = 120;
inline constexpr int kPouchHeight = 95;

struct PouchRun {
  uint8_t row;
  uint8_t first;
  uint8_t last;
};

// clang-format off
inline constexpr PouchRun kPouchRuns[] = {
    {20, 102, 105}, {21, 100, 109}, {22, 24, 30}, {22, 98, 110}, {23, 18, 32}, {23, 95, 110},
    {24, 16, 35}, {24, 92, 110}, {25, 15, 39}, {25, 89, 110}, {26, 14, 42}, {26, 85, 110},
    {27, 14, 47}, {27, 81, 110}, {28, 14, 53}, {28, 75, 111}, {29, 14, 111}, {30, 13, 109},
    {31, 12, 108}, {32, 12, 107}, {33, 12, 106}, {34, 13, 105}, {35, 14, 104}, {36, 14, 104},
    {37, 13, 104}, {38, 12, 104}, {39, 13, 105}, {39, 112, 113}, {40, 14, 106}, {40, 110, 112},
    {41, 14, 112}, {42, 18, 112}, {43, 19, 111}, {44, 20, 111}, {45, 20, 108}, {46, 21, 107},
    {47, 21, 106}, {48, 21, 105}, {49, 21, 105}, {50, 21, 105}, {51, 21, 106}, {52, 21, 105},
    {53, 21, 98}, {54, 22, 97}, {55, 22, 96}, {56, 22, 96}, {57, 22, 96}, {58, 27, 96},
    {59, 28, 97}, {60, 31, 98}, {61, 32, 99}, {62, 33, 100}, {63, 34, 97}, {64, 34, 96},
    {65, 35, 95}, {66, 35, 94}, {67, 35, 93}, {68, 36, 88}, {69, 36, 48}, {69, 52, 87},
    {70, 37, 47}, {70, 53, 86}, {71, 38, 46}, {71, 54, 86}, {72, 54, 76}, {72, 84, 86},
    {73, 55, 67}, {73, 74, 75}, {74, 56, 63}, {75, 57, 61},
};
// clang-format on

constexpr std::array<uint8_t, kPouchWidth * kPouchHeight> make_pouch() {
  std::array<uint8_t, kPouchWidth * kPouchHeight> pixels{};
  for (const PouchRun& run : kPouchRuns) {
    for (int x = run.first; x <= run.last; ++x) pixels[run.row * kPouchWidth + x] = 255;
  }
  return pixels;
}

inline constexpr std::array<uint8_t, kPouchWidth* kPouchHeight> kPouchTemplate = make_pouch();

}  // namespace quarnel
