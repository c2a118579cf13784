// Blocks: the tiles of 8-bit samples that the skin engine's pyramids and filters work on.
//
// A PL31B is a plain buffer; a PL31BE adds margins around its valid area; a PL31CB also knows
// where its valid area lies in an image plane (x, y) and how large that plane is. Block column i
// shows image column x + i - left. Loading a block (a non-zero direction) brings in the part of
// its window that lies inside the image and mirror-fills the rest; storing (direction 0) writes
// back the valid area only. A PL31CL walks a cursor block over an image tile by tile, keeping the
// overlap of neighbouring tiles in border strips.
//
// A block pyramid (PL31PB per plane, PL31IPB per image) holds Gaussian levels, finest first, and
// the signed Laplacian bands between them; with sharing, each band lies over its Gaussian level in
// place. Analysis followed by synthesis gives back every in-image sample whose band did not
// saturate, except the last row of a level whose coarse level ends there (a copy of the row
// above) and the last column in the same case (kept as loaded).
//
// Buffers start cleared. Nothing here locks: one block, one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/numeric.h"
#include "base/resize/resize.h"
#include "quarnel/types.h"

namespace quarnel {

inline constexpr uint32_t kBlockSigned = 0x100;
// A channel copy of an element size other than 1 or 2.
inline constexpr int32_t kErrElementSize = -701;

constexpr int32_t block_element_size(uint32_t format) {
  return static_cast<int32_t>((format >> 4) & 0xF);
}

struct PL31B {
  uint8_t* data;
  uint32_t format;
  int32_t width;
  int32_t height;
  int32_t pitch;  // In elements.
};

// The valid area is columns left .. width - right - 1 and rows top .. height - bottom - 1.
struct PL31BE : PL31B {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct PL31CB : PL31BE {
  int32_t x;  // Image column of the valid area's first column.
  int32_t y;
  int32_t image_width;
  int32_t image_height;
};

// Margins in the order of PL31BE, or a valid rectangle with exclusive right and bottom.
using MarginRect = Rect;

struct PL31LT {
  uint8_t* left_strip;
  int32_t left_pitch;
  uint8_t* top_strip;
  int32_t top_pitch;
};

// What a loop block adds to its cursor block.
struct PL31LoopTail {
  int32_t step_width;
  int32_t step_height;
  MarginRect ext1;  // The least margins of every tile.
  MarginRect ext2;  // The overlap kept across tile borders.
  Rect loop;
  PL31LT strips;
};

struct PL31CL : PL31CB {
  PL31LoopTail tail;
};

struct PL31PB {
  int32_t levels;
  PL31CB* gauss;  // levels blocks, finest first.
  PL31CB* band;   // levels - 1 blocks, after the last Gaussian level in the same allocation.
};

struct PL31IPB {
  int32_t planes;
  PL31PB* plane;
};

struct PL31PL {
  int32_t levels;
  PL31CL* gauss;
  PL31CL* band;
};

struct PL31IPL {
  int32_t planes;
  PL31PL* plane;
};

extern "C" {

// Records and mirror fill.
MarginRect* PL31SetRectExt(MarginRect* rect, int32_t value);
int32_t PL31B_Init_Ex(MemHandle memory, PL31B* block, uint32_t format, int32_t width,
                      int32_t height);
int32_t PL31B_Create(MemHandle memory, PL31B* block, uint32_t format, int32_t width,
                     int32_t height);
int32_t PL31BE_Init_Ex(MemHandle memory, PL31BE* block, uint32_t format, const MarginRect* margins,
                       int32_t valid_width, int32_t valid_height);
int32_t PL31BE_Init(PL31BE* block, uint32_t format, const MarginRect* margins, int32_t valid_width,
                    int32_t valid_height);
int32_t PL31CB_Init_Ex(MemHandle memory, PL31CB* block, uint32_t format, const MarginRect* margins,
                       const int32_t* size, int32_t image_width, int32_t image_height);
void PL31B_Release(MemHandle memory, PL31B* block);
void PL31BE_Release(MemHandle memory, PL31BE* block);
void PL31CB_Release(MemHandle memory, PL31CB* block);
PL31B* PL31BE_ValidBlock(PL31B* view, const PL31BE* block);
PL31CB* PL31CB_OffSetValidRect(PL31CB* block, int32_t x, int32_t y);
// kErrElementSize for a block format whose samples are neither 1 nor 2 bytes, else kOk.
int32_t PL31AccessChannel(uint8_t* image, int32_t image_pitch, uint8_t* block, int32_t block_pitch,
                          int32_t width, int32_t height, int32_t channels, int32_t channel_index,
                          uint32_t block_format, int32_t direction);
int32_t PL31B_UpdateBlock(const PL31B* block, uint8_t* image, int32_t image_pitch,
                          uint32_t image_format, int32_t channels, int32_t channel_index, int32_t x,
                          int32_t y, int32_t direction);
// kErrInvalidParam only for a null block or image, else kOk.
int32_t PL31CB_UpdateValid(const PL31CB* block, int32_t direction, uint8_t* image,
                           int32_t image_pitch, uint32_t image_format, int32_t channels,
                           int32_t channel_index);
void PL31MirrorFill(uint8_t* data, int32_t width, int32_t height, int32_t pitch, uint32_t format,
                    const Rect* valid);
void PL31CB_AutoMirrorFill(PL31CB* block, int32_t extra_x, int32_t extra_y);

// Channel access. Block addresses point at the first valid sample.
void PL31AccessChannel_YC1YC2(uint8_t* image, int32_t image_pitch, uint8_t* block0, int32_t pitch0,
                              uint8_t* block1, int32_t pitch1, uint8_t* block2, int32_t pitch2,
                              int32_t width, int32_t height, int32_t direction);
decltype(PL31AccessChannel_YC1YC2) PL31AccessChannel_YC1YC2_Arm, PL31AccessChannel_C1YC2Y,
    PL31AccessChannel_C1YC2Y_Arm, PL31AccessChannel_Y1VY0U, PL31AccessChannel_Y8C44;
void PL31AccessChannel_YC1C2(uint8_t* image, int32_t image_pitch, uint32_t image_element,
                             uint8_t* block0, int32_t pitch0, uint8_t* block1, int32_t pitch1,
                             uint8_t* block2, int32_t pitch2, uint32_t block_format, int32_t width,
                             int32_t height, int32_t direction);
void PL31AccessChannel_C1C2(uint8_t* chroma, int32_t chroma_pitch, uint8_t* block1, int32_t pitch1,
                            uint8_t* block2, int32_t pitch2, int32_t pairs, int32_t height,
                            int32_t direction);
decltype(PL31AccessChannel_C1C2) PL31AccessChannel_C1C2_Arm;
void PL31AccessLuminChannel_YUYV_Arm(uint8_t* image, int32_t image_pitch, uint8_t* block,
                                     int32_t block_pitch, int32_t width, int32_t height,
                                     int32_t direction);
decltype(PL31AccessLuminChannel_YUYV_Arm) PL31AccessLuminChannel_Y1VY0U,
    PL31AccessLuminChannel_Y2C11, PL31AccessLuminChannel_Y8C44, PL31AccessLuminChannel_RGB888,
    PL31AccessLuminChannel_BGR888, PL31AccessLuminChannel_RGB565;
PL31CB* PL31CB_GetValidBlock(PL31CB* view, const PL31CB* block, const PL31LoopTail* tail);
void PL31CB_UpdateBlockEx(PL31CB* block, const PL31LoopTail* tail, int32_t direction,
                          uint8_t* image, int32_t image_pitch, uint32_t image_format,
                          int32_t channels, int32_t channel_index);
void PL31CB_UpdateLoopBorder(PL31CB* block, PL31LoopTail* tail);
void PL31IPB_AccessAllChannels(PL31CB* const* blocks, PL31LoopTail* const* tails,
                               const SkinImage* image, int32_t direction);
void PL31IPB_AccessLuminance(PL31CB* block, PL31LoopTail* tail, const SkinImage* image,
                             int32_t direction);

// The loop walker.
PL31CL* PL31CL_Init(PL31CL* loop, const PL31CB* block, const PL31LoopTail* tail);
MarginRect* PL31UpdateLoopExt(MarginRect* margins, int32_t image_width, int32_t image_height,
                              const Rect* tile, const Rect* loop, const MarginRect* ext1,
                              const MarginRect* ext2);
int32_t PL31LoopNext(int32_t* position, const int32_t* step, const Rect* loop);
int32_t PL31CL_Create(MemHandle memory, PL31CL* loop, const int32_t* step, const Rect* loop_rect,
                      const MarginRect* ext1, const MarginRect* ext2, uint32_t format,
                      int32_t image_width, int32_t image_height);
// 1 when the loop moved to its next tile; 0 at its end, or when that tile does not fit the block.
int32_t PL31CL_LoopNext(PL31CL* loop);
void PL31CL_GetLoopLT(int32_t* out, const PL31CL* loop);
void PL31CL_GetLoopRB(int32_t* out, const PL31CL* loop);
PL31CB* PL31CL_GetLoopValid(PL31CB* view, const PL31CL* loop);
int32_t PL31LT_Create(MemHandle memory, PL31LT* strips, uint32_t format, int32_t left_width,
                      int32_t left_height, int32_t top_width, int32_t top_height);
void PL31LT_Release(MemHandle memory, PL31LT* strips);
void PL31LT_SaveToBlock(PL31LT* strips, PL31CL* loop, int32_t columns, int32_t rows,
                        int32_t offset);
void PL31LT_LoadFromBlockRB(PL31LT* strips, PL31CL* loop, int32_t columns, int32_t rows,
                            int32_t offset);
void PL31CL_UpdateLT(PL31CL* loop, int32_t flag);
void PL31CL_UpdateBlockLoop(PL31CL* loop);
void PL31CL_UpdateBlock(PL31CL* loop, int32_t direction, uint8_t* image, int32_t image_pitch,
                        uint32_t image_format, int32_t channels, int32_t channel_index);
void PL31CL_Release(MemHandle memory, PL31CL* loop);
int32_t PL31CB_Reduce(MemHandle memory, PL31CB* fine, PL31CB* coarse_view, int32_t flag);
int32_t PL31CB_Expand(PL31CB* coarse, PL31CB* fine_view, int32_t flag);
int32_t PL31CL_ReduceLoop(MemHandle memory, PL31CL* coarse, PL31CB* fine);
int32_t PL31CL_ExpandLoop(PL31CL* fine, PL31CB* coarse);
int32_t PL31PL_Create(MemHandle memory, PL31PL* pyramid, uint32_t format, int32_t image_width,
                      int32_t image_height, const int32_t* step, const Rect* loop_rect,
                      const MarginRect* outer, const MarginRect* inner, int32_t levels,
                      int32_t share);
int32_t PL31IPL_Create(MemHandle memory, PL31IPL* pyramid, uint32_t format, int32_t image_width,
                       int32_t image_height, const int32_t* step, const Rect* loop_rect,
                       const MarginRect* outer, const MarginRect* inner, int32_t luma_levels,
                       int32_t chroma_levels, int32_t share);
// As PL31CL_LoopNext, for every level of a pyramid.
int32_t PL31PL_LoopNext(PL31PL* pyramid);
int32_t PL31IPL_LoopNext(PL31IPL* pyramid);
int32_t PL31PL_Analysis(MemHandle memory, PL31PL* pyramid, PL31CB* save);
int32_t PL31IPL_UpdateBlock(PL31IPL* pyramid, const SkinImage* image, int32_t direction);
void PL31PL_Release(MemHandle memory, PL31PL* pyramid, int32_t share);
void PL31IPL_Release(MemHandle memory, PL31IPL* pyramid, int32_t share);

// The block pyramid.
int32_t PL31IPB_Create(MemHandle memory, PL31IPB* pyramid, uint32_t format, int32_t image_width,
                       int32_t image_height, const int32_t* block_size, const MarginRect* margins,
                       const MarginRect* minimum, int32_t luma_levels, int32_t chroma_levels,
                       int32_t share);
decltype(PL31IPB_Create) PL31IPB_Init_Ex;
int32_t PL31PB_Create(MemHandle memory, PL31PB* pyramid, uint32_t format, int32_t image_width,
                      int32_t image_height, const int32_t* block_size, const MarginRect* margins,
                      const MarginRect* minimum, int32_t levels, int32_t share);
decltype(PL31PB_Create) PL31PB_Init_Ex;
int32_t PL31IPB_CreateFrame(MemHandle memory, PL31IPB* pyramid, int32_t planes, int32_t luma_levels,
                            int32_t chroma_levels);
int32_t PL31PB_CreateFrame(MemHandle memory, PL31PB* pyramid, int32_t levels);
int32_t PL31IPB_SetPosEx(PL31IPB* pyramid, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t limit_width, int32_t limit_height);
int32_t PL31PB_SetPosEx(PL31PB* pyramid, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t limit_width, int32_t limit_height);
// The placings answer 0 for a null pyramid. The update always answers kOk and does nothing for a
// null pyramid or image.
int32_t PL31IPB_SetPos(PL31IPB* pyramid, int32_t x, int32_t y);
int32_t PL31PB_SetPos(PL31PB* pyramid, int32_t x, int32_t y);
int32_t PL31IPB_UpdateBlock(PL31IPB* pyramid, const SkinImage* image, int32_t direction);
int32_t PL31IPB_Analysis(MemHandle memory, PL31IPB* pyramid);
int32_t PL31PB_Analysis(MemHandle memory, PL31PB* pyramid, PL31CB* save);
int32_t PL31PB_Synthesis(MemHandle memory, PL31PB* pyramid);
int32_t PL31CB_Synthesis(MemHandle memory, PL31CB* gauss, PL31CB* band, PL31CB* coarse);
void PL31PB_Release(MemHandle memory, PL31PB* pyramid);
void PL31IPB_Release(MemHandle memory, PL31IPB* pyramid);
void PL31PB_ReleaseFrame(MemHandle memory, PL31PB* pyramid);
void PL31IPB_ReleaseFrame(MemHandle memory, PL31IPB* pyramid);
int32_t* PL31GetPlaneSize(int32_t* size, const int32_t* source, uint32_t format);
MarginRect* PL31GetPlaneRect(MarginRect* rect, const MarginRect* source, uint32_t format);
void PL31CB_GetLT(const PL31CB* block, const PL31LoopTail* tail, int32_t* x, int32_t* y);
void PL31PB_SaveLevel(PL31CB* save, const PL31CB* level);
int32_t PL31PB_ReduceLevel(MemHandle memory, PL31CB* coarse, PL31LoopTail* tail, PL31CB* fine);
int32_t PL31PB_AnalysisLevel(MemHandle memory, PL31CB* band, PL31LoopTail* tail, PL31CB* fine,
                             PL31CB* coarse);
int32_t PL31PB_SynthesisLevel(MemHandle memory, PL31CB* gauss, PL31CB* band, PL31CB* coarse);

// Pyramid kernels over raw buffers; windows are [x0, x1) x [y0, y1). The reduction always
// answers kOk; it writes nothing for an empty window, a null buffer or a format other than 8-bit.
int32_t PL31ReduceBlock(MemHandle memory, const uint8_t* source, int32_t source_pitch,
                        int32_t source_width, int32_t source_height, int32_t x0, int32_t x1,
                        int32_t y0, int32_t y1, uint8_t* destination, int32_t destination_pitch,
                        uint32_t format);
int32_t PL31ExpandBlock(uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1, int32_t y0,
                        int32_t y1, const uint8_t* coarse, int32_t coarse_pitch,
                        int32_t coarse_width, int32_t coarse_height, uint32_t format);
int32_t PL31AnalysisBlock(MemHandle memory, uint8_t* fine, int32_t fine_pitch, int32_t x0,
                          int32_t x1, int32_t y0, int32_t y1, const uint8_t* coarse,
                          int32_t coarse_pitch, int32_t coarse_width, int32_t coarse_height,
                          uint32_t format);
decltype(PL31AnalysisBlock) PL31SynthesisBlock;
void PL31ReduceBlock_U8_C(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                          int32_t source_height, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                          uint8_t* destination, int32_t destination_pitch);
decltype(PL31ReduceBlock_U8_C) PL31ReduceBlock_U8_Arm;
void PL31ExpandBlock_U8_C(uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1, int32_t y0,
                          int32_t y1, const uint8_t* coarse, int32_t coarse_pitch,
                          int32_t coarse_width, int32_t coarse_height);
decltype(PL31ExpandBlock_U8_C) PL31ExpandBlock_U8_Arm, PL31AnalysisBlock_U8_C,
    PL31AnalysisBlock_U8_Arm, PL31SynthesisBlock_U8_C, PL31SynthesisBlock_U8_Arm;
int32_t PL31ExpandRect(uint8_t* fine, const int32_t* fine_origin, int32_t fine_pitch,
                       const int32_t* window, const uint8_t* coarse, const Rect* coarse_rect,
                       int32_t coarse_pitch, uint32_t format);
int32_t PL31ReduceRect(MemHandle memory, const uint8_t* source, const Rect* source_origin,
                       int32_t source_pitch, const int32_t* window, uint8_t* destination,
                       const int32_t* destination_origin, int32_t destination_pitch,
                       uint32_t format);
// One mask weight per cell_width x cell_height fine samples; the coarse size, when positive,
// only limits the reads.
int32_t PL31ExpandBlockByMask(uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1, int32_t y0,
                              int32_t y1, const uint8_t* coarse, int32_t coarse_pitch,
                              int32_t coarse_width, int32_t coarse_height, const uint8_t* mask,
                              int32_t mask_pitch, int32_t cell_width, int32_t cell_height);
decltype(PL31ExpandBlockByMask) PL31ExpandBlockByMask_U8;
int32_t PL31ReduceYBlock(MemHandle memory, PL31CB* block, const SkinImage* image);
int32_t PL31ExpandYBlock(const SkinImage* image, const PL31CB* coarse, int32_t cell_width,
                         int32_t cell_height, const PL31B* mask);
// The luma of a packed 4:2:2 image reduced into outputs [x0, x1) x [y0, y1), output (i, j) around
// image pixel (2i, 2j); the row kernel makes one output row from three image rows (the centre row
// again for a row outside the image).
void PL31ReduceYBlock_YUYV(const uint8_t* image, int32_t pitch, int32_t width, int32_t height,
                           int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* out,
                           int32_t out_pitch);
decltype(PL31ReduceYBlock_YUYV) PL31ReduceYBlock_UYVY, PL31ReduceYBlock_Y1VY0U;
void PL31ReduceYRow_YUYV(const uint8_t* above, const uint8_t* centre, const uint8_t* below,
                         int32_t width, int32_t x0, int32_t x1, uint8_t* out);
decltype(PL31ReduceYRow_YUYV) PL31ReduceYRow_UYVY, PL31ReduceYRow_Y1VY0U;
// A coarse block expanded into the luma of a packed 4:2:2 image at twice its position, blended by
// one mask weight per cell_width x cell_height pixels. The row kernel does fine columns [x0, x1)
// of one row from the coarse row and the one below it (the same row for an even fine row), both
// indexed by coarse image column, with the column past `last` repeating `last`.
int32_t PL31ExpandYBlock_YUYV(uint8_t* image, int32_t pitch, int32_t width, int32_t height,
                              const PL31CB* coarse, int32_t cell_width, int32_t cell_height,
                              const PL31B* mask);
decltype(PL31ExpandYBlock_YUYV) PL31ExpandYBlock_UYVY, PL31ExpandYBlock_Y1VY0U;
void PL31ExpandYRow_YUYV(uint8_t* image_row, int32_t x0, int32_t x1, const uint8_t* coarse,
                         const uint8_t* next, int32_t last, const uint8_t* mask_row,
                         int32_t mask_width, int32_t cell_width);
decltype(PL31ExpandYRow_YUYV) PL31ExpandYRow_UYVY, PL31ExpandYRow_Y1VY0U;

}  // extern "C"
}  // namespace quarnel
