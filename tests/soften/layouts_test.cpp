// The skin beauty pass and shine removal in the layouts the skin engine numbers, against checksums
// taken before their kernels read the layout description: for the beauty pass the layouts with a
// kernel of their own and the rest through the pixel words; for shine removal the layouts it takes
// and the result code of those it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <tuple>
#include <vector>

#include "base/image/formats.h"
#include "common/frame.h"
#include "scene.h"
#include "skin/soften/colour.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

constexpr int kScale = 2;

// Two checksums recorded for a layout.
struct Recorded {
  Layout layout;
  uint32_t first, second;
};

// Each layout's two checksums, by `first` and `second`, against those recorded.
template <size_t N>
void expect_recorded(const Recorded (&cases)[N], uint32_t (*first)(Layout),
                     uint32_t (*second)(Layout)) {
  for (const Recorded& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    EXPECT_EQ(first(c.layout), c.first);
    EXPECT_EQ(second(c.layout), c.second);
  }
}

// A mask of skin values over the middle of a frame of `width` x `height`, zero at its edges.
std::vector<uint8_t> mask_cells(int width, int height) {
  std::vector<uint8_t> cells(static_cast<size_t>(width * height));
  fill_with_noise(cells, 7);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) cells[y * width + x] = 0;
    }
  }
  return cells;
}

// The checksum of a frame's bytes, a result and the checksum so far.
uint32_t folded(std::span<const uint8_t> frame, int32_t result, uint32_t hash) {
  std::vector<uint8_t> bytes(frame.begin(), frame.end());
  put(bytes, result);
  put(bytes, hash);
  return checksum(bytes);
}

// Every byte after the pass, with the result folded in, at two sizes (one even, one odd), without
// and with the chroma flattening, which always takes the pixel words.
uint32_t beauty_checksum(Layout layout) {
  uint32_t hash = 0;
  for (const auto& [width, height, flatten] :
       {std::tuple{24, 14, 0}, std::tuple{23, 15, 0}, std::tuple{24, 14, 30}}) {
    Frame frame(layout, width, height);
    fill_with_noise(frame.bytes(), static_cast<uint32_t>(layout));
    const int cells_x = (width + kScale - 1) / kScale, cells_y = (height + kScale - 1) / kScale;
    std::vector<uint8_t> cells = mask_cells(cells_x, cells_y);
    const Mask mask = {cells.data(), cells_x, cells_x, cells_y, {0, 0, cells_x, cells_y}};
    const SkinImage image = frame.skin();
    const int32_t result =
        PL31SkinBeautyByMaskEx(nullptr, &image, &image, &mask, kScale, 200, flatten, 90, 0xC08060);
    hash = folded(frame.bytes(), result, hash);
  }
  return hash;
}

// Shine removal on the portrait, whose forehead and nose shine: every byte after, and the result.
uint32_t antishine_checksum(Layout layout) {
  const Portrait& portrait = astronaut();
  SkinFrame frame(portrait.photo, layout);
  SkinScene scene(frame, portrait);
  EXPECT_EQ(QPL_SetAntishineLevel(scene.engine, 100), kOk);
  const int32_t result = QPL_Antishine(scene.engine, &frame.image, &frame.image, nullptr);
  std::vector<uint8_t> bytes(frame.frame.bytes().begin(), frame.frame.bytes().end());
  put(bytes, result);
  return checksum(bytes);
}

TEST(SkinLayouts, EveryLayoutKeepsItsChecksum) {
  // Skin beauty, then shine removal.
  const Recorded cases[] = {
      {Layout::kYuyv, 3920781350u, 1586130058u},   {Layout::kUyvy, 1416176906u, 1171919892u},
      {Layout::kY1vy0u, 2824592009u, 2214536242u}, {Layout::kI422, 1688218115u, 4155159278u},
      {Layout::kNv16, 3822925335u, 2225953302u},   {Layout::kI420, 666662959u, 693289975u},
      {Layout::kNv12, 1253994046u, 537859687u},    {Layout::kNv21, 4265778352u, 1508597643u},
      {Layout::kY8u4v4, 2213751569u, 2335300122u}, {Layout::kYyuv, 1360800905u, 3739445984u},
      {Layout::kI444, 3989305254u, 762283927u},    {Layout::kYuv, 4095090421u, 2984260857u},
  };
  expect_recorded(cases, beauty_checksum, antishine_checksum);
}

// The colour family's kernels on noise, each over a full-size noise mask (mend and the reflector
// over mask cells), at an even and an odd size: every byte after each kernel and its result.
uint32_t colour_kernels_checksum(Layout layout) {
  using Kernel = std::function<int32_t(const SkinImage&, const Mask&, const Mask&)>;
  const Kernel kernels[] = {
      [](const SkinImage& i, const Mask& m, const Mask&) {
        return PL31SkinWhitenByMaskEx(nullptr, &i, &i, &m, 70, 60, 0xA07850);
      },
      [](const SkinImage& i, const Mask& m, const Mask&) {
        return PL31SkinWhitenByMaskEx(nullptr, &i, &i, &m, 90, 0, 0x968064);
      },
      [](const SkinImage& i, const Mask& m, const Mask&) {
        return PL31SkinBronzerByMaskEx(nullptr, &i, &i, &m, 80);
      },
      [](const SkinImage& i, const Mask& m, const Mask&) {
        return PL31SkinFoundationByMaskEx(nullptr, &i, &i, &m, 50, 0x5070C0);
      },
      [](const SkinImage& i, const Mask& m, const Mask&) {
        return PL31SkinToneByMaskEx(nullptr, &i, &i, &m, 0x4080D0, 70, 60);
      },
      [](const SkinImage& i, const Mask&, const Mask& cells) {
        return PL31SkinMendByMaskEx(nullptr, &i, &i, &cells, kScale, 80);
      },
      [](const SkinImage& i, const Mask&, const Mask& cells) {
        return PL31ReflectorEffectEx(nullptr, &i, &i, &cells, kScale, 80);
      },
  };
  uint32_t hash = 0;
  for (const auto& [width, height] : {std::pair{24, 14}, std::pair{23, 15}}) {
    std::vector<uint8_t> full(static_cast<size_t>(width * height));
    fill_with_noise(full, 11);
    const Mask mask = {full.data(), width, width, height, {0, 0, width, height}};
    const int cells_x = (width + kScale - 1) / kScale, cells_y = (height + kScale - 1) / kScale;
    std::vector<uint8_t> cells = mask_cells(cells_x, cells_y);
    const Mask cell_mask = {cells.data(), cells_x, cells_x, cells_y, {0, 0, cells_x, cells_y}};
    for (const Kernel& kernel : kernels) {
      Frame frame(layout, width, height);
      fill_with_noise(frame.bytes(), static_cast<uint32_t>(layout) + 3);
      const int32_t result = kernel(frame.skin(), mask, cell_mask);
      hash = folded(frame.bytes(), result, hash);
    }
  }
  return hash;
}

