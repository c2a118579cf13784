// Trimaps, priors and initial regions from an earlier mask or from landmarks, for callers of the
// matting library other than the extractor's own road.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/colour/colour.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

// The trimap value between 0 and 255, for pixels that are neither surely outside nor surely
// inside.
constexpr uint8_t kBand = 128;

void clear(PlainImage& image) { std::memset(image.data, 0, image.size); }

// Sets to 255 the pixels of an area whose colour fits the box strictly.
void grow_box(const PlainImage& image, PlainImage& mask, Rect area, const ColourGaussian& g,
              const int32_t* factors) {
  // Clipping lets callers pass areas that run past the image; a reversed or outside area becomes
  // empty. The mask has to be at least as large as the image.
  area = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, image.width),
          std::min(area.bottom, image.height)};
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x) {
      const uint8_t* p = pixel_at(image, x, y);
      bool fits = true;
      for (int c = 0; c < 3 && fits; ++c) {
        // Compares squares, so no root is needed: the factor multiplies the variance, not the
        // deviation. With variance 100 and factor 6 a difference of 24 fits (576 < 600) and 25
        // does not. A channel with variance 0 lets nothing through, not even its mean.
        const int64_t d = p[c] - g.mean[c];
        fits = d * d < factors[c] * int64_t{g.variance[c]};
      }
      if (fits) byte_at(mask, x, y) = 255;
    }
}

}  // namespace

