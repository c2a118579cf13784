// The frame soften engine: a frame's luma is cut into a top and a bottom half that overlap by 24
// coarse rows; each half is loaded with a 32-pixel margin that repeats the frame's edges, reduced
// to a pyramid, turned into detail layers, filtered on its two coarsest layers under the weight
// map and rebuilt, on its own worker. The top half writes back the frame rows above the middle of
// the overlap and the bottom half the rest, so the seam lies 12 coarse rows inside each half,
// where both have the same neighbourhood to 96 rows either way.
#include <algorithm>
#include <cstring>

#include "base/image/formats.h"
#include "base/numeric.h"
#include "base/version.h"
#include "skin/soften/frame_engine.h"

namespace quarnel {
namespace {

constexpr int kPad = 32;
constexpr int kAlignment = 64;
constexpr int kOverlap = 24;       // Coarse rows shared by the halves.
constexpr int kHalfRows = 8;       // Each half's coarse rows are a multiple of this.
constexpr int kOwnCell = 8;        // The engine's own mask has a value per 8 x 8 pixels.
constexpr uint8_t kMaskFill = 16;  // New mask and weight-map planes start at this value.
constexpr int kWorkers = 2;        // One task per half frame.
// The frame size the engine is set up for at creation; its buffers wait for the first frame.
constexpr int kInitialWidth = 1920;
constexpr int kInitialHeight = 1080;
constexpr int32_t kLastCount = 0x7FFFFFF0;  // The frame counter restarts at 1 after this.

// The planes that the frame's size and layout need are there and wide enough.
bool frame_usable(const Offscreen& frame, const LayoutInfo& info) {
  if (frame.width <= 0 || frame.height <= 0 || frame.ppu8Plane[0] == nullptr) return false;
  for (int p = 0; p < info.plane_count; ++p) {
    if (frame.ppu8Plane[p] == nullptr || frame.pi32Pitch[p] < info.row_bytes(p, frame.width)) {
      return false;
    }
  }
  return true;
}

void copy_frame(const Offscreen& source, Offscreen& destination, const LayoutInfo& info) {
  for (int p = 0; p < info.plane_count; ++p) {
    cpy2D(destination.ppu8Plane[p], source.ppu8Plane[p], destination.pi32Pitch[p],
          source.pi32Pitch[p], info.row_bytes(p, source.width), info.rows(p, source.height));
  }
}

Offscreen gray_view(uint8_t* data, int width, int height, int pitch) {
  Offscreen view{};
  view.format = kFormatGray;
  view.width = width;
  view.height = height;
  view.ppu8Plane[0] = data;
  view.pi32Pitch[0] = pitch;
  return view;
}

// Rows of one half of layer 0: its coarse rows at the frame's scale, with a pad above and below.
int padded_rows(int coarse_rows, int cell) { return cell * coarse_rows + 2 * kPad; }

void release_buffers(FrameSoften& engine) {
  engine.own_mask = {};
  engine.weight_map = {};
  engine.layer_block = {};
  quarnel_skinsoften_msk_uninit(std::exchange(engine.wrapper, nullptr));
  flt_nl_unInit(std::exchange(engine.settings, nullptr));
  engine.width = 0;
  engine.height = 0;
}

struct HalfRows {
  int first_coarse;  // The half's first coarse row (mask row).
  int coarse;        // Its coarse rows.
  int first_written;
  int written;
};

// The two halves, or one over the whole frame when it is too short for the overlap.
int plan_halves(int frame_height, int mask_height, int cell, HalfRows rows[2]) {
  const int top = round_up(mask_height / 2 + kOverlap / 2, kHalfRows);
  const int bottom = round_up(mask_height + kOverlap - top, kHalfRows);
  const int seam = cell * (top - kOverlap / 2);
  if (top < kOverlap || seam >= frame_height) {
    rows[0] = {0, round_up(mask_height, kHalfRows), 0, frame_height};
    return 1;
  }
  rows[0] = {0, top, 0, seam};
  rows[1] = {top - kOverlap, bottom, seam, frame_height - seam};
  return 2;
}

// The layer block's bytes for the halves: every layer of each half, then the work plane.
int64_t layer_block_bytes(const HalfRows* rows, int halves, int width, int layer_count) {
  const int cell = 1 << (layer_count - 1);
  const int inner_width = round_up(width, kAlignment);
  const int padded_width = inner_width + 2 * kPad;
  int64_t bytes = 0;
  for (int i = 0; i < halves; ++i) {
    for (int k = 0; k < layer_count; ++k) {
      bytes += int64_t{padded_width >> k} * (padded_rows(rows[i].coarse, cell) >> k);
    }
    bytes += int64_t{inner_width} * cell * rows[i].coarse;
  }
  return bytes;
}

[[nodiscard]] int32_t configure(FrameSoften& engine, int width, int height, int layer_count,
                                int mode) {
  release_buffers(engine);
  const int cell = 1 << (layer_count - 1);
  engine.layer_count = layer_count;
  engine.mode = mode;
  engine.counter = -1;
  engine.mask_width = (width + cell - 1) / cell;
  engine.mask_height = (height + cell - 1) / cell;
  HalfRows rows[2];
  const int halves = plan_halves(height, engine.mask_height, cell, rows);
  const int map_rows = engine.mask_height + 2 * kOverlap;
  engine.own_mask =
      Buffer<uint8_t>::allocate(nullptr, int64_t{engine.mask_width} * engine.mask_height);
  engine.weight_map = Buffer<uint8_t>::allocate(nullptr, int64_t{engine.mask_width} * map_rows);
  engine.layer_block =
      Buffer<uint8_t>::zeroed(nullptr, layer_block_bytes(rows, halves, width, layer_count));
  const FrameSoftenModeRef mode_ref{nullptr, mode};
  engine.settings = flt_nl_init(&mode_ref);
  engine.wrapper = quarnel_skinsoften_msk_init(nullptr, width, height);
  if (!engine.own_mask || !engine.weight_map || !engine.layer_block || !engine.settings ||
      !engine.wrapper) {
    release_buffers(engine);
    return kFrameSoftenFailed;
  }
  std::memset(engine.own_mask.data(), kMaskFill, engine.own_mask.size());
  std::memset(engine.weight_map.data(), kMaskFill, engine.weight_map.size());
  engine.width = width;
  engine.height = height;
  setupHalfTasks(&engine);
  return kOk;
}

// The half's layer 0, with the frame's edges repeated into the pads and past the frame.
void load_half(const HalfTask& task, const Offscreen& frame) {
  const Offscreen& layer = task.padded[0];
  for (int r = 0; r < layer.height; ++r) {
    const int source_row = std::clamp(task.source_row + r, 0, frame.height - 1);
    uint8_t* row = layer.ppu8Plane[0] + static_cast<ptrdiff_t>(r) * layer.pi32Pitch[0];
    const uint8_t* source =
        frame.ppu8Plane[0] + static_cast<ptrdiff_t>(source_row) * frame.pi32Pitch[0];
    if (task.even_luma) {
      cpyYFromYUYV(row + kPad, 0, source, 0, frame.width, 1);
    } else {
      std::memcpy(row + kPad, source, frame.width);
    }
    std::memset(row, row[kPad], kPad);
    std::memset(row + kPad + frame.width, row[kPad + frame.width - 1],
                layer.width - kPad - frame.width);
  }
}

bool run_both(FrameSoften& engine, TaskFunction function) {
  int32_t ids[2] = {-1, -1};
  for (int i = 0; i < engine.halves; ++i) {
    engine.tasks[i].failed = 0;
    ids[i] = mcvAddTask(engine.pool, function, &engine.tasks[i]);
    if (ids[i] < 0) function(&engine.tasks[i]);  // A full ring: the caller does it itself.
  }
  bool ok = true;
  for (int i = 0; i < engine.halves; ++i) {
    if (ids[i] >= 0) (void)mcvWaitTask(engine.pool, ids[i]);  // Refuses only a null pool.
    ok = ok && engine.tasks[i].failed == 0;
  }
  return ok;
}

[[nodiscard]] int32_t layers_of(const FrameSoftenMask* mask, int32_t& layer_count) {
  const int cell = mask != nullptr ? mask->cell : kOwnCell;
  // Cells 1 and 2 leave the layers that the rebuild reads uncomputed: refused.
  if (cell != 4 && cell != 8) return kFrameSoftenInvalid;
  layer_count = cell == 4 ? 3 : 4;
  return kOk;
}

bool params_valid(const FrameSoftenParams& p) {
  return static_cast<uint32_t>(p.brighten) <= 100 && static_cast<uint32_t>(p.soften) <= 100 &&
         static_cast<uint32_t>(p.wide_filter) <= 1 && static_cast<uint32_t>(p.flag1) <= 1 &&
         static_cast<uint32_t>(p.flag2) <= 1;
}

}  // namespace

FrameLayout frame_layout(uint32_t host_code) {
  FrameLayout frame;
  frame.layout = layout_of_host(host_code);
  frame.info = describe(frame.layout);
  const Channel& luma = frame.info.y;
  frame.even_luma =
      frame.info.plane_count == 1 && luma.offset == 0 && luma.run_shift == 0 && luma.run_step == 2;
  frame.loaded =
      with_layout<Layout::kYuyv, Layout::kNv12, Layout::kNv21>(frame.layout, []<Layout>() {});
  frame.copied = frame.loaded || frame.even_luma;
  frame.stretched_chroma = frame.layout == Layout::kNv21;
  return frame;
}

extern "C" {

void cpy2D(uint8_t* destination, const uint8_t* source, int32_t destination_pitch,
           int32_t source_pitch, int32_t width, int32_t rows) {
  if (destination == source) return;
  for (int y = 0; y < rows; ++y) {
    std::memcpy(destination + static_cast<ptrdiff_t>(y) * destination_pitch,
                source + static_cast<ptrdiff_t>(y) * source_pitch, width);
  }
}

void cpyYFromYUYV(uint8_t* destination, int32_t destination_pitch, const uint8_t* source,
                  int32_t source_pitch, int32_t width, int32_t rows) {
  for (int y = 0; y < rows; ++y) {
    const uint8_t* __restrict from = source + static_cast<ptrdiff_t>(y) * source_pitch;
    uint8_t* __restrict to = destination + static_cast<ptrdiff_t>(y) * destination_pitch;
    for (int x = 0; x < width; ++x) to[x] = from[2 * x];
  }
}

void InsertYToYUYV(uint8_t* destination, const uint8_t* source, int32_t destination_pitch,
                   int32_t source_pitch, int32_t width, int32_t rows) {
  for (int y = 0; y < rows; ++y) {
    const uint8_t* __restrict from = source + static_cast<ptrdiff_t>(y) * source_pitch;
    uint8_t* __restrict to = destination + static_cast<ptrdiff_t>(y) * destination_pitch;
    for (int x = 0; x < width; ++x) to[2 * x] = from[x];
  }
}

void cpyResultBack(uint8_t* destination, const uint8_t* source, int32_t destination_pitch,
                   int32_t source_pitch, int32_t width, int32_t rows, int32_t source_offset,
                   int32_t destination_column, uint32_t format) {
  source += source_offset;
  if (frame_layout(format).even_luma) {
    InsertYToYUYV(destination + 2 * destination_column, source, destination_pitch, source_pitch,
                  width, rows);
  } else {
    cpy2D(destination + destination_column, source, destination_pitch, source_pitch, width, rows);
  }
}

// Carves each half's layers, inner views and work view from the layer block (the halves' layers
// first, then their work planes) and points each half at its rows of the weight map.
void setupHalfTasks(FrameSoften* engine) {
  FrameSoften& e = *engine;
  const int layer_count = e.layer_count;
  const int cell = 1 << (layer_count - 1);
  HalfRows rows[2];
  e.halves = plan_halves(e.height, e.mask_height, cell, rows);
  const int inner_width = round_up(e.width, kAlignment);
  const int padded_width = inner_width + 2 * kPad;
  uint8_t* cursor = e.layer_block.data();
  for (int i = 0; i < e.halves; ++i) {
    HalfTask& task = e.tasks[i];
    task = {};
    task.engine = engine;
    task.layer_count = layer_count;
    task.coarsest = layer_count - 1;
    task.half = i;
    task.first_row = rows[i].first_written;
    task.row_count = rows[i].written;
    task.source_row = cell * rows[i].first_coarse - kPad;
    task.skip_rows = rows[i].first_written - cell * rows[i].first_coarse;
    const int layer0_rows = padded_rows(rows[i].coarse, cell);
    for (int k = 0; k < layer_count; ++k) {
      const int w = padded_width >> k;
      const int h = layer0_rows >> k;
      const int pad = kPad >> k;
      task.padded[k] = gray_view(cursor, w, h, w);
      task.inner[k] = gray_view(cursor + static_cast<ptrdiff_t>(pad) * w + pad, inner_width >> k,
                                (cell * rows[i].coarse) >> k, w);
      cursor += static_cast<ptrdiff_t>(w) * h;
    }
    uint8_t* map_rows_start =
        e.weight_map.data() + static_cast<ptrdiff_t>(i == 0 ? 0 : rows[0].coarse) * e.mask_width;
    task.weight_map = {map_rows_start, e.mask_width,
                       std::min(rows[i].coarse, e.mask_height - rows[i].first_coarse), e.mask_width,
                       cell};
  }
  for (int i = 0; i < e.halves; ++i) {
    e.tasks[i].work = gray_view(cursor, inner_width, cell * rows[i].coarse, inner_width);
    cursor += static_cast<ptrdiff_t>(inner_width) * cell * rows[i].coarse;
  }
}

void taskPyrUp(HalfTask* half) { detail_layers(half->inner, half->layer_count, true); }

void taskPyrUpDown(void* argument) {
  HalfTask& half = *static_cast<HalfTask*>(argument);
  load_half(half, *half.source);
  if (downSample(nullptr, half.padded, half.padded, half.layer_count) != kOk) {
    half.failed = 1;
    return;
  }
  taskPyrUp(&half);
}

}  // extern "C"

namespace {

// Brightens the whole padded coarsest layer, pads too, each pixel by the mask cell it lies in
// (clamped to the mask): the filter's displaced blocks read the pads, and above and below them lie
// rows that the other half brightens as its own.
void whiten_coarsest(const HalfTask& half, const FrameSoftenMask& mask, int32_t strength) {
  const Offscreen& layer = half.padded[half.coarsest];
  const int pad = kPad >> half.coarsest;
  const int first_mask_row = (half.source_row + kPad) / mask.cell;
  const int mask_rows = half.engine->mask_height;
  for (int r = 0; r < layer.height; ++r) {
    const int mask_row = std::clamp(first_mask_row + r - pad, 0, mask_rows - 1);
    const uint8_t* mask_line = mask.data + static_cast<ptrdiff_t>(mask_row) * mask.pitch;
    uint8_t* row = layer.ppu8Plane[0] + static_cast<ptrdiff_t>(r) * layer.pi32Pitch[0];
    Offscreen left = gray_view(row, pad, 1, layer.pi32Pitch[0]);
    Offscreen rest = gray_view(row + pad, layer.width - pad, 1, layer.pi32Pitch[0]);
    const FrameSoftenMask first_cell{const_cast<uint8_t*>(mask_line), 1, 1, mask.pitch, mask.cell};
    const FrameSoftenMask line{const_cast<uint8_t*>(mask_line), half.mask.width, 1, mask.pitch,
                               mask.cell};
    skinWhiten(&left, &first_cell, strength);
    skinWhiten(&rest, &line, strength);
  }
}

}  // namespace

extern "C" {

void taskFilter(void* argument) {
  HalfTask& half = *static_cast<HalfTask*>(argument);
  const FrameSoftenSettings& settings = *half.engine->settings;
  const int coarsest = half.coarsest;
  loadNoise(&half.mask, &half.weight_map, settings.soften_gain, 1, &half.inner[coarsest],
            g_pDefNoiseTable.data());
  whiten_coarsest(half, half.frame_mask, settings.whitening);
  const int cell = half.mask.cell;
  for (int k = coarsest; k >= 1; --k) {
    if (k <= 1) break;
    Offscreen work = half.work;
    work.width = half.inner[k].width;
    work.height = half.inner[k].height;
    fltImgNL(&half.inner[k], &work, settings.block_size[k], settings.compare_size[k],
             settings.window[k], cell >> k, &half.weight_map, settings.strength[k],
             settings.block_weights);
    if (k - 1 <= settings.lowest_unfiltered) {
      if (SynthesisSkipFirstLayer(nullptr, &work, &half.inner[0]) != kOk) half.failed = 1;
      break;
    }
    if (Synthesis(nullptr, &work, &half.inner[k - 1]) != kOk) half.failed = 1;
  }
  if (half.failed) return;
  Offscreen& frame = *half.destination;
  const Offscreen& rebuilt = half.inner[0];
  cpyResultBack(frame.ppu8Plane[0] + static_cast<ptrdiff_t>(half.first_row) * frame.pi32Pitch[0],
                rebuilt.ppu8Plane[0], frame.pi32Pitch[0], rebuilt.pi32Pitch[0], frame.width,
                half.row_count, half.skip_rows * rebuilt.pi32Pitch[0], 0, frame.format);
}

void taskSoften(void* argument) {
  taskPyrUpDown(argument);
  if (!static_cast<HalfTask*>(argument)->failed) taskFilter(argument);
}

FrameSoften* QEG_SkinSoften_Init() {
  Owned<FrameSoften> engine = Owned<FrameSoften>::create(nullptr);
  if (!engine) return nullptr;
  engine->counter = -1;
  engine->layer_count = kFrameLayers;
  constexpr int32_t kPads[kFrameLayers] = {32, 16, 8, 4};
  std::copy(std::begin(kPads), std::end(kPads), engine->pads);
  engine->alignment = kAlignment;
  engine->pool = mcvParallelInit(nullptr, kWorkers);
  const FrameSoftenModeRef mode_ref{nullptr, 0};
  engine->settings = flt_nl_init(&mode_ref);
  engine->wrapper = quarnel_skinsoften_msk_init(nullptr, kInitialWidth, kInitialHeight);
  if (engine->pool == nullptr || engine->settings == nullptr || engine->wrapper == nullptr) {
    (void)QEG_SkinSoften_UnInit(engine.release());  // Refuses only a null engine.
    return nullptr;
  }
  return engine.release();
}

int32_t QEG_SkinSoften_UnInit(FrameSoften* engine) {
  if (engine == nullptr) return kFrameSoftenInvalid;
  Owned<FrameSoften> owned = Owned<FrameSoften>::adopt(nullptr, engine);
  if (engine->pool != nullptr) mcvParallelUninit(std::exchange(engine->pool, nullptr));
  release_buffers(*engine);
  return kOk;
}

int32_t QEG_SkinSoften(FrameSoften* engine, Offscreen* frame, Offscreen* destination,
                       const FrameSoftenMask* mask, const FrameSoftenParams* params) {
  if (engine == nullptr || frame == nullptr || frame->ppu8Plane[0] == nullptr ||
      params == nullptr || !params_valid(*params)) {
    return kFrameSoftenInvalid;
  }
  // Only packed Y0 U Y1 V, NV12 and NV21 frames are loaded into the pyramid; the engine's own mask
  // step refuses the others, a caller's mask does not, so they are refused with it.
  const FrameLayout layout = frame_layout(frame->format);
  const bool loaded = layout.loaded;
  const bool copied = layout.copied;
  if (frame->width <= 0 || frame->height <= 0 || (copied && !frame_usable(*frame, layout.info))) {
    return kFrameSoftenInvalid;
  }
  if (destination == nullptr) destination = frame;
  if (destination != frame) {
    if (destination->format != frame->format || destination->width != frame->width ||
        destination->height != frame->height ||
        (copied && !frame_usable(*destination, layout.info))) {
      return kFrameSoftenInvalid;
    }
  }
  int32_t layer_count = 0;
  if (layers_of(mask, layer_count) != kOk) return kFrameSoftenInvalid;
  const bool caller_mask = mask != nullptr && mask->data != nullptr;
  const int cell = 1 << (layer_count - 1);
  if (caller_mask &&
      (mask->width < (frame->width + cell - 1) / cell ||
       mask->height < (frame->height + cell - 1) / cell || mask->pitch < mask->width)) {
    return kFrameSoftenInvalid;
  }
  if (!loaded && caller_mask) return kFrameSoftenInvalid;
  if (copied && destination->ppu8Plane[0] != frame->ppu8Plane[0]) {
    copy_frame(*frame, *destination, layout.info);
  }
  if (engine->width != frame->width || engine->height != frame->height ||
      engine->layer_count != layer_count || engine->mode != params->wide_filter ||
      engine->settings == nullptr) {
    if (configure(*engine, frame->width, frame->height, layer_count, params->wide_filter) != kOk) {
      return kFrameSoftenFailed;
    }
  }
  if (params->brighten == 0 && params->soften == 0) {
    engine->counter = -1;
    return kOk;
  }
  engine->counter = engine->counter >= kLastCount ? 1 : engine->counter + 1;
  paramUpdateNL(engine->settings, params->soften, params->brighten, params->chroma);
  MattingMask own{engine->own_mask.data(), engine->mask_width, engine->mask_width,
                  engine->mask_height};
  if (!loaded) {
    return quarnel_skinsoften_msk_process_all_img(engine->wrapper, frame, &own, engine->counter);
  }
  const FrameSoftenMask used = caller_mask
                                   ? *mask
                                   : FrameSoftenMask{engine->own_mask.data(), engine->mask_width,
                                                     engine->mask_height, engine->mask_width, cell};
  for (int i = 0; i < engine->halves; ++i) {
    HalfTask& task = engine->tasks[i];
    task.coarsest = layer_count - 1;
    task.counter = engine->counter;
    task.destination = destination;
    task.source = frame;
    task.even_luma = layout.even_luma;
    const int first_mask_row = (task.source_row + kPad) / cell;
    task.frame_mask = used;
    task.mask = {used.data + static_cast<ptrdiff_t>(first_mask_row) * used.pitch,
                 engine->mask_width, task.weight_map.height, used.pitch, cell};
  }
  if (!run_both(*engine, taskPyrUpDown)) {
    engine->width = 0;
    return kFrameSoftenFailed;
  }
  if (!caller_mask) {
    const int32_t result =
        quarnel_skinsoften_msk_process_all_img(engine->wrapper, frame, &own, engine->counter);
    if (result != kOk) return result;
  }
  if (!run_both(*engine, taskFilter)) {
    engine->width = 0;
    return kFrameSoftenFailed;
  }
  if (layout.stretched_chroma) UVStretchNV21(engine, destination, &used);
  return kOk;
}

Version* QEG_Version(Version* version) {
  if (version == nullptr) return nullptr;
  *version = {1, 1, 12021, 19, "Quarnel frame soften 1.1.12021.19", kBuildDate, kCopyright};
  return version;
}

Version* QEG_Internal_Version(Version* version) {
  if (version == nullptr) return nullptr;
  *version = {0, 1, 0, 68, "Quarnel frame soften 1.1.12021.19", kBuildDate, kCopyright};
  return version;
}

}  // extern "C"
}  // namespace quarnel
