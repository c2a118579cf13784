// The level search shared by the outline models.
#include "landmarks/outline/level_search.h"

namespace quarnel {

GvsSearchPlan make_plan(int32_t first, int32_t last, uint8_t radius, uint8_t modes) {
  GvsSearchPlan plan{};
  plan.asmOn = 1;
  plan.firstLevel = first;
  plan.lastLevel = last;
  plan.radius = radius;
  plan.modes = modes;
  return plan;
}

namespace {

// Q16 parameter and its fraction, as the sampler takes them.
int64_t q16(float p) { return static_cast<int64_t>(static_cast<double>(p) * 65536.0); }
// The cast truncates toward zero, so the fraction keeps the sign of the parameter: -1.25 gives
// -0.25 * 65536 = -16384.
int32_t q16_fraction(float p) {
  return static_cast<int32_t>((p - static_cast<float>(static_cast<int32_t>(p))) * 65536.0f);
}

void vote(MemHandle memory, const RankedList& ranked, const LevelPolicy& policy, float* x, float* y,
          bool* failed) {
  const int32_t n = ranked.count;
  if (n == 0) return;  // No window: the point stays.
  // The list is held in descending score order, so entry 0 is the best window and a cluster of one
  // or two is not worth averaging.
  if (policy.few_take_best && n <= 2) {
    *x = static_cast<float>(ranked.entries[0].x + policy.vote_dx);
    *y = static_cast<float>(ranked.entries[0].y + policy.vote_dy);
    return;
  }
  float samples[2 * kRankedListCapacity];
  int32_t labels[kRankedListCapacity];
  for (int32_t i = 0; i < n; ++i) {
    samples[2 * i] = static_cast<float>(ranked.entries[i].x);
    samples[2 * i + 1] = static_cast<float>(ranked.entries[i].y);
  }
  if (KMeansCluster(memory, samples, n, 2, 2, labels, 10, 1.0) != kOk) {
    *failed = true;
    return;
  }
  // The sums and the means below are integers, so a mean corner drops its fraction: corners 10 and
  // 13 average to 11.
  int32_t sum_x[2] = {0, 0}, sum_y[2] = {0, 0}, members[2] = {0, 0};
  for (int32_t i = 0; i < n; ++i) {
    sum_x[labels[i]] += ranked.entries[i].x;
    sum_y[labels[i]] += ranked.entries[i].y;
    ++members[labels[i]];
  }
  RankedRect clusters[2];
  RankedList votes{0, clusters};
  for (int k = 0; k < 2; ++k) {
    // With a single ranked window the k-means uses one cluster, and the other must be skipped
    // before the divisions by its member count.
    if (members[k] == 0) continue;
    clusters[votes.count++] = RankedRect{members[k], sum_x[k] / members[k], sum_y[k] / members[k],
                                         policy.window, policy.window};
  }
  // The rank here is the member count. Only a strictly larger cluster moves ahead, so on a tie
  // cluster 0 wins.
  BubbleSortRects(&votes);
  *x = static_cast<float>(clusters[0].x + policy.vote_dx);
  *y = static_cast<float>(clusters[0].y + policy.vote_dy);
}

}  // namespace

void warp_level(const ImageChar* gray, const Shape2D* mean, const Shape2D* current,
                Shape2D* frame_shape, const LevelFrame& frame, float sim[4]) {
  // The order is fixed: the fit fills `sim`, the warp reads it, and the integral images are summed
  // from the warped pixels.
  ShapeAffine(current, mean, nullptr, nullptr, frame_shape, sim);
  ImageAffine(gray, frame.image, q16(sim[0]), q16(sim[1]), q16(sim[2]), q16(sim[3]),
              q16_fraction(sim[0]), q16_fraction(sim[1]), q16_fraction(sim[2]),
              q16_fraction(sim[3]), nullptr);
  IntegImage(frame.image, frame.integral, frame.squared);
}

int32_t search_level_points(MemHandle memory, const LevelFrame& frame, LutListRT* const* lists,
                            const uint8_t* mask, const int32_t* half, const LevelPolicy& policy,
                            Shape2D* frame_shape) {
  const int32_t w = policy.window, offset = w / 2;
  // The last corner that still fits: a 201-wide integral image and a window of 12 give 188, whose
  // far edge is column 200.
  const int32_t top_x = frame.integral->width - w - 1, top_y = frame.integral->height - w - 1;
  bool failed = false;
  for (int32_t j = 0; j < frame_shape->count; ++j) {
    const LutListRT* list = lists[j];
    if (mask[j] == 0 || list == nullptr) continue;
    float& x = frame_shape->points[2 * j];
    float& y = frame_shape->points[2 * j + 1];
    // The centre is read once, before the scan, because `x` and `y` refer to the shape itself and
    // kBest overwrites them on the way. Centre 100, half-range 9 and window 12 scan corners 85 to
    // 103.
    const int32_t cx = round_half_up(x), cy = round_half_up(y), d = half[j];
    const int32_t x0 = cx - d - offset > 0 ? cx - d - offset : 0;
    const int32_t x1 = cx + d - offset < top_x ? cx + d - offset : top_x;
    const int32_t y0 = cy - d - offset > 0 ? cy - d - offset : 0;
    const int32_t y1 = cy + d - offset < top_y ? cy + d - offset : top_y;
    RankedRect entries[kRankedListCapacity];
    RankedList ranked{0, entries};
    int32_t best = 0;
    for (int32_t wy = y0; wy <= y1; ++wy) {
      for (int32_t wx = x0; wx <= x1; ++wx) {
        const int32_t score = RunLutListRT(list, frame.integral, frame.squared, wx, wy, w, w);
        if (policy.choice == PointChoice::kVote) {
          // Unlike kBest, which leaves the point alone unless a score exceeds 0, the vote ranks
          // windows of any score.
          InsertSortRankedRects(&ranked, score, wx + policy.rank_dx, wy + policy.rank_dy, w, w);
        } else if (score > best) {
          best = score;
          x = static_cast<float>(wx) + policy.best_dx;
          y = static_cast<float>(wy) + policy.best_dy;
        }
      }
    }
    if (policy.choice == PointChoice::kVote) vote(memory, ranked, policy, &x, &y, &failed);
  }
  // A failed vote leaves its point in place and the loop goes on, so the caller may hold a partly
  // moved shape.
  return failed ? kGvsRefused : kOk;
}

}  // namespace quarnel
