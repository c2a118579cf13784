// The two scan-line fills, which differ in what they keep of a span, and the hole filling built on
// the makeup engine's.
#include <algorithm>

#include "base/mask/fill.h"
#include "base/mask/pixel_rule.h"

namespace quarnel {
namespace {

// Spans of the skin engine's fill, three ints each in the caller's array: first and last column
// (inclusive) and the row to scan, stored negated when the fill goes up. Row 0 reads as going
// down, which only pushes spans back over filled rows.
class SpanStack {
 public:
  SpanStack(int32_t* ints, int32_t length) : ints_(ints), length_(length) {}

  bool empty() const { return top_ == 0; }

  void push(int first, int last, int row, int direction, int height) {
    const int next = row + direction;
    if (next < 0 || next >= height || top_ + 3 > length_) return;
    ints_[top_++] = first;
    ints_[top_++] = last;
    ints_[top_++] = direction > 0 ? next : -next;
  }

  void pop(int& first, int& last, int& row, int& direction) {
    const int signed_row = ints_[--top_];
    last = ints_[--top_];
    first = ints_[--top_];
    row = signed_row < 0 ? -signed_row : signed_row;
    direction = signed_row < 0 ? -1 : 1;
  }

 private:
  int32_t* ints_;
  int32_t length_;
  int32_t top_ = 0;
};

// A span of the makeup engine's fill: columns [first, end), how it was reached (+1 from below,
// going up; -1 from above; 0 the seed) and the part of it that lies over its parent.
struct Span {
  int16_t row;
  int16_t first;
  int16_t end;
  int16_t direction;
  int16_t covered_first;
  int16_t covered_end;
};

struct MakeupScan {
  ConstByteView source;
  ByteView destination;
  PixelMatch matches;
  MakeupValue value_of;
  Buffer<Span> spans;
  int span_count = 0;
  int32_t written = 0;
  Rect box;  // Right as the scan keeps it: see qfmMaskFillBySeed.
  int lowest_row;
  int least_column;

  bool qualifies(int x, int y) const {
    const uint8_t pixel = source.at(x, y);
    return matches(pixel) && value_of(pixel) != destination.at(x, y);
  }

  void write(int x, int y) {
    destination.at(x, y) = value_of(source.at(x, y));
    ++written;
  }

  // Fills the qualifying runs of `row` that start in [first, end), the first also leftwards.
  void scan(int row, int first, int end, const Span& parent, int direction) {
    int x = first;
    while (x < end) {
      if (!qualifies(x, row)) {
        ++x;
        continue;
      }
      int start = x;
      if (x == first) {
        while (start > 0 && qualifies(start - 1, row)) write(--start, row);
      }
      while (x < destination.width && qualifies(x, row)) write(x++, row);
      if (x > parent.end) box.right = std::max(box.right, x);
      least_column = std::min(least_column, start);
      box.top = std::min(box.top, row);
      lowest_row = std::max(lowest_row, row);
      if (span_count < spans.size() - 1) {
        spans[span_count++] = {static_cast<int16_t>(row),
                               static_cast<int16_t>(start),
                               static_cast<int16_t>(x),
                               static_cast<int16_t>(direction),
                               static_cast<int16_t>(std::max<int>(start, parent.first)),
                               static_cast<int16_t>(std::min<int>(x, parent.end))};
      }
    }
  }

