// The filter stages against their formulas: the level tables, the weight map, brightening, the
// block non-local filter and the NV21 chroma stretch.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "skin/soften/frame_engine.h"
#include "skin/soften/frame_kernels.h"

namespace quarnel {
namespace {

// Owns the filter settings for one test and releases them at the end of the scope. The mode has to
// stay declared before the pointer, because members are initialised in that order and the
// initialiser reads the mode.
struct Settings {
  FrameSoftenModeRef mode{nullptr, 1};
  FrameSoftenSettings* settings = flt_nl_init(&mode);
  ~Settings() { flt_nl_unInit(settings); }
};

// Makes a one-plane view that borrows the vector's memory, so the vector must outlive it and must
// not be resized. An offset moves the first pixel inwards and leaves a margin that can be read
// around the view.
Offscreen gray(std::vector<uint8_t>& data, int width, int height, int pitch, int offset = 0) {
  Offscreen view{};
  view.width = width;
  view.height = height;
  view.ppu8Plane[0] = data.data() + offset;
  view.pi32Pitch[0] = pitch;
  return view;
}

TEST(FrameFilter, LevelTablesAndUpdates) {
  Settings s;
  ASSERT_NE(s.settings, nullptr);
  const int32_t first_weights[] = {16, 15, 14, 13, 12, 12, 11, 10, 10, 9};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.settings->block_weights[i], first_weights[i]) << i;
  EXPECT_EQ(s.settings->block_weights[55], 1);
  EXPECT_EQ(s.settings->block_weights[56], 0);
  // The gains fit level * level * 256 / 2500, truncated: 40 gives 163.84 and so 163, and 50 gives
  // exactly 256.
  const int gains[][2] = {{0, 0}, {40, 163}, {50, 256}, {60, 368}, {100, 1024}};
  for (const auto& g : gains) EXPECT_EQ(s.settings->gain_table[g[0]], g[1]);
  // The chroma factors fall geometrically and not linearly: the entry at 50 is 198, near the
  // square root of 255 * 153, where a straight line would give 204.
  const int chroma[][2] = {{0, 255}, {1, 254}, {50, 198}, {100, 153}};
  for (const auto& c : chroma) EXPECT_EQ(s.settings->chroma_table[c[0]], c[1]);
  EXPECT_EQ(s.settings->whitening_table[100], 150);
  // These are the values before any update. The gain of 368 is the table's entry for level 60.
  EXPECT_EQ(s.settings->soften_gain, 368);
  EXPECT_EQ(s.settings->whitening, 128);
  EXPECT_EQ(s.settings->chroma_factor, s.settings->chroma_table[96]);
  EXPECT_EQ(s.settings->chroma_level, 0);
  EXPECT_EQ(s.settings->window[1], 3);
  EXPECT_EQ(s.settings->window[2], 5);
  paramUpdateNL(s.settings, 40, 100, 100);
  EXPECT_EQ(s.settings->soften_gain, 163);
  EXPECT_EQ(s.settings->whitening, 150);
  EXPECT_EQ(s.settings->chroma_factor, 153);
  // Each argument is checked by itself, so an out-of-range value serves to leave one setting alone
  // while another changes.
  paramUpdateNL(s.settings, 101, -1, 101);  // Out of range: kept.
  EXPECT_EQ(s.settings->soften_gain, 163);
  EXPECT_EQ(s.settings->whitening, 150);
  EXPECT_EQ(s.settings->chroma_level, 100);
  EXPECT_EQ(fastExp(-100.0f), 0.0f);
  EXPECT_EQ(flt_nl_init(nullptr), nullptr);
}

TEST(FrameFilter, WeightMapAndBrightening) {
  std::vector<uint8_t> mask = {0, 255, 255, 128};
  std::vector<uint8_t> luma = {150, 150, 30, 200};
  std::vector<uint8_t> map(4, 0);
  const FrameSoftenMask mask_view{mask.data(), 2, 2, 2, 8};
  FrameSoftenMask map_view{map.data(), 2, 2, 2, 8};
  Offscreen luma_view = gray(luma, 2, 2, 2);
  // A mask of 0 still yields weight 1, which the block filter treats as a plain copy. At strength
  // 1024 a table factor of 64 is unity, as 64 * 1024 is 65536: mask 128 stays 128. Dark luma 30
  // has factor 2, so full skin drops to 7.
  loadNoise(&mask_view, &map_view, 1024, 1, &luma_view, g_pDefNoiseTable.data());
  EXPECT_EQ(map, (std::vector<uint8_t>{1, 255, (255 * 2 * 1024) >> 16, (128 * 64 * 1024) >> 16}));
  // Strength 150 on full skin at 200 gives 224 (10 gives 14); rows and columns past the mask take
  // its last; a pixel with t = 0 stays.
  std::vector<uint8_t> bright = {200, 200, 200, 10, 200, 200};
  // The 0 is pitch padding behind a mask one cell wide. Reading it as a cell would weaken the
  // brightening.
  std::vector<uint8_t> one = {255, 0};
  Offscreen bright_view = gray(bright, 3, 2, 3);
  const FrameSoftenMask one_view{one.data(), 1, 1, 2, 8};
  skinWhiten(&bright_view, &one_view, 150);
  EXPECT_EQ(bright, (std::vector<uint8_t>{224, 224, 224, 14, 224, 224}));
  std::vector<uint8_t> dark = {100, 255};
  Offscreen dark_view = gray(dark, 2, 1, 2);
  // Starts at the second byte, so this mask is a single cell of 0 and both pixels must stay.
  const FrameSoftenMask none{one.data() + 1, 1, 1, 1, 8};
  skinWhiten(&dark_view, &none, 150);
  EXPECT_EQ(dark, (std::vector<uint8_t>{100, 255}));
}

// A 24 x 24 plane with one 8 x 8 block in its middle, filtered with the margin around it.
struct BlockCase {
  // The 8-pixel margin on each side gives the filter real pixels to compare with when its window
  // reaches beyond the block.
  std::vector<uint8_t> in = std::vector<uint8_t>(24 * 24);
  std::vector<uint8_t> out = std::vector<uint8_t>(8 * 8, 0);
  int run(int weight, int window) {
    std::vector<uint8_t> map(4, static_cast<uint8_t>(weight));
    const FrameSoftenMask map_view{map.data(), 2, 2, 2, 8};
    // The offset 8 * 24 + 8 skips eight rows and eight columns, which puts the view's origin on
    // the middle block.
    Offscreen in_view = gray(in, 8, 8, 24, 8 * 24 + 8);
    Offscreen out_view = gray(out, 8, 8, 8);
    Settings s;
    return fltImgNL(&in_view, &out_view, 8, 8, window, 1, &map_view, 10240,
                    s.settings->block_weights);
  }
  uint8_t at(int x, int y) const { return in[(y + 8) * 24 + x + 8]; }
};

TEST(FrameFilter, BlockFilter) {
  BlockCase flat;
  std::fill(flat.in.begin(), flat.in.end(), 77);
  // The weights add up to 272 and 65536 / 272 truncates to 240, so 77 comes out as 76.
  ASSERT_EQ(flat.run(200, 5), 0);
  // All 16 weights 16; the reciprocal's truncation loses a level, as the formula has it.
  EXPECT_EQ(flat.out, std::vector<uint8_t>(64, (77 * 272 * (65536 / 272)) >> 16));

  BlockCase noisy;
  std::mt19937 random(3);
  // Noise between 120 and 128 from a fixed seed, so each run filters the same block.
  for (uint8_t& v : noisy.in) v = static_cast<uint8_t>(120 + random() % 9);
  noisy.run(1, 3);  // Weight below 2: copied.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(noisy.out[y * 8 + x], noisy.at(x, y));
  }
  noisy.run(255, 5);
  // Takes an accessor, so that the padded input and the tight output are measured by the same
  // code.
  auto spread = [](auto value) {
    int low = 255, high = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x)
        low = std::min<int>(low, value(x, y)), high = std::max<int>(high, value(x, y));
    }
    return high - low;
  };
  const int before = spread([&](int x, int y) { return noisy.at(x, y); });
  const int after = spread([&](int x, int y) { return noisy.out[y * 8 + x]; });
  // The halving is an integer division: a spread of 8 before allows at most 3 after.
  EXPECT_LT(after, before / 2);
  std::vector<uint8_t> a(8 * 10, 3), b(8 * 10, 200);
  // The buffers are 10 wide and differ in the two extra columns as well. Counting those would give
  // 80 * 197 instead of 64 * 197.
  EXPECT_EQ(sad8x8(a.data(), b.data(), 10), 64 * 197);
}

