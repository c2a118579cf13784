// The run solver of the seamless clone and its two-level form.
//
// A run of n free pixels solves 2u(k) - u(k-1) - u(k+1) = rhs(k) with the fixed end values folded
// into rhs. The tridiagonal system has a closed-form forward sweep: with S(k) = sum over i <= k of
// (i + 1) rhs(i), u(n-1) = S(n-1) / (n + 1) and u(k) = (S(k) + (k + 1) u(k+1)) / (k + 2). The sums
// are Q11 and 64-bit; a value is rounded up out of Q11 and clamped to a byte.
#include <algorithm>

#include "base/buffer.h"
#include "base/numeric.h"
#include "skin/retouch/clone.h"

namespace quarnel {
namespace {

// The status for a mask without a single free run. PL31CreateSampleCloneMsk turns it into success
// for the fine solver alone; elsewhere it goes back to the caller.
constexpr int32_t kNothingToSolve = kCloneNothingToSolve;

// The pointer is taken by reference and nulled after the free, so releasing the same list or
// solver twice does nothing the second time.
template <typename T>
void free_block(MemHandle memory, T*& block) {
  if (block != nullptr) MMemFree(memory, block);
  block = nullptr;
}

// Coordinates here are block coordinates, frame included. The row is widened before it meets the
// pitch, so the product is not formed in 32 bits.
uint8_t* pixel(const PL31B& block, int32_t x, int32_t y) {
  return block.data + static_cast<ptrdiff_t>(y) * block.pitch + x;
}

// Mask pixel (x, y) lies at block pixel (x + 1, y + 1).
int32_t block_value(const PL31B& block, int32_t x, int32_t y) {
  // Because of the shift by one, x = -1 or y = -1 reads the block's frame. Callers rely on this
  // for the neighbours of a run that touches the mask's edge.
  return *pixel(block, x + 1, y + 1);
}

// A pixel outside the valid rectangle counts as fixed and returns before the data is read, so
// callers may ask about x - 1 or y + 1 without a bounds check of their own.
bool mask_free(const Mask& mask, int32_t x, int32_t y) {
  if (x < mask.valid.left || x >= mask.valid.right || y < mask.valid.top ||
      y >= mask.valid.bottom) {
    return false;
  }
  return clone_free(mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x]);
}

// Runs along rows (by_rows) or columns into at most `room` entries of a list, or only counted
// with a null list.
int32_t collect_runs(const Mask& mask, bool by_rows, CloneRunList* list, int32_t room) {
  const Rect& v = mask.valid;
  const int32_t lines_begin = by_rows ? v.top : v.left;
  const int32_t lines_end = by_rows ? v.bottom : v.right;
  const int32_t along_begin = by_rows ? v.left : v.top;
  const int32_t along_end = by_rows ? v.right : v.bottom;
  int32_t count = 0;
  for (int32_t line = lines_begin; line < lines_end; ++line) {
    int32_t start = -1;
    // The loop goes one step past the end, where nothing is free, to close a run that reaches the
    // border. With free pixels 3 and 4 in a line of 5, the run opens at 3 and closes at i = 5 as
    // [3, 5).
    for (int32_t i = along_begin; i <= along_end; ++i) {
      const bool free =
          i < along_end && (by_rows ? mask_free(mask, i, line) : mask_free(mask, line, i));
      if (free && start < 0) start = i;
      if (!free && start >= 0) {
        if (list != nullptr) {
          // A list takes no more runs than its arrays were made for; the scan stops there and
          // reports what it has stored.
          if (count == room) return count;
          // The end is exclusive, so a run's length is end - start and is at least 1.
          list->runs[count] = {static_cast<int16_t>(start), static_cast<int16_t>(i)};
          // Lines are stored in ascending order. first_runs and PL31SumLengthbyLine walk the list
          // once and would miss runs in any other order.
          list->lines[count] = static_cast<int16_t>(line);
        }
        ++count;
        start = -1;
      }
    }
  }
  return count;
}

// Scans the mask twice: once to count the runs, then, after allocating that many entries, to fill
// them in. On success the caller owns the arrays and frees them with release_run_list; on failure
// the list is left empty.
[[nodiscard]] int32_t make_run_list(MemHandle memory, const Mask& mask, bool by_rows,
                                    CloneRunList* list) {
  *list = {};
  const int32_t count = by_rows ? PL31RowSectNum(&mask) : PL31ColSectNum(&mask);
  if (count == 0) return kNothingToSolve;
  if (const int32_t result = PL31CreateMskAnalyse(memory, list, count); result != kOk)
    return result;
  if (by_rows) {
    PL31AnalyseMsk_Row(&mask, list);
  } else {
    PL31AnalyseMsk_Col(&mask, list);
  }
  return kOk;
}

void release_run_list(MemHandle memory, CloneRunList* list) {
  free_block(memory, list->runs);
  free_block(memory, list->lines);
  *list = {};
}

// The number of unknowns. Row and column lists of one mask give the same total, since a free pixel
// belongs to exactly one row run and one column run.
int32_t total_length(const CloneRunList& list) { return PL31SumLength(list.runs, list.count); }

// The tables refer to storage by index, not by pointer, so the order of these frees does not
// matter.
void release_lines(MemHandle memory, CloneLines* lines) {
  free_block(memory, lines->row_length);
  free_block(memory, lines->several);
  free_block(memory, lines->above);
  free_block(memory, lines->below);
  free_block(memory, lines->storage);
  *lines = {};
}

// Where the runs of each of `count` lines from first_line begin in a run list: count + 1 entries.
void first_runs(const CloneRunList& list, int32_t first_line, int32_t count, int32_t* first) {
  int32_t run = 0;
  for (int32_t r = 0; r <= count; ++r) {
    while (run < list.count && list.lines[run] < first_line + r) ++run;
    first[r] = run;
  }
}

// Meets the runs [a, a_end) of one row with [b, b_end) of another: meet(offset in the first
// row's sequence, offset in the second's, length) for each column range they share.
template <typename Meet>
void overlap_runs(const CloneRunList& rows, int32_t a, int32_t a_end, int32_t b, int32_t b_end,
                  Meet&& meet) {
  // Each offset counts the pixels of the row's earlier runs, as if its runs were laid end to end.
  // That is how the solver's vectors store a row.
  int32_t a_offset = 0;
  int32_t b_offset = 0;
  while (a < a_end && b < b_end) {
    const CloneRun ra = rows.runs[a];
    const CloneRun rb = rows.runs[b];
    // Runs [2, 6) and [4, 9), both first in their rows, share [4, 6) and give offsets 2 and 0 with
    // length 2.
    const int32_t from = std::max(ra.start, rb.start);
    const int32_t to = std::min(ra.end, rb.end);
    if (from < to) meet(a_offset + from - ra.start, b_offset + from - rb.start, to - from);
    // The run that ends first is left behind, while the other may still meet the next run of this
    // row. On equal ends the first row moves on, and the second follows on the next turn without a
    // false match.
    if (ra.end <= rb.end) {
      a_offset += ra.end - ra.start;
      ++a;
    } else {
      b_offset += rb.end - rb.start;
      ++b;
    }
  }
}

// Guidance of a run: q are the block values along it, `before` and `after` the fixed ends.
template <typename At>
void run_rhs(int32_t n, int32_t weight, int32_t before, int32_t after, At&& q, int16_t* rhs) {
  // A single pixel has both fixed ends as neighbours and no inner difference to read; q(1) would
  // lie outside the run. Ends of 100 and 120 give 220, which solve_run halves to 110.
  if (n == 1) {
    rhs[0] = static_cast<int16_t>(before + after);
    return;
  }
  // The weight is Q7, so 128 keeps differences whole. The step from the fixed end to the first
  // pixel brings no guidance, only the end's own value: before = 100, q(0) = 60 and q(1) = 50 give
  // 100 + 10 = 110.
  rhs[0] = static_cast<int16_t>(before + ((weight * (q(0) - q(1))) >> 7));
  for (int32_t k = 1; k < n - 1; ++k) {
    // The second difference of the block along the run. Values 40, 50, 44 give 2 * 50 - 40 - 44 =
    // 16 at weight 128.
    rhs[k] = static_cast<int16_t>((weight * (2 * q(k) - q(k - 1) - q(k + 1))) >> 7);
  }
  rhs[n - 1] = static_cast<int16_t>(after + ((weight * (q(n - 1) - q(n - 2))) >> 7));
}

// The right-hand sides of every run of a row list (by_rows) or a column list, in list order.
void direction_rhs(const PL31B& block, const CloneRunList& runs, bool by_rows, int32_t weight,
                   int16_t* rhs) {
  for (int32_t i = 0; i < runs.count; ++i) {
    const CloneRun run = runs.runs[i];
    const int32_t line = runs.lines[i];
    // Swaps the roles of x and y for columns, so that one loop serves both directions.
    auto value = [&](int32_t along) {
      return by_rows ? block_value(block, along, line) : block_value(block, line, along);
    };
    const int32_t n = run.end - run.start;
    // The pixels just before and just after a run are not free or lie in the frame, so they can be
    // read as its fixed ends.
    run_rhs(
        n, weight, value(run.start - 1), value(run.end),
        [&](int32_t k) { return value(run.start + k); }, rhs);
    // Runs are packed without gaps. PL31Thomas_I steps through the array by the same lengths and
    // needs the same list in the same order.
    rhs += n;
  }
}

// Solves one run in place of `values`, in Q11; `sums` has room for n.
void solve_run(const int16_t* rhs, int32_t n, int64_t* sums, int64_t* values) {
  int64_t sum = 0;
  for (int32_t k = 0; k < n; ++k) {
    // For rhs 110 and 130 the sums are 110 * 2048 = 225280 and 225280 + 130 * 2048 * 2 = 757760.
    sum += static_cast<int64_t>(rhs[k]) * 2048 * (k + 1);
    sums[k] = sum;
  }
  // The last value needs only the full sum: 757760 / 3 = 252586 in the example, about 123.3. A run
  // must hold at least one pixel.
  values[n - 1] = sums[n - 1] / (n + 1);
  // Goes backwards because each value needs the one after it. The example ends with (225280 +
  // 252586) / 2 = 238933, about 116.7.
  for (int32_t k = n - 2; k >= 0; --k) values[k] = (sums[k] + values[k + 1] * (k + 1)) / (k + 2);
}

// Rounding up also makes good what the truncating divisions of solve_run lose: 204799, one short
// of 100 * 2048, still gives 100. The values 238933 and 252586 give 117 and 124.
uint8_t from_q11(int64_t value) { return clamp_u8((value + 2047) >> 11); }

// Wraps memory that the caller keeps. The data must hold round_up(width, 4) * height bytes, with
// the frame counted in width and height.
void make_framed_block(PL31B* block, uint8_t* data, int32_t width, int32_t height) {
  *block = {data, kBlockU8, width, height, round_up(width, 4)};
}

}  // namespace

