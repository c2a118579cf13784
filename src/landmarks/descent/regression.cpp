// The regression stages, the conversions between face frame and image, the confidence score, the
// least-squares similarity between two point sets and the prediction of the contour points.
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "landmarks/descent/operations.h"

namespace quarnel {

// out = W F with 16-bit weights, 32-bit features and 64-bit sums. Each product is formed in 32
// bits: weights stay within +-2047 and features within 2^20, so it fits.
void Gemm(const int16_t* weights, const int32_t* features, int64_t* out, int32_t rows,
          int32_t inner, int32_t columns) {
  if (weights == nullptr || features == nullptr || out == nullptr || rows <= 0) return;
  for (int i = 0; i < rows; ++i) {
    const int16_t* row = weights + static_cast<size_t>(i) * inner;
    for (int j = 0; j < columns; ++j) {
      int64_t sum = 0;
      for (int k = 0; k < inner; ++k) {
        sum += wrapping_mul(row[k], features[static_cast<size_t>(k) * columns + j]);
      }
      out[static_cast<size_t>(i) * columns + j] = sum;
    }
  }
}

void cal_offsets(const int16_t* weights, const int32_t* features, int64_t* out, int32_t n) {
  if (weights == nullptr || features == nullptr || out == nullptr || n <= 0) return;
  Gemm(weights, features, out, 2 * n, kSdmDescriptorLength * n + 1, 1);
}

void cal_off_parallel(const SdmGemmJob* job) {
  if (job == nullptr) return;
  Gemm(job->weights, job->features, job->out, job->rows, job->inner, job->columns);
}

int32_t update_points(SdmPointF* points, const float* offsets, int32_t n) {
  if (points == nullptr || offsets == nullptr || n < 1) return kSdmNotDone;
  for (int i = 0; i < n; ++i) {
    points[i].x -= offsets[2 * i];
    points[i].y -= offsets[2 * i + 1];
  }
  return kSdmDone;
}

void init_points(SdmPointF* dst, const SdmPointF* src, int32_t n) {
  if (dst == nullptr || src == nullptr || n <= 0) return;
  std::memmove(dst, src, static_cast<size_t>(n) * sizeof(SdmPointF));
}

int32_t norm_points(const SdmPointF* src, SdmPointF* dst, int32_t n, int32_t left, int32_t top,
                    float scale) {
  if (src == nullptr || dst == nullptr || n < 1) return kSdmBadArgument;
  for (int i = 0; i < n; ++i) {
    dst[i] = {src[i].x / scale + static_cast<float>(left),
              src[i].y / scale + static_cast<float>(top)};
  }
  return kOk;
}

int32_t norm_pointsback(const SdmPointF* src, SdmPointF* dst, int32_t n, int32_t left, int32_t top,
                        float scale) {
  if (src == nullptr || dst == nullptr || n < 1) return kSdmBadArgument;
  for (int i = 0; i < n; ++i) {
    dst[i] = {(src[i].x - static_cast<float>(left)) * scale,
              (src[i].y - static_cast<float>(top)) * scale};
  }
  return kOk;
}

// score = sum(f w) 2^-33: Q20 features and weights of 2^13 times the real one.
int32_t get_socre(const int32_t* features, const int32_t* weights, int32_t n, float* score) {
  if (features == nullptr || weights == nullptr || score == nullptr || n <= 0) return kSdmRefused;
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += wrapping_mul(features[i], weights[i]);
  *score = static_cast<float>(sum) * 0x1p-33f;
  return kOk;
}

// Weighted least squares over integer coordinates; a degenerate source gives the zero map.
void GetAffine4Param_sdm(const SdmPointF* target, const SdmPointF* source, const float* weights,
                         const int32_t* flags, SdmSimilarity* similarity, int32_t first,
                         int32_t last) {
  if (similarity == nullptr) return;
  *similarity = {0, 0, 0, 0};
  if (last < first || target == nullptr || source == nullptr) return;
  const bool rounded = (weights != nullptr) == (flags != nullptr);
  // trunc(v + 0.5), which is not the nearest integer below zero; or plain truncation.
  const auto coordinate = [rounded](float value) -> int64_t {
    return rounded ? to_int(static_cast<double>(value) + 0.5) : to_int(value);
  };
  int64_t total = 0, sp = 0, sq = 0, su = 0, sv = 0, dot = 0, cross = 0, square_sum = 0;
  for (int i = first; i <= last; ++i) {
    if (flags != nullptr && flags[i] == 0) continue;
    const int64_t w = weights != nullptr ? static_cast<int64_t>(weights[i]) : 1;
    const int64_t p = coordinate(target[i].x), q = coordinate(target[i].y);
    const int64_t u = coordinate(source[i].x), v = coordinate(source[i].y);
    total += w;
    sp += w * p;
    sq += w * q;
    su += w * u;
    sv += w * v;
    dot += w * (p * u + q * v);
    cross += w * (q * u - p * v);
    square_sum += w * (u * u + v * v);
  }
  const int64_t det = square_sum * total - su * su - sv * sv;
  const float f = static_cast<float>(det);
  if (to_int(f) == 0) return;
  similarity->a = static_cast<float>(dot * total - su * sp - sv * sq) / f;
  similarity->b = static_cast<float>(cross * total + sp * sv - su * sq) / f;
  similarity->tx = static_cast<float>(sp * square_sum + sv * cross - dot * su) / f;
  similarity->ty = static_cast<float>(sq * square_sum - dot * sv - su * cross) / f;
}

// Output j: an x row and a y row of n (weight of x, weight of y) pairs each, no constant term.
int32_t predict_cheek(const SdmPointF* inner, SdmPointF* out, int32_t n, int32_t m,
                      const float* model) {
  if (inner == nullptr || model == nullptr || out == nullptr || n <= 0 || m <= 0)
    return kSdmBadArgument;
  for (int j = 0; j < m; ++j) {
    const float* x_row = model + 4 * n * j;
    const float* y_row = x_row + 2 * n;
    float x = 0;
    float y = 0;
    for (int i = 0; i < n; ++i) {
      x = inner[i].x * x_row[2 * i] + x;
      x = x + inner[i].y * x_row[2 * i + 1];
      y = inner[i].x * y_row[2 * i] + y;
      y = y + inner[i].y * y_row[2 * i + 1];
    }
    out[j] = {x, y};
  }
  return kOk;
}

}  // namespace quarnel
