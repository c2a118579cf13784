// Work images and the smoothing and resizing kernels on them. Only the smoothing of the face frame
// is on the search's road; the blur, resizers, cut and gray conversion serve outside callers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "base/buffer.h"
#include "base/numeric.h"
#include "base/resize/resample.h"
#include "landmarks/descent/operations.h"
#include "landmarks/descent/owners.h"
#include "quarnel/memory.h"

namespace quarnel {
namespace {

// A kind outside the enum counts as one byte an element; CreateImage refuses only negative kinds.
int32_t element_bytes(int32_t kind) {
  if (kind == kSdmShorts) return 2;
  if (kind == kSdmInts || kind == kSdmFloats) return 4;
  return 1;
}

// The elements follow the header directly; the header's size keeps 32-bit elements aligned on
// both targets.
constexpr int32_t kHeaderBytes = sizeof(SdmWorkImage);
// CreateImage puts 32-bit elements straight behind the header, so a header size that is no
// multiple of their alignment would misalign every row.
static_assert(kHeaderBytes % alignof(int32_t) == 0);

// Positive sizes are part of the test, so the resizers can divide by the destination's width and
// height.
bool usable(const SdmWorkImage* image) {
  return image != nullptr && image->data != nullptr && image->width > 0 && image->height > 0;
}

// Steps `width` bytes a row whatever kind the image was created with, and gives a writable
// reference even through a const image.
uint8_t& byte_at(const SdmWorkImage* image, int x, int y) { return row_of<uint8_t>(image, y)[x]; }

// Allocates nothing: the header is written into the caller's buffer, which must outlive the image.
// For 4 x 3 elements, data starts 12 bytes behind the header with setImageChar and 48 with
// setImage.
void lay_header(SdmWorkImage** out, uint8_t* buffer, int32_t width, int32_t height,
                int32_t element) {
  if (out == nullptr || buffer == nullptr) return;
  auto* image = reinterpret_cast<SdmWorkImage*>(buffer);
  image->width = width;
  image->height = height;
  image->data = buffer + kHeaderBytes + static_cast<size_t>(width) * height * element;
  *out = image;
}

// GaussBlur's messages, in GBK: "the filter is wrong", "the input image is wrong" and "the output
// image is wrong, please check!".
constexpr char kBadKernel[] =
    "\xca\xe4\xc8\xeb\xb5\xc4\xc2\xcb\xb2\xa8\xc6\xf7\xd3\xd0\xce\xf3\xa3\xac\xc7\xeb\xbc\xec\xb2"
    "\xe9!";
constexpr char kBadInput[] =
    "\xca\xe4\xc8\xeb\xcd\xbc\xcf\xf1\xd3\xd0\xce\xf3\xa3\xac\xc7\xeb\xbc\xec\xb2\xe9!";
constexpr char kBadOutput[] =
    "\xca\xe4\xb3\xf6\xcd\xbc\xcf\xf1\xd3\xd0\xce\xf3\xa3\xac\xc7\xeb\xbc\xec\xb2\xe9!";

}  // namespace

// Header and elements share one block, so a single free returns both. The elements start at zero,
// and null answers a bad size, a negative kind or a lack of memory.
SdmWorkImage* CreateImage(MemHandle memory, int32_t width, int32_t height, int32_t kind) {
  if (width <= 0 || height <= 0 || kind < 0) return nullptr;
  const int64_t bytes = kHeaderBytes + int64_t{width} * height * element_bytes(kind);
  // MMemSet takes a 32-bit length, so a larger image is refused before anything is allocated. A
  // 200 x 200 image of kSdmInts needs 160000 bytes and the header.
  if (bytes > INT32_MAX) return nullptr;
  auto* block = sdm_allocate<uint8_t>(memory, bytes);
  if (block == nullptr) return nullptr;
  MMemSet(block, 0, static_cast<int32_t>(bytes));
  auto* image = reinterpret_cast<SdmWorkImage*>(block);
  image->width = width;
  image->height = height;
  image->data = block + kHeaderBytes;
  return image;
}

// The caller's pointer is not cleared and must not be used afterwards; ReleaseImageChar clears it
// as well.
void ReleaseImage(MemHandle memory, SdmWorkImage* image) { sdm_free(memory, image); }

void ReleaseImageChar(MemHandle memory, SdmWorkImage** image) {
  if (image == nullptr || *image == nullptr) return;
  sdm_free(memory, *image);
  *image = nullptr;
}

// The element pointer lies behind the header and one image's worth of elements, as callers of
// these two setters lay out their buffers.
void setImageChar(SdmWorkImage** out, uint8_t* buffer, int32_t width, int32_t height) {
  lay_header(out, buffer, width, height, 1);
}

void setImage(SdmWorkImage** out, uint8_t* buffer, int32_t width, int32_t height) {
  lay_header(out, buffer, width, height, 4);
}

// Weighted mean along rows, or along columns when `vertical` is set, divided by the kernel's sum.
// With {1, 3, 1} the pixels 10, 20, 30 give 100 / 5 = 20. The planes must be distinct, or later
// pixels would read neighbours already filtered. Unusable arguments or unequal sizes leave dst
// untouched without a message.
void Filter1D(SdmWorkImage* dst, const SdmWorkImage* src, const int32_t* kernel, int32_t n,
              int32_t vertical) {
  if (kernel == nullptr || n <= 0 || !usable(src) || !usable(dst) || dst->width != src->width ||
      dst->height != src->height) {
    return;
  }
  int64_t sum = 0;
  for (int k = 0; k < n; ++k) sum += kernel[k];
  // The sum is the divisor below, so a kernel that cancels out is turned away here.
  if (sum == 0) return;
  const int radius = (n - 1) / 2;
  const int width = src->width;
  const int height = src->height;
  const int along = vertical ? height : width;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int position = vertical ? y : x;
      // Pixels nearer than the radius to either end of the filtered direction are not written; dst
      // keeps what it held there.
      if (position < radius || position >= along - radius) continue;
      int64_t total = 0;
      for (int k = 0; k < n; ++k) {
        const int offset = k - radius;
        total += int64_t{kernel[k]} *
                 (vertical ? byte_at(src, x, y + offset) : byte_at(src, x + offset, y));
      }
      byte_at(dst, x, y) = static_cast<uint8_t>(total / sum);
    }
  }
}