extern "C" {

int32_t PL31RowSectNum(const Mask* mask) { return collect_runs(*mask, true, nullptr, 0); }

int32_t PL31ColSectNum(const Mask* mask) { return collect_runs(*mask, false, nullptr, 0); }

// Both arrays must exist before either is handed to the list, so a failed allocation returns an
// empty list. A count of 0 still gets one entry of room.
int32_t PL31CreateMskAnalyse(MemHandle memory, CloneRunList* list, int32_t count) {
  *list = {};
  auto runs = Buffer<CloneRun>::allocate(memory, std::max(count, 1));
  auto lines = Buffer<int16_t>::allocate(memory, std::max(count, 1));
  if (!runs || !lines) return kErrOutOfMemory;
  list->runs = runs.release();
  list->lines = lines.release();
  list->count = count;
  return kOk;
}

// On entry list->count is the room in the arrays; on return it is the number of runs written.
int32_t PL31AnalyseMsk_Row(const Mask* mask, CloneRunList* list) {
  return list->count = collect_runs(*mask, true, list, list->count);
}

int32_t PL31AnalyseMsk_Col(const Mask* mask, CloneRunList* list) {
  return list->count = collect_runs(*mask, false, list, list->count);
}

int32_t PL31SumLength(const CloneRun* runs, int32_t count) {
  int32_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += runs[i].end - runs[i].start;
  return total;
}

// Gives one length for each line from first_line on, and 0 for a line without runs. It relies on
// the ascending lines of the list.
void PL31SumLengthbyLine(const CloneRunList* list, int32_t first_line, int32_t lines,
                         int32_t* lengths) {
  int32_t run = 0;
  for (int32_t i = 0; i < lines; ++i) {
    while (run < list->count && list->lines[run] < first_line + i) ++run;
    const int32_t begin = run;
    while (run < list->count && list->lines[run] == first_line + i) ++run;
    lengths[i] = PL31SumLength(list->runs + begin, run - begin);
  }
}

// Precomputes what PL31Matrix_Multi_Vector needs to walk the free pixels without the mask: row
// lengths, run bounds within a row, and the ranges shared with the rows above and below. A first
// pass measures the storage, a second fills it. The tables belong to the caller on success.
int32_t PL31CreateCGMatrix(MemHandle memory, const CloneRunList* rows, CloneLines* lines) {
  *lines = {};
  if (rows->count < 1) return kNothingToSolve;
  const int32_t first_row = rows->lines[0];
  // Covers every row from the first to the last with a run, including empty ones between: rows 3
  // and 5 alone give a count of 3.
  const int32_t count = rows->lines[rows->count - 1] - first_row + 1;
  auto first = Buffer<int32_t>::allocate(memory, count + 1);
  auto row_length = Buffer<int32_t>::allocate(memory, count);
  auto several = Buffer<CloneRowRuns>::zeroed(memory, count);
  auto above = Buffer<CloneOverlaps>::zeroed(memory, count);
  auto below = Buffer<CloneOverlaps>::zeroed(memory, count);
  if (!first || !row_length || !several || !above || !below) return kErrOutOfMemory;
  first_runs(*rows, first_row, count, first.data());
  PL31SumLengthbyLine(rows, first_row, count, row_length.data());
  // Cumulative lengths of the rows of several runs, and per shared range a pair of offsets and a
  // length on each of its two rows.
  int64_t room = 0;
  for (int32_t r = 0; r < count; ++r) {
    const int32_t runs = first[r + 1] - first[r];
    // A row of n runs needs n + 1 cumulative bounds; a row of one run needs none, since its bounds
    // are 0 and its length.
    if (runs > 1) room += runs + 1;
    // The last row has no row below, and first[r + 2] would lie past the end of the array.
    if (r + 1 == count) continue;
    overlap_runs(*rows, first[r], first[r + 1], first[r + 1], first[r + 2],
                 [&](int32_t, int32_t, int32_t) { room += 6; });
  }
  auto storage = Buffer<int32_t>::allocate(memory, std::max<int64_t>(room, 1));
  if (!storage) return kErrOutOfMemory;
  int32_t next = 0;
  for (int32_t r = 0; r < count; ++r) {
    const int32_t runs = first[r + 1] - first[r];
    // Rows with fewer than two runs keep their zeroed entry; the multiplication reads a count of 0
    // as one run over the whole length.
    if (runs < 2) continue;
    several[r] = {row_length[r], runs, next};
    storage[next] = 0;
    for (int32_t i = 0; i < runs; ++i) {
      const CloneRun run = rows->runs[first[r] + i];
      // Runs of 4 and 3 pixels give the bounds 0, 4, 7.
      storage[next + i + 1] = storage[next + i] + run.end - run.start;
    }
    next += runs + 1;
  }
  for (int32_t r = 0; r + 1 < count; ++r) {
    int32_t ranges = 0;
    // The ranges are counted before any is stored, because the lengths are placed behind all the
    // offset pairs.
    overlap_runs(*rows, first[r], first[r + 1], first[r + 1], first[r + 2],
                 [&](int32_t, int32_t, int32_t) { ++ranges; });
    CloneOverlaps& down = below[r];
    CloneOverlaps& up = above[r + 1];
    // Four lists follow one another: offset pairs and lengths for the upper row, then the same for
    // the lower. With next = 10 and 2 ranges they begin at 10, 14, 16 and 20, and next becomes 22,
    // the 6 entries per range measured above.
    down = {0, 0, next, next + 2 * ranges};
    up = {0, 0, next + 3 * ranges, next + 5 * ranges};
    next += 6 * ranges;
    overlap_runs(*rows, first[r], first[r + 1], first[r + 1], first[r + 2],
                 [&](int32_t here, int32_t there, int32_t length) {
                   // In either table the first offset of a pair belongs to the row that owns the
                   // table, so the lower row gets the pair swapped. The running count is the write
                   // position and moves on only once the length is stored.
                   storage[down.offsets + 2 * down.count] = here;
                   storage[down.offsets + 2 * down.count + 1] = there;
                   storage[down.lengths + down.count++] = length;
                   storage[up.offsets + 2 * up.count] = there;
                   storage[up.offsets + 2 * up.count + 1] = here;
                   storage[up.lengths + up.count++] = length;
                   down.length += length;
                   up.length += length;
                 });
  }
  *lines = {first_row,       count,           row_length.release(), several.release(),
            above.release(), below.release(), storage.release()};
  return kOk;
}

// Gives how many luma pixels one chroma pixel spans across and down: {1, 1} without subsampling,
// {2, 1} for 4:2:2 and {2, 2} for 4:2:0.
Point* PL31BlkExt(Point* out, uint32_t format) {
  // The subsampling field, bits 29-31: 0 none, 1 for 4:2:2, 2 for 4:2:0.
  constexpr int kSubsamplingShift = 29;
  constexpr uint32_t kFourTwoZero = 2;
  const uint32_t subsampling = format >> kSubsamplingShift;
  *out = {subsampling == 0 ? 1 : 2, subsampling == kFourTwoZero ? 2 : 1};
  return out;
}

void PL31SetDirection_Row(const PL31B* block, const CloneRunList* runs, int32_t weight,
                          int16_t* rhs) {
  direction_rhs(*block, *runs, true, weight, rhs);
}

void PL31SetDirection_Col(const PL31B* block, const CloneRunList* runs, int32_t weight,
                          int16_t* rhs) {
  direction_rhs(*block, *runs, false, weight, rhs);
}

// Solves the column runs into out, then the row runs, and averages the two answers per pixel. Only
// free pixels are written. The right-hand sides must be complete beforehand, as this overwrites
// the pixels they may have been read from.
int32_t PL31Thomas_I(MemHandle memory, PL31B* out, const CloneRunList* row_runs,
                     const int16_t* row_rhs, const CloneRunList* column_runs,
                     const int16_t* column_rhs) {
  // One pair of scratch lines serves both directions, as no run within the block is longer than
  // its larger side.
  const int32_t longest = std::max(out->width, out->height);
  auto sums = Buffer<int64_t>::allocate(memory, longest);
  auto values = Buffer<int64_t>::allocate(memory, longest);
  if (!sums || !values) return kErrOutOfMemory;
  for (int32_t i = 0; i < column_runs->count; ++i) {
    const CloneRun run = column_runs->runs[i];
    const int32_t n = run.end - run.start;
    solve_run(column_rhs, n, sums.data(), values.data());
    for (int32_t k = 0; k < n; ++k) {
      *pixel(*out, column_runs->lines[i] + 1, run.start + k + 1) = from_q11(values[k]);
    }
    column_rhs += n;
  }
  for (int32_t i = 0; i < row_runs->count; ++i) {
    const CloneRun run = row_runs->runs[i];
    const int32_t n = run.end - run.start;
    solve_run(row_rhs, n, sums.data(), values.data());
    for (int32_t k = 0; k < n; ++k) {
      // This pixel already holds its column answer, so the column loop has to come first. The mean
      // rounds halves up: 100 from the column and 103 from the row give 102.
      uint8_t* p = pixel(*out, run.start + k + 1, row_runs->lines[i] + 1);
      *p = clamp_u8((*p + from_q11(values[k]) + 1) >> 1);
    }
    row_rhs += n;
  }
  return kOk;
}

// Builds the run lists and neighbour tables of one mask. On failure, which includes a mask without
// free pixels, whatever was built is released and the solver comes back empty.
int32_t PL31CreateCGThomasMsk(MemHandle memory, CloneSolver* solver, const Mask* mask) {
  *solver = {};
  // The mask is borrowed, not copied; PL31CGUsingThomas_I reads it again, so it must outlive the
  // solver.
  solver->mask = mask;
  // Runs are held in 16 bits.
  if (mask->width > INT16_MAX || mask->height > INT16_MAX) return kErrInvalidParam;
  int32_t result = make_run_list(memory, *mask, true, &solver->row_runs);
  if (result == kOk) result = make_run_list(memory, *mask, false, &solver->column_runs);
  if (result == kOk) result = PL31CreateCGMatrix(memory, &solver->row_runs, &solver->lines);
  if (result != kOk) PL31ReleaseCGThomasMsk(memory, solver);
  return result;
}

// Accepts a zeroed or already released solver, so callers can run it on every path. The borrowed
// mask is left alone.
void PL31ReleaseCGThomasMsk(MemHandle memory, CloneSolver* solver) {
  release_lines(memory, &solver->lines);
  release_run_list(memory, &solver->row_runs);
  release_run_list(memory, &solver->column_runs);
  *solver = {};
}

// Builds the right-hand side of the two-dimensional system, one entry per free pixel in row-list
// order, where PL31SetDirection_Row treats each run by itself.
void PL31SetDirection(const PL31B* block, const Mask* mask, const CloneSolver* solver,
                      int32_t weight, int32_t* rhs) {
  const CloneRunList& rows = solver->row_runs;
  for (int32_t i = 0; i < rows.count; ++i) {
    const int32_t y = rows.lines[i];
    for (int32_t x = rows.runs[i].start; x < rows.runs[i].end; ++x) {
      const int32_t f = block_value(*block, x, y);
      int32_t sum = 0;
      const int32_t nx[4] = {x - 1, x + 1, x, x};
      const int32_t ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4; ++k) {
        const int32_t g = block_value(*block, nx[k], ny[k]);
        // A free neighbour adds its weighted difference, a fixed one its value. At weight 128 a
        // pixel of 60 with a fixed 100 on the left and free neighbours 50, 60 and 70 gets 100 + 10
        // + 0 - 10 = 100.
        sum += mask_free(*mask, nx[k], ny[k]) ? (weight * (f - g)) >> 7 : g;
      }
      *rhs++ = sum;
    }
  }
}

