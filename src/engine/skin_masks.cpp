// The skin mask of one face or of all faces, handed in or read out.
#include <algorithm>

#include "engine/skin_masks.h"

#include "base/mask/stack_fill.h"
#include "engine/pipeline.h"

namespace quarnel {
namespace {

// Skin masks pass between the caller and the per-face skin instances, with a negative face number
// standing for all faces. Setting a mask for all faces cuts it into one connected region per face,
// grown from a seed near the face's centre. Reading for all faces merges the detected masks into a
// buffer that the context owns. In shared-skin mode instance 0 serves everyone and a single face
// is refused. Masks allocated here have rows rounded up to four bytes, so a width of 5 takes 8.
int32_t pitch_of(int32_t width) { return (width + 3) & ~3; }

void hand_mask(SkinEngine* skin, const MaskView& mask) {
  const SkinMask record = {mask.width, mask.height, 0, mask.pitch, mask.data};
  // A failure is logged and not returned, so the callers still report success.
  log_failure("QPL_SkinMaskSet", QPL_SkinMaskSet(skin, &record));
}

[[nodiscard]] int32_t spread_to_faces(EngineContext& context, const MaskView& mask) {
  // Whole-number ratio of the heights, used for both axes: an image 1080 high with a mask 270 high
  // gives 4. A mask taller than the image gives 0, and the rectangles are then used unscaled.
  const int32_t scale = context.current_image.height / mask.height;
  Buffer<uint8_t> work_bytes =
      Buffer<uint8_t>::allocate(context.memory, int64_t{pitch_of(mask.width)} * mask.height);
  if (!work_bytes) return kErrOutOfMemory;
  const MaskView work = {work_bytes.data(), mask.width, mask.height, pitch_of(mask.width)};
  for (int32_t face = 0; face < context.face_count; ++face) {
    Rect rect = context.rects[face];
    if (scale > 0)
      rect = {rect.left / scale, rect.top / scale, rect.right / scale, rect.bottom / scale};
    const Point centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    // The work mask is shared by all faces. fill_region takes a non-zero work pixel as already
    // visited, so leftovers from the last face would block the fill and show up in this face's
    // mask.
    std::fill_n(work.data, int64_t{work.pitch} * work.height, uint8_t{0});
    Point seed{};
    // Without a seed the face is handed an all-zero mask. When memory runs out, faces already
    // handled keep their new masks.
    if (find_seed(mask, centre, seed) && !fill_region(context.memory, mask, work, seed)) {
      return kErrOutOfMemory;
    }
    hand_mask(context.skin[face], work);
    qnvJPrintf("QPL_SkinMaskSet Face=%d OK\n", face);
  }
  return kOk;
}

SkinMask detect(const EngineContext& context, int32_t slot) {
  // Zeroed first, so that if the call fails without writing, is_usable turns the mask down.
  SkinMask mask{};
  log_failure("QPL_SkinMaskDetect",
              QPL_SkinMaskDetect(context.skin[slot], context.makeup[slot], nullptr, &mask));
  return mask;
}

bool is_usable(const SkinMask& mask) { return mask.width > 0 && mask.height > 0 && mask.data; }

// Face 0's mask with every other face's taken in by the maximum, over the part that both cover.
SkinMask combine(EngineContext& context, SkinMask first, int32_t& result) {
  context.combined_mask = {};
  if (!is_usable(first)) return first;
  const int32_t pitch = pitch_of(first.width);
  // Kept in the context because the returned mask points into it. The next combine releases it, so
  // the pointer handed to the caller lasts no longer than that.
  context.combined_mask = Buffer<uint8_t>::allocate(context.memory, int64_t{pitch} * first.height);
  if (!context.combined_mask) {
    result = kErrOutOfMemory;
    return {};
  }
  SkinMask combined = {first.width, first.height, first.format, pitch,
                       context.combined_mask.data()};
  // Copied row by row, since the detected mask's pitch may differ from the rounded one.
  for (int32_t y = 0; y < first.height; ++y) {
    std::copy_n(first.data + int64_t{y} * first.pitch, first.width,
                combined.data + int64_t{y} * pitch);
  }
  for (int32_t face = 1; face < context.face_count; ++face) {
    const SkinMask mask = detect(context, face);
    if (is_usable(mask)) take_maximum(combined, mask);
    qnvJPrintf("QPL_SkinMaskDetect face %d OK!\n", face);
  }
  return combined;
}

}  // namespace

bool find_seed(const MaskView& mask, Point centre, Point& seed) {
  // The width alone bounds the search: a mask 8 wide tries rings 0 to 3, however tall it is. The
  // centre may lie outside the mask, as columns are clamped and rows tested.
  for (int32_t ring = 0; ring < mask.width / 2; ++ring) {
    const int32_t rows[2] = {centre.y - ring, centre.y + ring};
    for (int32_t x = std::max(centre.x - ring, 0); x <= std::min(centre.x + ring, mask.width - 1);
         ++x) {
      for (const int32_t y : rows) {
        if (y >= 0 && y < mask.height && mask.at(x, y)) {
          seed = {x, y};
          return true;
        }
      }
    }
  }
  return false;
}

bool fill_region(MemHandle memory, const MaskView& source, const MaskView& work, Point seed) {
  const int64_t capacity = int64_t{source.width} * source.height;
  Buffer<StackPoint<int32_t>> stack = Buffer<StackPoint<int32_t>>::allocate(memory, capacity);
  if (!stack) return false;
  const auto open = [&](int32_t x, int32_t y) { return !work.at(x, y) && source.at(x, y); };
  const auto visit = [&](int32_t x, int32_t y) {
    if (!open(x, y)) return false;
    // The copied value doubles as the visited mark. It is non-zero because open has just checked
    // the source, so no pixel is taken twice.
    work.at(x, y) = source.at(x, y);
    return true;
  };
  // The bounds test must come before open, which reads both masks at the position.
  const auto wanted = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < source.width && y < source.height && open(x, y);
  };
  // A spare of 3: a point's pushes may fill the stack to its last entry.
  stack_fill(stack.data(), capacity, seed.x, seed.y, visit, wanted, FillOrder::kLeftFirst, 3);
  return true;
}