// Separable blur: the row pass goes to a scratch image and the column pass from there to dst, so
// src stays unchanged. With n = 3 the outer columns of dst become 0 in the rows the second pass
// writes, while its top and bottom rows keep their old values.
void GaussBlur(SdmWorkImage* dst, const SdmWorkImage* src, const int32_t* kernel, int32_t n) {
  if (kernel == nullptr || n < 0) {
    std::puts(kBadKernel);
    return;
  }
  if (!usable(src)) {
    std::puts(kBadInput);
    return;
  }
  if (dst == nullptr || dst->width <= 0 || dst->height <= 0 || dst->width != src->width ||
      dst->height != src->height) {
    std::puts(kBadOutput);
    return;
  }
  // The scratch holds 32 bits a pixel but is read as bytes, one row of the source a row. It
  // starts cleared, so the columns the first pass leaves out read 0.
  const SdmImageOwner scratch(CreateImage(nullptr, src->width, src->height, kSdmInts), {nullptr});
  // Without memory for the scratch the call ends silently and dst is unchanged.
  if (!scratch) return;
  Filter1D(scratch.get(), src, kernel, n, 0);
  Filter1D(dst, scratch.get(), kernel, n, 1);
}

// Mode 1 is a 3 x 3 mean, mode 2 a 3 x 3 median and mode 3 a double row filter. Other modes change
// nothing and still answer kOk.
int32_t smooth_img(SdmWorkImage* dst, SdmWorkImage* src, int32_t mode) {
  if (!usable(dst) || !usable(src)) return kSdmBadImage;
  // The second pass writes back, so the final result is in src and dst holds only the first pass.
  // Both passes run along rows. Filter1D returns silently on unequal sizes, and this mode then
  // answers kOk with nothing filtered.
  if (mode == 3) {
    static constexpr int32_t kRowKernel[3] = {1, 3, 1};
    Filter1D(dst, src, kRowKernel, 3, 0);
    Filter1D(src, dst, kRowKernel, 3, 0);
    return kOk;
  }
  if (mode != 1 && mode != 2) return kOk;
  // These modes accept different sizes and work on the common top left area; the outer ring of
  // that area is not written.
  const int width = std::min(dst->width, src->width);
  const int height = std::min(dst->height, src->height);
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      uint8_t window[9];
      int count = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) window[count++] = byte_at(src, x + dx, y + dy);
      }
      if (mode == 1) {
        int sum = 0;
        for (uint8_t value : window) sum += value;
        byte_at(dst, x, y) = static_cast<uint8_t>(sum / 9);
      } else {
        // Only the fifth smallest of the nine values has to land in its place, which is the
        // median; a full sort is not needed.
        std::nth_element(window, window + 4, window + 9);
        byte_at(dst, x, y) = window[4];
      }
    }
  }
  return kOk;
}

namespace {

bool resizable(const SdmWorkImage* dst, const SdmWorkImage* src) {
  return usable(src) && usable(dst);
}

// The nearest source sample at steps of source / destination size, floored after adding
// `offset`, kept on the last sample. The planes are packed, a row of width elements.
template <typename T>
void resize_nearest(SdmWorkImage* dst, const SdmWorkImage* src, double offset) {
  // Steps count source samples per destination sample: 200 columns into 100 give 2, 100 into 200
  // give 0.5.
  const float step_x = static_cast<float>(src->width) / static_cast<float>(dst->width);
  const float step_y = static_cast<float>(src->height) / static_cast<float>(dst->height);
  resample_nearest<T>({elements<T>(src), src->width, src->height, src->width},
                      {row_of<T>(dst, 0), dst->width, dst->height, dst->width},
                      FloatWalk{step_x, offset, src->width - 1},
                      FloatWalk{step_y, offset, src->height - 1});
}

}  // namespace

