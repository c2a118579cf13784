// The frame soften engine's kernels: the gray pyramid of a half frame, the block non-local filter
// and its weight map, the brightening of the coarsest layer and the NV21 chroma stretch.
//
// Planes are offscreen records of which only plane 0 and pitch 0 are read; masks are frame-soften
// mask records {data, width, height, pitch, cell}. Detail layers hold signed 8-bit values in the
// bytes of the layer they replace.
#pragma once

#include <array>
#include <cstdint>

#include "quarnel/frame_soften.h"
#include "quarnel/types.h"

namespace quarnel {

inline constexpr int kFrameLayers = 4;
inline constexpr int kLevelCount = 101;

// The filter's per-engine state; the level tables are filled once by flt_nl_init.
struct FrameSoftenSettings {
  MemHandle memory;
  const int32_t* block_weights;  // 16 e^(-i/16), i = 0..63.
  int32_t chroma_level;          // 0: no chroma stretch.
  int32_t chroma_factor;         // Q8.
  int32_t soften_gain;           // Q8.
  int32_t whitening;             // Q8, up to 150.
  int32_t block_size[kFrameLayers];
  int32_t compare_size[kFrameLayers];
  int32_t window[kFrameLayers];
  int32_t strength[kFrameLayers];
  int32_t lowest_unfiltered;
  int32_t border;
  int32_t gain_table[kLevelCount];
  int32_t whitening_table[kLevelCount];
  int32_t chroma_table[kLevelCount];
  int32_t weight_table[64];
};

// What flt_nl_init reads of its engine.
struct FrameSoftenModeRef {
  MemHandle memory;
  int32_t mode;
};

// Weight-map luminance gain by luma, 1..64; exported under its own name as the 256 bytes it holds.
extern "C" const std::array<uint8_t, 256> g_pDefNoiseTable;

extern "C" {

// The next frame that the lookup-table extractor's video form sees starts its average afresh.
void resetToFirstFrame(LutSkinExtractor* extractor);
// The extractor's steps: the table read over a packed Y0 U Y1 V image of the mask's size (the
// rectangle's rows top..bottom - 1 and columns left..right - 1, or the whole mask; 2 for another
// format or size); a work image's planes given back; previous and current mask both averaged.
int32_t QSE_LUTLookup(const Offscreen* image, MattingMask* mask, const Rect* rect);
void QSE_LUTFreeImage(MemHandle memory, Offscreen* image);
void _SmoothAverMask(MattingMask* previous, MattingMask* mask);

FrameSoftenSettings* flt_nl_init(const FrameSoftenModeRef* engine);
void flt_nl_unInit(FrameSoftenSettings* settings);
void paramUpdateNL(FrameSoftenSettings* settings, int32_t soften, int32_t brightening,
                   int32_t chroma);
void loadNoise(const FrameSoftenMask* mask, FrameSoftenMask* weight_map, int32_t gain, int32_t step,
               const Offscreen* luma, const uint8_t* table);
void skinWhiten(Offscreen* luma, const FrameSoftenMask* mask, int32_t strength);
// Always answers kOk.
int32_t fltImgNL(const Offscreen* in, Offscreen* out, int32_t block_size, int32_t compare_size,
                 int32_t window, int32_t mask_shift_index, const FrameSoftenMask* weight_map,
                 int32_t strength, const int32_t* weight_table);
int32_t sad8x8(const uint8_t* a, const uint8_t* b, int32_t pitch);
float fastExp(float x);
void UVStretchNV21(const FrameSoften* engine, Offscreen* frame, const FrameSoftenMask* mask);
int32_t flt_nl_process(const FrameSoftenSettings* settings, Offscreen* layers, int32_t layer_count,
                       Offscreen* work, void* unused, Offscreen* frame,
                       const FrameSoftenMask* weight_map);

int32_t Reduce2DGray(MemHandle memory, const uint8_t* source, uint8_t* destination, int32_t width,
                     int32_t height, int32_t source_pitch, int32_t destination_pitch);
int32_t Reduce2DGray2Times(MemHandle memory, const uint8_t* source, uint8_t* destination,
                           int32_t width, int32_t height, int32_t source_pitch,
                           int32_t destination_pitch);
int32_t Reduce2DGray5x5(MemHandle memory, const uint8_t* source, uint8_t* destination,
                        int32_t width, int32_t height, int32_t source_pitch,
                        int32_t destination_pitch);
void Reduce1DGray(const uint8_t* row, uint16_t* out, int32_t width);
void Reduce1DGray2Times(const uint8_t* row, uint16_t* out, int32_t width);
void Reduce1DGray5x5(const uint8_t* row, uint16_t* out, int32_t width);
// Reduces padded layer 0 into padded layer 2, then each next layer from the one above it.
int32_t downSample(MemHandle memory, const Offscreen* source_layers, Offscreen* destination_layers,
                   int32_t layer_count);
int32_t Synthesis(void* unused, const Offscreen* coarse, Offscreen* detail);
int32_t SynthesisSkipFirstLayer(void* unused, const Offscreen* coarse, Offscreen* detail);

// The same steps on plain layer records, their sizes free; not on the engine's path.
void Expand1DGray(const uint8_t* row, uint8_t* out, int32_t out_width);
int32_t Expand2DGray(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                     int32_t source_pitch, int32_t destination_pitch);
int32_t Expand2DGray2Times(const uint8_t* source, uint8_t* destination, int32_t width,
                           int32_t height, int32_t source_pitch, int32_t destination_pitch);
int32_t PyrUpSampleTwoLayer(const Offscreen* coarse, Offscreen* fine);
int32_t upSampleAdd(void* unused, const Offscreen* coarse, Offscreen* detail);
// The detail layers of explicit records, each layer's missing neighbours repeating its edge.
int32_t upSampleMin(MemHandle memory, const Offscreen* source_layers, Offscreen* layers,
                    int32_t layer_count);
int32_t PyrUpDown(MemHandle memory, const Offscreen* source_layers, Offscreen* layers,
                  int32_t layer_count);

}  // extern "C"

// The detail layers of a half: layer 0 against the 4x expansion of layer 2, then each layer k
// against the 2x expansion of layer k + 1. The views are inner views; with read_margin those above
// layer 2 need a margin of one pixel right and below, which stands for the missing neighbours.
void detail_layers(Offscreen* inner, int32_t layer_count, bool read_margin);

}  // namespace quarnel
