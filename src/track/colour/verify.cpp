// Colour verification of a track the cascades lost: back-project its model around the track,
// follow the mass with a few mean-shift steps, then accept on texture and on how much of the face
// box falls into the colours the face last showed.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "track/colour/colour_model.h"

namespace quarnel {
namespace {

// Mean squared deviation in grey levels, so a standard deviation of about 25.5 is the boundary.
constexpr int32_t kFlatVariance = 649;
// An upper bound; the loop usually has earlier exits for no mass, no movement or too much travel.
constexpr int32_t kMeanShiftSteps = 5;

// The orientation whose chin side the window widens towards; an unknown one as kOrient270.
int32_t chin_orientation(int32_t orientation) {
  return orientation >= kOrientUpright && orientation <= kOrient180 ? orientation : kOrient270;
}

// Moves [low, high] by `by`, stopping against 0 and limit - 1; the distance moved.
int32_t shift_within(int32_t& low, int32_t& high, int32_t by, int32_t limit) {
  // With the range 10 to 49, a limit of 60 and a request of 20, the clamp allows 10. The range
  // must be no longer than limit, or the clamp's bounds would cross.
  const int32_t moved = std::clamp(by, -low, limit - 1 - high);
  // A range already past an edge can make the clamp answer with a move against the request; that
  // counts as no move.
  const int32_t applied = (by > 0) == (moved > 0) ? moved : 0;
  low += applied;
  high += applied;
  return applied;
}

void back_project(BinKind kind, const Rect& rect, QfImage* out, const int32_t* model,
                  const ColourPlanes& p) {
  if (kind == BinKind::kMono) {
    BackProjectHistogram_MONOmode(&rect, out, model, p.u, p.v, p.y);
  } else if (kind == BinKind::kDark) {
    BackProjectHistogram_Darkmode(&rect, out, model, p.u, p.v, p.y);
  } else {
    BackProjectHistogram(&rect, out, model, p.u, p.v, p.y);
  }
}

// Takes an integer mean first and the squared deviations in a second pass. Half 100 and half 152
// gives 26 * 26 = 676 and passes; 100 and 150 gives 625 and fails. An empty window is never
// textured.
bool textured(const QfImage& y_plane, const Rect& w) {
  const int64_t area = int64_t{w.right - w.left + 1} * (w.bottom - w.top + 1);
  if (w.right < w.left || w.bottom < w.top || area <= 0) return false;
  int64_t sum = 0;
  for (int32_t y = w.top; y <= w.bottom; ++y) {
    const uint8_t* row = y_plane.imageData + static_cast<ptrdiff_t>(y) * y_plane.widthStep;
    for (int32_t x = w.left; x <= w.right; ++x) sum += row[x];
  }
  const int64_t mean = sum / area;
  int64_t spread = 0;
  for (int32_t y = w.top; y <= w.bottom; ++y) {
    const uint8_t* row = y_plane.imageData + static_cast<ptrdiff_t>(y) * y_plane.widthStep;
    for (int32_t x = w.left; x <= w.right; ++x) spread += (row[x] - mean) * (row[x] - mean);
  }
  return spread / area > kFlatVariance;
}

}  // namespace

// The slot is zero-based, one less than the stored histSlot. On false the rectangle is left as it
// was; on true it may have been moved. Overwrites the skin map and ringHist, and possibly logY.
bool verify_track_colour(TrackBlock* tracks, Rect* rect, int32_t slot, TrackerEngine* engine,
                         int32_t track, int32_t pose) {
  TrackerEngine& e = *engine;
  TrackBlock& t = *tracks;
  ColourPlanes planes = frame_colour_planes(e);
  const bool dark_face = (t.trackDark[track] & 1) != 0;
  // Follows the same choice of plane as a refresh in HistogramMaintenance, so that pixels are
  // binned on the scale the model was refreshed with.
  if (t.trackLogLevel[track]) {
    planes.y = fresh_log_plane(e, planes.y);
  } else if (dark_face && !e.logApplied) {
    planes.y = cached_log_plane(e, planes.y);
  }
  const BinKind kind = bin_kind(e, dark_face);
  const int32_t bins = bin_count(kind);
  const int32_t plane_w = planes.y->width;
  const int32_t plane_h = planes.y->height;
  const Rect r = *rect;
  const int32_t side = r.right - r.left + 1;
  const int32_t quarter = side >> 2;
  const int32_t chin = chin_orientation(e.orientIndex);

  Rect window = r;
  int32_t extension = 0;
  int32_t moved = 0;
  if (!e.logApplied) {
    switch (chin) {
      case kOrientUpright:
        // Keeps the distance really added, so it can be taken off after the search. With side 80,
        // bottom 229 and plane height 240, a quarter is 20 but only 10 rows fit.
        extension = std::max(0, std::min(window.bottom + quarter, plane_h - 1) - window.bottom);
        window.bottom += extension;
        break;
      case kOrient90:
        extension = std::max(0, std::min(window.right + quarter, plane_w - 1) - window.right);
        window.right += extension;
        break;
      case kOrient180:
        extension = std::max(0, window.top - std::max(window.top - quarter, 0));
        window.top -= extension;
        break;
      default:
        extension = std::max(0, window.left - std::max(window.left - quarter, 0));
        window.left -= extension;
    }
    if (pose == 1 || pose == 2) {
      // Pose 1 moves left (orientations 1, 4), down (2) or up (3); pose 2 the other way.
      const int32_t sign = pose == 1 ? -1 : 1;
      if (chin == 1 || chin == 4) {
        // Records the distance after any stop at the edge, since the same amount is undone at the
        // end.
        moved = std::abs(shift_within(window.left, window.right, sign * quarter, plane_w));
      } else {
        const int32_t down = chin == 2 ? -sign : sign;
        moved = std::abs(shift_within(window.top, window.bottom, down * quarter, plane_h));
      }
    }
  }
  window = clamp_to_plane(window, plane_w, plane_h);
  // Flat areas are turned down before the costlier back-projection.
  if (!textured(*planes.y, window)) return false;

  const int32_t* model = t.trackHist[slot][1];
  QfImage& skin = *e.skinMap;
  const int32_t bw = window.right - window.left + 1;
  const int32_t bh = window.bottom - window.top + 1;
  // The margin is one window width on every side, while the search below may travel only half of
  // that, so every re-projection stays within it.
  const Rect cleared =
      clamp_to_plane({window.left - bw, window.top - bw, window.right + bw, window.bottom + bw},
                     skin.width, skin.height);
  const int32_t cleared_width = cleared.right - cleared.left + 1;
  for (int32_t y = cleared.top; y <= cleared.bottom; ++y) {
    std::memset(skin.imageData + static_cast<ptrdiff_t>(y) * skin.widthStep + cleared.left, 0,
                static_cast<size_t>(cleared_width));
  }
  back_project(kind, window, &skin, model, planes);
  int32_t total_x = 0, total_y = 0;
  for (int32_t step = 0; step < kMeanShiftSteps; ++step) {
    int32_t m00, m10, m01;
    qfMoments_00_10_01(&skin, &window, &m00, &m10, &m01);
    // Without any mass there is no centroid, and the division below would fail; the window stays
    // where it is.
    if (m00 < 1) break;
    // Subtracts the centre of a 1-based window. With bw = 100 the centre is 50.5, so a centroid at
    // 60.5 gives a step of 10. The cast truncates towards zero, so offsets below one pixel end the
    // search.
    const int32_t dx = static_cast<int32_t>(static_cast<float>(m10) / static_cast<float>(m00) -
                                            0.5f * static_cast<float>(bw + 1));
    const int32_t dy = static_cast<int32_t>(static_cast<float>(m01) / static_cast<float>(m00) -
                                            0.5f * static_cast<float>(bh + 1));
    Rect next = window;
    const int32_t step_x = shift_within(next.left, next.right, dx, skin.width);
    const int32_t step_y = shift_within(next.top, next.bottom, dy, skin.height);
    if (step_x == 0 && step_y == 0) break;
    const int32_t sum_x = total_x + step_x, sum_y = total_y + step_y;
    // Limits the total travel to half the window width and drops the step that would exceed it.
    // With bw = 100 a total of (30, 40) is still allowed at 2500, (31, 40) is not.
    if (sum_x * sum_x + sum_y * sum_y > (bw * bw) >> 2) break;
    total_x = sum_x;
    total_y = sum_y;
    // Re-projecting the window writes the same values where it overlaps the last one.
    back_project(kind, next, &skin, model, planes);
    window = next;
  }

  // Takes the chin extension off again, so the window is back to the face's extent at its new
  // place.
  switch (chin) {
    case kOrientUpright:
      window.bottom -= extension;
      break;
    case kOrient90:
      window.right -= extension;
      break;
    case kOrient180:
      window.top += extension;
      break;
    default:
      window.left += extension;
  }
  const Rect box = face_box(window, 0, chin, plane_w, plane_h);
  int32_t* ring = t.ringHist;
  // ringHist serves as scratch for the box's counts and still holds those of an earlier use.
  std::fill(ring, ring + bins, 0);
  accumulate_histogram(kind, box, ring, planes);
  const int32_t* raw = t.trackHist[slot][0];
  int64_t shared = 0;
  // Histogram intersection: each bin contributes no more pixels than the face last showed in it.
  for (int32_t k = 0; k < bins; ++k) shared += std::min(ring[k], raw[k]);
  const int64_t box_area =
      std::max<int64_t>(0, int64_t{box.right - box.left + 1} * (box.bottom - box.top + 1));
  const int32_t span = window.right - window.left;
  // Mono has only brightness to go by and asks more of larger faces: widths up to 20 need 6
  // tenths, 21 to 32 need 7, wider ones 8.
  const int32_t tenths = !e.monoMode ? 6 : span <= 19 ? 6 : span <= 31 ? 7 : 8;
  // A box of 5400 pixels at 6 tenths needs more than 3240 shared. An empty box compares 0 with 0
  // and is refused.
  if (10 * shared <= tenths * box_area) return false;

  int32_t new_left = window.left, new_top = window.top;
  if (!e.logApplied && (pose == 1 || pose == 2)) {
    const int32_t height = r.bottom - r.top + 1;
    // Undoes the pose shift in the opposite direction. For the vertical orientations, pose 1 with
    // orientation 3 and pose 2 with orientation 2 were moved up, so they go back down.
    const bool back_right_or_down = (pose == 1) == (chin != 2);
    if (chin == 1 || chin == 4) {
      new_left = pose == 1 ? (window.right + moved < plane_w ? window.left + moved : plane_w - side)
                           : std::max(window.left - moved, 0);
    } else if (back_right_or_down) {
      new_top = window.bottom + moved < plane_h ? window.top + moved : plane_h - height;
    } else {
      new_top = std::max(window.top - moved, 0);
    }
  }
  // A total offset of one pixel or less leaves the caller's rectangle untouched. A larger one
  // rebuilds it from the original side, cut at the plane's right and bottom edges.
  if (std::abs(r.top - new_top) + std::abs(r.left - new_left) > 1) {
    *rect = {new_left, new_top, std::min(new_left + side - 1, plane_w - 1),
             std::min(new_top + side - 1, plane_h - 1)};
  }
  return true;
}

}  // namespace quarnel
