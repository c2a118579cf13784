// The gray pyramid of the frame soften engine.
//
// Reductions take a [1 2 1] kernel (or [1 4 6 4 1], edges repeated) at every second or fourth
// pixel with 16-bit sums and truncate. Expansion is by nested halving: a 2x step puts the mean of
// two neighbours between them and of four at the centre; a 4x step halves again. Detail = fine -
// expansion, saturated to -128..127; synthesis adds it back and saturates to 0..255, so synthesis
// from an unfiltered coarse layer returns the input wherever the detail was not clipped.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/numeric.h"
#include "skin/soften/frame_kernels.h"

namespace quarnel {
namespace {

// One coarse pixel with its right, lower and diagonal neighbours. The first digit is the column
// step and the second the row step, so c10 lies to the right and c01 below. coarse_at fills the
// fields in the order c00, c10, c01, c11.
struct Coarse {
  int c00, c10, c01, c11;
};

// The 4 x 4 fine block of the 4x expansion, row by row.
void expand4(const Coarse& c, int out[16]) {
  // The means of the four edges and of the centre are the 2x step, and the block below halves
  // between them. With c00 = 10, c10 = 20, c01 = 30 and c11 = 40, mt is 15, ml 20, mr 30, mb 35
  // and centre 25. The first row becomes 10, 12, 15, 17 and the pixel at row 1, column 1 is (10 +
  // 15 + 20 + 25) >> 2 = 17. Detail and synthesis both go through this function, so its truncation
  // cancels; a different rounding on one side would shift pixels.
  const int mt = (c.c00 + c.c10) >> 1;
  const int ml = (c.c00 + c.c01) >> 1;
  const int mr = (c.c10 + c.c11) >> 1;
  const int mb = (c.c01 + c.c11) >> 1;
  const int centre = (c.c00 + c.c10 + c.c01 + c.c11) >> 2;
  const int block[16] = {c.c00,
                         (c.c00 + mt) >> 1,
                         mt,
                         (mt + c.c10) >> 1,
                         (c.c00 + ml) >> 1,
                         (c.c00 + mt + ml + centre) >> 2,
                         (mt + centre) >> 1,
                         (mt + c.c10 + centre + mr) >> 2,
                         ml,
                         (ml + centre) >> 1,
                         centre,
                         (centre + mr) >> 1,
                         (ml + c.c01) >> 1,
                         (ml + centre + c.c01 + mb) >> 2,
                         (centre + mb) >> 1,
                         (centre + mr + mb + c.c11) >> 2};
  std::memcpy(out, block, sizeof(block));
}

// The 2 x 2 fine block, row by row. The centre is one truncated mean of all four pixels, not a
// mean of means, and synthesis must use the same rounding as the detail it undoes.
void expand2(const Coarse& c, int out[4]) {
  out[0] = c.c00;
  out[1] = (c.c00 + c.c10) >> 1;
  out[2] = (c.c00 + c.c01) >> 1;
  out[3] = (c.c00 + c.c10 + c.c01 + c.c11) >> 2;
}

// The coarse pixel and its neighbours; past the last column or row either the pixel itself or the
// layer's margin.
Coarse coarse_at(const Offscreen& layer, int x, int y, bool read_margin) {
  const uint8_t* row = layer.ppu8Plane[0] + static_cast<ptrdiff_t>(y) * layer.pi32Pitch[0];
  // An offset of 0 makes the missing neighbour the pixel itself, so the last column is flat across
  // and the last row flat downwards. With read_margin the offsets stay 1 and one pitch even at the
  // edge, so the caller must own a readable pixel right of and below the view.
  const int right = read_margin || x + 1 < layer.width ? 1 : 0;
  const int down = read_margin || y + 1 < layer.height ? layer.pi32Pitch[0] : 0;
  return {row[x], row[x + right], row[x + down], row[x + right + down]};
}

// Clipping loses information: a fine 255 over an expansion of 0 is stored as 127, and synthesis
// over the same expansion gives 127 back, not 255.
int8_t to_detail(int value) { return static_cast<int8_t>(std::clamp(value, -128, 127)); }

// Turns the fine layer under every coarse pixel into detail (factor 4 or 2) or back.
template <int kFactor, bool kToDetail>
void walk_blocks(const Offscreen& coarse, Offscreen& fine, bool read_margin) {
  // Works in place and is driven by the coarse size: it rewrites coarse.width * kFactor by
  // coarse.height * kFactor fine pixels without looking at the fine record's width or height. A
  // 90-pixel side has a quarter of 23, which covers 92 pixels, so the fine plane needs room for
  // the rounded-up size.
  int expansion[kFactor * kFactor];
  for (int y = 0; y < coarse.height; ++y) {
    for (int x = 0; x < coarse.width; ++x) {
      const Coarse c = coarse_at(coarse, x, y, read_margin);
      if constexpr (kFactor == 4) {
        expand4(c, expansion);
      } else {
        expand2(c, expansion);
      }
      for (int row = 0; row < kFactor; ++row) {
        uint8_t* line = fine.ppu8Plane[0] +
                        static_cast<ptrdiff_t>(y * kFactor + row) * fine.pi32Pitch[0] + x * kFactor;
        for (int column = 0; column < kFactor; ++column) {
          const int e = expansion[row * kFactor + column];
          if constexpr (kToDetail) {
            line[column] = static_cast<uint8_t>(to_detail(line[column] - e));
          } else {
            // The byte must regain its sign before the sum: a stored 251 is a detail of -5, so
            // over an expansion of 100 it gives 95.
            line[column] = clamp_u8(static_cast<int8_t>(line[column]) + e);
          }
        }
      }
    }
  }
}

bool usable(const Offscreen* view) {
  return view != nullptr && view->ppu8Plane[0] != nullptr && view->width > 0 && view->height > 0;
}

// Vertical [1 2 1] (or [1 4 6 4 1]) of horizontal sums, rows kept whole: the layers are small.
template <typename HorizontalSum, typename VerticalSum>
int32_t reduce(MemHandle memory, const uint8_t* source, uint8_t* destination, int32_t width,
               int32_t height, int32_t source_pitch, int32_t destination_pitch, int out_width,
               int out_height, int rows_kept, HorizontalSum horizontal, VerticalSum vertical) {
  // Odd sides are refused here, so the odd-width branches of the row functions matter just for
  // direct calls to them.
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || (width & 1) ||
      (height & 1)) {
    return kResultInvalidParam;
  }
  Buffer<uint16_t> sums = Buffer<uint16_t>::allocate(memory, int64_t{rows_kept} * out_width);
  if (!sums) return kResultOutOfMemory;
  for (int y = 0; y < out_height; ++y) {
    // The vertical step asks for the source rows it needs, each in a slot of its own; reusing a
    // slot within one output row would overwrite sums still in use. Sums are computed afresh for
    // every output row. Rows past the bottom repeat the last one, but nothing bounds a negative
    // row, so the vertical step must keep its requests at 0 or above.
    vertical(
        y,
        [&](int source_row, int slot) {
          uint16_t* line = sums.data() + static_cast<ptrdiff_t>(slot) * out_width;
          horizontal(
              source + static_cast<ptrdiff_t>(std::min(source_row, height - 1)) * source_pitch,
              line, width);
          return line;
        },
        destination + static_cast<ptrdiff_t>(y) * destination_pitch, out_width);
  }
  return kOk;
}

// The vertical [1 2 1] / 16 of the horizontal sums of the rows round `centre`; the top row, which
// has none above, takes (3 top + below) / 16.
template <typename SumRow>
void vertical_121(SumRow sum_row, int centre, uint8_t* out, int n) {
  // The horizontal sums weigh 4 and the vertical weights add up to 4 in both cases, hence the
  // shift by 4. A flat 100 gives sums of 400, and (3 * 400 + 400) >> 4 is 100 again.
  if (centre == 0) {
    const uint16_t* a = sum_row(0, 0);
    const uint16_t* b = sum_row(1, 1);
    for (int x = 0; x < n; ++x) out[x] = static_cast<uint8_t>((3 * a[x] + b[x]) >> 4);
    return;
  }
  const uint16_t* a = sum_row(centre - 1, 0);
  const uint16_t* b = sum_row(centre, 1);
  const uint16_t* c = sum_row(centre + 1, 2);
  for (int x = 0; x < n; ++x) out[x] = static_cast<uint8_t>((a[x] + 2 * b[x] + c[x]) >> 4);
}

// A side of a 4x reduction: halved twice, each time rounding up.
constexpr int quarter_size(int size) { return ((size + 1) / 2 + 1) / 2; }

// A 4x reduction of a plane, over `taps` rows of horizontal sums.
template <typename HorizontalSum, typename VerticalSum>
int32_t reduce_by_four(MemHandle memory, const uint8_t* source, uint8_t* destination,
                       const int32_t (&size)[2], const int32_t (&pitches)[2], int taps,
                       HorizontalSum horizontal, VerticalSum vertical) {
  // Both pairs are read by position: size is width then height, pitches is source then
  // destination.
  return reduce(memory, source, destination, size[0], size[1], pitches[0], pitches[1],
                quarter_size(size[0]), quarter_size(size[1]), taps, horizontal, vertical);
}

}  // namespace

