// Skin cleaning of one area: cutting it into strips or blocks, and each strip's pyramid pass.
#include <algorithm>
#include <cstring>

#include "base/arithmetic/arithmetic.h"
#include "base/buffer.h"
#include "base/image/formats.h"
#include "base/layout.h"
#include "base/memory/memory_names.h"
#include "skin/nl_filter.h"
#include "skin/pool.h"
#include "skin/soften/clean.h"

namespace quarnel {
namespace {

int32_t levels_of(const PL31CleanParam& p) { return std::max(p.luma_levels, p.chroma_levels); }

// The pyramid's planes: luma alone, or as many as the code counts channels, as the pyramid
// counts them itself.
int32_t plane_count(const PL31CleanParam& p, uint32_t format) {
  // Without chroma levels the chroma planes are left out of filtering, and image_rect can then
  // align to 4 instead of 8.
  return p.chroma_levels <= 0 ? 1 : channel_count(format);
}

// Levels past 3 share the last byte, as the word holds four. With modes 0x14141900, level 1 reads
// 0x19 and level 5 reads 0x14.
uint32_t mode_byte(uint32_t modes, int32_t level) {
  return (modes >> (8 * std::min(level, 3))) & 0xFF;
}

// The strip's image rectangle, or an empty one. Its columns start and end on multiples of 4, or
// of 8 where chroma planes are filtered too or the layout keeps its luma in runs of 8 (Y8U4V4).
Rect image_rect(const SkinImage& source, const Rect& strip, int32_t scale, int32_t planes) {
  const LayoutInfo info = describe(layout_of_skin(source.format));
  const int32_t align = std::max(planes > 1 ? 8 : 4, 1 << info.y.run_shift);
  const int64_t left = int64_t{strip.left} * scale;
  const int64_t right = int64_t{strip.right} * scale;
  // Aligned, then capped: a strip that passes the photo's edge ends at it.
  const int32_t x0 = static_cast<int32_t>((left + align - 1) / align * align);
  // The left edge rounds up and the right edge down, so the rectangle stays inside the strip:
  // cells 5 to 11 at scale 3 span columns 15 to 33, which align to 16 and 32 for multiples of 4. A
  // narrow strip can end up empty, and SetupStrip then does nothing.
  const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(right / align * align, source.width));
  const int32_t y0 = static_cast<int32_t>(int64_t{strip.top} * scale);
  const int32_t y1 =
      static_cast<int32_t>(std::min<int64_t>(int64_t{strip.bottom} * scale, source.height));
  return {x0, y0, x1, y1};
}

// A block's width and height include its borders, so these give the part that belongs to the strip
// itself.
int32_t inner_width(const PL31CB& block) { return block.width - block.left - block.right; }
int32_t inner_height(const PL31CB& block) { return block.height - block.top - block.bottom; }

// The weight map of a strip: the mask times the gain and the luma weight of the coarsest luma
// level, with the strip's top-left mask pixel at (4, 4).
struct WeightMap {
  // Owns the pixels that the map below points into, so it must live as long as the map is used.
  Buffer<uint8_t> data;
  PL31LevelMap map{};
  // The gain the map was last filled for; filter_plane refills when it differs, and -1 marks the
  // contents as missing or stale.
  int32_t gain = -1;
};

// Leaves a border of four cells on every side for filters that look past the strip. The buffer
// starts at zero, so border cells that fill_weight_map cannot reach carry no weight.
[[nodiscard]] int32_t make_weight_map(MemHandle memory, const Mask& mask, WeightMap& weights) {
  const Rect& strip = mask.valid;
  const int32_t width = strip.width() + 8;
  const int32_t height = strip.height() + 8;
  const int32_t pitch = PL31JMemLength(width);
  weights.data = Buffer<uint8_t>::zeroed(memory, int64_t{pitch} * height);
  if (!weights.data) return kErrOutOfMemory;
  // The steps of 1 are placeholders; filter_plane sets them for each level before the map is used.
  weights.map = {weights.data.data(), width, height, pitch, {4, 4, 4, 4}, 1, 1};
  return kOk;
}

// Depends on the gain and on the current pixels of the coarsest luma level, so a change in either
// calls for a refill. The cells written do not depend on the gain, so a refill leaves none of the
// old values behind.
void fill_weight_map(const Mask& mask, const PL31CB& coarse, int32_t step, int32_t gain,
                     WeightMap& weights) {
  const Rect& strip = mask.valid;
  // The border can be filled only as far as the coarse level has pixels for it: borders of 8
  // pixels with a step of 4 allow 2 cells, and 4 cells is the map's own limit.
  const int32_t reach = std::min(
      4, std::min({coarse.left, coarse.top, coarse.right, coarse.bottom}) / std::max(step, 1));
  const int32_t x0 = std::max(strip.left - reach, 0);
  const int32_t y0 = std::max(strip.top - reach, 0);
  const int32_t x1 = std::min(strip.right + reach, mask.width);
  const int32_t y1 = std::min(strip.bottom + reach, mask.height);
  // Points at the first pixel inside the borders, so the negative offsets allowed below land in
  // the left and top borders, not outside the block.
  const uint8_t* origin = coarse.data + coarse.left + ptrdiff_t{coarse.top} * coarse.pitch;
  const int32_t coarse_w = inner_width(coarse);
  const int32_t coarse_h = inner_height(coarse);
  // The cap keeps the product within 64 bits, though 255 * 2^20 * 64 is already past 32 bits.
  const int64_t g = std::clamp(gain, 0, 1 << 20);
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* row = mask.data + ptrdiff_t{y} * mask.pitch;
    // The row pointer is shifted so that out[strip.left] is column 4 of the map, letting x stay a
    // mask column for both reading and writing.
    uint8_t* out =
        weights.map.data + ptrdiff_t{y - strip.top + 4} * weights.map.pitch + 4 - strip.left;
    const int32_t ly =
        std::clamp((y - strip.top) * step, -coarse.top, coarse_h + coarse.bottom - 1);
    const uint8_t* luma = origin + ptrdiff_t{ly} * coarse.pitch;
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t lx =
          std::clamp((x - strip.left) * step, -coarse.left, coarse_w + coarse.right - 1);
      // A full mask of 255 with gain 256 and luma weight 64 gives 255 * 256 * 64 >> 16 = 63, and
      // gain 1024 gives 255. With luma weight 1 and gain 256 the result is 0, so the darkest skin
      // is left alone.
      const int64_t w = (int64_t{row[x]} * g * clean_luma_weight(luma[lx])) >> 16;
      out[x] = static_cast<uint8_t>(std::min<int64_t>(w, 255));
    }
  }
  weights.gain = gain;
}

