// Blob filters of deblemish: 4-connected groups of one label kept or erased by size, shape and
// overlap with a mask.
#include <algorithm>
#include <cstdlib>

#include "base/buffer.h"
#include "base/mask/stack_fill.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

// Q16 squareness of a box by k = 20 min(W, H) / max(W, H): about sin(k pi / 40).
constexpr int32_t kShape[21] = {0,     4171,  8321,  12430, 16480, 20452, 24332,
                                28107, 31767, 35302, 38708, 41980, 45117, 48119,
                                50987, 53723, 56331, 58815, 61179, 63429, 65503};

// Spot filters are stricter in the middle of the face, on the side of the mouth.
Rect core_rect(int32_t width, int32_t height, int32_t orientation) {
  // Each helper fills the rectangle it is given and returns that same pointer, so the dereference
  // copies `core` out before the local goes away. An orientation other than the three listed falls
  // back to the lower rectangle.
  Rect core;
  switch (orientation) {
    case kOrient90:
      return *PL31BlobCoreRect_Right(&core, width, height);
    case kOrient270:
      return *PL31BlobCoreRect_Left(&core, width, height);
    case kOrient180:
      return *PL31BlobCoreRect_Upper(&core, width, height);
    default:
      return *PL31BlobCoreRect_Lower(&core, width, height);
  }
}

// Strict on all four sides: the lower rectangle of a 100 x 100 map is 25, 50, 75, 75, so x from 26
// to 74 and y from 51 to 74 are inside.
bool in_core(const Rect& core, int32_t x, int32_t y) {
  return core.left < x && x < core.right && core.top < y && y < core.bottom;
}

struct Blob {
  int32_t count;
  int32_t box_width;
  int32_t box_height;
};

// Starts at (x, y) in map coordinates. Afterwards the first `count` entries of `stack` hold the
// group as offsets from that pixel, until the next extraction overwrites them. Box sides are
// inclusive, so even a single pixel gives 1 x 1 and the divisions by side or area stay defined.
Blob extract(uint8_t* map, int32_t pitch, int32_t width, int32_t height, BlobPoint* stack,
             int32_t capacity, int32_t key, int32_t mark, int32_t x, int32_t y) {
  int32_t count = 0;
  BlobBox box{};
  PL31ExtractBlob_4Con(map + static_cast<ptrdiff_t>(y) * pitch + x, pitch, width, height, stack,
                       capacity, &count, key, mark, &box, {x, y});
  return {count, std::abs(box.max_x - box.min_x) + 1, std::abs(box.max_y - box.min_y) + 1};
}

// (x, y) must be the start pixel of the extraction that filled `stack`, since the entries are
// offsets from it.
void paint(uint8_t* map, int32_t pitch, const BlobPoint* stack, int32_t count, int32_t x, int32_t y,
           uint8_t value) {
  for (int32_t i = 0; i < count; ++i) {
    map[static_cast<ptrdiff_t>(y + stack[i].y) * pitch + x + stack[i].x] = value;
  }
}

int32_t squareness(const Blob& blob) {
  // Integer division rounds down: a 3 x 7 box gives k = 60 / 7 = 8 and returns 31767. A square
  // gives k = 20, the last entry.
  const int32_t k =
      20 * std::min(blob.box_width, blob.box_height) / std::max(blob.box_width, blob.box_height);
  return kShape[std::min(k, 20)];
}

// Extraction turns a group from `key` into `mark`, so the scan does not start on those pixels
// again. A kept group stays at `mark` and a rejected one becomes kSkinLabel. `keep` receives the
// first pixel met in row order, on the group's top row, so a test against the core rectangle
// judges that pixel and not the centre. Painting has to follow at once, while `stack` still
// describes this group.
template <typename Decide>
void scan_blobs(uint8_t* map, int32_t pitch, int32_t width, int32_t height, BlobPoint* stack,
                int32_t capacity, int32_t key, int32_t mark, Decide&& keep) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (map[static_cast<ptrdiff_t>(y) * pitch + x] != key) continue;
      const Blob blob = extract(map, pitch, width, height, stack, capacity, key, mark, x, y);
      if (!keep(blob, x, y)) paint(map, pitch, stack, blob.count, x, y, kSkinLabel);
    }
  }
}

}  // namespace

