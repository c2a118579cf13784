// The point-pair morph of smile define and cheek lift.
//
// Every pixel of a region samples the source at its own position moved by a weighted blend of the
// pairs' displacements. A pair at distance d weighs about 2^25 / (d^2 + 4), from the reciprocal
// table; a line pair measures d to its destination segment. Pinning weights near the region's
// edges hold the border, so the morph fades to nothing there. Positions are Q15 pixels; they are
// computed on every second column and row and interpolated in between.
#include <algorithm>

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/numeric.h"
#include "reshape/records.h"
#include "reshape/sampling.h"
#include "reshape/tables.h"

namespace quarnel {
namespace {

struct PreparedPoint {
  int32_t qx, qy;  // Destination, Q15.
  int32_t dx, dy;  // Source - destination, pixels.
};

struct PreparedLine {
  int32_t p0x, p0y, p1x, p1y;    // Source segment, Q15.
  int32_t q0x, q0y, q1x, q1y;    // Destination segment, Q15.
  int32_t source_dx, source_dy;  // Pixels.
  int32_t source_nx, source_ny;  // Unit normal, Q15.
  int32_t along_x, along_y;      // Destination direction / length^2, Q19 per pixel.
  int32_t normal_x, normal_y;    // Destination unit normal, Q15.
};

// 32 d^2 + 128 for a Q15 offset (dx, dy): its reciprocal weighs a pair.
int64_t spread(int64_t dx, int64_t dy) {
  const int64_t x = dx >> 5, y = dy >> 5;
  return ((x * x) >> 15) + ((y * y) >> 15) + 128;
}

int32_t reciprocal(int64_t value) {
  if (value >= 32768 && value < 4194304) return inverseTable[value >> 12];
  return OZM_Inverse(static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)));
}

// a / b in Q15 for a 64-bit numerator.
int32_t divide(int64_t a, int64_t b) {
  if (b >= (1 << 24)) {
    a >>= 8;
    b >>= 8;
  }
  return saturate<int32_t>((a * OZM_Inverse(static_cast<int32_t>(b))) >> 15);
}

struct Field {
  const PreparedPoint* points;
  int point_count;
  const PreparedLine* lines;
  int line_count;
  int32_t width_q15, height_q15;

  Point position(int32_t X, int32_t Y) const {
    int64_t weight = 0, sum_x = 0, sum_y = 0;
    for (int i = 0; i < point_count; ++i) {
      const PreparedPoint& p = points[i];
      const int32_t w = reciprocal(spread(int64_t{X} - p.qx, int64_t{Y} - p.qy));
      weight += w;
      sum_x += int64_t{w} * p.dx;
      sum_y += int64_t{w} * p.dy;
    }
    for (int i = 0; i < line_count; ++i) {
      const PreparedLine& l = lines[i];
      const int64_t o = (int64_t{X} - l.q0x) >> 15, m = (int64_t{Y} - l.q0y) >> 15;
      const int64_t t = l.along_x * o + l.along_y * m;
      const int64_t u = l.normal_x * o + l.normal_y * m;
      const int64_t source_x = l.p0x + (t >> 4) * l.source_dx + ((u * l.source_nx) >> 15);
      const int64_t source_y = l.p0y + (t >> 4) * l.source_dy + ((u * l.source_ny) >> 15);
      int64_t distance;
      if (t < 0) {
        distance = spread(int64_t{X} - l.q0x, int64_t{Y} - l.q0y);
      } else if (t > 0x8000F) {
        distance = spread(int64_t{X} - l.q1x, int64_t{Y} - l.q1y);
      } else {
        distance = spread(u, 0);
      }
      const int32_t w = reciprocal(distance);
      weight += w;
      sum_x += int64_t{w} * ((source_x - X) >> 15);
      sum_y += int64_t{w} * ((source_y - Y) >> 15);
    }
    int64_t pin = 2052;
    for (const int64_t d :
         {int64_t{X}, int64_t{width_q15} - X, int64_t{Y}, int64_t{height_q15} - Y}) {
      if (d >= 0 && d < 0x800000) pin += weightTable[d >> 15];
    }
    return {X + divide(sum_x, weight + pin), Y + divide(sum_y, weight + pin)};
  }
};