// Scales a band's detail by `factor` / 256 over the whole strip, rounded and saturated: within the
// strip what the filters leave unsmoothed (lashes, brows, lip lines) comes out crisper.
int32_t scale_detail(PL31CB& band, int32_t factor) {
  // Works in place, and over the borders too, since the band's width and height include them. A
  // factor of 256 keeps the detail as it is, and 384 makes it half as strong again.
  return PL31ImgMulti(band.data, band.pitch, band.format, band.data, band.pitch, band.format,
                      band.width, band.height, factor);
}

// Borrowed pointers into the parameters, which must outlive this.
struct PlaneItems {
  const int32_t* gain;
  const int32_t* strength;
  const int32_t* detail;
  uint32_t modes;
};

// Every plane but luma shares one chroma set.
PlaneItems items_of(const PL31CleanParam& p, int32_t plane) {
  if (plane == 0) return {p.luma_gain, p.luma_strength, p.luma_detail, p.luma_modes};
  return {p.chroma_gain, p.chroma_strength, p.chroma_detail, p.chroma_modes};
}

// Rebuilds the plane from the coarsest level to the finest, filtering on the way. Luma is filtered
// as an image after each level's synthesis, chroma as a detail band before it; the coarsest level
// has no band, so there both are filtered as images. The order cannot be reversed, because level k
// is built from the finished level k + 1.
[[nodiscard]] int32_t filter_plane(MemHandle memory, const Mask& mask, int32_t scale,
                                   int32_t coarse_step, const PL31CleanParam& p, PL31IPB& pyramid,
                                   int32_t plane, WeightMap& weights) {
  PL31PB& levels = pyramid.plane[plane];
  const PL31CB& luma0 = pyramid.plane[0].gauss[0];
  const PL31CB& own0 = levels.gauss[0];
  const PL31CB& coarse_luma = pyramid.plane[0].gauss[pyramid.plane[0].levels - 1];
  const PlaneItems items = items_of(p, plane);
  const int32_t top = levels.levels - 1;
  for (int32_t k = top; k >= 0; --k) {
    const uint32_t mode = mode_byte(items.modes, k);
    const int32_t strength = std::max(items.strength[k], 0);
    // The filter takes the inverse of the strength: 179 becomes 77, and anything above 255 becomes
    // 0 instead of going negative. Strength 0 gives 256, which the next line treats as nothing to
    // do.
    PL31FltBlockParam filter = {
        strength > 255 ? 0 : 256 - strength, plane, k, mode, nullptr, {0, 0}};
    const bool filters = mode != 0 && filter.level != 256;
    // Pixels of this plane and level per mask cell. At scale 8 a chroma plane of half the luma
    // width has step 4 at level 0 and 2 at level 1. Multiplying before dividing keeps the ratio
    // from truncating to 0, and the floor of 1 covers deep levels.
    weights.map.step_x = std::max((scale * inner_width(own0) / inner_width(luma0)) >> k, 1);
    weights.map.step_y = std::max((scale * inner_height(own0) / inner_height(luma0)) >> k, 1);
    if (filters) {
      // Filling walks the whole strip, so levels and planes with equal gains share one map. The
      // map outlives this call, and chroma can start with the one luma left.
      if (weights.gain != items.gain[k]) {
        fill_weight_map(mask, coarse_luma, coarse_step, items.gain[k], weights);
      }
    }
    int32_t result = kOk;
    if (k < top) {
      PL31CB& band = levels.band[k];
      // Detail is scaled before the chroma filter and the synthesis, and also where the level's
      // filter is off.
      result = scale_detail(band, items.detail[k]);
      if (result == kOk && plane != 0 && filters) {
        result = PL31Flt_Block(memory, &band, &weights.map, &filter, &band);
      }
      if (result == kOk) {
        // Runs even when the level is not filtered, since otherwise changes made to coarser levels
        // would not reach the finest one.
        result = PL31CB_Synthesis(memory, &levels.gauss[k], &band, &levels.gauss[k + 1]);
      }
    }
    if (result == kOk && (plane == 0 || k == top) && filters) {
      // Level k + 1 has been filtered by now, so the luma filter is guided by the smoothed
      // version. The coarsest level has nothing below it and passes null.
      filter.coarse = k < top ? &levels.gauss[k + 1] : nullptr;
      result = PL31Flt_Block(memory, &levels.gauss[k], &weights.map, &filter, &levels.gauss[k]);
      // The map reads the coarsest luma level, which has just been filtered: the finer levels
      // weigh by what it has become.
      if (&levels.gauss[k] == &coarse_luma) weights.gain = -1;
    }
    if (result != kOk) return result;
  }
  return kOk;
}

