// The extractor's per-face mode for video: faces keep slots from frame to frame.
//
// Each face is matched to the slot that followed it in the last frame. A tracked face is matted
// from the last merged matte shifted with the face (repeated until it settles), with colour
// histograms that decay by 7/8 a frame; a new face is matted as in a photo. A face's mask stays
// unless it changed enough, and the merged output leans towards the smaller of its value and the
// last frame's.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/mask/mask.h"
#include "base/maths/maths.h"
#include "matting/extractor.h"
#include "matting/face_matting.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

constexpr int64_t kMaxReducedPixels = 307200;
constexpr int32_t kVideoTolerance = 20;

// Returns a zeroed mask that the caller must free, or null with nothing left allocated. The zeros
// matter: max_into on a fresh mask then acts as a plain copy.
UtilityMask* create_utility(MemHandle memory, int32_t width, int32_t height) {
  auto* mask = allocate_records<UtilityMask>(memory, 1);
  if (!mask) return nullptr;
  *mask = {};
  if (qfvideomskd_MaskCreate(memory, mask, width, height) != kOk) {
    free_records(memory, mask);
    return nullptr;
  }
  qfvideomskd_MaskSet(mask, 0);
  return mask;
}

// The loops follow the size of the target, so the source must be at least as large.
void max_into(const UtilityMask& from, UtilityMask& to) {
  for (int32_t y = 0; y < to.height; ++y) {
    const uint8_t* source = from.data + static_cast<ptrdiff_t>(y) * from.pitch;
    uint8_t* target = to.data + static_cast<ptrdiff_t>(y) * to.pitch;
    for (int32_t x = 0; x < to.width; ++x) target[x] = std::max(source[x], target[x]);
  }
}

// Scales a slot rectangle by 8-bit factors.
Rect scaled(const Rect& rect, int64_t rx, int64_t ry) {
  // A factor of 256 leaves a coordinate as it is; 128 halves it, so 101 becomes 50.
  return {static_cast<int32_t>(rect.left * rx >> 8), static_cast<int32_t>(rect.top * ry >> 8),
          static_cast<int32_t>(rect.right * rx >> 8), static_cast<int32_t>(rect.bottom * ry >> 8)};
}

// Above the city-block distance of any two rectangles that a slot may match.
constexpr int64_t kFarRects = 100000;