extern "C" {

// Refuses a band as long as either side before handing over to mark_band; 0 is accepted.
int32_t qfvideomskd__BandWidth2(MemHandle memory, PlainImage* mask, int32_t n) {
  if (!mask) return kSkinExtractNull;
  if (n < 0 || n >= mask->width || n >= mask->height) return kSkinExtractInvalid;
  return mark_band(memory, *mask, n, n + 1, n);
}

// Turns the mask into a trimap by signed distance, which counts as negative inside. For n = 3,
// distances up to -3 give 255, those from -2 to 3 give the band value and larger ones 0. The
// distances sit in an image of their own, so the mask can be overwritten in the same walk.
int32_t qfvideomskd__BandWidth(MemHandle memory, PlainImage* mask, int32_t n) {
  if (!mask) return kSkinExtractNull;
  PlainOwner distance(memory, create_words(memory, mask->width, mask->height));
  if (!distance) return kErrOutOfMemory;
  qfvideomskd_CalcSignedDistance(mask, distance.get(), 255);
  for (int32_t y = 0; y < mask->height; ++y)
    for (int32_t x = 0; x < mask->width; ++x) {
      const int32_t d = word_at(*distance, x, y);
      byte_at(*mask, x, y) = d <= -n ? 255 : d <= n ? kBand : 0;
    }
  return kOk;
}

// Builds a prior for the current mask from the previous one, moved sideways to match. Inside the
// current box and the face's rows, pixels not yet 255 take the previous value; elsewhere, pixels
// that were well inside the previous shape become band. Where the current mask is 255 the result
// is not written. The caller owns the returned image; null means a missing argument or a failed
// step.
PlainImage* qfvideomskd__GetProbalMask_byPre(MemHandle memory, const Rect* face,
                                             const PlainImage* previous,
                                             const PlainImage* current) {
  if (!face || !previous || !current) return nullptr;
  PlainOwner result(memory, create_bytes(memory, current->width, current->height));
  if (!result) return nullptr;
  int64_t sum = 0, n = 0;
  for (int32_t y = 0; y < previous->height; ++y)
    for (int32_t x = 0; x < previous->width; ++x)
      if (byte_at(*previous, x, y)) {
        sum += x;
        ++n;
      }
  // The box starts reversed, so x1 stays at -1 if the current mask has no set pixel.
  int32_t x0 = current->width, x1 = -1, y0 = current->height, y1 = -1;
  for (int32_t y = 0; y < current->height; ++y)
    for (int32_t x = 0; x < current->width; ++x)
      if (byte_at(*current, x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  // With either mask empty there is nothing to align, and the result goes back as created.
  if (n == 0 || x1 < 0) return result.release();
  // The offset from a current column to a previous one: the mean column of the previous mask less
  // the middle of the current box. A mean of 120 and a box from 80 to 140 give 10, so column 100
  // reads column 110. Rows are not shifted.
  const int32_t shift = static_cast<int32_t>(sum / n) - (x0 + x1) / 2;
  // Clamping repeats the edge pixels for positions outside and so lets the two masks differ in
  // size.
  const auto previous_at = [&](const PlainImage& image, int32_t x, int32_t y) {
    return byte_at(image, std::clamp(x + shift, 0, image.width - 1),
                   std::clamp(y, 0, image.height - 1));
  };
  for (int32_t y = std::max(y0, face->top); y < std::min(y1, face->bottom); ++y)
    for (int32_t x = x0; x < x1; ++x)
      if (byte_at(*current, x, y) != 255) byte_at(*result, x, y) = previous_at(*previous, x, y);
  // The erosion works in place, so it gets a copy of the const input. Away from the frame, a pixel
  // remains 255 only if its whole cross of arm 5 was 255, which keeps the previous outline out of
  // the band.
  PlainOwner eroded(memory, qfvideomskd_CopyImg(memory, previous));
  if (!eroded || qfvideomskd_Erosion_cross(memory, eroded.get(), 5) != kOk) return nullptr;
  // Has to follow the first walk, as it fills just those places where both the current mask and
  // the result are still zero.
  for (int32_t y = 0; y < current->height; ++y)
    for (int32_t x = 0; x < current->width; ++x)
      if (!byte_at(*current, x, y) && !byte_at(*result, x, y) &&
          previous_at(*eroded, x, y) == 255) {
        byte_at(*result, x, y) = kBand;
      }
  return result.release();
}

// Makes a starting region by shrinking the previous mask with a cross of arm 2 and then filtering
// it by colour in YUV. The previous mask must be at least as large as out, whose size governs the
// copy.
int32_t qfvideomskd_GetInitRegionByPre(MemHandle memory, const PlainImage* image,
                                       const PlainImage* previous, PlainImage* out) {
  if (!image || !previous || !out) return kSkinExtractNull;
  PlainOwner yuv(memory, qfvideomskd_CreateImg(memory, image->width, image->height, 8, 3));
  if (!yuv) return kErrOutOfMemory;
  qfvideomskd_BGRIMG2YUV(image->data, image->step, yuv->data, yuv->step, image->width,
                         image->height);
  for (int32_t y = 0; y < out->height; ++y)
    std::memcpy(out->rows[y], previous->rows[y], out->width);
  if (const int32_t result = qfvideomskd_Erosion_cross(memory, out, 2)) return result;
  const int32_t result = qfvideomskd_RemoveReg_byGauss_YUV(yuv.get(), out, 2);
  // kSkinExtractNoExtent is accepted as success here, and so is any result that is not negative;
  // other codes go to the caller.
  return result < 0 && result != kSkinExtractNoExtent ? result : kOk;
}

// Gives back to the current mask small pieces that the previous one had and it has lost. The masks
// are aligned by their centres, their difference is split into connected regions, and those that
// are small and lie near the current shape are set to 255.
int32_t qfvideomskd_ModifyMaskByPreMask(MemHandle memory, const PlainImage* previous,
                                        PlainImage* current) {
  if (!previous || !current) return kSkinExtractNull;
  int32_t px, py, cx, cy;
  qfvideomskd_GetMaskCenter(previous, 255, &px, &py);
  qfvideomskd_GetMaskCenter(current, 255, &cx, &cy);
  // A negative centre column on either side means no alignment is possible, and the current mask
  // stays unchanged with kOk.
  if (px < 0 || cx < 0) return kOk;
  const int32_t w = current->width, h = current->height;
  PlainOwner lost(memory, create_bytes(memory, w, h));
  PlainOwner words(memory, create_words(memory, w, h));
  PlainOwner labels(memory, create_words(memory, w, h));
  if (!lost || !words || !labels) return kErrOutOfMemory;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // With centres at 60 before and 50 now, column 20 is compared with the previous column 30.
      const int32_t before = byte_at(*previous, std::clamp(x + px - cx, 0, previous->width - 1),
                                     std::clamp(y + py - cy, 0, previous->height - 1));
      // Keeps losses alone: where the current mask is brighter the difference is cut to 0, as a
      // negative one would wrap when narrowed to a byte.
      byte_at(*lost, x, y) = static_cast<uint8_t>(std::max(0, before - byte_at(*current, x, y)));
    }
  qfvideomskd_Line_Erase2(lost.get(), 4);
  qfvideomskd_U1to_I32(lost.get(), words.get());
  MattingRegion* regions = nullptr;
  const int32_t count =
      qfvideomskd_Connectivity_labeling2(memory, words.get(), 0, labels.get(), &regions);
  if (count < 0) return count;
  Rect r;
  qfvideomskd_Get_BoundRect(current, &r);
  // A fifth of the area of the current bounding box: 200 by 300 gives a limit of 12000 pixels.
  const int64_t limit = int64_t{r.bottom - r.top} * (r.right - r.left) / 5;
  for (int32_t i = 0; i < count; ++i) {
    const MattingRegion& g = regions[i];
    // A region may stick out of the box by 4 pixels at the sides, but must lie strictly between
    // top and bottom, so restoring it cannot make the shape taller.
    if (g.min_x < r.left - 4 || g.max_x > r.right + 4 || g.min_y <= r.top || g.max_y >= r.bottom ||
        g.area >= limit) {
      continue;
    }
    // Boxes of different regions can overlap, so the label decides which pixels belong to this
    // one.
    for (int32_t y = g.min_y; y <= g.max_y; ++y)
      for (int32_t x = g.min_x; x <= g.max_x; ++x)
        if (word_at(*labels, x, y) == g.number) byte_at(*current, x, y) = 255;
  }
  free_records(memory, regions);
  return kOk;
}

// Allocates both arrays or reports failure: if one is missing, the other is freed before
// returning.
int32_t qfvideomskd_Create_RGBHist(MemHandle memory, int32_t** bins) {
  if (!bins) return kSkinExtractNull;
  bins[0] = allocate_records<int32_t>(memory, 4096);
  bins[1] = allocate_records<int32_t>(memory, 4096);
  if (!bins[0] || !bins[1]) {
    free_records(memory, bins[0]);
    free_records(memory, bins[1]);
    return kErrOutOfMemory;
  }
  return kOk;
}

// Frees the two arrays; the pair of pointers that holds them stays with the caller.
void qfvideomskd_Release_RGBHist(MemHandle memory, int32_t** bins) {
  if (!bins) return;
  free_records(memory, bins[0]);
  free_records(memory, bins[1]);
}

// Clears the mask and draws a shape with a straight upper fifth and a parabola below it that
// closes at bottom. A sixth of the width is cut off on either side, so 0 to 120 becomes 20 to 100.
// The rectangle in out has these cut sides but is not clipped to the mask, while the drawing is.
int32_t qfvideomskd_Parabola(int32_t top, int32_t bottom, int32_t left, int32_t right,
                             PlainImage* mask, Rect* out) {
  if (!mask || !out) return kSkinExtractNull;
  clear(*mask);
  const int32_t x0 = left + (right - left) / 6, x1 = right - (right - left) / 6;
  *out = {x0, top, x1, bottom};
  const int32_t c0 = std::max(x0, 0), c1 = std::min(x1, mask->width - 1);
  const int32_t fifth = top + (bottom - top) / 5;
  for (int32_t y = std::max(top, 0); y <= std::min(fifth, mask->height - 1); ++y)
    for (int32_t x = c0; x <= c1; ++x) byte_at(*mask, x, y) = 255;
  const int32_t xc = (left + right) >> 1, hw = xc - left;
  // A width below 2 has no parabola and would divide by zero; the upper part is already drawn.
  if (hw == 0) return kOk;
  // The coefficient is negative, in Q16, for a curve with its tip at (xc, bottom) that reaches the
  // uncut sides at top. With top 0, bottom 100 and hw 60 it is -1820, and row 75 is filled up to
  // 30 columns from the middle.
  const int64_t g =
      static_cast<int64_t>(static_cast<float>(top - bottom) * 65536 / static_cast<float>(hw * hw));
  for (int32_t y = std::max(fifth + 1, 0); y < std::min(bottom, mask->height); ++y)
    for (int32_t x = c0; x <= c1; ++x)
      if (g * (x - xc) * (x - xc) >= int64_t{y - bottom} * 65536) byte_at(*mask, x, y) = 255;
  return kOk;
}

// Places the parabola in fixed shares of the face box: for a box of 200 by 200 at the origin, rows
// 80 to 170 and columns 33 to 170. Null mask and out are caught by qfvideomskd_Parabola.
int32_t qfvideomskd_Generate_Prior_Map5(const Rect* face, PlainImage* mask, Rect* out) {
  if (!face) return kSkinExtractNull;
  const int32_t w = face->right - face->left, h = face->bottom - face->top;
  return qfvideomskd_Parabola(face->top + static_cast<int32_t>(0.4 * h),
                              face->top + static_cast<int32_t>(0.85 * h), face->left + w / 6,
                              face->left + static_cast<int32_t>(0.85 * w), mask, out);
}

// Shares of a three-wide band, in Q16: a column band counts as open from 0.8 of its pixels short
// of full, a row band as covered beyond 0.9 of them full.
constexpr int64_t kOpenColumns = 52428;
constexpr int64_t kCoveredRows = 58982;

// Derives the parabola's box from a coverage plane: it narrows the sides to search, finds the
// first well covered row, looks for the outermost solid block on either side, then corrects width
// and centre. The search runs in coverage coordinates; offset moves the result into those of the
// mask.
int32_t qfvideomskd_Generate_Prior_Map4(const Point* offset, const PlainImage* coverage,
                                        PlainImage* out, Rect* rect) {
  if (!offset || !coverage || !out || !rect) return kSkinExtractNull;
  const int32_t w = coverage->width, h = coverage->height;
  if (w < 8 || h < 8) return kSkinExtractInvalid;
  // The Q16 share of pixels below 255 in three neighbouring columns. Callers keep the column
  // between 1 and w - 2, since the reads are not clamped.
  const auto not_full_columns = [&](int32_t column) {
    int64_t count = 0;
    for (int32_t x = column - 1; x <= column + 1; ++x)
      for (int32_t y = 0; y < h; ++y) count += byte_at(*coverage, x, y) != 255;
    return count * 65536 / (3 * h);
  };
  int32_t left_edge = 1;
  while (left_edge < w / 4 && not_full_columns(left_edge) >= kOpenColumns) ++left_edge;
  // Keeps the start between an eighth and a sixth of the width, whatever the walk found: 30 to 40
  // for w = 240. The right side is mirrored, 200 to 210.
  const int32_t scan_left = std::min(std::max(w / 8, left_edge), w / 6);
  int32_t right_edge = w - 2;
  while (right_edge > 3 * w / 4 && not_full_columns(right_edge) >= kOpenColumns) --right_edge;
  const int32_t scan_right = std::max(std::min(right_edge, 7 * w / 8), 5 * w / 6);
  int32_t row = 1;
  for (; row < h / 2 - 1; ++row) {
    int64_t count = 0;
    for (int32_t y = row - 1; y <= row + 1; ++y)
      for (int32_t x = scan_left; x <= scan_right; ++x) count += byte_at(*coverage, x, y) == 255;
    if (count * 65536 / (3 * (scan_right - scan_left + 1)) > kCoveredRows) break;
  }
  // If no row qualifies, the walk ends near h / 2, and the clamp keeps the top between 0.3 and 0.5
  // of the height.
  const int32_t top = static_cast<int32_t>(std::min(0.5 * h, std::max(0.3 * h, double(row))));
  const auto block_full = [&](int32_t x, int32_t y) {
    for (int32_t v = y - 1; v <= y + 1; ++v)
      for (int32_t u = x - 1; u <= x + 1; ++u)
        if (byte_at(*coverage, std::clamp(u, 0, w - 1), std::clamp(v, 0, h - 1)) != 255)
          return false;
    return true;
  };
  // These sides stand if no solid block turns up. The searches go column by column from the
  // outside in, so the first hit is the outermost, and found ends both loops.
  int32_t left = w / 8, right = w - w / 8;
  for (int32_t x = scan_left, found = 0; x < w / 2 && !found; ++x)
    for (int32_t y = top; y < h / 2 + 2 && !found; ++y)
      if (block_full(x, y)) left = x, found = 1;
  for (int32_t x = scan_right, found = 0; x > w / 2 && !found; --x)
    for (int32_t y = top; y < h / 2 + 2 && !found; ++y)
      if (block_full(x, y)) right = x, found = 1;
  // At least three fifths of the width, widened away from the side it leans to, its middle within
  // a 32nd of the width of the image's.
  if (right - left < 3 * w / 5) {
    // For w = 240 the least width is 144. Sides 60 and 150 lack 54 and lean left, so right becomes
    // 204.
    const int32_t missing = 3 * w / 5 - (right - left);
    if ((left + right) / 2 < w / 2) {
      right += missing;
    } else {
      left -= missing;
    }
  }
  const int32_t middle = (left + right) / 2;
  // Going on, the middle 132 is held to 112..127, so both sides move by -5 to 55 and 199; the
  // width does not change.
  const int32_t wanted = std::clamp(middle, 15 * w / 32, 17 * w / 32);
  left += wanted - middle;
  right += wanted - middle;
  return qfvideomskd_Parabola(offset->y + top, offset->y + 9 * h / 10, offset->x + left,
                              offset->x + right, out, rect);
}

// Fills the mask between the level of p[1] and the contour through p[1] to p[17], then filters it
// by colour. The points p[0] to p[18] are changed in the caller's array: each mirrored pair moves
// inwards by a twentieth of its distance, so 100 and 300 become 110 and 290. The mask is not
// cleared first.
int32_t qfvideomskd_InitRegion_By95pts(MemHandle memory, const PlainImage* image, PlainImage* mask,
                                       int32_t flag, Point* p, Rect* out) {
  if (!image || !mask || !p || !out) return kSkinExtractNull;
  if (!flag) return kSkinExtractInvalid;
  for (int32_t k = 0; k <= 8; ++k) {
    const int32_t step = (p[18 - k].x - p[k].x) / 20;
    p[k].x += step;
    p[18 - k].x -= step;
  }
  *out = {p[1].x, p[1].y, p[17].x, p[9].y};
  Buffer<int32_t> heights = Buffer<int32_t>::allocate(memory, std::max(p[17].x - p[1].x + 1, 1));
  if (!heights) return kErrOutOfMemory;
  for (int32_t x = p[1].x; x <= p[17].x; ++x) {
    // Stands if no segment spans the column.
    int32_t height = p[9].y;
    for (int32_t k = 1; k < 17; ++k) {
      const Point a = p[k], b = p[k + 1];
      if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) continue;
      // Interpolates along the first segment that spans the column: from (10, 100) to (20, 140),
      // column 15 gives 120. A vertical segment takes its first point's height, as the slope would
      // divide by zero.
      height = a.x == b.x ? a.y : a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
      break;
    }
    heights[x - p[1].x] = height;
    for (int32_t y = std::max(p[1].y, 0); y <= std::min({p[9].y, height, mask->height - 1}); ++y)
      if (x >= 0 && x < mask->width) byte_at(*mask, x, y) = 255;
  }
  const int32_t result = qfvideomskd_RemoveRegion_ByGauss(image, mask, 1);
  return result < 0 ? result : kOk;
}

// Sets a box and a curved area below it from landmarks, then filters both by colour. The face
// rectangle is only checked to lie inside the image; set drops points outside the mask.
int32_t qfvideomskd_InitRegion_By16pts(const PlainImage* image, PlainImage* mask, const Rect* face,
                                       const Point* p, Rect* out) {
  if (!image || !mask || !face || !p || !out) return kSkinExtractNull;
  if (face->left < 0 || face->top < 0 || face->right > image->width ||
      face->bottom > image->height) {
    return kSkinExtractInvalid;
  }
  const auto set = [&](int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < mask->width && y < mask->height) byte_at(*mask, x, y) = 255;
  };
  // Starts below p[3] by a third of its drop from p[2]: heights 60 and 90 give 100.
  const int32_t box_top = p[3].y + (p[3].y - p[2].y) / 3;
  for (int32_t y = box_top; y < p[15].y; ++y)
    for (int32_t x = p[0].x + (p[3].x - p[0].x) / 5; x < p[7].x - (p[7].x - p[4].x) / 5; ++x)
      set(x, y);
  // The smaller horizontal distance from p[14] to its two neighbours, less a sixth of the span
  // from p[0] to p[3]. Distances of 30 and 32 with a span of 60 give 20.
  const int32_t half =
      (p[3].x - p[0].x) / -6 + std::abs(std::min(p[13].x - p[14].x, p[14].x - p[12].x));
  // A Q12 coefficient; the added 1 keeps the divisor above zero. With p[15] 40 rows above p[14]
  // and half = 20 it is -408, so the area narrows towards p[14]: ten rows above it, 10 columns on
  // either side pass.
  const int64_t curve = int64_t{p[15].y - p[14].y} * 4096 / (int64_t{half} * half + 1);
  for (int32_t y = p[3].y + (p[3].y - p[2].y) / 2; y < p[14].y; ++y)
    for (int32_t x = p[14].x - half; x <= p[14].x + half; ++x) {
      const int64_t dx = x - p[14].x;
      if (curve * dx * dx >= 4096 * int64_t{y - p[14].y}) set(x, y);
    }
  *out = {p[14].x - half, box_top, p[14].x + half + 1, p[14].y};
  const int32_t result = qfvideomskd_RemoveRegion_ByGauss(image, mask, 1);
  return result < 0 ? result : kOk;
}

