#include <gtest/gtest.h>

#include "reshape/records.h"
#include "reshape/tables.h"

namespace quarnel {
namespace {

TEST(ReshapeMaths, ReciprocalAndDivision) {
  EXPECT_EQ(OZM_Inverse(32768), 32768);
  EXPECT_EQ(OZM_Inverse(16384), 65536);
  EXPECT_EQ(OZM_Inverse(0), 0x7FFFFFFF);
  EXPECT_EQ(OZM_Inverse(-32768), -32768);
  // Within a few parts in ten thousand of 2^30 / x over the range the warps use.
  for (int32_t x : {77, 1000, 21846, 65537, 1 << 20, 123456789}) {
    const double exact = 1073741824.0 / x;
    EXPECT_NEAR(OZM_Inverse(x), exact, exact * 2e-4 + 1) << x;
  }
  EXPECT_NEAR(OZM_Divide(3 << 15, 4 << 15), 24576, 2);
  // From 2^24 on both operands lose 8 bits first, so the quotient stays in range.
  EXPECT_NEAR(OZM_Divide(1 << 25, 1 << 24), 65536, 2);
  EXPECT_EQ(OZM_Divide(1 << 25, 1 << 24), OZM_Divide(1 << 17, 1 << 16));
}

TEST(ReshapeMaths, RootsAndLengths) {
  EXPECT_EQ(OZM_SQRT(0, 16), 2);
  EXPECT_EQ(OZM_SQRT(0, 15), 1);
  EXPECT_EQ(OZM_SQRT(0, 1000000), 500);
  EXPECT_EQ(OZM_SQRT(1, 0), 32768);
  EXPECT_EQ(OZM_SQRT(0x40000000, 0), 0x7FFFFFFF);
  EXPECT_EQ(OZM_SQRT(0x3FFFFFFF, 0xFFFFFFFF), 0x3FFFFFFF);
  EXPECT_EQ(OZM_LENTH(3, 4), 4);
  EXPECT_EQ(OZM_LENTH(-300, 400), 500);
  EXPECT_EQ(OZM_LENTH(INT32_MIN, 0), 0x7FFFFFFE);
}

TEST(ReshapeMaths, TablesFollowTheirRules) {
  EXPECT_EQ(inverseTable[8], 32768);
  EXPECT_EQ(inverseTable[853], 308);
  EXPECT_EQ(inverseTable[948], 276);
  EXPECT_EQ(inverseTable[3], 87381);
  EXPECT_EQ(__ozm_rcp_tab[7], 8738);
  for (int d = 1; d < 256; ++d) EXPECT_LT(weightTable[d], weightTable[d - 1]);
  EXPECT_EQ(weightTable[20], 78578);
}

}  // namespace
}  // namespace quarnel
