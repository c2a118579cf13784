// Softening through QPL_SkinSoften on real portraits, and the clean parameters' rules.
#include <gtest/gtest.h>

#include <vector>

#include "scene.h"
#include "skin/blocks.h"
#include "skin/nl_filter.h"
#include "skin/soften/clean.h"

namespace quarnel {
namespace {

struct Softened {
  SkinFrame frame;
  Mask mask{};  // A copy of the context's mask after softening.
  std::vector<uint8_t> mask_bytes;
  int32_t scale = 0;
};

Softened softened(const Portrait& portrait, int level, int32_t model = 0, int32_t threads = 1,
                  Layout layout = Layout::kNv21) {
  Softened out{SkinFrame(portrait.photo, layout), {}, {}, 0};
  SkinScene scene(out.frame, portrait);
  QPL_EnableMultiThread(scene.engine, threads);
  QPL_SetSoftenModel(scene.engine, model);
  QPL_SetSoftenLevel(scene.engine, level);
  EXPECT_EQ(QPL_SkinSoften(scene.engine, &out.frame.image, &out.frame.image, nullptr), kOk);
  const Mask& mask = scene.engine->mask;
  if (mask.data != nullptr) {
    out.mask_bytes.assign(mask.data, mask.data + mask.pitch * mask.height);
    out.mask = mask;
    out.mask.data = out.mask_bytes.data();
  }
  out.scale = scene.engine->mask_scale;
  return out;
}

// The largest luma change at pixels two mask cells or more outside the box of the mask's skin:
// softening works in strips over that box, and nothing outside them changes.
int far_change(const SkinFrame& before, const Softened& after) {
  const Mask& mask = after.mask;
  Rect skin{mask.width, mask.height, 0, 0};
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      if (mask.data[y * mask.pitch + x] == 0) continue;
      skin = {std::min(skin.left, x), std::min(skin.top, y), std::max(skin.right, x + 1),
              std::max(skin.bottom, y + 1)};
    }
  }
  const Rect near = {(skin.left - 2) * after.scale, (skin.top - 2) * after.scale,
                     (skin.right + 2) * after.scale, (skin.bottom + 2) * after.scale};
  int largest = 0;
  for (int y = 0; y < before.image.height; ++y) {
    for (int x = 0; x < before.image.width; ++x) {
      if (x >= near.left && x < near.right && y >= near.top && y < near.bottom) continue;
      largest = std::max(largest, std::abs(before.luma(x, y) - after.frame.luma(x, y)));
    }
  }
  return largest;
}

// The host's model softens the luma alone, and its finest level not at all; the detail factor
// lifts what the filters leave inside the strips (lashes, iris rims), so at low levels a cheek
// patch that holds an edge can gain variance. At level 100 the filters win on both cheeks, the
// eyes keep their detail, nothing outside the strips changes, and the chroma stays as it was.
TEST(SkinSoften, SoftensTheCheeksAndKeepsDetailAndColour) {
  const Portrait& portrait = astronaut();
  const SkinFrame original(portrait.photo);
  const auto patches = skin_patches(portrait.face);
  const auto features = feature_boxes(portrait.face);
  for (const int level : {30, 60, 100}) {
    const Softened result = softened(portrait, level);
    picture(result.frame, "soften_" + std::to_string(level));
    if (level == 100) {
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_LT(variance(result.frame, patches[i]), variance(original, patches[i]) * 0.9) << i;
      }
    }
    for (size_t eye = 0; eye < 2; ++eye) {
      EXPECT_GE(variance(result.frame, features[eye]), variance(original, features[eye]) * 0.9)
          << level;
    }
    EXPECT_EQ(far_change(original, result), 0) << level;
    const ByteView chroma = result.frame.frame.view().bytes(1);
    const ByteView chroma_before = original.frame.view().bytes(1);
    for (int y = 0; y < chroma.height; ++y) {
      ASSERT_TRUE(std::equal(chroma.row(y), chroma.row(y) + chroma.width, chroma_before.row(y)))
          << level << " " << y;
    }
  }
}

