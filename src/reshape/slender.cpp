// The slender-face warp, row by row from the middle outward.
//
// The photo is never turned: for an upright face (orientation codes 1 and 4) the main pull is
// horizontal, for a face turned by 90 or 270 degrees (codes 2 and 3) it runs along the columns.
// Each call of the row kernel writes four quadrants: row i and its mirror row H - 1 - i, column x
// and its mirror column W - x. Columns walk outward from W / 2 and rows from H / 2, and every
// sample lies farther out than the pixel it fills, so the warp can run in place; the walking order
// is part of the result.
//
// With level L, s = L / 125 * 32768; the main strength kx (upright) is s / 2 and the pull factor
// of a row is kx (0.6 +- v / 2) pixels per unit, the larger on the chin's side. All arithmetic is
// Q15 on 32-bit values with 64-bit products.
#include <algorithm>

#include "reshape/records.h"
#include "reshape/sampling.h"

namespace quarnel {
namespace {

// What distinguishes one row kernel from another, beside its layout.
struct Kernel {
  bool turned;    // Codes 2 and 3: the pull runs along the columns.
  bool bilinear;  // Else nearest samples (the semi-planar video kernels).
  bool two_d;     // Moves both coordinates; else only the pull's own.
  bool floor;     // rho = max(r2, 0.6), with the vertical pull of the upright kernels.
  bool ridge;     // rho += (0.3 - u2) / 2 in a band along the horizontal axis.
};

}  // namespace

// In the order of the record's planes. The two chroma planes of a planar layout share one pitch.
struct SlimfacePlanes {
  uint8_t* plane[3];
  int32_t pitch[3];
};

// What every row kernel reads: the region's planes, its steps and the two strengths.
struct SlimfaceRows {
  SlimfacePlanes source;
  SlimfacePlanes destination;
  int width;
  int height;
  Layout layout;
  int32_t step_u, step_v, inverse_u, inverse_v;
  int32_t kx, ky;
  int32_t orientation;
  int32_t video;  // Nearest samples in the semi-planar upright kernel.
};

namespace {

using Planes = SlimfacePlanes;
using Context = SlimfaceRows;

struct Position {
  int32_t x;  // Q15 pixels from the region's left.
  int32_t y;  // Q15 pixels from the region's top.
};

template <Layout L, Kernel K>
struct Rows {
  const Context& c;
  Luma<L> src{c.source.plane[0], c.source.pitch[0]};
  Luma<L> dst{c.destination.plane[0], c.destination.pitch[0]};
  Chroma<L> from = chroma_of<L>(c.source.plane, c.source.pitch);
  Chroma<L> to = chroma_of<L>(c.destination.plane, c.destination.pitch);

  int clamp_x(int x) const { return std::clamp(x, 1, c.width - 2); }
  int clamp_y(int y) const { return std::clamp(y, 0, c.height - 2); }

  // Column x of row `row` from position p, and its mirror column W - x from the mirror of p.
  void luma(int x, int row, Position p) const {
    const int w = c.width;
    const int xs = clamp_x(p.x >> 15);
    const int32_t fx = p.x & 0x7FFF;
    if constexpr (!K.turned && !K.two_d) {
      if constexpr (K.bilinear) {
        dst.set(x, row, src.horizontal(xs, row, fx));
        dst.set(w - x, row, src.horizontal(w - 1 - xs, row, kOne - fx));
      } else {
        dst.set(x, row, src.at(xs, row));
        dst.set(w - x, row, src.at(w - 1 - xs, row));
      }
    } else if constexpr (K.turned && !K.two_d) {
      const int ys = clamp_y(p.y >> 15);
      if constexpr (K.bilinear) {
        dst.set(x, row, src.vertical(x, ys, p.y & 0x7FFF));
      } else {
        dst.set(x, row, src.at(x, ys));
      }
    } else {
      const int ys = clamp_y(p.y >> 15);
      const int32_t fy = p.y & 0x7FFF;
      dst.set(x, row, src.bilinear(xs, ys, fx, fy));
      dst.set(w - x, row, src.bilinear(w - 1 - xs, ys, kOne - fx, fy));
    }
  }