void detail_layers(Offscreen* inner, int32_t layer_count, bool read_margin) {
  // The order matters because every layer is overwritten by its own detail. Layer 0 needs layer 2
  // while that is still a picture, and layer k needs the same of layer k + 1, so the walk goes
  // from fine to coarse. Layer 1 is not touched and the coarsest layer stays a picture. Layer 2
  // must exist whatever layer_count says; with a count of 3 the loop does not run.
  walk_blocks<4, true>(inner[2], inner[0], false);
  for (int k = 2; k <= layer_count - 2; ++k) {
    walk_blocks<2, true>(inner[k + 1], inner[k], read_margin);
  }
}

extern "C" {

void Reduce1DGray(const uint8_t* s, uint16_t* out, int32_t width) {
  if (width < 2) {
    if (width == 1) out[0] = static_cast<uint16_t>(4 * s[0]);
    return;
  }
  // The first pixel has no left neighbour, so its weight grows to 3 and the total stays 4. A row
  // 10, 20, 30, 40 gives 3 * 10 + 20 = 50, then 20 + 2 * 30 + 40 = 120.
  out[0] = static_cast<uint16_t>(3 * s[0] + s[1]);
  for (int x = 1; x < width / 2; ++x) {
    out[x] = static_cast<uint16_t>(s[2 * x - 1] + 2 * s[2 * x] + s[2 * x + 1]);
  }
}

void Reduce1DGray2Times(const uint8_t* s, uint16_t* out, int32_t width) {
  const int count = quarter_size(width);
  if (width < 2) {
    if (width == 1) out[0] = static_cast<uint16_t>(4 * s[0]);
    return;
  }
  out[0] = static_cast<uint16_t>(3 * s[0] + s[1]);
  for (int x = 1; x < count; ++x) {
    // An odd width gives the last output the left-hand weights, even where a right neighbour
    // exists, as at width 7 with its centre at 4. For an even width the last centre is at most
    // width - 2, so s[4 * x + 1] is inside the row.
    const bool last = x == count - 1 && ((width & 1) || 4 * x + 1 >= width);
    out[x] = last ? static_cast<uint16_t>(3 * s[4 * x] + s[4 * x - 1])
                  : static_cast<uint16_t>(s[4 * x - 1] + 2 * s[4 * x] + s[4 * x + 1]);
  }
}

void Reduce1DGray5x5(const uint8_t* s, uint16_t* out, int32_t width) {
  const int count = quarter_size(width);
  // Clamping the index repeats the edge pixels. The weights add up to 16, so a sum is at most 16 *
  // 255 = 4080 and fits 16 bits.
  auto at = [&](int x) { return static_cast<int>(s[std::clamp(x, 0, width - 1)]); };
  for (int x = 0; x < count; ++x) {
    const int c = 4 * x;
    out[x] =
        static_cast<uint16_t>(at(c - 2) + 4 * at(c - 1) + 6 * at(c) + 4 * at(c + 1) + at(c + 2));
  }
}

int32_t Reduce2DGray(MemHandle memory, const uint8_t* source, uint8_t* destination, int32_t width,
                     int32_t height, int32_t source_pitch, int32_t destination_pitch) {
  // The halves must match what Reduce1DGray writes, width / 2 sums per row. With an even height
  // the last centre is height - 2, so the row below it exists.
  const int out_width = width / 2;
  const int out_height = height / 2;
  return reduce(
      memory, source, destination, width, height, source_pitch, destination_pitch, out_width,
      out_height, 3, Reduce1DGray,
      [&](int y, auto sum_row, uint8_t* out, int n) { vertical_121(sum_row, 2 * y, out, n); });
}

int32_t Reduce2DGray2Times(MemHandle memory, const uint8_t* source, uint8_t* destination,
                           int32_t width, int32_t height, int32_t source_pitch,
                           int32_t destination_pitch) {
  const int last_row = quarter_size(height) - 1;
  return reduce_by_four(memory, source, destination, {width, height},
                        {source_pitch, destination_pitch}, 3, Reduce1DGray2Times,
                        [&](int y, auto sum_row, uint8_t* out, int n) {
                          // The last output row skips the vertical filter and takes source row 4 *
                          // y alone, so its sums are divided by 4, not 16. At height 8 that is row
                          // 4 for output row 1. When there is a single output row, y != 0 sends it
                          // to the top-row case of vertical_121 instead.
                          if (y != 0 && y == last_row) {
                            const uint16_t* a = sum_row(4 * y, 0);
                            for (int x = 0; x < n; ++x) out[x] = static_cast<uint8_t>(a[x] >> 2);
                            return;
                          }
                          vertical_121(sum_row, 4 * y, out, n);
                        });
}

int32_t Reduce2DGray5x5(MemHandle memory, const uint8_t* source, uint8_t* destination,
                        int32_t width, int32_t height, int32_t source_pitch,
                        int32_t destination_pitch) {
  return reduce_by_four(memory, source, destination, {width, height},
                        {source_pitch, destination_pitch}, 5, Reduce1DGray5x5,
                        [&](int y, auto sum_row, uint8_t* out, int n) {
                          const uint16_t* rows[5];
                          for (int i = 0; i < 5; ++i) {
                            // The clamp to 0 is needed here because reduce bounds rows at the
                            // bottom alone. Output row 0 reads rows 0, 0, 0, 1, 2, the repeated
                            // ones summed into separate slots.
                            rows[i] = sum_row(std::clamp(4 * y - 2 + i, 0, height - 1), i);
                          }
                          for (int x = 0; x < n; ++x) {
                            const int sum = rows[0][x] + 4 * rows[1][x] + 6 * rows[2][x] +
                                            4 * rows[3][x] + rows[4][x];
                            // Horizontal and vertical weights are 16 each, so the total is 256 and
                            // the shift brings the sum back to 0..255.
                            out[x] = static_cast<uint8_t>(sum >> 8);
                          }
                        });
}

int32_t downSample(MemHandle memory, const Offscreen* source_layers, Offscreen* destination_layers,
                   int32_t layer_count) {
  // Layer 1 of the destination is never written, and layer 0 is left for the caller to fill. The
  // destination planes must have room for the reduced sizes, which are not checked against their
  // records.
  const Offscreen& top = source_layers[0];
  Offscreen& quarter = destination_layers[2];
  if (Reduce2DGray2Times(memory, top.ppu8Plane[0], quarter.ppu8Plane[0], top.width, top.height,
                         top.pi32Pitch[0], quarter.pi32Pitch[0]) != kOk) {
    return kResultFailed;
  }
  // Sizes come from the layer records, not from the previous reduction, so a layer with an odd
  // side stops the pyramid. Reduction errors, lack of memory included, are reported as
  // kResultFailed, with the layers already made left in place.
  for (int i = 1; i < layer_count - 2; ++i) {
    const Offscreen& from = destination_layers[i + 1];
    Offscreen& to = destination_layers[i + 2];
    if (Reduce2DGray(memory, from.ppu8Plane[0], to.ppu8Plane[0], from.width, from.height,
                     from.pi32Pitch[0], to.pi32Pitch[0]) != kOk) {
      return kResultFailed;
    }
  }
  return kOk;
}

// Turns the detail layer back into a picture in place, with the coarse edge repeated. The coarse
// layer must already be a picture, so a pyramid is rebuilt from its coarsest layer towards the
// finest.
int32_t Synthesis(void*, const Offscreen* coarse, Offscreen* detail) {
  if (!usable(coarse) || !usable(detail)) return kResultInvalidParam;
  walk_blocks<2, false>(*coarse, *detail, false);
  return kOk;
}

// The 4x counterpart for layer 0, whose detail was taken against layer 2. It has to follow the
// synthesis of layer 2.
int32_t SynthesisSkipFirstLayer(void*, const Offscreen* coarse, Offscreen* detail) {
  if (!usable(coarse) || !usable(detail)) return kResultInvalidParam;
  walk_blocks<4, false>(*coarse, *detail, false);
  return kOk;
}

void Expand1DGray(const uint8_t* s, uint8_t* out, int32_t width) {
  // The width is that of the output, and last is the final coarse index it needs, so the row is
  // not read beyond that. Coarse 10, 20 at width 4 give 10, 15, 20, 20.
  const int last = (width + 1) / 2 - 1;
  for (int x = 0; x < width; ++x) {
    const int i = x >> 1;
    out[x] = (x & 1) ? static_cast<uint8_t>((s[i] + s[std::min(i + 1, last)]) >> 1) : s[i];
  }
}

// An odd row without a row below it copies the one above, and so does the last row when bit 1 of
// (height - 1) is set.
int32_t Expand2DGray(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                     int32_t source_pitch, int32_t destination_pitch) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) {
    return kResultInvalidParam;
  }
  auto row = [&](int y) { return destination + static_cast<ptrdiff_t>(y) * destination_pitch; };
  // Even rows are expanded first because the odd rows are averaged from them. The centre is thus a
  // mean of two truncated means and can fall below that of expand2: 0, 1 over 1, 2 gives (0 + 1)
  // >> 1 = 0 here, but 4 >> 2 = 1 there. Details made by one should not be undone with the other.
  for (int y = 0; y < height; y += 2) {
    Expand1DGray(source + static_cast<ptrdiff_t>(y / 2) * source_pitch, row(y), width);
  }
  for (int y = 1; y < height; y += 2) {
    if (y + 1 >= height) {
      std::memcpy(row(y), row(y - 1), width);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      row(y)[x] = static_cast<uint8_t>((row(y - 1)[x] + row(y + 1)[x]) >> 1);
    }
  }
  // This has to come after the loop, since the row above was averaged from the value now replaced.
  // Coarse rows of 10 and 30 at height 3 first give 10, 20, 30 and end as 10, 20, 20.
  if (height > 1 && ((height - 1) & 2) != 0) std::memcpy(row(height - 1), row(height - 2), width);
  return kOk;
}