// A seam would be a row where the change that softening made jumps: compare the jump of the
// change between neighbouring rows with its usual size, over the face's columns.
TEST(SkinSoften, LeavesNoSeamBetweenStrips) {
  const Portrait portrait = framed_portrait(1600, 1200);
  const SkinFrame original(portrait.photo);
  const Softened result = softened(portrait, 100);
  const Rect face = portrait.face.box();
  std::vector<double> jumps;
  for (int y = face.top; y + 1 < face.bottom; ++y) {
    double sum = 0;
    for (int x = face.left; x < face.right; ++x) {
      const int change = result.frame.luma(x, y) - original.luma(x, y);
      const int below = result.frame.luma(x, y + 1) - original.luma(x, y + 1);
      sum += std::abs(below - change);
    }
    jumps.push_back(sum / face.width());
  }
  std::vector<double> sorted = jumps;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double largest = sorted.back();
  EXPECT_LT(largest, 4 * median + 0.5);
}

TEST(SkinSoften, SoftensFromSmallToLargePhotosSlow) {
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{8000, 6000}}) {
    const Portrait portrait = framed_portrait(width, height);
    const SkinFrame original(portrait.photo);
    const Softened result = softened(portrait, 100);
    const auto patches = skin_patches(portrait.face);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_LT(variance(result.frame, patches[i]), variance(original, patches[i])) << width;
    }
  }
}

TEST(SkinSoften, OddEdgesAndLevelsOfZeroAreLeftAndTheCachedMaskStaysEven) {
  const Portrait& portrait = astronaut();
  Photo odd = portrait.photo;
  SkinFrame frame(odd);
  SkinImage image = frame.image;
  image.width = 511;
  image.height = 511;
  const SkinFrame before = frame;
  SkinScene scene(frame, portrait);
  QPL_SetSoftenLevel(scene.engine, 0);
  EXPECT_EQ(QPL_SkinSoften(scene.engine, &image, &image, nullptr), kOk);
  EXPECT_TRUE(frame.frame == before.frame);
  EXPECT_EQ(QPL_SetSoftenLevel(scene.engine, 100), 0);
  EXPECT_EQ(QPL_SkinSoften(scene.engine, &image, &image, nullptr), kOk);
  EXPECT_FALSE(frame.frame == before.frame);
  for (int i = 0; i < 511; ++i) {
    EXPECT_EQ(frame.luma(510, i), before.luma(510, i));
    EXPECT_EQ(frame.luma(i, 510), before.luma(i, 510));
  }
  const Mask& mask = scene.engine->mask;
  int odd_values = 0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) odd_values += mask.data[y * mask.pitch + x] & 1;
  }
  EXPECT_EQ(odd_values, 0);
}

// A photo 510 pixels wide (not a multiple of the strips' 8-pixel grid): the strips reach its last
// columns.
TEST(SkinSoften, StripsReachTheLastColumns) {
  const Portrait& portrait = astronaut();
  Photo narrow(510, 512);
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 510; ++x) narrow.at(x, y) = portrait.photo.at(x, y);
  }
  SkinFrame frame(narrow);
  const SkinFrame before = frame;
  SkinScene scene(frame, portrait);
  QPL_SetSoftenModel(scene.engine, 0x102);
  QPL_SetSoftenLevel(scene.engine, 100);
  EXPECT_EQ(QPL_SkinSoften(scene.engine, &frame.image, &frame.image, nullptr), kOk);
  int changed = 0;
  for (int y = 0; y < 512; ++y) {
    for (int x = 504; x < 510; ++x) changed += frame.luma(x, y) != before.luma(x, y);
  }
  EXPECT_GT(changed, 0);
}

