// The frame soften engine's filter stages.
//
// The weight map says per coarse pixel how strongly the block under it is smoothed:
// (mask x luminance gain x soften gain) >> 16, 1..255. The block non-local filter averages an
// 8 x 8 block with its one- and two-pixel displacements, each weighted by T64 of
// (SAD^2 / 64 x (strength / weight) + 8192) >> 14, so a flat skin block is averaged and an edge or
// a non-skin block keeps its own pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "base/buffer.h"
#include "skin/soften/frame_engine.h"
#include "skin/soften/frame_kernels.h"

namespace quarnel {

namespace {

// The pieces join without a drop: 63 gives 4 and 64 gives 5, 95 gives 16 and 96 gives 17, and 143
// reaches the 64 that holds from there on.
constexpr int noise_gain(int y) {
  if (y < 64) return 1 + y / 16;
  if (y < 80) return 5 + (y - 64) / 4;
  if (y < 96) return 9 + (y - 80) / 2;
  if (y < 144) return y - 79;
  return 64;
}

constexpr std::array<uint8_t, 256> noise_table() {
  std::array<uint8_t, 256> table{};
  for (int y = 0; y < 256; ++y) table[y] = static_cast<uint8_t>(noise_gain(y));
  return table;
}

}  // namespace

// 1 + Y/16 up to 63, then steeper up to 143, 64 above.
extern "C" constinit const std::array<uint8_t, 256> g_pDefNoiseTable = noise_table();
static_assert(sizeof(g_pDefNoiseTable) == 256, "read from outside as 256 bytes");

namespace {

struct Offset {
  int8_t dx, dy;
};

constexpr Offset kWindow3[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                               {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
// Sixteen of the 24 neighbours: the corners and the four points two pixels straight out are
// missing, so the general loop in window_offsets would not give this list for 5.
constexpr Offset kWindow5[] = {{-1, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1},
                               {2, -1},  {-1, 0}, {1, 0},   {-2, 1},  {-1, 1}, {0, 1},
                               {1, 1},   {2, 1},  {-1, 2},  {1, 2}};
constexpr int kMaxOffsets = 15 * 15 - 1;
constexpr int kMaxWindow = 15;

// The offsets of a w x w window less its centre, row by row, or the two fixed lists.
int window_offsets(int window, Offset* offsets) {
  if (window == 3) return std::copy(std::begin(kWindow3), std::end(kWindow3), offsets) - offsets;
  if (window == 5) return std::copy(std::begin(kWindow5), std::end(kWindow5), offsets) - offsets;
  // Other sizes are held to 1..15 so that the list fits kMaxOffsets. An even size acts as the next
  // odd one: 4 gives radius 2 and 24 offsets.
  const int radius = std::clamp(window, 1, kMaxWindow) / 2;
  int count = 0;
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (dx != 0 || dy != 0) offsets[count++] = {static_cast<int8_t>(dx), static_cast<int8_t>(dy)};
    }
  }
  return count;
}

constexpr int kMaskShift[9] = {0, 0, 1, 0, 2, 0, 0, 0, 3};

// Positions past the edge repeat the last cell. fltImgNL needs this because a half's view is
// rounded up to whole blocks and can reach beyond its weight map. Both dimensions must be at least
// 1.
int mask_at(const FrameSoftenMask& mask, int x, int y) {
  x = std::clamp(x, 0, mask.width - 1);
  y = std::clamp(y, 0, mask.height - 1);
  return mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x];
}

// Reads around the block as far as the offsets reach. The output must be other memory than the
// input, because later blocks still compare and average these pixels unfiltered.
void filter_block(const uint8_t* in, int in_pitch, uint8_t* out, int out_pitch, int block,
                  const Offset* offsets, int offset_count, uint32_t k, const int32_t* table) {
  int32_t weights[kMaxOffsets];
  // The block's own weight, equal to the table's first entry, which also keeps the divisor above
  // zero. If no displacement counts, the reciprocal is 4096 and each pixel comes out unchanged.
  int32_t total = 16;
  for (int i = 0; i < offset_count; ++i) {
    const uint8_t* moved = in + offsets[i].dy * in_pitch + offsets[i].dx;
    uint64_t sad = 0;
    for (int y = 0; y < block; ++y) {
      for (int x = 0; x < block; ++x)
        sad += std::abs(in[y * in_pitch + x] - moved[y * in_pitch + x]);
    }
    // With strength 10240 and weight 64, k is 160; a SAD of 320, five levels a pixel, gives 102400
    // >> 6 = 1600, then 264192 >> 14 = 16, for which the table holds 6. A SAD of 16320 with k 5120
    // would overflow 32 bits.
    const uint64_t index = (((sad * sad) >> 6) * k + 8192) >> 14;
    weights[i] = index <= 63 ? table[index] : 0;
    total += weights[i];
  }
  const uint32_t reciprocal = 65536u / static_cast<uint32_t>(total);
  for (int y = 0; y < block; ++y) {
    for (int x = 0; x < block; ++x) {
      uint32_t sum = 16u * in[y * in_pitch + x];
      for (int i = 0; i < offset_count; ++i) {
        sum += static_cast<uint32_t>(weights[i]) *
               in[(y + offsets[i].dy) * in_pitch + x + offsets[i].dx];
      }
      out[y * out_pitch + x] =
          static_cast<uint8_t>(std::min<uint64_t>((uint64_t{sum} * reciprocal) >> 16, 255));
    }
  }
}

}  // namespace

