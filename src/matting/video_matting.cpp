// Video face matting: the last frame's face mask becomes a trimap with an undecided band around
// its edge, and only the band is cut, with colour histograms learnt from the face's initial
// region and carried from frame to frame (the background entirely the last frame's, the
// foreground accumulating).
#include <algorithm>
#include <cstring>

#include "matting/pixels.h"

namespace quarnel {
namespace {

constexpr uint8_t kBand = 128;
constexpr int32_t kArm = 4;

void release_pair(MemHandle memory, HistogramPair& pair) {
  free_records(memory, pair.foreground);
  free_records(memory, pair.background);
}

// The background becomes a copy of the previous one; the foregrounds add up.
[[nodiscard]] int32_t blend_pairs(HistogramPair& pair, const HistogramPair& previous) {
  if (!previous.foreground || !previous.background) return kSkinExtractNull;
  const int64_t cells = int64_t{pair.bins} * pair.bins * pair.bins;
  if (!pair.background || !pair.foreground) return kOk;
  std::memcpy(pair.background, previous.background, cells * sizeof(int32_t));
  pair.background_count = previous.background_count;
  for (int64_t k = 0; k < cells; ++k) pair.foreground[k] += previous.foreground[k];
  pair.foreground_count += previous.foreground_count;
  return kOk;
}

}  // namespace

// The trimap of a 0/255 mask: a plus of 128 with arms of `arm` on every edge pixel of the face,
// and bands of `border_rows` rows and `border_columns` columns where the face meets the image's
// border. The edge test reads the mask as it was.
int32_t mark_band(MemHandle memory, PlainImage& mask, int32_t arm, int32_t border_rows,
                  int32_t border_columns) {
  const int32_t w = mask.width, h = mask.height;
  PlainOwner band(memory, qfvideomskd_CopyImg(memory, &mask));
  if (!band) return kErrOutOfMemory;
  const auto is_face = [&](int32_t x, int32_t y) { return byte_at(mask, x, y) == 255; };
  for (int32_t x = 0; x < w; ++x) {
    if (is_face(x, 0))
      for (int32_t y = 0; y < std::min(border_rows, h); ++y) byte_at(*band, x, y) = kBand;
    if (is_face(x, h - 1))
      for (int32_t y = std::max(h - border_rows, 0); y < h; ++y) byte_at(*band, x, y) = kBand;
  }
  for (int32_t y = 0; y < h; ++y) {
    if (is_face(0, y))
      for (int32_t x = 0; x < std::min(border_columns, w); ++x) byte_at(*band, x, y) = kBand;
    if (is_face(w - 1, y))
      for (int32_t x = std::max(w - border_columns, 0); x < w; ++x) byte_at(*band, x, y) = kBand;
  }
  for (int32_t y = 1; y < h - 1; ++y) {
    for (int32_t x = 1; x < w - 1; ++x) {
      if (!is_face(x, y)) continue;
      if (is_face(x - 1, y) && is_face(x + 1, y) && is_face(x, y - 1) && is_face(x, y + 1)) {
        continue;
      }
      for (int32_t u = std::max(0, x - arm); u <= std::min(w - 1, x + arm); ++u) {
        byte_at(*band, u, y) = kBand;
      }
      for (int32_t v = std::max(0, y - arm); v <= std::min(h - 1, y + arm); ++v) {
        byte_at(*band, x, v) = kBand;
      }
    }
  }
  std::memcpy(mask.data, band->data, mask.size);
  return kOk;
}

extern "C" {

int32_t qfvideomskd__BandWidth3(MemHandle memory, PlainImage* mask) {
  if (!mask) return kSkinExtractNull;
  if (mask->width < 5 || mask->height < 5) return kSkinExtractInvalid;
  return mark_band(memory, *mask, kArm, kArm + 1, kArm + 1);
}

int32_t qfvideomskd_FaceMatting_video(MemHandle memory, const Offscreen* image,
                                      const SkinOneFace* face, const PlainImage* previous,
                                      const HistogramPair* previous_pair, PlainImage* output) {
  if (!image || !face || !output) return kSkinExtractNull;
  if (face->point_count > 0 && !face->points) return kSkinExtractInvalid;
  if (previous && !previous_pair) return kSkinExtractNull;
  std::memset(output->data, 0, output->size);
  qfvideomskd_Set_Foreground(1);
  HistogramPair pair = {image->format == kMattingBgr ? 16 : 32, 0, 0, nullptr, nullptr};
  PlainImage* region = nullptr;
  int32_t result = qfvideomskd_InitRegion_Hist(memory, image, face, &pair, &region);
  PlainOwner region_owner(memory, region);
  if (result == kOk && previous) result = blend_pairs(pair, *previous_pair);
  PlainImage* cut_from = nullptr;
  PlainOwner copy(memory,
                  result == kOk && previous ? qfvideomskd_CopyImg(memory, previous) : nullptr);
  if (result == kOk) {
    if (previous && !copy) result = kErrOutOfMemory;
    cut_from = previous ? copy.get() : region_owner.get();
  }
  if (result == kOk) result = qfvideomskd__BandWidth3(memory, cut_from);
  if (result == kOk) result = qfvideomskd_Grabcuts_video(memory, image, cut_from, &pair, output);
  if (result == kOk) {
    const int32_t mode = face->point_count == 16 ? 1 : face->point_count == 95 ? 2 : 0;
    result = qfvideomskd_Region_Filter(memory, output, 2, mode, face);
  }
  release_pair(memory, pair);
  return result;
}

}  // extern "C"
}  // namespace quarnel