// A strip or block job over `memory`, which is its own pool on the workers.
PL31CleanJob job_of(MemHandle memory, const SkinImage* source, const SkinImage* destination,
                    const Mask& area, const Rect& rect, int32_t scale, const PL31CleanParam* p) {
  PL31CleanJob job{};
  job.memory = memory;
  job.source = source;
  job.destination = destination;
  // The job has its own copy of the mask structure, so narrowing its valid rectangle leaves the
  // caller's mask alone. The images and parameters are held by pointer and must outlive the job.
  job.strip_mask = area;
  job.strip_mask.valid = rect;
  job.scale = scale;
  job.parameters = p;
  return job;
}

// The pool a strip needs: the stated floor, or more when its pyramid needs it.
int64_t pool_size(const SkinImage& source, const Rect& strip, int32_t scale,
                  const PL31CleanParam& p) {
  // The 16 extra pixels leave room for alignment, and the cap keeps the size within 32 bits for
  // the estimate.
  const int32_t size[2] = {
      static_cast<int32_t>(std::min<int64_t>(int64_t{strip.width()} * scale + 16, INT32_MAX / 4)),
      static_cast<int32_t>(std::min<int64_t>(int64_t{strip.height()} * scale + 16, INT32_MAX / 4))};
  const int64_t estimate =
      PL31SkinClean_BlockMemSize(size, p.luma_levels, p.chroma_levels, scale, scale, p.luma_modes,
                                 p.chroma_modes, source.format);
  // The filters' own work buffers come on top of the pyramid.
  const int64_t needed = estimate + estimate / 2 + (1 << 20);
  return std::max<int64_t>(clean_pool_floor(int64_t{source.width} * source.height), needed);
}

}  // namespace