extern "C" {

float fastExp(float x) {
  if (x < -88.0f) return 0.0f;
  return std::exp(x);
}

// The caller owns the result and frees it with flt_nl_unInit, which uses the memory handle stored
// here. A null reference or a failed allocation gives null.
FrameSoftenSettings* flt_nl_init(const FrameSoftenModeRef* engine) {
  if (engine == nullptr) return nullptr;
  Owned<FrameSoftenSettings> settings = Owned<FrameSoftenSettings>::create(engine->memory);
  if (!settings) return nullptr;
  FrameSoftenSettings& s = *settings;
  s.memory = engine->memory;
  // Falls from 16 at index 0 to 6 at index 16 and rounds to 0 from 56 on, so the cut above 63 in
  // filter_block makes no jump.
  for (int i = 0; i < 64; ++i) {
    s.weight_table[i] = static_cast<int32_t>(std::lround(16.0 * fastExp(-i / 16.0f)));
  }
  s.block_weights = s.weight_table;
  for (int i = 0; i < kLevelCount; ++i) {
    // Level 50 gives 256 and level 100 gives 1024, with which loadNoise turns a full mask on
    // bright luma into 255 * 64 * 1024 >> 16 = 255.
    s.gain_table[i] = i * i * 256 / 2500;
    s.whitening_table[i] = i * 3 / 2;
    s.chroma_table[i] =
        i == 0 ? 255
               : std::min(255, static_cast<int32_t>(256.0f * fastExp(-0.510825f * i / 100.0f)));
  }
  s.soften_gain = s.gain_table[60];
  s.whitening = std::min(s.whitening_table[96], 128);
  s.chroma_factor = s.chroma_table[96];
  s.chroma_level = 0;
  const bool wide = engine->mode == 1;
  for (int k = 0; k < kFrameLayers; ++k) {
    s.block_size[k] = 8;
    s.compare_size[k] = 8;
    s.window[k] = wide && k >= 2 ? 5 : 3;
    s.strength[k] = 10240;
  }
  // Ends the filter loops at layer 2, whose result SynthesisSkipFirstLayer takes straight to layer
  // 0; layers 1 and 0 are not filtered themselves.
  s.lowest_unfiltered = 1;
  s.border = 0;
  return settings.release();
}

void flt_nl_unInit(FrameSoftenSettings* settings) {
  if (settings != nullptr) Owned<FrameSoftenSettings>::adopt(settings->memory, settings).reset();
}

// A value outside the tables leaves the earlier setting in place. QEG_SkinSoften checks the other
// two levels before the call, so for chroma this is the test that counts.
void paramUpdateNL(FrameSoftenSettings* settings, int32_t soften, int32_t brightening,
                   int32_t chroma) {
  if (settings == nullptr) return;
  auto level = [](int32_t value) { return value >= 0 && value < kLevelCount; };
  if (level(soften)) settings->soften_gain = settings->gain_table[soften];
  if (level(brightening)) settings->whitening = settings->whitening_table[brightening];
  if (level(chroma)) {
    settings->chroma_level = chroma;
    settings->chroma_factor = settings->chroma_table[chroma];
  }
}

// taskFilter calls this before whiten_coarsest, so the weights follow the luma as it was before
// brightening. The step is the distance in luma pixels between neighbouring mask cells.
void loadNoise(const FrameSoftenMask* mask, FrameSoftenMask* weight_map, int32_t gain, int32_t step,
               const Offscreen* luma, const uint8_t* table) {
  for (int y = 0; y < mask->height; ++y) {
    const uint8_t* m = mask->data + static_cast<ptrdiff_t>(y) * mask->pitch;
    const uint8_t* l = luma->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * step * luma->pi32Pitch[0];
    uint8_t* w = weight_map->data + static_cast<ptrdiff_t>(y) * weight_map->pitch;
    for (int x = 0; x < mask->width; ++x) {
      const uint32_t v = (uint32_t{m[x]} * table[l[x * step]] * static_cast<uint32_t>(gain)) >> 16;
      // Zero is raised to 1, which fltImgNL still copies unfiltered. Mask 255, luminance gain 64
      // and soften gain 368 give 6005760 >> 16 = 91.
      w[x] = static_cast<uint8_t>(v > 255 ? 255 : v == 0 ? 1 : v);
    }
  }
}

// Luma beyond the mask takes its last row or column; whiten_coarsest relies on this to brighten a
// whole left pad from a single cell.
void skinWhiten(Offscreen* luma, const FrameSoftenMask* mask, int32_t strength) {
  if (mask->width <= 0 || mask->height <= 0) return;
  for (int y = 0; y < luma->height; ++y) {
    uint8_t* row = luma->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * luma->pi32Pitch[0];
    const uint8_t* m =
        mask->data + static_cast<ptrdiff_t>(std::min(y, mask->height - 1)) * mask->pitch;
    for (int x = 0; x < luma->width; ++x) {
      const int k = (strength * m[std::min(x, mask->width - 1)]) >> 8;
      const int value = row[x];
      // The lift grows with the pixel's own value: strength 150 and mask 255 make k 149, so a
      // pixel of 128 gets t 74 and becomes 164.
      const int t = (value * k) >> 8;
      // The blend's 255 / 256 alone would darken every pixel by a level where t is small.
      row[x] = static_cast<uint8_t>(std::max(value, (256 * t + value * (255 - t)) >> 8));
    }
  }
}

int32_t sad8x8(const uint8_t* a, const uint8_t* b, int32_t pitch) {
  int32_t sum = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) sum += std::abs(a[y * pitch + x] - b[y * pitch + x]);
  }
  return sum;
}