TEST(SkinSoften, SettersAndEntryChecks) {
  EXPECT_EQ(QPL_SetSoftenLevel(nullptr, 1), kErrInvalidParam);
  EXPECT_EQ(QPL_SetSkinBlackLevel(nullptr, 1), kErrInvalidParam);
  SkinFrame frame(astronaut().photo);
  SkinScene scene(frame, astronaut());
  EXPECT_EQ(QPL_SetSoftenLevel(scene.engine, 70), 50);
  EXPECT_EQ(QPL_SetSoftenLevel(scene.engine, 1000), 70);
  EXPECT_EQ(QPL_SetSkinWhiteLevel(scene.engine, 20), 0);
  EXPECT_EQ(QPL_SetSoftenModel(scene.engine, 0x102), kSkinSoftenModelDefault);
  EXPECT_EQ(QPL_SetSkinBlackLevel(scene.engine, 30), kOk);
  SkinImage other = frame.image;
  other.width -= 2;
  EXPECT_EQ(QPL_SkinSoften(nullptr, &frame.image, &frame.image, nullptr), kErrInvalidParam);
  EXPECT_EQ(QPL_SkinSoften(scene.engine, nullptr, &frame.image, nullptr), kErrInvalidParam);
  EXPECT_EQ(QPL_SkinSoften(scene.engine, &frame.image, &other, nullptr), kErrSizeMismatch);
  other = frame.image;
  other.format = kSkinFormatNv12;
  EXPECT_EQ(QPL_SkinSoften(scene.engine, &frame.image, &other, nullptr), kErrUnsupportedFormat);
  // Levels far out of range compute and saturate.
  for (const int32_t level : {INT32_MAX, INT32_MIN}) {
    QPL_SetSoftenLevel(scene.engine, level);
    QPL_SetSkinWhiteLevel(scene.engine, level);
    QPL_SetSkinBlackLevel(scene.engine, level);
    EXPECT_EQ(QPL_SkinSoften(scene.engine, &frame.image, &frame.image, nullptr), kOk);
  }
}

TEST(SkinCleanParameters, LevelsModelsAndModeBytes) {
  PL31CleanParam p{};
  PL31SetDefaultCleanParam(&p, 4, 50, 0x103);
  EXPECT_EQ(p.luma_gain[0], 256);
  EXPECT_EQ(p.luma_strength[0], 128);
  EXPECT_EQ(p.luma_strength[1], 179);
  EXPECT_EQ(p.luma_detail[1], 320);
  EXPECT_EQ(p.chroma_strength[0], 179);
  EXPECT_EQ(p.chroma_strength[1], 204);
  EXPECT_EQ(p.chroma_strength[2], 256);
  PL31SetDefaultCleanParam(&p, 4, 100, 0x103);
  EXPECT_EQ(p.luma_gain[3], 1024);
  EXPECT_EQ(p.luma_detail[4], 384);
  struct Case {
    int levels, model;
    uint32_t luma, chroma;  // The low two bytes.
  };
  for (const Case& c : {Case{4, 0, 0x1900, 0x0000}, Case{2, 3, 0x1014, 0x1010},
                        Case{2, 0, 0x1400, 0x1414}, Case{2, 0x100, 0x1400, 0x1414}}) {
    PL31SetDefaultCleanParam(&p, c.levels, 50, c.model);
    EXPECT_EQ(p.luma_modes & 0xFFFF, c.luma) << c.levels << " " << c.model;
    EXPECT_EQ(p.chroma_modes & 0xFFFF, c.chroma) << c.levels << " " << c.model;
  }
  PL31SetDefaultCleanParam(&p, 6, 50, 0);
  EXPECT_EQ(p.luma_modes, 0x14141900u);
  EXPECT_EQ(clean_luma_weight(0), 1);
  EXPECT_EQ(clean_luma_weight(100), 21);
  EXPECT_EQ(clean_luma_weight(200), 64);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// The weight map of a strip that covers the whole mask: each cell's mask value times the gain and
// the luma weight of the coarsest luma level's pixel under it.
void weight_map(const Mask& mask, const PL31CB& coarse, int32_t gain, std::vector<uint8_t>& map,
                int32_t pitch) {
  std::fill(map.begin(), map.end(), 0);
  const uint8_t* origin = coarse.data + coarse.left + coarse.top * coarse.pitch;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const int64_t w = (int64_t{mask.data[y * mask.pitch + x]} * gain *
                         clean_luma_weight(origin[y * coarse.pitch + x])) >>
                        16;
      map[(y + 4) * pitch + x + 4] = static_cast<uint8_t>(std::min<int64_t>(w, 255));
    }
  }
}

