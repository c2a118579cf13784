/*
 * Thresholds, tunes, scales, adds and subtracts 8-bit planes, one row at a time. The plane calls
 * take pointers with byte pitches, and those that receive format codes test them before they write
 * a pixel. for_each_row() then steps down the rows, row_of() turns a row number into a pointer,
 * and a row function does the sample arithmetic. Add, subtract and the signed multiply go through
 * exported kernels that check no format, so whoever calls those directly must have the types
 * right. No state is kept between calls.
 */
#include "base/arithmetic/arithmetic.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/image/formats.h"
#include "base/vectorise.h"
#include "quarnel/types.h"

namespace quarnel {
namespace {

// Whole block codes, of which element_kind() keeps bits 4-11: 16 >> 4 is 0x01 and 272 >> 4 is
// 0x11.
constexpr uint32_t kU8 = 16;
constexpr uint32_t kI8 = 272;

// Bits 4-11 of a block code: 0x01 for unsigned, 0x11 for signed bytes.
constexpr uint32_t element_kind(uint32_t code) { return code >> 4 & 0xFF; }
constexpr uint32_t kUnsignedKind = 0x01;
constexpr uint32_t kSignedKind = 0x11;

// Runs `row(y)` for each row under the instruction set that the processor offers best.
template <typename Row>
void for_each_row(int32_t height, const Row& row) {
  vectorised([&] {
    for (int32_t y = 0; y < height; ++y) row(y);
  });
}

// The pitch counts bytes whatever T is, so the step is made on a byte pointer, const when T is.
// Widening y first keeps the product from overflowing 32 bits where ptrdiff_t has 64: row 50000 at
// a pitch of 50000 lies 2500000000 bytes in.
template <typename T>
T* row_of(T* plane, int32_t pitch, int32_t y) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(plane) + ptrdiff_t{y} * pitch);
}

// What a sample above the threshold and one at or below it become: a constant, or the sample.
struct ThresholdRule {
  // When a keep flag is set, the constant that follows it has no effect.
  bool keep_above;
  uint8_t above;
  bool keep_below;
  uint8_t below;
};

// Turns the mode into data once per call, so the row loop holds no switch. Mode 4 gives {false,
// 255, true, 0}: a sample above the threshold becomes 255 and any other stays.
constexpr ThresholdRule rule_of(int32_t mode) {
  switch (mode) {
    case 1:
      return {false, 0, false, 255};
    case 2:
      return {true, 0, false, 0};
    case 3:
      return {false, 0, true, 0};
    case 4:
      return {false, 255, true, 0};
    case 5:
      return {true, 0, false, 255};
    default:
      return {false, 255, false, 0};
  }
}

// Row functions take their sizes by value, so that no store of a byte can change them and each
// loop vectorises. Rows may be worked in place: every result depends on its own column alone.
void threshold_row(const uint8_t* from, uint8_t* to, int32_t width, int32_t threshold,
                   ThresholdRule rule) {
  // Every sample lies above -1 and none above 255, so the comparison fits 16 bits.
  const auto limit = static_cast<int16_t>(std::clamp(threshold, -1, 255));
  // A threshold of 300 gives a limit of 255 and every sample takes `below`; -5 gives -1 and every
  // sample takes `above`.
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t sample = from[x];
    const uint8_t above = rule.keep_above ? sample : rule.above;
    const uint8_t below = rule.keep_below ? sample : rule.below;
    to[x] = static_cast<int16_t>(sample) > limit ? above : below;
  }
}

// gain * (offset + s) >> 8, saturated to the sample type.
template <typename Sample>
void tune_row(const Sample* from, Sample* to, int32_t width, int32_t offset, int32_t gain) {
  // NOLINTNEXTLINE(bugprone-signed-char-misuse): the samples are signed when Sample is.
  constexpr int64_t kLow = std::numeric_limits<Sample>::min();
  constexpr int64_t kHigh = std::numeric_limits<Sample>::max();
  for (int32_t x = 0; x < width; ++x) {
    const int64_t g = int64_t{gain} * (int64_t{offset} + from[x]);
    // The bounds are tested before the shift: for unsigned samples 65535 still shifts to 255, and
    // 65536 saturates. With offset 10 and gain 512, a sample of 100 gives 56320 >> 8 = 220, and
    // 150 gives 81920, hence 255. The shift rounds down, so a signed product of -1 gives -1.
    to[x] = static_cast<Sample>(g < kLow * 256 ? kLow : g > kHigh * 256 + 255 ? kHigh : g >> 8);
  }
}