// Gathers the free pixels in row-list order, scaled up by the shift. The vector needs as many
// entries as the row runs have pixels.
void PL31SetBlkToVect(const PL31B* block, const CloneSolver* solver, int32_t shift,
                      int32_t* vector) {
  const CloneRunList& rows = solver->row_runs;
  for (int32_t i = 0; i < rows.count; ++i) {
    for (int32_t x = rows.runs[i].start; x < rows.runs[i].end; ++x) {
      *vector++ = block_value(*block, x, rows.lines[i]) << shift;
    }
  }
}

// The reverse of PL31SetBlkToVect: scales down, clamps to a byte and leaves the fixed pixels and
// the frame untouched. Both calls need the same solver, whose row list sets the order.
void PL31SetVectToBlk(PL31B* block, const CloneSolver* solver, int32_t shift,
                      const int32_t* vector) {
  const CloneRunList& rows = solver->row_runs;
  for (int32_t i = 0; i < rows.count; ++i) {
    for (int32_t x = rows.runs[i].start; x < rows.runs[i].end; ++x) {
      *pixel(*block, x + 1, rows.lines[i] + 1) = clamp_u8(*vector++ >> shift);
    }
  }
}

// Computes 4u minus the free neighbours of each pixel. Fixed neighbours do not appear, as their
// values belong to the right-hand side. A lone row run of three ones gives 3, 2, 3.
void PL31Matrix_Multi_Vector(const CloneSolver* solver, const int32_t* in, int32_t* out) {
  const CloneLines& lines = solver->lines;
  const int32_t* storage = lines.storage;
  // The output must start at zero because the row's own part and the two neighbour rows are added
  // in separate steps.
  std::fill_n(out, total_length(solver->row_runs), 0);
  // Subtracts the neighbour row's shared pixels from this row's.
  auto subtract = [&](const CloneOverlaps& shared, int32_t here, int32_t there) {
    for (int32_t i = 0; i < shared.count; ++i) {
      const int32_t* offsets = storage + shared.offsets + 2 * i;
      for (int32_t k = 0; k < storage[shared.lengths + i]; ++k) {
        out[here + offsets[0] + k] -= in[there + offsets[1] + k];
      }
    }
  };
  int32_t start = 0;
  for (int32_t r = 0; r < lines.rows; ++r) {
    const int32_t length = lines.row_length[r];
    const CloneRowRuns& runs = lines.several[r];
    // An empty row has length 0, so these bounds are 0 and 0 and its loop does nothing.
    const int32_t single[2] = {0, length};
    const int32_t* bounds = runs.count > 1 ? storage + runs.cumulative : single;
    for (int32_t run = 0; run < std::max(runs.count, 1); ++run) {
      for (int32_t k = bounds[run]; k < bounds[run + 1]; ++k) {
        // Widened before the multiplication by 4, so that a large entry does not overflow before
        // its neighbours are taken off.
        int64_t value = 4 * int64_t{in[start + k]};
        // The tests against the run's bounds keep the last pixel of one run from being coupled to
        // the first of the next, which lies beside it in the vector but not in the image.
        if (k > bounds[run]) value -= in[start + k - 1];
        if (k + 1 < bounds[run + 1]) value -= in[start + k + 1];
        out[start + k] += static_cast<int32_t>(value);
      }
    }
    // Vectors hold the rows back to back, so the row above starts its own length earlier and the
    // row below starts this row's length later.
    if (r > 0) subtract(lines.above[r], start, start - lines.row_length[r - 1]);
    if (r + 1 < lines.rows) subtract(lines.below[r], start, start + length);
    start += length;
  }
}