// Matches faces to the slots that followed them and renumbers the slots by face.
void match_slots(SkinExtractor& extractor, const SkinFaceInfo& faces, int32_t reduced_w,
                 int32_t reduced_h) {
  // Slots count as filled from the front: an empty slot 0 means there is nothing to match, and the
  // scan below likewise stops at the first slot without a rectangle.
  if (!extractor.slot_rect[0]) return;
  int32_t face_slot[kSkinExtractSlots], slot_face[kSkinExtractSlots];
  std::fill_n(face_slot, kSkinExtractSlots, -1);
  std::fill_n(slot_face, kSkinExtractSlots, -1);
  const UtilityMask* matte = extractor.previous_merged_matte;
  if (matte && matte->data && matte->width > 0 && matte->height > 0) {
    // Slot rectangles are kept in pixels of the merged matte while the faces are in pixels of the
    // reduced image. With a matte 160 wide and an image 320 wide, rx is 512 and doubles the
    // coordinates. Without a matte no face matches, and all the slots are released below.
    const int64_t rx = (int64_t{reduced_w} << 8) / matte->width;
    const int64_t ry = (int64_t{reduced_h} << 8) / matte->height;
    for (int32_t face = 0; face < faces.count; ++face) {
      const Rect& now = faces.rects[face];
      int32_t best = -1;
      int64_t bound = kFarRects;
      // Matching is greedy in face order: a claimed slot is skipped, and a face looks only at
      // slots from its own number upwards.
      for (int32_t slot = face; slot < kSkinExtractSlots && extractor.slot_rect[slot]; ++slot) {
        if (slot_face[slot] >= 0) continue;
        const Rect before = scaled(*extractor.slot_rect[slot], rx, ry);
        // The distance sums the shifts of all four edges, so a change of size counts as well as a
        // move.
        const int64_t distance = std::abs(before.left - now.left) + std::abs(before.top - now.top) +
                                 std::abs(before.right - now.right) +
                                 std::abs(before.bottom - now.bottom);
        if (distance < bound) {
          bound = distance;
          best = slot;
        }
      }
      if (best < 0) continue;
      const Rect before = scaled(*extractor.slot_rect[best], rx, ry);
      const int32_t dx = (now.left + now.right) / 2 - (before.left + before.right) / 2;
      const int32_t dy = (now.top + now.bottom) / 2 - (before.top + before.bottom) / 2;
      const uint32_t moved = LSQRT(static_cast<uint32_t>(dx * dx + dy * dy));
      // The nearest slot must also have its centre within a third of the face's width plus height.
      // A face of 100 by 120 gives 220 / 3 = 73, so a move of 72 matches and 73 doesn't. A refused
      // face doesn't try the next nearest slot; it starts as new.
      if (static_cast<int64_t>(moved) < ((now.right - now.left) + (now.bottom - now.top)) / 3) {
        face_slot[face] = best;
        slot_face[best] = face;
      }
    }
  }
  // Unclaimed slots are released before the renumbering, because the copies below overwrite their
  // pointers.
  for (int32_t slot = 0; slot < kSkinExtractSlots; ++slot) {
    if (slot_face[slot] < 0) QSE_ReleaseSlot(&extractor, slot);
  }
  // The new order is gathered in temporaries, since writing straight into the slots could
  // overwrite one that a later face still needs. Only pointers and totals move, and a face without
  // a match gets null pointers and zero totals.
  int32_t* foreground[kSkinExtractSlots] = {};
  int32_t* background[kSkinExtractSlots] = {};
  int32_t foreground_total[kSkinExtractSlots] = {}, background_total[kSkinExtractSlots] = {};
  Rect* rect[kSkinExtractSlots] = {};
  for (int32_t face = 0; face < kSkinExtractSlots; ++face) {
    const int32_t old = face_slot[face];
    if (old < 0) continue;
    foreground[face] = extractor.slot_foreground[old];
    background[face] = extractor.slot_background[old];
    foreground_total[face] = extractor.slot_foreground_total[old];
    background_total[face] = extractor.slot_background_total[old];
    rect[face] = extractor.slot_rect[old];
  }
  std::copy_n(foreground, kSkinExtractSlots, extractor.slot_foreground);
  std::copy_n(background, kSkinExtractSlots, extractor.slot_background);
  std::copy_n(foreground_total, kSkinExtractSlots, extractor.slot_foreground_total);
  std::copy_n(background_total, kSkinExtractSlots, extractor.slot_background_total);
  std::copy_n(rect, kSkinExtractSlots, extractor.slot_rect);
}

// The slot's matte from the last merged matte, shifted by two thirds of the face's motion.
void draw_prior(const SkinExtractor& extractor, int32_t slot, const Rect& crop, const Rect& face,
                int32_t reduced_w, PlainImage& prior) {
  // Both face and the slot's rectangle must be in matte pixels, as their centres are compared
  // directly. The prior has the size of the zoomed crop.
  const UtilityMask& matte = *extractor.previous_merged_matte;
  Rect in_matte;
  qfvideomskd_TransformRect(&crop, &in_matte, matte.width, matte.height, 0, 0,
                            static_cast<float>(reduced_w) / matte.width);
  const float matte_scale = static_cast<float>(in_matte.right - in_matte.left) / prior.width;
  const Rect& before = *extractor.slot_rect[slot];
  // Ten pixels of the prior, expressed in matte pixels, is the most the matte is shifted right or
  // down. A centre that moved by 9 gives a shift of 2 * 9 / 3 = 6 if the cap allows it.
  const int32_t cap = static_cast<int32_t>(10 * matte_scale);
  const int32_t dy =
      std::min(2 * ((face.top + face.bottom) / 2 - (before.top + before.bottom) / 2) / 3, cap);
  const int32_t dx =
      std::min(2 * ((face.left + face.right) / 2 - (before.left + before.right) / 2) / 3, cap);
  // The step is in 16.16 fixed point: a scale of 0.5 gives 32768, so x = 3 reads one column past
  // the start. Reads beyond the matte are clamped and repeat its edge pixels.
  const int64_t step = static_cast<int64_t>(matte_scale * 65536);
  for (int32_t y = 0; y < prior.height; ++y) {
    const int32_t row =
        std::clamp<int64_t>(in_matte.top - dy + ((y * step) >> 16), 0, matte.height - 1);
    for (int32_t x = 0; x < prior.width; ++x) {
      const int32_t column =
          std::clamp<int64_t>(in_matte.left - dx + ((x * step) >> 16), 0, matte.width - 1);
      const uint8_t value = matte.data[static_cast<ptrdiff_t>(row) * matte.pitch + column];
      // The prior has to be strictly 0 or 255, because the band marking that follows tests for
      // exactly 255. A value of 120 becomes 0 and 121 becomes 255.
      byte_at(prior, x, y) = value > 120 ? 255 : 0;
    }
  }
}

