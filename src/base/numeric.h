// Scalar helpers whose results are defined for every input and equal on every target.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quarnel {

static_assert(std::endian::native == std::endian::little, "tables and files are little-endian");

template <std::integral T>
constexpr uint8_t clamp_u8(T value) {
  return static_cast<uint8_t>(std::min<T>(std::max<T>(value, 0), 255));
}

// The nearest value that the narrower signed or unsigned type holds.
template <std::integral T>
constexpr T saturate(int64_t value) {
  static_assert(sizeof(T) < sizeof(int64_t));
  return static_cast<T>(
      std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Truncates towards zero and saturates; NaN gives 0. This is what ARM's conversion does.
template <std::floating_point T>
constexpr int32_t to_int(T value) {
  constexpr T kLimit = 2147483648.0;
  if (value >= kLimit) return std::numeric_limits<int32_t>::max();
  if (value > -kLimit) return static_cast<int32_t>(value);
  return value <= -kLimit ? std::numeric_limits<int32_t>::min() : 0;
}

// Arithmetic modulo 2^32, for the places where wrapping is meant.
constexpr int32_t wrapping_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrapping_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrapping_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// floor(log2(value)), and 0 below 2.
constexpr int32_t log2_floor(int64_t value) {
  return value < 2 ? 0 : static_cast<int32_t>(std::bit_width(static_cast<uint64_t>(value))) - 1;
}

template <typename T>
constexpr T square(T value) {
  return value * value;
}

// The next multiple of `step`, which is a power of two.
template <std::integral T>
constexpr T round_up(T value, int step) {
  return (value + static_cast<T>(step - 1)) & ~static_cast<T>(step - 1);
}

// The first address at or after `pointer` that is a multiple of `step`, which is a power of two.
inline uint8_t* align_up(uint8_t* pointer, int step) {
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  return pointer + (round_up(address, step) - address);
}

// The integer square root, rounded down, two bits of the operand at a time.
constexpr uint32_t floor_sqrt(uint64_t value) {
  uint64_t root = 0;
  uint64_t bit = uint64_t{1} << 62;
  while (bit > value) bit >>= 2;
  while (bit != 0) {
    if (value >= root + bit) {
      value -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<uint32_t>(root);
}

// Little-endian access at any alignment.
template <typename T>
T load(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

template <typename T>
void store(void* bytes, T value) {
  // NOLINTNEXTLINE(bugprone-sizeof-expression): a pointer value is stored as its own bytes.
  std::memcpy(bytes, &value, sizeof(T));
}

}  // namespace quarnel