// A negative hint or an empty run list returns kOk and leaves out untouched.
int32_t PL31CGUsingThomas_I(MemHandle memory, const PL31B* in, const CloneSolver* solver,
                            int32_t hint, PL31B* out) {
  if (hint < 0 || solver->row_runs.count == 0 || solver->column_runs.count == 0) return kOk;
  const int32_t row_total = total_length(solver->row_runs);
  const int32_t column_total = total_length(solver->column_runs);
  auto row_rhs = Buffer<int16_t>::allocate(memory, row_total);
  auto column_rhs = Buffer<int16_t>::allocate(memory, column_total);
  auto line_vector = Buffer<int32_t>::allocate(memory, row_total);
  if (!row_rhs || !column_rhs || !line_vector) return kErrOutOfMemory;
  // Guidance is taken at full weight, 128 in Q7. All of it is read from the input before
  // PL31Thomas_I writes, so in and out may be the same block, as they are for the coarse level.
  PL31SetDirection_Row(in, &solver->row_runs, 128, row_rhs.data());
  PL31SetDirection_Col(in, &solver->column_runs, 128, column_rhs.data());
  PL31SetDirection(in, solver->mask, solver, 128, line_vector.data());
  const int32_t result = PL31Thomas_I(memory, out, &solver->row_runs, row_rhs.data(),
                                      &solver->column_runs, column_rhs.data());
  if (result != kOk) return result;
  PL31SetBlkToVect(out, solver, 19, line_vector.data());
  PL31SetVectToBlk(out, solver, 19, line_vector.data());
  return kOk;
}