// Doubles once, exactly as Expand2DGray does; width and height are those of the destination.
int32_t Expand2DGray2Times(const uint8_t* source, uint8_t* destination, int32_t width,
                           int32_t height, int32_t source_pitch, int32_t destination_pitch) {
  return Expand2DGray(source, destination, width, height, source_pitch, destination_pitch);
}

int32_t PyrUpSampleTwoLayer(const Offscreen* coarse, Offscreen* fine) {
  if (!usable(coarse) || !usable(fine) || fine->width < 4 * coarse->width ||
      fine->height < 4 * coarse->height) {
    return kResultInvalidParam;
  }
  const int pitch = fine->pi32Pitch[0];
  auto row = [&](int y) { return fine->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * pitch; };
  int expansion[16];
  // Interpolation runs just between existing pixels, one block fewer each way, which is why
  // coarse_at may read right and below without a margin. A 3 x 3 coarse layer fills 8 x 8 fine
  // pixels; columns from 8 on repeat column 7, and rows from 8 on copy row 7.
  const int bands = coarse->height - 1;
  const int columns = coarse->width - 1;
  for (int y = 0; y < bands; ++y) {
    for (int x = 0; x < columns; ++x) {
      expand4(coarse_at(*coarse, x, y, true), expansion);
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
          row(4 * y + r)[4 * x + c] = static_cast<uint8_t>(expansion[4 * r + c]);
      }
    }
    for (int r = 0; r < 4; ++r) {
      uint8_t* line = row(4 * y + r);
      const int done = 4 * columns;
      if (done < fine->width)
        std::memset(line + done, done > 0 ? line[done - 1] : 0, fine->width - done);
    }
  }
  for (int y = 4 * bands; y < fine->height; ++y) {
    // Reached when the coarse layer has a single row: there is no row to copy yet, so its first
    // pixel fills row 0 and the rows below copy that.
    if (y == 0) {
      std::memset(row(0), coarse->ppu8Plane[0][0], fine->width);
    } else {
      std::memcpy(row(y), row(y - 1), fine->width);
    }
  }
  return kOk;
}