// Judges whether a matte is plausible enough to be tracked, by counting its full pixels inside the
// face rectangle and in the strips beside it. Pixels in the corners or exactly on the rectangle's
// edges count only towards the whole.
bool accepted(const PlainImage& matte, const Rect& r, int32_t roll) {
  int64_t full = 0, inside = 0, above = 0, left = 0, right = 0, below = 0;
  for (int32_t y = 0; y < matte.height; ++y) {
    for (int32_t x = 0; x < matte.width; ++x) {
      if (byte_at(matte, x, y) != 255) continue;
      ++full;
      const bool across = x > r.left && x<r.right, along = y> r.top && y < r.bottom;
      if (across && along) {
        ++inside;
      } else if (across && y < r.top) {
        ++above;
      } else if (along && x < r.left) {
        ++left;
      } else if (along && x > r.right) {
        ++right;
      } else if (across && y > r.bottom) {
        ++below;
      }
    }
  }
  const int64_t area = int64_t{r.right - r.left} * (r.bottom - r.top);
  int64_t sides;
  // One strip is left out, and which one turns with the roll: below for an upright face, right
  // around 90, above around 180 and left around 270. Skin that continues on that side, such as a
  // neck, therefore can't get the matte refused.
  if (roll <= 45 || roll > 315) {
    sides = above + left + right;
  } else if (roll <= 135) {
    sides = above + left + below;
  } else if (roll <= 224) {
    sides = left + right + below;
  } else {
    sides = above + right + below;
  }
  // For a face of 100 by 100 the matte needs at least 2000 full pixels, 1250 of them inside the
  // rectangle and no fewer inside than in the three strips. It may also fill at most 95% of the
  // crop, which rejects a matte that has swallowed the background.
  return full >= area / 5 && full <= static_cast<int64_t>(0.95 * matte.width * matte.height) &&
         inside >= area / 8 && inside >= sides;
}

