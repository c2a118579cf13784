// The frame soften engine's state: its buffers, its two half-frame tasks and its mask wrapper.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/layout.h"
#include "base/tasks/task_pool.h"
#include "quarnel/frame_soften.h"
#include "skin/soften/frame_kernels.h"

namespace quarnel {

struct FrameSoften;

// A frame's layout as the engine reads it, chosen once from its host code. The engine loads the
// luma of packed Y0 U Y1 V, NV12 and NV21 frames into its pyramid. A separate destination is
// copied first, and the rebuilt luma is written back, for those and for the other layouts that
// keep their luma in the even bytes of one plane (Y0 V Y1 U), by the layout's description.
struct FrameLayout {
  Layout layout = Layout::kUnknown;
  LayoutInfo info{};
  bool loaded = false;
  bool copied = false;
  bool even_luma = false;         // Y0 U Y1 V and Y0 V Y1 U; the others' luma has a plane.
  bool stretched_chroma = false;  // The chroma stretch has a kernel for NV21 only.
};
FrameLayout frame_layout(uint32_t host_code);

// One half of the frame: its own rows of every layer, of the weight map and of the mask.
struct HalfTask {
  FrameSoften* engine;
  Offscreen padded[kFrameLayers];
  int32_t layer_count;
  Offscreen inner[kFrameLayers];
  Offscreen work;
  int32_t coarsest;
  FrameSoftenMask mask;
  FrameSoftenMask weight_map;
  int32_t half;
  int32_t first_row;  // Frame rows written back.
  int32_t row_count;
  Offscreen* destination;
  int32_t counter;
  // Where the half's layer 0 starts in the frame (the top pad lies above it), and whether its
  // last step succeeded.
  int32_t source_row;
  int32_t skip_rows;
  const Offscreen* source;
  bool even_luma;              // Of the source's layout (FrameLayout).
  FrameSoftenMask frame_mask;  // The whole frame's.
  int32_t failed;
};

struct SkinMaskWrapper {
  MemHandle memory;
  LutSkinExtractor* extractor;
};

struct FrameSoften {
  int32_t counter;
  McvPool* pool;
  FrameSoftenSettings* settings;
  SkinMaskWrapper* wrapper;
  int32_t layer_count;
  Buffer<uint8_t> own_mask;
  int32_t mask_width;
  int32_t mask_height;
  Buffer<uint8_t> weight_map;
  int32_t width;  // 0 until the first frame: creation touches no frame buffer.
  int32_t height;
  int32_t mode;
  int32_t pads[kFrameLayers];
  int32_t alignment;
  Buffer<uint8_t> layer_block;
  int32_t halves;  // 1 when the frame is too short for two.
  HalfTask tasks[2];
};

extern "C" {
SkinMaskWrapper* quarnel_skinsoften_msk_init(MemHandle memory, int32_t width, int32_t height);
int32_t quarnel_skinsoften_msk_uninit(SkinMaskWrapper* wrapper);
int32_t quarnel_skinsoften_msk_process_all_img(SkinMaskWrapper* wrapper, const Offscreen* frame,
                                               MattingMask* mask, int32_t counter);

void cpy2D(uint8_t* destination, const uint8_t* source, int32_t destination_pitch,
           int32_t source_pitch, int32_t width, int32_t rows);
void cpyYFromYUYV(uint8_t* destination, int32_t destination_pitch, const uint8_t* source,
                  int32_t source_pitch, int32_t width, int32_t rows);
void InsertYToYUYV(uint8_t* destination, const uint8_t* source, int32_t destination_pitch,
                   int32_t source_pitch, int32_t width, int32_t rows);
void cpyResultBack(uint8_t* destination, const uint8_t* source, int32_t destination_pitch,
                   int32_t source_pitch, int32_t width, int32_t rows, int32_t source_offset,
                   int32_t destination_column, uint32_t format);

// Lays each half's layers, views and weight-map rows out over the configured buffers.
void setupHalfTasks(FrameSoften* engine);
void taskPyrUp(HalfTask* half);
void taskPyrUpDown(void* half);
void taskFilter(void* half);
void taskSoften(void* half);
void smoothMskEdge(FrameSoftenMask* mask, int32_t left, int32_t top, int32_t right, int32_t bottom);
}

}  // namespace quarnel
