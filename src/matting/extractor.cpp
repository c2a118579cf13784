// The skin extractor's handle and its whole-image mode: every pixel of the image, reduced by
// nearest neighbour to the mask's size and turned into Y0 U Y1 V, is looked up in the skin table.
// The video form then leans each pixel towards the smaller of its value and the last frame's.
#include <algorithm>
#include <cstring>

#include "base/plane.h"
#include "base/version.h"
#include "matting/extractor.h"
#include "models/skin_likelihood.h"

namespace quarnel {

namespace {

// Masks of more pixels than this are reduced by a whole factor first.
constexpr int64_t kMaxMaskPixels = 1 << 18;

// A caller's mask fits when its pitch is the usual one and both sides of the image divide into
// it by one factor: either the two ratios agree, or the image divided by the one ratio gives the
// mask, as it does for the skin engine's own mask of a panorama.
bool fits(const MattingMask& mask, const Offscreen& image) {
  if (mask.width < 1 || mask.height < 1 || mask.pitch != matting_pitch(mask.width)) return false;
  const int32_t factor_x = image.width / mask.width;
  const int32_t factor_y = image.height / mask.height;
  const auto divides = [&](int32_t factor) {
    return factor >= 1 && image.width / factor == mask.width &&
           image.height / factor == mask.height;
  };
  return factor_x == factor_y || divides(factor_x) || divides(factor_y);
}

int32_t prepare_mask(SkinExtractor& extractor, const Offscreen& image, MattingMask& mask) {
  if (mask.data) return fits(mask, image) ? kOk : kSkinExtractMaskMismatch;
  int32_t factor = 1;
  const int64_t pixels = int64_t{image.width} * image.height;
  while (pixels / (int64_t{factor} * factor) > kMaxMaskPixels) ++factor;
  const int32_t result =
      qfvideomskd_MskCreate(extractor.memory, &mask, image.width / factor, image.height / factor);
  if (result != kOk) return result;
  record_owned(extractor, mask.data);
  return kOk;
}

// Table lookups of each Y0 U Y1 V pair; an odd last column stays as it is.
void classify(const Offscreen& yuyv, const MattingMask& mask) {
  for (int y = 0; y < mask.height; ++y) {
    const uint8_t* pixels = yuyv.ppu8Plane[0] + static_cast<ptrdiff_t>(y) * yuyv.pi32Pitch[0];
    uint8_t* row = mask.data + static_cast<ptrdiff_t>(y) * mask.pitch;
    for (int pair = 0; pair < mask.width / 2; ++pair) {
      const uint8_t* quad = pixels + 4 * pair;
      row[2 * pair] = quarnel_skin_likelihood[skin_likelihood_cell(quad[0], quad[1], quad[3])];
      row[2 * pair + 1] = quarnel_skin_likelihood[skin_likelihood_cell(quad[2], quad[1], quad[3])];
    }
  }
}

int32_t extract(SkinExtractor& extractor, const Offscreen& image, MattingMask& mask) {
  const MemHandle memory = extractor.memory;
  Offscreen reduced{}, yuyv{};
  int32_t result = qfvideomskd_ImgCreate(memory, &reduced, image.format, mask.width, mask.height);
  if (result == kOk) {
    result = qfvideomskd_ImgCreate(memory, &yuyv, kMattingYuyv, mask.width, mask.height);
  }
  if (result == kOk) result = qfvideomskd_ImgZoomOut_Simple(memory, &image, &reduced);
  if (result == kOk) result = qfvideomskd_ImgTrans(&reduced, &yuyv);
  if (result == kOk && (yuyv.width != mask.width || yuyv.height != mask.height)) {
    result = kSkinExtractInvalid;
  }
  if (result == kOk) classify(yuyv, mask);
  qfvideomskd_ImgRelease(memory, &reduced);
  qfvideomskd_ImgRelease(memory, &yuyv);
  return result;
}

// new = (3 min(p, c) + max(p, c)) / 4, into both masks.
void blend_with_previous(const MattingMask& mask, MattingMask& previous) {
  for (int y = 0; y < mask.height; ++y) {
    uint8_t* current = mask.data + static_cast<ptrdiff_t>(y) * mask.pitch;
    uint8_t* before = previous.data + static_cast<ptrdiff_t>(y) * mask.pitch;
    for (int x = 0; x < mask.width; ++x) {
      const int low = std::min(current[x], before[x]);
      const int high = std::max(current[x], before[x]);
      current[x] = before[x] = static_cast<uint8_t>((3 * low + high) >> 2);
    }
  }
}

const Version kVersion{2, 0, 0, 4, "Quarnel skin extract 2.0.0.4", kBuildDate, kCopyright};

}  // namespace

void record_owned(SkinExtractor& extractor, uint8_t* data) { extractor.owned_mask->data = data; }

extern "C" {

int32_t QSE_Create(MemHandle memory, SkinExtractor** extractor) {
  if (!extractor) return kSkinExtractNull;
  auto* created = allocate_records<SkinExtractor>(memory, 1);
  if (!created) return kErrOutOfMemory;
  std::memset(created, 0, sizeof(SkinExtractor));
  created->memory = memory;
  created->owned_mask = allocate_records<MattingMask>(memory, 1);
  if (!created->owned_mask) {
    free_records(memory, created);
    return kErrOutOfMemory;
  }
  *created->owned_mask = {};
  *extractor = created;
  return kOk;
}

void QSE_Release(SkinExtractor* extractor) {
  if (!extractor) return;
  extractor->first_call_done = 0;
  QSE_Reset(extractor);
  const MemHandle memory = extractor->memory;
  free_matting_mask(memory, extractor->owned_mask);
  free_records(memory, extractor);
}

int32_t QSE_ReleaseSlot(SkinExtractor* extractor, int32_t slot) {
  if (!extractor) return kSkinExtractNull;
  if (slot < 0 || slot >= kSkinExtractSlots) return kSkinExtractTooManyFaces;
  empty_slot(*extractor, slot);
  return kOk;
}

void QSE_Reset(SkinExtractor* extractor) {
  if (!extractor) return;
  const MemHandle memory = extractor->memory;
  extractor->matte_flag = 0;
  for (int slot = 0; slot < kSkinExtractSlots; ++slot) {
    empty_slot(*extractor, slot);
    free_utility_mask(memory, extractor->slot_previous_matte[slot]);
  }
  free_utility_mask(memory, extractor->previous_merged_matte);
  free_matting_mask(memory, extractor->previous_whole_mask);
  free_utility_mask(memory, extractor->previous_merged_mask);
}

const Version* QSE_GetVersion() { return &kVersion; }

int32_t _DealFace_Thread(DealFaceArgs* args) {
  if (!args) return kSkinExtractNull;
  args->result = QSE_Video_SkinExtractFaces(args->memory, args->extractor, args->faces,
                                            args->reduced, args->first, args->last, args->masks);
  return args->result;
}

int32_t QSE_Image_AllSkinExtract(SkinExtractor* extractor, const Offscreen* image,
                                 MattingMask* mask) {
  if (!extractor || !image || !mask) return kSkinExtractNull;
  if (!is_extractor_format(image->format)) return kSkinExtractUnsupportedFormat;
  if (!matting_image_fits(*image)) return kSkinExtractInvalid;
  int32_t result = prepare_mask(*extractor, *image, *mask);
  if (result != kOk) return result;
  fill_plane(ByteView{mask->data, mask->pitch, mask->height, mask->pitch}, 0);
  return extract(*extractor, *image, *mask);
}

int32_t QSE_Video_AllSkinExtract(SkinExtractor* extractor, const Offscreen* image,
                                 MattingMask* mask) {
  if (!extractor || !image || !mask) return kSkinExtractNull;
  if (!is_extractor_format(image->format)) return kSkinExtractUnsupportedFormat;
  int32_t result = QSE_Image_AllSkinExtract(extractor, image, mask);
  if (result != kOk) return result;
  const MemHandle memory = extractor->memory;
  MattingMask*& previous = extractor->previous_whole_mask;
  if (!previous) {
    previous = allocate_records<MattingMask>(memory, 1);
    if (!previous) return kErrOutOfMemory;
    *previous = {};
  }
  if (!previous->data) {
    result = qfvideomskd_MskCreate(memory, previous, mask->width, mask->height);
    if (result != kOk) return result;
    std::memcpy(previous->data, mask->data, int64_t{mask->pitch} * mask->height);
    return kOk;
  }
  if (previous->width != mask->width || previous->height != mask->height) {
    qfvideomskd_MskRelease(memory, previous);
    return kOk;
  }
  blend_with_previous(*mask, *previous);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
