// Bit-trick square roots and reciprocal, point and line distances, small array helpers, the
// ten-best ranked list and a deterministic two-cluster k-means.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/buffer.h"

#include "landmarks/outline/operations.h"

namespace quarnel {
namespace {

inline uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }
inline float from_bits(uint32_t u) { return std::bit_cast<float>(u); }

}  // namespace

extern "C" {

// The bit pattern seeds an estimate of 1 / sqrt(x), two Newton steps sharpen it, and multiplying
// by x turns it into the root. For x = 0 the estimate stays finite, so the product is exactly 0.
float FastSqrt(float x) {
  float y = from_bits((0xBE6F0000u - bits(x)) >> 1);
  const float h = 0.5f * x;
  y = y * (1.5f - y * (h * y));
  y = y * (1.5f - y * (h * y));
  return x * y;
}

// The same scheme with a single Newton step, returning the reciprocal root itself.
float FastSqrtInver(float x) {
  const auto signed_bits = static_cast<int32_t>(bits(x));
  float y = from_bits(0x5F375A86u - static_cast<uint32_t>(signed_bits >> 1));
  return y * (1.5f - y * (0.5f * x * y));
}

// Subtracting the bits negates the exponent for a first guess, and one Newton step corrects it.
// For 3 the guess is 0.375 and the result 0.328125; powers of two such as 2 come out exact.
float InvFloat(float x) {
  const float y = from_bits(0x7F000000u - bits(x));
  return y * (2.0f - x * y);
}

float PntDist2(float ax, float ay, float bx, float by) {
  const float dx = ax - bx, dy = ay - by;
  return FastSqrt(dx * dx + dy * dy);
}

float PntDist(PointF p, PointF q) { return PntDist2(p.x, p.y, q.x, q.y); }

float PntDist3(const PointF* p, const PointF* q) { return PntDist2(p->x, p->y, q->x, q->y); }

float vector_dot_mul(PointF p0, PointF p1, PointF q0, PointF q1) {
  return (p1.x - p0.x) * (q1.x - q0.x) + (p1.y - p0.y) * (q1.y - q0.y);
}

// The signed length of p0-p1 along the direction q0-q1. The two q points must differ, since their
// distance is the divisor.
float vector_project(PointF p0, PointF p1, PointF q0, PointF q1) {
  return vector_dot_mul(p0, p1, q0, q1) / PntDist(q0, q1);
}

// Pythagoras on the segment a-p: for p (3, 4), a (0, 0) and b (10, 0), d is 5 and `along` is 3,
// which leaves about 4. The line is unbounded, so p may project beyond b.
float dist_pnt2line(PointF p, PointF a, PointF b) {
  const float d = PntDist(p, a);
  const float along = vector_project(a, p, a, b);
  return FastSqrt(d * d - along * along);
}

// Swapping the points negates both differences and keeps the slope, so their order does not
// matter. A vertical line has no finite slope and returns 0, as a horizontal one does.
float AngLine2X(PointF p1, PointF p2) {
  const float dx = p1.x - p2.x;
  if (dx == 0.0f) return 0.0f;
  const float q = (p1.y - p2.y) / dx;
  return static_cast<float>(std::atan(static_cast<double>(q))) * from_bits(0x42652EE6u);
}

int32_t GetTurnOns(const int32_t* v, int32_t n) {
  int32_t on = 0;
  for (int32_t i = 0; i < n; ++i) on += v[i] != 0;
  return on;
}

// Entry 0 is read before the loop, so n must be at least 1; the same holds for the minimum below.
float GetMaxValue(const float* v, int32_t n) {
  float m = v[0];
  for (int32_t i = 1; i < n; ++i)
    if (v[i] > m) m = v[i];
  return m;
}

float GetMinValue(const float* v, int32_t n) {
  float m = v[0];
  for (int32_t i = 1; i < n; ++i)
    if (v[i] < m) m = v[i];
  return m;
}

// Ascending. Each pass walks from the end and carries the smallest value forward; {3, 1, 2}
// becomes {1, 3, 2}, then {1, 2, 3}, and a pass without swaps ends the loop.
void BubbleSortInt(int32_t* v, int32_t n) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t i = n - 1; i > 0; --i) {
      if (v[i] < v[i - 1]) {
        const int32_t t = v[i];
        v[i] = v[i - 1];
        v[i - 1] = t;
        swapped = true;
      }
    }
  }
}

float AbsVal(float x) { return x > 0.0f ? x : -x; }

float CutScale(float v, float lo, float hi) {
  // An empty range would divide by zero, so it acts as a step at hi. Otherwise the value is
  // clamped first: 7 in the range 5 to 9 gives 0.5.
  if (hi == lo) return v >= hi ? 1.0f : 0.0f;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return (v - lo) / (hi - lo);
}

void fNormalize(float* v, int32_t n) {
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) sum += v[i];
  // A zero sum cannot be scaled to 1, so the values are left as they are.
  if (sum == 0.0f) return;
  for (int32_t i = 0; i < n; ++i) v[i] /= sum;
}

// Multiply with carry: the low half of the 64-bit product becomes the next value and the high half
// the next carry, which is sign-extended when added back. Equal states give equal sequences.
uint32_t RandInt(RandState* state) {
  const uint64_t t = uint64_t{state->x} * 1554115554u + static_cast<uint64_t>(int64_t{state->c});
  state->x = static_cast<uint32_t>(t);
  state->c = static_cast<int32_t>(static_cast<uint32_t>(t >> 32));
  return state->x;
}