// Grows the region by colour, downwards by up to one face height and upwards to a limit set by
// kind. The colour model is fitted once, before any growth, so pixels added below do not influence
// what is accepted above.
int32_t qfvideomskd_Extend_InitRegion(const PlainImage* image, PlainImage* mask, const Rect* face,
                                      const Rect* region, int32_t kind, const Point* p) {
  if (!image || !mask || !face || !region || (kind != 0 && !p)) return kSkinExtractNull;
  ColourGaussian g{};
  if (const int32_t result = qfvideomskd_Region_Gaussian_BGR(image, mask, 255, &g)) return result;
  const int32_t fh = face->bottom - face->top;
  // Multiples of the variance per channel; the upper area is held more tightly in the last two.
  const int32_t below[3] = {6, 3, 3}, above[3] = {6, 2, 2};
  grow_box(*image, *mask,
           {region->left, region->bottom, region->right,
            std::min(region->bottom + fh, image->height - 1)},
           g, below);
  Rect top_area;
  if (kind == 16) {
    top_area = {(p[1].x + p[2].x) / 2,
                std::max(0, p[2].y - static_cast<int32_t>(1.5 * (p[3].y - p[2].y))),
                (p[5].x + p[6].x) / 2, p[3].y};
  } else if (kind == 95) {
    // Mirrors the height of p[45] about p[21] to get the upper limit: 80 and 110 give 50.
    top_area = {p[20].x, std::max(0, 2 * p[21].y - p[45].y), p[33].x, p[64].y};
  } else {
    // Without usable landmarks the area starts a fifth of the face height above the face: a face
    // from 100 to 300 gives 60.
    top_area = {region->left, std::max(0, face->top - fh / 5), region->right, region->top};
  }
  grow_box(*image, *mask, top_area, g, above);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
