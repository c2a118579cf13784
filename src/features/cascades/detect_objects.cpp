// The packed-cascade detector: a scale schedule of two passes each (two stages everywhere, the
// rest on the survivors), failure depths kept per pixel for the nose modes, grouping, and for the
// nose and mouth a greedy merge of neighbouring groups.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "base/numeric.h"
#include "base/resize/zoom.h"
#include "features/base/owners.h"
#include "features/base/window_sums.h"
#include "features/cascades/hid_cascade.h"

namespace quarnel {
namespace {

// Finds objects by sliding one cascade over an image at a series of scales and reducing the hits
// to averaged boxes. qmfb_qfHaarDetectObjects checks its input, picks a ModePlan, lets
// prepare_scan fill the working memory and hands a Scan to run_schedule, which calls scan_scale
// once per scale. Hits collect in one candidate sequence, which group averages into classes;
// outside mode 0 merge then joins close classes. The cascade is set up again for each scale and
// its stage count changes during a pass, so one cascade cannot serve two scans at once.
constexpr int32_t kFlagged = 255;
// Mode 0 scans down to this scale, and no mode steps by less than its pixels.
constexpr double kSmallestStep = 2.0;
constexpr double kWideNoseStart = 1.5;
// The retry's finer schedule: growth 1.1, and for mode 0 the shrink 0.909 (not 1 / 1.1).
constexpr double kRetryGrowth = 1.1;
constexpr double kRetryShrink = 0.909;
constexpr int32_t kFaceHitStep = 3;

struct Integral {
  const int32_t* data;
  ptrdiff_t stride;  // Elements per row.
  // Sum over the inclusive box of rows r0..r1 and columns c0..c1.
  int64_t box(int32_t r0, int32_t r1, int32_t c0, int32_t c1) const {
    // The table has an extra zero row and column, so the entry at (r + 1, c + 1) covers pixels up
    // to and including (r, c). Box (2, 3, 5, 7) therefore reads rows 2 and 4 at columns 5 and 8.
    const int32_t* top = data + r0 * stride;
    const int32_t* bottom = data + (r1 + 1) * stride;
    // Entries wrap modulo 2^32, so the subtraction is unsigned, where wrapping is defined. The
    // wraps cancel and the result is exact as long as the true box sum fits a signed 32-bit value.
    return static_cast<int32_t>(static_cast<uint32_t>(bottom[c1 + 1]) -
                                static_cast<uint32_t>(top[c1 + 1]) -
                                static_cast<uint32_t>(bottom[c0]) + static_cast<uint32_t>(top[c0]));
  }
};

// How a mode walks its scales: a factor below 1 shrinks from start, one above 1 grows. The
// multiplications count serves only to time the progress callback and is 0 for modes that do not
// report.
struct ModePlan {
  double start;
  double factor;
  int32_t hit_step;
  bool depth_maps;
  int32_t multiplications;
};

// Mode 0 shrinks from the largest scale below maxScale x factor; the others grow from a start.
ModePlan plan_for(int32_t mode, double scale_factor, double max_scale) {
  if (mode == kHidModeFace) {
    double start = kSmallestStep;
    int32_t count = 0;
    // Ends only for a factor above 1, which the entry point checks. With factor 1.2 and a limit of
    // 5 the scale runs 2, 2.4, ... 4.977, 5.972, so count is 6 and the returned start is 4.977. If
    // the limit is 2 or less, the start falls below 2 and the schedule visits no scale.
    while (start < max_scale) {
      start *= scale_factor;
      ++count;
    }
    return {start / scale_factor, 1.0 / scale_factor, kFaceHitStep, false, count};
  }
  if (mode == kHidModeNoseWide) return {kWideNoseStart, scale_factor, 1, true, 0};
  if (mode == kHidModeNose) return {1.0, scale_factor, 1, true, 0};
  return {1.0, scale_factor, 1, false, 0};
}

// What mode 0's window tests read: the image's sums, the edge cells' sums and the image mean.
struct FaceTests {
  // Points at the caller's Integral, which must outlive the scan.
  const Integral* sums;
  Integral edge_sums;
  int32_t edge_width, edge_height;
  int64_t mean;
};

// The eye rows darker than the band below them, and the strip between the eyes brighter than the
// eye columns, from the window height v.
bool band_tests(const Integral& sums, int32_t x, int32_t y, int32_t v) {
  // For v = 40 this gives a = 6, b = 16, c = 15, d = 23, e = 32, g = 26: eye rows 6..16 against
  // rows 16..26, in columns 6..15 and 23..32. Both bands are equally high, so their sums compare
  // without dividing by area. The products are taken before the division to keep precision.
  const int32_t a = 3 * v / 20, b = 8 * v / 20, c = 15 * v / 40, d = 23 * v / 40;
  const int32_t e = d + c - a, g = 2 * b - a;
  const auto box = [&](int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    return sums.box(y + r0, y + r1, x + c0, x + c1);
  };
  // Equal bands fail too, so a flat area is rejected here.
  if (box(a, b, a, c) + box(a, b, d, e) - box(b, g, a, c) - box(b, g, d, e) >= 0) return false;
  const int64_t middle = box(a, g, c, d);
  // Compares sums over different areas. At v = 40 the middle has 9 columns and the rest 18, so the
  // test is 81 x middle mean > 72 x side mean: the strip passes from just above 8/9 of the side
  // brightness.
  return 9 * middle > 4 * (box(a, g, a, e) - middle);
}

bool edge_test(const FaceTests& tests, int32_t x, int32_t y, int32_t v) {
  // Turns pixel positions into edge cells, which lie 4 pixels apart across and 6 down. With x = y
  // = 10 and v = 40 the box is columns 3..9 and rows 2..5. Clamping the upper bound from the lower
  // one keeps the box non-empty and inside the grid.
  const int32_t c0 = std::clamp((x + 3 * v / 20 - 2) >> 2, 0, tests.edge_width - 1);
  const int32_t c1 = std::clamp((x + 7 * v / 10 - 2) >> 2, c0, tests.edge_width - 1);
  const int32_t r0 = std::clamp((y + 3 * v / 20 - 3) / 6, 0, tests.edge_height - 1);
  const int32_t r1 = std::clamp((y + 7 * v / 10 - 3) / 6, r0, tests.edge_height - 1);
  const int64_t total = tests.edge_sums.box(r0, r1, c0, c1);
  // The accepted range scales with cell count and image brightness: 28 cells at mean 100 give
  // level 28, so totals from 4 to 335 pass. When the division yields level 0, as in a very dark
  // image, no total can pass.
  const int64_t level = (int64_t{c1 - c0 + 1} * (r1 - r0 + 1) * tests.mean) / 100;
  return total > (level >> 3) && total < 12 * level;
}

// The edge cells of mode 0: 12 x 8 blocks minus three times their middle 4 rows, positive parts.
void build_edges(const Integral& sums, int32_t width, int32_t height, QfImage* edges) {
  for (int32_t y0 = 0; y0 + 6 < height - 6; y0 += 6) {
    for (int32_t c0 = 0; c0 + 4 < width - 4; c0 += 4) {
      // Weighting the 4 middle rows by 3 balances the 12-row block, so flat areas give 0 and a
      // dark horizontal bar gives a positive value. The extremes are -16320 and 16320, which fit
      // 16 bits, and 16320 >> 6 is exactly 255.
      const auto value = static_cast<int16_t>(sums.box(y0, y0 + 11, c0, c0 + 7) -
                                              3 * sums.box(y0 + 4, y0 + 7, c0, c0 + 7));
      if (value > 0 && y0 / 6 < edges->height && c0 / 4 < edges->width)
        edges->imageData[(y0 / 6) * edges->widthStep + c0 / 4] =
            static_cast<uint8_t>(std::min(value >> 6, 255));
    }
  }
}

// Mode 0's evaluation from stage 2: a stage fails below threshold - margin, and the score is the
// smallest stage sum above its threshold.
int32_t run_scored(const HidCascade& cascade, int32_t x, int32_t y, int64_t* score) {
  // The cascade addresses the integral image by element, hence the byte step divided by 4.
  const int32_t offset = x + y * (cascade.sumHeader.step / 4);
  const int64_t deviation = hid_window_deviation(cascade, offset);
  if (deviation < 0) {
    *score = 0;
    return -1;
  }
  *score = std::numeric_limits<int64_t>::max();
  // Stages 0 and 1 are left out because the window tests of the first pass take their place. A sum
  // inside the margin still passes, so a score may be negative; with no stage to run it stays at
  // the largest value.
  for (int32_t t = 2; t < cascade.stageCount; ++t) {
    const HidStage& stage = cascade.stages[t];
    const int64_t sum = hid_stage_sum(stage, offset, static_cast<int32_t>(deviation));
    if (sum < stage.threshold - kHidStageMargin) return -t;
    *score = std::min(*score, sum - stage.threshold);
  }
  return 1;
}

// Averages each class of similar candidates into one box and stores the class size as its
// neighbour count. With no classes, no labels or no memory, groups stays as it was.
void group(MemHandle memory, QfSeq* candidates, QfSeq* groups, QfMemStorage* scratch) {
  QfSeq* labels = nullptr;
  const int32_t classes =
      qfPartitionSeq(memory, candidates, scratch, &labels, qmfb_qfIsEqualRect, nullptr, 0);
  if (classes <= 0 || !labels) return;
  const QfBlock<WindowSums> block(static_cast<WindowSums*>(qfAlloc(
                                      static_cast<uint32_t>(classes * sizeof(WindowSums)), memory)),
                                  memory);
  if (!block) return;
  WindowSums* sums = block.get();
  std::memset(sums, 0, static_cast<size_t>(classes) * sizeof(WindowSums));
  for (int32_t i = 0; i < candidates->total; ++i) {
    const auto* hit = static_cast<const HidDetection*>(qfGetSeqElem(candidates, i, nullptr));
    // Labels run parallel to the candidates: label i is the class index of candidate i.
    WindowSums& sum = sums[*static_cast<const int32_t*>(qfGetSeqElem(labels, i, nullptr))];
    // Saturated: a window with no stage left to run scores the largest value.
    if (__builtin_add_overflow(sum.score, hit->score, &sum.score))
      sum.score = hit->score > 0 ? INT64_MAX : INT64_MIN;
    sum.add_box(*hit);
  }
  bool pair = false;
  for (int32_t c = 0; c < classes; ++c) pair = pair || sums[c].count >= 2;
  // Lone windows are dropped only when there are more than two classes and one has a second
  // member. Class sizes 3, 1, 1 keep just the first; 1, 1, 1 keep all three, and 3, 1 keep both,
  // so this step cannot empty a result.
  const int32_t minimum = classes > 2 && pair ? 2 : 1;
  for (int32_t c = 0; c < classes; ++c) {
    const WindowSums& sum = sums[c];
    if (sum.count < minimum) continue;
    const HidDetection detection = {sum.score,
                                    sum.mean(sum.x),
                                    sum.mean(sum.y),
                                    sum.mean(sum.width),
                                    sum.mean(sum.height),
                                    sum.count,
                                    0};
    qfSeqPush(groups, &detection, memory);
  }
}

// Groups whose top-left corners lie within 2/5 of their mean width of a member join its cluster.
void merge(MemHandle memory, QfSeq* groups, QfSeq* result) {
  // Each group not yet taken starts a cluster and later groups may join it through any member, so
  // a chain can span more than the limit. The inner loop goes forward once: a group rejected
  // before a nearer member joined is not tried again for that cluster, and may start its own.
  const int32_t count = groups->total;
  // The extra element keeps the request above zero bytes when there are no groups.
  const QfBytes taken_block(
      static_cast<uint8_t*>(qfAlloc(static_cast<uint32_t>(count + 1), memory)), memory);
  const QfBlock<int32_t> members_block(
      static_cast<int32_t*>(qfAlloc(static_cast<uint32_t>(count + 1) * 4, memory)), memory);
  uint8_t* taken = taken_block.get();
  int32_t* members = members_block.get();
  if (taken && members) {
    std::memset(taken, 0, static_cast<size_t>(count));
    const auto at = [&](int32_t i) {
      return static_cast<const HidDetection*>(qfGetSeqElem(groups, i, nullptr));
    };
    for (int32_t first = 0; first < count; ++first) {
      if (taken[first]) continue;
      int32_t size = 0;
      members[size++] = first;
      taken[first] = 1;
      for (int32_t j = first + 1; j < count; ++j) {
        if (taken[j]) continue;
        const HidDetection* candidate = at(j);
        for (int32_t m = 0; m < size; ++m) {
          const HidDetection* member = at(members[m]);
          const int64_t dx = candidate->x - member->x, dy = candidate->y - member->y;
          const auto distance =
              static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
          // Integer steps throughout: widths 50 and 60 average 55, doubled 110, over 5 is 22, so a
          // truncated distance of 21 joins and 22 does not.
          if (distance < (2 * ((member->width + candidate->width) / 2)) / 5) {
            members[size++] = j;
            taken[j] = 1;
            break;
          }
        }
      }
      int64_t score = std::numeric_limits<int64_t>::max(), x = 0, y = 0, width = 0, height = 0;
      int64_t weight = 0;
      for (int32_t m = 0; m < size; ++m) {
        const HidDetection* member = at(members[m]);
        // A cluster is only as good as its weakest member, while position and size are weighted by
        // neighbours. A group at x = 10 with 3 neighbours and one at x = 20 with 1 give 50 / 4 =
        // 12, truncated.
        score = std::min(score, member->score);
        x += int64_t{member->x} * member->neighbours;
        y += int64_t{member->y} * member->neighbours;
        width += int64_t{member->width} * member->neighbours;
        height += int64_t{member->height} * member->neighbours;
        weight += member->neighbours;
      }
      if (weight < 1) weight = 1;
      const HidDetection cluster = {score,
                                    static_cast<int32_t>(x / weight),
                                    static_cast<int32_t>(y / weight),
                                    static_cast<int32_t>(width / weight),
                                    static_cast<int32_t>(height / weight),
                                    static_cast<int32_t>(weight),
                                    0};
      qfSeqPush(result, &cluster, memory);
    }
  }
}

// State shared by all scales of one search. The sequences belong to the scratch storage, and
// flags, depth maps and integral images to the arena, so none of these pointers may be used once
// their owner is gone.
struct Scan {
  MemHandle memory;
  const QfImage* image;
  const QfImage* mask;
  HidCascade* cascade;
  int32_t mode;
  QfSeq* candidates;
  // One byte per grid position of the current scale, row by row with that scale's column count.
  uint8_t* flags;
  int32_t* depth;       // width x height, or null.
  int32_t* depth_size;  // Pairs of (width, height).
  const QfImage* sum;
  const QfImage* square;
  FaceTests face;
  // Set once a window has passed and been stored; a failed push does not count. It decides both
  // the retry and the caller's found value.
  bool hit = false;
};

void note_failure(Scan& scan, int32_t x, int32_t y, int32_t result) {
  if (!scan.depth) return;
  const ptrdiff_t at = static_cast<ptrdiff_t>(y) * scan.image->width + x;
  // Failures are negative and deeper ones smaller, so the minimum is kept. On a tie the earlier
  // window size stays: -3 at one scale is not replaced by -3 at the next, but by -4 it is.
  if (result < scan.depth[at]) {
    scan.depth[at] = result;
    scan.depth_size[2 * at] = scan.cascade->scaledWidth;
    scan.depth_size[2 * at + 1] = scan.cascade->scaledHeight;
  }
}

// One scale's passes; a scale where no window fits is skipped.
void scan_scale(Scan& scan, double scale, int32_t hit_step) {
  HidCascade& cascade = *scan.cascade;
  const int32_t width = scan.image->width, height = scan.image->height;
  // Grid step in 1/1024 pixel, not below 2 pixels: scale 1.5 gives 2048, scale 2.5 gives 2560. The
  // lower bound also limits the grid size for which prepare_scan reserves flags.
  const auto step = static_cast<int32_t>(std::floor(std::max(scale, kSmallestStep) * 1024));
  const auto window_width = static_cast<int32_t>(std::floor(cascade.windowWidth * scale + 0.5));
  const auto window_height = static_cast<int32_t>(std::floor(cascade.windowHeight * scale + 0.5));
  // Half a step is taken off before dividing. Height 100, window 30 and step 2048 give (71680 -
  // 1024) / 2048 = 34 rows. A window larger than the image gives zero or less and ends the call
  // below.
  const int32_t rows =
      static_cast<int32_t>((int64_t{height - window_height} * 1024 - (step >> 1)) / step);
  const int32_t cols =
      static_cast<int32_t>((int64_t{width - window_width} * 1024 - (step >> 1)) / step);
  if (rows <= 0 || cols <= 0) return;
  const bool face = scan.mode == kHidModeFace;
  qmfb_qfSetImagesForHidHaarClassifierCascade(&cascade, scan.sum, scan.square, face ? 2 : 0, scale);
  const int32_t stages = cascade.stageCount;
  const bool two_passes = stages > 2;
  // The column count differs between scales, so flags left from the last scale would mark
  // unrelated positions.
  std::memset(scan.flags, 0, static_cast<size_t>(rows) * static_cast<size_t>(cols));
  const auto append = [&](int64_t score, int32_t x, int32_t y) {
    const HidDetection detection = {score, x, y, window_width, window_height, 0, 0};
    if (qfSeqPush(scan.candidates, &detection, scan.memory)) scan.hit = true;
  };
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t y = zoom_q10(k, step);
    for (int32_t t = 0; t < cols;) {
      const int32_t x = zoom_q10(t, step);
      int32_t advance = 1;
      if (face) {
        const QfImage* mask = scan.mask;
        // The clamp keeps the sample inside a mask of any size from 1 x 1. The mask is read first,
        // so the box sums are computed only where it is non-zero.
        const int32_t mx = std::min(window_width / 4 + zoom_q11(t, step), mask->width - 1);
        const int32_t my = std::min(window_height / 4 + zoom_q11(k, step), mask->height - 1);
        if (mask->imageData[my * mask->widthStep + mx] &&
            band_tests(*scan.face.sums, x, y, cascade.scaledHeight) &&
            edge_test(scan.face, x, y, cascade.scaledHeight)) {
          scan.flags[k * cols + t] = kFlagged;
          advance = 3;
        }
      } else {
        // Shortens the cascade for this call so that only the first two stages run. The true count
        // must be put back at once, because the second pass and the later scales rely on it.
        if (two_passes) cascade.stageCount = 2;
        const int32_t result = qmfb_qfRunHidHaarClassifierCascade(&cascade, x, y, 0);
        cascade.stageCount = stages;
        if (result > 0) {
          if (two_passes) {
            scan.flags[k * cols + t] = kFlagged;
          } else {
            // A cascade of at most two stages has been run in full here, so the hit is final.
            append(0, x, y);
          }
          // Skips neighbours after a hit in modes that ask for it; a failed window moves on by
          // one.
          advance = hit_step;
        } else {
          note_failure(scan, x, y, result);
        }
      }
      t += advance;
    }
  }
  // Mode 0 needs the second pass whatever the stage count, since its flags come from the window
  // tests and no candidate has been stored yet.
  if (!two_passes && !face) return;
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t y = zoom_q10(k, step);
    for (int32_t t = 0; t < cols; ++t) {
      if (scan.flags[k * cols + t] != kFlagged) continue;
      const int32_t x = zoom_q10(t, step);
      int64_t score = 0;
      // Both calls resume at stage 2, after the work of the first pass.
      const int32_t result = face ? run_scored(cascade, x, y, &score)
                                  : qmfb_qfRunHidHaarClassifierCascade(&cascade, x, y, 2);
      if (result > 0) {
        append(face ? score : 0, x, y);
      } else {
        note_failure(scan, x, y, result);
      }
    }
  }
}