  // The chroma lines that belong to a row: its block of two rows in 4:2:2, its line in 4:2:0.
  static constexpr bool kFull = kFullHeightChroma<L>;
  static int first_line(int row) { return kFull ? (row & ~1) : row / 2; }
  static int line_count() { return kFull ? 2 : 1; }
  static int source_line(int ys) { return kFull ? ys : ys / 2; }

  // Chroma by the nearest sample for the pixel at (x, row) sampled at p, and its mirror column.
  void chroma(int x, int row, Position p) const {
    const int w = c.width;
    const int xs = clamp_x(p.x >> 15);
    const int ys = clamp_y(p.y >> 15);
    if constexpr (kPacked<L>) {
      copy_packed_chroma<L, PackedChroma::kPairOfPixel>(src.row(ys), dst.row(row), xs, x);
      copy_packed_chroma<L, PackedChroma::kPairOfPixel>(src.row(ys), dst.row(row), w - 1 - xs,
                                                        w - x);
    } else {
      // Video kernels copy whole pairs from odd columns only.
      if (!K.bilinear && (x & 1) == 0) return;
      const int first = first_line(row);
      for (int line = first; line < first + line_count(); ++line) {
        // Without a vertical move each line keeps its own source line.
        const int source = K.two_d ? source_line(ys) : line;
        to.copy(from, xs / 2, source, x / 2, line);
        to.copy(from, xs / 2 + ((w - 2 * xs - 1) >> 1), source, x / 2 + ((w - 2 * x) >> 1), line);
      }
    }
  }

  // The turned kernels without a column move: the chroma of column x from the line at y.
  void chroma_column(int x, int row, int32_t y) const {
    if (!K.bilinear && (x & 1) == 0) return;
    const int source = source_line(clamp_y(y >> 15));
    const int first = first_line(row);
    for (int line = first; line < first + line_count(); ++line) {
      to.copy(from, x / 2, source, x / 2, line);
    }
  }

  // Row i and its mirror row.
  void run(int i) const {
    const int w = c.width;
    const int h = c.height;
    const int mirror = h - 1 - i;
    const int32_t v = (i - h / 2 + 1) * c.step_v;
    const int32_t rv = q15(v, v);
    const int32_t base = q15(v - c.step_v, c.inverse_v);
    const int32_t centre_x = (w / 2) << 15;
    const int32_t centre_y = (h / 2) << 15;
    const int32_t mirror_origin = (h - 1) << 15;
    // Which row pairs move the chroma: those whose mirror row is odd (semi-planar) or whose row
    // is odd (planar), each for its block of rows. Packed rows each have their own chroma and
    // all move it: left on every other row, the old chroma combs along every moved edge.
    constexpr int kPlanes = kInfoOf<L>.plane_count;
    const bool with_chroma = kPlanes == 2 ? (mirror & 1) != 0 : kPlanes == 3 ? (i & 1) != 0 : true;
    const int32_t column_step = q15(c.step_u, c.inverse_u);

    if constexpr (!K.turned) {
      const int32_t pull = q15(v, c.ky);
      const int32_t base_pulled = base + pull;
      const int32_t fa = q15(c.inverse_u, q15(c.kx, 19661 + (v >> 1)));
      const int32_t fb = q15(c.inverse_u, q15(c.kx, 19661 + ((-v) >> 1)));
      const bool chin_below = c.orientation != kOrient180;
      const int32_t f_row = chin_below ? fa : fb;
      const int32_t f_mirror = chin_below ? fb : fa;
      int32_t u = c.step_u;
      int32_t offset = 0;
      for (int x = w / 2; x <= w - 2; ++x, u += c.step_u, offset += column_step) {
        const int32_t r2 = q15(u, u) + rv;
        if (r2 >= kOne) break;
        // In Q15: rho is held at 0.6 or more, and the ridge lifts it by half of what u² lacks of
        // 0.3 where rv is below about 0.053 and u² lies in [0.2, 0.3).
        int32_t rho = r2;
        if constexpr (K.floor) {
          rho = std::max(r2, 19661);
          if constexpr (K.ridge) {
            const int32_t u2 = q15(u, u);
            if (rv < 1747 && u2 >= 6555 && u2 < 9830) rho += (9830 - u2) >> 1;
          }
        }
        const int32_t a = q15(u, kOne - rho);
        Position here{centre_x + offset + q15(f_row, a), i << 15};
        Position there{centre_x + offset + q15(f_mirror, a), mirror << 15};
        if constexpr (K.two_d) {
          here.y = centre_y + base_pulled - q15(rho, pull);
          there.y = mirror_origin - here.y;
        }
        luma(x, i, here);
        luma(x, mirror, there);
        if (with_chroma) {
          chroma(x, i, here);
          chroma(x, mirror, there);
        }
      }
    } else {
      const int32_t scale = q15(q15(v, c.ky), c.inverse_v);
      const bool code2 = c.orientation == kOrient90;
      int32_t u = c.step_u;
      int32_t offset = 0;
      for (int x = w / 2; x <= w - 2; ++x, u += c.step_u, offset += column_step) {
        const int32_t r2 = q15(u, u) + rv;
        if (r2 >= kOne) break;
        const int32_t a = kOne - r2;
        const int32_t b = q15(a, scale);
        const int32_t near = base + q15(19661 + (u >> 1), b);  // 0.6 + u / 2 in Q15.
        const int32_t far = near - q15(u, b);
        const int32_t column = centre_x + offset + (K.two_d ? q15(c.kx, q15(u, a)) : 0);
        const int32_t y_here = centre_y + (code2 ? near : far);
        const int32_t y_mirror_column = centre_y + (code2 ? far : near);
        if constexpr (K.two_d) {
          // Each side of the face axis has its own factor, so the mirror column is sampled on
          // its own.
          sample_2d(x, i, {column, y_here}, {column, y_mirror_column}, with_chroma);
          sample_2d(x, mirror, {column, mirror_origin - y_here},
                    {column, mirror_origin - y_mirror_column}, with_chroma);
        } else {
          sample_columns(x, i, y_here, y_mirror_column, with_chroma);
          sample_columns(x, mirror, mirror_origin - y_here, mirror_origin - y_mirror_column,
                         with_chroma);
        }
      }
    }
  }