// clamp((gain * s + 128) >> 8) to the sample type.
template <typename Sample>
void multiply_row(const Sample* from, Sample* to, int32_t width, int32_t gain) {
  // NOLINTNEXTLINE(bugprone-signed-char-misuse): the samples are signed when Sample is.
  constexpr int64_t kLow = std::numeric_limits<Sample>::min();
  constexpr int64_t kHigh = std::numeric_limits<Sample>::max();
  for (int32_t x = 0; x < width; ++x) {
    // Adding 128 rounds to the nearest, halves upwards: at gain 384 a sample of 5 gives 2048 >> 8
    // = 8, and -5 gives -1792 >> 8 = -7.
    to[x] =
        static_cast<Sample>(std::clamp<int64_t>((int64_t{gain} * from[x] + 128) >> 8, kLow, kHigh));
  }
}

// The sums and differences fit 16-bit lanes.
void add_row(const uint8_t* a, const int8_t* b, uint8_t* to, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    to[x] = static_cast<uint8_t>(std::clamp<int16_t>(static_cast<int16_t>(a[x] + b[x]), 0, 255));
  }
}

void subtract_row(const uint8_t* a, const uint8_t* b, int8_t* to, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    // The difference runs from -255 to 255, beyond a signed byte: 200 - 50 is stored as 127, and
    // add_row() then makes 177 of 50, not 200. Differences within -128..127 come back exactly.
    to[x] = static_cast<int8_t>(std::clamp<int16_t>(static_cast<int16_t>(a[x] - b[x]), -128, 127));
  }
}

}  // namespace

int32_t PL31ImgThresh(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                      int32_t destination_pitch, int32_t width, int32_t height, int32_t threshold,
                      int32_t mode) {
  const ThresholdRule rule = rule_of(mode);
  for_each_row(height, [&](int32_t y) {
    threshold_row(row_of(source, source_pitch, y), row_of(destination, destination_pitch, y), width,
                  threshold, rule);
  });
  return kOk;
}

int32_t PL31ImgAlign(uint32_t skin_code, int32_t x) {
  if (x < 0) return 0;
  int step = 2;
  if (skin_code == kSkinYuv || is_planar(skin_code)) step = 4;
  // Tested last so that 8 replaces the step chosen above. An x of 9 gives 10, 12 or 16 for steps
  // of 2, 4 and 8.
  if (skin_code == kSkinY8u4v4) step = 8;
  return static_cast<int32_t>(round_up(int64_t{x}, step));
}

// Answers kOk on every path, also for unequal or other formats whose destination stays as it was,
// so the result does not tell whether pixels were written.
int32_t PL31ImgTune(const uint8_t* source, int32_t source_pitch, uint32_t source_format,
                    uint8_t* destination, int32_t destination_pitch, uint32_t destination_format,
                    int32_t width, int32_t height, int32_t offset, int32_t gain) {
  const bool same = source_format == destination_format;
  // tune_row() would return each sample here, as 256 * s >> 8 is s, so a copy serves. It runs for
  // whatever format the two sides share, not just the two 8-bit codes.
  if (offset == 0 && same && gain == 256) {
    // Both 16 and 272 give 1 here, because the mask drops the digit that marks signed bytes.
    const int32_t element_bytes = static_cast<int32_t>(source_format >> 4 & 0xF);
    if (source == destination) return kOk;
    for (int32_t y = 0; y < height; ++y) {
      std::memmove(row_of(destination, destination_pitch, y), row_of(source, source_pitch, y),
                   static_cast<size_t>(width) * element_bytes);
    }
    return kOk;
  }
  if (same && source_format == kU8) {
    for_each_row(height, [&](int32_t y) {
      tune_row(row_of(source, source_pitch, y), row_of(destination, destination_pitch, y), width,
               offset, gain);
    });
  } else if (same && source_format == kI8) {
    for_each_row(height, [&](int32_t y) {
      // The cast selects the signed tune_row(), where byte 0xFF counts as -1 and results stop at
      // -128 and 127.
      tune_row(reinterpret_cast<const int8_t*>(row_of(source, source_pitch, y)),
               reinterpret_cast<int8_t*>(row_of(destination, destination_pitch, y)), width, offset,
               gain);
    });
  }
  return kOk;
}

