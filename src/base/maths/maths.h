// Scalar maths on tables in place of the C maths library: an integer square root, a fast single
// square root, sine, cosine, arc cosine and arc tangent to the quarter degree, exponential and
// logarithms, a power and a 31-bit random number.
//
// Angles are radians at the interface and degrees inside; pi is the single 3.1415927 and ln 2 the
// double 0.693147. The routines never fail: inputs outside a routine's range give the value named
// on it. Three copies of the family exist under their own names (PL31, none, qfm); they differ only
// in the small-value guard of PL31FSQRT, which is a parameter here.
#pragma once

#include <cstdint>

namespace quarnel {

// floor(sqrt(n)) for every n, by the bit-pair method.
uint32_t integer_sqrt(uint32_t n);

// A bit-level start value refined by three Newton steps; relative error about 1e-7. Unguarded,
// 0 gives about 5e-21; guarded, anything below 1e-6 gives 0.
enum class SqrtGuard : uint8_t { kNone, kTiny };
float fast_sqrt(float x, SqrtGuard guard = SqrtGuard::kNone);

// Exactly 0, 1, 0 and -1 at 0, 90, 180 and 270 degrees. Not finite gives 0.
float table_sin(float radians);
// From the sine, so an exact +-1 sine gives about 5e-21; the sign follows whole degrees.
float table_cos(float radians);
// To the quarter degree, at most 89.75 degrees for x >= 0; |x| > 1 gives 0 or pi.
float table_acos(float x);
// At most 89.75 degrees in magnitude; +-1 gives exactly +-pi/4.
float table_atan(float x, SqrtGuard guard = SqrtGuard::kNone);
// 0 below -88; +infinity from 89 up, where the table of powers ends; NaN stays NaN.
float table_exp(float x);
// ln n for n >= 2, else 0.
float integer_log(int32_t n);
// ln x for x > 0; 0 gives -infinity, a negative x or NaN gives NaN.
float table_log(float x);
// a^b for a > 0 through the exponential and logarithm; a whole power of a negative a, the
// fraction of b ignored; 0 for a = 0.
float table_pow(float a, float b);
// Three steps of x <- 1103515245 x + 12345 from the seed, packed into 31 bits.
int32_t random31(uint32_t* seed);

// A 64-bit signed integer as a pair of words: value = high * 2^32 + low.
struct BigNum {
  uint32_t low;
  int32_t high;
};

extern "C" {

decltype(integer_sqrt) LSQRT, qfmLSQRT;
float FSQRT(float x);
decltype(FSQRT) qfmFSQRT, PL31FSQRT;
float FSIN(float radians);
decltype(FSIN) qfmFSIN, FCOS, qfmFCOS, FACOS, qfmFACOS, PL31FACOS, FATAN, qfmFATAN, PL31FATAN, FEXP,
    qfmFEXP, PL31FEXP, FLOG, qfmFLOG, PL31FLOG;
decltype(integer_log) LLOG, qfmLLOG;
decltype(table_pow) FPOW, qfmFPOW, PL31FPOW;
decltype(random31) RANDOM, qfmRANDOM;

void PL31BigNum_InitFrom32(int32_t value, BigNum* result);
// Arithmetic shift by 0..31.
void PL31BigNum_Shr(const BigNum* source, int32_t shift, BigNum* result);
// Modulo 2^64. The sign of the result: -1, 0 or 1.
int32_t PL31BigNumAdd(BigNum a, BigNum b, BigNum* result);
int32_t PL31BigNumSub(BigNum a, BigNum b, BigNum* result);
// These three give 10; the signed product gives -10 when it does not fit.
int32_t PL31BigNumUMul32(uint32_t a, uint32_t b, BigNum* result);
int32_t PL31BigNumAbs(BigNum a, BigNum* result);
int32_t PL31BigNumsignedMul(BigNum a, BigNum b, BigNum* result);

}  // extern "C"
}  // namespace quarnel
