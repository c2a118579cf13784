// The face frame: a window of the photo sampled into 200 x 200 gray pixels, its right-angle turns
// and its roll rotation.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/image/landmark_views.h"
#include "base/numeric.h"
#include "landmarks/descent/operations.h"
#include "quarnel/memory.h"

namespace quarnel {
namespace {

// The gray sample of column x in a row of the first plane: the luma, or for BGR the weighted sum
// of its first, second and third bytes (B, G, R).
template <Layout L>
int gray_of(const uint8_t* row, int x) {
  constexpr LayoutInfo kInfo = describe(L);
  if constexpr (L == Layout::kBgr) {
    return (117 * row[kInfo.y_at(x)] + 601 * row[kInfo.u_at(x)] + 306 * row[kInfo.v_at(x)]) >> 10;
  } else {
    return row[kInfo.y_at(x)];
  }
}

template <Layout L>
struct Reader {
  const ImageView& image;

  int gray(int x, int y) const { return gray_of<L>(image.plane_row(0, y), x); }

  // The 3 x 3 mean, 0 on the image's outer ring and beyond.
  int mean(int x, int y) const {
    if (x <= 0 || y <= 0 || x >= image.width - 1 || y >= image.height - 1) return 0;
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) sum += gray(x + dx, y + dy);
    }
    return std::min(sum / 9, 255);
  }
};

// Where the frame's pixels fall in the image, in 16.16, and which of them are written.
struct Sampling {
  int64_t start_x, start_y, step_x, step_y;
  int first_x, first_y, end_x, end_y;
  bool averaged;
};

template <Layout L>
void sample_frame(SdmWorkImage* frame, const ImageView& image, const Sampling& s) {
  const Reader<L> reader{image};
  int64_t source_y = s.start_y;
  for (int fy = s.first_y; fy <= s.end_y - 2; ++fy, source_y += s.step_y) {
    const int64_t row = source_y >> 16;
    uint8_t* out = row_of<uint8_t>(frame, fy);
    int64_t source_x = s.start_x;
    for (int fx = s.first_x; fx <= s.end_x - 2; ++fx, source_x += s.step_x) {
      const int64_t column = source_x >> 16;
      if (s.averaged) {
        out[fx] =
            static_cast<uint8_t>(reader.mean(static_cast<int>(std::min<int64_t>(column, INT32_MAX)),
                                             static_cast<int>(std::min<int64_t>(row, INT32_MAX))));
      } else if (column < image.width && row < image.height) {
        out[fx] =
            static_cast<uint8_t>(reader.gray(static_cast<int>(column), static_cast<int>(row)));
      }
    }
  }
}

}  // namespace

int32_t norm_face(SdmWorkImage* frame, const SdmImage* image, int32_t x, int32_t y, int32_t w,
                  int32_t h, int32_t /*face_size*/, SdmCrop* crop, float* scale, int32_t tracked,
                  int32_t code, SdmRect* valid) {
  if (frame == nullptr || frame->data == nullptr || image == nullptr || crop == nullptr ||
      scale == nullptr) {
    return kSdmBadImage;
  }
  int32_t side = static_cast<int32_t>((int64_t{w} + h) / 2);
  int32_t x0 = x;
  int32_t y0 = y;
  if (!tracked) {
    // The window grows to 1.6 times the box, shifted towards the forehead of the face's code.
    const int32_t quarter = side / 4;
    const int32_t margin =
        static_cast<int32_t>(static_cast<double>(static_cast<float>(quarter) * 1.6f) / 1.5);
    switch (code) {
      case kOrientUpright:
        x0 = x - margin;
        y0 = static_cast<int32_t>(y - 0.9 * margin);
        break;
      case kOrient90:
        x0 = static_cast<int32_t>(x - 0.9 * margin);
        y0 = y - margin;
        break;
      case kOrient270:
        x0 = static_cast<int32_t>(x - 1.1 * margin);
        y0 = y - margin;
        break;
      case kOrient180:
        x0 = x - margin;
        y0 = static_cast<int32_t>(y - 1.1 * margin);
        break;
      default:
        break;
    }
    if (code >= kOrientUpright && code <= kOrient180) {
      side = to_int(static_cast<float>(side) * 1.6f);
    }
  }
  const int width = frame->width;
  const int height = frame->height;
  MMemSet(frame->data, 0, width * height);
  *crop = {x0, y0, side};
  if (side <= 0) {
    *scale = 0;
    return kSdmNoWindow;
  }
  // Source pixels a frame pixel, in 16.16; 64 bits so that any window side fits.
  const int64_t step_x = (int64_t{side} * 65536) / width;
  const int64_t step_y = (int64_t{side} * 65536) / height;
  const float frame_scale = static_cast<float>(width) / static_cast<float>(side);
  *scale = frame_scale;

  int64_t start_x = x0 >= 0 ? int64_t{x0} * 65536 : 0;
  int64_t start_y = y0 >= 0 ? int64_t{y0} * 65536 : 0;
  const int first_x =
      static_cast<int>(std::floor(frame_scale * static_cast<float>(std::max(-x0, 0))));
  const int first_y =
      static_cast<int>(std::floor(frame_scale * static_cast<float>(std::max(-y0, 0))));
  const int end_x = std::min(
      static_cast<int>(std::floor(
          frame_scale * static_cast<float>(std::min<int64_t>(int64_t{image->width} - x0, side)) +
          0.5)),
      width);
  const int end_y = std::min(
      static_cast<int>(std::floor(
          frame_scale * static_cast<float>(std::min<int64_t>(int64_t{image->height} - y0, side)) +
          0.5)),
      height);
  if (valid != nullptr) *valid = {first_x, first_y, end_x - 2, end_y - 2};

  const ImageView view = view_of_descent(*image);
  if (view.layout == Layout::kUnknown || image->data == nullptr) return kSdmBadImage;
  const bool averaged = view.layout == Layout::kBgr || frame_scale <= 0.25f;
  if (averaged) {
    start_x += 0x8000;
    start_y += 0x8000;
  }
  const Sampling sampling{start_x, start_y, step_x, step_y,  first_x,
                          first_y, end_x,   end_y,  averaged};
  // The view's layout is one of these: view_of_descent gives no other.
  (void)with_layout<Layout::kBgr, Layout::kYuyv, Layout::kI420, Layout::kYv12, Layout::kGray,
                    Layout::kNv12, Layout::kNv21>(
      view.layout, [&]<Layout L>() { sample_frame<L>(frame, view, sampling); });
  return kOk;
}

