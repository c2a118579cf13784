// The seamless clone engine's insides: the run solver and its records, the channel blocks and the
// clone context.
//
// The solver takes one 8-bit channel of a region framed by one pixel: block pixel (x + 1, y + 1)
// is mask pixel (x, y). A mask pixel of 65..192 is free, every other pixel keeps its value. Each
// horizontal and each vertical run of free pixels is solved exactly as a one-dimensional Poisson
// problem (the template's second differences as guidance, the fixed pixels at its ends as the
// boundary), and a free pixel takes the mean of its row and column answers.
#pragma once

#include <cstdint>

#include "base/mask/mask.h"
#include "quarnel/seamless_clone.h"
#include "skin/blocks.h"

namespace quarnel {

constexpr bool clone_free(uint32_t value) { return value - 65u <= 127u; }

struct CloneRun {
  int16_t start;
  int16_t end;  // One past the last free pixel.
};

struct CloneRunList {
  CloneRun* runs;
  int16_t* lines;  // The row (or column) of each run.
  int32_t count;   // Runs listed; once made, the room for them.
};

// A row of several runs: where each run's pixels start in the row's own sequence.
struct CloneRowRuns {
  int32_t length;      // Of all its runs.
  int32_t count;       // Runs; 0 on a row with fewer than two.
  int32_t cumulative;  // Where its count + 1 entries, 0 to length, lie in the storage.
};

// The column ranges where the runs of a row and of its neighbour meet, as offsets into both
// rows' sequences of free pixels.
struct CloneOverlaps {
  int32_t length;   // Pixels the two rows share.
  int32_t count;    // Ranges.
  int32_t offsets;  // Where count pairs {in this row, in the neighbour} lie in the storage.
  int32_t lengths;  // Where count lengths lie in the storage.
};

// The five-point operator's view of the row runs, from the first to the last row with runs.
struct CloneLines {
  int32_t first_row;
  int32_t rows;
  int32_t* row_length;    // Free pixels of each row.
  CloneRowRuns* several;  // One a row.
  CloneOverlaps* above;   // One a row: with the row above.
  CloneOverlaps* below;   // One a row: with the row below.
  int32_t* storage;
};

struct CloneSolver {
  CloneRunList row_runs;
  CloneRunList column_runs;
  CloneLines lines;
  const Mask* mask;
};

struct SampleClone {
  CloneSolver coarse;
  CloneSolver fine;
  Mask coarse_mask;
  Mask fine_mask;
  Mask cells;
  int32_t cx;
  int32_t cy;
  const Mask* mask;
};

struct CloneEngine {
  MemHandle memory;
  SkinImage mask_template;
  SkinImage image_template;
  Mask region;
  int32_t mode;
  int32_t cx;
  int32_t cy;
  int32_t hint;
  SampleClone sample;
  PL31B alpha;
  int32_t boundary;
};

extern "C" {

int32_t PL31CreateSampleCloneMsk(MemHandle memory, SampleClone* record, const Mask* mask,
                                 int32_t cx, int32_t cy);
int32_t PL31SampleClone_I(MemHandle memory, PL31B* out, const PL31B* in, SampleClone* record,
                          int32_t hint);
void PL31ReleaseSampleCloneMsk(MemHandle memory, SampleClone* record);
int32_t PL31SampleClone(MemHandle memory, PL31B* out, const PL31B* in, const Mask* mask, int32_t cx,
                        int32_t cy, int32_t hint);
// Runs of free pixels within the mask's valid rectangle. The counters count them; a list made
// for count runs holds them (-201 when it cannot be allocated) and the analysers fill it, row by
// row from the top or column by column from the left, and return how many they listed.
int32_t PL31RowSectNum(const Mask* mask);
int32_t PL31ColSectNum(const Mask* mask);
int32_t PL31CreateMskAnalyse(MemHandle memory, CloneRunList* list, int32_t count);
// The analyses answer the runs they listed, which the list's count also holds.
int32_t PL31AnalyseMsk_Row(const Mask* mask, CloneRunList* list);
int32_t PL31AnalyseMsk_Col(const Mask* mask, CloneRunList* list);
int32_t PL31SumLength(const CloneRun* runs, int32_t count);
// lengths[i] = the summed length of the runs on line first_line + i, for `lines` lines.
void PL31SumLengthbyLine(const CloneRunList* list, int32_t first_line, int32_t lines,
                         int32_t* lengths);
// The line structure of a row-run list of at least one run; 0 or -201.
int32_t PL31CreateCGMatrix(MemHandle memory, const CloneRunList* rows, CloneLines* lines);
// The columns (x) and rows (y) of margin that keep a format's subsampled chroma aligned.
Point* PL31BlkExt(Point* out, uint32_t format);

int32_t PL31CreateCGThomasMsk(MemHandle memory, CloneSolver* solver, const Mask* mask);
void PL31ReleaseCGThomasMsk(MemHandle memory, CloneSolver* solver);
int32_t PL31CGUsingThomas_I(MemHandle memory, const PL31B* in, const CloneSolver* solver,
                            int32_t hint, PL31B* out);
int32_t PL31CGUsingThomas(MemHandle memory, const PL31B* in, const Mask* mask, int32_t hint,
                          PL31B* out);
int32_t PL31Thomas(MemHandle memory, const PL31B* in, const Mask* mask, PL31B* out);
int32_t PL31Thomas_I(MemHandle memory, PL31B* out, const CloneRunList* row_runs,
                     const int16_t* row_rhs, const CloneRunList* column_runs,
                     const int16_t* column_rhs);
void PL31SetDirection_Row(const PL31B* block, const CloneRunList* runs, int32_t weight,
                          int16_t* rhs);
void PL31SetDirection_Col(const PL31B* block, const CloneRunList* runs, int32_t weight,
                          int16_t* rhs);
void PL31SetDirection(const PL31B* block, const Mask* mask, const CloneSolver* solver,
                      int32_t weight, int32_t* rhs);
void PL31SetBlkToVect(const PL31B* block, const CloneSolver* solver, int32_t shift,
                      int32_t* vector);
void PL31SetVectToBlk(PL31B* block, const CloneSolver* solver, int32_t shift,
                      const int32_t* vector);
void PL31Matrix_Multi_Vector(const CloneSolver* solver, const int32_t* in, int32_t* out);
void PL31MskDownSample(const Mask* mask, Mask* coarse);
void PL31SetUpsampleBoundary(const Mask* mask, Mask* fine, Mask* cells);
void PL31BlkDownSample(const PL31B* fine, PL31B* coarse);
void PL31UpSampleInMask(const PL31B* coarse, const PL31B* fine, const Mask* cells, PL31B* out);

int32_t PL31MX_Create(MemHandle memory, int32_t mode, CloneEngine** engine);
void PL31MX_Release(CloneEngine* engine);
int32_t PL31MX_SetImgTemplate(CloneEngine* engine, const SkinImage* image);
int32_t PL31MX_SetMskTemplate(CloneEngine* engine, const SkinImage* mask);
int32_t PL31MX_SetBoundary(CloneEngine* engine, int32_t width);
int32_t PL31MX_Clone(CloneEngine* engine, const SkinImage* base, int32_t x, int32_t y,
                     SkinImage* result);
int32_t PL31SetMskClone(const SkinImage* mask_template, Mask* mask);
int32_t PL31SetInitBlk(const SkinImage* result, int32_t x, int32_t y, const SkinImage* image,
                       const Mask* mask, PL31B* block, PL31B* second, int32_t channel);
int32_t PL31SetBlk2Img(const SkinImage* result, int32_t x, int32_t y, const PL31B* block,
                       int32_t channel);
int32_t PL31ImgLoadChannel(const SkinImage* image, PL31B* block, int32_t channel);
int32_t PL31ImgSaveChannel(const SkinImage* image, const PL31B* block, int32_t channel);
int32_t PL31ImgGetPixelV(const SkinImage* image, int32_t x, int32_t y, int32_t channel);
int32_t PL31SetBoundarySmoothMask(MemHandle memory, const Mask* region, int32_t width,
                                  PL31B* alpha);
void PL31MixBlkWithMask(const PL31B* solution, const PL31B* base, const PL31B* alpha, PL31B* out);
void PL31ChannelCopy422(uint8_t* samples, int32_t sample_step, uint8_t* block, int32_t width,
                        int32_t direction);
void PL31ChannelCopy420(uint8_t* samples, int32_t sample_step, uint8_t* block, int32_t block_pitch,
                        int32_t width, int32_t direction);
void PL31ChannelCopyY1VY0U(uint8_t* row, uint8_t* block, int32_t width, int32_t direction);

}  // extern "C"
}  // namespace quarnel