int32_t ResizeImageChar(SdmWorkImage* dst, const SdmWorkImage* src) {
  if (!resizable(dst, src)) return kSdmRefused;
  // Half a sample is added before flooring. Enlarging 100 to 200, column 1 gives 0.5 + 0.5 and
  // reads sample 1; column 199 gives 100 and is held at 99.
  resize_nearest<uint8_t>(dst, src, 0.5);
  return kOk;
}

int32_t ResizeImage(SdmWorkImage* dst, const SdmWorkImage* src) {
  if (!resizable(dst, src)) return kSdmRefused;
  // Here nothing is added, so in the same enlargement column 1 floors 0.5 and reads sample 0.
  resize_nearest<int32_t>(dst, src, 0.0);
  return kOk;
}

// Bilinear resizing of float elements; other kinds would have their bits misread. Positions start
// at sample 0 with no half-sample shift.
int32_t ResizeImageBili(SdmWorkImage* dst, const SdmWorkImage* src) {
  if (!resizable(dst, src)) return kSdmRefused;
  const float step_x = static_cast<float>(src->width) / static_cast<float>(dst->width);
  const float step_y = static_cast<float>(src->height) / static_cast<float>(dst->height);
  const auto at = [&](int x, int y) { return row_of<const float>(src, y)[x]; };
  for (int y = 0; y < dst->height; ++y) {
    const float position_y = y * step_y;
    const int y0 = std::min(static_cast<int>(std::floor(position_y)), src->height - 1);
    const float fy = position_y - y0;
    // On the last row the lower neighbour is the row itself. Enlarging 2 rows to 4, row 3 lies at
    // 1.5 and blends row 1 with row 1, so nothing is read past the end.
    const int y1 = y0 < src->height - 1 ? y0 + 1 : y0;
    for (int x = 0; x < dst->width; ++x) {
      const float position_x = x * step_x;
      const int x0 = std::min(static_cast<int>(std::floor(position_x)), src->width - 1);
      const float fx = position_x - x0;
      const int x1 = x0 < src->width - 1 ? x0 + 1 : x0;
      const double left = double{(1 - fy) * at(x0, y0)} + double{fy * at(x0, y1)};
      const double right = double{(1 - fy) * at(x1, y0)} + double{fy * at(x1, y1)};
      row_of<float>(dst, y)[x] = static_cast<float>((1 - fx) * left + fx * right);
    }
  }
  return kOk;
}

// The size of dst sets the size of the cut. Parts outside src become 0: with x0 = -2, columns 0
// and 1 are 0 and column 2 takes source column 0.
void ClipImageROI(SdmWorkImage* dst, const SdmWorkImage* src, int32_t x0, int32_t y0) {
  if (dst == nullptr || src == nullptr || dst->data == nullptr || src->data == nullptr) {
    std::puts("Images are not correct when clipping...");
    return;
  }
  for (int y = 0; y < dst->height; ++y) {
    for (int x = 0; x < dst->width; ++x) {
      // The sums are 64-bit so that a start near the 32-bit limits cannot overflow before the
      // range test.
      const int64_t sx = int64_t{x0} + x;
      const int64_t sy = int64_t{y0} + y;
      const bool inside = sx >= 0 && sy >= 0 && sx < src->width && sy < src->height;
      byte_at(dst, x, y) =
          inside ? byte_at(src, static_cast<int>(sx), static_cast<int>(sy)) : uint8_t{0};
    }
  }
}

int32_t bgr2gray(SdmWorkImage* dst, const SdmImage* image) {
  if (dst == nullptr || dst->data == nullptr || image == nullptr) return kSdmRefused;
  if (image->format != kFormatBgr) return kSdmNotBgr;
  if (image->data == nullptr) return kSdmRefused;
  const int width = std::min(dst->width, image->width);
  const int height = std::min(dst->height, image->height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = image->data + static_cast<ptrdiff_t>(image->pitch) * y;
    for (int x = 0; x < width; ++x) {
      const uint8_t* bgr = row + 3 * x;
      // The weights add up to 1024, so the shift by 10 keeps white at 255; pure green gives 601 *
      // 255 >> 10 = 149.
      byte_at(dst, x, y) = static_cast<uint8_t>((117 * bgr[0] + 601 * bgr[1] + 306 * bgr[2]) >> 10);
    }
  }
  return kOk;
}

}  // namespace quarnel
