// The grey working image, the skin labels and the pyramid levels (Q16 bilinear, no low-pass), and
// the verification's window cutter (Q10 bilinear).
#include <algorithm>
#include <cstring>

#include "base/image/formats.h"
#include "base/layout.h"
#include "base/numeric.h"
#include "base/resize/resample.h"
#include "base/resize/zoom.h"
#include "detect/engine.h"
#include "detect/resample.h"

namespace quarnel {
namespace {

constexpr int32_t kBgrBytes = describe(Layout::kBgr).pixel_bytes;  // B, G, R.

// Full-range BT.601 in Q10: Y = 0.587 G + 0.114 B + 0.299 R, U = 0.564 (B - Y) + 128 and
// V = 0.713 (R - Y) + 128, each weight rounded to the nearest 1/1024.
constexpr int32_t kGreenQ10 = 601;
// 0.114 * 1024 = 116.7, hence 117.
constexpr int32_t kBlueQ10 = 117;
constexpr int32_t kRedQ10 = 306;
constexpr int32_t kBlueDifferenceQ10 = 578;
constexpr int32_t kRedDifferenceQ10 = 730;
// The chroma offset in Q10, added before the shift: where blue equals luma, U comes out at exactly
// 128.
constexpr int32_t kMidChromaQ10 = 128 << 10;
// With the weights summing to 1024, white gives (1024 * 255) >> 10 = 255; a larger sum could
// overflow the byte.
static_assert(kGreenQ10 + kBlueQ10 + kRedQ10 == 1024, "white keeps its level");

// Chroma that may be skin: both limits are strict at mid-grey.
constexpr bool may_be_skin(int32_t u, int32_t v) {
  // At (128, 128) the terms are 48512 and 259072, so neutral grey just passes. One step to (129,
  // 128) breaks the first limit and one to (127, 128) the second, while (128, 129) still passes.
  return !(1816 * u - 1437 * v > 48512 || 1437 * v + 587 * u <= 259071);
}

// The chroma of every label cell, resampled by `step` from planes of `width` x `height` samples
// that lie `stride` bytes apart; planes of full height take every other row.
void label_from_chroma(QfImage* labels, const uint8_t* u_plane, const uint8_t* v_plane,
                       int32_t pitch, int32_t stride, int32_t width, int32_t height, int32_t step,
                       bool full_height) {
  // The luma step serves the chroma too, because the labels have half the working size as the
  // chroma has half the source width.
  const int32_t start = q16_start(step);
  for (int32_t r = 0; r < labels->height; ++r) {
    // Label row r stands for working row 2r. At a step of 2.0 the start is 0.5, so r = 3 reads
    // chroma row 12.5 of a full-height plane and 6.5 of a half-height one.
    const int32_t y = full_height ? start + 2 * r * step : start + r * step;
    const Q16Tap row = q16_tap(y, height);
    uint8_t* out = labels->imageData + r * labels->widthStep;
    for (int32_t c = 0; c < labels->width; ++c) {
      const Q16Tap column = q16_tap(start + c * step, width);
      const int32_t u = q16_bilinear(u_plane + row.first * pitch, u_plane + row.second * pitch,
                                     column, row, stride);
      const int32_t v = q16_bilinear(v_plane + row.first * pitch, v_plane + row.second * pitch,
                                     column, row, stride);
      // Labels are only ever cleared here, so the caller must have set them to 1 beforehand.
      if (!may_be_skin(u, v)) out[c] = 0;
    }
  }
}

// Packed 4:2:2: luma every y.run_step bytes; on even rows and columns the chroma of the group of
// the left luma sample and of the next group.
template <Layout L>
void packed_frame(DetectorEngine& engine, const ImageView& source, int32_t step) {
  constexpr LayoutInfo info = describe(L);
  // Rejects at compile time a layout for which the group arithmetic below would not hold.
  static_assert(info.plane_count == 1 && info.chroma_shift_x == 1 && info.chroma_shift_y == 0);
  constexpr int32_t luma_stride = info.y.run_step;
  constexpr int32_t group_bytes = info.u.run_step;
  // Two luma samples share one chroma group, so a YUYV row of 640 pixels has 320 groups.
  const int32_t groups = source.width / luma_stride;
  const QfImage& gray = *engine.gray;
  const QfImage& labels = *engine.skin_labels;
  for_each_sample(source.plane[0], source.pitch[0], source.width, source.height,
                  engine.working_width, engine.working_height, step,
                  [&](int32_t i, int32_t j, const uint8_t* upper, const uint8_t* lower,
                      const Q16Tap& column, const Q16Tap& row) {
                    gray.imageData[i * gray.widthStep + j] = static_cast<uint8_t>(q16_bilinear(
                        upper + info.y.offset, lower + info.y.offset, column, row, luma_stride));
                    // Every pixel gets its luma, but only even rows and columns own a label cell,
                    // at (i / 2, j / 2).
                    if ((i & 1) || (j & 1)) return;
                    const int32_t group = std::min(column.first / luma_stride, groups - 1);
                    // The last group has no successor and is blended with itself: in a row of 320
                    // groups, group 319 pairs with 319.
                    const int32_t next = std::min(group + 1, groups - 1);
                    // The weight between the two luma samples is reused between the two groups: a
                    // tap at luma 6 with half weight mixes groups 3 and 4 equally.
                    const Q16Tap pair{group, next, column.weight};
                    const int32_t u = q16_bilinear(upper + info.u.offset, lower + info.u.offset,
                                                   pair, row, group_bytes);
                    const int32_t v = q16_bilinear(upper + info.v.offset, lower + info.v.offset,
                                                   pair, row, group_bytes);
                    if (!may_be_skin(u, v))
                      labels.imageData[(i / 2) * labels.widthStep + j / 2] = 0;
                  });
}

// Planar and semi-planar: the luma plane resampled, and the labels from the chroma samples. The
// chroma rows lie the first chroma plane's pitch apart in both chroma planes.
template <Layout L>
void planar_frame(DetectorEngine& engine, const ImageView& source, int32_t step) {
  constexpr LayoutInfo info = describe(L);
  // One stride is passed on for both chroma planes, so their samples must be equally far apart.
  static_assert(info.plane_count > 1 && info.u.run_step == info.v.run_step);
  QfImage* gray = engine.gray;
  resample_plane(source.plane[0], source.pitch[0], source.width, source.height, gray->imageData,
                 gray->widthStep, engine.working_width, engine.working_height, step);
  // Chroma that is not halved vertically has two rows per label row, and every other one is taken.
  constexpr bool full_height = info.chroma_shift_y == 0;
  label_from_chroma(engine.skin_labels, source.plane[info.u.plane] + info.u.offset,
                    source.plane[info.v.plane] + info.v.offset, source.pitch[1], info.u.run_step,
                    source.width >> info.chroma_shift_x, source.height >> info.chroma_shift_y, step,
                    full_height);
}

}  // namespace

// Works out which part of a scaled window has source pixels under it. The step is `zoom` in Q10
// and `inverse` its reciprocal, both truncated: a zoom of 1.5 gives 1536 and 682. The zoom must be
// above 0, since it is divided by. The result can be empty, so callers test empty() before using
// its ranges.
ZoomWindow zoom_window(int32_t source_width, int32_t source_height, int32_t window_width,
                       int32_t window_height, float zoom, int32_t centre_x, int32_t centre_y) {
  const auto h = static_cast<int32_t>(static_cast<double>(zoom) * 1024.0);
  const auto inverse = static_cast<int32_t>(1024.0 / static_cast<double>(zoom));
  const int32_t half_x = zoom_q11(window_width, h);
  const int32_t half_y = zoom_q11(window_height, h);
  ZoomWindow cut{h,
                 centre_x - zoom_q10(window_width >> 1, h),
                 centre_y - zoom_q10(window_height >> 1, h),
                 0,
                 window_width,
                 0,
                 window_height};
  // The overhang is counted in source pixels and turned into window columns by `inverse`. With the
  // centre at 10 and a half width of 20 it is 20 - 10 + 1 = 11 pixels. Rounding up to 4 may drop
  // up to three more columns.
  if (centre_x - half_x < 0)
    cut.first_column = round_up(zoom_q10(half_x - centre_x + 1, inverse), 4);
  if (centre_y - half_y < 0) cut.first_row = zoom_q10(half_y - centre_y + 1, inverse);
  // The far edges mirror this without rounding to 4: with a source width of 100, a centre at 90
  // and a half width of 20, the overhang is 90 + 20 - 100 + 1 = 11 pixels.
  if (centre_x + half_x >= source_width)
    cut.end_column = window_width - zoom_q10(centre_x + half_x - source_width + 1, inverse);
  if (centre_y + half_y >= source_height)
    cut.end_row = window_height - zoom_q10(centre_y + half_y - source_height + 1, inverse);
  return cut;
}

extern "C" {

// Converts while resampling: each channel is interpolated first, then luma and chroma are computed
// from the blended values. `labels` may be null, which leaves only the grey output.
void B8G8R8ToYUV420_Bistretch(uint8_t* gray, int32_t gray_step, int32_t width, int32_t height,
                              const uint8_t* source, int32_t source_pitch, int32_t source_width,
                              int32_t source_height, QfImage* labels, int32_t step) {
  for_each_sample(
      source, source_pitch, source_width, source_height, width, height, step,
      [&](int32_t i, int32_t j, const uint8_t* upper, const uint8_t* lower, const Q16Tap& column,
          const Q16Tap& row) {
        const int32_t blue = q16_bilinear(upper, lower, column, row, kBgrBytes);
        const int32_t green = q16_bilinear(upper + 1, lower + 1, column, row, kBgrBytes);
        const int32_t red = q16_bilinear(upper + 2, lower + 2, column, row, kBgrBytes);
        // Pure red gives 78030 >> 10 = 76, then U = 85 and V = 255, and keeps its label. Pure
        // green gives luma 149, U = 43 and V = 21, and is cleared.
        const int32_t luma = (kGreenQ10 * green + kBlueQ10 * blue + kRedQ10 * red) >> 10;
        gray[i * gray_step + j] = static_cast<uint8_t>(luma);
        if ((i & 1) || (j & 1) || !labels) return;
        const int32_t u =
            std::clamp(((blue - luma) * kBlueDifferenceQ10 + kMidChromaQ10) >> 10, 0, 255);
        const int32_t v =
            std::clamp(((red - luma) * kRedDifferenceQ10 + kMidChromaQ10) >> 10, 0, 255);
        // The label size is checked here because it is independent of the `width` and `height`
        // passed in.
        if (!may_be_skin(u, v) && i / 2 < labels->height && j / 2 < labels->width)
          labels->imageData[(i / 2) * labels->widthStep + j / 2] = 0;
      });
}

// Mode 0 makes a pyramid level from the grey image; any other mode makes the grey image and the
// labels from the source frame. The frame pass must therefore come first, as mode 0 reads what it
// wrote.
void ZoomFDAndToGray_YUV422(DetectorEngine* engine, int32_t mode) {
  if (mode == 0) {
    QfImage* level = engine->levels[0];
    resample_plane(engine->gray->imageData, engine->gray->widthStep, engine->working_width,
                   engine->working_height, level->imageData, level->widthStep, engine->level_width,
                   engine->level_height, q16_step(engine->zoom));
    return;
  }
  const Offscreen& source = *engine->source;
  const int32_t step = q16_step(engine->input_zoom);
  QfImage* labels = engine->skin_labels;
  // Every cell starts as possible skin, because the converters below only write zeros. Without
  // this, cells cleared for the previous frame would stay cleared.
  std::memset(labels->imageData, 1, static_cast<size_t>(labels->height) * labels->widthStep);
  const ImageView view = view_of_host(source);
  // The entry point takes only the layouts listed: nothing else reaches here.
  static_cast<void>(
      with_layout<Layout::kBgr, Layout::kYuyv, Layout::kI420, Layout::kI422, Layout::kNv12,
                  Layout::kNv21, Layout::kNv16>(engine->layout, [&]<Layout L>() {
        // Tested before the plane count, since BGR is also a single packed plane but has no 4:2:2
        // groups for packed_frame.
        if constexpr (L == Layout::kBgr) {
          QfImage* gray = engine->gray;
          B8G8R8ToYUV420_Bistretch(gray->imageData, gray->widthStep, engine->working_width,
                                   engine->working_height, view.plane[0], view.pitch[0], view.width,
                                   view.height, labels, step);
        } else if constexpr (describe(L).plane_count == 1) {
          packed_frame<L>(*engine, view, step);
        } else {
          planar_frame<L>(*engine, view, step);
        }
      }));
}

void ZoomFDYUV420Y_bilinear_rect(uint8_t* output, int32_t output_step, const uint8_t* source,
                                 int32_t source_pitch, int32_t source_width, int32_t source_height,
                                 int32_t window_width, int32_t window_height, float zoom,
                                 int32_t centre_x, int32_t centre_y) {
  const ZoomWindow cut = zoom_window(source_width, source_height, window_width, window_height, zoom,
                                     centre_x, centre_y);
  // Nothing is written when no part of the window lies on the source.
  if (cut.empty()) return;
  // Source indices are clamped, so that rounding at the clip never reads outside the image.
  const ConstByteView plane = {source, source_width, source_height, source_pitch};
  // Output starts at the first kept row and column; the cut margins keep whatever the caller's
  // buffer held.
  const ByteView window = {output + ptrdiff_t{cut.first_row} * output_step + cut.first_column,
                           cut.end_column - cut.first_column, cut.end_row - cut.first_row,
                           output_step};
  // The taps get the first kept column and row as well as the origin, so clipping does not move
  // the samples that remain.
  resample_bilinear(plane, window, 1, 10,
                    CentredQ10Taps{cut.origin_x, cut.step, cut.first_column, source_width - 1},
                    CentredQ10Taps{cut.origin_y, cut.step, cut.first_row, source_height - 1});
}

void NNResize_fixZoomLevel(uint8_t* output, int32_t output_step, int32_t width, int32_t height,
                           const uint8_t* source, int32_t source_pitch, int32_t step) {
  // Whole groups of four columns are processed: a width of 30 covers 32, so both buffers need rows
  // of the padded width.
  const int32_t padded = round_up(width, 4);
  resample_nearest<uint8_t>({source, padded, height, source_pitch},
                            {output, padded, height, output_step}, Q10Walk{step}, Q10Walk{step});
}

}  // extern "C"
}  // namespace quarnel