TEST(FrameFilter, ChromaStretchMovesUOnSkin) {
  FrameSoften engine{};
  Settings s;
  // The engine borrows the settings; the holder s still releases them.
  engine.settings = s.settings;
  std::vector<uint8_t> luma(8 * 4, 0);
  std::vector<uint8_t> chroma = {150, 100, 150, 100, 150, 100, 150, 100,
                                 150, 100, 150, 100, 150, 100, 150, 100};
  Offscreen frame{};
  frame.format = kFormatNv21;
  frame.width = 8;
  frame.height = 4;
  frame.ppu8Plane[0] = luma.data();
  frame.ppu8Plane[1] = chroma.data();
  frame.pi32Pitch[0] = 8;
  frame.pi32Pitch[1] = 8;
  std::vector<uint8_t> mask = {255, 0};
  const FrameSoftenMask mask_view{mask.data(), 2, 1, 2, 4};
  UVStretchNV21(&engine, &frame, &mask_view);  // Chroma level 0: nothing.
  EXPECT_EQ(chroma[1], 100);
  // The two 101s keep softening and brightening as they are, and chroma level 100 selects the
  // factor 153.
  paramUpdateNL(s.settings, 101, 101, 100);
  UVStretchNV21(&engine, &frame, &mask_view);
  // With U at 100 this is 32768 - 4284 = 28484, shifted to 111, and then scaled by the mask's 255
  // to 110. A mask cell of 4 luma pixels covers two chroma pairs, so pairs 0 and 1 change and pair
  // 2 does not.
  const int stretched = (255 * ((32768 + 153 * (100 - 128)) >> 8)) >> 8;
  for (int i : {0, 1}) {
    EXPECT_EQ(chroma[8 * i + 1], stretched);
    EXPECT_EQ(chroma[8 * i + 3], stretched);
    EXPECT_EQ(chroma[8 * i + 5], 100);  // Mask 0.
    EXPECT_EQ(chroma[8 * i + 0], 150);  // V untouched.
  }
}