int32_t rota_img(SdmWorkImage* dst, const SdmWorkImage* src, int32_t code) {
  if (dst == nullptr || src == nullptr || dst->data == nullptr || src->data == nullptr) return kOk;
  const int side = src->width;
  if (src->height != side || dst->width != side || dst->height != side) return kOk;
  if (code != kOrient90 && code != kOrient270 && code != kOrient180) return kOk;
  for (int y = 0; y < side; ++y) {
    uint8_t* out = row_of<uint8_t>(dst, y);
    for (int x = 0; x < side; ++x) {
      int column = side - 1 - x;
      int row = side - 1 - y;
      if (code == kOrient90) {
        column = y;
        row = side - 1 - x;
      } else if (code == kOrient270) {
        column = side - 1 - y;
        row = x;
      }
      out[x] = row_of<const uint8_t>(src, row)[column];
    }
  }
  return kOk;
}

int32_t rota_shape(SdmPointF* dst, const SdmPointF* src, int32_t n, int32_t width, int32_t height,
                   int32_t code) {
  if (dst == nullptr || src == nullptr || n < 1) return kSdmNoWindow;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  for (int i = 0; i < n; ++i) {
    const SdmPointF p = src[i];
    if (code == kOrient90) {
      dst[i] = {p.y, w - p.x};
    } else if (code == kOrient270) {
      dst[i] = {h - p.y, p.x};
    } else if (code == kOrient180) {
      dst[i] = {w - p.x, h - p.y};
    } else {
      dst[i] = p;
    }
  }
  return kOk;
}

int32_t get_rotamat(float angle, int32_t width, int32_t height, float* matrix) {
  if (matrix == nullptr) return kSdmRefused;
  const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
  const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  matrix[0] = c;
  matrix[1] = -s;
  matrix[2] = (w + (-c * w + s * h)) * 0.5f;
  matrix[3] = s;
  matrix[4] = c;
  matrix[5] = (h + (-c * h - s * w)) * 0.5f;
  return kOk;
}

int32_t affine_shape(SdmPointF* dst, const SdmPointF* src, int32_t n, const float* matrix) {
  if (dst == nullptr || src == nullptr || matrix == nullptr || n <= 0) return kSdmRefused;
  for (int i = 0; i < n; ++i) {
    const SdmPointF p = src[i];
    dst[i] = {(p.x * matrix[0] + p.y * matrix[1]) + matrix[2],
              (p.x * matrix[3] + p.y * matrix[4]) + matrix[5]};
  }
  return kOk;
}

// Bilinear, in 16.16 with 64-bit positions. The last row and column of the result are always 0,
// as neither has a pair of neighbours.
int32_t affine_image(SdmWorkImage* dst, const SdmWorkImage* src, const float* matrix) {
  if (dst == nullptr || dst->data == nullptr || src == nullptr || src->data == nullptr ||
      matrix == nullptr) {
    return kSdmRefused;
  }
  const int64_t step_a = to_int(matrix[0] * 65536.0f);
  const int64_t step_b = to_int(matrix[1] * -65536.0f);
  const int64_t origin_x = to_int(matrix[2] * 65536.0f);
  const int64_t origin_y = to_int(matrix[5] * 65536.0f);
  const auto pixel = [&](int64_t x, int64_t y) -> int64_t {
    return row_of<const uint8_t>(src, static_cast<int>(y))[x];
  };
  for (int y = 0; y < dst->height; ++y) {
    uint8_t* out = row_of<uint8_t>(dst, y);
    int64_t sx = origin_x - step_b * y;
    int64_t sy = origin_y + step_a * y;
    for (int x = 0; x < dst->width; ++x, sx += step_a, sy += step_b) {
      const int64_t ix = sx >> 16;
      const int64_t iy = sy >> 16;
      if (ix < 0 || iy < 0 || ix >= src->width - 1 || iy >= src->height - 1) {
        out[x] = 0;
        continue;
      }
      const int64_t fx = sx - (ix << 16);
      const int64_t fy = sy - (iy << 16);
      const int64_t top = (65536 - fx) * pixel(ix, iy) + fx * pixel(ix + 1, iy);
      const int64_t bottom = (65536 - fx) * pixel(ix, iy + 1) + fx * pixel(ix + 1, iy + 1);
      out[x] = clamp_u8(((65536 - fy) * top + fy * bottom) >> 32);
    }
  }
  return kOk;
}

}  // namespace quarnel