extern "C" {

Rect* PL31BlobCoreRect_Lower(Rect* out, int32_t width, int32_t height) {
  *out = {width / 4, height / 2, 3 * width / 4, 3 * height / 4};
  return out;
}

Rect* PL31BlobCoreRect_Right(Rect* out, int32_t width, int32_t height) {
  *out = {width / 2, height / 4, 3 * width / 4, 3 * height / 4};
  return out;
}

Rect* PL31BlobCoreRect_Left(Rect* out, int32_t width, int32_t height) {
  *out = {width / 4, height / 4, width / 2, 3 * height / 4};
  return out;
}

Rect* PL31BlobCoreRect_Upper(Rect* out, int32_t width, int32_t height) {
  *out = {width / 4, height / 4, 3 * width / 4, height / 2};
  return out;
}

// Breadth-first fill that uses `stack` as a queue: `taken` is the head, `tail` the end. Entries
// are not removed, so the queue ends up as the list of the group's pixels. `start` must point at
// the pixel `position` names; points and box are relative to it, while the range checks use
// absolute coordinates. `key` must differ from `mark` and from 254, or handled pixels would match
// again. `count` and `box` may be null.
int32_t PL31ExtractBlob_4Con(uint8_t* start, int32_t pitch, int32_t width, int32_t height,
                             BlobPoint* stack, int32_t capacity, int32_t* count, int32_t key,
                             int32_t mark, BlobBox* box, BlobPoint position) {
  BlobBox bounds{};
  int32_t taken = 0;
  int32_t tail = 0;
  // The start pixel is queued without comparing it to `key`; callers test that first. With no
  // capacity nothing is taken and the count is 0.
  if (capacity > 0) stack[tail++] = {0, 0};
  auto pixel = [&](int32_t dx, int32_t dy) -> uint8_t& {
    return start[static_cast<ptrdiff_t>(dy) * pitch + dx];
  };
  while (taken < tail) {
    const BlobPoint p = stack[taken++];
    pixel(p.x, p.y) = static_cast<uint8_t>(mark);
    const int32_t ax = position.x + p.x;
    const int32_t ay = position.y + p.y;
    // A pixel can add four entries, so growth stops while there is still room for them: with
    // capacity 16 the last expansion happens at tail 11 and leaves at most 15. Pixels already
    // queued are still marked and counted, but no longer widen the box. Whatever part of the group
    // was not reached keeps `key`, and a scanning caller meets it later as a separate group.
    if (ax < 0 || ay < 0 || ax >= width || ay >= height || tail + 4 >= capacity) continue;
    bounds = {std::min(bounds.min_x, p.x), std::min(bounds.min_y, p.y), std::max(bounds.max_x, p.x),
              std::max(bounds.max_y, p.y)};
    const int32_t nx[4] = {0, -1, 1, 0};
    const int32_t ny[4] = {-1, 0, 0, 1};
    for (int k = 0; k < 4; ++k) {
      const int32_t qx = ax + nx[k];
      const int32_t qy = ay + ny[k];
      if (qx < 0 || qy < 0 || qx >= width || qy >= height) continue;
      uint8_t& value = pixel(p.x + nx[k], p.y + ny[k]);
      if (value != key) continue;
      // Tagged when queued, not when taken, so a pixel with several neighbours in the group enters
      // the queue once.
      value = 254;
      stack[tail++] = {p.x + nx[k], p.y + ny[k]};
    }
  }
  if (count != nullptr) *count = taken;
  if (box != nullptr) *box = bounds;
  return kOk;
}

// Keeps small, compact spots: 3 pixels up to the limit, at most 9 x 9, and a score of at least
// `shape`. Inside the core the upper limit is halved.
int32_t PL31FilterBlob(uint8_t* map, int32_t pitch, int32_t width, int32_t height, BlobPoint* stack,
                       int32_t capacity, int32_t key, int32_t mark, int32_t size_limit,
                       int32_t shape, int32_t orientation) {
  const Rect core = core_rect(width, height, orientation);
  scan_blobs(map, pitch, width, height, stack, capacity, key, mark,
             [&](const Blob& blob, int32_t x, int32_t y) {
               const int32_t limit = in_core(core, x, y) ? size_limit / 2 : size_limit;
               if (blob.count <= 2 || blob.count > limit) return false;
               if (blob.box_width > 9 || blob.box_height > 9) return false;
               // Squareness and fill ratio weigh 50 each in Q16, so the score runs to about 100.
               // Twelve pixels in a 4 x 4 box give about 49.97 + 37.5 = 87.47, which passes for
               // `shape` up to 87.
               const int64_t score =
                   50 * int64_t{squareness(blob)} +
                   (int64_t{blob.count} << 16) * 50 / (blob.box_width * blob.box_height);
               return (int64_t{shape} << 16) <= score;
             });
  return kOk;
}

// Works the other way round from PL31FilterBlob: groups that reach the limit and are large or
// irregular stay, while small or compact ones are erased. The groups are still 4-connected, as
// they come from the same extraction.
int32_t PL31FilterBlob8Con(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                           BlobPoint* stack, int32_t capacity, int32_t key, int32_t mark,
                           int32_t size_limit, int32_t shape, int32_t orientation) {
  const Rect core = core_rect(width, height, orientation);
  scan_blobs(
      map, pitch, width, height, stack, capacity, key, mark,
      [&](const Blob& blob, int32_t x, int32_t y) {
        const bool inner = in_core(core, x, y);
        const int32_t limit = inner ? size_limit / 2 : size_limit;
        // The core raises the threshold by about a tenth, 282 / 256, and halves the minimum size,
        // so more groups are kept there. A filled 10 x 2 bar scores about 70.06: with `shape` 70
        // it is erased outside, but kept inside, where the threshold is 77, if it reaches the size
        // limit.
        const int64_t threshold = inner ? int64_t{(282 * shape) >> 8} << 16 : int64_t{shape} << 16;
        if (blob.count < limit) return false;
        // A box above 14 on either side is kept without looking at its shape.
        if (blob.box_width > 14 || blob.box_height > 14) return true;
        const int64_t score = 40 * int64_t{squareness(blob)} +
                              int64_t{blob.count} * 60 * 65536 / (blob.box_width * blob.box_height);
        return threshold >= score;
      });
  return kOk;
}

// Erases groups that overlap the mask by more than `percent`. Only the region at (x0, y0) is
// scanned and groups are cut at its border, so it must lie within the map. `mask` is indexed from
// the region's corner, not the map's.
int32_t PL31FilterConnect2Mask(uint8_t* map, int32_t pitch, int32_t, int32_t, const uint8_t* mask,
                               int32_t mask_pitch, int32_t region_width, int32_t region_height,
                               int32_t x0, int32_t y0, BlobPoint* stack, int32_t capacity,
                               int32_t mask_key, int32_t key, int32_t mark, int32_t percent) {
  uint8_t* region = map + static_cast<ptrdiff_t>(y0) * pitch + x0;
  for (int32_t y = 0; y < region_height; ++y) {
    for (int32_t x = 0; x < region_width; ++x) {
      if (region[static_cast<ptrdiff_t>(y) * pitch + x] != key) continue;
      int32_t count = 0;
      PL31ExtractBlob_4Con(region + static_cast<ptrdiff_t>(y) * pitch + x, pitch, region_width,
                           region_height, stack, capacity, &count, key, mark, nullptr, {x, y});
      int32_t on_key = 0;
      for (int32_t i = 0; i < count; ++i) {
        on_key +=
            mask[static_cast<ptrdiff_t>(y + stack[i].y) * mask_pitch + x + stack[i].x] == mask_key;
      }
      // Cross-multiplied to avoid a division, which also covers a count of 0. The comparison is
      // strict: at 50 percent, 2 of 4 pixels on the mask keep the group and 3 erase it.
      if (100 * int64_t{on_key} > int64_t{percent} * count)
        paint(region, pitch, stack, count, x, y, kSkinLabel);
    }
  }
  return kOk;
}

int32_t PL31FilterBlob4Con(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                           BlobPoint* stack, int32_t capacity, int32_t minimum, int32_t key,
                           int32_t mark) {
  scan_blobs(map, pitch, width, height, stack, capacity, key, mark,
             [&](const Blob& blob, int32_t, int32_t) { return blob.count >= minimum; });
  return kOk;
}

// Erases groups whose mean brightness in `image` is close to that of the skin around them. Returns
// the number of positions listed, not a status code.
int32_t PL31FilterSimilar(const uint8_t* image, int32_t image_pitch, uint8_t* map, int32_t pitch,
                          int32_t width, int32_t height, BlobPoint* stack, int32_t capacity,
                          int32_t key, int32_t mark, BlobPoint* positions, int32_t limit) {
  int32_t listed = 0;
  // The list has to be built before the extraction below replaces `key` with `mark`. It therefore
  // also contains pixels of groups erased afterwards. It stops at `limit`, and a null `positions`
  // skips it and returns 0.
  for (int32_t y = 0; y < height && positions != nullptr; ++y) {
    for (int32_t x = 0; x < width && listed < limit; ++x) {
      const uint8_t value = map[static_cast<ptrdiff_t>(y) * pitch + x];
      if (value == key || value == 64) positions[listed++] = {x, y};
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (map[static_cast<ptrdiff_t>(y) * pitch + x] != key) continue;
      int32_t count = 0;
      BlobBox box{};
      PL31ExtractBlob_4Con(map + static_cast<ptrdiff_t>(y) * pitch + x, pitch, width, height, stack,
                           capacity, &count, key, mark, &box, {x, y});
      int64_t inside = 0;
      for (int32_t i = 0; i < count; ++i) {
        inside += image[static_cast<ptrdiff_t>(y + stack[i].y) * image_pitch + x + stack[i].x];
      }
      const int64_t blob_mean = count > 0 ? inside / count : 0;
      int64_t around = 0;
      int64_t around_count = 0;
      // The surroundings are the group's box grown by 2 pixels and clipped to the image. Only
      // kSkinLabel pixels count, which leaves out the group itself while it holds `mark`, but
      // takes in groups erased earlier in the scan.
      for (int32_t yy = std::max(y + box.min_y - 2, 0);
           yy <= std::min(y + box.max_y + 2, height - 1); ++yy) {
        for (int32_t xx = std::max(x + box.min_x - 2, 0);
             xx <= std::min(x + box.max_x + 2, width - 1); ++xx) {
          if (map[static_cast<ptrdiff_t>(yy) * pitch + xx] != kSkinLabel) continue;
          around += image[static_cast<ptrdiff_t>(yy) * image_pitch + xx];
          ++around_count;
        }
      }
      const int64_t surround = around_count > 0 ? around / around_count : 0;
      // Both means are rounded down; 120 against 125 is erased, 120 against 126 is kept. With no
      // skin pixel nearby the surrounding mean is 0, so only a very dark group is erased.
      if (std::abs(blob_mean - surround) <= 5) paint(map, pitch, stack, count, x, y, kSkinLabel);
    }
  }
  return listed;
}

// Sets to 127 each group of `key` that touches a `second_key` pixel of the other map; groups
// without such a pixel keep `key`. `second` is indexed from the region's corner.
int32_t PL31FilterEdge(uint8_t* map, int32_t pitch, int32_t, int32_t, const uint8_t* second,
                       int32_t second_pitch, int32_t region_width, int32_t region_height,
                       int32_t x0, int32_t y0, BlobPoint* stack, int32_t capacity,
                       int32_t second_key, int32_t key) {
  uint8_t* region = map + static_cast<ptrdiff_t>(y0) * pitch + x0;
  auto at = [&](int32_t x, int32_t y) -> uint8_t& {
    return region[static_cast<ptrdiff_t>(y) * pitch + x];
  };
  auto matches = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < region_width && y < region_height && at(x, y) == key;
  };
  // The caller's buffer is only working space here. `capacity` counts elements, so the cast relies
  // on both point types having the same size.
  auto* points = reinterpret_cast<StackPoint<int32_t>*>(stack);
  for (int32_t y = 0; y < region_height; ++y) {
    for (int32_t x = 0; x < region_width; ++x) {
      if (at(x, y) != key || second[static_cast<ptrdiff_t>(y) * second_pitch + x] != second_key)
        continue;
      stack_fill(
          points, capacity, x, y,
          [&](int32_t px, int32_t py) {
            // Tests again before writing, so a pixel reached twice is accepted once.
            if (!matches(px, py)) return false;
            at(px, py) = 127;
            return true;
          },
          matches);
    }
  }
  return kOk;
}

// Turns the group of `key` around `start` into kSkinLabel. A start outside the map or on another
// label changes nothing, and a failed allocation returns before the map is touched.
int32_t PL31DeleteBlob4Con(MemHandle memory, uint8_t* map, int32_t pitch, int32_t width,
                           int32_t height, int32_t key, BlobPoint start) {
  constexpr int32_t kCapacity = 1024;
  auto stack = Buffer<StackPoint<int32_t>>::allocate(memory, kCapacity);
  if (!stack) return kErrOutOfMemory;
  auto matches = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < width && y < height &&
           map[static_cast<ptrdiff_t>(y) * pitch + x] == key;
  };
  // With this key, writing kSkinLabel would leave the pixel matching, so the fill would have
  // nothing to tell visited pixels by.
  if (key == kSkinLabel) return kOk;
  stack_fill(
      stack.data(), kCapacity, start.x, start.y,
      [&](int32_t x, int32_t y) {
        if (!matches(x, y)) return false;
        map[static_cast<ptrdiff_t>(y) * pitch + x] = kSkinLabel;
        return true;
      },
      matches);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
