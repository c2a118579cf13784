// The matting resamplers' kernels, on base's resamplers, and their established names.
//
// The frame functions are in zoom_driver.h; the kernels here choose the layout once from the
// source's code and read where its samples lie from its description.
#include <algorithm>

#include "base/geometry.h"
#include "base/image/matting_formats.h"
#include "base/plane.h"
#include "base/resize/resample.h"
#include "matting/matting.h"
#include "matting/zoom_driver.h"

namespace quarnel {
namespace {

// Plane `plane` of an image, `bytes` x `rows`.
ByteView plane_view(const Offscreen& image, int plane, int bytes, int rows) {
  // The view's width is in bytes, not pixels, so callers with multi-byte pixels multiply by the
  // pixel size first.
  return {image.ppu8Plane[plane], bytes, rows, image.pi32Pitch[plane]};
}

ByteView plane_view(const MattingBlock& block) {
  return {block.data, block.width, block.height, block.pitch};
}

// The 8.8 centred walk over a source of `size` samples.
Q8CentredWalk centred_walk(int32_t origin, int32_t step, int32_t size) {
  // The walk is bounded by the last index, 639 for 640 samples; the max keeps that bound at 0 for
  // an empty source.
  return {origin, step, std::max(size - 1, 0)};
}

// Byte l of a row of pixels of `bytes` bytes: byte l % bytes of pixel pixels(l / bytes).
template <typename Pixels>
struct PixelBytes {
  Pixels pixels;
  int bytes;
  // With 3-byte pixels, byte 7 is byte 1 of pixel 2; if the walk maps pixel 2 to source pixel 4,
  // the result is 3 * 4 + 1 = 13.
  int operator()(int l) const { return bytes * pixels(l / bytes) + l % bytes; }
};

constexpr int kBgrBytes = describe(Layout::kBgr).pixel_bytes;

// Calls `kernel.template operator()<L>()` for the matting layouts of more than one plane (planar
// and semi-planar), and says whether.
template <typename Kernel>
bool with_planes_layout(Layout layout, Kernel&& kernel) {
  bool planes = false;
  (void)with_matting_layout(layout, [&]<Layout L>() {
    // The test is made at compile time, so a kernel is not instantiated for single-plane layouts,
    // and `planes` turns true only after a kernel has run.
    if constexpr (describe(L).plane_count > 1) {
      kernel.template operator()<L>();
      planes = true;
    }
  });
  return planes;
}

// Each whole chroma sample (l, k) of the destination from source chroma sample
// (from_column(l), from_row(k)), U and V alike, where the layout puts them.
template <Layout L, typename Columns, typename Rows>
void sample_chroma(const ImageView& source, const ImageView& destination, Columns from_column,
                   Rows from_row) {
  constexpr LayoutInfo info = describe(L);
  // The division drops an incomplete chroma sample at the edge: a width of 5 with a shift of 1
  // gives 2 columns.
  const int columns = destination.width / (1 << info.chroma_shift_x);
  const int rows = destination.height / (1 << info.chroma_shift_y);
  for (int k = 0; k < rows; ++k) {
    const int row = from_row(k);
    const uint8_t* from_u = source.plane_row(info.u.plane, row);
    const uint8_t* from_v = source.plane_row(info.v.plane, row);
    uint8_t* to_u = destination.plane_row(info.u.plane, k);
    uint8_t* to_v = destination.plane_row(info.v.plane, k);
    for (int l = 0; l < columns; ++l) {
      const int column = from_column(l);
      // at() turns a chroma sample's number into its place in the row, which lets one loop serve
      // separate U and V planes as well as a shared interleaved one.
      to_u[info.u.at(l)] = from_u[info.u.at(column)];
      to_v[info.v.at(l)] = from_v[info.v.at(column)];
    }
  }
}

// Y0 U Y1 V from the luma and chroma of layout L, a pair of pixels at a time.
template <Layout L>
void to_yuyv_of(const ImageView& source, const ImageView& destination) {
  constexpr LayoutInfo from = describe(L);
  constexpr LayoutInfo to = describe(Layout::kYuyv);
  constexpr int chroma_height = 1 << from.chroma_shift_y;
  // Only whole groups of rows that share chroma are converted: with two rows to a group, a height
  // of 5 gives 4, and the last destination row is left as it was.
  const int rows = source.height / chroma_height * chroma_height;
  for (int y = 0; y < rows; ++y) {
    const PixelRow in = source.row(from, y);
    uint8_t* out = destination.plane_row(0, y);
    for (int pair = 0; pair < source.width / 2; ++pair) {
      const int x = 2 * pair;
      out[to.y_at(x)] = in.y[from.y_at(x)];
      out[to.u_at(x)] = in.u[from.u_at(x)];
      out[to.y_at(x + 1)] = in.y[from.y_at(x + 1)];
      out[to.v_at(x)] = in.v[from.v_at(x)];
    }
  }
}

}  // namespace

void ZoomKernels::sample_bgr(const Offscreen& source, Offscreen& destination, int64_t step_x,
                             int64_t step_y) {
  // The horizontal walk yields bytes, the vertical one rows. step_16 truncates, so the last index
  // stays below the source size: 5 pixels into 3 give a step of 109226 and columns 0, 1 and 3.
  resample_nearest(plane_view(source, 0, kBgrBytes * source.width, source.height),
                   plane_view(destination, 0, kBgrBytes * destination.width, destination.height),
                   PixelBytes<Q16Walk>{{step_x}, kBgrBytes}, Q16Walk{step_y});
}

void ZoomKernels::sample_bgr_every(const Offscreen& source, Offscreen& destination, int32_t step) {
  // down_sample sizes the destination by dividing by this same step, which keeps the last index
  // inside: 10 pixels by 3 give 3, from columns 0, 3 and 6.
  resample_nearest(plane_view(source, 0, kBgrBytes * source.width, source.height),
                   plane_view(destination, 0, kBgrBytes * destination.width, destination.height),
                   PixelBytes<EveryWalk>{{step}, kBgrBytes}, EveryWalk{step});
}

void ZoomKernels::sample_yuyv(const Offscreen& source, Offscreen& destination, int32_t origin_x,
                              int32_t origin_y, int64_t step_x, int64_t step_y) {
  // The walks get no bound from the source's size, so origins and steps must keep them inside it.
  // local_yuyv clears the low bit of its left column, 7 becoming 6, to begin on a whole pair.
  resample_yuyv_pairs(plane_view(source, 0, 2 * source.width, source.height),
                      plane_view(destination, 0, 2 * destination.width, destination.height),
                      destination.width, Q16Walk{step_x, INT64_MAX, origin_x},
                      Q16Walk{step_y, INT64_MAX, origin_y});
}

void ZoomKernels::sample_centred(const Offscreen& source, Offscreen& destination, Point origin,
                                 Point chroma_origin, int32_t step_x, int32_t step_y) {
  // The clamp matters to MattingZoom::local, which passes the rectangle's corner unclipped: a
  // rectangle reaching past the right edge repeats the last column.
  resample_nearest(plane_view(source, 0, source.width, source.height),
                   plane_view(destination, 0, destination.width, destination.height),
                   centred_walk(origin.x, step_x, source.width),
                   centred_walk(origin.y, step_y, source.height));
  const ImageView from = view_of_matting(source), to = view_of_matting(destination);
  // Dropped on purpose: the frame functions call this for planar and semi-planar layouts only.
  (void)with_planes_layout(from.layout, [&]<Layout L>() {
    constexpr LayoutInfo info = describe(L);
    // The chroma walk needs its own bound, 319 for a 640-wide source with half-width chroma; the
    // luma bound would let it run past the chroma samples.
    sample_chroma<L>(
        from, to, centred_walk(chroma_origin.x, step_x, source.width / (1 << info.chroma_shift_x)),
        centred_walk(chroma_origin.y, step_y, source.height / (1 << info.chroma_shift_y)));
  });
}

void ZoomKernels::sample_every(const Offscreen& source, Offscreen& destination, int32_t step_x,
                               int32_t step_y) {
  // EveryWalk is given no bound; by_steps admits only steps whose product with the destination
  // size fits the source. That covers chroma too: step 3 from 640 to 213 ends at luma column 636
  // and half-width chroma column 315.
  resample_nearest(plane_view(source, 0, source.width, source.height),
                   plane_view(destination, 0, destination.width, destination.height),
                   EveryWalk{step_x}, EveryWalk{step_y});
  const ImageView from = view_of_matting(source), to = view_of_matting(destination);
  // Dropped on purpose: the frame functions call this for planar and semi-planar layouts only.
  (void)with_planes_layout(from.layout, [&]<Layout L>() {
    sample_chroma<L>(from, to, EveryWalk{step_x}, EveryWalk{step_y});
  });
}

void ZoomKernels::to_yuyv(const Offscreen& source, Offscreen& destination) {
  const ImageView from = view_of_matting(source), to = view_of_matting(destination);
  // Dropped on purpose: the frame functions call this for planar and semi-planar layouts only.
  (void)with_planes_layout(from.layout, [&]<Layout L>() { to_yuyv_of<L>(from, to); });
}

void ZoomKernels::bilinear_bgr(const Offscreen& source, Offscreen& destination) {
  // Widths are in pixels here, with the channel count passed apart. The last base index is width -
  // 2 so that its right neighbour exists: 638 pairs with 639 in a 640-wide source.
  resample_bilinear(
      plane_view(source, 0, source.width, source.height),
      plane_view(destination, 0, destination.width, destination.height), kBgrBytes, 8,
      ScaledTaps{source.width, std::max(destination.width, 1), 8, std::max(source.width - 2, 0)},
      ScaledTaps{source.height, std::max(destination.height, 1), 8,
                 std::max(source.height - 2, 0)});
}

void ZoomKernels::bilinear_plain(const PlainImage& source, PlainImage& destination, int channels,
                                 int shift) {
  resample_bilinear(
      ConstByteView{source.data, source.width, source.height, source.step},
      ByteView{destination.data, destination.width, destination.height, destination.step}, channels,
      shift, ScaledTaps{source.width, std::max(destination.width, 1), shift, source.width - 1},
      ScaledTaps{source.height, std::max(destination.height, 1), shift, source.height - 1});
}

void ZoomKernels::sample_block(const MattingBlock& source, MattingBlock& destination,
                               int32_t step_x, int32_t step_y) {
  // The steps keep the fraction of the ratio: 100 samples into 30 give a step of 853, positions
  // 128, 981 and 1834, and so columns 0, 3 and 7.
  resample_nearest(plane_view(source), plane_view(destination),
                   centred_walk(0, step_x, source.width), centred_walk(0, step_y, source.height));
}

namespace {
using Zoom = MattingZoom<ZoomKernels>;
}  // namespace

extern "C" {

int32_t qfvideomskd_ZoomBGR_Simple(const Offscreen* source, Offscreen* destination) {
  return Zoom::nearest_bgr(source, destination);
}

int32_t qfvideomskd_ZoomYUYV_Simple(const Offscreen* source, Offscreen* destination) {
  return Zoom::nearest_yuyv(source, destination);
}

int32_t qfvideomskd_ImgZoomOut_Simple(MemHandle, const Offscreen* source, Offscreen* destination) {
  return Zoom::nearest(source, destination);
}

// kOk does not prove that pixels were written: steps that would leave the source return it too,
// and the packed layouts ignore the steps.
int32_t qfvideomskd_ImgZoomOut_SimpleIntegr(MemHandle, const Offscreen* source,
                                            Offscreen* destination, int32_t step_x,
                                            int32_t step_y) {
  return Zoom::by_steps(source, destination, step_x, step_y);
}

int32_t qfvideomskd_ImgZoomOut(const Offscreen* source, Offscreen* destination) {
  return Zoom::bilinear(source, destination);
}

int32_t qfvideomskd_ImgLocRect(MemHandle memory, const Offscreen* source, const Rect* rect,
                               Offscreen* destination) {
  if (!source || !rect || !destination) return kSkinExtractNull;
  if (source->format != kMattingBgr) return kOk;
  // Clipping can make the result smaller than the rectangle asked for: columns -10 to 50 give an
  // image 50 wide, not 60.
  const Rect clipped = intersect(*rect, rect_of_size(source->width, source->height));
  if (clipped.empty()) return kSkinExtractInvalid;
  const int32_t result =
      qfvideomskd_ImgCreate(memory, destination, kMattingBgr, clipped.width(), clipped.height());
  if (result != kOk) return result;
  const ByteView whole = plane_view(*source, 0, kBgrBytes * source->width, source->height);
  // The crop counts bytes across and rows down, so columns 10 to 50 become bytes 30 to 150.
  copy_plane<uint8_t>(whole.crop({kBgrBytes * clipped.left, clipped.top, kBgrBytes * clipped.right,
                                  clipped.bottom}),
                      plane_view(*destination, 0, kBgrBytes * clipped.width(), clipped.height()));
  return kOk;
}

// A factor above 1 shrinks: 2 turns a 100-wide rectangle into 50. Zero, negative and NaN factors
// give kSkinExtractInvalid.
int32_t qfvideomskd_ImgLocZoom(MemHandle memory, const Offscreen* source, float factor,
                               const Rect* rect, Offscreen* destination) {
  return Zoom::local(memory, source, factor, rect, destination);
}

int32_t qfvideomskd_ImgTrans(const Offscreen* source, Offscreen* destination) {
  return Zoom::convert(source, destination);
}

int32_t qfvideomskd_ImgDownSapling(MemHandle memory, int32_t step, const Offscreen* source,
                                   Offscreen* destination) {
  return Zoom::down_sample(memory, step, source, destination);
}

// The ratios are compared after integer division, so 100x50 into 30x13 passes, both being 3,
// though the steps then differ.
int32_t qfvideomskd_BlockZoomOut_Simple(const MattingBlock* source, MattingBlock* destination) {
  return Zoom::block(source, destination);
}

void qfvideomskd_Resize_grey(const PlainImage* source, PlainImage* destination) {
  Zoom::resize(source, destination, 1, 7);
}

void qfvideomskd_Resize_BGR(const PlainImage* source, PlainImage* destination) {
  Zoom::resize(source, destination, 3, 7);
}

// Same as qfvideomskd_Resize_BGR but with 8 bits of fraction instead of 7, so the two can round
// differently.
void qfvideomskd_Resize_BGR2(const PlainImage* source, PlainImage* destination) {
  Zoom::resize(source, destination, 3, 8);
}

}  // extern "C"
}  // namespace quarnel