// Builds a solver for one use. Only the free pixels of out are written, so the caller provides the
// rest of the block.
int32_t PL31CGUsingThomas(MemHandle memory, const PL31B* in, const Mask* mask, int32_t hint,
                          PL31B* out) {
  CloneSolver solver{};
  int32_t result = PL31CreateCGThomasMsk(memory, &solver, mask);
  if (result == kOk) result = PL31CGUsingThomas_I(memory, in, &solver, hint, out);
  PL31ReleaseCGThomasMsk(memory, &solver);
  return result;
}

// Runs the same column and row solve from the two run lists alone, without building the neighbour
// tables.
int32_t PL31Thomas(MemHandle memory, const PL31B* in, const Mask* mask, PL31B* out) {
  CloneRunList rows{};
  CloneRunList columns{};
  int32_t result = make_run_list(memory, *mask, true, &rows);
  if (result == kOk) result = make_run_list(memory, *mask, false, &columns);
  if (result == kOk) {
    auto row_rhs = Buffer<int16_t>::allocate(memory, total_length(rows));
    auto column_rhs = Buffer<int16_t>::allocate(memory, total_length(columns));
    if (!row_rhs || !column_rhs) {
      result = kErrOutOfMemory;
    } else {
      PL31SetDirection_Row(in, &rows, 128, row_rhs.data());
      PL31SetDirection_Col(in, &columns, 128, column_rhs.data());
      result = PL31Thomas_I(memory, out, &rows, row_rhs.data(), &columns, column_rhs.data());
    }
  }
  release_run_list(memory, &rows);
  release_run_list(memory, &columns);
  return result;
}

