// 64-bit signed integers as word pairs, for the skin engine's copy of the family.
#include "base/maths/maths.h"

namespace quarnel {
namespace {

// Status of the multiplications and of Abs. Add and Sub return the sign of their result instead,
// so the two kinds of answer must not be mixed up.
constexpr int32_t kBigNumDone = 10;
constexpr int32_t kBigNumOverflow = -10;

uint64_t to_u64(BigNum value) {
  return static_cast<uint64_t>(static_cast<uint32_t>(value.high)) << 32 | value.low;
}

BigNum from_u64(uint64_t value) {
  return {static_cast<uint32_t>(value), static_cast<int32_t>(static_cast<uint32_t>(value >> 32))};
}

// The low word is unsigned, so only the high word can make the value negative: low 0xFFFFFFFF with
// high 0 gives 1.
int32_t sign_of(BigNum value) {
  if (value.high < 0) return -1;
  return value.high == 0 && value.low == 0 ? 0 : 1;
}

}  // namespace

void PL31BigNum_InitFrom32(int32_t value, BigNum* result) {
  *result = from_u64(static_cast<uint64_t>(int64_t{value}));
}

void PL31BigNum_Shr(const BigNum* source, int32_t shift, BigNum* result) {
  // The shift counts modulo 32, so 32 copies the value unchanged.
  const auto bits = static_cast<uint32_t>(shift) & 31;
  // Leaves early because the shift by 32 - bits below would be undefined for 0.
  if (bits == 0) {
    *result = *source;
    return;
  }
  // Bits leaving the high word enter the low one: high 1, low 0 shifted by 4 gives low 0x10000000.
  // It is computed before the result is stored, so source and result may be the same object.
  const uint32_t low = source->low >> bits | static_cast<uint32_t>(source->high) << (32 - bits);
  *result = {low, source->high >> bits};
}

// The sum wraps modulo 2^64, and the sign returned is that of the wrapped value.
int32_t PL31BigNumAdd(BigNum a, BigNum b, BigNum* result) {
  *result = from_u64(to_u64(a) + to_u64(b));
  return sign_of(*result);
}

int32_t PL31BigNumSub(BigNum a, BigNum b, BigNum* result) {
  *result = from_u64(to_u64(a) - to_u64(b));
  return sign_of(*result);
}

int32_t PL31BigNumUMul32(uint32_t a, uint32_t b, BigNum* result) {
  *result = from_u64(uint64_t{a} * b);
  return kBigNumDone;
}

int32_t PL31BigNumAbs(BigNum a, BigNum* result) {
  if (a.high >= 0) {
    *result = a;
  } else {
    PL31BigNumSub({0, 0}, a, result);
  }
  return kBigNumDone;
}

int32_t PL31BigNumsignedMul(BigNum a, BigNum b, BigNum* result) {
  BigNum magnitude_a{}, magnitude_b{};
  PL31BigNumAbs(a, &magnitude_a);
  PL31BigNumAbs(b, &magnitude_b);
  // Two non-zero high words would give a product of at least 2^64. Past this test at most one
  // cross product is non-zero. Both overflow returns leave the result unwritten.
  if (magnitude_a.high != 0 && magnitude_b.high != 0) return kBigNumOverflow;
  BigNum low_product{}, cross_a{}, cross_b{}, cross{};
  PL31BigNumUMul32(magnitude_a.low, magnitude_b.low, &low_product);
  PL31BigNumUMul32(static_cast<uint32_t>(magnitude_a.high), magnitude_b.low, &cross_a);
  PL31BigNumUMul32(magnitude_a.low, static_cast<uint32_t>(magnitude_b.high), &cross_b);
  PL31BigNumAdd(cross_a, cross_b, &cross);
  if (cross.high != 0) return kBigNumOverflow;
  BigNum magnitude{};
  // The cross product weighs 2^32, so its low word is added as a high word: 3 times (2^32 + 2) has
  // low product 6 and cross 3, giving high 3, low 6.
  PL31BigNumAdd(low_product, {0, static_cast<int32_t>(cross.low)}, &magnitude);
  if ((a.high < 0) != (b.high < 0)) {
    PL31BigNumSub({0, 0}, magnitude, result);
  } else {
    *result = magnitude;
  }
  return kBigNumDone;
}

}  // namespace quarnel
