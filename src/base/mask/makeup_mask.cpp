// The makeup engine's masks: plain masks without a valid rectangle, and area masks that cover one
// rectangle of an image.
#include <algorithm>

#include "base/mask/mask.h"
#include "base/memory/memory_names.h"

namespace quarnel {
namespace {

// One pass of a clipped running extreme: each sample of a line becomes the extreme of the
// samples at most `radius` away along it. Lines are rows or columns, their samples `stride` apart.
template <typename Pick>
void clipped_pass(const uint8_t* from, uint8_t* to, int length, int stride, int radius, Pick pick) {
  for (int at = 0; at < length; ++at) {
    const int first = std::max(at - radius, 0);
    const int last = std::min(at + radius, length - 1);
    uint8_t extreme = from[first * stride];
    for (int other = first + 1; other <= last; ++other) {
      extreme = pick(extreme, from[other * stride]);
    }
    to[at * stride] = extreme;
  }
}

// A square window clipped at the borders is a row window followed by a column window. A negative
// radius counts as 0, a window of the pixel alone.
template <typename Pick>
[[nodiscard]] int32_t clipped_morphology(MemHandle memory, const MakeupMask& source,
                                         const MakeupMask& destination, int radius, Pick pick) {
  radius = std::max(radius, 0);
  // Dropped on purpose: the morphologies take masks of one size on trust.
  (void)qfmMaskCpy(&source, &destination);
  const ByteView mask = view_of(destination);
  auto work = Buffer<uint8_t>::allocate(memory, int64_t{mask.pitch} * mask.height);
  if (!work) return kErrOutOfMemory;
  const ByteView rows{work.data(), mask.width, mask.height, mask.pitch};
  for (int y = 0; y < mask.height; ++y) {
    clipped_pass(mask.row(y), rows.row(y), mask.width, 1, radius, pick);
  }
  for (int x = 0; x < mask.width; ++x) {
    clipped_pass(rows.row(0) + x, mask.row(0) + x, mask.height, mask.pitch, radius, pick);
  }
  return kOk;
}

// Lowers the sample at `at` to kept + ramp (not below 0) where that is lower than it is now.
struct Feather {
  const uint8_t* kept;
  uint8_t* data;
  int stride;

