// Nearest-neighbour zoomers from each source layout into planar Y, U and V, the interleaver back
// to packed Y0 U Y1 V, and a YUV to B, G, R converter. Positions start half a step in, at 512 in
// Q10; the planes zoom as the tracker's search images do. A null plane makes a call do nothing.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/resize/zoom.h"
#include "landmarks/outline/operations.h"

namespace quarnel {
namespace {

// Resamples camera image layouts at fixed-point steps into planar Y, U and V, and converts between
// packed and other forms. Separate and semi-planar sources go to the shared plane and chroma
// zoomers, while packed 4:2:2 is split here in groups of four output pixels. The two packed entry
// points differ only in the byte order they pass to that splitter. The interleaver goes the other
// way, from tight planes to packed pairs, and the colour converter works on packed pixels without
// any zoom.
int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

extern "C" {

void ZoomYUV422HY_gvs(uint8_t* dst, int32_t src_stride, int32_t step, int32_t dst_stride,
                      const uint8_t* src, int32_t width, int32_t height) {
  if (dst != nullptr && src != nullptr)
    zoom_plane(dst, dst_stride, src, src_stride, step, width, height);
}

void ZoomLPYIUV420Y_gvs(uint8_t* dst, int32_t src_stride, int32_t step, int32_t dst_stride,
                        const uint8_t* src, int32_t width, int32_t height) {
  // A luma plane is zoomed alike whatever chroma goes with it, so this shares the plane zoom and
  // its null check.
  ZoomYUV422HY_gvs(dst, src_stride, step, dst_stride, src, width, height);
}

void ZoomLPYIUV420UV_gvs(uint8_t* dst_a, uint8_t* dst_b, int32_t step, int32_t dst_stride,
                         const uint8_t* src, int32_t width, int32_t height, int32_t src_stride) {
  if (dst_a == nullptr || dst_b == nullptr || src == nullptr) return;
  // Both chroma channels lie interleaved in one plane, hence the null second source.
  zoom_chroma(ChromaZoom{describe(Layout::kNv12)}, dst_a, dst_b, dst_stride, src, nullptr,
              src_stride, step, width, height);
}

namespace {

// Packed 4:2:2 to planar; `swapped` reads Y1 V Y0 U groups.
void split_packed(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t src_stride, int32_t step,
                  int32_t y_stride, const uint8_t* src, int32_t width, int32_t height,
                  bool swapped) {
  if (dst_y == nullptr || dst_u == nullptr || dst_v == nullptr || src == nullptr) return;
  // Only whole groups of four are written: a width of 10 gives 8 luma and 4 samples of each
  // chroma, and the last two columns keep their old content.
  const int32_t groups = width / 4;
  // Chroma rows are half as long as luma rows but equally many, as 4:2:2 halves only the width.
  const int32_t c_stride = y_stride / 2;
  for (int32_t i = 0; i < height; ++i) {
    // The row offset is computed in ptrdiff_t, so a large image does not overflow a 32-bit
    // product.
    const uint8_t* row = src + static_cast<ptrdiff_t>(zoom_q10(i, step)) * src_stride;
    uint8_t* y = dst_y + static_cast<ptrdiff_t>(i) * y_stride;
    uint8_t* u = dst_u + static_cast<ptrdiff_t>(i) * c_stride;
    uint8_t* v = dst_v + static_cast<ptrdiff_t>(i) * c_stride;
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t p0 = zoom_q10(4 * g, step), p1 = zoom_q10(4 * g + 1, step),
                    p2 = zoom_q10(4 * g + 2, step), p3 = zoom_q10(4 * g + 3, step);
      if (swapped) {
        // Swapped groups hold the second pixel's luma at byte 0 and the first one's at byte 2. At
        // unit scale, with p0 = 0 and p1 = 1, output 0 therefore reads byte 2 and output 1 reads
        // byte 0.
        y[4 * g] = row[2 * p1];
        y[4 * g + 1] = row[2 * p0];
        y[4 * g + 2] = row[2 * p3];
        y[4 * g + 3] = row[2 * p2];
      } else {
        y[4 * g] = row[2 * p0];
        y[4 * g + 1] = row[2 * p1];
        y[4 * g + 2] = row[2 * p2];
        y[4 * g + 3] = row[2 * p3];
      }
      // Four bytes hold two source pixels and one chroma pair, so the index counts pixel pairs,
      // not pixels.
      const uint8_t* first = row + 4 * zoom_q11(4 * g, step);
      // Halving the pixel position finds its pair: pixel 5 lies in pair 2, whose bytes start at 8.
      // Without the halving the read would land on another pair.
      const uint8_t* second = row + 4 * (p2 >> 1);
      // Y0 U Y1 V keeps U at byte 1 and V at 3; Y1 V Y0 U has them the other way round.
      const int iu = swapped ? 3 : 1, iv = swapped ? 1 : 3;
      u[2 * g] = first[iu];
      v[2 * g] = first[iv];
      u[2 * g + 1] = second[iu];
      v[2 * g + 1] = second[iv];
    }
  }
}

}  // namespace

void ZoomYUV_YUV422_gvs(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t src_stride,
                        int32_t step, int32_t y_stride, const uint8_t* src, int32_t width,
                        int32_t height) {
  split_packed(dst_y, dst_u, dst_v, src_stride, step, y_stride, src, width, height, false);
}

void ZoomYVYU2_YUV_gvs(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t src_stride,
                       int32_t step, int32_t y_stride, const uint8_t* src, int32_t width,
                       int32_t height) {
  split_packed(dst_y, dst_u, dst_v, src_stride, step, y_stride, src, width, height, true);
}

void YUV2YUYV422_gvs(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width,
                     int32_t height, uint8_t* dst) {
  if (y == nullptr || u == nullptr || v == nullptr || dst == nullptr) return;
  const int32_t half = width / 2;
  for (int32_t i = 0; i < height; ++i) {
    // All planes are taken as tightly packed: luma rows of width bytes, chroma rows of width / 2,
    // and one chroma row for every luma row.
    uint8_t* out = dst + static_cast<ptrdiff_t>(i) * 2 * width;
    const uint8_t* yr = y + static_cast<ptrdiff_t>(i) * width;
    const uint8_t* ur = u + static_cast<ptrdiff_t>(i) * half;
    const uint8_t* vr = v + static_cast<ptrdiff_t>(i) * half;
    for (int32_t j = 0; j < width; ++j) {
      out[2 * j] = yr[j];
      // With an odd width the last pixel has no chroma sample. For width 5, half is 2 and pixel 4
      // would need sample 2, so only its luma is written and its chroma byte is left alone.
      if ((j & 1) == 0 && j / 2 < half) {
        out[2 * j + 1] = ur[j / 2];
        if (j + 1 < width) out[2 * j + 3] = vr[j / 2];
      }
    }
  }
}

void ZoomYUV422_gvs(uint8_t* dst, int32_t, int32_t, int32_t src_stride, int32_t step, int32_t,
                    const uint8_t* src, int32_t width, int32_t height) {
  if (dst == nullptr || src == nullptr) return;
  // The width rounds down to a multiple of four and serves as row length and row pitch alike, so
  // the output has no gaps: 10 gives 8 samples every 8 bytes.
  const int32_t row_bytes = width & ~3;
  zoom_luma<YuyvLuma>(dst, row_bytes, src, src_stride, step, row_bytes, height);
}

void ZoomYUV422HUV_gvs(uint8_t* dst_u, uint8_t* dst_v, int32_t step, int32_t dst_stride,
                       const uint8_t* src_u, const uint8_t* src_v, int32_t width, int32_t height,
                       int32_t src_stride) {
  // One null pointer stops both planes, so U is never written without V.
  if (dst_u == nullptr || dst_v == nullptr || src_u == nullptr || src_v == nullptr) return;
  zoom_chroma(ChromaZoom{describe(Layout::kI422), ChromaRow::kOdd}, dst_u, dst_v, dst_stride, src_u,
              src_v, src_stride, step, width, height);
}

// Whole pairs are converted; an odd count leaves its last pixel alone rather than reading and
// writing past both buffers.
void QRC_YUV4222RGB(const uint8_t* src, uint8_t* dst, int32_t pixels) {
  if (src == nullptr || dst == nullptr) return;
  for (int32_t p = 0; p + 1 < pixels; p += 2) {
    const uint8_t* g = src + 2 * p;
    // The subtracted constant is 1402 * 128, which centres V on 128 before scaling by 1.402. V =
    // 228 gives 140200 / 1000 = 140. The U line does the same with 1.772.
    const int dr = (1402 * g[3] - 179456) / 1000;
    const int db = (1772 * g[1] - 226816) / 1000;
    // The two pixels share the chroma in bytes 1 and 3 and take their luma from bytes 0 and 2.
    for (int k = 0; k < 2; ++k) {
      const int y = g[2 * k];
      const int r = clamp255(y + dr);
      const int b = clamp255(y + db);
      // Green comes from solving Y = 0.299 R + 0.587 G + 0.114 B, using red and blue after
      // clamping, so they must be computed first. For y = 100, r = 240 and b = 100 this is 16840 /
      // 587 = 28.
      const int green = clamp255((1000 * y - 299 * r - 114 * b) / 587);
      uint8_t* out = dst + 3 * (p + k);
      out[0] = static_cast<uint8_t>(b);
      out[1] = static_cast<uint8_t>(green);
      out[2] = static_cast<uint8_t>(r);
    }
  }
}

}  // extern "C"
}  // namespace quarnel
