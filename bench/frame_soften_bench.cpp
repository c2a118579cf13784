// The frame soften engine on a 1920 x 1080 frame, after the call that configures it: the two half
// frames' pyramids, the skin mask, the filters and the rebuild, in NV21 and packed YUYV.
#include <cstdint>
#include <random>
#include <vector>

#include "measure.h"
#include "quarnel/frame_soften.h"

namespace quarnel {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void run(benchmark::State& state, uint32_t format) {
  const bool packed = format == kFormatYuyv;
  // YUYV holds luma and chroma in one plane at two bytes a pixel, 3840 a row, so the chroma vector
  // stays empty.
  const int pitch = packed ? 2 * kWidth : kWidth;
  std::vector<uint8_t> luma(static_cast<size_t>(pitch) * kHeight);
  std::vector<uint8_t> chroma(packed ? 0 : static_cast<size_t>(kWidth) * kHeight / 2);
  std::mt19937 random(1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // An ellipse about the centre, reaching 300 rows up and down and, through the division by 4,
      // 600 columns to each side: on the middle row x = 1559 is inside and 1560 is not.
      const bool face = (x - 960) * (x - 960) / 4 + (y - 540) * (y - 540) < 300 * 300;
      const uint8_t value = static_cast<uint8_t>((face ? 150 : 90) + random() % 16);
      if (packed) {
        luma[static_cast<size_t>(y) * pitch + 2 * x] = value;
        // The odd byte carries U at even x and V at odd x, while NV21 below stores V first; hence
        // the swapped 110 and 150.
        luma[static_cast<size_t>(y) * pitch + 2 * x + 1] =
            static_cast<uint8_t>(x % 2 ? (face ? 150 : 128) : (face ? 110 : 128));
      } else {
        luma[static_cast<size_t>(y) * pitch + x] = value;
        if (y % 2 == 0) {
          chroma[static_cast<size_t>(y / 2) * kWidth + x] =
              static_cast<uint8_t>(x % 2 ? (face ? 110 : 128) : (face ? 150 : 128));
        }
      }
    }
  }
  Offscreen frame{};
  frame.format = format;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.ppu8Plane[0] = luma.data();
  frame.pi32Pitch[0] = pitch;
  if (!packed) {
    frame.ppu8Plane[1] = chroma.data();
    frame.pi32Pitch[1] = kWidth;
  }
  // Taken before the engine touches the frame. The restore between rounds must keep the storage,
  // since frame holds raw pointers into it; equal sizes let the assignment copy in place.
  const std::vector<uint8_t> original_luma = luma;
  const std::vector<uint8_t> original_chroma = chroma;
  FrameSoften* engine = QEG_SkinSoften_Init();
  const FrameSoftenParams params{48, 36, 64, 1, 0, 0};
  // Runs untimed, so the engine's first-call setup stays out of the figures.
  QEG_SkinSoften(engine, &frame, nullptr, nullptr, &params);
  measure(
      state, [&] { QEG_SkinSoften(engine, &frame, nullptr, nullptr, &params); },
      [&] {
        luma = original_luma;
        chroma = original_chroma;
      });
  QEG_SkinSoften_UnInit(engine);
}

void FrameSoftenNv21(benchmark::State& state) { run(state, kFormatNv21); }
void FrameSoftenYuyv(benchmark::State& state) { run(state, kFormatYuyv); }

}  // namespace

QUARNEL_BENCHMARK(FrameSoftenNv21);
QUARNEL_BENCHMARK(FrameSoftenYuyv);

}  // namespace quarnel