  // The turned kernels without a column move: columns x and W - x keep their column.
  void sample_columns(int x, int row, int32_t y, int32_t y_mirror, bool with_chroma) const {
    const int w = c.width;
    luma(x, row, {0, y});
    luma(w - x, row, {0, y_mirror});
    if (!with_chroma) return;
    chroma_column(x, row, y);
    if (((w - x) & ~1) != (x & ~1)) chroma_column(w - x, row, y_mirror);
  }

  // The turned kernels that also move the column: the two columns have their own rows.
  void sample_2d(int x, int row, Position here, Position mirror_column, bool with_chroma) const {
    const int w = c.width;
    const int xs = clamp_x(here.x >> 15);
    const int32_t fx = here.x & 0x7FFF;
    const int ys = clamp_y(here.y >> 15);
    const int ym = clamp_y(mirror_column.y >> 15);
    dst.set(x, row, src.bilinear(xs, ys, fx, here.y & 0x7FFF));
    dst.set(w - x, row, src.bilinear(w - 1 - xs, ym, kOne - fx, mirror_column.y & 0x7FFF));
    if (!with_chroma) return;
    if constexpr (kPacked<L>) {
      copy_packed_chroma<L, PackedChroma::kPairOfPixel>(src.row(ys), dst.row(row), xs, x);
      copy_packed_chroma<L, PackedChroma::kPairOfPixel>(src.row(ym), dst.row(row), w - 1 - xs,
                                                        w - x);
    } else {
      const int first = first_line(row);
      for (int line = first; line < first + line_count(); ++line) {
        to.copy(from, xs / 2, source_line(ys), x / 2, line);
        to.copy(from, (w - 1 - xs) / 2, source_line(ym), (w - x) / 2, line);
      }
    }
  }
};

using RowKernel = void (*)(const SlimfaceRows* rows, int32_t row);

// A family of row kernels serves the layouts listed, which the rows name; the frame functions name
// one of them.
template <Kernel K, Layout... Layouts>
void rows_of(const SlimfaceRows* rows, int32_t row) {
  with_layout<Layouts...>(rows->layout, [&]<Layout L>() { Rows<L, K>{*rows}.run(row); });
}

template <Kernel K>
constexpr RowKernel semi_planar_rows = rows_of<K, Layout::kNv12, Layout::kNv21, Layout::kNv16>;
template <Kernel K>
constexpr RowKernel planar_rows = rows_of<K, Layout::kI420, Layout::kYv12, Layout::kI422>;
template <Kernel K>
constexpr RowKernel yuyv_rows = rows_of<K, Layout::kYuyv>;
template <Kernel K>
constexpr RowKernel y1vy0u_rows = rows_of<K, Layout::kY1vy0u>;

// Odd rows take one kernel, even rows the other (they differ only for the packed layouts' names).
int32_t walk(const Context& context, RowKernel odd_rows, RowKernel even_rows,
             ProgressCallback progress, void* user, int32_t range) {
  const int h = context.height;
  const int32_t low = range & 0xFFFF;
  const int32_t high = static_cast<int32_t>(static_cast<uint32_t>(range) >> 16);
  int countdown = h / 16;
  for (int i = h / 2; i < h - 1; ++i) {
    ((i & 1) != 0 ? odd_rows : even_rows)(&context, i);
    if (countdown == 1) {
      countdown = h / 16;
      if (progress != nullptr && progress(low + (high - low) * (2 * i - h) / h, 0, user) != 0) {
        return kResultCancelled;
      }
    } else {
      --countdown;
    }
  }
  return kOk;
}

// The kernels, by layout and by the flags in which they differ.
constexpr Kernel kLpUpright{false, true, false, false, false};
constexpr Kernel kLpUprightVideo{false, false, false, false, false};
constexpr Kernel kLpReduced{true, true, false, false, false};
constexpr Kernel kLpReducedVideo{true, false, false, false, false};
constexpr Kernel kLpTurned{true, true, true, false, false};
constexpr Kernel kPlanarUpright{false, true, true, true, true};
constexpr Kernel kPlanarTurned{true, true, true, false, false};
constexpr Kernel kYuyvUpright{false, true, true, true, false};
constexpr Kernel kYuyvTurned{true, true, true, false, false};
constexpr Kernel kY1vy0uUpright{false, true, true, true, true};
constexpr Kernel kY1vy0uTurned{true, true, true, false, false};

Context context_of(const WarpModel& model, const Planes& source, const Planes* destination,
                   int width, int height, Layout layout, int32_t orientation) {
  Context context{source,
                  destination != nullptr ? *destination : source,
                  width,
                  height,
                  layout,
                  model.step_u,
                  model.step_v,
                  model.inverse_step_u,
                  model.inverse_step_v,
                  0,
                  0,
                  orientation,
                  0};
  if (orientation == kOrient90 || orientation == kOrient270) {
    context.kx = q15(model.inverse_step_u, model.strength_x) >> 5;
    context.ky = model.strength_y;
  } else {
    context.kx = model.strength_x;
    context.ky = q15(model.inverse_step_v, model.strength_y) >> 5;
  }
  return context;
}

}  // namespace

extern "C" {

// The row kernels. Orientation codes 2 and 3 differ only by the side on which the factor grows,
// which the rows carry; the packed First and Second kernels differ no more, now that every row
// moves its chroma.
void ozmProcessOneRow_YUV_LP_Slimface_0(const SlimfaceRows* rows, int32_t row) {
  rows->video != 0 ? semi_planar_rows<kLpUprightVideo>(rows, row)
                   : semi_planar_rows<kLpUpright>(rows, row);
}
void ozmProcessOneRow_YUV_LP_Slimface_90_Reduced(const SlimfaceRows* rows, int32_t row) {
  semi_planar_rows<kLpReduced>(rows, row);
}
void ozmProcessOneRow_YUV_LP_Slimface_270_Reduced(const SlimfaceRows* rows, int32_t row) {
  semi_planar_rows<kLpReduced>(rows, row);
}
void ozmProcessOneRow_YUV_LP_Slimface_90_Reduced_Video(const SlimfaceRows* rows, int32_t row) {
  semi_planar_rows<kLpReducedVideo>(rows, row);
}
void ozmProcessOneRow_YUV_LP_Slimface_270_Reduced_Video(const SlimfaceRows* rows, int32_t row) {
  semi_planar_rows<kLpReducedVideo>(rows, row);
}
void ozmProcessOneRow_YUV_LP_Slimface_90(const SlimfaceRows* rows, int32_t row) {
  semi_planar_rows<kLpTurned>(rows, row);
}
void ozmProcessOneRow_YUV_LP_Slimface_270(const SlimfaceRows* rows, int32_t row) {
  semi_planar_rows<kLpTurned>(rows, row);
}
void ozmProcessOneRow_YUVPlanar_Slimface_0(const SlimfaceRows* rows, int32_t row) {
  planar_rows<kPlanarUpright>(rows, row);
}
void ozmProcessOneRow_YUVPlanar_Slimface_90(const SlimfaceRows* rows, int32_t row) {
  planar_rows<kPlanarTurned>(rows, row);
}
void ozmProcessOneRow_YUVPlanar_Slimface_270(const SlimfaceRows* rows, int32_t row) {
  planar_rows<kPlanarTurned>(rows, row);
}
void ozmProcessOneRow_YUYV_SlimfaceFirst(const SlimfaceRows* rows, int32_t row) {
  yuyv_rows<kYuyvUpright>(rows, row);
}
void ozmProcessOneRow_YUYV_SlimfaceSecond(const SlimfaceRows* rows, int32_t row) {
  yuyv_rows<kYuyvUpright>(rows, row);
}
void ozmProcessOneRow_YUYV_SlimfaceFirst_90(const SlimfaceRows* rows, int32_t row) {
  yuyv_rows<kYuyvTurned>(rows, row);
}
void ozmProcessOneRow_YUYV_SlimfaceSecond_90(const SlimfaceRows* rows, int32_t row) {
  yuyv_rows<kYuyvTurned>(rows, row);
}
void ozmProcessOneRow_YUYV_SlimfaceFirst_270(const SlimfaceRows* rows, int32_t row) {
  yuyv_rows<kYuyvTurned>(rows, row);
}
void ozmProcessOneRow_YUYV_SlimfaceSecond_270(const SlimfaceRows* rows, int32_t row) {
  yuyv_rows<kYuyvTurned>(rows, row);
}
void ozmProcessOneRow_YVYU_SlimfaceFirst(const SlimfaceRows* rows, int32_t row) {
  y1vy0u_rows<kY1vy0uUpright>(rows, row);
}
void ozmProcessOneRow_YVYU_SlimfaceSecond(const SlimfaceRows* rows, int32_t row) {
  y1vy0u_rows<kY1vy0uUpright>(rows, row);
}
void ozmProcessOneRow_YVYU_SlimfaceFirst_90(const SlimfaceRows* rows, int32_t row) {
  y1vy0u_rows<kY1vy0uTurned>(rows, row);
}
void ozmProcessOneRow_YVYU_SlimfaceSecond_90(const SlimfaceRows* rows, int32_t row) {
  y1vy0u_rows<kY1vy0uTurned>(rows, row);
}
void ozmProcessOneRow_YVYU_SlimfaceFirst_270(const SlimfaceRows* rows, int32_t row) {
  y1vy0u_rows<kY1vy0uTurned>(rows, row);
}
void ozmProcessOneRow_YVYU_SlimfaceSecond_270(const SlimfaceRows* rows, int32_t row) {
  y1vy0u_rows<kY1vy0uTurned>(rows, row);
}

}  // extern "C"

extern "C" {

int32_t ozmDistortSlimface_YUV_LP(MemHandle, const WarpModel* model, const Rect*, uint8_t* source_y,
                                  int32_t y_pitch, uint8_t* source_chroma, int32_t chroma_pitch,
                                  int32_t width, int32_t height, uint32_t format,
                                  uint8_t* destination_y, int32_t destination_y_pitch,
                                  uint8_t* destination_chroma, int32_t destination_chroma_pitch,
                                  int32_t orientation, int32_t mode) {
  if (model == nullptr || source_y == nullptr || source_chroma == nullptr) {
    return kResultInvalidParam;
  }
  const Planes source{{source_y, source_chroma, nullptr}, {y_pitch, chroma_pitch, 0}};
  const Planes destination{{destination_y, destination_chroma, nullptr},
                           {destination_y_pitch, destination_chroma_pitch, 0}};
  const Layout layout = layout_of_reshape(format);
  if (describe(layout).plane_count != 2) return kResultInvalidParam;
  Context context = context_of(*model, source, destination_y ? &destination : nullptr, width,
                               height, layout, orientation);
  // The video kernels take nearest samples, for 4:2:0 only.
  const bool video = mode == kReshapeVideo && describe(layout).chroma_shift_y != 0;
  context.video = video ? 1 : 0;
  RowKernel kernel = ozmProcessOneRow_YUV_LP_Slimface_0;
  if (orientation == kOrient90) {
    kernel = video ? ozmProcessOneRow_YUV_LP_Slimface_90_Reduced_Video
                   : ozmProcessOneRow_YUV_LP_Slimface_90_Reduced;
  } else if (orientation == kOrient270) {
    kernel = video ? ozmProcessOneRow_YUV_LP_Slimface_270_Reduced_Video
                   : ozmProcessOneRow_YUV_LP_Slimface_270_Reduced;
  }
  return walk(context, kernel, kernel, nullptr, nullptr, 0);
}

int32_t ozmDistortSlimface_YUVPlanar(MemHandle, const WarpModel* model, uint8_t* source_y,
                                     int32_t y_pitch, uint8_t* source_u, uint8_t* source_v,
                                     int32_t chroma_pitch, int32_t width, int32_t height,
                                     uint32_t format, uint8_t* destination_y,
                                     int32_t destination_y_pitch, uint8_t* destination_u,
                                     uint8_t* destination_v, int32_t destination_chroma_pitch,
                                     int32_t orientation, ProgressCallback progress, void* user,
                                     int32_t range) {
  if (model == nullptr || source_y == nullptr || source_u == nullptr || source_v == nullptr) {
    return kResultInvalidParam;
  }
  const Planes source{{source_y, source_u, source_v}, {y_pitch, chroma_pitch, chroma_pitch}};
  const Planes destination{
      {destination_y, destination_u, destination_v},
      {destination_y_pitch, destination_chroma_pitch, destination_chroma_pitch}};
  const Layout layout = layout_of_reshape(format);
  if (describe(layout).plane_count != 3) return kResultInvalidParam;
  const Context context = context_of(*model, source, destination_y ? &destination : nullptr, width,
                                     height, layout, orientation);
  const RowKernel kernel = orientation == kOrient90    ? ozmProcessOneRow_YUVPlanar_Slimface_90
                           : orientation == kOrient270 ? ozmProcessOneRow_YUVPlanar_Slimface_270
                                                       : ozmProcessOneRow_YUVPlanar_Slimface_0;
  return walk(context, kernel, kernel, progress, user, range);
}

int32_t ozmDistortSlimface_YUVChunky(MemHandle, const WarpModel* model, uint8_t* source,
                                     int32_t width, int32_t height, int32_t pitch,
                                     uint8_t* destination, int32_t destination_pitch,
                                     int32_t orientation, int32_t layout_flag,
                                     ProgressCallback progress, void* user, int32_t range) {
  if (model == nullptr || source == nullptr) return kResultInvalidParam;
  const Planes from{{source, nullptr, nullptr}, {pitch, 0, 0}};
  const Planes to{{destination, nullptr, nullptr}, {destination_pitch, 0, 0}};
  const Layout layout = layout_flag != 0 ? Layout::kY1vy0u : Layout::kYuyv;
  const Context context =
      context_of(*model, from, destination ? &to : nullptr, width, height, layout, orientation);
  // First kernels for odd rows, Second kernels for even rows; by orientation, then layout.
  static constexpr RowKernel kKernels[3][2][2] = {
      {{ozmProcessOneRow_YUYV_SlimfaceFirst, ozmProcessOneRow_YUYV_SlimfaceSecond},
       {ozmProcessOneRow_YVYU_SlimfaceFirst, ozmProcessOneRow_YVYU_SlimfaceSecond}},
      {{ozmProcessOneRow_YUYV_SlimfaceFirst_90, ozmProcessOneRow_YUYV_SlimfaceSecond_90},
       {ozmProcessOneRow_YVYU_SlimfaceFirst_90, ozmProcessOneRow_YVYU_SlimfaceSecond_90}},
      {{ozmProcessOneRow_YUYV_SlimfaceFirst_270, ozmProcessOneRow_YUYV_SlimfaceSecond_270},
       {ozmProcessOneRow_YVYU_SlimfaceFirst_270, ozmProcessOneRow_YVYU_SlimfaceSecond_270}}};
  const int turn = orientation == kOrient90 ? 1 : orientation == kOrient270 ? 2 : 0;
  const RowKernel* kernels = kKernels[turn][layout_flag != 0 ? 1 : 0];
  return walk(context, kernels[0], kernels[1], progress, user, range);
}

}  // extern "C"
}  // namespace quarnel
