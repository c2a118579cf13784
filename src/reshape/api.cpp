// The handle, its setters and the driver that cuts work regions out of a photo.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/image/formats.h"
#include "base/version.h"
#include "quarnel/memory.h"
#include "reshape/records.h"
#include "reshape/views.h"

namespace quarnel {
namespace {

ReshapingHandle* handle_of(void* handle) { return static_cast<ReshapingHandle*>(handle); }

// The zeroing matters: OZM_UninitTransform tells by null pointers which parts of a half-built
// handle exist.
void* zeroed_block(MemHandle memory, int32_t size) {
  void* block = MMemAlloc(memory, size);
  if (block != nullptr) MMemSet(block, 0, size);
  return block;
}

// Pitch is left out, so two images that pad their rows differently still match.
bool same_frame(const Offscreen& a, const Offscreen& b) {
  return a.width == b.width && a.height == b.height && a.format == b.format;
}

void copy_whole(const Offscreen& source, Offscreen& destination) {
  ozmCopyOffscnData(&source, &destination);
}

// The eye pass of types 0 and 2 over the eye rectangles inside `region`.
int32_t enlarge_eyes(ReshapingHandle& handle, const Offscreen& work, const Offscreen* destination,
                     const Rect& region, int32_t level) {
  WarpModel& model = *handle.warp;
  ozmInitBubble(level, &model);
  model.scale = ozmUpdateValueBubble;
  const uint32_t format = work.format;
  // Entries 1 and 2 of the region list are the eyes. The handle allocates exactly three
  // rectangles, so no further entry exists.
  for (int entry = 1; entry <= 2; ++entry) {
    // The eyes lie inside the face region; a turned and re-aligned one may poke out of it.
    const Rect eye = intersect(handle.regions->rects[entry], region);
    if (eye.width() <= 2 || eye.height() <= 2) continue;
    // The work view's pixel (0, 0) is the region's top left corner: with a region at (100, 50), an
    // eye that starts at x 130, y 90 is found at (30, 40) in the view.
    const Rect local = translate(eye, {-region.left, -region.top});
    Offscreen a = view_at(work, local);
    TemporaryImage temporary;
    Offscreen b;
    if (destination != nullptr) {
      b = view_at(*destination, local);
    } else {
      // The warp reads a and writes b, so without a destination b has to be a temporary image.
      if (temporary.clone(handle.memory, a) != kOk) return kResultOutOfMemory;
      b = temporary.image();
    }
    const int32_t result = ozmCallForModel(handle.memory, &model, &eye, &a, &b, pixel_step(format),
                                           kModelEye, handle.mode, level, format);
    if (result != kOk) return result;
    // The enlarged eye goes back into the work view. Without a destination this is how it reaches
    // the photo, and for kReshapeEyesAndSlender the chin pass that follows takes this view as its
    // source.
    ozmCopyOffscnData(&b, &a);
    // Sharpening reads the warped b and writes a, so from here on the work view holds the
    // sharpened eye and b the unsharpened one.
    if (handle.mode == kReshapeStill && eye.width() > 8 && eye.height() > 8 &&
        is_reshape_yuv(format)) {
      const int w = eye.width();
      const int h = eye.height();
      if (format == kFormatYuyv) {
        ozmSharpenEdge_YUYV(b.ppu8Plane[0], w, h, b.pi32Pitch[0], a.ppu8Plane[0], a.pi32Pitch[0],
                            0.5f);
      } else if (format == kFormatY1vy0u) {
        ozmSharpenEdge_YVYU(b.ppu8Plane[0], w, h, b.pi32Pitch[0], a.ppu8Plane[0], a.pi32Pitch[0],
                            0.5f);
      } else {
        ozmSharpenEdge_YUVPlanar(b.ppu8Plane[0], w, h, b.pi32Pitch[0], a.ppu8Plane[0],
                                 a.pi32Pitch[0], 0.5f);
      }
      // With eye enlargement alone no later pass reads the work view, so a separate destination
      // needs its own copy of the sharpened eye.
      if (handle.type == kReshapeEyeEnlargement && destination != nullptr) {
        ozmCopyOffscnData(&a, &b);
      }
    }
  }
  return kOk;
}

int32_t transform_expression(ReshapingHandle& handle, const Offscreen& work,
                             const Offscreen* destination, const Rect& rect) {
  // Finds the expression region by exact equality of rectangles, so the caller has to pass the one
  // that region building produced, unclipped. When none matches, nothing is changed and the call
  // counts as a success.
  const ExpressionRegion* match = handle.expression->regions;
  while (match != nullptr && !(match->rect == rect)) match = match->next;
  if (match == nullptr) return kOk;
  TransformState& state = *handle.state;
  const Point origin{rect.left, rect.top};
  if (handle.type == kReshapeNoseHighlight) {
    // Level and width are held aside and written back after the init call, so that the highlight
    // works with the values the state had before it.
    const int32_t level = state.nose_level;
    const int32_t nose_width = state.nose_width;
    ozmInitTransformForNose(&state, &work, destination, &origin, 0, handle.image_width,
                            handle.image_height);
    state.nose_level = level;
    state.nose_width = nose_width;
    state.turned_width = handle.turned_width;
    state.turned_height = handle.turned_height;
    // Region building has already turned a rolled nose back into the photo's frame. Only a
    // failed allocation is reported.
    const int32_t result = ozmDoNoseHighlightNew(handle.memory, &state, match, 0);
    return result == kResultOutOfMemory ? result : kOk;
  }
  ozmInitTransform(&state, &work, destination, &origin, 0);
  state.turned_width = handle.turned_width;
  state.turned_height = handle.turned_height;
  // Pairs are in photo coordinates, while the transform works on the view. Taking the rectangle's
  // corner off both ends leaves each displacement as it was: with the corner at (100, 50), a pair
  // from (120, 80) to (124, 80) becomes (20, 30) to (24, 30).
  ExpressionRegion local = *match;
  for (int i = 0; i < local.point_pair_count; ++i) {
    local.point_pairs[i].source = local.point_pairs[i].source - origin;
    local.point_pairs[i].destination = local.point_pairs[i].destination - origin;
  }
  for (int i = 0; i < local.line_pair_count; ++i) {
    for (int end = 0; end < 2; ++end) {
      local.line_pairs[i].source[end] = local.line_pairs[i].source[end] - origin;
      local.line_pairs[i].destination[end] = local.line_pairs[i].destination[end] - origin;
    }
  }
  // As for the nose, a result other than out of memory is passed on as success, so one region that
  // cannot be transformed does not stop the rest.
  return ozmDoTransform(handle.memory, &state, &local) == kResultOutOfMemory ? kResultOutOfMemory
                                                                             : kOk;
}

Version* copy_version(Version* record, int32_t build, const char* text) {
  if (record == nullptr) return nullptr;
  *record = {1, 1, 12021, build, text, kBuildDate, kCopyright};
  return record;
}

}  // namespace

extern "C" {

// Builds the handle and its sub-records as a whole or not at all: after a failure *out is null and
// what was allocated has been freed.
int32_t OZM_InitTransform(MemHandle memory, void** out) {
  if (out == nullptr) return kResultInvalidParam;
  *out = nullptr;
  auto* handle = static_cast<ReshapingHandle*>(zeroed_block(memory, sizeof(ReshapingHandle)));
  if (handle == nullptr) return kResultOutOfMemory;
  handle->memory = memory;
  handle->warp = static_cast<WarpModel*>(zeroed_block(memory, sizeof(WarpModel)));
  handle->state = static_cast<TransformState*>(zeroed_block(memory, sizeof(TransformState)));
  handle->expression =
      static_cast<ExpressionRecord*>(zeroed_block(memory, sizeof(ExpressionRecord)));
  handle->regions = static_cast<RegionList*>(zeroed_block(memory, sizeof(RegionList)));
  Rect* rects = static_cast<Rect*>(zeroed_block(memory, 3 * sizeof(Rect)));
  if (handle->regions != nullptr) handle->regions->rects = rects;
  void* as_void = handle;
  if (handle->warp == nullptr || handle->state == nullptr || handle->expression == nullptr ||
      handle->regions == nullptr || rects == nullptr) {
    // The rectangles are freed through the region list. When that list is the allocation that
    // failed, nothing owns them and they have to go here.
    if (handle->regions == nullptr && rects != nullptr) MMemFree(memory, rects);
    OZM_UninitTransform(&as_void);
    return kResultOutOfMemory;
  }
  *out = handle;
  return kOk;
}

// Takes finished and half-built handles, and does nothing for a null one. The caller's pointer is
// cleared, so a second call through it is harmless.
int32_t OZM_UninitTransform(void** pointer) {
  if (pointer == nullptr || *pointer == nullptr) return kOk;
  ReshapingHandle* handle = handle_of(*pointer);
  // Read first, because the handle that holds it is itself freed from this memory below.
  const MemHandle memory = handle->memory;
  if (handle->warp != nullptr) MMemFree(memory, handle->warp);
  ozmUninitTransform(memory, handle->state, handle->expression);
  if (handle->regions != nullptr) {
    if (handle->regions->rects != nullptr) MMemFree(memory, handle->regions->rects);
    MMemFree(memory, handle->regions);
  }
  MMemFree(memory, handle);
  *pointer = nullptr;
  return kOk;
}

// The mode is checked but the type is not: OZM_DoTransform returns success without touching a
// pixel for a type it does not handle.
int32_t OZM_Init(MemHandle memory, int32_t type, int32_t mode, void** out) {
  if (out == nullptr || (mode != kReshapeVideo && mode != kReshapeStill)) {
    return kResultInvalidParam;
  }
  const int32_t result = OZM_InitTransform(memory, out);
  if (result != kOk) return result;
  ReshapingHandle* handle = handle_of(*out);
  handle->mode = mode;
  handle->type = type;
  handle->intensity[0] = 50;
  // The second intensity is the eye level of the combined type. The other types start with 0
  // there, so that it does not defeat the test for no work in OZM_Transform.
  handle->intensity[1] = type == kReshapeEyesAndSlender ? 50 : 0;
  return kOk;
}

// Clears just this function's copy of the pointer. The caller's own still holds the old address
// and must not be used again.
int32_t OZM_UnInit(void* handle) { return OZM_UninitTransform(&handle); }

// Also writes the clamped values back into the caller's array.
int32_t OZM_SetIntensity(void* pointer, int32_t intensities[2]) {
  if (pointer == nullptr || intensities == nullptr) return kResultInvalidParam;
  ReshapingHandle* handle = handle_of(pointer);
  for (int i = 0; i < 2; ++i) {
    intensities[i] = std::clamp(intensities[i], 0, 100);
    // Levels 1 to 4 are raised to 5 in the handle, but not in the array: {-3, 3} leaves {0, 3}
    // with the caller and {0, 5} in the handle.
    handle->intensity[i] = intensities[i] >= 1 && intensities[i] <= 4 ? 5 : intensities[i];
  }
  return kOk;
}

// Runs the handle's type on one region. The work view and the destination are already cut to the
// region, while rect says where it lies in the photo, so all three must have the same size.
int32_t OZM_DoTransform(void* pointer, const Offscreen* work, const Offscreen* destination,
                        const Rect* rect) {
  if (pointer == nullptr || work == nullptr || rect == nullptr) return kResultInvalidParam;
  if (destination != nullptr &&
      (destination->width != work->width || destination->height != work->height)) {
    return kResultInvalidParam;
  }
  if (rect->width() != work->width || rect->height() != work->height) return kResultInvalidParam;
  if (!host_record_fits(*work) || (destination != nullptr && !host_record_fits(*destination))) {
    return kResultInvalidParam;
  }
  ReshapingHandle& handle = *handle_of(pointer);
  const int32_t type = handle.type;
  if (type >= kReshapeSmileDefine && type <= kReshapeNoseHighlight) {
    return transform_expression(handle, *work, destination, *rect);
  }
  if (type < 0 || type > kReshapeEyeEnlargement) return kOk;
  // The combined type keeps its chin level in the first intensity and its eye level in the second;
  // eye enlargement alone uses the first.
  const int32_t eye_level =
      type == kReshapeEyesAndSlender ? handle.intensity[1] : handle.intensity[0];
  if (eye_level > 0 && type != kReshapeSlenderFace) {
    const int32_t result = enlarge_eyes(handle, *work, destination, *rect, eye_level);
    if (result != kOk) return result;
  }
  if (type == kReshapeEyeEnlargement) return kOk;
  const int32_t level = handle.intensity[0];
  if (level <= 0) return kOk;
  // Eyes and chin share the one warp record, so it is set up anew here, after the eye pass has
  // finished with it.
  ozmInitSharpChin(level, handle.warp);
  handle.warp->scale = ozmUpdateValueSharpChin;
  return ozmCallForModel(handle.memory, handle.warp, rect, work, destination,
                         pixel_step(work->format), kModelSlenderFace, handle.mode, level,
                         work->format);
}

// For each face, builds the regions, cuts a view for each region and runs OZM_DoTransform on it.
// Faces are handled in order and each works on the result of those before it. An error ends the
// call at once, with the regions already done left changed.
int32_t OZM_Transform(void* pointer, const Offscreen* image, const ReshapingFaceInfo* faces,
                      const Offscreen* destination) {
  if (pointer == nullptr || image == nullptr || faces == nullptr ||
      faces->orientations == nullptr) {
    return kResultInvalidParam;
  }
  ReshapingHandle& handle = *handle_of(pointer);
  // With both levels at 0 the call ends before any copy, so a separate destination is not filled
  // either.
  if (handle.intensity[0] == 0 && handle.intensity[1] == 0) return kOk;
  const uint32_t format = image->format;
  // These cases hand the warp a source and a destination that are different images. The others are
  // edited in place in the target, which is the photo itself or a full copy of it.
  const bool separate = handle.type == kReshapeSmileDefine || handle.type == kReshapeCheekLift ||
                        !is_reshape_yuv(format);
  if (destination != nullptr && !same_frame(*image, *destination)) return kResultInvalidParam;
  // Only the layouts that the warps read are read, the whole image first when it is copied.
  if (is_reshape_yuv(format) &&
      (!host_record_fits(*image) || (destination != nullptr && !host_record_fits(*destination)))) {
    return kResultInvalidParam;
  }
  Offscreen target = destination != nullptr ? *destination : *image;
  if (!separate && destination != nullptr) copy_whole(*image, target);
  // Points are split evenly between the faces: 190 points for 2 faces give 95 each, and the second
  // face starts at point 95.
  const int32_t per_face = faces->face_count > 0 ? faces->total_point_count / faces->face_count : 0;
  for (int32_t face = 0; face < faces->face_count; ++face) {
    const int32_t orientation = faces->orientations[face];
    // A face with an orientation outside the known range is skipped and is no error.
    if (orientation < kOrientUpright || orientation > kOrient180) continue;
    const Point* points = faces->points != nullptr ? faces->points + face * per_face : nullptr;
    RegionList* regions = nullptr;
    int32_t result = OZM_GetTransformRegion(
        &handle, image, faces->rects != nullptr ? &faces->rects[face] : nullptr, orientation,
        points, points != nullptr ? per_face : 0, handle.type, handle.intensity, &regions);
    // A failing face gives its expression regions back too, or the next call would add to them.
    ScopeExit release([&] { ozmReleaseExpRegion(handle.memory, handle.expression); });
    if (result != kOk) return result;
    handle.warp->image_width = image->width;
    handle.warp->image_height = image->height;
    for (int32_t entry = 0; entry < regions->count; ++entry) {
      const Rect rect = regions->rects[entry];
      if (rect.width() <= 2 || rect.height() <= 2) continue;
      if (!separate) {
        const Offscreen view = view_at(target, rect);
        result = OZM_DoTransform(&handle, &view, nullptr, &rect);
      } else if (destination != nullptr && destination->ppu8Plane[0] != image->ppu8Plane[0]) {
        const Offscreen source = view_at(*image, rect);
        Offscreen into = view_at(*destination, rect);
        // The region is filled from the photo first, so that pixels the pass leaves alone are
        // right too. Destination pixels outside the regions are not written on this path and stay
        // as the caller left them.
        ozmCopyOffscnData(&source, &into);
        result = OZM_DoTransform(&handle, &source, &into, &rect);
        // While faces remain, the result is also copied back into the source image. Otherwise a
        // later region that overlaps this one would copy the unchanged photo over it. With two
        // faces this happens after the first but not after the second.
        if (face + 1 < faces->face_count) {
          Offscreen back = source;
          ozmCopyOffscnData(&into, &back);
        }
      } else {
        Offscreen into = view_at(*image, rect);
        TemporaryImage temporary;
        // Source and destination are the same image here, so the warp reads from a copy and writes
        // into the photo.
        if (temporary.clone(handle.memory, into) != kOk) return kResultOutOfMemory;
        result = OZM_DoTransform(&handle, &temporary.image(), &into, &rect);
      }
      if (result != kOk) return result;
    }
  }
  return kOk;
}

// The version getters differ in build number and text alone. Each fills the caller's record and
// returns it, or returns null for a null record.
Version* OZM_GetVersion(Version* record) {
  return copy_version(record, 45, "Quarnel reshaping 1.1.12021.45");
}
Version* OZM_GetSlenderFaceVersion(Version* record) {
  return copy_version(record, 45, "Quarnel slender face 1.1.12021.45");
}
Version* OZM_GetEyeEnlargementVersion(Version* record) {
  return copy_version(record, 45, "Quarnel eye enlargement 1.1.12021.45");
}
Version* OZM_GetSmileDefineVersion(Version* record) {
  return copy_version(record, 44, "Quarnel smile define 1.1.12021.44");
}
Version* OZM_GetCheekLiftVersion(Version* record) {
  return copy_version(record, 44, "Quarnel cheek lift 1.1.12021.44");
}
Version* OZM_GetTZoneHighLightVersion(Version* record) {
  return copy_version(record, 44, "Quarnel nose highlight 1.1.12021.44");
}

}  // extern "C"
}  // namespace quarnel
