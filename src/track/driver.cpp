// The per-frame driver: whether the frame gets a full search or only a local search around the
// tracks, which search image it is prepared in (whole frame, mid-scale region, fine crop or a
// quadrant), and the frame step: log or dark-mode stretch, the search, smoothing, colour upkeep
// and the dark-mode decision.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/resize/zoom.h"
#include "track/colour/colour_model.h"
#include "track/prep/builders.h"
#include "track/prep/search_set.h"
#include "track/steps.h"

namespace quarnel {
namespace {

using Builder = void (*)(TrackerEngine*, TrackBlock*);

// prepMode is the index into modes, so the order of the entries has to match the kPrep values.
struct FormatBuilders {
  uint32_t format;
  Builder modes[4];  // Whole frame, mid-scale, fine crop, quadrant crop.
};

// kFormatYv12 has no entry because QMFPQF_FaceFeatureDetect changes it to kFormatI420 before the
// lookup.
constexpr FormatBuilders kBuilders[] = {
    {kFormatRgb565,
     {ZoomAndToGray_RGB565, ZoomMideScaleImage_R5G6B5, CropFineSearchingRegion_R5G6B5,
      CropFineSearchingRegionEx_R5G6B5}},
    {kFormatBgr565,
     {ZoomAndToGray_BGR565, ZoomMideScaleImage_B5G6R5, CropFineSearchingRegion_B5G6R5,
      CropFineSearchingRegionEx_B5G6R5}},
    {kFormatBgr,
     {ZoomAndToGray_B8G8R8, ZoomMideScaleImiage_B8G8R8, CropFineSearchingRegion_B8G8R8,
      CropFineSearchingRegionEx_B8G8R8}},
    {kFormatRgb,
     {ZoomAndToGray_R8G8B8, ZoomMideScaleImiage_R8G8B8, CropFineSearchingRegion_R8G8B8,
      CropFineSearchingRegionEx_R8G8B8}},
    {kFormatBgra,
     {ZoomAndToGray_B8G8R8A8, ZoomMideScaleImiage_B8G8R8A8, CropFineSearchingRegion_B8G8R8A8,
      CropFineSearchingRegionEx_B8G8R8A8}},
    {kFormatYuyv,
     {ZoomAndToGray_YUV422, ZoomMideScaleImiage_YUV422, CropFineSearchingRegion_YUV422,
      CropFineSearchingRegionEx_YUV422}},
    {kFormatUyvy,
     {ZoomAndToGray_UYV422, ZoomMideScaleImiage_UYV422, CropFineSearchingRegion_UYV422,
      CropFineSearchingRegionEx_UYV422}},
    {kFormatI420,
     {ZoomAndToGrayYUV420, ZoomMideScaleImiageYUV420, CropFineSearchingRegion_YUV420,
      CropFineSearchingSidesRegion}},
    {kFormatI422,
     {ZoomAndToGrayYUV422H, ZoomMideScaleImage_YUV422H, CropFineSearchingRegion_YUV422H,
      CropFineSearchingRegionEx_YUV422H}},
    {kFormatNv12,
     {ZoomAndToGrayLPYIUV420, ZoomMideScaleImage_LPYIUV420, CropFineSearchingRegion_LPYIUV420,
      CropFineSearchingRegionEx_LPYIUV420}},
    {kFormatNv21,
     {ZoomAndToGrayLPYUV420, ZoomMideScaleImage_LPYUV420, CropFineSearchingRegion_LPYUV420,
      CropFineSearchingRegionEx_LPYUV420}},
    {kFormatNv16,
     {ZoomAndToGrayLPYIUV422, ZoomMideScaleImage_LPYIUV422, CropFineSearchingRegion_LPYIUV422,
      CropFineSearchingRegionEx_LPYIUV422}},
    {kFormatUyvyNegative,
     {ZoomAndToGray_NEGUYV422, ZoomMideScaleImiage_NEGUYV422, CropFineSearchingRegion_NEGUYV422,
      CropFineSearchingRegionEx_NEGUYV422}},
    {kFormatUyvyMono,
     {ZoomAndToGray_MONOUYV422, ZoomMideScaleImiage_MONOUYV422, CropFineSearchingRegion_MONOUYV422,
      CropFineSearchingRegionEx_MONOUYV422}},
};

const FormatBuilders* builders_of(uint32_t format) {
  for (const FormatBuilders& b : kBuilders) {
    if (b.format == format) return &b;
  }
  return nullptr;
}

// Whether the frame can be read as the tracker was made for.
bool frame_fits(const TrackerEngine& e, const TrackerImage& image) {
  const uint32_t format = e.format == kFormatYv12 ? kFormatI420 : e.format;
  if (image.width != e.width || image.height != e.height || image.format != format) return false;
  if (!planar_format(format)) {
    const int32_t bytes = e.inputHeader->nChannels;
    // For packed formats pitch1OrData is read as the pixel pointer, for planar ones as the chroma
    // pitch. The 64-bit product keeps a very wide row from overflowing.
    return image.pitch1OrData.data != nullptr && image.pitch0 >= int64_t{image.width} * bytes;
  }
  if (!image.plane0 || !image.plane1 || image.pitch0 < image.width ||
      image.pitch1OrData.pitch1 <
          (two_chroma_planes(format) ? (image.width + 1) / 2 : image.width)) {
    return false;
  }
  return !two_chroma_planes(format) || image.plane2 != nullptr;
}

// The colour planes at the search zoom, for the modes that search elsewhere than the whole frame.
void zoom_search_colour(TrackerEngine& e) {
  const QfImage& y = *e.colourY;
  const int32_t width = fitting_extent(0, e.zoomQ10, y.width, e.width);
  const int32_t height = fitting_extent(0, e.zoomQ10, y.height, e.height);
  if (width <= 0 || height <= 0) return;
  const QfImage& frame = *e.inputHeader;
  TrackerImage pixels{};
  if (!planar_format(e.format)) {
    pixels.pitch0 = frame.widthStep;
    pixels.pitch1OrData.data = frame.imageData;
  }
  // For planar formats imageData holds the address of the caller's TrackerImage and not of pixels,
  // so it is cast back here.
  const TrackerImage& source =
      planar_format(e.format) ? *reinterpret_cast<const TrackerImage*>(frame.imageData) : pixels;
  const ColourTarget to{y.imageData, e.colourU->imageData, e.colourV->imageData, y.widthStep,
                        e.colourU->widthStep};
  // The tracker was made only for formats with zoomers.
  static_cast<void>(zoom_colour_planes(to, source, e.format, e.zoomQ10, width, height));
}

constexpr int32_t kQuadrantBits = 8 | 16 | 32 | 64;
constexpr int32_t kDarkMeanLuma = 16;  // At most this mean gray a quadrant search enters dark mode.
constexpr uint8_t kBoxLuma = 255;      // The drawn result boxes: white edges, neutral chroma.
constexpr uint8_t kNeutralChroma = 128;

// One bit per live track: which search image it needs.
int32_t frame_word(const TrackerEngine& e, const TrackBlock& t) {
  const int32_t longer = std::max(e.width, e.height);
  // The frame's longer side relative to 320, in Q10, so the limits 55, 39 and 29 are track widths
  // in a 320-pixel frame. At 640 pixels q is 2048 and they become 110, 78 and 58.
  const int32_t q = (longer * 1024) / 320;
  const int32_t s = e.graySearch->width;
  const int32_t h = e.graySearch->height;
  // Both regions are in frame pixels, like the tracks: in a 640 x 480 frame searched at 160 x 120,
  // mid spans 80 to 560 across and fine 160 to 480.
  const Rect mid{e.midOriginX, e.midOriginY, e.midOriginX + zoom_q10(s, e.midZoomQ10),
                 e.midOriginY + zoom_q10(h, e.midZoomQ10)};
  const Rect fine{e.fineOriginX, e.fineOriginY, e.fineOriginX + zoom_q10(s, e.fineZoomQ10),
                  e.fineOriginY + zoom_q10(h, e.fineZoomQ10)};
  auto within = [](const Rect& r, int32_t x, int32_t y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
  };
  auto strictly = [](const Rect& r, int32_t x, int32_t y) {
    return x > r.left && x < r.right && y > r.top && y < r.bottom;
  };
  int32_t word = 0;
  for (int32_t i = 0; i < t.trackCount; ++i) {
    const Rect& r = t.measuredRect[i];
    const int32_t w = r.right + 1 - r.left;
    const int32_t cx = (r.left + r.right + 1) >> 1;
    const int32_t cy = (r.top + r.bottom + 1) >> 1;
    // Wide tracks need the coarser images. In a 640-pixel frame at a fine scale, a track 120 wide
    // sets bit 1, one 90 wide centred inside mid sets 2, and one 50 wide centred inside fine sets
    // 4. A narrow track outside these regions asks for its quadrant.
    if (e.scale < kFineScaleFirst || e.scale > kLargestScale || w > ((55 * q) >> 10) ||
        (w > ((39 * q) >> 10) && !within(mid, cx, cy))) {
      word |= 1;
    } else if (w > ((29 * q) >> 10) && strictly(mid, cx, cy)) {
      word |= 2;
    } else if (strictly(fine, cx, cy)) {
      word |= 4;
    } else {
      const bool left = cx < (e.width >> 1);
      const bool upper = cy < (e.height >> 1);
      // The bits are 8 << quadrant, with 0 upper left, 1 lower left, 2 upper right and 3 lower
      // right, the numbering that detection_frame and choose_prep_mode rely on.
      word |= left ? (upper ? 8 : 16) : (upper ? 32 : 64);
    }
  }
  return word;
}

int32_t wrap_quadrant(int32_t q) { return q + 1 > 3 ? 0 : q + 1; }

void advance_detect_quadrant(TrackerEngine& e) {
  e.detectQuadrant = wrap_quadrant(e.detectQuadrant);
}

// Moves nextFullMode one step along its cycle. Above scale 10 and without an override, the cycle
// is whole frame, mid-scale, fine crop, with a quadrant as the fourth step at kLargestScale.
void schedule_full_search(TrackerEngine& e) {
  if (e.scale < kFineScaleFirst || e.scale > kLargestScale) {
    e.nextFullMode = kPrepFullFrame;
    return;
  }
  // Up to scale 10: the whole frame and the fine crop in turn.
  if (e.scale <= 10) {
    e.nextFullMode = e.nextFullMode < kPrepFineCrop ? kPrepFineCrop : kPrepFullFrame;
    return;
  }
  if (!e.overrideOn) {
    switch (e.nextFullMode) {
      case kPrepFullFrame:
        e.nextFullMode = kPrepMidScale;
        break;
      case kPrepMidScale:
        e.nextFullMode = kPrepFineCrop;
        break;
      case kPrepFineCrop:
        e.nextFullMode = e.scale < kLargestScale ? kPrepFullFrame : kPrepQuadrant;
        break;
      default:
        e.nextFullMode = kPrepFullFrame;
    }
    if (e.nextFullMode == kPrepQuadrant) {
      advance_detect_quadrant(e);
      // Shifts the quadrant order by one after every four quadrant searches. With quadRun starting
      // at 0, the quadrants come as 0, 1, 2, 3, then 1, 2, 3, 0, then 2, 3, 0, 1.
      e.quadRun += 1;
      if (e.quadRun > 4) {
        const int32_t old = e.quadCycle;
        e.quadCycle = wrap_quadrant(e.quadCycle);
        e.detectQuadrant = old;
        e.quadRun = 1;
      }
    }
    return;
  }
  // With overrideFrames starting at 0, this gives four quadrant searches and then ends the
  // override with a whole frame.
  if (e.overrideMode == 2 || e.overrideMode == 3) {
    advance_detect_quadrant(e);
    e.nextFullMode = kPrepQuadrant;
    if (++e.overrideFrames > 4) {
      e.overrideFrames = e.overrideOn = 0;
      e.nextFullMode = kPrepFullFrame;
    }
  } else if (e.overrideMode == 0 || e.overrideMode == 1) {
    // Alternates the whole frame and the mid-scale region for two searches; the third ends the
    // override with the fine crop.
    e.nextFullMode = e.nextFullMode == kPrepFullFrame ? kPrepMidScale : kPrepFullFrame;
    if (++e.overrideFrames > 2) {
      e.overrideOn = e.overrideFrames = 0;
      e.nextFullMode = kPrepFineCrop;
    }
  } else {
    e.overrideOn = 0;
  }
}

// needRun[k] tells how long image k has been waiting while some track needs it, and is -1 when
// none does. The four quadrants share entry 3.
void update_need_run(TrackerEngine& e, int32_t word) {
  for (int32_t k = 0; k < 4; ++k) {
    const bool needed = k < 3 ? (word >> k & 1) != 0 : (word & kQuadrantBits) != 0;
    e.needRun[k] = needed ? e.needRun[k] + 1 : -1;
  }
}

void choose_prep_mode(TrackerEngine& e, const TrackBlock& t, int32_t word) {
  const int32_t longer = std::max(e.width, e.height);
  if (e.fullSearch) {
    e.needRun[e.nextFullMode & 3] = 0;
    e.prepMode = e.nextFullMode;
    // A quadrant of a frame too small for it would be wider than the frame itself.
    if ((e.prepMode == kPrepMidScale || e.prepMode == kPrepQuadrant) &&
        longer < kPrepMinSide[e.prepMode]) {
      // nextFullMode keeps its value, so the schedule goes on as if the planned image had been
      // searched.
      e.prepMode = kPrepFullFrame;
    }
    if (e.prepMode != kPrepFullFrame) return;
    // poseCycle3 runs 0, 1, 2 and poseCycle4 runs 1, 2, 3, 4. Here both move only when a full
    // search prepares the whole frame.
    e.poseCycle3 = e.poseCycle3 + 1 > 2 ? 0 : e.poseCycle3 + 1;
    e.poseCycle4 = e.poseCycle4 + 1 > 4 ? 1 : e.poseCycle4 + 1;
    if (t.trackCount > 0) {
      e.logLevel = 0;
    } else if (!e.logApplied && !e.darkMode) {
      // Without tracks or dark mode, one whole-frame search in six gets kLogStretch, the third
      // after it gets kLogTone, and the others get no level. The level then holds for the
      // mid-scale, fine and quadrant searches up to the next whole frame, unless dark mode clears
      // it.
      e.logCycle += 1;
      if (e.logCycle == 6) e.logCycle = 0;
      e.logLevel = e.logCycle == 0 ? kLogStretch : (e.logCycle == 3 ? kLogTone : 0);
    }
    return;
  }
  int32_t mode = 0;
  // Picks the image that has waited longest; on a tie the lower index wins. From -1, 3, 1, -1
  // image 1 is taken and set to 0. If both are still needed on the next frame, the counts are 1
  // and 2, and image 2 has its turn.
  for (int32_t k = 1; k < 4; ++k) {
    if (e.needRun[k] != -1 && e.needRun[k] > e.needRun[mode]) mode = k;
  }
  if (e.needRun[mode] == -1) mode = 0;
  e.needRun[mode] = 0;
  if (longer < kPrepMinSide[mode]) {
    mode = kPrepFullFrame;
    e.needRun[0] = 0;
  }
  e.prepMode = mode;
  if (mode == kPrepQuadrant) {
    // Goes round from the last quadrant to the next one that holds a track. With word 8 | 64 and
    // trackQuadrant 0 it passes 1 and 2 and stops at 3.
    for (int32_t step = 0; step < 4; ++step) {
      e.trackQuadrant = wrap_quadrant(e.trackQuadrant);
      if (word & (8 << e.trackQuadrant)) break;
    }
  }
}

// The dark-mode stretch of the whole-frame search image; its mean gray before the stretch.
int32_t dark_stretch(TrackerEngine& e) {
  const QfImage& gray = *e.graySearch;
  int64_t sum = 0;
  for (int32_t y = 0; y < gray.height; ++y) {
    const uint8_t* row = gray.imageData + static_cast<ptrdiff_t>(y) * gray.widthStep;
    for (int32_t x = 0; x < gray.width; ++x) sum += row[x];
  }
  const int64_t pixels = int64_t{gray.width} * gray.height;
  // The sum has to be taken before this call, which overwrites the image. cropIntegral lends its
  // pixels as working space.
  LogTransform(e.graySearch, e.graySearch, reinterpret_cast<int32_t*>(e.cropIntegral->imageData),
               kLogStretch);
  return pixels > 0 ? static_cast<int32_t>(sum / pixels) : 0;
}

int32_t frame_step(MemHandle memory, FaceTracker& tracker, TrackerResult* result,
                   TrackerEarlyResultCallback early_result, void* early_result_user,
                   TrackerAbortCallback abort, void* abort_user) {
  TrackerEngine& e = *tracker.engine;
  TrackBlock& t = *tracker.trackBlock;
  if (!tracker.frontalCascade) return kResultOutOfMemory;
  // Kept until the end and not returned at once, so that HistogramMaintenance and the dark-mode
  // decision also run after a failed search.
  int32_t failure = kOk;
  QfMemStorage* storage = qf_create_storage(kTrackerAllocator, 0, memory);
  if (!storage) failure = kResultOutOfMemory;
  if (storage) {
    // The pixels of the square-sum integral are borrowed as working space, so the transforms run
    // before the search, whose cascades are bound to that image.
    int32_t* scratch = reinterpret_cast<int32_t*>(e.sqIntegral->imageData);
    if (e.prepMode == kPrepFullFrame && e.fullSearch) e.meanLuma = -1;
    if (!e.darkMode) {
      e.logApplied = 0;
      // Outside dark mode only full searches are stretched; local ones see the image as it was
      // built.
      if (e.fullSearch && !e.stillMode && e.logLevel != 0) {
        LogTransform(e.graySearch, e.graySearch, scratch, e.logLevel);
      }
    } else {
      if (e.fullSearch && e.prepMode == kPrepFullFrame) {
        e.meanLuma = dark_stretch(e);
      } else {
        LogTransform(e.graySearch, e.graySearch, scratch, e.logLevel);
        if (e.prepMode != kPrepFullFrame) LogTransform(e.colourY, e.colourY, scratch, e.logLevel);
      }
      e.logApplied = 1;
    }
    int32_t searched = kOk;
    if (e.fullSearch) {
      auto search = e.prepMode == kPrepFullFrame ? fpqf_qfSparseDetectObjects_TwoScale
                                                 : fpqf_qfSparseDetectObjects_FineScale;
      searched = search(memory, &t, &e, tracker.frontalCascade, result, storage, early_result,
                        early_result_user, abort, abort_user);
    } else {
      searched = fpqf_LocalSparseFaceDetect(memory, &t, &e, tracker.frontalCascade, result, storage,
                                            nullptr, nullptr, nullptr, nullptr);
    }
    // Tests nextFullMode and not prepMode, so a planned image that was replaced by the whole frame
    // for its size does not move the phase. halfToggle flips on every third step.
    if (e.fullSearch && e.nextFullMode == kPrepFullFrame) {
      e.phase = e.phase + 1 > 2 ? 0 : e.phase + 1;
      if (e.phase == 0) e.halfToggle = e.halfToggle == 0 ? 1 : 0;
    }
    // Codes above 0 skip the smoothing. Apart from kResultOutOfMemory they do not reach the
    // caller, who then gets what HistogramMaintenance returns.
    if (searched <= 0) {
      fpqf_PostProcessDarkMode(&t, &e);
      fpqf_qfExpSmooth(result, &t, &e);
    } else if (searched == kResultOutOfMemory) {
      failure = kResultOutOfMemory;
    }
    qf_release_storage(kTrackerAllocator, &storage, memory);
  }
  const int32_t kept = HistogramMaintenance(&e, &t);
  // Dark mode changes on full quadrant searches only, by the meanLuma held at that point: 16 turns
  // it on, 17 turns it off.
  if (e.fullSearch && e.prepMode == kPrepQuadrant && !e.stillMode) {
    if (e.meanLuma <= kDarkMeanLuma) {
      e.darkMode = 1;
      e.logLevel = 0;
    } else {
      e.darkMode = 0;
    }
  }
  if (failure != kOk) {
    result->count = 0;
    return failure;
  }
  return kept;
}

// Draws the reported squares into an NV12 frame: white luma edges, neutral chroma.
void draw_results(const TrackerEngine& e, const TrackerImage& image, const TrackerResult& result) {
  auto luma = [&](int32_t x, int32_t y) -> uint8_t* {
    return image.plane0 + static_cast<ptrdiff_t>(y) * image.pitch0 + x;
  };
  auto chroma = [&](int32_t x, int32_t y) -> uint8_t* {
    return image.plane1 + static_cast<ptrdiff_t>(y) * image.pitch1OrData.pitch1 + x;
  };
  const int32_t chroma_bytes = (e.width + 1) & ~1;
  for (int32_t f = 0; f < result.count; ++f) {
    const Rect& r = result.rects[f];
    // Even coordinates put the left edge on the first byte of a chroma pair: 11 becomes 10. Only
    // the clamp to the last column or row can make right or bottom odd, as with 639 in a frame 640
    // wide.
    const int32_t left = std::max(r.left & ~1, 0);
    const int32_t top = std::max(r.top & ~1, 0);
    const int32_t right = std::min(r.right & ~1, e.width - 1);
    const int32_t bottom = std::min(r.bottom & ~1, e.height - 1);
    if (left > right || top > bottom) continue;
    const int32_t luma_run = right + 1 - left;
    std::memset(luma(left, top), kBoxLuma, static_cast<size_t>(luma_run));
    std::memset(luma(left, bottom), kBoxLuma, static_cast<size_t>(luma_run));
    for (int32_t y = top; y < bottom; ++y) *luma(left, y) = *luma(right, y) = kBoxLuma;
    const int32_t chroma_end = std::min(right, chroma_bytes - 1);
    const int32_t chroma_run = chroma_end + 1 - left;
    std::memset(chroma(left, top / 2), kNeutralChroma, static_cast<size_t>(chroma_run));
    std::memset(chroma(left, bottom / 2), kNeutralChroma, static_cast<size_t>(chroma_run));
    for (int32_t y = top; y < bottom; y += 2) {
      for (int32_t x : {left, right}) {
        // At x = 639 in a frame 640 wide, one byte is left in the chroma row, so pair is 1 and the
        // write stays inside it.
        const int32_t pair = std::min(2, chroma_bytes - x);
        if (pair > 0) std::memset(chroma(x, y / 2), kNeutralChroma, static_cast<size_t>(pair));
      }
    }
  }
}

}  // namespace

extern "C" {

// Takes one frame through its steps: check it, settle the kind of search, prepare the search
// image, then run frame_step. A frame that does not fit is refused before any state changes, so
// the tracks carry on with the next one that does.
int32_t QMFPQF_FaceFeatureDetect(MemHandle memory, FaceTracker* tracker, const TrackerImage* image,
                                 TrackerResult* result, int32_t orient_hint,
                                 TrackerEarlyResultCallback early_result, void* early_result_user,
                                 TrackerAbortCallback abort, void* abort_user) {
  if (!tracker || !tracker->engine || !tracker->trackBlock || !image || !result) {
    return kResultInvalidParam;
  }
  TrackerEngine& e = *tracker->engine;
  TrackBlock& t = *tracker->trackBlock;
  if (!frame_fits(e, *image)) return kResultInvalidParam;
  // A trackingFrameNumber of 0 means no tracking between frames: each frame starts without the
  // tracks of the last.
  if (e.trackingFrameNumber == 0 && t.trackCount > 0) {
    drop_all_tracks(t, e.maxFaceNum);
    e.frameCounter = 0;
    if (const int32_t o = fallback_orientation(e.orientPriority)) e.orientIndex = o;
  }
  if (!e.trackingOn && !e.stillMode) {
    result->count = 0;
    return kTrackerOff;
  }
  if (e.orientPriority == kTrackerPriorityHint) {
    // A hint outside 1 to 4 is taken as 1.
    e.orientIndex = orient_hint >= 1 && orient_hint <= 4 ? orient_hint : 1;
  }
  if (e.format == kFormatYv12) e.format = kFormatI420;
  if (planar_format(e.format)) {
    // The header now points at the caller's own record, which is good for this call alone; the
    // next frame sets it again.
    e.inputHeader->imageData = reinterpret_cast<uint8_t*>(const_cast<TrackerImage*>(image));
  } else {
    e.inputHeader->imageData = image->pitch1OrData.data;
    e.inputHeader->widthStep = image->pitch0;
  }
  e.detectFlag = early_result ? 1 : 0;
  // A running override also resets the counter, so each of its frames gets a full search.
  if (e.frameCounter > e.trackingFrameNumber || e.overrideOn) e.frameCounter = 0;
  e.cancelled = 0;
  e.fullSearch = e.frameCounter == 0 || t.trackCount == 0 ? 1 : 0;
  const int32_t word = frame_word(e, t);
  e.logYValid = 0;
  if (e.stillMode) {
    e.poseCycle3 = 0;
    e.poseCycle4 = 1;
    e.assocFlag = 1;
  } else {
    if (t.trackCount == 0) e.assocFlag = 0;
    // The order matters: the schedule sets the nextFullMode that choose_prep_mode reads, and the
    // waiting counts grow before it picks an image and sets its count to 0.
    if (e.fullSearch) schedule_full_search(e);
    update_need_run(e, word);
    choose_prep_mode(e, t, word);
  }
  std::fill_n(e.poseGroupOn, 4, 1);

  const FormatBuilders* builders = builders_of(e.format);
  e.bufferUpdated = 0;
  if (builders) {
    if (!(e.prepMode == kPrepFullFrame && e.logLevel == 0) && !e.stillMode) zoom_search_colour(e);
    builders->modes[e.prepMode & 3](&e, &t);
  }
  e.bufferUpdated = 1;

  TrackerEarlyResultCallback early = e.fullSearch ? early_result : nullptr;
  const int32_t status =
      frame_step(memory, *tracker, result, early, e.fullSearch ? early_result_user : nullptr,
                 e.fullSearch ? abort : nullptr, e.fullSearch ? abort_user : nullptr);
  // Without tracks the counter stays at 0, so the next frame is searched in full as well.
  e.frameCounter = t.trackCount != 0 ? e.frameCounter + 1 : 0;
  // Comes after the search, so the boxes drawn into the caller's frame do not end up in this
  // frame's search image.
  if (e.writeFaceRes && e.format == kFormatNv12) draw_results(e, *image, *result);
  return status;
}

}  // extern "C"
}  // namespace quarnel