// Keeps the colour histograms of an accepted matte, decaying the slot's old ones by 7/8.
[[nodiscard]] int32_t keep_histograms(SkinExtractor& extractor, int32_t slot, const Offscreen& crop,
                                      const PlainImage& matte) {
  const MemHandle memory = extractor.memory;
  int32_t bins;
  // The bin counts must agree with those qfvideomskd_FaceMatting_video picks for the same format,
  // since it copies bins cubed cells out of the slot's arrays without knowing their length: 4096
  // cells for 16 bins, 32768 for 32.
  if (crop.format == kMattingBgr) {
    bins = 16;
  } else if (crop.format == kMattingYuv || crop.format == kMattingYuyv) {
    bins = 32;
  } else {
    return kSkinExtractUnsupportedFormat;
  }
  ColourHistogram foreground = {bins, bins, bins, 0, nullptr}, background = foreground;
  int32_t result = qfvideomskd_HistCreate(memory, &foreground);
  if (result == kOk) result = qfvideomskd_HistCreate(memory, &background);
  if (result == kOk) {
    result = qfvideomskd_CalcHistogram(&crop, &matte, 255, 0, &foreground, &background);
  }
  // On failure the slot hasn't been touched yet and keeps its old histograms.
  if (result != kOk) {
    qfvideomskd_HistRelease(memory, &foreground);
    qfvideomskd_HistRelease(memory, &background);
    return result;
  }
  const int32_t cells = bins * bins * bins;
  // Old counts fade while new ones come in whole: 80 becomes 70, and a lone 1 becomes 0 because
  // the shift rounds down. With N new pixels a frame a total stays below 8N, so the sums can't
  // grow without end. Cells and totals are rounded separately and may drift slightly apart.
  if (extractor.slot_foreground[slot] && extractor.slot_background[slot]) {
    for (int32_t k = 0; k < cells; ++k) {
      foreground.cells[k] += extractor.slot_foreground[slot][k] * 7 >> 3;
      background.cells[k] += extractor.slot_background[slot][k] * 7 >> 3;
    }
    foreground.total += extractor.slot_foreground_total[slot] * 7 >> 3;
    background.total += extractor.slot_background_total[slot] * 7 >> 3;
  }
  // The old arrays are freed only after the sums have read them; the slot then owns the new cells,
  // so they aren't released here.
  free_records(memory, extractor.slot_foreground[slot]);
  free_records(memory, extractor.slot_background[slot]);
  extractor.slot_foreground[slot] = foreground.cells;
  extractor.slot_background[slot] = background.cells;
  extractor.slot_foreground_total[slot] = foreground.total;
  extractor.slot_background_total[slot] = background.total;
  return kOk;
}

// Mattes face i into its own mask, using slot i, so the slots must already be renumbered by face.
// Three coordinate systems meet here: the reduced image, the zoomed crop and the mask.
[[nodiscard]] int32_t matte_face(MemHandle memory, SkinExtractor& extractor,
                                 const SkinFaceInfo& faces, const Offscreen& reduced, int32_t i,
                                 UtilityMask& mask) {
  const Rect& rect = faces.rects[i];
  const int32_t roll = faces.rolls ? faces.rolls[i] : 0;
  const int32_t size = face_size_of(rect, roll);
  if (size < 1) return kSkinExtractNoExtent;
  Rect crop;
  QSE_GetCropRect(&rect, roll, reduced.width, reduced.height, kVideoTolerance, &crop);
  // A face with no usable crop isn't an error: its mask stays empty and the other faces go on.
  if (crop.right <= crop.left || crop.bottom <= crop.top) return kOk;
  const float to_mask = static_cast<float>(reduced.width) / mask.width;
  float zoom = 1;
  QSE_GetZoomScale(&crop, size, roll, to_mask, &zoom);
  Offscreen cropped{};
  int32_t result = QSE_CropZoomImage(memory, &reduced, zoom, &crop, &cropped);
  if (result == kSkinExtractInvalid) return kOk;
  if (result != kOk) return result;
  // From here on errors are kept in result instead of being returned, so that the crop is released
  // at the end on every path.
  PlainOwner matte(memory, create_bytes(memory, cropped.width, cropped.height));
  PlainOwner prior(memory, create_bytes(memory, cropped.width, cropped.height));
  if (!matte || !prior) result = kErrOutOfMemory;
  Rect face_in_mask{};
  SkinOneFace face{};
  if (result == kOk) {
    // The face is needed twice: in mask pixels to measure its motion against the slot, and in crop
    // pixels for the matting itself.
    qfvideomskd_TransformRect(&rect, &face_in_mask, mask.width, mask.height, 0, 0, to_mask);
    qfvideomskd_TransformRect(&rect, &face.rect, cropped.width, cropped.height, crop.left, crop.top,
                              zoom);
    face.roll = roll;
    QSE_AdjustFaceRect(&face, cropped.width, cropped.height);
  }
  const UtilityMask* merged = extractor.previous_merged_matte;
  // Tracking needs a rectangle to measure motion from, an accepted matte from before and a merged
  // matte to draw on. If one is lacking, the face is matted from scratch.
  const bool tracked =
      extractor.slot_rect[i] && extractor.slot_has_matte[i] && merged && merged->data;
  if (result == kOk && tracked) {
    draw_prior(extractor, i, crop, face_in_mask, reduced.width, *prior.get());
    // The pair only borrows the slot's histograms. They stay valid through the passes, as
    // keep_histograms replaces them afterwards.
    const HistogramPair pair = {0, extractor.slot_foreground_total[i],
                                extractor.slot_background_total[i], extractor.slot_foreground[i],
                                extractor.slot_background[i]};
    // Each pass starts from the matte of the one before, three at most. It has settled once the
    // summed change is no more than 30 per full pixel: with 1000 full pixels that is 30000, or 117
    // pixels flipping between 0 and 255.
    for (int pass = 0; pass < 3 && result == kOk; ++pass) {
      std::memset(matte->data, 0, matte->size);
      result =
          qfvideomskd_FaceMatting_video(memory, &cropped, &face, prior.get(), &pair, matte.get());
      if (result != kOk) break;
      int64_t full = 0, change = 0;
      for (int32_t y = 0; y < matte->height; ++y) {
        for (int32_t x = 0; x < matte->width; ++x) {
          const int32_t now = byte_at(*matte, x, y);
          full += now == 255;
          change += std::abs(now - byte_at(*prior, x, y));
        }
      }
      std::memcpy(prior->data, matte->data, matte->size);
      if (30 * full >= change) break;
    }
  } else if (result == kOk) {
    result = qfvideomskd_Facematting_Img(memory, &cropped, &face, matte.get(), 1);
  }
  if (result == kOk) {
    if (accepted(*matte.get(), face.rect, roll)) {
      extractor.slot_has_matte[i] = 1;
      extractor.matte_flag = 1;
      result = keep_histograms(extractor, i, cropped, *matte.get());
    } else {
      // A refused matte is still pasted into this frame's mask, but the slot is given up, so the
      // face starts as new in the next frame.
      extractor.slot_has_matte[i] = 0;
      QSE_ReleaseSlot(&extractor, i);
    }
  }
  if (result == kOk) {
    paste_matte(*matte.get(), crop, to_mask, mask.data, mask.pitch, mask.width, mask.height);
  }
  qfvideomskd_ImgRelease(memory, &cropped);
  return result;
}