int32_t PL31ImgMulti(const uint8_t* source, int32_t source_pitch, uint32_t source_format,
                     uint8_t* destination, int32_t destination_pitch, uint32_t destination_format,
                     int32_t width, int32_t height, int32_t gain) {
  if (source_format != destination_format) return kErrBlockFormats;
  // Stands before the format tests, so a gain of 256 answers kOk for any equal pair of codes.
  if (gain == 256) return kOk;
  if (source_format == kU8) {
    for_each_row(height, [&](int32_t y) {
      multiply_row(row_of(source, source_pitch, y), row_of(destination, destination_pitch, y),
                   width, gain);
    });
    return kOk;
  }
  if (source_format == kI8) {
    PL31ImgMultiConst_I8_ARM(reinterpret_cast<const int8_t*>(source), source_pitch,
                             reinterpret_cast<int8_t*>(destination), destination_pitch, width,
                             height, gain);
    return kOk;
  }
  return kErrBlockFormats;
}

int32_t PL31ImgAdd(const uint8_t* first, int32_t first_pitch, uint32_t first_format,
                   const uint8_t* second, int32_t second_pitch, uint32_t second_format,
                   uint8_t* destination, int32_t destination_pitch, uint32_t destination_format,
                   int32_t width, int32_t height) {
  // The first and destination codes must be equal in full; the second is compared by kind alone,
  // so its bits outside 4-11 may differ.
  if (first_format != destination_format || element_kind(first_format) != kUnsignedKind ||
      element_kind(second_format) != kSignedKind) {
    return kErrBlockFormats;
  }
  PL31ImgAdd_U8_I8_U8_ARM(first, first_pitch, reinterpret_cast<const int8_t*>(second), second_pitch,
                          destination, destination_pitch, width, height);
  return kOk;
}

int32_t PL31ImgSubtract(const uint8_t* first, int32_t first_pitch, uint32_t first_format,
                        const uint8_t* second, int32_t second_pitch, uint32_t second_format,
                        uint8_t* destination, int32_t destination_pitch,
                        uint32_t destination_format, int32_t width, int32_t height) {
  if (first_format != second_format || element_kind(first_format) != kUnsignedKind ||
      element_kind(destination_format) != kSignedKind) {
    return kErrBlockFormats;
  }
  PL31ImgSubtract_U8_U8_I8_ARM(first, first_pitch, second, second_pitch,
                               reinterpret_cast<int8_t*>(destination), destination_pitch, width,
                               height);
  return kOk;
}

// The kernels saturate each byte on its own, in 16-bit lanes, so that one source serves the
// vector units of both targets; every row ends at exactly its width.
void PL31ImgAdd_U8_I8_U8_ARM(const uint8_t* first, int32_t first_pitch, const int8_t* second,
                             int32_t second_pitch, uint8_t* destination, int32_t destination_pitch,
                             int32_t width, int32_t height) {
  for_each_row(height, [&](int32_t y) {
    add_row(row_of(first, first_pitch, y), row_of(second, second_pitch, y),
            row_of(destination, destination_pitch, y), width);
  });
}

void PL31ImgSubtract_U8_U8_I8_ARM(const uint8_t* first, int32_t first_pitch, const uint8_t* second,
                                  int32_t second_pitch, int8_t* destination,
                                  int32_t destination_pitch, int32_t width, int32_t height) {
  for_each_row(height, [&](int32_t y) {
    subtract_row(row_of(first, first_pitch, y), row_of(second, second_pitch, y),
                 row_of(destination, destination_pitch, y), width);
  });
}

void PL31ImgMultiConst_I8_ARM(const int8_t* source, int32_t source_pitch, int8_t* destination,
                              int32_t destination_pitch, int32_t width, int32_t height,
                              int32_t gain) {
  // There is no shortcut for a gain of 256 here: a direct call writes (256 * s + 128) >> 8 = s, a
  // plain copy.
  for_each_row(height, [&](int32_t y) {
    multiply_row(row_of(source, source_pitch, y), row_of(destination, destination_pitch, y), width,
                 gain);
  });
}

}  // namespace quarnel
