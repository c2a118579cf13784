// The lookup-table skin extractor: the frame is sampled nearest-neighbour at the mask's size,
// each pixel's Y and its pair's U and V index the trained 16 x 128 x 128 skin-likelihood table,
// and the video form averages the result with the previous frame's smoothed mask and takes a
// 17 x 17 box mean.
#include <algorithm>
#include <cstring>
#include <utility>

#include "base/buffer.h"
#include "base/filters/filters.h"
#include "base/image/matting_formats.h"
#include "base/layout.h"
#include "models/skin_likelihood.h"
#include "quarnel/frame_soften.h"
#include "skin/soften/frame_kernels.h"

namespace quarnel {

struct LutSkinExtractor {
  MemHandle memory;
  MattingMask* previous;
  int32_t first_frame;
};

namespace {

constexpr int kFaceScale = 8;      // Face rectangles are taken on a mask of 1/8 the image.
constexpr int kFaceStart = 10000;  // Where the faces' bounding box starts its left and top.
constexpr int kBoxSide = 17;       // The video form's box mean.
constexpr int kBoxWorkBytes = 38;  // The box mean's work bytes per mask column.

// The 8.8 step of the nearest-neighbour resampling of `source_size` pixels to `count`.
int64_t sample_step(int source_size, int count) { return (int64_t{source_size} << 8) / count; }

// Source positions at that step, clamped to the last one below `limit`.
void sample_positions(int64_t step, int count, int limit, int32_t* positions) {
  for (int k = 0; k < count; ++k) {
    positions[k] = static_cast<int32_t>(std::min<int64_t>((128 + k * step) >> 8, limit - 1));
  }
}

// The layouts the extractor samples.
template <typename Kernel>
bool with_sampled_layout(Layout layout, Kernel&& kernel) {
  return with_layout<Layout::kYuyv, Layout::kNv12, Layout::kNv21>(layout, kernel);
}

bool image_usable(const Offscreen& image) {
  if (image.width <= 0 || image.height <= 0 || image.ppu8Plane[0] == nullptr) return false;
  const LayoutInfo info = describe(layout_of_matting(image.format));
  if (info.plane_count == 1) return image.pi32Pitch[0] >= info.row_bytes(0, image.width);
  // The chroma plane is sampled at its width rounded down.
  return image.ppu8Plane[1] != nullptr && image.pi32Pitch[0] >= image.width &&
         image.pi32Pitch[1] >= std::max(1, image.width >> info.chroma_shift_x) * info.u.run_step;
}

// The sampled source positions: every column and row, and the chroma plane's pairs and rows.
struct Samples {
  const int32_t* xs;
  const int32_t* ys;
  const int32_t* cxs;
  const int32_t* cys;
};

// The image as packed Y0 U Y1 V at the sampled positions: each output pair takes the luma of its
// two sampled pixels, and its chroma, in a layout whose chroma rows are shared, on the chroma
// plane's own grid, otherwise from the source pair that holds its first sampled pixel.
template <Layout L>
void to_packed(const ImageView& image, const Samples& at, uint8_t* packed, int packed_pitch,
               int width, int height) {
  constexpr LayoutInfo kInfo = describe(L);
  constexpr LayoutInfo kOut = describe(Layout::kYuyv);
  constexpr bool kOwnGrid = kInfo.chroma_shift_y > 0;
  constexpr int kRows = 1 << kInfo.chroma_shift_y;
  const int pairs = width / 2;
  for (int y = 0; y + kRows <= height; y += kRows) {
    const int chroma_row = kOwnGrid ? at.cys[y >> kInfo.chroma_shift_y] : at.ys[y];
    const uint8_t* u_row = image.plane_row(kInfo.u.plane, chroma_row);
    const uint8_t* v_row = image.plane_row(kInfo.v.plane, chroma_row);
    for (int r = 0; r < kRows; ++r) {
      const uint8_t* luma = image.plane_row(0, at.ys[y + r]);
      uint8_t* out = packed + static_cast<ptrdiff_t>(y + r) * packed_pitch;
      for (int j = 0; j < pairs; ++j) {
        const int chroma = kOwnGrid ? at.cxs[j] : at.xs[2 * j] >> kInfo.chroma_shift_x;
        out[kOut.y_at(2 * j)] = luma[kInfo.y_at(at.xs[2 * j])];
        out[kOut.u_at(2 * j)] = u_row[kInfo.u.at(chroma)];
        out[kOut.y_at(2 * j + 1)] = luma[kInfo.y_at(at.xs[2 * j + 1])];
        out[kOut.v_at(2 * j)] = v_row[kInfo.v.at(chroma)];
      }
    }
  }
}

// A work image of the image form, its planes given back by QSE_LUTFreeImage.
struct WorkImage {
  MemHandle memory;
  Offscreen image{};
  explicit WorkImage(MemHandle owner) : memory(owner) {}
  WorkImage(const WorkImage&) = delete;
  WorkImage& operator=(const WorkImage&) = delete;
  ~WorkImage() { QSE_LUTFreeImage(memory, &image); }
};

// The frame at the mask's size as packed Y0 U Y1 V (pitch 2 x even width). Pixels that no whole
// pair or, for the semi-planar codes, no whole 2 x 2 group reaches stay 0.
int32_t resample(MemHandle memory, const Offscreen& image, int width, int height, Offscreen& work) {
  const int even_width = (width + 1) & ~1;
  const int packed_pitch = 2 * even_width;
  work.format = kMattingYuyv;
  work.width = width;
  work.height = height;
  work.pi32Pitch[0] = packed_pitch;
  work.ppu8Plane[0] =
      static_cast<uint8_t*>(allocate_aligned(memory, int64_t{packed_pitch} * height, 1, 1));
  if (work.ppu8Plane[0] == nullptr) return kResultOutOfMemory;
  uint8_t* const packed = work.ppu8Plane[0];
  std::memset(packed, 0, static_cast<size_t>(packed_pitch) * height);
  Buffer<int32_t> xs = Buffer<int32_t>::allocate(memory, even_width);
  Buffer<int32_t> ys = Buffer<int32_t>::allocate(memory, height);
  Buffer<int32_t> cxs = Buffer<int32_t>::allocate(memory, even_width / 2);
  Buffer<int32_t> cys = Buffer<int32_t>::allocate(memory, height / 2 + 1);
  if (!xs || !ys || !cxs || !cys) return kResultOutOfMemory;
  const int64_t step_x = sample_step(image.width, width);
  const int64_t step_y = sample_step(image.height, height);
  sample_positions(step_x, width, image.width, xs.data());
  sample_positions(step_y, height, image.height, ys.data());
  // The chroma plane is sampled per pair at the same steps, clamped to its half size.
  sample_positions(step_x, width / 2, std::max(1, image.width / 2), cxs.data());
  sample_positions(step_y, height / 2, std::max(1, image.height / 2), cys.data());
  const Samples at{xs.data(), ys.data(), cxs.data(), cys.data()};
  const ImageView view = view_of_matting(image);
  with_sampled_layout(view.layout, [&]<Layout L>() {
    to_packed<L>(view, at, packed, packed_pitch, width, height);
  });
  return kOk;
}

Rect lookup_rect(const MattingMask& mask, const LutFaceList* faces) {
  const Rect whole{0, 0, mask.width, mask.height};
  if (faces == nullptr) return whole;
  if (faces->count <= 0 || faces->rects == nullptr) return {};
  Rect box{kFaceStart, kFaceStart, 0, 0};
  for (int i = 0; i < faces->count; ++i) {
    box.left = std::min(box.left, faces->rects[i].left);
    box.top = std::min(box.top, faces->rects[i].top);
    box.right = std::max(box.right, faces->rects[i].right);
    box.bottom = std::max(box.bottom, faces->rects[i].bottom);
  }
  const Rect scaled{box.left / kFaceScale, box.top / kFaceScale, box.right / kFaceScale,
                    box.bottom / kFaceScale};
  return {std::clamp(scaled.left, 0, mask.width), std::clamp(scaled.top, 0, mask.height),
          std::clamp(scaled.right, 0, mask.width), std::clamp(scaled.bottom, 0, mask.height)};
}

bool mask_usable(const MattingMask& mask) {
  return mask.data != nullptr && mask.width > 0 && mask.height > 0 && mask.pitch >= mask.width;
}

}  // namespace

extern "C" {

int32_t QSE_Create_LoopupTable(MemHandle memory, LutSkinExtractor** extractor) {
  if (extractor == nullptr) return kResultInvalidParam;
  Owned<LutSkinExtractor> made = Owned<LutSkinExtractor>::create(memory);
  *extractor = nullptr;
  if (!made) return kResultOutOfMemory;
  made->memory = memory;
  *extractor = made.release();
  return kOk;
}

void QSE_Release_LoopupTable(LutSkinExtractor* extractor) {
  if (extractor == nullptr) return;
  Owned<LutSkinExtractor> owned = Owned<LutSkinExtractor>::adopt(extractor->memory, extractor);
  if (MattingMask* previous = extractor->previous) {
    free_aligned(extractor->memory, previous->data, 1);
    Owned<MattingMask>::adopt(extractor->memory, previous).reset();
  }
}

void resetToFirstFrame(LutSkinExtractor* extractor) {
  if (extractor != nullptr) extractor->first_frame = 1;
}

int32_t QSE_Image_AllSkinExtract_LoopupTable(LutSkinExtractor* extractor, const Offscreen* image,
                                             MattingMask* mask, const LutFaceList* faces) {
  if (extractor == nullptr || image == nullptr || mask == nullptr || !mask_usable(*mask)) {
    return kResultInvalidParam;
  }
  if (!with_sampled_layout(layout_of_matting(image->format), []<Layout>() {})) {
    return kResultInvalidParam;
  }
  if (!image_usable(*image)) return kResultInvalidParam;
  std::memset(mask->data, 0, static_cast<size_t>(mask->pitch) * mask->height);
  WorkImage packed{extractor->memory};
  if (resample(extractor->memory, *image, mask->width, mask->height, packed.image) != kOk) {
    return kResultOutOfMemory;
  }
  const Rect rect = lookup_rect(*mask, faces);
  return QSE_LUTLookup(&packed.image, mask, &rect) == kOk ? kOk : kResultFailed;
}

int32_t QSE_LUTLookup(const Offscreen* image, MattingMask* mask, const Rect* rect) {
  if (image == nullptr || mask == nullptr || layout_of_matting(image->format) != Layout::kYuyv ||
      image->width != mask->width || image->height != mask->height ||
      (image->width > 0 && image->height > 0 && !image_usable(*image))) {
    return kResultInvalidParam;
  }
  const Rect whole{0, 0, mask->width, mask->height};
  const Rect area = rect != nullptr ? *rect : whole;
  constexpr LayoutInfo kInfo = describe(Layout::kYuyv);
  for (int y = area.top; y < area.bottom; ++y) {
    const uint8_t* row = image->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * image->pi32Pitch[0];
    uint8_t* out = mask->data + static_cast<ptrdiff_t>(y) * mask->pitch;
    for (int x = area.left; x < area.right; ++x) {
      out[x] = quarnel_skin_likelihood[skin_likelihood_cell(row[kInfo.y_at(x)], row[kInfo.u_at(x)],
                                                            row[kInfo.v_at(x)])];
    }
  }
  return kOk;
}

void QSE_LUTFreeImage(MemHandle memory, Offscreen* image) {
  if (image == nullptr) return;
  // A work image has a buffer per plane of its layout; any other image is taken to have one.
  int planes = 1;
  with_sampled_layout(layout_of_matting(image->format),
                      [&]<Layout L>() { planes = describe(L).plane_count; });
  for (int p = 0; p < planes; ++p)
    free_aligned(memory, std::exchange(image->ppu8Plane[p], nullptr), 1);
}

void _SmoothAverMask(MattingMask* previous, MattingMask* mask) {
  for (int y = 0; y < mask->height; ++y) {
    uint8_t* now = mask->data + static_cast<ptrdiff_t>(y) * mask->pitch;
    uint8_t* before = previous->data + static_cast<ptrdiff_t>(y) * previous->pitch;
    for (int x = 0; x < mask->width; ++x) {
      now[x] = before[x] = static_cast<uint8_t>((now[x] + before[x]) >> 1);
    }
  }
}

int32_t QSE_Video_AllSkinExtract_LoopupTable(LutSkinExtractor* extractor, const Offscreen* image,
                                             MattingMask* mask, const LutFaceList* faces) {
  if (extractor == nullptr || image == nullptr || mask == nullptr) return kResultInvalidParam;
  if (QSE_Image_AllSkinExtract_LoopupTable(extractor, image, mask, faces) != kOk) {
    return kResultFailed;
  }
  MattingMask* previous = extractor->previous;
  const bool same_size = previous != nullptr && previous->width == mask->width &&
                         previous->height == mask->height && previous->pitch == mask->pitch;
  const size_t bytes = static_cast<size_t>(mask->pitch) * mask->height;
  if (!same_size) {
    // A first mask, or one of another size: a new previous mask, without averaging.
    if (previous != nullptr) {
      free_aligned(extractor->memory, std::exchange(previous->data, nullptr), 1);
    } else {
      previous = Owned<MattingMask>::create(extractor->memory).release();
      if (previous == nullptr) return kResultOutOfMemory;
      extractor->previous = previous;
    }
    previous->data = static_cast<uint8_t*>(allocate_aligned(extractor->memory, bytes, 1, 1));
    if (previous->data == nullptr) {
      *previous = {};
      return kResultOutOfMemory;
    }
    previous->pitch = mask->pitch;
    previous->width = mask->width;
    previous->height = mask->height;
  } else if (extractor->first_frame) {
    extractor->first_frame = 0;
  } else {
    _SmoothAverMask(previous, mask);
  }
  Buffer<uint8_t> work =
      Buffer<uint8_t>::allocate(extractor->memory, int64_t{kBoxWorkBytes} * mask->width);
  if (!work) return kResultOutOfMemory;
  // The filter refuses only a mask under 4 pixels across, too small to smooth: it is kept as found.
  (void)mcvFilterBoxu8(mask->data, mask->data, work.data(), kBoxSide, mask->width, mask->height,
                       mask->pitch);
  std::memcpy(previous->data, mask->data, bytes);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