// Whether a window fits at the start scale, by half-steps in from the image's edges.
bool start_fits(const HidCascade& cascade, double start, int32_t width, int32_t height) {
  const auto window_height = static_cast<int32_t>(std::floor(cascade.windowHeight * start + 0.5));
  const auto window_width = static_cast<int32_t>(std::floor(cascade.windowWidth * start + 0.5));
  // Needs at least 3 pixels to spare each way: a spare of 3 gives floor(1.0) = 1, a spare of 2
  // gives floor(0.5) = 0.
  const auto rows = static_cast<int32_t>(std::floor(((height - window_height) - 2) * 0.5 + 0.5));
  const auto cols = static_cast<int32_t>(std::floor(((width - window_width) - 2) * 0.5 + 0.5));
  return rows > 0 && cols > 0;
}

// The scan's working memory, one arena: the flags of a scale, the integral images, mode 0's edge
// cells and their integral, and the failure depths. The arena, or an empty one when any part is
// missing.
[[nodiscard]] QfArena prepare_scan(Scan* scan, bool depth_maps, Integral* sums) {
  const QfImage& image = *scan->image;
  const int32_t width = image.width, height = image.height;
  const bool face = scan->mode == kHidModeFace;
  // Flags for every scale: the step of at least 2 pixels bounds rows and columns by half the
  // image.
  const int64_t flag_bytes = int64_t{height / 2 + 1} * (width / 2 + 1);
  const int64_t integral_bytes =
      2 * (int64_t{width + 1} * (height + 1) * 4 + 64) + (face ? 2 * flag_bytes + 256 : 0);
  // Twelve bytes per pixel: 4 for the depth and 8 for the width and height pair.
  const int64_t map_bytes = depth_maps ? int64_t{width} * height * 12 + 16 : 0;
  const int64_t bytes = flag_bytes + integral_bytes + map_bytes + 256;
  QfArena arena(bytes < (1 << 30)
                    ? STOLVO_qfCreateMemManager(static_cast<int32_t>(bytes), scan->memory)
                    : nullptr,
                scan->memory);
  if (!arena) return arena;
  QfMemManager* manager = arena.get();
  scan->flags = static_cast<uint8_t*>(STOLVO_qfAllocMem(static_cast<int32_t>(flag_bytes), manager));
  QfImage* sum = qfCreateImage(width + 1, height + 1, kDepth32s, 1, manager);
  QfImage* square = qfCreateImage(width + 1, height + 1, kDepth32s, 1, manager);
  if (depth_maps) {
    const int64_t pixels = int64_t{width} * height;
    scan->depth =
        static_cast<int32_t*>(STOLVO_qfAllocMem(static_cast<int32_t>(pixels * 4), manager));
    scan->depth_size =
        static_cast<int32_t*>(STOLVO_qfAllocMem(static_cast<int32_t>(pixels * 8), manager));
    // Zero means no failure noted. The sizes need no clearing, because they are read only where a
    // negative depth was written along with them.
    if (scan->depth) std::memset(scan->depth, 0, static_cast<size_t>(pixels) * 4);
  }
  bool ready = scan->flags && sum && square && (!depth_maps || (scan->depth && scan->depth_size));
  if (ready) {
    qfIntegral(&image, sum, square);
    *sums = {reinterpret_cast<const int32_t*>(sum->imageData), sum->widthStep / 4};
    scan->sum = sum;
    scan->square = square;
  }
  if (ready && face) {
    // At least one cell each way, so that edge_test has a valid clamping range even on a tiny
    // image.
    const int32_t edge_width = std::max((width - 8) / 4 + 1, 1);
    const int32_t edge_height = std::max((height - 12) / 6 + 1, 1);
    QfImage* edges = qfCreateImage(edge_width, edge_height, kDepth8u, 1, manager);
    QfImage* edge_sum = qfCreateImage(edge_width + 1, edge_height + 1, kDepth32s, 1, manager);
    ready = edges && edge_sum;
    if (ready) {
      build_edges(*sums, width, height, edges);
      qfIntegral(edges, edge_sum, nullptr);
      const int64_t total = sums->box(0, height - 1, 0, width - 1);
      scan->face = {
          sums,
          {reinterpret_cast<const int32_t*>(edge_sum->imageData), edge_sum->widthStep / 4},
          edge_width,
          edge_height,
          total / (int64_t{width} * height)};
    }
  }
  // Dropping the arena is the sole failure signal. Pointers already stored in the scan are then
  // invalid, so the caller must test the arena before using them.
  if (!ready) arena.reset();
  return arena;
}