// Takes the top left pixel of each cell, without averaging. A width of 100 reduced to 33 gives a
// step of 3, so the last sample is column 96.
void PL31MskDownSample(const Mask* mask, Mask* coarse) {
  const int32_t rx = mask->width / coarse->width;
  const int32_t ry = mask->height / coarse->height;
  for (int32_t i = 0; i < coarse->height; ++i) {
    for (int32_t j = 0; j < coarse->width; ++j) {
      coarse->data[i * coarse->pitch + j] = mask->data[i * ry * mask->pitch + j * rx];
    }
  }
  coarse->valid = {0, 0, coarse->width, coarse->height};
}

// Splits the work between the two levels. Cells that are free throughout are marked 128 in cells,
// to be interpolated from the coarse result, and cleared in fine; free pixels elsewhere stay in
// fine for the second solve.
void PL31SetUpsampleBoundary(const Mask* mask, Mask* fine, Mask* cells) {
  const int32_t rx = mask->width / cells->width;
  const int32_t ry = mask->height / cells->height;
  for (int32_t y = 0; y < mask->height; ++y) {
    std::copy_n(mask->data + y * mask->pitch, mask->width, fine->data + y * fine->pitch);
  }
  fine->valid = mask->valid;
  for (int32_t y = 0; y < cells->height; ++y)
    std::fill_n(cells->data + y * cells->pitch, cells->width, 0);
  // Leaves out the last cell so that the corner row i * ry + ry still exists: with 12 rows and ry
  // = 4, cells 0 and 1 are tested and reach row 8.
  for (int32_t i = 0; i * ry < mask->height - ry; ++i) {
    for (int32_t j = 0; j * rx < mask->width - rx; ++j) {
      bool inside = true;
      // The far edges are included because the interpolation also reads the corners at rx and ry,
      // which belong to the next cells.
      for (int32_t l = 0; l <= ry && inside; ++l) {
        for (int32_t m = 0; m <= rx && inside; ++m) {
          inside = clone_free(mask->data[(i * ry + l) * mask->pitch + j * rx + m]);
        }
      }
      if (!inside) continue;
      // Clears only the cell's own rx by ry pixels; the far edges are left to the neighbouring
      // cells to decide.
      for (int32_t l = 0; l < ry; ++l)
        std::fill_n(fine->data + (i * ry + l) * fine->pitch + j * rx, rx, 0);
      cells->data[i * cells->pitch + j] = 128;
    }
  }
}

