// The maths family under its three names: none for skin extraction and matting, qfm for makeup,
// PL31 for the skin engine, whose square root alone differs.
#include "base/maths/maths.h"

namespace quarnel {

uint32_t LSQRT(uint32_t n) { return integer_sqrt(n); }
uint32_t qfmLSQRT(uint32_t n) { return integer_sqrt(n); }

float FSQRT(float x) { return fast_sqrt(x); }
float qfmFSQRT(float x) { return fast_sqrt(x); }
float PL31FSQRT(float x) { return fast_sqrt(x, SqrtGuard::kTiny); }

float FSIN(float radians) { return table_sin(radians); }
float qfmFSIN(float radians) { return table_sin(radians); }

float FCOS(float radians) { return table_cos(radians); }
float qfmFCOS(float radians) { return table_cos(radians); }

float FACOS(float x) { return table_acos(x); }
float qfmFACOS(float x) { return table_acos(x); }
float PL31FACOS(float x) { return table_acos(x); }

float FATAN(float x) { return table_atan(x); }
float qfmFATAN(float x) { return table_atan(x); }
float PL31FATAN(float x) { return table_atan(x, SqrtGuard::kTiny); }

float FEXP(float x) { return table_exp(x); }
float qfmFEXP(float x) { return table_exp(x); }
float PL31FEXP(float x) { return table_exp(x); }

float LLOG(int32_t n) { return integer_log(n); }
float qfmLLOG(int32_t n) { return integer_log(n); }

float FLOG(float x) { return table_log(x); }
float qfmFLOG(float x) { return table_log(x); }
float PL31FLOG(float x) { return table_log(x); }

float FPOW(float a, float b) { return table_pow(a, b); }
float qfmFPOW(float a, float b) { return table_pow(a, b); }
float PL31FPOW(float a, float b) { return table_pow(a, b); }

int32_t RANDOM(uint32_t* seed) { return random31(seed); }
int32_t qfmRANDOM(uint32_t* seed) { return random31(seed); }

}  // namespace quarnel
