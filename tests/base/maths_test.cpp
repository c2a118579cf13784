/*
 * Pins table-based arithmetic: square roots, quarter-degree trigonometry, exponentials,
 * logarithms, powers, a seeded random generator and 64-bit numbers held as two 32-bit words. The
 * tables are checked first, because exact results elsewhere follow from them, such as a sine that
 * is a whole number of 1024ths. Several functions come under plain, qfm and PL31 names, and a test
 * then spreads its inputs over them. Expected values are those of the approximations and may
 * differ from the C library's.
 */
#include "base/maths/maths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include "base/maths/tables.h"
#include "base/numeric.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

constexpr float kPi = 3.1415927f;

float radians(float degrees) { return degrees * kPi / 180.0f; }

TEST(Maths, TablesHoldTheirFormulas) {
  // By hand: 1024 sin 30 = 512 exactly, 1024 sin 0.25 = 4.468, 1024 cos 45 = 724.08.
  EXPECT_EQ(g_wSin1024[0], 0);
  // Entries are cut, not rounded, and step by a quarter degree: index 120 is 30 degrees, and 1024
  // cos 0.25 = 1023.99 is stored as 1023.
  EXPECT_EQ(g_wSin1024[1], 4);
  EXPECT_EQ(g_wSin1024[120], 512);
  EXPECT_EQ(g_wSin1024[360], 1024);
  EXPECT_EQ(g_wCOS1024[0], 1024);
  EXPECT_EQ(g_wCOS1024[1], 1023);
  EXPECT_EQ(g_wCOS1024[179], 727);
  EXPECT_EQ(g_wCOS1024[180], 724);
  EXPECT_EQ(g_wCOS1024[240], 512);
  EXPECT_EQ(g_wCOS1024[359], 4);
  EXPECT_EQ(g_pExpTable[0], 1.0);
  EXPECT_EQ(g_pExpTable[4096], 2.718282);
  EXPECT_EQ(g_pExpTable[2048], 1.648721);
  EXPECT_EQ(g_pErrExp[256], 1.000244);
  EXPECT_EQ(g_pEXPPowTable[1], static_cast<double>(2.7182817f));
  EXPECT_NEAR(g_pEXPPowTable[88], 1.6516363e38, 1e32);
  EXPECT_EQ(g_pLOG[4096], 0.693147);
  EXPECT_EQ(g_pLOG[2048], 0.405465);
  EXPECT_EQ(g_pErrLog[1024], 0.000244);
  // Against the C library wherever it cannot round differently.
  for (int k = 0; k <= 4096; k += 97) {
    EXPECT_NEAR(g_pLOG[k], std::log1p(k / 4096.0), 5.1e-7) << k;
    EXPECT_NEAR(g_pExpTable[k], std::exp(k / 4096.0), 5.1e-7 + 3e-7) << k;
  }
}

template <typename Table>
uint32_t checksum_of(const Table& table) {
  return checksum(std::as_bytes(std::span(table)));
}

// Every entry was checked once against 50-digit arithmetic; these sums keep them so on every
// target and compiler.
TEST(Maths, TablesAreTheSameBytesEverywhere) {
  EXPECT_EQ(checksum_of(g_wSin1024), 0x95bee49bu);
  EXPECT_EQ(checksum_of(g_wCOS1024), 0xf01a8ae7u);
  EXPECT_EQ(checksum_of(g_pExpTable), 0x6304a218u);
  EXPECT_EQ(checksum_of(g_pErrExp), 0x95636bdau);
  EXPECT_EQ(checksum_of(g_pEXPPowTable), 0x899cf1e1u);
  EXPECT_EQ(checksum_of(g_pLOG), 0xdcd0243du);
  EXPECT_EQ(checksum_of(g_pErrLog), 0x25f308f3u);
}

TEST(Maths, IntegerAndFastSquareRoots) {
  // 65535 squared is 0xFFFE0001, the largest square in 32 bits, so one less must fall to 65534:
  // the root is cut, not rounded.
  for (const auto& [n, root] : {std::pair<uint32_t, uint32_t>{0, 0},
                                {0xFFFFFFFF, 65535},
                                {0xFFFE0001, 65535},
                                {0xFFFE0000, 65534},
                                {99, 9},
                                {100, 10}}) {
    EXPECT_EQ(LSQRT(n), root) << n;
    EXPECT_EQ(qfmLSQRT(n), root) << n;
  }
  EXPECT_EQ(PL31FSQRT(5e-7f), 0.0f);
  // A zero argument gives a tiny positive root, so a result must not be compared with exact zero;
  // PL31FSQRT instead returns 0 for the small input above. FCOS at 90 degrees ends on the same
  // 5e-21.
  EXPECT_NEAR(FSQRT(0.0f), 5.0e-21f, 1e-22f);
  EXPECT_NEAR(qfmFSQRT(0.0f), 5.0e-21f, 1e-22f);
  EXPECT_EQ(FSQRT(0.25f), 0.5f);
  for (float x : {2.0f, 1e-3f, 12345.0f, 3e20f}) EXPECT_NEAR(FSQRT(x) / std::sqrt(x), 1.0f, 3e-7f);
}