void PL31BlkDownSample(const PL31B* fine, PL31B* coarse) {
  // Block sizes include the one-pixel frame on each side, so the ratios are formed from the inner
  // sizes.
  const int32_t fw = fine->width - 2;
  const int32_t fh = fine->height - 2;
  const int32_t cw = coarse->width - 2;
  const int32_t ch = coarse->height - 2;
  const int32_t rx = fw / cw;
  const int32_t ry = fh / ch;
  // Coarse column j + 1 samples fine column j * rx + 1; the frame samples the fine frame.
  auto fine_column = [&](int32_t j) {
    return j == 0 ? 0 : j == cw + 1 ? fw + 1 : (j - 1) * rx + 1;
  };
  auto fine_row = [&](int32_t i) { return i == 0 ? 0 : i == ch + 1 ? fh + 1 : (i - 1) * ry + 1; };
  for (int32_t i = 0; i < ch + 2; ++i) {
    for (int32_t j = 0; j < cw + 2; ++j)
      *pixel(*coarse, j, i) = *pixel(*fine, fine_column(j), fine_row(i));
  }
}

// Interpolates the change the coarse solve made, not its pixels, and adds it to the fine block, so
// detail finer than a cell is kept.
void PL31UpSampleInMask(const PL31B* coarse, const PL31B* fine, const Mask* cells, PL31B* out) {
  const int32_t fw = fine->width - 2;
  const int32_t fh = fine->height - 2;
  const int32_t rx = fw / (coarse->width - 2);
  const int32_t ry = fh / (coarse->height - 2);
  const int64_t area = static_cast<int64_t>(rx) * ry;
  // The rounded reciprocal of the cell's area in Q20, which replaces a division per pixel: a 4 by
  // 4 cell gives 65536.
  const int64_t inverse = (area / 2 + (1 << 20)) / area;
  // Covers the same cells as PL31SetUpsampleBoundary and keeps x + rx inside the block: a width of
  // 12 with rx = 4 gives 2 cells, whose last corner is column 8.
  const int32_t across = (fw - 1) / rx;
  const int32_t down = (fh - 1) / ry;
  for (int32_t i = 0; i < down && i < cells->height; ++i) {
    for (int32_t j = 0; j < across && j < cells->width; ++j) {
      if (!clone_free(cells->data[i * cells->pitch + j])) continue;
      const int32_t x = j * rx;
      const int32_t y = i * ry;
      auto difference = [&](int32_t cj, int32_t ci, int32_t fx, int32_t fy) {
        return static_cast<int64_t>(block_value(*coarse, cj, ci)) - block_value(*fine, fx, fy);
      };
      const int64_t d00 = difference(j, i, x, y);
      const int64_t d10 = difference(j + 1, i, x + rx, y);
      const int64_t d01 = difference(j, i + 1, x, y + ry);
      const int64_t d11 = difference(j + 1, i + 1, x + rx, y + ry);
      for (int32_t l = 0; l < ry; ++l) {
        for (int32_t m = 0; m < rx; ++m) {
          // Bilinear between the four corner differences, multiplied through by the area. In a 4
          // by 4 cell with 0 on the left corners and 8 on the right, m = 1 and l = 0 give (8 * 4 *
          // 1 * 65536) >> 20 = 2.
          const int64_t spread = ((d00 * area + (d10 - d00) * ry * m + (d01 - d00) * rx * l +
                                   (d11 - d10 - d01 + d00) * m * l) *
                                  inverse) >>
                                 20;
          *pixel(*out, x + m + 1, y + l + 1) = clamp_u8(block_value(*fine, x + m, y + l) + spread);
        }
      }
    }
  }
}