// A face's mask counts as changed once its summed difference exceeds this many times its pixels
// above kBrightMatte.
constexpr int64_t kChangedMatteRatio = 40;
constexpr int32_t kBrightMatte = 60;

// Keeps each face's mask unless it changed enough; the sums run on over all faces.
void keep_face_masks(SkinExtractor& extractor, const SkinFaceInfo& in_mask, UtilityMask** masks) {
  const MemHandle memory = extractor.memory;
  int64_t difference = 0, bright = 0;
  for (int32_t face = 0; face < in_mask.count; ++face) {
    // These are references, so moving a mask into the slot also clears the caller's entry and
    // FaceMasks won't free it a second time.
    UtilityMask*& kept = extractor.slot_previous_matte[face];
    UtilityMask*& current = masks[face];
    // A mask of another size can't be compared pixel by pixel; it is dropped and the new one takes
    // its place below.
    if (kept && (kept->width != current->width || kept->height != current->height)) {
      free_utility_mask(memory, kept);
    }
    if (!kept) {
      kept = std::exchange(current, nullptr);
      continue;
    }
    const Rect& rect = in_mask.rects[face];
    // The comparison covers the face grown by half its size on each side, clipped to the mask:
    // columns 40 to 80 become 20 to 100.
    const int32_t hw = (rect.right - rect.left) / 2, hh = (rect.bottom - rect.top) / 2;
    const int32_t x0 = std::max(rect.left - hw, 0), x1 = std::min(rect.right + hw, current->width);
    const int32_t y0 = std::max(rect.top - hh, 0), y1 = std::min(rect.bottom + hh, current->height);
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* now = current->data + static_cast<ptrdiff_t>(y) * current->pitch;
      const uint8_t* before = kept->data + static_cast<ptrdiff_t>(y) * kept->pitch;
      for (int32_t x = x0; x < x1; ++x) {
        difference += std::abs(now[x] - before[x]);
        bright += now[x] > kBrightMatte;
      }
    }
    // With 1000 bright pixels so far, the new mask wins once the difference passes 40000.
    // Otherwise the old mask stays and the new one is freed with the frame's FaceMasks. Because
    // the sums carry on, a large change in one face also makes replacing the later ones more
    // likely.
    if (kChangedMatteRatio * bright < difference) {
      free_utility_mask(memory, kept);
      kept = std::exchange(current, nullptr);
    }
  }
}