extern "C" {

// Builds and loads the pyramid for FilterStrip. With no levels, or a rectangle that alignment has
// emptied, it answers kOk and leaves the pyramid untouched, so the caller must pass a zeroed one.
// After a failure the caller has to release it.
int32_t PL31SkinClean_SetupStrip(MemHandle memory, const SkinImage* source, const Mask* strip_mask,
                                 int32_t scale, int32_t, const PL31CleanParam* p,
                                 PL31IPB* pyramid) {
  if (source == nullptr || strip_mask == nullptr || p == nullptr || pyramid == nullptr) {
    return kErrInvalidParam;
  }
  const int32_t levels = levels_of(*p);
  if (levels <= 0) return kOk;
  const int32_t planes = plane_count(*p, source->format);
  const Rect rect = image_rect(*source, strip_mask->valid, scale, planes);
  if (rect.left >= rect.right || rect.top >= rect.bottom) return kOk;
  const int32_t size[2] = {rect.width(), rect.height()};
  // The border halves with each level, so this leaves 8 pixels at the coarsest, the minimum asked
  // for below: four levels start with 64.
  const int32_t outer = 8 << (levels - 1);
  const MarginRect margins = {outer, outer, outer, outer};
  const MarginRect minimum = {8, 8, 8, 8};
  int32_t result =
      PL31IPB_Init_Ex(memory, pyramid, source->format & ~0xF000u, source->width, source->height,
                      size, &margins, &minimum, p->luma_levels, p->chroma_levels, 1);
  if (result != kOk) return result;
  pyramid->planes = planes;
  // Unlike the other calls here, this one reports failure with 0.
  if (PL31IPB_SetPosEx(pyramid, rect.left, rect.top, size[0], size[1], source->width,
                       source->height) == 0) {
    return kErrInvalidParam;
  }
  // The last argument is the direction: 1 loads the pyramid from the photo, while FilterStrip
  // passes 0 to write the result out.
  return PL31IPB_UpdateBlock(pyramid, source, 1);
}

int32_t PL31SkinClean_FilterStrip(MemHandle memory, const Mask* strip_mask, int32_t scale, int32_t,
                                  const PL31CleanParam* p, PL31IPB* pyramid,
                                  const SkinImage* destination) {
  if (strip_mask == nullptr || p == nullptr || pyramid == nullptr || destination == nullptr) {
    return kErrInvalidParam;
  }
  // This is how a strip that SetupStrip found empty arrives here: a success with nothing to
  // filter.
  if (pyramid->plane == nullptr || pyramid->plane[0].levels < 1 ||
      pyramid->plane[0].gauss[0].data == nullptr) {
    return kOk;
  }
  // From here on the pyramid is released on every way out, including errors, so it serves for one
  // call only.
  ScopeExit release([&] { PL31IPB_Release(memory, pyramid); });
  int32_t result = PL31IPB_Analysis(memory, pyramid);
  if (result != kOk) return result;
  const int32_t luma_levels = pyramid->plane[0].levels;
  // Coarsest luma pixels per mask cell: scale 8 with three levels gives 8 >> 2 = 2. It is kept at
  // 1 or more for deeper pyramids.
  const int32_t coarse_step = std::max(scale >> (luma_levels - 1), 1);
  PL31CB& coarse = pyramid->plane[0].gauss[luma_levels - 1];
  // The white and black passes change the coarsest luma level in place, so they must come after
  // the analysis that creates it and before the weight map and the synthesis that read it.
  if (p->white_gain != 0) {
    result = PL31Flt_Block_White(memory, &coarse, strip_mask, coarse_step, p->white_gain, &coarse);
    if (result != kOk) return result;
  }
  if (p->black_gain != 0) {
    result = PL31Flt_Block_Black(memory, &coarse, strip_mask, coarse_step, p->black_gain, &coarse);
    if (result != kOk) return result;
  }
  // One map serves all planes, with its gain telling whether it can be reused.
  WeightMap weights;
  result = make_weight_map(memory, *strip_mask, weights);
  if (result != kOk) return result;
  // Luma goes first, so the chroma planes are weighed by the coarsest luma level after its
  // filtering.
  for (int32_t plane = 0; plane < pyramid->planes; ++plane) {
    if (pyramid->plane[plane].levels <= 0) continue;
    result = filter_plane(memory, *strip_mask, scale, coarse_step, *p, *pyramid, plane, weights);
    if (result != kOk) return result;
  }
  // The destination is written only once every plane has succeeded, so an error before this point
  // leaves the strip's pixels there unchanged.
  return PL31IPB_UpdateBlock(pyramid, destination, 0);
}

// Both stages on one thread with a local pyramid. It is zeroed because SetupStrip may leave it
// untouched, and it is released here only when setup fails, as FilterStrip does so otherwise.
int32_t PL31Flt_OneBlock(MemHandle memory, const SkinImage* destination, const SkinImage* source,
                         const Mask* block_mask, int32_t scale, int32_t index,
                         const PL31CleanParam* p) {
  PL31IPB pyramid{};
  const int32_t result =
      PL31SkinClean_SetupStrip(memory, source, block_mask, scale, index, p, &pyramid);
  if (result != kOk) {
    PL31IPB_Release(memory, &pyramid);
    return result;
  }
  return PL31SkinClean_FilterStrip(memory, block_mask, scale, index, p, &pyramid, destination);
}

// The first half of a strip's work, kept apart so that PL31SkinClean_Parallel can finish loading
// all strips before any is filtered. The status also goes into the job, which is where that caller
// reads it.
int32_t PL31SkinClean_InitJob(void* argument) {
  auto& job = *static_cast<PL31CleanJob*>(argument);
  job.result = PL31SkinClean_SetupStrip(job.memory, job.source, &job.strip_mask, job.scale, 0,
                                        job.parameters, &job.pyramid);
  return job.result;
}

// Needs PL31SkinClean_InitJob to have run on the same job, whose pyramid it uses up.
int32_t PL31SkinClean_Job(void* argument) {
  auto& job = *static_cast<PL31CleanJob*>(argument);
  const Rect& rect = job.strip_mask.valid;
  job.result = rect.left >= rect.right || rect.top >= rect.bottom
                   ? kOk
                   : PL31SkinClean_FilterStrip(job.memory, &job.strip_mask, job.scale, 0,
                                               job.parameters, &job.pyramid, job.destination);
  return job.result;
}

// Loads, filters and writes in one go with a pyramid of its own, leaving the job's pyramid unused.
int32_t PL31SkinClean_OneBlockJob(void* argument) {
  auto& job = *static_cast<PL31CleanJob*>(argument);
  job.result = PL31Flt_OneBlock(job.memory, job.destination, job.source, &job.strip_mask, job.scale,
                                0, job.parameters);
  return job.result;
}

// Cuts the area into at most 8 row strips holding about the same number of skin cells, not rows,
// since the filtering follows the skin. Every strip has its own pool, so the workers share no
// allocator.
int32_t PL31SkinClean_Parallel(MemHandle memory, const SkinImage* source, const Mask* area,
                               int32_t scale, const PL31CleanParam* p,
                               const SkinImage* destination) {
  if (source == nullptr || area == nullptr || p == nullptr || destination == nullptr) {
    return kErrInvalidParam;
  }
  if (PL31Thread_GetCounts() < 1) return kSkinFailed;
  const int32_t workers = std::min(PL31Thread_GetCounts(), 8);
  const Rect& rect = area->valid;
  int64_t count = 0;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const uint8_t* row = area->data + ptrdiff_t{y} * area->pitch;
    for (int32_t x = rect.left; x < rect.right; ++x) count += row[x] != 0;
  }
  // Rounded up so that the strips suffice for all cells: 1000 cells on 3 workers gives 334. An
  // empty mask gives 0, and the loop below then ends without a strip.
  const int64_t target = (count + workers - 1) / workers;
  Rect strips[8];
  int32_t strip_count = 0;
  // Strips start on multiples of 4 mask rows, so the first may begin up to three rows above the
  // area.
  int32_t begin = rect.top & ~3;
  while (begin < rect.bottom && strip_count < workers) {
    int64_t found = 0;
    int32_t leftmost = INT32_MAX;
    int32_t rightmost = -1;
    auto scan = [&](int32_t y) {
      const uint8_t* row = area->data + ptrdiff_t{y} * area->pitch;
      for (int32_t x = rect.left; x < rect.right; ++x) {
        if (row[x] == 0) continue;
        ++found;
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
      }
    };
    // The last permitted strip ignores the target and takes all remaining rows, so the strip limit
    // cuts nothing off.
    const bool last = strip_count == workers - 1;
    int32_t y = begin;
    for (; y < rect.bottom && (last || found < target); ++y) scan(y);
    if (y <= begin + 1 || y + 1 >= rect.bottom) {
      // The strip runs to the area's bottom: its columns must cover those rows too.
      for (; y < rect.bottom; ++y) scan(y);
    }
    // Nothing found means the scan has reached the area's bottom, so moving begin there ends the
    // loop without an empty strip.
    if (found == 0) {
      begin = y;
      continue;
    }
    // Rounding up to a multiple of 4 keeps the next start aligned, and as that start is this end,
    // strips neither overlap nor leave a gap.
    const int32_t end = std::min((y + 3) & ~3, area->height);
    if (end - begin <= 1) break;
    strips[strip_count++] = {leftmost & ~3, begin, rightmost + 1, end};
    begin = end;
  }
  if (strip_count == 0) return kOk;

  int64_t sizes[8];
  int64_t total = 0;
  for (int32_t i = 0; i < strip_count; ++i) {
    // Sizes are multiples of 16, so every pool starts at a multiple of 16 bytes from the start of
    // the shared block.
    sizes[i] = (pool_size(*source, strips[i], scale, *p) + 15) & ~int64_t{15};
    total += sizes[i];
  }
  Buffer<uint8_t> block = Buffer<uint8_t>::allocate(memory, total);
  Buffer<PL31CleanJob> jobs = Buffer<PL31CleanJob>::zeroed(memory, strip_count);
  if (!block || !jobs) return kErrOutOfMemory;
  MemHandle pools[8] = {};
  void* arguments[8] = {};
  // Declared after the block and the jobs, so it runs before their destructors: pools must be
  // destroyed while the memory under them still exists. Each pyramid is released into its pool
  // before that pool goes, and null entries are pools not created when an error struck.
  ScopeExit release([&] {
    for (int32_t i = 0; i < strip_count; ++i) {
      if (pools[i] == nullptr) continue;
      PL31IPB_Release(pools[i], &jobs[i].pyramid);
      MMemMgrDestroy(pools[i]);
    }
  });
  int64_t offset = 0;
  for (int32_t i = 0; i < strip_count; ++i) {
    pools[i] = MMemMgrCreate(block.data() + offset, static_cast<int32_t>(sizes[i]));
    offset += sizes[i];
    if (pools[i] == nullptr) return kErrOutOfMemory;
    jobs[i] = job_of(pools[i], source, destination, *area, strips[i], scale, p);
    arguments[i] = &jobs[i];
  }
  // All strips are loaded before any writes its result. Their borders reach into neighbouring
  // strips, so if source and destination share pixels, a strip must not read what a neighbour has
  // already filtered.
  PL31DoWork_Parallel(p->pool, PL31SkinClean_InitJob, arguments, strip_count);
  // A failed setup stops here, before any strip has written to the destination.
  for (int32_t i = 0; i < strip_count; ++i) {
    if (jobs[i].result != kOk) return jobs[i].result;
  }
  PL31DoWork_Parallel(p->pool, PL31SkinClean_Job, arguments, strip_count);
  // The first failure in strip order is reported; other strips may have written their results by
  // then.
  for (int32_t i = 0; i < strip_count; ++i) {
    if (jobs[i].result != kOk) return jobs[i].result;
  }
  return kOk;
}