  // The neighbouring row, leaving out the part over the parent when that is where it came from.
  void scan_beside(const Span& span, int row, bool skip_covered, int direction) {
    if (!skip_covered) return scan(row, span.first, span.end, span, direction);
    scan(row, span.first, span.covered_first, span, direction);
    scan(row, span.covered_end, span.end, span, direction);
  }
};

}  // namespace

int32_t PL31MaskFillBySeed_ScanLine_Spec(Mask* mask, int32_t x, int32_t y, int32_t from, int32_t to,
                                         int32_t* stack, int32_t stack_ints) {
  const Rect rect = mask->valid;
  const ByteView area = view_of(*mask).crop(rect);
  const auto old = static_cast<uint8_t>(from);
  const auto fresh = static_cast<uint8_t>(to);
  const Point seed{x - rect.left, y - rect.top};
  if (area.at(seed.x, seed.y) != old) return 0;

  int32_t count = 0;
  Rect box{seed.x, seed.y, seed.x, seed.y};
  // Fills from `x` in steps of `step` while pixels are `from`; gives the last column filled.
  const auto extend = [&](uint8_t* row, int row_index, int start, int step) {
    int last = start - step;
    for (int column = start; column >= 0 && column < area.width && row[column] == old;
         column += step) {
      row[column] = fresh;
      ++count;
      last = column;
    }
    if (last != start - step) {
      box = unite(box, {std::min(start, last), row_index, std::max(start, last), row_index});
    }
    return last;
  };

  uint8_t* seed_row = area.row(seed.y);
  const int first = extend(seed_row, seed.y, seed.x, -1);
  seed_row[seed.x] = old;
  --count;
  const int last = extend(seed_row, seed.y, seed.x, 1);
  SpanStack spans(stack, stack_ints);
  spans.push(first, last, seed.y, 1, area.height);
  spans.push(first, last, seed.y, -1, area.height);

  while (!spans.empty()) {
    int span_first, span_last, row_index, direction;
    spans.pop(span_first, span_last, row_index, direction);
    uint8_t* row = area.row(row_index);
    const auto push_extension = [&](int a, int b) {
      spans.push(std::min(a, b), std::max(a, b), row_index, direction, area.height);
      if (std::abs(b - a) >= 1) {
        spans.push(std::min(a, b), std::max(a, b), row_index, -direction, area.height);
      }
    };
    // An extension grows only from a pixel of the span's own columns, or it would reach
    // diagonally into another region.
    if (row[span_first] == old) {
      const int left = extend(row, row_index, span_first - 1, -1);
      if (left != span_first) push_extension(left, span_first - 1);
    }
    if (row[span_last] == old) {
      const int right = extend(row, row_index, span_last + 1, 1);
      if (right != span_last) push_extension(span_last + 1, right);
    }
    for (int column = span_first; column <= span_last; ++column) {
      if (row[column] != old) continue;
      const int run_end = std::min(extend(row, row_index, column, 1), span_last);
      spans.push(column, run_end, row_index, direction, area.height);
      column = run_end;
    }
  }
  mask->valid = {rect.left + box.left, rect.top + box.top,
                 std::min(rect.left + box.right + 1, mask->width),
                 std::min(rect.top + box.bottom + 1, mask->height)};
  return count;
}

int32_t fill_by_seed(MemHandle memory, const MakeupMask* source, const MakeupMask* destination,
                     Rect* box, int32_t x, int32_t y, PixelTest test, int32_t key,
                     MakeupPixelValue value_of, int32_t value, int32_t* written) {
  *written = 0;
  const PixelMatch matches{test, key};
  if (x < 0 || y < 0 || x >= source->width || y >= source->height) return kOk;
  const ConstByteView from = view_of(*source);
  if (!matches(from.at(x, y))) return kOk;
  MakeupScan fill{
      from, view_of(*destination), matches, {value_of, value}, {}, 0, 0, {x, y, x, y}, y, x};
  fill.destination.at(x, y) = fill.value_of(from.at(x, y));
  if (box) *box = {x, y, x, y};
  fill.spans = Buffer<Span>::allocate(memory, 2 * int64_t{source->height});
  if (!fill.spans) return kErrOutOfMemory;

  // The seed's own run comes first, or the pixels that only it reaches would be missed.
  int seed_end = x + 1;
  while (seed_end < source->width && fill.qualifies(seed_end, y)) fill.write(seed_end++, y);
  int seed_start = x;
  while (seed_start > 0 && fill.qualifies(seed_start - 1, y)) fill.write(--seed_start, y);
  fill.least_column = seed_start;
  if (seed_end > x + 1) fill.box.right = seed_end;
  fill.spans[fill.span_count++] = {static_cast<int16_t>(y),
                                   static_cast<int16_t>(seed_start),
                                   static_cast<int16_t>(seed_end),
                                   0,
                                   0,
                                   0};
  while (fill.span_count > 0) {
    const Span span = fill.spans[--fill.span_count];
    if (span.row >= 1) fill.scan_beside(span, span.row - 1, span.direction < 0, 1);
    if (span.row < source->height - 1) {
      fill.scan_beside(span, span.row + 1, span.direction > 0, -1);
    }
  }
  if (box) *box = {fill.least_column, fill.box.top, fill.box.right, fill.lowest_row};
  *written = fill.written;
  return kOk;
}

int32_t qfmMaskFillBySeed(MemHandle memory, const MakeupMask* source, const MakeupMask* destination,
                          Rect* box, int32_t x, int32_t y, PixelTest test, int32_t key,
                          MakeupPixelValue value_of, int32_t value) {
  int32_t written = 0;
  // A table that cannot be had answers 0, as a fill that reaches nothing does.
  (void)fill_by_seed(memory, source, destination, box, x, y, test, key, value_of, value, &written);
  return written;
}

int32_t qfmFillHollowInGray(MemHandle memory, uint8_t* data, int32_t pitch, int32_t width,
                            int32_t height, PixelTest test, int32_t key, int32_t value) {
  MakeupMask reached{};
  if (qfmMaskCreate(memory, &reached, width, height) != kOk) return kErrOutOfMemory;
  qfmMaskSet(&reached, 0);
  ScopeExit release([&] { qfmMaskRelease(memory, &reached); });
  const MakeupMask plane{data, pitch, width, height};
  int32_t result = kOk;
  const auto flood_from = [&](int x, int y) {
    if (result != kOk || data[ptrdiff_t{y} * pitch + x] != 0) return;
    int32_t written = 0;
    result =
        fill_by_seed(memory, &plane, &reached, nullptr, x, y, test, key, nullptr, 255, &written);
  };
  for (int x = 0; x < width; ++x) flood_from(x, 0), flood_from(x, height - 1);
  for (int y = 0; y < height; ++y) flood_from(0, y), flood_from(width - 1, y);
  // A flood cut short would leave the background to be taken for hollow.
  if (result != kOk) return result;

  const PixelMatch matches{test, key};
  const ByteView pixels = view_of(plane);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t& pixel = pixels.at(x, y);
      if (matches(pixel) && view_of(reached).at(x, y) == 0) pixel = static_cast<uint8_t>(value);
    }
  }
  return kOk;
}

}  // namespace quarnel