// new = (3 min(before, now) + max(before, now)) / 4 into both, when the previous merged mask has
// the size.
[[nodiscard]] int32_t blend_merged(SkinExtractor& extractor, UtilityMask& output) {
  const MemHandle memory = extractor.memory;
  UtilityMask*& previous = extractor.previous_merged_mask;
  // After a change of size the output goes out unblended and the history starts again with the
  // next call.
  if (previous && (previous->width != output.width || previous->height != output.height)) {
    free_utility_mask(memory, previous);
    return kOk;
  }
  if (!previous) {
    previous = create_utility(memory, output.width, output.height);
    if (!previous) return kErrOutOfMemory;
    // The first frame is only remembered; output stays as it is.
    max_into(output, *previous);
    return kOk;
  }
  for (int32_t y = 0; y < output.height; ++y) {
    uint8_t* now = output.data + static_cast<ptrdiff_t>(y) * output.pitch;
    uint8_t* before = previous->data + static_cast<ptrdiff_t>(y) * previous->pitch;
    for (int32_t x = 0; x < output.width; ++x) {
      // The matte falls quickly and rises slowly: 200 before and 100 now gives 125, while 0 before
      // and 200 now gives 50, then 87 in the next frame. Storing the result as the new history is
      // what makes the smoothing run on over frames.
      const int32_t low = std::min(now[x], before[x]), high = std::max(now[x], before[x]);
      now[x] = before[x] = static_cast<uint8_t>((3 * low + high) >> 2);
    }
  }
  return kOk;
}

// Prepares the mask: the caller's, checked on every call, or one the extractor makes afresh.
int32_t prepare_mask(SkinExtractor& extractor, const Offscreen& image, const SkinFaceInfo& reduced,
                     int32_t reduced_w, int32_t reduced_h, MattingMask& mask, uint8_t*& replaced) {
  // Who provides the mask is settled by the first call: a mask with data that fits makes the
  // caller its owner for good, and each later call must then bring one that fits.
  if (!extractor.first_call_done) {
    extractor.first_call_done = 1;
    if (mask.data) {
      if (!per_face_mask_fits(mask, image)) return kSkinExtractMaskMismatch;
      extractor.caller_owns_mask = 1;
    }
  }
  if (extractor.caller_owns_mask) {
    return mask.data && per_face_mask_fits(mask, image) ? kOk : kSkinExtractMaskMismatch;
  }
  int32_t mask_width = 0, mask_height = 0;
  made_mask_size(reduced, reduced_w, reduced_h, mask_width, mask_height);
  // The previous buffer is only noted here, not freed, so that a failure later in the frame leaves
  // the extractor with a valid one.
  replaced = extractor.owned_mask->data;
  mask.data = nullptr;
  return qfvideomskd_MskCreate(extractor.memory, &mask, mask_width, mask_height);
}

// Frees the frame's masks on every way out of run. Entries that moved into a slot are null by
// then. The count is set only after the array has been filled with nulls, so the destructor
// doesn't meet uninitialised pointers.
struct FaceMasks {
  MemHandle memory;
  UtilityMask** masks = nullptr;
  int32_t count = 0;
  ~FaceMasks() {
    if (!masks) return;
    for (int32_t i = 0; i < count; ++i) free_utility_mask(memory, masks[i]);
    free_records(memory, masks);
  }
};