// The scale schedule and, when it ends without a candidate, its one retry (modes 0 and 1). False
// when the progress callback of mode 0 stops the scan.
bool run_schedule(Scan& scan, ModePlan plan, double max_scale, ProgressCallback callback,
                  void* callback_param, int32_t progress) {
  const bool face = scan.mode == kHidModeFace;
  // The face search reports its progress once, in the retry only when the first schedule did not.
  bool called = false;
  // A hit does not cut a schedule short: all its scales are visited, and only the second attempt
  // is skipped.
  for (int32_t attempt = 0; attempt < 2 && !scan.hit; ++attempt) {
    if (attempt == 1) {
      if (scan.mode == kHidModeNoseWide) {
        plan.start = kWideNoseStart;
        plan.factor = kRetryGrowth;
      } else if (face) {
        // plan_for counts and finds the start with growth 1.1; its factor is then replaced by the
        // separate shrink constant.
        plan = plan_for(scan.mode, kRetryGrowth, max_scale);
        plan.factor = kRetryShrink;
      } else {
        break;
      }
    }
    int32_t number = 0;
    for (double scale = plan.start; face ? scale >= kSmallestStep : scale <= max_scale;
         scale *= plan.factor) {
      ++number;
      // Due once two thirds of the planned scales are reached: with 6 multiplications, just before
      // the 4th scale. A non-zero answer abandons the search before that scale is scanned.
      if (face && callback && !called && 3 * number >= 2 * plan.multiplications) {
        called = true;
        if (callback(progress / 4, 0, callback_param) != 0) return false;
      }
      scan_scale(scan, scale, plan.hit_step);
    }
  }
  return true;
}

