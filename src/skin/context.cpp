// The QPL_ context: creation, reset, the mask setter, release, format translation, versions and
// the image helpers over the external format enum.
#include <cstring>

#include "base/buffer.h"
#include "base/colour/colour.h"
#include "base/image/image.h"
#include "base/memory/memory_names.h"
#include "skin/arrays.h"
#include "skin/context.h"

namespace quarnel {
namespace {

constexpr uint32_t kInteriorOfExternal[] = {
    kSkinGray, kSkinY1vy0u, kSkinYuyv, kSkinNv12, kSkinNv21, kSkinI420,
    kSkinI422, kSkinYyuv,   kSkinUyvy, kSkinNv16, kSkinI444, kSkinFormatUntranslated,
    kSkinYuv,  kSkinY8u4v4, kSkinBgr,  kSkinRgb,
};

template <typename T>
T* copy_array(MemHandle memory, const T* source, int32_t count) {
  T* copy = allocate_array<T>(memory, count);
  if (copy != nullptr) {
    std::memcpy(static_cast<void*>(copy), source, sizeof(T) * static_cast<size_t>(count));
  }
  return copy;
}

void free_faces(SkinEngine& engine) {
  MemHandle memory = engine.memory;
  PL31JMemFree(memory, engine.face_histograms);
  PL31JMemFree(memory, engine.rects);
  PL31JMemFree(memory, engine.rolls);
  if (engine.outlines != nullptr) {
    for (int32_t i = 0; i < engine.face_count; ++i) PL31JMemFree(memory, engine.outlines[i].points);
    PL31JMemFree(memory, engine.outlines);
  }
  engine.face_histograms = nullptr;
  engine.rects = nullptr;
  engine.rolls = nullptr;
  engine.outlines = nullptr;
}

// Copies the faces of a reset. False when memory runs out; what was copied stays for free_faces.
bool copy_faces(SkinEngine& engine, const SkinFaces& faces) {
  const int32_t count = engine.face_count;
  if (faces.rects == nullptr || count <= 0) return true;
  MemHandle memory = engine.memory;
  if (!(engine.rects = copy_array(memory, faces.rects, count))) return false;
  if (faces.rolls != nullptr && !(engine.rolls = copy_array(memory, faces.rolls, count))) {
    return false;
  }
  if (faces.outlines == nullptr) return true;
  engine.outlines = allocate_zeroed<OutlineEntry>(memory, count);
  if (engine.outlines == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    const OutlineEntry& source = faces.outlines[i];
    engine.outlines[i].count = source.count;
    if (source.count <= 0 || source.points == nullptr) continue;
    if (!(engine.outlines[i].points = copy_array(memory, source.points, source.count))) {
      return false;
    }
  }
  return true;
}

// A skin image whose format holds the interior code; the caller's record is not changed.
SkinImage translated(const SkinImage& image) {
  SkinImage copy;
  QPL_TransToInteriorImgFmt(&copy, &image);
  return copy;
}

// A pixel that the single-pixel helpers may touch: inside an image that has pixels.
bool holds_pixel(const SkinImage* image, int32_t x, int32_t y) {
  return image != nullptr && image->plane[0] != nullptr && x >= 0 && y >= 0 && x < image->width &&
         y < image->height;
}

constexpr Version kVersion = {
    3, 1, 0, 10605, "1.0.10605", "26/12/2026", "Copyright 2026 The Quarnel Authors"};

}  // namespace

uint32_t interior_skin_code(uint32_t external) {
  return external < std::size(kInteriorOfExternal) ? kInteriorOfExternal[external] : external;
}

extern "C" {

int32_t QPL_Init(MemHandle memory, uint32_t flags, SkinEngine** out) {
  if (out == nullptr) return kErrInvalidParam;
  Owned<SkinEngine> engine = Owned<SkinEngine>::create(memory);
  *out = nullptr;
  if (!engine) return kErrOutOfMemory;
  engine->memory = memory;
  engine->flags = flags;
  for (int c = 0; c < 3; ++c) {
    std::memcpy(engine->reference[c], kReferenceHistograms[c]->data(),
                sizeof(engine->reference[c]));
  }
  *out = engine.release();
  if ((flags & kSkinOwnExtractor) != 0) {
    const int32_t result = QSE_Create(memory, &(*out)->extractor);
    if (result != kOk) return result;
  }
  return PL31Thread_Init(memory, &(*out)->pool);
}

void QPL_UnInit(SkinEngine* engine) {
  if (engine == nullptr) return;
  if (engine->extractor != nullptr) QSE_Release(engine->extractor);
  PL31Thread_UnInit(engine->pool);
  MemHandle memory = engine->memory;
  PL31MaskRelease(memory, &engine->mask);
  for (Mask& mask : engine->spare_masks) PL31MaskRelease(memory, &mask);
  PL31JMemFree(memory, engine->refinement_histogram);
  free_faces(*engine);
  Owned<SkinEngine>::adopt(memory, engine).reset();
}

int32_t QPL_ResetFacesInImage(SkinEngine* engine, const SkinImage* image, const SkinFaces* faces) {
  if (engine == nullptr || image == nullptr || faces == nullptr) return kErrInvalidParam;
  engine->image = translated(*image);
  PL31MaskRelease(engine->memory, &engine->mask);
  free_faces(*engine);
  engine->face_count = faces->count > 0 ? faces->count : 0;
  if (!copy_faces(*engine, *faces)) {
    free_faces(*engine);
    engine->face_count = 0;
    return kErrOutOfMemory;
  }
  engine->extra = faces->extra;
  return kOk;
}

int32_t QPL_SkinMaskSet(SkinEngine* engine, const SkinMask* mask) {
  if (engine == nullptr) return kErrInvalidParam;
  if (mask == nullptr) return kOk;
  if (mask->width <= 0 || mask->height <= 0 || mask->data == nullptr || mask->pitch < mask->width ||
      engine->image.width / mask->width == 0) {
    return kErrInvalidParam;
  }
  Mask& own = engine->mask;
  if (mask->data == own.data) {
    // The buffer that detection handed out: it may only shrink.
    if (mask->width > own.width || mask->height > own.height ||
        int64_t{mask->pitch} * mask->height > int64_t{own.pitch} * own.height ||
        mask->pitch < mask->width) {
      return kErrInvalidParam;
    }
    own.width = mask->width;
    own.height = mask->height;
    own.pitch = mask->pitch;
  } else {
    PL31MaskRelease(engine->memory, &own);
    const int32_t result = PL31MaskCreate(engine->memory, &own, mask->width, mask->height);
    if (result != kOk) return result;
    PL31JImgMemCpy(own.data, own.pitch, mask->data, mask->pitch, mask->width, mask->height);
  }
  engine->mask_scale = static_cast<int32_t>(static_cast<uint32_t>(engine->image.width) /
                                            static_cast<uint32_t>(own.width));
  own.valid.right = own.width;
  own.valid.bottom = own.height;
  return kOk;
}

int32_t QPL_EnableMultiThread(SkinEngine* engine, int32_t on) {
  if (engine == nullptr) return kErrInvalidParam;
  engine->multi_thread = on;
  return kOk;
}

void QPL_SaveSkinMask(SkinEngine*) {}

SkinImage* QPL_TransToInteriorImgFmt(SkinImage* destination, const SkinImage* source) {
  if (destination == nullptr || source == nullptr) return destination;
  *destination = *source;
  destination->format = interior_skin_code(source->format);
  return destination;
}

const Version* QPL_GetPellaniVersion() { return &kVersion; }
const Version* QPL_GetSkinMaskVersion() { return QSE_GetVersion(); }

void QPL_SetPixel(const SkinImage* image, int32_t x, int32_t y, uint32_t pixel) {
  if (!holds_pixel(image, x, y)) return;
  const SkinImage copy = translated(*image);
  PL31ImgSetPixel(&copy, x, y, pixel);
}

uint32_t QPL_GetPixel(const SkinImage* image, int32_t x, int32_t y) {
  if (!holds_pixel(image, x, y)) return 0;
  const SkinImage copy = translated(*image);
  return PL31ImgGetPixel(&copy, x, y);
}

SkinImage* QPL_ImgOffSet(SkinImage* out, const SkinImage* image, int32_t x, int32_t y) {
  if (out == nullptr || image == nullptr) return out;
  SkinImage copy = translated(*image);
  PL31ImgOffset(&copy, x, y);
  copy.format = image->format;
  *out = copy;
  return out;
}

int32_t QPL_Cpy(const SkinImage* source, SkinImage* destination) {
  if (source == nullptr || destination == nullptr) return kErrInvalidParam;
  const SkinImage from = translated(*source);
  const SkinImage to = translated(*destination);
  if (!skin_record_fits(from) || !skin_record_fits(to)) return kErrInvalidParam;
  return PL31ImgCpy(&from, &to);
}

int32_t QPL_ImgFmtTrans(const SkinImage* source, SkinImage* destination) {
  if (source == nullptr || destination == nullptr) return kErrInvalidParam;
  const SkinImage from = translated(*source);
  const SkinImage to = translated(*destination);
  if (!skin_record_fits(from) || !skin_record_fits(to)) return kErrInvalidParam;
  return PL31ImgFmtTrans(&from, &to);
}

void QPL_ImgRelease(MemHandle memory, SkinImage* image) {
  if (image == nullptr) return;
  SkinImage copy = translated(*image);
  PL31ImgRelease(memory, &copy);
}

int32_t QPL_ImgCreate(MemHandle memory, SkinImage* image, int32_t width, int32_t height,
                      uint32_t format) {
  if (image == nullptr) return kErrInvalidParam;
  SkinImage copy{};
  const int32_t result = PL31ImgCreate(memory, &copy, interior_skin_code(format), width, height);
  if (result == kOk) {
    *image = copy;
    image->format = format;
  }
  return result;
}

}  // extern "C"
}  // namespace quarnel