// Carries one frame through: reduce the image, match slots, matte each face, store the merged
// matte for the next frame, then steady and blend the output. The caller owns reduced, small and
// in_mask and releases them whatever is returned.
[[nodiscard]] int32_t run(SkinExtractor& extractor, const Offscreen& image,
                          const SkinFaceInfo& faces, MattingMask& mask, Offscreen& reduced,
                          SkinFaceInfo& small, SkinFaceInfo& in_mask) {
  const MemHandle memory = extractor.memory;
  // Picks the smallest whole divisor that brings the image under the limit. For 1920 by 1080, 2
  // still leaves 518400 pixels, while 3 gives 640 by 360 = 230400.
  int32_t k = 1;
  while (int64_t{image.width / k} * (image.height / k) > kMaxReducedPixels) ++k;
  const int32_t rw = image.width / k, rh = image.height / k;
  if (rw < 1 || rh < 1) return kSkinExtractInvalid;
  int32_t result = qfvideomskd_ImgCreate(memory, &reduced, image.format, rw, rh);
  if (result == kOk) result = qfvideomskd_ImgZoomOut_SimpleIntegr(memory, &image, &reduced, k, k);
  if (result == kOk) {
    result = qfvideomskd_FaceinfoResize(memory, static_cast<float>(image.width) / rw,
                                        static_cast<float>(image.height) / rh, &faces, &small);
  }
  if (result != kOk) return result;
  qfvideomskd_FaceinfoAdjust(&small, rw, rh);
  uint8_t* replaced = nullptr;
  // A copy of the caller's mask structure, put back on failure so that it doesn't point at a
  // released buffer.
  MattingMask given = mask;
  result = prepare_mask(extractor, image, small, rw, rh, mask, replaced);
  if (result != kOk) {
    mask = given;
    return result;
  }
  const bool made = !extractor.caller_owns_mask;
  // Only a mask made in this call is released; one that belongs to the caller is left in place.
  const auto fail = [&](int32_t code) {
    if (made) {
      qfvideomskd_MskRelease(memory, &mask);
      mask = given;
    }
    return code;
  };
  for (int32_t y = 0; y < mask.height; ++y) {
    std::memset(mask.data + static_cast<ptrdiff_t>(y) * mask.pitch, 0, mask.width);
  }
  FaceMasks masks{memory};
  masks.masks = allocate_records<UtilityMask*>(memory, small.count);
  if (!masks.masks) return fail(kErrOutOfMemory);
  std::fill_n(masks.masks, small.count, nullptr);
  masks.count = small.count;
  for (int32_t i = 0; i < small.count; ++i) {
    masks.masks[i] = create_utility(memory, mask.width, mask.height);
    if (!masks.masks[i]) return fail(kErrOutOfMemory);
  }
  // Must come before the matting, which takes slot i for face i.
  match_slots(extractor, small, rw, rh);
  result = QSE_Video_SkinExtractFaces(memory, &extractor, &small, &reduced, 0, small.count - 1,
                                      masks.masks);
  if (result != kOk) return fail(result);
  // The merged matte is built from this frame's raw masks, before keep_face_masks moves some of
  // them away. The next frame's prior is thus free of the smoothing applied to the output.
  if (extractor.matte_flag) {
    UtilityMask* merged = create_utility(memory, mask.width, mask.height);
    if (!merged) return fail(kErrOutOfMemory);
    for (int32_t i = 0; i < small.count; ++i) max_into(*masks.masks[i], *merged);
    free_utility_mask(memory, extractor.previous_merged_matte);
    extractor.previous_merged_matte = merged;
    // Rectangles are stored in mask pixels, the system match_slots and draw_prior expect: a mask
    // 320 wide for an image 640 wide gives 128. A factor of 0 would shrink all of them to a point.
    const int64_t fx = (int64_t{mask.width} << 8) / rw, fy = (int64_t{mask.height} << 8) / rh;
    if (fx == 0 || fy == 0) return fail(kSkinExtractZeroScale);
    for (int32_t r = 0; r < small.count; ++r) {
      if (!extractor.slot_has_matte[r]) continue;
      if (!extractor.slot_rect[r]) {
        extractor.slot_rect[r] = allocate_records<Rect>(memory, 1);
        if (!extractor.slot_rect[r]) return fail(kErrOutOfMemory);
      }
      *extractor.slot_rect[r] = scaled(small.rects[r], fx, fy);
    }
  } else {
    QSE_Reset(&extractor);
  }
  const float to_mask = static_cast<float>(image.width) / mask.width;
  result = qfvideomskd_FaceinfoResize(memory, to_mask, to_mask, &faces, &in_mask);
  if (result != kOk) return fail(result);
  qfvideomskd_FaceinfoAdjust(&in_mask, mask.width, mask.height);
  keep_face_masks(extractor, in_mask, masks.masks);
  UtilityMask* output = create_utility(memory, mask.width, mask.height);
  if (!output) return fail(kErrOutOfMemory);
  // The output is merged from the kept masks, not the new ones, so a face that hardly changed
  // shows exactly its earlier mask.
  for (int32_t r = 0; r < small.count; ++r) {
    if (extractor.slot_previous_matte[r]) max_into(*extractor.slot_previous_matte[r], *output);
  }
  result = blend_merged(extractor, *output);
  if (result == kOk) {
    for (int32_t y = 0; y < mask.height; ++y) {
      std::memcpy(mask.data + static_cast<ptrdiff_t>(y) * mask.pitch,
                  output->data + static_cast<ptrdiff_t>(y) * output->pitch, mask.width);
    }
  }
  free_utility_mask(memory, output);
  if (result != kOk) return fail(result);
  // Only now, with nothing left to fail, does the new buffer replace the old. The extractor and
  // the caller's structure share it, so the caller mustn't free it or use it after the next
  // successful call.
  if (made) {
    if (replaced) MMemFree(memory, replaced);
    extractor.owned_mask->data = mask.data;
  }
  return kOk;
}

}  // namespace