// Prepares one or two levels. With cx and cy both at most 1 there is a single solver on the
// caller's mask; otherwise a coarse solver covers the reduced mask and a fine one what
// interpolation cannot fill. The solvers point at masks inside the record, so it must not be moved
// while in use.
int32_t PL31CreateSampleCloneMsk(MemHandle memory, SampleClone* record, const Mask* mask,
                                 int32_t cx, int32_t cy) {
  *record = {};
  record->cx = cx;
  record->cy = cy;
  record->mask = mask;
  int32_t result = kOk;
  if (cx > 1 || cy > 1) {
    // The inner max accepts a factor of 0 on one axis, and the outer one keeps at least one cell
    // when the factor exceeds the mask.
    const int32_t cw = std::max(mask->width / std::max(cx, 1), 1);
    const int32_t ch = std::max(mask->height / std::max(cy, 1), 1);
    if (PL31MaskCreate(memory, &record->coarse_mask, cw, ch) != kOk ||
        PL31MaskCreate(memory, &record->fine_mask, mask->width, mask->height) != kOk ||
        PL31MaskCreate(memory, &record->cells, cw, ch) != kOk) {
      PL31ReleaseSampleCloneMsk(memory, record);
      return kErrOutOfMemory;
    }
    PL31MskDownSample(mask, &record->coarse_mask);
    PL31SetUpsampleBoundary(mask, &record->fine_mask, &record->cells);
    result = PL31CreateCGThomasMsk(memory, &record->fine, &record->fine_mask);
    // A fine mask whose every free pixel lies in an inside cell leaves nothing to settle.
    if (result == kNothingToSolve) result = 0;
  } else {
    // Copies the description only; the pixels still belong to the caller. cells.data stays null,
    // which marks the single-level form for the calls below.
    record->coarse_mask = *mask;
  }
  if (result == kOk) {
    result = PL31CreateCGThomasMsk(memory, &record->coarse,
                                   record->cells.data ? &record->coarse_mask : mask);
  }
  if (result != kOk) PL31ReleaseSampleCloneMsk(memory, record);
  return result;
}

void PL31ReleaseSampleCloneMsk(MemHandle memory, SampleClone* record) {
  PL31ReleaseCGThomasMsk(memory, &record->coarse);
  PL31ReleaseCGThomasMsk(memory, &record->fine);
  // In the single-level form coarse_mask shares the caller's pixels, and freeing it would take
  // them away.
  if (record->cells.data != nullptr) {
    PL31MaskRelease(memory, &record->coarse_mask);
    PL31MaskRelease(memory, &record->fine_mask);
    PL31MaskRelease(memory, &record->cells);
  }
  *record = {};
}

// Reduces the block, solves it coarsely, spreads the change over the inside cells of out and then
// settles the remaining free pixels.
int32_t PL31SampleClone_I(MemHandle memory, PL31B* out, const PL31B* in, SampleClone* record,
                          int32_t hint) {
  if (record->cells.data == nullptr) {
    return PL31CGUsingThomas_I(memory, in, &record->coarse, hint, out);
  }
  // Room for the frame, which holds the fixed values around the coarse mask.
  const int32_t width = record->coarse_mask.width + 2;
  const int32_t height = record->coarse_mask.height + 2;
  auto data = Buffer<uint8_t>::zeroed(memory, static_cast<int64_t>(round_up(width, 4)) * height);
  if (!data) return kErrOutOfMemory;
  PL31B coarse;
  make_framed_block(&coarse, data.data(), width, height);
  PL31BlkDownSample(in, &coarse);
  int32_t result = PL31CGUsingThomas_I(memory, &coarse, &record->coarse, hint, &coarse);
  if (result != kOk) return result;
  PL31UpSampleInMask(&coarse, in, &record->cells, out);
  // This solve reads guidance and fixed ends from out, so out must hold a full block on entry. The
  // interpolated cells are fixed for it, which is why it has to come after them.
  if (record->fine.row_runs.count > 0) {
    result = PL31CGUsingThomas_I(memory, out, &record->fine, record->cx + record->cy, out);
  }
  return result;
}

// Prepares, solves and releases in one call. For several blocks under one mask, the record can be
// built once and passed to PL31SampleClone_I for each.
int32_t PL31SampleClone(MemHandle memory, PL31B* out, const PL31B* in, const Mask* mask, int32_t cx,
                        int32_t cy, int32_t hint) {
  SampleClone record{};
  int32_t result = PL31CreateSampleCloneMsk(memory, &record, mask, cx, cy);
  if (result == kOk) result = PL31SampleClone_I(memory, out, in, &record, hint);
  PL31ReleaseSampleCloneMsk(memory, &record);
  return result;
}

}  // extern "C"
}  // namespace quarnel
