// How the engine fuzzers read their input: a header of kHeaderBytes that the fuzzer reads as it
// pleases (zero past the end of the input), then pixels. The seeds hold a small portrait with its
// landmarks, so that the header's faces find a face under them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/photo.h"
#include "common/portraits.h"

namespace quarnel::fuzz {

// A header of 32 bytes of settings and 32 face slots of 8, at fixed offsets, so that an all-zero
// header means: the seed's size, NV21, still mode, one face where the seed's face is, its 95
// landmarks, every level 100.
inline constexpr size_t kSettingsBytes = 32;
inline constexpr size_t kFaceSlotBytes = 8;
inline constexpr size_t kHeaderBytes = kSettingsBytes + 32 * kFaceSlotBytes;
inline constexpr int kSeedSide = 48;
// The longest side that a header chooses. Small photos keep the fuzzers fast.
inline constexpr int32_t kLongestSide = 128;

// The sample portrait close up: the centre side x side of the framed portrait whose face is 8/9 of
// that side wide. Every effect still finds and changes the face on a photo of 48 pixels.
inline Portrait close_portrait(int width, int height) {
  const int frame = std::max(width, height) * 8 / 3;
  const Portrait framed = framed_portrait(frame, frame);
  const int left = (frame - width) / 2, top = (frame - height) / 2;
  const Mapping crop{1, 0, -static_cast<double>(left), 0, 1, -static_cast<double>(top)};
  Portrait close{Photo(width, height), framed.face.mapped(crop)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) close.photo.at(x, y) = framed.photo.at(x + left, y + top);
  }
  return close;
}

class Header {
 public:
  Header(const uint8_t* data, size_t size) {
    std::memcpy(bytes_.data(), data, std::min(size, kHeaderBytes));
  }
  uint8_t byte(size_t offset) const { return bytes_[offset]; }
  int32_t signed_byte(size_t offset) const { return static_cast<int8_t>(bytes_[offset]); }
  uint32_t word(size_t offset) const { return bytes_[offset] | bytes_[offset + 1] << 8; }
  // A side: the seed's for 0, else 1..most.
  int32_t side(size_t offset, int32_t most) const {
    const uint32_t value = word(offset);
    return value == 0 ? kSeedSide : 1 + static_cast<int32_t>(value % static_cast<uint32_t>(most));
  }
  // A level: 100 for 0, else -28..227.
  int32_t level(size_t offset) const { return byte(offset) == 0 ? 100 : byte(offset) - 28; }
  template <typename T, size_t n>
  const T& pick(size_t offset, const T (&choices)[n]) const {
    return choices[byte(offset) % n];
  }
  const uint8_t* face_slot(int face) const {
    return &bytes_[kSettingsBytes + face * kFaceSlotBytes];
  }

 private:
  std::array<uint8_t, kHeaderBytes> bytes_{};
};

inline std::span<const uint8_t> pixels_of(const uint8_t* data, size_t size) {
  return size > kHeaderBytes ? std::span(data + kHeaderBytes, size - kHeaderBytes)
                             : std::span<const uint8_t>();
}

// A width x height photo from ARGB words, repeated; mid grey without any.
inline Photo photo_from(std::span<const uint8_t> bytes, int width, int height) {
  Photo photo(width, height, 0xFF808080u);
  const size_t words = bytes.size() / 4;
  if (words == 0) return photo;
  for (size_t i = 0; i < photo.argb.size(); ++i) {
    std::memcpy(&photo.argb[i], bytes.data() + (i % words) * 4, 4);
  }
  return photo;
}

// The seed portrait's face.
inline const FaceLabel& seed_face() {
  static const FaceLabel face = close_portrait(kSeedSide, kSeedSide).face;
  return face;
}

// The seed face's 95 landmarks moved onto `box` and shaken by up to `jitter` pixels.
inline std::array<Point, kLandmarkCount> landmarks_in(const Rect& box, int jitter, uint32_t seed) {
  const Rect from = seed_face().box();
  std::array<Point, kLandmarkCount> points = seed_face().points();
  const int64_t from_width = std::max(1, from.right - from.left);
  const int64_t from_height = std::max(1, from.bottom - from.top);
  for (Point& point : points) {
    seed = seed * 1664525u + 1013904223u;
    const int shake_x = jitter ? static_cast<int>(seed >> 8) % (2 * jitter + 1) - jitter : 0;
    const int shake_y = jitter ? static_cast<int>(seed >> 20) % (2 * jitter + 1) - jitter : 0;
    point = {box.left +
                 static_cast<int32_t>((point.x - from.left) * int64_t{box.right - box.left} /
                                      from_width) +
                 shake_x,
             box.top +
                 static_cast<int32_t>((point.y - from.top) * int64_t{box.bottom - box.top} /
                                      from_height) +
                 shake_y};
  }
  return points;
}

// A face from its slot: {kind, dx, dy, grow, width / 8, width % 8, roll, jitter}. Kinds below
// 160 move and scale the seed's face a little, others give any rectangle.
struct FaceSlot {
  Rect rect;
  int32_t roll;
  int jitter;
  uint32_t seed;
};

inline FaceSlot face_slot(const Header& header, int face) {
  const uint8_t* slot = header.face_slot(face);
  const auto signed_at = [&](int i) { return static_cast<int32_t>(static_cast<int8_t>(slot[i])); };
  const Rect seed = seed_face().box();
  Rect rect;
  if (slot[0] < 160) {
    const int32_t dx = signed_at(1), dy = signed_at(2), grow = signed_at(3) / 4;
    rect = {seed.left + dx - grow, seed.top + dy - grow, seed.right + dx + grow,
            seed.bottom + dy + grow};
  } else {
    const int32_t left = signed_at(1) * 8, top = signed_at(2) * 8;
    // Within about a thousand pixels, as the other sides: a face's work grows with its size, and
    // faces tens of thousands of pixels wide took minutes an input without reaching anything new.
    const int32_t width = signed_at(4) * 8 + (slot[5] & 7);
    rect = {left, top, left + width, top + signed_at(3) * 8};
  }
  // Rolls in steps of 30 degrees, and now and then one that is not.
  const int32_t roll = slot[6] < 240 ? (slot[6] % 12) * 30 : signed_at(6) * 7;
  return {rect, roll, slot[7] % 16, static_cast<uint32_t>(face * 7919 + slot[7])};
}

}  // namespace quarnel::fuzz