// Blocks run over the whole view in steps of the block size; the displaced blocks read up to half
// the window beyond it, so the view needs that margin.
int32_t fltImgNL(const Offscreen* in, Offscreen* out, int32_t block_size, int32_t, int32_t window,
                 int32_t mask_shift_index, const FrameSoftenMask* weight_map, int32_t strength,
                 const int32_t* weight_table) {
  if (in == nullptr) return kOk;
  Offset offsets[kMaxOffsets];
  const int offset_count = window_offsets(window, offsets);
  // The index is the mask cell's size in this layer's pixels. For cell 8, layer 3 passes 1 (shift
  // 0) and layer 2 passes 2 (shift 1), so both read the same map.
  const int shift = kMaskShift[std::clamp(mask_shift_index, 0, 8)];
  const int in_pitch = in->pi32Pitch[0];
  const int out_pitch = out->pi32Pitch[0];
  for (int y = 0; y < in->height; y += block_size) {
    const int rows = std::min(block_size, in->height - y);
    for (int x = 0; x < in->width; x += block_size) {
      const int columns = std::min(block_size, in->width - x);
      const uint8_t* source = in->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * in_pitch + x;
      uint8_t* target = out->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * out_pitch + x;
      const int weight =
          mask_at(*weight_map, (x + block_size / 2) >> shift, (y + block_size / 2) >> shift);
      // Blocks cut off by the edge are copied because filter_block handles full blocks only. The
      // copy can't be dropped, since the rebuild reads the output view, and past this test the
      // weight is a nonzero divisor.
      if (weight < 2 || rows < block_size || columns < block_size) {
        for (int r = 0; r < rows; ++r)
          std::copy_n(source + r * in_pitch, columns, target + r * out_pitch);
        continue;
      }
      filter_block(source, in_pitch, target, out_pitch, block_size, offsets, offset_count,
                   static_cast<uint32_t>(strength) / static_cast<uint32_t>(weight), weight_table);
    }
  }
  return kOk;
}