// Keeps the list in descending rank. A new entry goes in front of equal ranks, so the later of two
// equal windows comes first: adding 5 to {9, 5} puts it at index 1. In a full list the last entry
// drops out, or the new one is ignored if every held rank is higher.
void InsertSortRankedRects(RankedList* list, int32_t rank, int32_t x, int32_t y, int32_t w,
                           int32_t h) {
  const int32_t before = list->count;
  if (list->count < kRankedListCapacity) ++list->count;
  int32_t at = 0;
  while (at < before && list->entries[at].rank > rank) ++at;
  if (at >= kRankedListCapacity) return;
  for (int32_t k = list->count - 1; k > at; --k) list->entries[k] = list->entries[k - 1];
  list->entries[at] = RankedRect{rank, x, y, w, h};
}

void BubbleSortRects(RankedList* list) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t i = list->count - 1; i > 0; --i) {
      if (list->entries[i - 1].rank < list->entries[i].rank) {
        const RankedRect t = list->entries[i];
        list->entries[i] = list->entries[i - 1];
        list->entries[i - 1] = t;
        swapped = true;
      }
    }
  }
}

// The work arrays are sized from the arguments, so any cluster and dimension count is safe;
// kGvsRefused when they cannot be had, since the labels are then left unwritten and a caller that
// took them would index its clusters with whatever they held.
int32_t KMeansCluster(MemHandle memory, const float* samples, int32_t n, int32_t dims,
                      int32_t clusters, int32_t* labels, int32_t max_iterations, double eps) {
  if (n <= 0 || dims <= 0 || clusters <= 0 || samples == nullptr || labels == nullptr) return kOk;
  // A fixed seed on every call makes the labels repeatable for the same samples.
  RandState state{0xFFFFFFFFu, -1};
  // There are never more clusters than samples, which the refill at the end depends on.
  const int32_t k_count = n < clusters ? n : clusters;
  const auto k_unsigned = static_cast<uint32_t>(k_count);
  const auto n_unsigned = static_cast<uint32_t>(n);
  const int64_t coordinates = int64_t{k_count} * dims;
  auto centres = Buffer<float>::zeroed(memory, coordinates);
  auto previous = Buffer<float>::zeroed(memory, coordinates);
  auto counts = Buffer<int32_t>::zeroed(memory, k_count);
  if (!centres || !previous || !counts) return kGvsRefused;
  for (int32_t i = 0; i < n; ++i) labels[i] = static_cast<int32_t>(RandInt(&state) % k_unsigned);
  const double e2 = eps * eps;
  // Starting above the limit keeps the first pass from stopping the loop, as it has no previous
  // centres to compare with. With eps 1 the shift starts at 2 and must fall below 1.
  double shift = 2.0 * e2;
  for (int32_t it = 0; it < max_iterations; ++it) {
    std::fill(centres.begin(), centres.end(), 0.0f);
    std::fill(counts.begin(), counts.end(), 0);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t d = 0; d < dims; ++d)
        centres[static_cast<size_t>(labels[i]) * dims + d] +=
            samples[static_cast<size_t>(i) * dims + d];
      ++counts[labels[i]];
    }
    if (it > 0) shift = 0.0;
    for (int32_t k = 0; k < k_count; ++k) {
      float* centre = &centres[static_cast<size_t>(k) * dims];
      if (counts[k] > 0) {
        const auto inverse = static_cast<float>(1.0 / counts[k]);
        for (int32_t d = 0; d < dims; ++d) centre[d] *= inverse;
      } else {
        // An empty cluster has no mean, so it restarts on a sample drawn at random.
        const uint32_t s = RandInt(&state) % n_unsigned;
        for (int32_t d = 0; d < dims; ++d) centre[d] = samples[static_cast<size_t>(s) * dims + d];
      }
      if (it > 0) {
        float dist = 0.0f;
        for (int32_t d = 0; d < dims; ++d) {
          const float e = centre[d] - previous[static_cast<size_t>(k) * dims + d];
          dist += e * e;
        }
        if (dist > shift) shift = dist;
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      // A sample whose squared distance to every centre is 1e8 or more falls back to label 0.
      float best = 1e8f;
      int32_t label = 0;
      for (int32_t k = 0; k < k_count; ++k) {
        float dist = 0.0f;
        for (int32_t d = 0; d < dims; ++d) {
          const float e = samples[static_cast<size_t>(i) * dims + d] -
                          centres[static_cast<size_t>(k) * dims + d];
          dist += e * e;
        }
        if (dist < best) {
          best = dist;
          label = k;
        }
      }
      labels[i] = label;
    }
    // Tested after the relabelling, so the labels belong to the centres just computed.
    if (shift < e2) break;
    std::memcpy(previous.data(), centres.data(), sizeof(float) * coordinates);
  }
  // The last relabelling can empty a cluster. Each empty one takes a random sample from a cluster
  // of two or more; one must exist, because n samples then share fewer than n clusters. On return
  // each used cluster has a member.
  std::fill(counts.begin(), counts.end(), 0);
  for (int32_t i = 0; i < n; ++i) ++counts[labels[i]];
  for (int32_t k = 0; k < k_count; ++k) {
    if (counts[k] != 0) continue;
    uint32_t s;
    do {
      s = RandInt(&state) % n_unsigned;
    } while (counts[labels[s]] < 2);
    --counts[labels[s]];
    labels[s] = k;
    ++counts[k];
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