void take_maximum(const SkinMask& into, const SkinMask& other) {
  for (int32_t y = 0; y < std::min(other.height, into.height); ++y) {
    uint8_t* to = into.data + int64_t{y} * into.pitch;
    const uint8_t* from = other.data + int64_t{y} * other.pitch;
    // Pixels of `into` beyond the overlap keep their values; inside it, 40 against 90 gives 90.
    for (int32_t x = 0; x < std::min(other.width, into.width); ++x)
      to[x] = std::max(to[x], from[x]);
  }
}

int32_t QNV_SetSkinMask(EngineHandle engine, int32_t face, const AreaMask* mask) {
  qnvJPrintf("\n=============QNV_SetSkinMask============\n");
  qnvJPrintf("lFaceCur=%d\n", face);
  EngineContext* context = context_of(engine);
  if (!context || face >= context->face_count || !mask || !mask->data ||
      mask->rect.right - mask->rect.left <= 0 || mask->rect.bottom - mask->rect.top <= 0) {
    return kErrInvalidParam;
  }
  // The rectangle starts at the origin: its far sides are the mask's size.
  const MaskView view = {mask->data, mask->rect.right, mask->rect.bottom, mask->pitch};
  const bool shared = context->mode & kModeSharedSkin;
  if (shared && face >= 0) return kErrSharedSkin;
  // A single path serves both cases, as a shared request that gets here has a negative face and
  // goes to instance 0.
  if (shared || face >= 0) {
    hand_mask(context->skin[shared ? 0 : face], view);
    qnvJPrintf("QPL_SkinMaskSet Face=%d OK\n", face);
    return kOk;
  }
  return spread_to_faces(*context, view);
}

int32_t QNV_GetSkinMask(EngineHandle engine, int32_t face, AreaMask* mask) {
  qnvJPrintf("\n=============QNV_GetSkinMask============\n");
  EngineContext* context = context_of(engine);
  if (!context || face >= context->face_count || !mask) return kErrInvalidParam;
  int32_t result = kOk;
  SkinMask found{};
  if (context->mode & kModeSharedSkin) {
    if (face >= 0) return kErrSharedSkin;
    found = detect(*context, 0);
    qnvJPrintf("QPL_SkinMaskDetect all face OK!\n");
  } else if (face >= 0) {
    found = detect(*context, face);
    qnvJPrintf("QPL_SkinMaskDetect face %d OK!\n", face);
  } else {
    found = detect(*context, 0);
    qnvJPrintf("QPL_SkinMaskDetect face 0 OK!\n");
    if (context->face_count > 1) found = combine(*context, found, result);
    // Leaves before the caller's mask is written. A missing skin mask, by contrast, still fills it
    // in and then returns kErrNoSkinMask.
    if (result != kOk) return result;
  }
  *mask = {found.data, found.pitch, {0, 0, found.width, found.height}};
  return is_usable(found) ? kOk : kErrNoSkinMask;
}

}  // namespace quarnel
