// Region filters of a face mask: keep the face's connected region and the pieces that plausibly
// belong to it (the neck below it, pieces between the landmarks), drop the rest, and fill holes.
//
// Positions are judged in the upright frame, where the face stands upright whatever its roll.
// Pixels of the first row and column are never labelled and are left alone.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "matting/pixels.h"

namespace quarnel {
namespace {

int32_t foreground_flag = 0;

struct Box {
  int32_t left, top, right, bottom;
};

// The box is passed by value, so the caller's coordinates stay in the image frame. The turned box
// still has its left and top edges as the smaller ones.
Box upright(int32_t roll, int32_t w, int32_t h, Box box) {
  Rect rect = {box.left, box.top, box.right, box.bottom};
  qfvideomskd_RotateRectPt(roll, w, h, &rect, nullptr);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

Point upright(int32_t roll, int32_t w, int32_t h, Point p) {
  qfvideomskd_RotateRectPt(roll, w, h, nullptr, &p);
  return p;
}

// The second argument is one past the run's last pixel, so a run that touches the protected area's
// left side does not count as outside. Rows below the area are not treated as outside by
// themselves.
bool is_run_outside_row(int32_t first, int32_t after, int32_t row, const Rect& protect) {
  return first > protect.right || after < protect.left || row < protect.top;
}

// Clears the first and last 255 pixel of each row, then of each column, that has no 255
// neighbour on its inner side.
void clean_border(PlainImage& mask) {
  const int32_t w = mask.width, h = mask.height;
  for (int32_t y = 0; y < h; ++y) {
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < w; ++x) {
      if (byte_at(mask, x, y) != 255) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) continue;
    // For a lone pixel, first and last are the same and it is cleared. In the row 0 255 0 255 255,
    // the pixel at 1 goes and the one at 4 stays because 3 is also 255.
    if (first + 1 >= w || byte_at(mask, first + 1, y) != 255) byte_at(mask, first, y) = 0;
    if (last - 1 < 0 || byte_at(mask, last - 1, y) != 255) byte_at(mask, last, y) = 0;
  }
  // The columns are examined after the rows have changed, so a pixel that lost its neighbour in
  // the first pass can be cleared in this one.
  for (int32_t x = 0; x < w; ++x) {
    int32_t first = -1, last = -1;
    for (int32_t y = 0; y < h; ++y) {
      if (byte_at(mask, x, y) != 255) continue;
      if (first < 0) first = y;
      last = y;
    }
    if (first < 0) continue;
    if (first + 1 >= h || byte_at(mask, x, first + 1) != 255) byte_at(mask, x, first) = 0;
    if (last - 1 < 0 || byte_at(mask, x, last - 1) != 255) byte_at(mask, x, last) = 0;
  }
}

// The candidate regions overlapping the face: the face region is the one with most pixels in it.
int32_t face_region(const PlainImage& labels, const MattingRegion* regions, int32_t count,
                    const Rect& r) {
  // Holds the three largest overlapping regions, largest first, so that pixels are counted for
  // those few only. Areas 50, 80 and 60 end up as 80, 60, 50, and on a tie the earlier region
  // stays ahead.
  int32_t best[3] = {-1, -1, -1};
  for (int32_t i = 0; i < count; ++i) {
    const MattingRegion& g = regions[i];
    if (!(g.min_x < r.right && g.max_x > r.left && g.min_y < r.bottom && g.max_y > r.top)) continue;
    for (int k = 0; k < 3; ++k) {
      if (best[k] < 0 || g.area > regions[best[k]].area) {
        for (int m = 2; m > k; --m) best[m] = best[m - 1];
        best[k] = i;
        break;
      }
    }
  }
  // If no region overlaps or no pixel is found inside, region 0 is taken as the face. The caller
  // must therefore pass at least one region.
  int32_t face = 0, most = 0;
  for (int32_t candidate : best) {
    if (candidate < 0) continue;
    const MattingRegion& g = regions[candidate];
    int32_t inside = 0;
    // Only the intersection of the region's box and the face rectangle is scanned, and the label
    // decides, because the boxes of different regions may overlap.
    for (int32_t y = std::max(g.min_y, r.top); y < std::min(g.max_y, r.bottom); ++y) {
      for (int32_t x = std::max(g.min_x, r.left); x < std::min(g.max_x, r.right); ++x) {
        if (word_at(labels, x, y) == g.number) ++inside;
      }
    }
    if (inside > most) {
      most = inside;
      face = candidate;
    }
  }
  return face;
}

// A flag of 1 means drop and 0 means keep. This function only turns flags to 0, so it can add
// pieces to the result but never remove one chosen earlier.
void keep_by_position(const MattingRegion* regions, int32_t count, int32_t face, int32_t mode,
                      int32_t roll, int32_t w, int32_t h, const Rect& rect, uint8_t* flags) {
  const Box rect_box = upright(roll, w, h, {rect.left, rect.top, rect.right, rect.bottom});
  const MattingRegion& face_region = regions[face];
  const Box face_box = upright(
      roll, w, h, {face_region.min_x, face_region.min_y, face_region.max_x, face_region.max_y});
  const Point face_centre = upright(roll, w, h, Point{face_region.centre_x, face_region.centre_y});
  for (int32_t i = 0; i < count; ++i) {
    const MattingRegion& region = regions[i];
    if (i == face || region.area < 20) continue;
    const Box box = upright(roll, w, h, {region.min_x, region.min_y, region.max_x, region.max_y});
    const Point centre = upright(roll, w, h, Point{region.centre_x, region.centre_y});
    // Mode 1 looks below the face: with an upright rectangle of 300 x 400, the centre must be less
    // than 100 pixels to the side and the gap less than 40. The other mode wants the centre
    // between the rectangle's sides and lets a piece end up to 11 pixels above the face region.
    const bool keep =
        mode == 1 ? centre.y >= face_box.bottom &&
                        std::abs(centre.x - face_centre.x) < (rect_box.right - rect_box.left) / 3 &&
                        box.top - face_box.bottom < (rect_box.bottom - rect_box.top) / 10
                  : centre.x > rect_box.left && centre.x < rect_box.right &&
                        std::abs(centre.x - face_centre.x) < (rect_box.right - rect_box.left) / 2 &&
                        box.bottom >= face_box.top - 11;
    if (keep) flags[i] = 0;
  }
}

void keep_by_landmarks(const MattingRegion* regions, int32_t count, int32_t face,
                       const SkinOneFace& one, int32_t w, int32_t h, uint8_t* flags) {
  // The box starts inverted so that the first point sets its edges, and the rest widen it.
  Box points_box = {w, h, 0, 0};
  for (int32_t k = 0; k < one.point_count; ++k) {
    points_box.left = std::min(points_box.left, one.points[k].x);
    points_box.top = std::min(points_box.top, one.points[k].y);
    points_box.right = std::max(points_box.right, one.points[k].x);
    points_box.bottom = std::max(points_box.bottom, one.points[k].y);
  }
  // The box can be turned as a whole because the turns are quarter turns, which keep its edges
  // straight.
  points_box = upright(one.roll, w, h, points_box);
  const int32_t face_area = regions[face].area;
  for (int32_t i = 0; i < count; ++i) {
    const MattingRegion& region = regions[i];
    // Specks of 10 pixels or fewer are passed over, and so are pieces of half the face's area or
    // more, which are too large to be a part between the landmarks.
    if (i == face || flags[i] == 0 || region.area <= 10 || region.area >= face_area / 2) continue;
    const Box box =
        upright(one.roll, w, h, {region.min_x, region.min_y, region.max_x, region.max_y});
    const Point centre = upright(one.roll, w, h, Point{region.centre_x, region.centre_y});
    // The small margins admit pieces that reach slightly over the top and sides of the landmarks,
    // while the bottom has no margin and the centre must lie strictly between the sides.
    if (box.bottom >= points_box.top - 11 && box.bottom < points_box.bottom &&
        box.left >= points_box.left - 9 && box.right <= points_box.right + 9 &&
        centre.x > points_box.left && centre.x < points_box.right) {
      flags[i] = 0;
    }
  }
}

}  // namespace

// Works on 32-bit words. Pixels equal to the key separate the regions: a value of 0 gives a key of
// 255, so the holes in a 255 mask become the regions to fill. A reference, if given, limits the
// filling to places where it is 255.
int32_t fill_enclosed(MemHandle memory, PlainImage& image, int32_t value,
                      const PlainImage* reference) {
  const int32_t w = image.width, h = image.height;
  const int32_t key = 255 - value;
  PlainOwner labels(memory, create_words(memory, w, h));
  if (!labels) return kErrOutOfMemory;
  MattingRegion* regions = nullptr;
  const int32_t count =
      qfvideomskd_Connectivity_labeling2(memory, &image, key, labels.get(), &regions);
  if (count < 0) return count;
  if (count == 0) return kOk;
  // One extra entry allows region numbers, which start at 1, to be used as indices directly.
  Buffer<uint8_t> fill = Buffer<uint8_t>::zeroed(memory, count + 1);
  if (!fill) {
    free_records(memory, regions);
    return kErrOutOfMemory;
  }
  for (int32_t i = 0; i < count; ++i) {
    const MattingRegion& g = regions[i];
    // A region counts as enclosed only if it keeps clear of the image border: with a width of 100,
    // its x must lie within 2 to 97. Background that reaches the border is thus not filled.
    fill[g.number] = g.min_x > 1 && g.min_y > 1 && g.max_x < w - 2 && g.max_y < h - 2;
  }
  free_records(memory, regions);
  // A region is told by the input, not by its number, which may equal the key.
  for (int32_t y = 1; y < h; ++y) {
    for (int32_t x = 1; x < w; ++x) {
      if (word_at(image, x, y) == key) continue;
      if (reference && byte_at(*reference, x, y) != 255) continue;
      const int32_t number = word_at(*labels, x, y);
      if (number >= 1 && number <= count && fill[number]) word_at(image, x, y) = 255;
    }
  }
  return kOk;
}

extern "C" {

// Turns coordinates by the quarter turn nearest to the roll; rolls outside 46 to 315 change
// nothing. With w 100, h 50 and roll 90, the point (10,20) becomes (29,10), in a frame 50 wide and
// 100 high. Opposite edges trade places where needed to keep rectangles in order. Either pointer
// may be null.
void qfvideomskd_RotateRectPt(int32_t roll, int32_t w, int32_t h, Rect* rect, Point* point) {
  if (roll >= 46 && roll <= 135) {
    if (rect) *rect = {h - 1 - rect->bottom, rect->left, h - 1 - rect->top, rect->right};
    if (point) *point = {h - 1 - point->y, point->x};
  } else if (roll >= 136 && roll <= 225) {
    if (rect) {
      *rect = {w - 1 - rect->right, h - 1 - rect->bottom, w - 1 - rect->left, h - 1 - rect->top};
    }
    if (point) *point = {w - 1 - point->x, h - 1 - point->y};
  } else if (roll >= 226 && roll <= 315) {
    if (rect) *rect = {rect->top, w - 1 - rect->right, rect->bottom, w - 1 - rect->left};
    if (point) *point = {point->y, w - 1 - point->x};
  }
}

int32_t qfvideomskd_Set_Foreground(int32_t flag) { return foreground_flag = flag; }

int32_t qfvideomskd_Line_Erase(PlainImage* mask, const Rect* protect, int32_t n) {
  if (!mask || !protect) return kSkinExtractInvalid;
  const int32_t w = mask->width, h = mask->height;
  for (int32_t y = 0; y < h; ++y) {
    for_each_run(
        w, [&](int32_t x) { return byte_at(*mask, x, y); },
        [&](int32_t start, int32_t end) {
          const int32_t length = end - start;
          // A run that reaches the last pixel of the row is kept, since it may go on beyond the
          // image. Elsewhere single pixels go even inside the protected area, and longer runs only
          // when shorter than n and outside it.
          if (end < w &&
              (length == 1 || (length < n && is_run_outside_row(start, end, y, *protect)))) {
            std::memset(mask->rows[y] + start, 0, length);
          }
        });
  }
  // The columns see what the row pass left. Here outside depends on the column alone, so pixels
  // above the protected area but within its sides lose only runs of one.
  for (int32_t x = 0; x < w; ++x) {
    const bool outside = x > protect->right || x < protect->left;
    for_each_run(
        h, [&](int32_t y) { return byte_at(*mask, x, y); },
        [&](int32_t start, int32_t end) {
          const int32_t length = end - start;
          if (end < h && (length == 1 || (length < n && outside)))
            for (int32_t y = start; y < end; ++y) byte_at(*mask, x, y) = 0;
        });
  }
  return kOk;
}

int32_t qfvideomskd_LineFilterByFeaturePts(const PlainImage* mask, const Rect* r,
                                           int32_t landmark_type, const Point* p,
                                           PlainImage* output) {
  if (!mask || !r || !output || mask->width != output->width || mask->height != output->height) {
    return kSkinExtractInvalid;
  }
  if ((landmark_type == 1 || landmark_type == 2) && !p) return kSkinExtractInvalid;
  // The filter works in place on the output, so a caller may pass the same image twice, as
  // qfvideomskd_Region_Filter does.
  if (mask != output) {
    copy_rows(*mask, *output);
  }
  Rect protect;
  int32_t length = 5;
  if (landmark_type == 0) {
    // Without landmarks the rectangle is extended upwards by a fifth of its height: top 100 and
    // bottom 200 protect from 80.
    protect = {r->left, std::max(0, r->top - (r->bottom - r->top) / 5), r->right, r->bottom};
    length = 4;
  } else if (landmark_type == 1) {
    // The top mirrors point 14 across point 2: with y values of 180 and 100 it is 2 * 100 - 180 =
    // 20. The array must reach index 14 here and index 21 for type 2.
    protect = {p[12].x, std::max(0, 2 * p[2].y - p[14].y), p[13].x, p[14].y};
  } else if (landmark_type == 2) {
    protect = {p[1].x, std::max(0, 2 * p[21].y - p[9].y), p[17].x, p[9].y};
  } else {
    return kOk;
  }
  return qfvideomskd_Line_Erase(output, &protect, length);
}

int32_t qfvideomskd_Region_Filter(MemHandle memory, PlainImage* mask, int32_t mode,
                                  int32_t landmark_type, const SkinOneFace* face) {
  if (!mask || !face) return kSkinExtractNull;
  const int32_t w = mask->width, h = mask->height;
  const Rect r = face->rect;
  PlainOwner words(memory, create_words(memory, w, h));
  PlainOwner labels(memory, create_words(memory, w, h));
  if (!words || !labels) return kErrOutOfMemory;
  // A face without points falls back to the rectangle, because types 1 and 2 would be refused with
  // a null array.
  const int32_t type = face->points ? landmark_type : 0;
  if (const int32_t result =
          qfvideomskd_LineFilterByFeaturePts(mask, &r, type, face->points, mask)) {
    return result;
  }
  // The words are made after thin lines were erased, so that a line one pixel wide no longer joins
  // two regions into one.
  qfvideomskd_U1to_I32(mask, words.get());
  MattingRegion* regions = nullptr;
  const int32_t count =
      qfvideomskd_Connectivity_labeling2(memory, words.get(), 0, labels.get(), &regions);
  if (count < 0) return count;
  // With no region there is nothing to choose from, and the mask keeps only the effect of the line
  // filter.
  if (count == 0) return kOk;
  Buffer<uint8_t> flags = Buffer<uint8_t>::allocate(memory, count);
  if (!flags) {
    free_records(memory, regions);
    return kErrOutOfMemory;
  }
  const int32_t face_index = face_region(*labels.get(), regions, count, r);
  // All regions start as dropped and the face is then kept. The two rules that follow can only
  // rescue further regions, so any other mode leaves the face plus what the landmarks accept.
  std::memset(flags.data(), 1, count);
  flags[face_index] = 0;
  if (mode == 1 || mode == 2) {
    keep_by_position(regions, count, face_index, mode, face->roll, w, h, r, flags.data());
  }
  if ((landmark_type == 1 || landmark_type == 2) && face->points && face->point_count > 0) {
    keep_by_landmarks(regions, count, face_index, *face, w, h, flags.data());
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t number = word_at(*labels, x, y);
      // Region numbers start at 1 and flags at 0, hence the shift. Only pixels of exactly 255 are
      // cleared; other values in a dropped region stay.
      if (number >= 1 && number <= count && flags[number - 1] && byte_at(*mask, x, y) == 255) {
        byte_at(*mask, x, y) = 0;
      }
    }
  }
  free_records(memory, regions);
  // This comes last because the border pixels are known only after the dropped regions are gone.
  clean_border(*mask);
  return kOk;
}

// The image must hold 32-bit words, and with no reference each enclosed region is filled whole.
int32_t qfvideomskd_Region_Filling(MemHandle memory, PlainImage* image, int32_t value) {
  if (!image) return kSkinExtractNull;
  return fill_enclosed(memory, *image, value, nullptr);
}

}  // extern "C"
}  // namespace quarnel