  void lower(int at, int ramp) const {
    const int lowered = std::max(kept[at * stride] + ramp, 0);
    if (lowered < data[at * stride]) data[at * stride] = static_cast<uint8_t>(lowered);
  }
};

// At a run's first sample the `length` samples from there (up to the line's end, whatever they
// hold) fall towards it; the row pass then goes on past them, so a run shorter than that keeps
// its far end. Where a run ends at a zero sample the samples before it fall towards the end, by
// `tail` less in the column pass. A length below 1 lowers nothing.
void feather_line(const Feather& line, int count, int scan_end, int step, int length, int tail,
                  bool skip_ramp) {
  const auto zero = [&](int at) { return line.kept[at * line.stride] == 0; };
  for (int at = 0; at < scan_end; ++at) {
    if (!zero(at) && (at == 0 || zero(at - 1))) {
      const int ramp = std::min(length, count - at);
      for (int done = 0; done < ramp; ++done) line.lower(at + done, -step * (length - done));
      if (skip_ramp && ramp > 1) at += ramp - 1;
    } else if (zero(at) && at > 0 && !zero(at - 1)) {
      for (int back = 1; back <= length && at - back >= 0; ++back) {
        line.lower(at - back, -step * (length - back + 1 - tail));
      }
    }
  }
}

}  // namespace

int32_t qfmMaskCreate(MemHandle memory, MakeupMask* mask, int32_t width, int32_t height) {
  return allocate_mask(memory, *mask, width, height);
}

void qfmMaskRelease(MemHandle memory, MakeupMask* mask) {
  if (mask && mask->data) MMemFree(memory, std::exchange(mask->data, nullptr));
}

void qfmMaskSet(const MakeupMask* mask, int32_t value) {
  fill_plane(view_of(*mask), static_cast<uint8_t>(value));
}

int32_t qfmMaskCpy(const MakeupMask* source, const MakeupMask* destination) {
  if (source->width != destination->width || source->height != destination->height) {
    return kErrUnknown;
  }
  copy_plane<uint8_t>(view_of(*source), view_of(*destination));
  return kOk;
}

void qfmMask2Img(const MakeupMask* mask, Offscreen* image) {
  image->format = kInteriorGray;
  image->width = mask->width;
  image->height = mask->height;
  image->ppu8Plane[0] = mask->data;
  image->pi32Pitch[0] = mask->pitch;
}

void qfmImg2Mask(const Offscreen* image, MakeupMask* mask) {
  *mask = image->format == kInteriorGray
              ? MakeupMask{image->ppu8Plane[0], image->pi32Pitch[0], image->width, image->height}
              : MakeupMask{};
}

Rect* qfmMaskValid(Rect* out, const MakeupMask* mask, int32_t value) {
  *out = box_of_pixels_unlike(view_of(*mask), static_cast<uint8_t>(value), NoneDiffer::kAsScanned);
  return out;
}

int32_t qfmMaskErode(MemHandle memory, const MakeupMask* source, const MakeupMask* destination,
                     int32_t radius) {
  return clipped_morphology(memory, *source, *destination, radius, min_u8);
}

int32_t qfmMaskDilate(MemHandle memory, const MakeupMask* source, const MakeupMask* destination,
                      int32_t radius) {
  return clipped_morphology(memory, *source, *destination, radius, max_u8);
}

int32_t qfmSmoothEdge_U8(MemHandle memory, uint8_t* data, int32_t pitch, int32_t width,
                         int32_t height, int32_t step, int32_t length) {
  auto kept = Buffer<uint8_t>::allocate(memory, int64_t{pitch} * height);
  if (!kept) return kErrOutOfMemory;
  std::copy_n(data, kept.size(), kept.data());
  for (int y = 0; y < height; ++y) {
    const ptrdiff_t start = ptrdiff_t{y} * pitch;
    feather_line({kept.data() + start, data + start, 1}, width, width - 1, step, length, 0, true);
  }
  for (int x = 0; x < width; ++x) {
    feather_line({kept.data() + x, data + x, pitch}, height, height, step, length, 1, false);
  }
  return kOk;
}

int32_t qfmAreaMaskCreate(MemHandle memory, AreaMask* mask, const Rect* area) {
  mask->pitch = qnvJMemLength(area->width());
  mask->data =
      area->width() < 0 || area->height() < 0
          ? nullptr
          : Buffer<uint8_t>::allocate(memory, int64_t{mask->pitch} * area->height()).release();
  if (!mask->data) return kErrOutOfMemory;
  mask->rect = *area;
  return kOk;
}

void qfmAreaMaskRelease(MemHandle memory, AreaMask* mask) {
  if (mask->data) MMemFree(memory, mask->data);
  *mask = {};
}

void qfmAreaMaskSet(const AreaMask* mask, int32_t value) {
  std::fill_n(mask->data, ptrdiff_t{mask->pitch} * mask->rect.height(),
              static_cast<uint8_t>(value));
}

MakeupMask* qfmAreaMask2Mask(MakeupMask* out, const AreaMask* mask) {
  *out = {mask->data, mask->pitch, mask->rect.width(), mask->rect.height()};
  return out;
}

AreaMask* qfmAreaMaskTrim(AreaMask* out, const AreaMask* mask, const Rect* rect) {
  const Rect part = intersect(mask->rect, *rect);
  uint8_t* const data = mask->data + ptrdiff_t{part.top - mask->rect.top} * mask->pitch +
                        (part.left - mask->rect.left);
  *out = {data, mask->pitch, part};
  return out;
}

void qfmAreaMaskCpy(const AreaMask* source, const AreaMask* destination) {
  const Rect part = intersect(source->rect, destination->rect);
  if (part.empty()) return;
  AreaMask from{}, to{};
  qfmAreaMaskTrim(&from, source, &part);
  qfmAreaMaskTrim(&to, destination, &part);
  copy_plane<uint8_t>(view_of(from), view_of(to));
}

Rect* qfmAreaMaskValid(Rect* out, const AreaMask* mask, PixelTest test, int32_t key) {
  const ConstByteView plane = view_of(*mask);
  int min_x = plane.width, min_y = plane.height, max_x = 0, max_y = 0;
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      const int pixel = plane.at(x, y);
      if (test ? test(pixel, key) == 0 : pixel != key) continue;
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
  }
  const Point corner = top_left(mask->rect);
  *out = {corner.x + std::min(min_x, max_x), corner.y + std::min(min_y, max_y),
          corner.x + max_x + 1, corner.y + max_y + 1};
  return out;
}

AreaMask* qfmAreaMaskOffset(AreaMask* out, const AreaMask* mask, int32_t dx, int32_t dy) {
  *out = *mask;
  out->rect.left += dx;
  out->rect.top += dy;
  return out;
}

}  // namespace quarnel