void UVStretchNV21(const FrameSoften* engine, Offscreen* frame, const FrameSoftenMask* mask) {
  const FrameSoftenSettings* settings = engine->settings;
  if (settings == nullptr || settings->chroma_level == 0 || mask->data == nullptr) return;
  const int shift = kMaskShift[std::clamp(mask->cell, 0, 8)];
  const int a = settings->chroma_factor;
  for (int i = 0; i < frame->height; i += 2) {
    uint8_t* row = frame->ppu8Plane[1] + static_cast<ptrdiff_t>(i / 2) * frame->pi32Pitch[1];
    for (int x = 0; x < frame->width; x += 2) {
      const int m = mask_at(*mask, x >> shift, i >> shift);
      if (m == 0) continue;  // The blend's 255 / 256 would pull every non-skin U down a level.
      const int u = row[x + 1];
      // Pulls U towards the neutral 128, then blends by the mask. With a 153, m 255 and u 90, the
      // pulled value is 26954 >> 8 = 105 and the result 26775 >> 8 = 104. V, the first byte of
      // each NV21 pair, stays as it is.
      row[x + 1] = static_cast<uint8_t>((m * ((32768 + a * (u - 128)) >> 8) + u * (255 - m)) >> 8);
    }
  }
}

int32_t flt_nl_process(const FrameSoftenSettings* settings, Offscreen* layers, int32_t layer_count,
                       Offscreen* work, void*, Offscreen* frame,
                       const FrameSoftenMask* weight_map) {
  // With fewer than three layers the loop below would not run, and layer 0 would be written back
  // without being rebuilt.
  if (settings == nullptr || layers == nullptr || work == nullptr || frame == nullptr ||
      weight_map == nullptr || layer_count < 3 || layer_count > kFrameLayers) {
    return kResultInvalidParam;
  }
  const int cell = 1 << (layer_count - 1);
  for (int k = layer_count - 1; k >= 2; --k) {
    // Only the view is copied: the pixels are the work plane's and each pass overwrites them, so
    // the rebuild must use them before the next layer is filtered.
    Offscreen filtered = *work;
    filtered.width = layers[k].width;
    filtered.height = layers[k].height;
    fltImgNL(&layers[k], &filtered, settings->block_size[k], settings->compare_size[k],
             settings->window[k], cell >> k, weight_map, settings->strength[k],
             settings->block_weights);
    // With four layers, layer 3 is first rebuilt into layer 2, which is then filtered and taken to
    // layer 0; with three, the first pass already ends at layer 0.
    const int32_t rebuilt = k - 1 <= settings->lowest_unfiltered
                                ? SynthesisSkipFirstLayer(nullptr, &filtered, &layers[0])
                                : Synthesis(nullptr, &filtered, &layers[k - 1]);
    if (rebuilt != kOk) return rebuilt;
    if (k - 1 <= settings->lowest_unfiltered) break;
  }
  const bool even_luma = frame_layout(frame->format).even_luma;
  const int border = settings->border;
  // Layer 0 and the frame may differ in size, so the smaller extent is written, less the border on
  // both sides.
  const int width = std::min(frame->width, layers[0].width) - 2 * border;
  const int height = std::min(frame->height, layers[0].height) - 2 * border;
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = layers[0].ppu8Plane[0] +
                          static_cast<ptrdiff_t>(y + border) * layers[0].pi32Pitch[0] + border;
    uint8_t* to = frame->ppu8Plane[0] + static_cast<ptrdiff_t>(y + border) * frame->pi32Pitch[0];
    if (even_luma) {
      for (int x = 0; x < width; ++x) to[2 * (x + border)] = from[x];
    } else {
      std::copy_n(from, width, to + border);
    }
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