TEST(Maths, SineAndCosineOnQuarterDegrees) {
  for (const auto& [degrees, sine] : {std::pair{0.0f, 0.0f},
                                      {90.0f, 1.0f},
                                      {180.0f, 0.0f},
                                      {270.0f, -1.0f},
                                      {-90.0f, -1.0f},
                                      {30.0f, 0.5f},
                                      {210.0f, -0.5f}}) {
    EXPECT_EQ(FSIN(radians(degrees)), sine) << degrees;
    EXPECT_EQ(qfmFSIN(radians(degrees)), sine) << degrees;
  }
  EXPECT_EQ(FSIN(radians(45.0f)), 724.0f / 1024);
  EXPECT_FLOAT_EQ(FCOS(radians(-180.0f)), -1.0f);
  // Cosine is taken from the sine: sin 60 is stored as 886 / 1024, and the root of one minus its
  // square is about 0.50137, not 0.5.
  EXPECT_FLOAT_EQ(qfmFCOS(radians(60.0f)), std::sqrt(1.0f - square(886.0f / 1024)));
  EXPECT_NEAR(FCOS(radians(90.0f)), 5e-21f, 1e-21f);
  // Out of range: they end, and not finite gives 0.
  EXPECT_EQ(FSIN(std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(FSIN(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_LE(std::abs(FSIN(1e30f)), 1.0f);
}

TEST(Maths, ArcCosineAndArcTangentToTheQuarterDegree) {
  EXPECT_EQ(FACOS(1.0f), 0.0f);
  // An argument of 0 gives 89.75 degrees, or 1.5664331, one quarter-degree step short of 90.
  // Further on, 0.708 * 1024 = 724.99 falls to 724, the cosine entry for 45 degrees.
  EXPECT_FLOAT_EQ(FACOS(0.0f), 1.5664331f);
  EXPECT_FLOAT_EQ(FACOS(-1.0f), kPi);
  EXPECT_FLOAT_EQ(PL31FACOS(0.708f), radians(45.0f));
  EXPECT_FLOAT_EQ(qfmFACOS(0.5f), radians(60.0f));
  EXPECT_EQ(FACOS(2.0f), 0.0f);
  EXPECT_FLOAT_EQ(FACOS(-2.0f), kPi);
  EXPECT_EQ(FATAN(1.0f), kPi / 4);
  EXPECT_EQ(PL31FATAN(-1.0f), -kPi / 4);
  EXPECT_EQ(qfmFATAN(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(FATAN(1e6f), radians(89.75f));
}

TEST(Maths, ExponentialLogarithmAndPower) {
  EXPECT_EQ(FEXP(-88.5f), 0.0f);
  EXPECT_EQ(FEXP(0.0f), 1.0f);
  EXPECT_EQ(FEXP(1.0f), 2.718282f);
  EXPECT_EQ(qfmFEXP(-1.0f), 1.0f / 2.718282f);
  EXPECT_NEAR(PL31FEXP(10.5f), std::exp(10.5f), 4e-6f * std::exp(10.5f));
  // e^89 is about 4.5e38, beyond the largest float of 3.4e38, so the result is infinity; 88 is the
  // last whole exponent that fits.
  EXPECT_EQ(FEXP(89.0f), std::numeric_limits<float>::infinity());
  EXPECT_EQ(FEXP(1e30f), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(FEXP(std::numeric_limits<float>::quiet_NaN())));

  // Integers below 1 give 0, unlike FLOG, which gives minus infinity for 0 and NaN for -1.
  EXPECT_EQ(LLOG(1), 0.0f);
  EXPECT_EQ(LLOG(-5), 0.0f);
  EXPECT_EQ(qfmLLOG(2), 0.693147f);
  EXPECT_EQ(LLOG(4096), static_cast<float>(12 * 0.693147));
  EXPECT_NEAR(LLOG(0x7FFFFFFF), std::log(2147483647.0), 2e-4);

  EXPECT_EQ(FLOG(1.0f), 0.0f);
  EXPECT_EQ(FLOG(0.5f), -0.693147f);
  EXPECT_NEAR(PL31FLOG(10.0f), std::log(10.0f), 2e-6f);
  EXPECT_NEAR(qfmFLOG(1e-35f), std::log(1e-35f), 1e-4f);
  EXPECT_NEAR(FLOG(3e38f), std::log(3e38f), 1e-4f);
  EXPECT_EQ(FLOG(0.0f), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(FLOG(-1.0f)));

  // Zero to the power zero is 0 here, where std::pow gives 1. With a negative base an exponent of
  // 0.5 counts as 0, so -2 to that power is 1.
  EXPECT_EQ(FPOW(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(FPOW(5.0f, 0.0f), 1.0f);
  EXPECT_EQ(FPOW(-2.0f, -2.0f), 0.25f);
  EXPECT_EQ(qfmFPOW(-2.0f, 0.5f), 1.0f);
  EXPECT_EQ(PL31FPOW(-2.0f, 3.0f), -8.0f);
  EXPECT_NEAR(PL31FPOW(0.5f, 0.7f), std::pow(0.5f, 0.7f), 2e-6f);
  EXPECT_EQ(FPOW(-1.0f, 2e9f), 1.0f);
  EXPECT_EQ(FPOW(-3.0f, 1e9f), std::numeric_limits<float>::infinity());
}

TEST(Maths, RandomNumbers) {
  // The call writes the next state back through the pointer, so the caller's seed has to persist
  // between calls.
  uint32_t seed = 0;
  EXPECT_EQ(RANDOM(&seed), 1012484);
  EXPECT_EQ(seed, 2802067423u);
  seed = 1;
  EXPECT_EQ(qfmRANDOM(&seed), 476707713);
}

TEST(Maths, BigNumbers) {
  const auto value = [](const BigNum& n) { return std::bit_cast<int64_t>(n); };
  BigNum a{}, b{}, result{};
  PL31BigNum_InitFrom32(-3, &a);
  PL31BigNum_InitFrom32(5, &b);
  EXPECT_EQ(value(a), -3);
  EXPECT_EQ(PL31BigNumsignedMul(a, b, &result), 10);
  EXPECT_EQ(value(result), -15);
  // A product returns 10 when it fits and -10 when it overflows. The words are low then high, so
  // this is 2^32 * -2^32 = -2^64, which overflows; the next, 2^16 * (0x7000 * 2^32) = 7 * 2^60,
  // still fits below 2^63.
  EXPECT_EQ(PL31BigNumsignedMul({0, 1}, {0, -1}, &result), -10);
  EXPECT_EQ(PL31BigNumsignedMul({0x10000, 0}, {0, 0x7000}, &result), 10);
  EXPECT_EQ(value(result), int64_t{0x7000} << 48);
  EXPECT_EQ(PL31BigNumsignedMul({0, 0x10000}, {0x10000, 0}, &result), -10);

  EXPECT_EQ(PL31BigNumAdd({0xFFFFFFFF, 0}, {1, 0}, &result), 1);
  EXPECT_EQ(value(result), int64_t{1} << 32);
  EXPECT_EQ(PL31BigNumSub({0, 0}, {1, 0}, &result), -1);
  EXPECT_EQ(value(result), -1);
  EXPECT_EQ(PL31BigNumSub({7, 7}, {7, 7}, &result), 0);
  EXPECT_EQ(PL31BigNumUMul32(0xFFFFFFFF, 0xFFFFFFFF, &result), 10);
  EXPECT_EQ(static_cast<uint64_t>(value(result)), 0xFFFFFFFE00000001u);
  EXPECT_EQ(PL31BigNumAbs({0xFFFFFFF6, -1}, &result), 10);
  EXPECT_EQ(value(result), 10);

  const BigNum negative{0x00000000, -2};
  // The shift keeps the sign and carries bits from the high word into the low one: -2^33 becomes
  // -2^29. A count of 0 is tried as well because joining the words would then need a 32-bit shift
  // of a 32-bit value, which C++ leaves undefined.
  PL31BigNum_Shr(&negative, 4, &result);
  EXPECT_EQ(value(result), (int64_t{-2} << 32) >> 4);
  PL31BigNum_Shr(&negative, 0, &result);
  EXPECT_EQ(value(result), value(negative));
}

}  // namespace
}  // namespace quarnel