extern "C" {

int32_t QSE_Video_SkinExtract(SkinExtractor* extractor, const Offscreen* image,
                              const SkinFaceInfo* faces, MattingMask* mask) {
  if (!extractor || !faces) return kSkinExtractNull;
  // A frame without faces ends all tracking, and this is tested before the image and mask, which
  // may be null in that case.
  if (faces->count < 1) {
    QSE_Reset(extractor);
    return kSkinExtractNoFaces;
  }
  if (!image || !faces->rects || !mask) return kSkinExtractNull;
  if (!is_extractor_format(image->format)) return kSkinExtractUnsupportedFormat;
  if (!matting_image_fits(*image)) return kSkinExtractInvalid;
  if (faces->count > kSkinExtractSlots) return kSkinExtractTooManyFaces;
  // Starting these empty lets the releases below run even when run returns before filling them.
  Offscreen reduced{};
  SkinFaceInfo small{}, in_mask{};
  const int32_t result = run(*extractor, *image, *faces, *mask, reduced, small, in_mask);
  qfvideomskd_ImgRelease(extractor->memory, &reduced);
  qfvideomskd_FaceinfoRelease(extractor->memory, &small);
  qfvideomskd_FaceinfoRelease(extractor->memory, &in_mask);
  return result;
}

// Mattes faces first to last, both included, and stops at the first error; faces done before it
// keep their masks and updated slots.
int32_t QSE_Video_SkinExtractFaces(MemHandle memory, SkinExtractor* extractor,
                                   const SkinFaceInfo* faces, const Offscreen* reduced,
                                   int32_t first, int32_t last, UtilityMask** masks) {
  if (!extractor || !faces || !reduced || !masks || reduced->width == 0 || reduced->height == 0 ||
      !matting_image_fits(*reduced)) {
    return kSkinExtractInvalid;
  }
  if (first < 0 || last >= std::min(faces->count, kSkinExtractSlots) || !faces->rects) {
    // An empty range, such as first 3 and last 2, is a success even when the bounds or rectangles
    // wouldn't pass.
    return first > last ? kOk : kSkinExtractInvalid;
  }
  for (int32_t i = first; i <= last; ++i) {
    if (!masks[i]) return kSkinExtractNull;
    if (const int32_t result = matte_face(memory, *extractor, *faces, *reduced, i, *masks[i])) {
      return result;
    }
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