// The colour family, mend and the reflector through their entries on the portrait: the reference
// colour of the face, the strips and the zoomed mask, every byte after each and its result.
uint32_t colour_entries_checksum(Layout layout) {
  const Portrait& portrait = astronaut();
  uint32_t hash = 0;
  for (int effect = 0; effect < 3; ++effect) {
    SkinFrame frame(portrait.photo, layout);
    SkinScene scene(frame, portrait);
    SkinEngine* e = scene.engine;
    int32_t result = kErrUnknown;
    if (effect == 0) {
      EXPECT_EQ(QPL_SetSkinComplexionLevel(e, 70, 60), kOk);
      EXPECT_EQ(QPL_SetSkinRuddyLevel(e, 60), kOk);
      EXPECT_EQ(QPL_SetSkinComplexionColor(e, 0x5070C0), kOk);
      EXPECT_EQ(QPL_SetSkinBronzerLevel(e, 50), kOk);
      EXPECT_EQ(QPL_SetSkinToneColor(e, 0x4080D0), kOk);
      EXPECT_EQ(QPL_SetSkinToneLevel(e, 60, 50), kOk);
      result = QPL_SkinComplexion(e, &frame.image, &frame.image, nullptr);
    } else if (effect == 1) {
      EXPECT_EQ(QPL_SetSkinMendLevel(e, 80), kOk);
      result = QPL_SkinMend(e, &frame.image, &frame.image, nullptr);
    } else {
      EXPECT_EQ(QPL_SetReflectorLevel(e, 80), kOk);
      result = QPL_ReflectorEffect(e, &frame.image, &frame.image, nullptr);
    }
    hash = folded(frame.frame.bytes(), result, hash);
  }
  return hash;
}

// Softening on the portrait, luma only and with chroma levels, on the workers and line by line,
// with the white and black passes: every byte after each and its result. The layouts are those
// in which the whole-image skin mask finds the portrait's skin.
uint32_t soften_checksum(Layout layout) {
  const Portrait& portrait = astronaut();
  uint32_t hash = 0;
  for (const auto& [model, threads] : {std::pair{0, 1}, std::pair{0x103, 1}, std::pair{0x103, 0}}) {
    SkinFrame frame(portrait.photo, layout);
    SkinScene scene(frame, portrait);
    SkinEngine* e = scene.engine;
    (void)QPL_SetSoftenModel(e, model);  // Answers the previous model.
    (void)QPL_SetSoftenLevel(e, 80);
    (void)QPL_SetSkinWhiteLevel(e, 40);
    EXPECT_EQ(QPL_SetSkinBlackLevel(e, 30), kOk);
    EXPECT_EQ(QPL_EnableMultiThread(e, threads), kOk);
    const int32_t result = QPL_SkinSoften(e, &frame.image, &frame.image, nullptr);
    hash = folded(frame.frame.bytes(), result, hash);
  }
  return hash;
}

TEST(SkinLayouts, SofteningKeepsItsChecksumInEveryLayout) {
  const struct {
    Layout layout;
    uint32_t checksum;
  } cases[] = {
      {Layout::kYuyv, 1141936698u},
      {Layout::kNv16, 118040126u},
      {Layout::kNv12, 2522728031u},
      {Layout::kNv21, 1026356283u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    EXPECT_EQ(soften_checksum(c.layout), c.checksum);
  }
}

TEST(SkinLayouts, TheColourFamilyKeepsItsChecksumInEveryLayout) {
  // The kernels, then the entries.
  const Recorded cases[] = {
      {Layout::kYuyv, 1457822266u, 1255110036u},   {Layout::kUyvy, 1654223032u, 3186512143u},
      {Layout::kY1vy0u, 882797308u, 1803016398u},  {Layout::kI422, 3745714958u, 4089531919u},
      {Layout::kNv16, 1935524169u, 3530551846u},   {Layout::kI420, 290727113u, 3617457120u},
      {Layout::kNv12, 2979202271u, 953394153u},    {Layout::kNv21, 3024931381u, 999724646u},
      {Layout::kY8u4v4, 1336554844u, 3728007869u}, {Layout::kYyuv, 2013500894u, 1429922950u},
      {Layout::kI444, 2534150664u, 1805704383u},   {Layout::kYuv, 1164598636u, 3829090958u},
      {Layout::kGray, 802804452u, 144090356u},     {Layout::kBgr, 2774840671u, 2342489449u},
  };
  expect_recorded(cases, colour_kernels_checksum, colour_entries_checksum);
}

}  // namespace
}  // namespace quarnel