// Synthesis onto a fine layer of any size up to twice the coarse one: the neighbours past the
// coarse layer's edge repeat it, and an even fine height's last row copies the one above.
int32_t upSampleAdd(void*, const Offscreen* coarse, Offscreen* detail) {
  if (!usable(coarse) || !usable(detail) || detail->width > 2 * coarse->width ||
      detail->height > 2 * coarse->height) {
    return kResultInvalidParam;
  }
  const int pitch = detail->pi32Pitch[0];
  // At height 6, rows 0..4 are rebuilt and row 5 copies row 4, its own detail being discarded.
  // Without that copy the row would still hold signed detail bytes.
  const int rebuilt_rows = detail->height % 2 == 0 ? detail->height - 1 : detail->height;
  int expansion[4];
  for (int y = 0; y < rebuilt_rows; ++y) {
    uint8_t* line = detail->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < detail->width; ++x) {
      expand2(coarse_at(*coarse, x >> 1, y >> 1, false), expansion);
      // The low bits of y and x pick the pixel within the 2 x 2 expansion: odd y and even x take
      // entry 2, the mean with the pixel below.
      line[x] = clamp_u8(static_cast<int8_t>(line[x]) + expansion[(y & 1) * 2 + (x & 1)]);
    }
  }
  if (rebuilt_rows < detail->height) {
    uint8_t* last = detail->ppu8Plane[0] + static_cast<ptrdiff_t>(rebuilt_rows) * pitch;
    std::memcpy(last, last - pitch, detail->width);
  }
  return kOk;
}

// Works in place on layers alone; memory and source layers are ignored. Layers 0 and 2 onwards
// must already hold pictures, and the minimum of 3 is there because detail_layers reads layer 2.
int32_t upSampleMin(MemHandle, const Offscreen*, Offscreen* layers, int32_t layer_count) {
  if (layers == nullptr || layer_count < 3) return kResultInvalidParam;
  detail_layers(layers, layer_count, false);
  return kOk;
}

int32_t PyrUpDown(MemHandle memory, const Offscreen* source_layers, Offscreen* layers,
                  int32_t layer_count) {
  if (source_layers == nullptr || layers == nullptr || layer_count < 3) return kResultInvalidParam;
  // Every reduction must finish before any layer turns into detail. The reductions start from
  // source_layers[0] while the detail is taken from layers[0], which is not copied here, so the
  // caller must have the fine picture in both.
  if (downSample(memory, source_layers, layers, layer_count) != kOk) return kResultFailed;
  return upSampleMin(memory, layers, layers, layer_count);
}

}  // extern "C"
}  // namespace quarnel