// The filter-and-rebuild loop in one call: under a weight map of 1 every block is copied, so the
// rebuilt layer 0 is the frame it came from, and it is written back into the frame's luma.
TEST(FrameFilter, ProcessRebuildsAnUnweightedFrame) {
  Settings s;
  std::mt19937 random(11);
  std::vector<uint8_t> original(32 * 32);
  for (size_t i = 0; i < original.size(); ++i) {
    // The values run from 110 to 145, far from 0 and 255, so clipping cannot disturb the exact
    // rebuild.
    original[i] = static_cast<uint8_t>(110 + (i % 32) + random() % 5);
  }
  std::vector<uint8_t> l0 = original, l1(16 * 16), l2(8 * 8), l3(4 * 4), work(8 * 8);
  Offscreen layers[4] = {gray(l0, 32, 32, 32), gray(l1, 16, 16, 16), gray(l2, 8, 8, 8),
                         gray(l3, 4, 4, 4)};
  // Builds the smaller layers from layer 0, which is the state the filter loop expects to start
  // from.
  ASSERT_EQ(PyrUpDown(nullptr, layers, layers, 4), 0);
  // The frame's luma starts at 0, so matching the original at the end proves that layer 0 was
  // written back.
  std::vector<uint8_t> luma(32 * 32, 0), chroma(32 * 16, 128);
  Offscreen frame = gray(luma, 32, 32, 32);
  frame.format = kFormatNv12;
  frame.ppu8Plane[1] = chroma.data();
  frame.pi32Pitch[1] = 32;
  std::vector<uint8_t> ones(4 * 4, 1);
  const FrameSoftenMask weight_map{ones.data(), 4, 4, 4, 8};
  Offscreen work_view = gray(work, 8, 8, 8);
  // Two layers are refused with the result 2. The full call after it still rebuilds the original,
  // so the refusal left the layers usable.
  EXPECT_EQ(flt_nl_process(s.settings, layers, 2, &work_view, nullptr, &frame, &weight_map), 2);
  ASSERT_EQ(flt_nl_process(s.settings, layers, 4, &work_view, nullptr, &frame, &weight_map), 0);
  EXPECT_EQ(luma, original);
}

}  // namespace
}  // namespace quarnel