// Every level's weight map reads the coarsest luma level as it stands when that level is filtered:
// the levels below the top see it after its own filtering. Two luma levels at mask scale 1 (one
// coarse pixel per mask cell); the oracle runs the level loop on a pyramid of its own.
TEST(SkinCleanStrip, FinerLevelsWeighByTheFilteredCoarseLuma) {
  constexpr int kSize = 64;
  constexpr int kCells = 32;
  std::vector<uint8_t> pixels(kSize * kSize * 3 / 2, 128);
  uint32_t seed = 12345;
  for (int i = 0; i < kSize * kSize; ++i) {
    seed = seed * 1103515245u + 12345u;
    pixels[i] = static_cast<uint8_t>(96 + ((i / kSize + i % kSize) & 1) * 30 + (seed >> 27));
  }
  std::vector<uint8_t> mask_bytes(kCells * kCells, 255);
  const Mask mask = {mask_bytes.data(), kCells, kCells, kCells, {0, 0, kCells, kCells}};
  PL31CleanParam p{};
  PL31SetDefaultCleanParam(&p, 2, 100, 2);
  p.luma_levels = 2;
  const int32_t scale = 2;
  std::vector<uint8_t> outputs[2];
  for (int run = 0; run < 2; ++run) {
    std::vector<uint8_t> frame = pixels;
    SkinImage image = {kSize,
                       kSize,
                       kSkinNv21,
                       {kSize, kSize, 0, 0},
                       {frame.data(), frame.data() + kSize * kSize, nullptr, nullptr}};
    PL31IPB pyramid{};
    ASSERT_EQ(PL31SkinClean_SetupStrip(nullptr, &image, &mask, scale, 0, &p, &pyramid), kOk);
    if (run == 0) {
      ASSERT_EQ(PL31SkinClean_FilterStrip(nullptr, &mask, scale, 0, &p, &pyramid, &image), kOk);
    } else {
      ASSERT_EQ(PL31IPB_Analysis(nullptr, &pyramid), kOk);
      PL31PB& luma = pyramid.plane[0];
      const int32_t map_pitch = (kCells + 8 + 3) & ~3;
      std::vector<uint8_t> map_bytes(map_pitch * (kCells + 8));
      for (int k = 1; k >= 0; --k) {
        weight_map(mask, luma.gauss[1], p.luma_gain[k], map_bytes, map_pitch);
        const PL31LevelMap map = {map_bytes.data(), kCells + 8, kCells + 8, map_pitch,
                                  {4, 4, 4, 4},     scale >> k, scale >> k};
        if (k == 0) {
          ASSERT_EQ(PL31CB_Synthesis(nullptr, &luma.gauss[0], &luma.band[0], &luma.gauss[1]), kOk);
        }
        PL31FltBlockParam filter = {
            256 - p.luma_strength[k],          0,     k, (p.luma_modes >> (8 * k)) & 0xFF,
            k == 0 ? &luma.gauss[1] : nullptr, {0, 0}};
        ASSERT_EQ(PL31Flt_Block(nullptr, &luma.gauss[k], &map, &filter, &luma.gauss[k]), kOk);
      }
      ASSERT_EQ(PL31IPB_UpdateBlock(&pyramid, &image, 0), kOk);
      PL31IPB_Release(nullptr, &pyramid);
    }
    outputs[run] = frame;
  }
  EXPECT_NE(outputs[0], pixels);
  EXPECT_TRUE(outputs[0] == outputs[1]);
}

}  // namespace
}  // namespace quarnel
