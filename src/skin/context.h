// The skin engine's context: what QPL_Init makes and every skin effect reads.
//
// It holds the last reset's image (translated to the interior code; the pixels stay the
// caller's), its own copies of the faces, the cached skin mask with its scale, the feature levels
// and colours, the reference histograms and the worker pool. Every buffer comes from `memory`.
#pragma once

#include <array>
#include <cstdint>

#include "base/mask/mask.h"
#include "quarnel/skin.h"
#include "quarnel/skin_extract.h"
#include "skin/pool.h"

namespace quarnel {

inline constexpr int kHistogramBins = 256;

// Indices of SkinEngine::reference and of each face's block of SkinEngine::face_histograms.
enum HistogramChannel : int { kHistogramRed = 0, kHistogramGreen = 1, kHistogramBlue = 2 };

// The reference cumulative histograms that the skin-colour features match a face against, red,
// green and blue, in the order of HistogramChannel.
extern "C" const std::array<int32_t, kHistogramBins> g_pHistoR_1, g_pHistoG_1, g_pHistoB_1;
extern const std::array<int32_t, kHistogramBins>* const kReferenceHistograms[3];

struct SkinLevels {
  int32_t depouch = 100;
  int32_t teeth_whitening = 50;
  int32_t complexion = 30;
  int32_t ruddy = 0;
  int32_t bronzer = 0;
  int32_t skin_white = 0;
  int32_t skin_black = 0;
  int32_t eye_bright = 50;
  int32_t soften_model = kSkinSoftenModelDefault;
  int32_t soften = 50;
  int32_t mend = 0;
  int32_t reflector = 0;
  int32_t complexion_colour_level = 50;
  uint32_t complexion_colour = 0x00ABD7EF;
  int32_t antishine = 50;
  int32_t antishine_area = 50;
  int32_t spare[2] = {0, 50};
};

struct SkinEngine {
  MemHandle memory = nullptr;
  void* extra = nullptr;
  SkinExtractor* extractor = nullptr;
  PL31Pool* pool = nullptr;
  uint32_t flags = 0;
  SkinImage image{};
  int32_t multi_thread = 1;
  int32_t face_count = 0;
  int32_t* rolls = nullptr;
  Rect* rects = nullptr;
  OutlineEntry* outlines = nullptr;
  int32_t* refinement_histogram = nullptr;
  Mask mask{};
  Mask spare_masks[4]{};
  int32_t mask_scale = 0;
  SkinLevels levels{};
  int32_t reference[3][kHistogramBins]{};
  // face_count blocks of red, green and blue cumulative histograms, or null.
  int32_t* face_histograms = nullptr;
  int32_t tone_level = 0;
  int32_t tone_colour_level = 0;
  uint32_t tone_colour = 0;
};

// The interior code of an external skin format; values outside the enum pass unchanged.
uint32_t interior_skin_code(uint32_t external);

}  // namespace quarnel
