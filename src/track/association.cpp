// Grouping and data association: what the full search's hits mean for the tracks. Hits of one face
// pair up, paired hits continue the tracks they fall in, tracks that no hit continues may live on
// through their colour model, and strong leftovers become new tracks.
//
// Per call one flag word per candidate is allocated: first a claimed mark (a track took the
// candidate), then a cluster label, then a creation flag (0 used, 1 weak, 2 strong).
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/containers/qf_block.h"
#include "track/colour/colour_model.h"
#include "track/steps.h"

namespace quarnel {
namespace {

constexpr int32_t kWeak = 1;
constexpr int32_t kStrong = 2;
constexpr int32_t kSmallUpright = 24;  // Upright hits up to this side count as confirmed.
// A pair takes the frontal pose while the frontal hit's score is within this of the other's.
constexpr int32_t kFrontalMargin = 29;
constexpr int32_t kStrongScore = 100;  // A single hit above this score may start a track.

// Both ends count, which fits track rectangles whose right edge is x + width - 1.
bool inside(const Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

int32_t centre_x(const CandidateElement& c) { return c.x + c.width / 2; }
// With `by_height` the sixth word is read as a height, so pass true just for elements in which it
// does not hold a label. For squares both settings agree.
int32_t centre_y(const CandidateElement& c, bool by_height) {
  return c.y + (by_height ? c.height_or_label : c.width) / 2;
}

// A candidate's weight for a track of side `side`: its score, less for a size that differs.
int32_t weight_of(const CandidateElement& c, int32_t side) {
  // Without this a rectangle of no width would divide by 0. A weight of 0 also never wins in
  // `choose_in`.
  if (side <= 0) return 0;
  const float ratio = static_cast<float>(c.width) * static_cast<float>(c.width) /
                      (static_cast<float>(side) * static_cast<float>(side));
  // The ratio compares areas, so growth costs more than shrinkage. For side 40 and score 100,
  // width 40 keeps 100, width 20 gives 88 and width 60 (ratio 2.25) gives 68. Beyond about 1.8
  // times the side the weight turns negative.
  const float off = ratio - 1.0f;
  return static_cast<int32_t>(static_cast<float>(c.score) * (1.0f - off * off / 5.0f));
}

// Where further candidates are claimed by the face that candidate `c` continued.
Rect suppression_rect(const CandidateElement& c, int32_t orientation, int32_t divisor) {
  // The divisor sets the margin: 3 while pairs arrive, 2 after the full search. An upright
  // candidate at y = 10 with side 30 and divisor 3 claims down to 10 + 30 + 10 = 50.
  const int32_t t = c.width / divisor;
  const int32_t x = c.x;
  const int32_t y = c.y;
  const int32_t w = c.width;
  const int32_t h = c.height_or_label;
  switch (orientation) {
    case kOrientUpright:
      return {x, y, x + w, y + h + t};
    case kOrient90:
      return {x, y, x + w + t, y + h};
    case kOrient270:
      return {x - t, y, x + w + t, y + h};
    default:
      return {x, y, x + w, y + h};
  }
}

// A track matched earlier in the frame claims its own rectangle, widened towards the chin.
Rect extended_rect(const Rect& r, int32_t orientation, bool extend_top) {
  // The rectangle is inclusive, hence the + 1 in its side. A side of 30 gains 10 pixels.
  // Orientation 4 is widened just for the association after the full search.
  const int32_t t = (r.right + 1 - r.left) / 3;
  Rect out = r;
  if (orientation == 1) out.bottom += t;
  if (orientation == 2) out.right += t;
  if (orientation == 3) out.left += t;
  if (orientation == 4 && extend_top) out.top -= t;
  return out;
}

void claim_in(const QfSeq* seq, int32_t* claimed, const Rect& r, bool by_height) {
  for (int32_t k = 0; k < seq->total; ++k) {
    const CandidateElement& c = *element_at(seq, k);
    // Marks go by position in `seq`, so the sequence must not change while its marks are in use.
    if (!claimed[k] && inside(r, centre_x(c), centre_y(c, by_height))) claimed[k] = 1;
  }
}

// Claims every unclaimed candidate centred in `r`; the index of the heaviest, or -1.
int32_t choose_in(const QfSeq* seq, int32_t* claimed, const Rect& r, bool by_height) {
  const int32_t side = r.right + 1 - r.left;
  int32_t best = -1;
  // Starting at 0 with a strict comparison rejects weights of 0 or less, and on equal weights the
  // earlier candidate stays.
  int32_t best_weight = 0;
  for (int32_t k = 0; k < seq->total; ++k) {
    const CandidateElement& c = *element_at(seq, k);
    if (claimed[k] || !inside(r, centre_x(c), centre_y(c, by_height))) continue;
    // Losers are claimed as well, even when -1 is returned. Otherwise a second hit on the same
    // face could go on to start another track.
    claimed[k] = 1;
    const int32_t v = weight_of(c, side);
    if (v > best_weight) {
      best_weight = v;
      best = k;
    }
  }
  return best;
}

// Track i continues with candidate c.
void continue_track(TrackBlock& t, int32_t i, const CandidateElement& c, int32_t orientation) {
  // A cascade hit ends any run of frames in which the track was held by its colour alone.
  t.colourHold[i] = 0;
  t.trackState[i] = kTrackMeasured;
  t.trackAge[i] += 1;
  t.trackPose[i] = c.pose;
  // The second measurement is where a track that is not yet reported gets confirmed. Without
  // enough neighbours or a small upright hit its age falls back to 1, so the next hit repeats the
  // test. Tracks from `start_track` already have `outputOn` set and pass.
  if (t.trackAge[i] == 2) {
    t.sizeTrend[i] = t.centreXTrend[i] = t.centreYTrend[i] = 0;
    if (c.neighbours >= 2 || (orientation == 1 && c.width <= kSmallUpright)) t.outputOn[i] = 1;
    if (t.outputOn[i] == 0) t.trackAge[i] = 1;
  }
  // This must run before `measuredRect` is overwritten, because it records the rectangle the track
  // is leaving.
  shift_history(t, i);
  t.measuredRect[i] = {c.x, c.y, c.x + c.width - 1, c.y + c.height_or_label - 1};
}

}  // namespace

// Keeps the two latest values of centre x, centre y and width as older/newer pairs, moving the
// newer one down and taking the current `measuredRect` as newest. Edges 10 and 29 give centre 20
// and width 20. The caller stores the new rectangle afterwards.
void shift_history(TrackBlock& t, int32_t i) {
  const Rect& r = t.measuredRect[i];
  int32_t* h = t.history[i];
  h[0] = h[1];
  h[1] = (r.left + r.right + 1) >> 1;
  h[2] = h[3];
  h[3] = (r.top + r.bottom + 1) >> 1;
  h[4] = h[5];
  h[5] = r.right + 1 - r.left;
}

void start_track(TrackBlock& t, int32_t i, const CandidateElement& c, int32_t dark) {
  // `histSlot` is 1-based and 0 means no histogram. The slot must be released here, before the
  // index is zeroed below, or it would stay marked as used with no track pointing at it.
  if (t.histSlot[i] > 0) t.slotUsed[t.histSlot[i] - 1] = 0;
  // The same centre that `shift_history` derives from inclusive edges: x = 10 and width 20 give 40
  // >> 1 = 20.
  const int32_t cx = (c.width + 2 * c.x) >> 1;
  const int32_t cy = (c.height_or_label + 2 * c.y) >> 1;
  t.trackState[i] = kTrackMeasured;
  t.trackAge[i] = 1;
  t.measuredRect[i] = {c.x, c.y, c.x + c.width - 1, c.y + c.height_or_label - 1};
  t.trackPose[i] = c.pose;
  t.trackScore[i] = c.score;
  // Older and newer entries start equal, so the history shows no movement for a new track.
  const int32_t history[6] = {cx, cx, cy, cy, c.width, c.width};
  std::copy(history, history + 6, t.history[i]);
  t.outputOn[i] = 1;
  t.colourHold[i] = t.histSlot[i] = t.trackLogLevel[i] = 0;
  t.trackDark[i] = dark;
  t.smoothedSize[i] = t.sizeTrend[i] = 0;
  t.centreX[i] = t.centreXTrend[i] = t.centreY[i] = t.centreYTrend[i] = 0;
  t.outputRect[i] = {0, 0, 0, 0};
}

namespace {

// A new track in slot trackCount.
void create_track(TrackBlock& t, const CandidateElement& c, int32_t dark) {
  // The caller must have checked that `trackCount` is below `maxFaceNum`; both creation loops do
  // so before each call.
  start_track(t, t.trackCount, c, dark);
  t.trackCount += 1;
}

int64_t area_of(const CandidateElement& c) { return int64_t{c.width} * c.height_or_label; }

bool same_cluster(const CandidateElement& a, const CandidateElement& b) {
  const int64_t area_a = area_of(a);
  const int64_t area_b = area_of(b);
  const int64_t smaller = std::min(area_a, area_b);
  // The division truncates, so areas up to just under 5 times apart may still cluster. Candidates
  // of no area join nothing, which also keeps 0 out of the divisor.
  if (smaller <= 0 || std::max(area_a, area_b) / smaller >= 5) return false;
  const int64_t w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const int64_t h = std::min(a.y + a.height_or_label, b.y + b.height_or_label) - std::max(a.y, b.y);
  const int64_t shared = w > 0 && h > 0 ? w * h : 0;
  // Half of either area is enough, and exactly half is not. Two 20 x 20 squares shifted by 8
  // columns share 240 of 400 pixels and match; shifted by 10 they share 200 and do not.
  return 2 * shared > area_a || 2 * shared > area_b;
}

// Clusters `from` and appends each cluster's representative to `to`.
void cluster(const QfSeq* from, QfSeq* to, int32_t* labels, int32_t orientation, MemHandle memory) {
  const int32_t n = from->total;
  // The callers pass their flag block, still holding claimed marks, so it is wiped first. It needs
  // at least `from->total` entries.
  std::fill(labels, labels + n, 0);
  int32_t label = 0;
  for (int32_t a = 0; a < n; ++a) {
    if (labels[a]) continue;
    labels[a] = ++label;
    // Passes repeat until one adds nothing, which makes clusters transitive: if A matches B and B
    // matches C, all three join even when A and C do not touch.
    for (bool grew = true; grew;) {
      grew = false;
      for (int32_t j = 0; j < n; ++j) {
        if (labels[j]) continue;
        for (int32_t i = 0; i < n; ++i) {
          if (labels[i] == label && same_cluster(*element_at(from, i), *element_at(from, j))) {
            labels[j] = label;
            grew = true;
            break;
          }
        }
      }
    }
    // Every index below `a` already carries an earlier label, so `a` is the first member and the
    // scan for a better one can start behind it.
    int32_t best = a;
    for (int32_t k = a + 1; k < n; ++k) {
      if (labels[k] != label) continue;
      const CandidateElement& c = *element_at(from, k);
      const CandidateElement& b = *element_at(from, best);
      if (c.neighbours > b.neighbours) {
        best = k;
      } else if (c.neighbours == b.neighbours) {
        // On equal neighbours the higher score wins, except that a small upright candidate
        // replaces the current best whatever its score.
        if ((orientation == 1 && c.width <= kSmallUpright) || c.score > b.score) best = k;
      }
    }
    push_element(to, *element_at(from, best), memory);
  }
}

// Moves the elements of `from` that no much larger one contains into `to`, and empties `from`.
void drop_contained(QfSeq* from, QfSeq* to, MemHandle memory) {
  qf_clear_seq(to);
  for (int32_t i = 0; i < from->total; ++i) {
    const CandidateElement& a = *element_at(from, i);
    bool contained = false;
    for (int32_t j = 0; j < from->total && !contained; ++j) {
      const CandidateElement& b = *element_at(from, j);
      // The larger one must exceed 4 times the area and leave room on all four sides. A 20 x 20
      // square at (10, 10) is dropped inside a 50 x 50 one at (0, 0), since 2500 > 1600; one that
      // touches an edge stays. A container counts even if it is itself dropped.
      contained = j != i && area_of(b) > 4 * area_of(a) && b.x < a.x && b.y < a.y &&
                  a.x + a.width < b.x + b.width &&
                  a.y + a.height_or_label < b.y + b.height_or_label;
    }
    if (!contained) push_element(to, a, memory);
  }
  qf_clear_seq(from);
}

// The strong candidate that `outPriority` prefers; -1 when none is left.
int32_t preferred(const QfSeq* seq, const int32_t* flags, const TrackerEngine& e) {
  const int32_t half_w = e.inputHeader->width / 2;
  const int32_t half_h = e.inputHeader->height / 2;
  int32_t best = -1;
  int64_t best_key = 0;
  for (int32_t k = 0; k < seq->total; ++k) {
    if (flags[k] != kStrong) continue;
    const CandidateElement& c = *element_at(seq, k);
    int64_t key = c.score;
    // With bit 0 set the distance to the frame's centre is negated so that the nearest gets the
    // largest key: centre (300, 250) in a 640 x 480 frame gives -(20 + 10) = -30. Any other
    // nonzero priority prefers the widest, and 0 the highest score.
    if (e.outPriority & 1) {
      key = -(int64_t{std::abs(c.x + c.width / 2 - half_w)} + std::abs(c.y + c.width / 2 - half_h));
    } else if (e.outPriority != 0) {
      key = c.width;
    }
    // Keys can be negative, so the first strong candidate is taken by `best < 0` rather than by
    // beating the initial 0. Ties keep the earlier one.
    if (best < 0 || key > best_key) {
      best = k;
      best_key = key;
    }
  }
  return best;
}

void move_flagged(QfSeq* from, QfSeq* to, const int32_t* flags, MemHandle memory) {
  qf_clear_seq(to);
  for (int32_t k = 0; k < from->total; ++k) {
    // Weak candidates and strong ones that found no room both pass on; those with flag 0 are left
    // out. `from` keeps its elements.
    if (flags[k] != 0) push_element(to, *element_at(from, k), memory);
  }
}

// Pairs the newest candidate with the latest earlier one of the same face: true with `merged`
// filled when they complete a pair. The full search's pairs may take the frontal pose.
bool pair_newest(QfSeq* raw, TrackerEngine& e, CandidateElement& merged, bool prefer_frontal) {
  // Needs at least one element, which both callers check.
  const int32_t n = raw->total;
  CandidateElement& newest = *element_at(raw, n - 1);
  CandidateElement* partner = nullptr;
  for (int32_t k = n - 2; k >= 0 && !partner; --k) {
    CandidateElement* p = element_at(raw, k);
    if (IsSameFace(&newest, p)) partner = p;
  }
  // With no partner to pair with, the hit gets a label of its own and waits. A later hit on the
  // same face can then complete the pair.
  if (!partner || partner->height_or_label == 0) {
    newest.height_or_label = e.labelCounter++;
    return false;
  }
  newest.height_or_label = partner->height_or_label;
  // The partner was already used up by a pair. The newest hit has just inherited -1, so further
  // hits on that face do not produce a second pair.
  if (partner->height_or_label == -1) return false;
  const CandidateElement& p = *partner;
  // The mean of both values, with halves rounded up: 10 and 13 give (46 + 2) >> 2 = 12.
  merged.x = (2 * (p.x + newest.x) + 2) >> 2;
  merged.y = (2 * (p.y + newest.y) + 2) >> 2;
  merged.width = merged.height_or_label = (2 * (p.width + newest.width) + 2) >> 2;
  merged.neighbours = 2;
  merged.score = std::max(p.score, newest.score);
  if (!prefer_frontal || p.pose == newest.pose) {
    merged.pose = p.pose;
  } else if ((p.pose == kPoseFrontal && p.score + kFrontalMargin >= newest.score) ||
             (newest.pose == kPoseFrontal && newest.score + kFrontalMargin >= p.score)) {
    merged.pose = kPoseFrontal;
  } else {
    merged.pose = newest.score > p.score ? newest.pose : p.pose;
  }
  // Marks both hits as consumed, which the -1 test above relies on.
  partner->height_or_label = newest.height_or_label = -1;
  return true;
}

// Later scans skip the label pixels around a pair.
void clear_labels_around(const CandidateElement& m, const TrackerEngine& e) {
  int32_t x = 0, y = 0, side = 0;
  TransformImageCoordinatestoDetectionCoordinates(m.x + m.width / 2, m.y + m.width / 2, m.width, &e,
                                                  &x, &y, &side);
  // A margin of about 15% of the side goes around the face, and the shifts by 1 below turn
  // detection pixels into label pixels at half that resolution. Side 40 centred on 100 gives d =
  // 5, left = 75 >> 1 = 37 and n = 25.
  const int32_t d = (307 * side) >> 11;
  const int32_t top = std::max(0, (y - side / 2 - d) >> 1);
  const int32_t left = std::max(0, (x - side / 2 - d) >> 1);
  const QfImage& labels = *e.labelMask;
  // Clipping keeps the writes within the mask. If nothing remains, n is 0 or less and the loop
  // does not run, so no negative length reaches `memset`.
  const int32_t n = std::min({(side + 2 * d) >> 1, labels.height - top, labels.width - left});
  for (int32_t row = 0; row < n; ++row) {
    std::memset(labels.imageData + static_cast<ptrdiff_t>(top + row) * labels.widthStep + left, 0,
                static_cast<size_t>(n));
  }
}

}  // namespace

// The colour keep-alive of a track the cascades missed: true when the track lives on, moved with
// its colour; false when it was dropped.
bool keep_by_colour(TrackBlock& t, TrackerEngine& e, int32_t i, bool recentre) {
  const Rect old = t.measuredRect[i];
  // The colour check works in search pixels, while tracks are kept in the caller's frame.
  Rect search{scale_q10(old.left, e.unzoomQ10), scale_q10(old.top, e.unzoomQ10),
              scale_q10(old.right, e.unzoomQ10), scale_q10(old.bottom, e.unzoomQ10)};
  const int32_t limit = t.outputOn[i] < 1 ? 536870911 : 1073741822;
  const Rect before = search;
  // The order matters: the slot test comes before `histSlot` - 1 is passed on, and the overlap
  // test sees the rectangle after the colour check may have moved it. Any failure drops the track.
  if (t.colourHold[i] > limit || t.histSlot[i] <= 0 ||
      !verify_track_colour(&t, &search, t.histSlot[i] - 1, &e, i, t.trackPose[i]) ||
      !IsFreeOfTrackOverlap(&search, &t, i, &e)) {
    drop_track(t, i);
    return false;
  }
  const int32_t w = old.right + 1 - old.left;
  const int32_t cx = (old.left + old.right + 1) >> 1;
  const int32_t cy = (old.top + old.bottom + 1) >> 1;
  Rect fresh{scale_q10(search.left, e.zoomQ10), scale_q10(search.top, e.zoomQ10),
             scale_q10(search.right, e.zoomQ10), scale_q10(search.bottom, e.zoomQ10)};
  const bool unchanged = search.left == before.left && search.top == before.top &&
                         search.right == before.right && search.bottom == before.bottom;
  // When the colour did not move the rectangle, the square is built from the old centre and width
  // instead of corners that were scaled twice.
  if (recentre && unchanged) fresh = {cx - (w >> 1), cy - (w >> 1), cx + (w >> 1), cy + (w >> 1)};
  t.trackState[i] = kTrackMeasured;
  t.trackAge[i] += 1;
  // A nonzero count marks the track as held by colour; `continue_track` resets it.
  t.colourHold[i] += 1;
  // At the second measurement the first real differences seed the trends: a width going from 40 to
  // 42 gives a size trend of 2.
  if (t.trackAge[i] == 2) {
    t.sizeTrend[i] = fresh.right + 1 - fresh.left - w;
    t.centreXTrend[i] = ((fresh.left + fresh.right + 1) >> 1) - cx;
    t.centreYTrend[i] = ((fresh.top + fresh.bottom + 1) >> 1) - cy;
  }
  shift_history(t, i);
  t.measuredRect[i] = fresh;
  return true;
}

extern "C" {

// Runs the pairing step alone, for the element last appended to `seq`, and touches no track. `out`
// is filled just when kTrackPaired is returned, and its pose is that of the earlier hit.
int32_t GroupSeqElement(MemHandle, QfSeq* seq, TrackerEngine* engine, CandidateElement* out) {
  if (seq->total < 1) return kTrackNotPaired;
  return pair_newest(seq, *engine, *out, false) ? kTrackPaired : kTrackNotPaired;
}

// Handles one new raw hit. If it completes a pair, the pair joins the candidates already in
// `grouped`; tracks claim theirs first, and the remainder is clustered and may start tracks. What
// is still unused goes back into `grouped`. kTracksComplete needs a full set of tracks, none of
// them unmatched in this call.
int32_t GroupSeqEleandDataAssociation(MemHandle memory, QfSeq* raw, QfSeq* grouped, QfSeq* scratch,
                                      TrackerEngine* engine, TrackBlock* tracks,
                                      TrackerResult* result,
                                      TrackerEarlyResultCallback early_result,
                                      void* early_result_user) {
  TrackerEngine& e = *engine;
  TrackBlock& t = *tracks;
  if (raw->total < 1) return kTracksOpen;
  CandidateElement merged{};
  if (!pair_newest(raw, e, merged, true)) return kTracksOpen;
  clear_labels_around(merged, e);
  push_element(grouped, merged, memory);
  qf_clear_seq(scratch);
  // Sized after the push so that the new pair has a mark too. Later uses of the block hold no more
  // elements than this.
  auto flags = QfBlock<int32_t>::zeroed(memory, grouped->total);
  if (!flags) return kTracksOpen;

  bool unmatched = false;
  bool changed = false;
  for (int32_t i = 0; i < t.trackCount; ++i) {
    // A track with a state other than kTrackFree already has its measurement, so it just claims
    // the hits around it.
    if (t.trackState[i] != kTrackFree) {
      claim_in(grouped, flags.get(), extended_rect(t.measuredRect[i], e.orientIndex, false), false);
      continue;
    }
    const int32_t best = choose_in(grouped, flags.get(), t.measuredRect[i], false);
    if (best < 0) {
      unmatched = true;
      continue;
    }
    const CandidateElement chosen = *element_at(grouped, best);
    continue_track(t, i, chosen, e.orientIndex);
    changed = true;
    // `choose_in` claimed around the old position; this claims around the new one, where hits on
    // the same face may lie outside the old rectangle.
    claim_in(grouped, flags.get(), suppression_rect(chosen, e.orientIndex, 3), false);
  }
  for (int32_t k = 0; k < grouped->total; ++k) {
    if (!flags[k]) push_element(scratch, *element_at(grouped, k), memory);
  }
  qf_clear_seq(grouped);
  // With no room for new tracks the leftovers return to `grouped` unclustered.
  if (t.trackCount >= e.maxFaceNum) {
    for (int32_t k = 0; k < scratch->total; ++k)
      push_element(grouped, *element_at(scratch, k), memory);
    qf_clear_seq(scratch);
  } else if (scratch->total > 0) {
    cluster(scratch, grouped, flags.get(), e.orientIndex, memory);
    qf_clear_seq(scratch);
    drop_contained(grouped, scratch, memory);
    for (int32_t k = 0; k < scratch->total; ++k) {
      const CandidateElement& c = *element_at(scratch, k);
      flags[k] =
          c.neighbours < 2 && (e.orientIndex != 1 || c.width > kSmallUpright) ? kWeak : kStrong;
    }
    for (int32_t best;
         t.trackCount < e.maxFaceNum && (best = preferred(scratch, flags.get(), e)) >= 0;) {
      create_track(t, *element_at(scratch, best), 0);
      // Clearing the flag takes the candidate out of the next choice and out of what
      // `move_flagged` hands back.
      flags[best] = 0;
      changed = true;
    }
    move_flagged(scratch, grouped, flags.get(), memory);
  }
  const int32_t full = !unmatched && t.trackCount >= e.maxFaceNum ? kTracksComplete : kTracksOpen;
  flags = {};  // Given back before the early result is reported, as always.
  if (changed && early_result && e.assocFlag == 0) {
    fpqf_qfExpSmooth(result, tracks, engine);
    // Set before the callback runs, so later calls report nothing early while the flag stays set.
    e.assocFlag = 1;
    early_result(result, early_result_user);
  }
  return full;
}

// Settles every track once the full search is over: by a candidate, else by colour, else by
// dropping it. Candidates must carry real heights here, not labels. Afterwards `raw` holds the
// unused representatives if the creation stage ran, and is otherwise unchanged.
int32_t AssociateAfterFullSearch(MemHandle memory, QfSeq* raw, QfSeq* scratch, TrackBlock* tracks,
                                 TrackerEngine* engine) {
  TrackerEngine& e = *engine;
  TrackBlock& t = *tracks;
  const int32_t frame_w = e.inputHeader->width;
  const int32_t frame_h = e.inputHeader->height;
  const auto flags = QfBlock<int32_t>::zeroed(memory, raw->total);
  // A failed allocation returns before any track is changed. With no candidates the function
  // carries on, since tracks may still live on by colour; hence the later tests of `flags`.
  if (raw->total > 0 && !flags) return kOk;
  for (int32_t i = 0; i < t.trackCount; ++i) {
    const Rect r = t.measuredRect[i];
    if (t.trackState[i] != kTrackFree) {
      if (flags) claim_in(raw, flags.get(), extended_rect(r, e.orientIndex, true), true);
      continue;
    }
    const int32_t best = t.outputOn[i] && flags ? choose_in(raw, flags.get(), r, true) : -1;
    if (best >= 0) {
      CandidateElement c = *element_at(raw, best);
      const int64_t w = r.right + 1 - r.left;
      const int64_t side = c.width;
      // If the area is under half or over twice the track's, the candidate gives just its centre
      // and the track keeps its side. For side 40, widths 29 to 56 are accepted as they are, while
      // 28 (1568 < 1600) and 57 (3249 > 3200) are replaced.
      if (2 * side * side < w * w || side * side > 2 * w * w) {
        c.x += c.width / 2 - static_cast<int32_t>(w >> 1);
        c.y += c.height_or_label / 2 - static_cast<int32_t>(w >> 1);
        c.width = c.height_or_label = static_cast<int32_t>(w);
        // Taking the maximum last makes a square larger than the frame start at 0.
        c.x = std::max(0, std::min(c.x, frame_w - c.width));
        c.y = std::max(0, std::min(c.y, frame_h - c.width));
      }
      continue_track(t, i, c, e.orientIndex);
      claim_in(raw, flags.get(), suppression_rect(c, e.orientIndex, 2), true);
      continue;
    }
    if (keep_by_colour(t, e, i, false) && flags)
      claim_in(raw, flags.get(), t.measuredRect[i], true);
  }
  // Dropped tracks must be squeezed out before creation, because `create_track` writes to slot
  // `trackCount`.
  CompactTracks(tracks, engine);
  if (!(t.trackCount < e.maxFaceNum && (t.trackCount == 0 || e.frameCounter == 0)) || !flags) {
    return kOk;
  }
  qf_clear_seq(scratch);
  for (int32_t k = 0; k < raw->total; ++k) {
    if (!flags[k]) push_element(scratch, *element_at(raw, k), memory);
  }
  qf_clear_seq(raw);
  if (scratch->total > 0) {
    cluster(scratch, raw, flags.get(), e.orientIndex, memory);
    drop_contained(raw, scratch, memory);
    for (int32_t k = 0; k < scratch->total; ++k) {
      const CandidateElement& c = *element_at(scratch, k);
      flags[k] = c.neighbours > 1 || c.score > kStrongScore ? kStrong : kWeak;
    }
    for (int32_t best;
         t.trackCount < e.maxFaceNum && (best = preferred(scratch, flags.get(), e)) >= 0;) {
      // Cleared before the coverage test, so a candidate that an existing track covers is used up
      // as well and the loop moves on.
      flags[best] = 0;
      const CandidateElement& c = *element_at(scratch, best);
      const int64_t area = int64_t{c.width} * c.height_or_label;
      int32_t covering = -1;
      for (int32_t i = 0; i < t.trackCount && covering < 0; ++i) {
        const Rect& r = t.measuredRect[i];
        const int64_t w = std::min(r.right, c.x + c.width - 1) - std::max(r.left, c.x) + 1;
        const int64_t h =
            std::min(r.bottom, c.y + c.height_or_label - 1) - std::max(r.top, c.y) + 1;
        const int64_t shared = w > 0 && h > 0 ? w * h : 0;
        const int64_t track_area = int64_t{r.right + 1 - r.left} * (r.bottom + 1 - r.top);
        // Tracks created earlier in this loop are tested too. A track spanning 0..39 and a 40-wide
        // candidate shifted by 10 columns share 1200 of 1600 pixels, so no second track starts.
        if (2 * shared > area || 2 * shared > track_area) covering = i;
      }
      if (covering < 0) {
        create_track(t, c, GetHistMode(&e, 0, 0, 0));
      } else if (t.colourHold[covering] != 0) {
        // A track held by colour takes over the cascade's rectangle; one measured by the cascades
        // keeps its own.
        t.measuredRect[covering] = {c.x, c.y, c.x + c.width - 1, c.y + c.height_or_label - 1};
      }
    }
    move_flagged(scratch, raw, flags.get(), memory);
  }
  return kOk;
}

void KeepTracksByColour(TrackBlock* tracks, TrackerEngine* engine) {
  TrackBlock& t = *tracks;
  TrackerEngine& e = *engine;
  // Clearing the states first means that any track found measured below was kept by colour in this
  // call.
  for (int32_t i = 0; i < e.maxFaceNum; ++i) t.trackState[i] = kTrackFree;
  for (int32_t i = 0; i < t.trackCount; ++i) {
    // Whether the track lived on shows in its state, which the overlap pass below reads.
    static_cast<void>(keep_by_colour(t, e, i, true));
  }
  for (int32_t i = 0; i < t.trackCount; ++i) {
    if (t.trackState[i] == kTrackFree) continue;
    const Rect& a = t.measuredRect[i];
    for (int32_t j = i + 1; j < t.trackCount; ++j) {
      if (t.trackState[j] == kTrackFree) continue;
      const Rect& b = t.measuredRect[j];
      // The equality is deliberate in effect: when the areas are also far apart the other bit is
      // set, and both tracks stay. Otherwise the track with the lower index survives.
      if (RectOverlapClass(b.left, b.top, b.right, b.bottom, a.left, a.top, a.right, a.bottom) ==
          kOverlapMostly) {
        t.trackState[j] = kTrackFree;
        drop_track(t, j);
      }
    }
  }
  // Compaction waits until both passes are done, since it moves tracks between the slots they
  // index.
  CompactTracks(tracks, engine);
}

}  // extern "C"
}  // namespace quarnel
