// Output smoothing: each track's centre and side through fixed-point exponential filters with a
// trend term, and a reported square that stays put while the face only jitters.
//
// Weights are Q10; a product is rounded as (a * b + 512) >> 10 with arithmetic shifts. The side
// follows the mean of the two previous sides and twice the new one (307 / 717, trend 614 / 410);
// the centre follows the mean of the two previous centres and the new one with the track block's
// gain k1, and its trend with k2.
#include <algorithm>
#include <cstdlib>

#include "track/steps.h"

namespace quarnel {
namespace {

constexpr int32_t round_q10(int64_t value) { return static_cast<int32_t>((value + 512) >> 10); }

// One axis of the centre: c' from the old c and trend d, d' from the move.
void smooth_axis(int32_t earlier, int32_t later, int32_t measured, int32_t k1, int32_t k2,
                 int32_t& centre, int32_t& trend) {
  const int32_t mean = round_q10(int64_t{earlier + later + measured} * 341);
  const int32_t moved = round_q10(int64_t{1024 - k1} * (centre + trend) + int64_t{k1} * mean);
  trend = round_q10(int64_t{k2} * (moved - centre) + int64_t{1024 - k2} * trend);
  centre = moved;
}

void smooth_track(TrackBlock& t, int32_t i) {
  const Rect& m = t.measuredRect[i];
  const int32_t side = m.right + 1 - m.left;
  const int32_t cx = (m.left + m.right + 1) >> 1;
  const int32_t cy = (m.top + m.bottom + 1) >> 1;
  if (t.trackAge[i] == 1) {
    t.smoothedSize[i] = side;
    t.centreX[i] = cx;
    t.centreY[i] = cy;
    return;
  }
  const int32_t* h = t.history[i];
  const int32_t size = t.smoothedSize[i];
  const int32_t size_trend = t.sizeTrend[i];
  const int32_t mean = round_q10(int64_t{h[4] + 2 * side + h[5]} * 256);
  const int32_t new_size = round_q10(int64_t{307} * mean + int64_t{717} * (size + size_trend));
  t.sizeTrend[i] = round_q10(int64_t{614} * size_trend + int64_t{410} * (new_size - size));
  t.smoothedSize[i] = new_size;
  smooth_axis(h[0], h[1], cx, t.centreGainQ10, t.trendGainQ10, t.centreX[i], t.centreXTrend[i]);
  smooth_axis(h[2], h[3], cy, t.centreGainQ10, t.trendGainQ10, t.centreY[i], t.centreYTrend[i]);
}

// The square to report: the new one, unless the last one is still close enough.
Rect steady_square(TrackBlock& t, int32_t i, int32_t longer_side) {
  const int32_t half = t.smoothedSize[i] >> 1;
  const Rect fresh{t.centreX[i] - half, t.centreY[i] - half, t.centreX[i] + half,
                   t.centreY[i] + half};
  const Rect& last = t.outputRect[i];
  const int64_t width = last.right + 1 - last.left;
  const int64_t dx = std::abs(((last.left + last.right + 1) >> 1) - t.centreX[i]);
  const int64_t dy = std::abs(((last.top + last.bottom + 1) >> 1) - t.centreY[i]);
  const int64_t reach = 5 * int64_t{t.smoothedSize[i]} > longer_side ? 10 : 20;
  const bool moved =
      reach * dx > width || reach * dy > width || 5 * std::abs(width - t.smoothedSize[i]) > width;
  if (moved) t.outputRect[i] = fresh;
  return t.outputRect[i];
}

}  // namespace

extern "C" {

void fpqf_qfExpSmooth(TrackerResult* result, TrackBlock* tracks, const TrackerEngine* engine) {
  TrackBlock& t = *tracks;
  const TrackerEngine& e = *engine;
  const int32_t longer = std::max(e.inputHeader->width, e.inputHeader->height);
  const Rect& area = e.processRect2;
  int32_t written = 0;
  for (int32_t i = 0; i < t.trackCount; ++i) {
    if (t.trackState[i] == kTrackMeasured) {
      t.trackState[i] = kTrackSmoothed;
      smooth_track(t, i);
    }
    if (t.trackAge[i] <= 0 || t.outputOn[i] == 0) continue;
    Rect r = steady_square(t, i, longer);
    const int32_t half = (r.right + 1 - r.left) >> 1;
    r.left = std::max(r.left, area.left);
    r.top = std::max(r.top, area.top);
    r.right = std::min(r.right, area.right);
    r.bottom = std::min(r.bottom, area.bottom);
    result->rects[written] = r;
    result->confidence[written] = std::clamp(((t.trackScore[i] - 70) >> 1) + 60, 0, 100);
    if (half + r.left < r.right && half + r.top < r.bottom) ++written;
  }
  result->count = written;
  if (written > 0) result->orientCode = e.orientIndex;
  if (result->count > e.outNumber) result->count = e.outNumber;
}

}  // extern "C"
}  // namespace quarnel