// Without a hit, every pixel that failed deepest (a negative depth) becomes a candidate of the
// size it failed at.
void add_deepest_failures(Scan& scan) {
  if (!scan.depth) return;
  const int32_t width = scan.image->width;
  const int64_t pixels = int64_t{width} * scan.image->height;
  int32_t smallest = 0;
  for (int64_t i = 0; i < pixels; ++i) smallest = std::min(smallest, scan.depth[i]);
  // A smallest depth of 0 means no failure was recorded, and then nothing is added. Otherwise
  // every pixel sharing the minimum becomes a candidate, not just the first.
  for (int64_t i = 0; i < pixels && smallest < 0; ++i) {
    if (scan.depth[i] != smallest) continue;
    const HidDetection detection = {0,
                                    static_cast<int32_t>(i % width),
                                    static_cast<int32_t>(i / width),
                                    scan.depth_size[2 * i],
                                    scan.depth_size[2 * i + 1],
                                    0,
                                    0};
    qfSeqPush(scan.candidates, &detection, scan.memory);
  }
}

}  // namespace

extern "C" {

// Similarity for the partition: corners within a fifth of a's width and widths within a factor of
// 1.2; heights are not compared. Width 50 allows a shift of 10 and a partner up to 60 wide. The
// shift depends on a alone, so order can matter: widths 48 and 53 allow 10 or 11.
int32_t qmfb_qfIsEqualRect(const void* a_bytes, const void* b_bytes, void*) {
  const auto& a = *static_cast<const HidDetection*>(a_bytes);
  const auto& b = *static_cast<const HidDetection*>(b_bytes);
  const auto distance = static_cast<int32_t>(std::floor(0.2 * a.width + 0.5));
  return std::abs(b.x - a.x) <= distance && std::abs(b.y - a.y) <= distance &&
         b.width <= static_cast<int32_t>(std::floor(1.2 * a.width + 0.5)) &&
         a.width <= static_cast<int32_t>(std::floor(1.2 * b.width + 0.5));
}

// Null means rejected input, a start window that does not fit, or no memory for the result. An
// empty sequence can also mean that the working memory was missing or the callback stopped the
// search, so callers must handle both.
QfSeq* qmfb_qfHaarDetectObjects(MemHandle memory, const QfImage* image, const QfImage* mask,
                                HidCascade* cascade, QfMemStorage* storage, void*,
                                double scale_factor, int32_t mode, int32_t* found,
                                ProgressCallback callback, void* callback_param, int32_t progress) {
  if (found) *found = 0;
  if (!image || !image->imageData || !cascade || cascade->marker != kHidMarker || !storage ||
      image->depth != kDepth8u || image->nChannels != 1 || mode < kHidModeFace ||
      mode > kHidModeMouth || scale_factor <= 1.0)
    return nullptr;
  const bool face = mode == kHidModeFace;
  // Mode 0 requires a mask and the other modes must come without one.
  if (face != (mask != nullptr)) return nullptr;
  if (face && (!mask->imageData || mask->depth != kDepth8u || mask->width < 1 || mask->height < 1))
    return nullptr;
  const int32_t width = image->width, height = image->height;
  // The largest scale at which the window still fits the shorter side: 101 pixels and a window of
  // 20 give 5.0.
  const double max_scale = static_cast<double>(std::min(width, height) - 1) / cascade->windowWidth;
  const ModePlan plan = plan_for(mode, scale_factor, max_scale);
  if (!start_fits(*cascade, plan.start, width, height)) return nullptr;
  // The scratch storage holds the candidates and groups until the result is made; the scan's
  // arena goes before it.
  const QfStorageOwner scratch_storage(qfCreateChildMemStorage(storage, memory), memory);
  QfMemStorage* scratch = scratch_storage.get();
  // Made in the caller's storage, so it outlives the scratch storage released on return.
  QfSeq* result =
      scratch ? qfCreateSeq(0, sizeof(QfSeq), sizeof(HidDetection), storage, memory) : nullptr;
  if (!result) return nullptr;
  QfSeq* candidates = qfCreateSeq(0, sizeof(QfSeq), sizeof(HidDetection), scratch, memory);
  QfSeq* groups = qfCreateSeq(0, sizeof(QfSeq), sizeof(HidDetection), scratch, memory);
  Scan scan{memory,  image,   mask,    cascade, mode,    candidates,
            nullptr, nullptr, nullptr, nullptr, nullptr, {}};
  // Lives in this frame because scan.face keeps a pointer to it during the schedule.
  Integral sums{};
  const QfArena arena =
      candidates && groups ? prepare_scan(&scan, plan.depth_maps, &sums) : QfArena();
  if (arena && run_schedule(scan, plan, max_scale, callback, callback_param, progress)) {
    if (scan.hit) {
      if (found) *found = 1;
    } else {
      // These candidates are only best guesses: found stays 0 although the result may hold boxes.
      add_deepest_failures(scan);
    }
    group(memory, candidates, groups, scratch);
    if (face) {
      for (int32_t i = 0; i < groups->total; ++i)
        qfSeqPush(result, qfGetSeqElem(groups, i, nullptr), memory);
    } else {
      merge(memory, groups, result);
    }
  }
  return result;
}

}  // extern "C"
}  // namespace quarnel
