// The clean parameters per soften level and model, the luma weight table and the memory figures.
#include <algorithm>
#include <array>

#include "base/image/formats.h"
#include "base/layout.h"
#include "base/memory/memory_names.h"
#include "skin/soften/clean.h"

namespace quarnel {
namespace {

// Mode bytes of levels 0 to 3 (byte 0 first) by the model's low nibble: luma, then chroma.
constexpr uint32_t kModes[4][2] = {
    {0x14141900, 0x14140000},  // Any nibble but 1 to 3.
    {0x14141400, 0x14141400},
    {0x10101414, 0x10101414},
    {0x10101014, 0x10101014},
};

// The value is not masked, so it must fit in 8 bits, and the index must be 0 to 3 to keep the
// shift below 32. With word 0x14141900, index 0 and value 0x14 the result is 0x14141914.
uint32_t with_byte(uint32_t word, int32_t index, uint32_t value) {
  const int32_t shift = 8 * index;
  return (word & ~(0xFFu << shift)) | (value << shift);
}

uint32_t byte_of(uint32_t word, int32_t index) { return (word >> (8 * index)) & 0xFF; }

// The weight climbs in bands whose slope steepens: 1 to 4 below luma 64, 5 to 8 up to 79, 9 to 16
// up to 95, 17 to 64 up to 143, then flat at 64. Dark pixels therefore get little filtering.
constexpr std::array<uint8_t, 256> make_luma_weights() {
  std::array<uint8_t, 256> table{};
  for (int32_t y = 0; y < 256; ++y) {
    int32_t weight = 64;
    if (y < 64) {
      weight = 1 + y / 16;
    } else if (y < 80) {
      weight = 5 + (y - 64) / 4;
    } else if (y < 96) {
      weight = 9 + (y - 80) / 2;
    } else if (y < 144) {
      // The offset joins both neighbours without a jump: 96 gives 17 after the 16 of luma 95, and
      // 143 gives 64, the flat value from 144 on.
      weight = y - 79;
    }
    table[y] = static_cast<uint8_t>(weight);
  }
  return table;
}
constexpr auto kLumaWeights = make_luma_weights();
static_assert(kLumaWeights[0] == 1 && kLumaWeights[63] == 4 && kLumaWeights[64] == 5 &&
              kLumaWeights[80] == 9 && kLumaWeights[96] == 17 && kLumaWeights[143] == 64 &&
              kLumaWeights[255] == 64);

// The chroma planes' share of the luma plane's area, in quarters.
int32_t chroma_quarters(uint32_t format) { return 8 >> chroma_subsampling(format); }

}  // namespace

uint8_t clean_luma_weight(int32_t luma) { return kLumaWeights[std::clamp(luma, 0, 255)]; }

// Summing the two shifts gives the power of two by which one chroma plane is smaller than luma:
// halved both ways gives 2, so chroma_quarters answers 8 >> 2 = 2, half the luma area for both
// planes together.
int32_t chroma_subsampling(uint32_t format) {
  const LayoutInfo info = describe(layout_of_skin(format));
  return info.chroma_shift_x + info.chroma_shift_y;
}

// The comparisons are strict, so a photo of exactly 2097152 pixels still gets the smallest floor.
int32_t clean_pool_floor(int64_t pixels) {
  if (pixels > 16777216) return 0xA00000;
  if (pixels > 5242880) return 0x800000;
  if (pixels > 2097152) return 0x400000;
  return 0x380000;
}

extern "C" {

// Writes gains, strengths, detail factors and modes only; the level counts, white_gain, black_gain
// and pool keep what the caller put there.
void PL31SetDefaultCleanParam(PL31CleanParam* p, int32_t levels, int32_t soften_level,
                              int32_t model) {
  if (p == nullptr) return;
  // Levels saturate: below 0 nothing is filtered, and far above 100 the gains have long reached
  // what the weight map can hold.
  const int64_t level = std::clamp<int64_t>(soften_level, 0, 1000000);
  // The gain stays at 256 up to level 50, where the square also gives 256, then grows: level 100
  // gives 1024. The largest clamped level passes 32 bits here, hence the 64-bit arithmetic and
  // narrow().
  const int64_t c = level <= 49 ? 256 : level * level * 256 / 2500;
  // Strength rises linearly to 256 at level 50, so level 25 gives 128. Level 0 gives 0, which
  // filter_plane takes as no filtering although the gain is still 256.
  const int64_t d = level <= 50 ? level * 256 / 50 : 256;
  const int64_t f = d * 70 / 100;
  // Detail runs from 256 (unchanged) at level 0 through 320 at level 50 to 384, one and a half
  // times, from level 100.
  const int64_t e = level <= 100 ? (level / 2 + 100) * 256 / 100 : 384;
  auto narrow = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  for (int32_t k = 0; k < kCleanMaxLevels; ++k) {
    p->luma_gain[k] = narrow(c);
    p->chroma_gain[k] = narrow(c);
    // The finest level is held back most: at full strength luma gets 128 there and 179 below it,
    // while chroma gets 179, 204, then 256.
    p->luma_strength[k] = narrow(k == 0 ? d / 2 : f);
    p->chroma_strength[k] = narrow(k == 0 ? f : k == 1 ? d * 80 / 100 : d);
  }
  for (int32_t k = 0; k < 5; ++k) {
    p->luma_detail[k] = k == 0 ? 256 : narrow(e);
    p->chroma_detail[k] = 256;
  }
  const uint32_t nibble = static_cast<uint32_t>(model) & 0xF;
  const uint32_t* modes = kModes[nibble >= 1 && nibble <= 3 ? nibble : 0];
  uint32_t luma = modes[0];
  uint32_t chroma = modes[1];
  // With fewer than four levels the coarsest one takes the mode of byte 3. For two levels and
  // nibble 0, luma 0x14141900 becomes 0x14141400 and chroma 0x14140000 becomes 0x14141414, as
  // chroma's next finer level is replaced too.
  if (levels >= 1 && levels <= 3) {
    luma = with_byte(luma, levels - 1, byte_of(luma, 3));
    chroma = with_byte(chroma, levels - 1, byte_of(chroma, 3));
    if (levels >= 2) chroma = with_byte(chroma, levels - 2, byte_of(chroma, 3));
  }
  p->luma_modes = luma;
  p->chroma_modes = chroma;
}

// An estimate of pyramid planes plus weight maps, saturated at INT32_MAX. A 100 x 100 block with
// two luma levels, no chroma and zero steps has margin 32, so it needs 16384 + 132 * 132 + 66 * 66
// = 38164 bytes.
int32_t PL31SkinClean_BlockMemSize(const int32_t* size, int32_t luma_levels, int32_t chroma_levels,
                                   int32_t x_step, int32_t y_step, uint32_t luma_modes,
                                   uint32_t chroma_modes, uint32_t format) {
  if (size == nullptr) return 0;
  const int64_t w = size[0];
  const int64_t h = size[1];
  const int32_t levels = std::clamp(std::max(luma_levels, chroma_levels), 0, kCleanMaxLevels);
  const int64_t margin = int64_t{8} << levels;
  const int32_t quarters = chroma_quarters(format);
  int64_t total = 16384;
  for (int32_t i = 0; i < std::clamp(luma_levels, 0, kCleanMaxLevels); ++i) {
    total += ((w + margin) >> i) * ((h + margin) >> i);
  }
  for (int32_t i = 0; i < std::clamp(chroma_levels, 0, kCleanMaxLevels); ++i) {
    total += ((w + margin) >> i) * ((h + margin) >> i) * quarters / 4;
  }
  // Steps of zero or less skip the maps, which also keeps the divisions below valid. Otherwise
  // each non-zero mode byte counts one map, whatever the number of levels.
  if (x_step > 0 && y_step > 0) {
    const int64_t map =
        int64_t{PL31JMemLength(static_cast<int32_t>(w / x_step + 8))} * (h / y_step + 8);
    for (int32_t k = 0; k < 4; ++k) {
      if (byte_of(luma_modes, k) != 0) total += map;
      if (byte_of(chroma_modes, k) != 0) total += map * quarters / 4;
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

}  // extern "C"
}  // namespace quarnel