bool prepare(MemHandle memory, const ExpressionRegion& region, Buffer<PreparedPoint>& points,
             Buffer<PreparedLine>& lines, int& line_count) {
  points = Buffer<PreparedPoint>::allocate(memory, std::max(1, region.point_pair_count));
  lines = Buffer<PreparedLine>::allocate(memory, std::max(1, region.line_pair_count));
  if (!points || !lines) return false;
  for (int i = 0; i < region.point_pair_count; ++i) {
    const PointPair& pair = region.point_pairs[i];
    points[i] = {pair.destination.x << 15, pair.destination.y << 15,
                 pair.source.x - pair.destination.x, pair.source.y - pair.destination.y};
  }
  line_count = 0;
  for (int i = 0; i < region.line_pair_count; ++i) {
    const LinePair& pair = region.line_pairs[i];
    const Point sd = pair.source[1] - pair.source[0];
    const Point qd = pair.destination[1] - pair.destination[0];
    const int32_t source_length = OZM_LENTH(sd.x, sd.y);
    const int32_t length = OZM_LENTH(qd.x, qd.y);
    // A segment of no length has no direction.
    if (source_length == 0 || length == 0) continue;
    lines[line_count++] = {pair.source[0].x << 15,
                           pair.source[0].y << 15,
                           pair.source[1].x << 15,
                           pair.source[1].y << 15,
                           pair.destination[0].x << 15,
                           pair.destination[0].y << 15,
                           pair.destination[1].x << 15,
                           pair.destination[1].y << 15,
                           sd.x,
                           sd.y,
                           OZM_Divide(-sd.y, source_length),
                           OZM_Divide(sd.x, source_length),
                           OZM_Divide(qd.x << 4, length * length),
                           OZM_Divide(qd.y << 4, length * length),
                           OZM_Divide(-qd.y, length),
                           OZM_Divide(qd.x, length)};
  }
  return true;
}

template <Layout L>
struct Sampler {
  const TransformState& s;
  int width, height;

  Point clamp(Point p) const {
    return {std::clamp(p.x, 0, ((width - 1) << 15) - 1),
            std::clamp(p.y, 0, ((height - 1) << 15) - 1)};
  }

  void write(int y, const Point* positions, int first, int last) const {
    const Luma<L> src{s.source_plane[0], s.source_pitch[0]};
    const Luma<L> dst{s.destination_plane[0], s.destination_pitch[0]};
    constexpr bool kFull = kFullHeightChroma<L>;
    for (int x = first; x <= last; ++x) {
      const Point p = clamp(positions[x]);
      dst.set(x, y, src.bilinear(p.x >> 15, p.y >> 15, p.x & 0x7FFF, p.y & 0x7FFF));
      if constexpr (kPacked<L>) {
        copy_packed_chroma<L, PackedChroma::kPairOfPixel>(src.row(p.y >> 15), dst.row(y), p.x >> 15,
                                                          x);
      } else {
        // 4:2:0 takes its chroma from the odd rows, which are computed rather than interpolated.
        if ((x & 1) != 0 || (!kFull && (y & 1) == 0)) continue;
        const int line = kFull ? y : y / 2;
        const int source_line = kFull ? p.y >> 15 : p.y >> 16;
        chroma_of<L>(s.destination_plane, s.destination_pitch)
            .copy(chroma_of<L>(s.source_plane, s.source_pitch), p.x >> 16, source_line, x / 2,
                  line);
      }
    }
  }
};

// Rows 3 to about height - 3 and columns 2 to about width - 3: the field is computed at odd rows
// and even columns, and halfway between them.
template <Layout L>
void morph(const Field& field, const Sampler<L>& sampler, Point* above, Point* current,
           Point* between) {
  const int last_column = (sampler.width - 3) & ~1;
  const int last_row = 3 + ((sampler.height - 6) & ~1);
  for (int y = 3; y <= last_row; y += 2) {
    for (int x = 2; x <= last_column; x += 2) current[x] = field.position(x << 15, y << 15);
    for (int x = 3; x < last_column; x += 2) {
      current[x] = {(current[x - 1].x + current[x + 1].x) >> 1,
                    (current[x - 1].y + current[x + 1].y) >> 1};
    }
    if (y > 3) {
      for (int x = 2; x <= last_column; ++x) {
        between[x] = {(above[x].x + current[x].x) >> 1, (above[x].y + current[x].y) >> 1};
      }
      sampler.write(y - 1, between, 2, last_column);
    }
    sampler.write(y, current, 2, last_column);
    std::swap(above, current);
  }
}

}  // namespace

extern "C" {

void ozmDestroyPointPairAA(MemHandle memory, void* list) {
  if (list != nullptr) MMemFree(memory, list);
}

void ozmDestroyLinePairAA(MemHandle memory, void* list) {
  if (list != nullptr) MMemFree(memory, list);
}

int32_t ozmDoTransform(MemHandle memory, TransformState* state, const ExpressionRegion* region) {
  if (state == nullptr || region == nullptr) return kOk;
  const int width = state->width;
  const int height = state->height;
  if (width < 6 || height < 6) return kOk;
  Buffer<PreparedPoint> points;
  Buffer<PreparedLine> lines;
  int line_count = 0;
  if (!prepare(memory, *region, points, lines, line_count)) return kResultOutOfMemory;
  auto above = Buffer<Point>::allocate(memory, width);
  auto current = Buffer<Point>::allocate(memory, width);
  auto between = Buffer<Point>::allocate(memory, width);
  if (!above || !current || !between) return kResultOutOfMemory;
  const Field field{points.data(), region->point_pair_count, lines.data(), line_count, width << 15,
                    height << 15};
  with_warp_layout(layout_of_reshape(state->format), [&]<Layout L>() {
    morph(field, Sampler<L>{*state, width, height}, above.data(), current.data(), between.data());
  });
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