// The sequential counterpart of PL31SkinClean_Parallel: it gathers rows into a block until the
// estimate nears the budget, filters that block and goes on below it. Each block's pyramid is
// released before the next is built, so only one is held at a time.
int32_t PL31SkinClean_LineByLine(MemHandle memory, const SkinImage* source, const Mask* area,
                                 int32_t scale, const PL31CleanParam* p,
                                 const SkinImage* destination) {
  if (source == nullptr || area == nullptr || p == nullptr || destination == nullptr) {
    return kErrInvalidParam;
  }
  const int64_t budget = clean_pool_floor(int64_t{source->width} * source->height);
  const Rect& rect = area->valid;
  // The right column is inclusive here, hence the 1 added to the width.
  auto estimate = [&](int32_t left, int32_t right, int32_t rows) {
    const int32_t size[2] = {
        static_cast<int32_t>(std::min<int64_t>(int64_t{right - left + 1} * scale, INT32_MAX / 4)),
        static_cast<int32_t>(std::min<int64_t>(int64_t{rows} * scale, INT32_MAX / 4))};
    return int64_t{PL31SkinClean_BlockMemSize(size, p->luma_levels, p->chroma_levels, scale, scale,
                                              p->luma_modes, p->chroma_modes, source->format)};
  };
  int32_t y = rect.top;
  while (y < rect.bottom) {
    int32_t first = -1;
    int32_t last = -1;
    int32_t leftmost = INT32_MAX;
    int32_t rightmost = -1;
    for (; y < rect.bottom; ++y) {
      const uint8_t* row = area->data + ptrdiff_t{y} * area->pitch;
      int32_t row_left = INT32_MAX;
      int32_t row_right = -1;
      for (int32_t x = rect.left; x < rect.right; ++x) {
        if (row[x] == 0) continue;
        row_left = std::min(row_left, x);
        row_right = x;
      }
      // Blank rows before a block are skipped. Inside one they count through the row span, and at
      // its end they stay out because last is not moved.
      if (row_right < 0) continue;
      const int32_t left = std::min(leftmost, row_left);
      const int32_t right = std::max(rightmost, row_right);
      const int32_t rows = first < 0 ? 1 : y - first + 1;
      // The row is tested before it is accepted, with 32767 bytes to spare: under a budget of
      // 3670016, an estimate of 3640000 already closes the block.
      if (estimate(left, right, rows) + 32767 >= budget) {
        if (first < 0) {
          // Too large even alone: a block of this one row.
          first = last = y;
          leftmost = row_left;
          rightmost = row_right;
          ++y;
        }
        // The row that did not fit has not been taken into the block's bounds, so it is scanned
        // again for the next one.
        break;
      }
      if (first < 0) first = y;
      last = y;
      leftmost = left;
      rightmost = right;
    }
    // Only blank rows were left, so the area is done.
    if (first < 0) return kOk;
    Rect block = {leftmost, first, rightmost + 1, last + 1};
    if (block.height() == 1 || block.bottom + 1 >= rect.bottom) block.bottom = rect.bottom;
    if (block.width() == 1 || block.right + 1 >= rect.right) block.right = rect.right;
    Mask mask = *area;
    mask.valid = block;
    const int32_t result = PL31Flt_OneBlock(memory, destination, source, &mask, scale, 0, p);
    if (result != kOk) return result;
    // Resumes at the first row not filtered, which may lie above where the scan stopped when blank
    // rows followed the block.
    y = block.bottom;
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
