// Creation and release of a tracker: the search geometry, the engine's images carved from one bump
// arena, the five sparse cascades bound to them, and the track block.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/containers/qf_held.h"
#include "base/image/tracker_formats.h"
#include "base/numeric.h"
#include "base/resize/zoom.h"
#include "models/detector.h"
#include "track/steps.h"

namespace quarnel {
namespace {

constexpr int32_t kCascadeScales = 3;
constexpr int32_t kRFactor = 181;  // The "R" factors are the Q10 factors times this.
constexpr int32_t kCropIntegralWidth = 42;
constexpr int32_t kCropIntegralHeight = 44;
constexpr int32_t kIntegralRow = 256;
constexpr int32_t kAllocationSlack = 32;  // Per carved block: header rounding and alignment.

const uint8_t* sparse_table(int32_t pose) {
  switch (pose) {
    case kPoseYaw:
      return qfSmallFaceSparseModelTableyaw60;
    case kPoseYawMirror:
      return qfSmallFaceSparseModelTableyawn60;
    case kPoseRoll:
      return qfSmallFaceSparseModelTableRoll30;
    case kPoseRollMirror:
      return qfSmallFaceSparseModelTableRolln30;
    default:
      return qfSmallFaceSparseModelTable;
  }
}

// The search size and the Q10 steps of the whole frame, the fine crop and the mid-scale region.
struct Geometry {
  int32_t scale;
  float target;
  int32_t search_width;
  int32_t search_height;
  SearchGeometry steps;
};

// Works out how far the frame is shrunk for searching. A 640 x 480 frame with a target of 160
// gives a factor of 4, a 160 x 120 search image, zoom_q10 4096 and unzoom_q10 256. Width and
// height must be positive, which QMFPQF_InitialFaceEngine checks before the call.
Geometry geometry_of(int32_t width, int32_t height, int32_t scale) {
  Geometry g{};
  const int32_t longer = std::max(width, height);
  // A scale too large for the frame is lowered: a longer side of 320 with scale 20 gives 320 / 20
  // = 16. Under 20 pixels this reaches 0, which the target below treats like 1.
  if (longer <= 20 * scale) scale = longer / 20;
  g.scale = scale;
  // The scales from kFineScaleFirst to kLargestScale share the 160-pixel target of scale 8; they
  // are also the ones for which the driver schedules other images than the whole frame.
  const int32_t zoom_scale = scale >= kFineScaleFirst && scale <= kLargestScale ? 8 : scale;
  g.target = zoom_scale <= 1 ? 40.0f : 20.0f * static_cast<float>(zoom_scale);
  float factor = 1.0f;
  // A frame that already fits the target keeps factor 1, so it is not enlarged.
  if (!(static_cast<float>(height) <= g.target && static_cast<float>(width) <= g.target)) {
    factor = width > height ? static_cast<float>(width) / g.target
                            : static_cast<float>(height) / g.target;
  }
  // A search image has at least one 2 x 2 block.
  g.search_height =
      std::max(static_cast<int32_t>(static_cast<float>(height) / factor + 0.5f) & ~1, 2);
  g.search_width =
      std::max(static_cast<int32_t>(static_cast<float>(width) / factor + 0.5f) & ~1, 2);
  g.steps.zoom_q10 = static_cast<int32_t>(factor * 1024.0f + 0.5f);
  g.steps.unzoom_q10 = static_cast<int32_t>(1024.0f / factor + 0.5f);
  if (longer <= kOneToOneSide) {
    // Here the fine crop reads the frame pixel for pixel and the mid-scale step is 1.5: 1.5 * 1024
    // = 1536, and 1024 / 1.5 rounds to 683.
    g.steps.fine_zoom_q10 = g.steps.fine_unzoom_q10 = 1024;
    g.steps.mid_zoom_q10 = 1536;
    g.steps.mid_unzoom_q10 = 683;
    g.steps.fine_x = (width + 1 - g.search_width) >> 1;
    g.steps.fine_y = (height + 1 - g.search_height) >> 1;
  } else {
    // With this step 160 search pixels span half the longer side. For 640 pixels `fine` is 2,
    // giving 2048 and 512, and the mid-scale step is 3, giving 3072 and 341; the crop starts a
    // quarter into the frame, at 160.
    const double fine = ((longer + 1) >> 1) / 160.0;
    g.steps.fine_zoom_q10 = static_cast<int32_t>(fine * 1024 + 0.5);
    g.steps.fine_unzoom_q10 = static_cast<int32_t>(1024 / fine + 0.5);
    g.steps.mid_zoom_q10 = static_cast<int32_t>(1.5 * fine * 1024 + 0.5);
    g.steps.mid_unzoom_q10 = static_cast<int32_t>(1024 / (1.5 * fine) + 0.5);
    g.steps.fine_x = (width + 1) >> 2;
    g.steps.fine_y = (height + 1) >> 2;
  }
  // Centres the mid-scale region, so it needs mid_zoom_q10 from the branches above: 160 search
  // pixels at step 3 cover 480 of 640, which leaves (641 - 480) >> 1 = 80 on the left.
  g.steps.mid_x = (width + 1 - zoom_q10(g.search_width, g.steps.mid_zoom_q10)) >> 1;
  g.steps.mid_y = (height + 1 - zoom_q10(g.search_height, g.steps.mid_zoom_q10)) >> 1;
  return g;
}

// Room for the scale images: the search image, the 10-pixel frame of the first bordered scales,
// and the 41 x 41 crop whose square sums share the square-sum integral.
struct Room {
  int32_t width;
  int32_t height;
};
Room scale_room(int32_t search_width, int32_t search_height) {
  Room room{std::max(search_width, kCropSide), std::max(search_height, kCropSide)};
  const double ratio =
      (std::min(search_width, search_height) - 1) / static_cast<double>(kWindowSide);
  // start ends as the last power of 1.2 below the ratio. A ratio of 1 or less gives 1 / 1.2, and
  // the loop is then not entered.
  double start = 1.0;
  while (ratio > start) start *= 1.2;
  start /= 1.2;
  for (double scale = start; scale > 0.9999999999999998; scale *= 0.8333333333333334) {
    // Ends the walk after at most two scales: from 2.0736 it takes 2.0736 and 1.728, then 1.44
    // fails against 1.728 - 0.1 = 1.628.
    if (scale < 1.0 || !(start * 0.8333333333333334 - 0.1 < scale)) break;
    // Ten pixels of border on each side. At scale 1 this outgrows the search image itself: 160 +
    // 20 = 180.
    room.width = std::max(room.width, static_cast<int32_t>(search_width / scale) + 20);
    room.height = std::max(room.height, static_cast<int32_t>(search_height / scale) + 20);
  }
  return room;
}

// Bytes to reserve for one single-channel image and its header; 0 x 0 reserves room for a header
// alone, as inputHeader and the shared images need.
int64_t image_bytes(int32_t width, int32_t height, uint32_t depth) {
  return kImageHeaderSize + kAllocationSlack + int64_t{height} * image_width_step(width, depth, 1);
}

struct ArenaPlan {
  Geometry g;
  Room room;
  int32_t position_cap;
  int64_t arena_bytes;
};

// Adds up what carve_images takes from the arena. The arena is created with this size, so a buffer
// added there needs its bytes added here, or the carving can run out of room.
ArenaPlan arena_plan_of(const Geometry& g, int32_t max_faces) {
  ArenaPlan l{g, scale_room(g.search_width, g.search_height), 0, 0};
  const int32_t s = g.search_width;
  const int32_t t = g.search_height;
  // Each side is clamped before multiplying, since two negative counts would give a positive
  // product. A 160 x 120 search image gives 69 * 49 = 3381 positions, and a side under 23 gives 0.
  l.position_cap = std::max((s - 21) >> 1, 0) * std::max((t - 21) >> 1, 0);
  const int32_t hs = s / 2;
  const int32_t ht = t / 2;
  int64_t bytes = 0;
  bytes += 4 * image_bytes(s, t, kDepth8u);    // colourY, logY, graySearch, skinMap.
  bytes += 5 * image_bytes(hs, ht, kDepth8u);  // colourU, colourV, labelMask, halfU, halfV.
  bytes += image_bytes(0, 0, kDepth8u);        // inputHeader.
  bytes += image_bytes(kCropIntegralWidth, kCropIntegralHeight, kDepth16s);
  bytes += image_bytes(l.room.width + 1, l.room.height + 1, kDepth32s);
  bytes += image_bytes(kIntegralRow, l.room.height + 3, kDepth16s);
  bytes += 4 * image_bytes(0, 0, kDepth8u) + 4 * image_bytes(l.room.width, l.room.height, kDepth8u);
  bytes += 4 * image_bytes(0, 0, kDepth8u) + 4 * image_bytes(kCropSide, kCropSide, kDepth8u);
  bytes += kOrientCount * (int64_t{l.position_cap} * 8 + kAllocationSlack);
  bytes += 2 * kOrientCount * (int64_t{max_faces} * kResultWords * 4 + kAllocationSlack);
  l.arena_bytes = bytes + 256;
  return l;
}

// One header over `count` images of one shared buffer.
[[nodiscard]] bool carve_shared(QfImage* images[4], int32_t width, int32_t height,
                                QfMemManager* arena) {
  const int32_t step = image_width_step(width, kDepth8u, 1);
  // The four images lie end to end in one block, image k starting at k * step * height. The
  // headers point into that block, so both live as long as the arena.
  auto* pixels = static_cast<uint8_t*>(qf_alloc_mem(4 * step * height, arena));
  if (!pixels) return false;
  std::memset(pixels, 0, static_cast<size_t>(4) * step * height);
  for (int32_t k = 0; k < 4; ++k) {
    images[k] = qf_create_image_header(width, height, kDepth8u, 1,
                                       pixels + static_cast<ptrdiff_t>(k) * step * height, arena);
    if (!images[k]) return false;
  }
  return true;
}

// Fills the engine's image pointers from e.memMgr, which must already exist and be sized from the
// same plan. A failure can leave some pointers set; what was carved belongs to the arena and goes
// with it.
[[nodiscard]] bool carve_images(TrackerEngine& e, const ArenaPlan& l, int32_t pitch,
                                int32_t bytes) {
  QfMemManager* arena = e.memMgr.get();
  const int32_t s = l.g.search_width;
  const int32_t t = l.g.search_height;
  auto image = [&](int32_t w, int32_t h, uint32_t depth) {
    return qf_create_image(w, h, depth, 1, arena, true);
  };
  e.colourY = image(s, t, kDepth8u);
  e.colourU = image(s / 2, t / 2, kDepth8u);
  e.colourV = image(s / 2, t / 2, kDepth8u);
  e.logY = image(s, t, kDepth8u);
  // A header without pixels: QMFPQF_FaceFeatureDetect points it at each frame. The bytes per pixel
  // go in as the channel count, and frame_fits reads them back as nChannels to check the pitch.
  e.inputHeader = qf_create_image_header(0, 0, kDepth8u, bytes, nullptr, arena);
  if (e.inputHeader) {
    e.inputHeader->width = e.width;
    e.inputHeader->height = e.height;
    e.inputHeader->widthStep = pitch;
  }
  e.graySearch = image(s, t, kDepth8u);
  e.labelMask = image(s / 2, t / 2, kDepth8u);
  e.halfU = image(s / 2, t / 2, kDepth8u);
  e.halfV = image(s / 2, t / 2, kDepth8u);
  e.skinMap = image(s, t, kDepth8u);
  e.cropIntegral = image(kCropIntegralWidth, kCropIntegralHeight, kDepth16s);
  e.sqIntegral = image(l.room.width + 1, l.room.height + 1, kDepth32s);
  e.sumIntegral = image(kIntegralRow, l.room.height + 3, kDepth16s);
  if (!e.colourY || !e.colourU || !e.colourV || !e.logY || !e.inputHeader || !e.graySearch ||
      !e.labelMask || !e.halfU || !e.halfV || !e.skinMap || !e.cropIntegral || !e.sqIntegral ||
      !e.sumIntegral) {
    return false;
  }
  if (!carve_shared(e.pyramid, l.room.width, l.room.height, arena) ||
      !carve_shared(e.crops, kCropSide, kCropSide, arena)) {
    return false;
  }
  for (int32_t o = 0; o < kOrientCount; ++o) {
    e.positions[o] = static_cast<SparsePosition*>(qf_alloc_mem(l.position_cap * 8, arena));
    e.frameResults[o] = static_cast<int32_t*>(qf_alloc_mem(e.maxFaceNum * kResultWords * 4, arena));
    e.scaleCarries[o] = static_cast<int32_t*>(qf_alloc_mem(e.maxFaceNum * kResultWords * 4, arena));
    // With a position_cap of 0 a null position list is accepted, since no room was asked for.
    if ((l.position_cap > 0 && !e.positions[o]) || !e.frameResults[o] || !e.scaleCarries[o]) {
      return false;
    }
  }
  return true;
}

// The track block: its header, then every per-track array, in one block.
TrackBlock* create_track_block(int32_t slots, MemHandle memory) {
  // The terms stand in the order of the take calls below and have to match them: 30 words plus 2 *
  // kRingHistBins. A take without its term here would run past the end of the block.
  const uint32_t words_per_slot =
      1 + 4 + 1 + 1 + 1 + 4 + 1 + 6 + 4 + 1 + 1 + 1 + 1 + 1 + 2 * kRingHistBins + 1 + 1;
  const uint32_t bytes = static_cast<uint32_t>(sizeof(TrackBlock)) +
                         4u * words_per_slot * static_cast<uint32_t>(slots);
  auto* block = static_cast<uint8_t*>(qf_alloc_zeroed(bytes, memory));
  if (!block) return nullptr;
  auto* tracks = reinterpret_cast<TrackBlock*>(block);
  auto* next = reinterpret_cast<int32_t*>(block + sizeof(TrackBlock));
  // Hands out the next array, `words` words for every slot. With 10 slots smoothedSize takes words
  // 0 to 9, measuredRect starts at word 10 and trackState at word 50.
  auto take = [&](int32_t words) {
    int32_t* at = next;
    next += words * slots;
    return at;
  };
  tracks->smoothedSize = take(1);
  tracks->measuredRect = reinterpret_cast<Rect*>(take(4));
  tracks->trackState = take(1);
  tracks->sizeTrend = take(1);
  tracks->trackAge = take(1);
  int32_t* centre = take(4);
  tracks->centreX = centre;
  tracks->centreXTrend = centre + slots;
  tracks->centreY = centre + 2 * slots;
  tracks->centreYTrend = centre + 3 * slots;
  tracks->trackPose = take(1);
  tracks->history = reinterpret_cast<int32_t(*)[6]>(take(6));
  tracks->outputRect = reinterpret_cast<Rect*>(take(4));
  tracks->colourHold = take(1);
  tracks->outputOn = take(1);
  tracks->histSlot = take(1);
  tracks->slotUsed = take(1);
  tracks->trackDark = take(1);
  tracks->trackHist = reinterpret_cast<int32_t(*)[2][kRingHistBins]>(take(2 * kRingHistBins));
  tracks->trackLogLevel = take(1);
  tracks->trackScore = take(1);
  // These are Q10 fractions: 870 / 1024 is about 0.85 and 409 / 1024 about 0.4.
  tracks->centreGainQ10 = 870;
  tracks->trendGainQ10 = 409;
  return tracks;
}

// What a creation hands out: the engine with all it holds, the track block and the handle block.
using EngineHeld = QfObject<TrackerEngine>;
using TrackBlockHeld = QfAllocation<TrackBlock>;
using HandleHeld = QfAllocation<FaceTracker>;

// Loads the five cascades; false when one does not load.
[[nodiscard]] bool load_cascades(MemHandle memory, TrackerEngine& e) {
  SparseHeld* c = e.cascades;
  auto load = [&](int32_t pose, const SparseHeld* parent) {
    return hold<SparseHeld>(memory,
                            fpqf_LoadLUTHidSparseCascade(memory, parent ? parent->get() : nullptr,
                                                         sparse_table(pose), kCascadeScales));
  };
  SparseHeld& yaw = c[cascade_index(kPoseYaw)];
  SparseHeld& roll = c[cascade_index(kPoseRoll)];
  c[cascade_index(kPoseFrontal)] = load(kPoseFrontal, nullptr);
  yaw = load(kPoseYaw, nullptr);
  // A mirrored cascade is loaded with its unmirrored one as parent, so that one has to come first.
  // If the parent failed, the mirror stays empty and the check at the end reports it.
  if (yaw) c[cascade_index(kPoseYawMirror)] = load(kPoseYawMirror, &yaw);
  roll = load(kPoseRoll, nullptr);
  if (roll) c[cascade_index(kPoseRollMirror)] = load(kPoseRollMirror, &roll);
  return std::all_of(c, c + kPoseCount, [](const SparseHeld& cascade) { return bool(cascade); });
}

// Hands the engine's images to the cascades, so carve_images has to have run. It is meant to run
// once per engine: a second run would lower stage_count again.
void bind_cascades(TrackerEngine& e) {
  for (int32_t pose : {kPoseFrontal, kPoseYaw, kPoseYawMirror, kPoseRoll, kPoseRollMirror}) {
    const int32_t k = cascade_index(pose);
    fpqf_InitialSparseCascade(e.cascades[k].get(), e.cropIntegral, e.sqIntegral, e.sumIntegral,
                              e.pyramid, e.crops);
    qfSetImagesForSparseClassifierCascade(e.cascades[k].get(), 0, 1.0);
  }
  // A table shorter than the stages dropped keeps one stage.
  auto lower = [](const SparseHeld& cascade, int32_t by) {
    cascade->stage_count = std::max(cascade->stage_count - by, 1);
  };
  lower(e.cascades[cascade_index(kPoseFrontal)], kFrontalStagesDropped);
  lower(e.cascades[cascade_index(kPoseRoll)], kRollStagesDropped);
  lower(e.cascades[cascade_index(kPoseRollMirror)], kRollStagesDropped);
}

void set_defaults(TrackerEngine& e, const Geometry& g, int32_t position_cap) {
  e.scale = g.scale;
  set_search_geometry(e, g.steps);
  e.monoMode = e.format == kFormatUyvyMono;
  e.outNumber = e.maxFaceNum;
  // With tracks present this gives one full search and then two local ones: frameCounter runs 0,
  // 1, 2, and at 3 it is over the limit and goes back to 0.
  e.trackingFrameNumber = 2;
  e.trackingOn = 1;
  e.fullSearch = 1;
  e.bufferUpdated = 1;
  // High enough to keep the tracker out of dark mode until a full search of the whole frame sets
  // the mean anew.
  e.meanLuma = 255;
  // One step before the start of the cycle: without an override, the first schedule_full_search
  // moves on to the whole frame. The quadrants below likewise start at -1, so that the first
  // advance gives 0.
  e.nextFullMode = kPrepQuadrant;
  e.detectQuadrant = e.trackQuadrant = -1;
  e.quadCycle = 1;
  e.processRect1 = e.processRect2 = {0, 0, e.width - 1, e.height - 1};
  e.trackingLevel = 2;
  e.bordered = 1;
  const int32_t s = g.search_width;
  const int32_t t = g.search_height;
  // A centre region laid out for 160 x 120 and scaled with rounding; at that size it is 32, 35,
  // 127, 85.
  e.centreRect[0] = (32 * s + 80) / 160;
  e.centreRect[1] = (35 * t + 60) / 120;
  e.centreRect[2] = (127 * s + 80) / 160;
  e.centreRect[3] = (85 * t + 60) / 120;
  e.positionCap = position_cap;
  e.orientIndex = orient_index_of(e.orientPriority);
}

}  // namespace

int32_t bytes_per_pixel(uint32_t format) {
  const LayoutInfo info = describe(layout_of_tracker(format).layout);
  // The frame header of a planar or semi-planar frame has always counted two bytes a pixel.
  return info.plane_count > 1 ? 2 : info.pixel_bytes;
}

// Two-plane formats count as planar here; two_chroma_planes tells the three-plane ones apart.
bool planar_format(uint32_t format) {
  return describe(layout_of_tracker(format).layout).plane_count > 1;
}

bool two_chroma_planes(uint32_t format) {
  return describe(layout_of_tracker(format).layout).plane_count == 3;
}

// Gives a copy that set_search_geometry can put back. The values are listed by position, so their
// order has to follow the fields of SearchGeometry.
SearchGeometry search_geometry(const TrackerEngine& e) {
  return {e.zoomQ10,      e.unzoomQ10,   e.fineZoomQ10, e.fineUnzoomQ10, e.midZoomQ10,
          e.midUnzoomQ10, e.fineOriginX, e.fineOriginY, e.midOriginX,    e.midOriginY};
}

void set_search_geometry(TrackerEngine& e, const SearchGeometry& g) {
  e.zoomQ10 = g.zoom_q10;
  e.unzoomQ10 = g.unzoom_q10;
  e.fineZoomQ10 = g.fine_zoom_q10;
  e.fineUnzoomQ10 = g.fine_unzoom_q10;
  e.midZoomQ10 = g.mid_zoom_q10;
  e.midUnzoomQ10 = g.mid_unzoom_q10;
  e.fineOriginX = g.fine_x;
  e.fineOriginY = g.fine_y;
  e.midOriginX = g.mid_x;
  e.midOriginY = g.mid_y;
  // Derived from the Q10 values just stored, so a change of geometry has to come through this
  // function to keep the two sets in step. A zoomQ10 of 4096 gives a zoomR of 741376.
  e.fineZoomR = e.fineZoomQ10 * kRFactor;
  e.midZoomR = e.midZoomQ10 * kRFactor;
  e.zoomR = e.zoomQ10 * kRFactor;
  e.fineUnzoomR = e.fineUnzoomQ10 * kRFactor;
  e.midUnzoomR = e.midUnzoomQ10 * kRFactor;
  e.unzoomR = e.unzoomQ10 * kRFactor;
}

int32_t orient_index_of(int32_t priority) {
  return priority == kPriority90 || priority == kPriority270 ? single_orientation(priority)
                                                             : kOrientUpright;
}

int32_t table_stage_count(int32_t pose) { return load<int32_t>(sparse_table(pose) + 4); }

extern "C" {

// Builds the parts in holders that free them on an early return, and hands them over once nothing
// more can fail; *tracker is written on success only. The handle's first member is borrowed from
// the engine's cascades, which own it.
int32_t QMFPQF_InitialFaceEngine(MemHandle memory, const TrackerImageInfo* info,
                                 TrackerResult* result, FaceTracker** tracker,
                                 int32_t orient_priority, int32_t scale, int32_t max_faces) {
  if (!info || !result || !tracker || max_faces < 1) return kResultInvalidParam;
  const int32_t bytes = bytes_per_pixel(info->format);
  if (bytes == 0 || info->width <= 0 || info->height <= 0 || scale > kLargestScale) {
    return kResultInvalidParam;
  }
  EngineHeld engine = qf_object<TrackerEngine>(memory);
  if (!engine) return kResultOutOfMemory;
  // The caller's record gets its arrays with the tracker; a creation that fails leaves them null.
  result->count = 0;
  result->rects = nullptr;
  result->confidence = nullptr;
  auto rects = qf_array<Rect>(memory, max_faces);
  auto confidence = qf_array<int32_t>(memory, max_faces);
  auto tracks = hold<TrackBlockHeld>(memory, create_track_block(max_faces, memory));
  if (!rects || !confidence || !tracks) return kResultOutOfMemory;

  TrackerEngine& e = *engine;
  e.format = info->format;
  e.width = info->width;
  e.height = info->height;
  e.maxFaceNum = max_faces;
  // An unknown priority falls back to kPriorityNoHalfTurn and does not fail the call.
  e.orientPriority =
      orient_priority >= kPriorityNoHalfTurn && orient_priority <= kTrackerPriorityHint
          ? orient_priority
          : kPriorityNoHalfTurn;
  // The engine keeps the caller's pointer, not a copy of the record.
  e.faceRes = result;
  const Geometry g = geometry_of(info->width, info->height, scale);
  const ArenaPlan l = arena_plan_of(g, max_faces);
  if (!load_cascades(memory, e)) return kResultFailed;
  // Tested before the cast below, so the size is known to fit an int32_t.
  if (l.arena_bytes > (int64_t{1} << 30)) return kResultOutOfMemory;
  e.memMgr = qf_arena(static_cast<int32_t>(l.arena_bytes), memory);
  if (!e.memMgr || !carve_images(e, l, info->pitch, bytes)) return kResultOutOfMemory;
  set_defaults(e, g, l.position_cap);
  bind_cascades(e);

  // The last step that can fail; after it, ownership moves out of the holders.
  HandleHeld handle = qf_array<FaceTracker>(memory, 1);
  if (!handle) return kResultOutOfMemory;
  *handle = {e.cascades[cascade_index(kPoseFrontal)].get(), engine.release(), tracks.release()};
  result->rects = rects.release();
  result->confidence = confidence.release();
  *tracker = handle.release();
  // A frame without faces leaves the code as it was: it starts as a valid one.
  result->orientCode = e.orientIndex;
  return kOk;
}

// Null arguments are skipped, and the caller's pointers are set to null before the memory behind
// them is freed, so none is left dangling.
int32_t QMFPQF_UninitialFaceEngine(MemHandle memory, FaceTracker** tracker, TrackerResult* result) {
  if (tracker && *tracker) {
    // Given back in turn: the engine with all it holds, the track block, the handle block.
    const auto handle = hold<HandleHeld>(memory, std::exchange(*tracker, nullptr));
    // Destructors run in reverse order of declaration, so the order of these three lines sets the
    // order of release. The handle is still read here and therefore has to go last.
    const auto tracks = hold<TrackBlockHeld>(memory, handle->trackBlock);
    const auto engine = hold<EngineHeld>(memory, handle->engine);
  }
  if (result) {
    const auto rects = hold<QfAllocation<Rect>>(memory, std::exchange(result->rects, nullptr));
    const auto confidence =
        hold<QfAllocation<int32_t>>(memory, std::exchange(result->confidence, nullptr));
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
