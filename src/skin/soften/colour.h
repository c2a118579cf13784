// The skin-colour family: brightening with ruddiness, bronzer, foundation, tone, mend, the
// reflector and skin beauty.
//
// Brightening lifts the whole photo through per-channel curves built around the face's skin
// colour; the other kernels act where the skin mask is. The strip kernels read a full-resolution
// mask of their strip, zoomed from the reduced skin mask, and one strip walker drives them all:
// strips of at most 0x300000 pixels on multiples of 4 mask rows, each cut into four even-height
// pieces for the workers, every piece with its own 1 MB pool. Mend, the reflector and skin beauty
// interpolate the reduced mask per pixel instead (one mask walker serves them). Foundation,
// bronzer, mend and the reflector serve packed Y0 U Y1 V only; brightening and tone also NV12
// and NV21. Foundation, bronzer, brightening and tone leave the other 4:2:x layouts unchanged and
// fail with -101 on 4:4:4, gray and RGB; mend and the reflector leave every other layout as it is.
#pragma once

#include <cstdint>

#include "base/image/formats.h"
#include "base/layout.h"
#include "base/mask/mask.h"
#include "skin/context.h"

namespace quarnel {

// The 4:2:x layouts of the colour family. A kernel serves some of them; it leaves the rest as
// they are, and refuses a layout outside them (packed Y Y U V and Y8U4V4 too).
template <typename Kernel>
bool with_colour_layout(Layout layout, Kernel&& kernel) {
  return with_layout<Layout::kYuyv, Layout::kUyvy, Layout::kY1vy0u, Layout::kI422, Layout::kNv16,
                     Layout::kI420, Layout::kNv12, Layout::kNv21>(layout, kernel);
}

// Runs `kernel.template operator()<L>()`, which answers a status, when `layout` is one of
// `Served`; otherwise 0 for the family's other layouts and kErrUnsupportedFormat for the rest.
template <Layout... Served, typename Kernel>
int32_t serve_layout(Layout layout, Kernel&& kernel) {
  int32_t result = kOk;
  if (with_layout<Served...>(layout,
                             [&]<Layout L>() { result = kernel.template operator()<L>(); })) {
    return result;
  }
  return with_colour_layout(layout, []<Layout>() {}) ? kOk : kErrUnsupportedFormat;
}

// The destination's planes under the source's layout, which is the one a kernel serves. A 4:2:0
// kernel refuses a destination in another layout; the packed kernels write any destination's
// first plane as the source's layout.
inline ImageView served_view(const SkinImage& destination, Layout layout) {
  ImageView view = view_of_skin(destination);
  view.layout = layout;
  return view;
}
template <Layout L>
bool destination_fits(const SkinImage& destination) {
  return describe(L).chroma_shift_y == 0 || layout_of_skin(destination.format) == L;
}

// Kernels over one strip or piece: source and destination views and a mask of their size.
using StripKernel = int32_t (*)(MemHandle memory, const SkinImage* source,
                                const SkinImage* destination, const Mask* mask,
                                const int32_t* arguments);

struct ColourJob {
  MemHandle memory;
  SkinImage source;
  SkinImage destination;
  Mask mask;
  int32_t arguments[4];
  StripKernel kernel;
  int32_t result;
};

// Foundation strength of a foundation level: L^2 / 250 + 20, or 0 up to 20.
int32_t foundation_strength(int32_t level);

// Runs `kernel` over the mask rectangle in row strips with a zoomed mask, on the workers for full
// strips and on the caller's thread for the tail and the bottom band. `columns_from_zero` gives
// strips of the whole image width from column 0 (brightening; and the whole-image flag).
struct StripWalk {
  SkinEngine* engine;
  const SkinImage* source;
  const SkinImage* destination;
  Rect rect;  // Mask cells.
  bool whole_width;
  bool zoom;  // False when no kernel reads the mask.
};
int32_t walk_strips(const StripWalk& walk, const StripKernel* kernels,
                    const int32_t (*arguments)[4], int32_t kernel_count);

// Per-pixel interpolation of the reduced mask (mend, reflector, skin beauty): the s x s weights
// of a cell and its right, lower and lower-right neighbours.
struct CellWeights {
  int32_t scale;
  int32_t normaliser;      // 4096 / s^2.
  const int32_t* weights;  // s * s * 4, sub-row major.
};

extern "C" {

int32_t _QuadBezierLUT(MemHandle memory, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, int32_t* table);
int32_t _ZoomMaskRect(MemHandle memory, const Mask* mask, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, int32_t scale, Mask* out);
int32_t _EnhanceContrast(int32_t level, uint8_t* table);
int32_t _GetObjNearValue(int32_t k, uint8_t* table);

int32_t PL31SkinComplexion(SkinEngine* engine, const SkinImage* source,
                           const SkinImage* destination);
int32_t PL31SkinWhitenByMask(SkinEngine* engine, const SkinImage* source,
                             const SkinImage* destination);
int32_t PL31SkinWhitenByMaskEx(MemHandle memory, const SkinImage* source,
                               const SkinImage* destination, const Mask* mask, int32_t bright,
                               int32_t ruddy, uint32_t reference);
int32_t PL31SkinBronzerByMaskEx(MemHandle memory, const SkinImage* source,
                                const SkinImage* destination, const Mask* mask, int32_t level);
int32_t PL31SkinFoundationByMaskEx(MemHandle memory, const SkinImage* source,
                                   const SkinImage* destination, const Mask* mask, int32_t strength,
                                   uint32_t colour);
int32_t _SkinFoundationByMask_YUYV(MemHandle memory, uint8_t* data, int32_t pitch,
                                   const uint8_t* mask, int32_t mask_pitch, int32_t width,
                                   int32_t height, int32_t strength, uint32_t target);
int32_t PL31SkinToneByMaskEx(MemHandle memory, const SkinImage* source,
                             const SkinImage* destination, const Mask* mask, uint32_t colour,
                             int32_t bright_level, int32_t colour_level);
int32_t _SkinToneByMask_YUV420_VUVU(const SkinImage* destination, const uint8_t* mask,
                                    int32_t mask_pitch, const uint8_t* ty, const uint8_t* tu,
                                    const uint8_t* tv, int32_t luma_weight, int32_t chroma_weight);

int32_t PL31SkinWhiten_Parallel(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                                const SkinImage* destination, const Mask* mask, int32_t bright,
                                int32_t ruddy, uint32_t reference);
int32_t PL31SkinBronzer_Parallel(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                                 const SkinImage* destination, const Mask* mask, int32_t level);
int32_t PL31SkinFoundation_Parallel(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                                    const SkinImage* destination, const Mask* mask,
                                    int32_t strength, uint32_t colour);
int32_t PL31SkinTone_Parallel(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                              const SkinImage* destination, const Mask* mask, uint32_t colour,
                              int32_t bright_level, int32_t colour_level);
int32_t PL31SkinWhiten_Job(void* job);
int32_t PL31SkinBronzer_Job(void* job);
int32_t PL31SkinFoundation_Job(void* job);
int32_t PL31SkinTone_Job(void* job);

int32_t PL31SkinMendByMask(SkinEngine* engine, const SkinImage* source,
                           const SkinImage* destination);
int32_t PL31SkinMendByMaskEx(MemHandle memory, const SkinImage* source,
                             const SkinImage* destination, const Mask* mask, int32_t scale,
                             int32_t level);
int32_t _SkinMendByMask_YUYV(MemHandle memory, uint8_t* data, int32_t pitch, const Mask* mask,
                             const Rect* rect, int32_t scale, int32_t level);
int32_t PL31ReflectorEffect(SkinEngine* engine, const SkinImage* source,
                            const SkinImage* destination);
int32_t PL31ReflectorEffectEx(MemHandle memory, const SkinImage* source,
                              const SkinImage* destination, const Mask* mask, int32_t scale,
                              int32_t level);
int32_t _ReflectorEffect_YUYV(MemHandle memory, uint8_t* data, int32_t pitch, const Mask* mask,
                              const Rect* rect, int32_t scale, int32_t level);

int32_t PL31SkinBeautyByMask(SkinEngine* engine, const SkinImage* source,
                             const SkinImage* destination);
int32_t PL31SkinBeautyByMaskEx(MemHandle memory, const SkinImage* source,
                               const SkinImage* destination, const Mask* mask, int32_t scale,
                               int32_t lift, int32_t flatten, int32_t strength, uint32_t colour);
int32_t PL31SkinBeauty_Parallel(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                                const SkinImage* destination, const Mask* mask, int32_t scale,
                                int32_t lift, int32_t strength, uint32_t colour);
int32_t PL31SkinBeauty_Job(void* job);

}  // extern "C"
}  // namespace quarnel
