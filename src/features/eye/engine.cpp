// The eye-centre engine: two mirrored 68 x 68 searches per face with the open-eye cascade, and a
// dark-band fallback when either misses.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "base/image/formats.h"
#include "features/eye/lut_cascade.h"
#include "quarnel/features.h"
#include "quarnel/memory.h"

// Owns the cascade and both arrays, each kEyeMaxFaces long. A location call reuses the arrays and
// may lower the cascade's stage count, so one engine must not serve two calls at the same time.
struct quarnel::EyeEngine {
  MemHandle memory;
  LutCascade* cascade;
  FaceEyes* faces;
  int32_t* flags;
};

namespace quarnel {
namespace {

// The side of the search crop. map_back scales by the same constant, so the two must change
// together.
constexpr int32_t kCrop = 68;
// For a square face the eye band, 4/5 of the width by 9/25 of the height, has the same 20:9 shape
// as 100 x 45, so both axes shrink alike.
constexpr int32_t kBandWidth = 100;
constexpr int32_t kBandHeight = 45;
constexpr int32_t kEyeScales = 3;
constexpr int32_t kEyeStages = 8;
constexpr int32_t kProbeBytes = 0x4AC00;
// Bounds the clustering, whose truncated integer centres are not certain to come to rest.
constexpr int32_t kClusterPasses = 64;

// The formats that the engine's checks take as images.
constexpr uint32_t kEngineFormats[] = {kFormatRgb565, kFormatBgr565, kFormatBgr,  kFormatRgb,
                                       kFormatBgra,   kFormatYuyv,   kFormatUyvy, kFormatUyvyAlt,
                                       kFormatI420,   kFormatGray,   kFormatNv12};

bool accepted_format(uint32_t format) {
  return std::find(std::begin(kEngineFormats), std::end(kEngineFormats), format) !=
         std::end(kEngineFormats);
}

// Whether the crops can read the format: one of the engine's whose first plane is a luma plane,
// one byte a pixel (gray, I420 and NV12). The others it refuses, for the search would run over
// crops it never filled.
bool luma_plane_first(uint32_t format) {
  // The last two tests ask for consecutive luma bytes. YUYV passes accepted_format but has its
  // second luma at byte 2, so it fails here.
  const LayoutInfo info = describe(layout_of_host(format));
  return accepted_format(format) && info.y.plane == 0 && info.y_at(0) == 0 && info.y_at(1) == 1;
}

// Box {bx, by, bw, bh} of a crop of `region` back to image coordinates, upright.
EyeBox map_back(const LutDetection& hit, bool mirrored, int32_t orientation, int32_t x0, int32_t y0,
                int32_t region_width, int32_t region_height) {
  // Integer division makes these shifts 2 columns and 1 row of the crop.
  int32_t gx = hit.x + kCrop / 30;
  const int32_t gy = hit.y + kCrop / 40;
  // Undoes the mirroring by measuring from the other side, after the shift: a hit at x 10 with
  // width 20 has gx 12 and becomes 68 - 12 - 20 = 36.
  if (mirrored) gx = kCrop - gx - hit.width;
  // Q16 factors from crop to region, rounded down. A region 100 wide gives 96376, so crop column
  // 12 lands on 17.
  const int64_t sx = (int64_t{region_width} << 16) / kCrop,
                sy = (int64_t{region_height} << 16) / kCrop;
  const auto fx = [sx](int64_t v) { return static_cast<int32_t>((v * sx) >> 16); };
  const auto fy = [sy](int64_t v) { return static_cast<int32_t>((v * sy) >> 16); };
  // The inverse of the sampling in STOLVO_ecl_CropLumaRegion. In the quarter turns crop rows run
  // along image x, so the box's height is scaled by fx and its sides change places. Where an axis
  // runs backwards, the box's extent is subtracted as well, to reach its left or top edge.
  switch (orientation) {
    case kOrient90:
      return {x0 + fx(gy), y0 + region_height - fy(hit.width) - fy(gx), fx(hit.height),
              fy(hit.width)};
    case kOrient270:
      return {x0 + region_width - fx(hit.height) - fx(gy), y0 + fy(gx), fx(hit.height),
              fy(hit.width)};
    case kOrient180:
      return {x0 + region_width - fx(gx) - fx(hit.width),
              y0 + region_height - fy(gy) - fy(hit.height), fx(hit.width), fy(hit.height)};
    default:
      return {x0 + fx(gx), y0 + fy(gy), fx(hit.width), fy(hit.height)};
  }
}

// The largest detection of the region's crop, if any.
[[nodiscard]] bool detect_in(EyeEngine& engine, const Offscreen& image, QfImage* crop,
                             QfMemStorage* storage, int32_t x0, int32_t y0, int32_t w, int32_t h,
                             bool mirrored, int32_t orientation, EyeBox* box) {
  // The location call takes only formats the crop reads, so it fills the crop.
  static_cast<void>(
      STOLVO_ecl_CropLumaRegion(&image, crop, x0, y0, w, h, mirrored ? 1 : 0, orientation));
  QfSeq* found = STOLVO_ecl_HaarDetectObjects(crop, engine.cascade, storage, engine.memory, 2);
  bool hit = false;
  if (found && found->total > 0) {
    const LutDetection* best = nullptr;
    for (int32_t i = 0; i < found->total; ++i) {
      const auto* d = static_cast<const LutDetection*>(STOLVO_ecl_qfGetSeqElem(found, i, nullptr));
      // The strict comparison keeps the earlier of two detections of equal area.
      if (!best || int64_t{d->width} * d->height > int64_t{best->width} * best->height) best = d;
    }
    *box = map_back(*best, mirrored, orientation, x0, y0, w, h);
    hit = true;
  }
  // The detections were built on this storage, so the box has to be copied out before it is
  // cleared. Clearing also on a miss leaves it ready for the next side.
  STOLVO_ecl_qfClearMemStorage(storage, engine.memory);
  return hit;
}

// The darkest horizontal bars of the eye band, clustered into two centres. False without memory.
[[nodiscard]] bool fallback(EyeEngine& engine, const Offscreen& image, const Rect& face,
                            int32_t orientation, FaceEyes* eyes) {
  // A face 100 x 100 at the origin gives a band from (10, 16), 80 wide and 36 high.
  const int32_t width = face.right - face.left, height = face.bottom - face.top;
  const int32_t x0 = face.left + width / 10, y0 = face.top + 4 * height / 25;
  const int32_t band_width = 4 * width / 5, band_height = 9 * height / 25;
  MemHandle memory = engine.memory;
  const EclImageOwner band_owner(
      STOLVO_ecl_qfCreateImage(kBandWidth, kBandHeight, kDepth8u, 1, memory), memory);
  const EclImageOwner normalised_owner(
      STOLVO_ecl_qfCreateImage(kBandWidth, kBandHeight, kDepth8u, 1, memory), memory);
  const EclImageOwner sums_owner(
      STOLVO_ecl_qfCreateImage(kBandWidth + 1, kBandHeight + 1, kDepth32s, 1, memory), memory);
  // Must start zeroed, since the loop below writes only cells with a positive response and the
  // scaling reads them all.
  const EclWordsOwner responses_owner(
      static_cast<int32_t*>(STOLVO_ecl_qfAlloc(kBandWidth * kBandHeight * sizeof(int32_t), memory)),
      memory);
  QfImage* band = band_owner.get();
  QfImage* normalised = normalised_owner.get();
  QfImage* sums = sums_owner.get();
  int32_t* responses = responses_owner.get();
  const bool ready = band && normalised && sums && responses;
  if (ready) {
    // As in detect_in, the format is one the crop reads. For orientation codes 5 to 12 it writes
    // nothing, and the band stays zero.
    static_cast<void>(
        STOLVO_ecl_CropLumaRegion(&image, band, x0, y0, band_width, band_height, 0, orientation));
    STOLVO_ecl_qfIntegral(band, sums, nullptr);
    // The step is in bytes and the table is indexed in 32-bit words.
    const int32_t stride = sums->widthStep / 4;
    const auto* s = reinterpret_cast<const int32_t*>(sums->imageData);
    // Sum of the four columns c to c + 3 over rows r0 to r1, both included, from the four corners
    // of the integral table.
    const auto strip = [&](int32_t r0, int32_t r1, int32_t c) {
      return s[(r1 + 1) * stride + c + 4] - s[r0 * stride + c + 4] - s[(r1 + 1) * stride + c] +
             s[r0 * stride + c];
    };
    int32_t peak = 0;
    // Six rows minus three times the middle two: 24 pixels against 3 x 8, so a flat area gives 0
    // and a dark bar a positive value. Surroundings of 200 with a bar of 50 give 3600 - 1200 =
    // 2400. The loop limits keep r1 + 1 and c + 4 inside the table.
    for (int32_t k = 4; k <= kBandHeight - 3; ++k) {
      for (int32_t c = 0; c <= kBandWidth - 5; ++c) {
        const int32_t response = strip(k - 4, k + 1, c) - 3 * strip(k - 2, k - 1, c);
        if (response > 0) {
          // Stored at the lower of the two bar rows and the third of the four columns, so the
          // outermost rows and columns of the band never get a response.
          responses[(k - 1) * kBandWidth + c + 2] = response;
          peak = std::max(peak, response);
        }
      }
    }
    // Scaled to weights below 255. The + 1 avoids a division by zero when no bar was found; a peak
    // of 2400 becomes 2400 x 255 / 2401 = 254.
    for (int32_t y = 0; y < kBandHeight; ++y)
      for (int32_t x = 0; x < kBandWidth; ++x)
        normalised->imageData[y * normalised->widthStep + x] = static_cast<uint8_t>(
            std::clamp(static_cast<int64_t>(responses[y * kBandWidth + x]) * 255 / (peak + 1),
                       int64_t{0}, int64_t{255}));
    // The centres start at (25, 22) and (75, 22), one in each half, which makes p the left cluster
    // at the outset.
    int32_t px = kBandWidth / 4, py = kBandHeight / 2, qx = 3 * kBandWidth / 4, qy = py;
    for (int32_t pass = 0; pass < kClusterPasses; ++pass) {
      int64_t p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
      for (int32_t y = 0; y < kBandHeight; ++y) {
        for (int32_t x = 0; x < kBandWidth; ++x) {
          const int64_t value = normalised->imageData[y * normalised->widthStep + x];
          // Nearest centre by city-block distance; a tie goes to q.
          int64_t* cluster =
              std::abs(x - px) + std::abs(y - py) < std::abs(x - qx) + std::abs(y - qy) ? p : q;
          cluster[0] += value * x;
          cluster[1] += value * y;
          cluster[2] += value;
        }
      }
      // A cluster without weight gets the centre (0, 0). With no response at all, both centres
      // therefore end at the band's origin and settle on the second pass.
      if (p[2] == 0) p[2] = 1;
      if (q[2] == 0) q[2] = 1;
      const auto npx = static_cast<int32_t>(p[0] / p[2]), npy = static_cast<int32_t>(p[1] / p[2]);
      const auto nqx = static_cast<int32_t>(q[0] / q[2]), nqy = static_cast<int32_t>(q[1] / q[2]);
      // Compared before the centres are overwritten, so it tells whether this pass moved anything.
      const bool settled = npx == px && npy == py && nqx == qx && nqy == qy;
      px = npx, py = npy, qx = nqx, qy = nqy;
      if (settled) break;
    }
    // The fallback yields points, not extents, hence the 1 x 1 boxes. Writing both entries and the
    // count replaces a single hit left by the search.
    eyes->eyes[0] = {x0 + band_width * px / kBandWidth, y0 + band_width * py / kBandWidth, 1, 1};
    eyes->eyes[1] = {x0 + band_width * qx / kBandWidth, y0 + band_width * qy / kBandWidth, 1, 1};
    eyes->eye_count = 2;
  }
  return ready;
}

// Right and bottom are the last pixel inside the image, not one past it, and each side must span
// at least one step. Orientations 5 to 12 pass here although the search handles only 1 to 4.
bool valid_faces(const Offscreen& image, const EyeFaceList& faces) {
  if (faces.count < 1 || faces.count > kEyeMaxFaces || !faces.rects || !faces.orientations)
    return false;
  for (int32_t i = 0; i < faces.count; ++i) {
    const Rect& r = faces.rects[i];
    if (faces.orientations[i] < 1 || faces.orientations[i] > 12) return false;
    if (r.left < 0 || r.left >= image.width || r.right < 0 || r.right >= image.width || r.top < 0 ||
        r.top >= image.height || r.bottom < 0 || r.bottom >= image.height || r.left >= r.right ||
        r.top >= r.bottom)
      return false;
  }
  return true;
}

[[nodiscard]] int32_t locate_face(EyeEngine& engine, const Offscreen& image, const Rect& face,
                                  int32_t orientation, FaceEyes* eyes) {
  MemHandle memory = engine.memory;
  const EclStorageOwner storage_owner(STOLVO_ecl_qfCreateMemStorage(0, memory), memory);
  if (!storage_owner) return kResultOutOfMemory;
  QfMemStorage* storage = storage_owner.get();
  // Lowers the count in the engine's own cascade for good; repeating it on later faces changes
  // nothing.
  engine.cascade->stageCount = std::min(kEyeStages, engine.cascade->stageCount);
  eyes->eye_count = 0;
  const int32_t width = face.right - face.left, height = face.bottom - face.top;
  // Each region is three quarters of the face each way. With a face 100 wide, the upright regions
  // cover columns 0 to 75 and 25 to 100. A side of one pixel gives 0, and the search is skipped.
  int32_t region_width = 18 * width / 24, region_height = 18 * height / 24;
  int32_t first[2] = {face.left, face.top}, second[2] = {face.left + width / 4, face.top};
  // `first` is the region on the left of the face once turned upright and `second` the one on its
  // right, both kept at the upright top. At kOrient90 the upright left is the image's bottom, so
  // `first` is the one moved down.
  switch (orientation) {
    case kOrientUpright:
      break;
    case kOrient90:
      first[1] = face.top + height / 4;
      second[0] = face.left;
      break;
    case kOrient270:
      first[0] = face.left + width / 4;
      second[1] = face.top + height / 4;
      break;
    case kOrient180:
      first[0] = face.left + width / 4;
      first[1] = face.top + height / 4;
      second[0] = face.left;
      second[1] = face.top + height / 4;
      break;
    default:
      // An empty region clears `both` below, which sends the face straight to the fallback.
      region_width = region_height = 0;
  }
  const EclImageOwner crop_owner(STOLVO_ecl_qfCreateImage(kCrop, kCrop, kDepth8u, 1, memory),
                                 memory);
  if (!crop_owner) return kResultOutOfMemory;
  QfImage* crop = crop_owner.get();
  bool both = region_width >= 1 && region_height >= 1;
  // The second side is searched mirrored, so a single cascade serves both eyes. A miss ends the
  // loop, because the fallback replaces both eyes anyway.
  for (int32_t side = 0; side < 2 && both; ++side) {
    const int32_t* origin = side == 0 ? first : second;
    EyeBox box;
    if (detect_in(engine, image, crop, storage, origin[0], origin[1], region_width, region_height,
                  side == 1, orientation, &box)) {
      eyes->eyes[eyes->eye_count++] = box;
    } else {
      both = false;
    }
  }
  if (!both && !fallback(engine, image, face, orientation, eyes)) return kResultOutOfMemory;
  return kOk;
}

}  // namespace

// Creates an engine over the given table, for tests and the compiled-in cascade alike.
int32_t eye_engine_create(MemHandle memory, const uint8_t* table, EyeEngine** engine) {
  if (!engine) return kResultInvalidParam;
  *engine = nullptr;
  // Tests that a block of this size can be had at this moment, then gives it back; nothing stays
  // reserved.
  void* probe = MMemAlloc(memory, kProbeBytes);
  if (!probe) return kResultOutOfMemory;
  MMemFree(memory, probe);
  // Held until the engine record takes them all; QS_STOLVO_UnInitialEngine frees them.
  LutCascadeOwner cascade(STOLVO_ecl_LoadLUTHidCascade(memory, table, kEyeScales, 1), memory);
  if (!cascade) return kResultInvalidParam;
  EclBlock<FaceEyes> faces(
      static_cast<FaceEyes*>(STOLVO_ecl_qfAlloc(kEyeMaxFaces * sizeof(FaceEyes), memory)), memory);
  EclWordsOwner flags(
      static_cast<int32_t*>(STOLVO_ecl_qfAlloc(kEyeMaxFaces * sizeof(int32_t), memory)), memory);
  EclBlock<EyeEngine> made(static_cast<EyeEngine*>(STOLVO_ecl_qfAlloc(sizeof(EyeEngine), memory)),
                           memory);
  // Checked together because the owners free whatever was obtained if one is missing. They let go
  // of their blocks only once nothing more can fail.
  if (!faces || !flags || !made) return kResultOutOfMemory;
  *made.get() = {memory, cascade.release(), faces.release(), flags.release()};
  *engine = made.release();
  return kOk;
}

extern "C" {

int32_t QS_STOLVO_InitialEngine(MemHandle memory, EyeEngine** engine) {
  return eye_engine_create(memory, cascade_open_eye_stolvo, engine);
}

int32_t QS_STOLVO_EyeCenterLocation(EyeEngine* engine, const Offscreen* image,
                                    const EyeFaceList* faces, EyeResult* result) {
  if (!engine || !image || !faces || !result || image->height <= 0 || image->width <= 0 ||
      !image->ppu8Plane[0] || image->pi32Pitch[0] <= 0 || !accepted_format(image->format) ||
      !host_luma_fits(*image) || !valid_faces(*image, *faces))
    return kResultInvalidParam;
  // Comes before the result is written, so a refused format leaves it as it was.
  if (!luma_plane_first(image->format)) return kResultUnsupported;
  *result = {engine->faces, engine->flags, faces->count, 0};
  // The result points into these arrays, so it holds only until the next call on this engine or
  // its release. All slots are cleared, not just `count` of them, so nothing remains from an
  // earlier call.
  std::memset(engine->faces, 0, kEyeMaxFaces * sizeof(FaceEyes));
  std::memset(engine->flags, 0, kEyeMaxFaces * sizeof(int32_t));
  for (int32_t i = 0; i < faces->count; ++i) {
    const int32_t status =
        locate_face(*engine, *image, faces->rects[i], faces->orientations[i], &engine->faces[i]);
    // Faces before this one keep their entries and count in the result; those after it stay zero.
    if (status != kOk) return status;
    // The flag does not tell a cascade hit from the fallback, as both leave two eyes.
    if (engine->faces[i].eye_count > 1) {
      engine->flags[i] = 1;
      ++result->found_count;
    }
  }
  return kOk;
}

int32_t QS_STOLVO_UnInitialEngine(EyeEngine* engine) {
  if (!engine) return kResultInvalidParam;
  // Copied out first because the record holding it is freed last. The caller's own pointer is not
  // reset and must not be used again.
  MemHandle memory = engine->memory;
  lut_cascade_free(&engine->cascade);
  STOLVO_ecl_qfFree(reinterpret_cast<void**>(&engine->faces), memory);
  STOLVO_ecl_qfFree(reinterpret_cast<void**>(&engine->flags), memory);
  STOLVO_ecl_qfFree(reinterpret_cast<void**>(&engine), memory);
  return kOk;
}

// Fills the whole destination from the region of the first plane, upright by the orientation
// and mirrored on request, bilinear in Q16. Reads the luma of gray, planar and semi-planar
// formats only; 3 for the others, which leaves the destination as it was.
int32_t STOLVO_ecl_CropLumaRegion(const Offscreen* image, QfImage* destination, int32_t x,
                                  int32_t y, int32_t w, int32_t h, int32_t mirror,
                                  int32_t orientation) {
  if (!luma_plane_first(image->format)) return kResultUnsupported;
  // Reports success without writing a pixel, so a caller passing other orientations gets back what
  // the destination held before.
  if (orientation < 1 || orientation > 4 || !destination) return kOk;
  const int32_t columns = destination->width, rows = destination->height;
  const bool turned = orientation == kOrient90 || orientation == kOrient270;
  // Q16 steps per output column and row; in the quarter turns columns walk along the region's
  // height. A length of 75 over 68 columns gives 72282, so column 67 samples from pixel 73. The
  // fallback value 1 only avoids dividing by zero for an empty destination.
  const int64_t along = turned ? h : w, across = turned ? w : h;
  const int64_t l = columns ? (along << 16) / columns : 1;
  const int64_t s = rows ? (across << 16) / rows : 1;
  const uint8_t* plane = image->ppu8Plane[0];
  const int32_t pitch = image->pi32Pitch[0];
  const auto pixel = [&](int64_t px, int64_t py) { return int64_t{plane[py * pitch + px]}; };
  for (int32_t i = 0; i < rows; ++i) {
    uint8_t* out = destination->imageData + static_cast<ptrdiff_t>(i) * destination->widthStep;
    for (int32_t j = 0; j < columns; ++j) {
      int64_t sx = 0, sy = 0;
      // Axes that run backwards start at x + w or y + h itself. The regions built from a checked
      // face keep that pixel inside the image.
      switch (orientation) {
        case kOrientUpright:
          sx = (int64_t{x} << 16) + j * l, sy = (int64_t{y} << 16) + i * s;
          break;
        case kOrient90:
          sx = (int64_t{x} << 16) + i * s, sy = (int64_t{y + h} << 16) - j * l;
          break;
        case kOrient270:
          sx = (int64_t{x + w} << 16) - i * s, sy = (int64_t{y} << 16) + j * l;
          break;
        default:
          sx = (int64_t{x + w} << 16) - j * l, sy = (int64_t{y + h} << 16) - i * s;
      }
      // Kept inside the region and the image.
      const int64_t cx = std::clamp<int64_t>(sx >> 16, 0, image->width - 1);
      const int64_t cy = std::clamp<int64_t>(sy >> 16, 0, image->height - 1);
      const int64_t fx = sx & 0xFFFF, fy = sy & 0xFFFF;
      int64_t value = pixel(cx, cy);
      // Blending needs the right and lower neighbours within both region and image; at those edges
      // the single sample is used as it is.
      if (cy + 1 < std::min<int64_t>(y + h, image->height) &&
          cx + 1 < std::min<int64_t>(x + w, image->width)) {
        const int64_t tl = value, tr = pixel(cx + 1, cy), bl = pixel(cx, cy + 1),
                      br = pixel(cx + 1, cy + 1);
        // Horizontal first, then vertical, each rounded down: 100 and 200 at fx 32768 give 150.
        // Swapping the order could change results by one level.
        const int64_t top = (tl * 65536 + fx * (tr - tl)) >> 16;
        const int64_t bottom = (bl * 65536 + fx * (br - bl)) >> 16;
        value = (top * 65536 + fy * (bottom - top)) >> 16;
      }
      // Mirroring changes only the output column, not the sampling, which is why map_back can undo
      // it before turning the box.
      out[mirror ? columns - 1 - j : j] = static_cast<uint8_t>(value);
    }
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
