// The compiled-in model of the descent search: the mean shape and yaw vector, which are fixed,
// and the trained tables of src/models/descent.bin.
#pragma once

#include <array>
#include <cstdint>

#include "base/numeric.h"
#include "landmarks/descent/operations.h"

namespace quarnel {

inline constexpr uint32_t kSdmModelVersion = 1;
inline constexpr int kSdmCheekValues = 3 * 2 * 2 * kSdmInnerCount;  // 288
inline constexpr int kSdmStageValues = kSdmStageRows * kSdmStageColumns;
inline constexpr int kSdmModelBytes =
    8 + kSdmStageCount * kSdmStageValues * 2 + kSdmScoreLength * 4 + kSdmCheekValues * 4;

struct SdmModel {
  const int16_t* stages[kSdmStageCount];
  const int32_t* score_weights;
  const float* cheeks;
};

// The tables in place, or null when the embedded file is not a descent model.
const SdmModel* sdm_model();

// The descent landmark set of an upright mean face in the 200 x 200 frame.
inline constexpr std::array<SdmPointF, kSdmPointCount> kSdmMeanShape = {{
    {50.0966f, 107.411f}, {101.545f, 160.289f}, {152.493f, 105.47f},  {68.3506f, 68.9307f},
    {77.0294f, 64.8657f}, {85.8839f, 69.2206f}, {76.9563f, 71.1301f}, {114.323f, 68.5625f},
    {123.112f, 63.8727f}, {131.777f, 67.6921f}, {123.32f, 70.1291f},  {88.4821f, 101.916f},
    {112.376f, 101.581f}, {82.0071f, 122.047f}, {93.2008f, 114.884f}, {100.713f, 114.965f},
    {108.248f, 114.553f}, {120.154f, 121.123f}, {109.217f, 131.331f}, {101.008f, 132.917f},
    {92.9063f, 131.536f}, {92.0988f, 120.095f}, {100.827f, 119.925f}, {109.859f, 119.725f},
    {110.046f, 123.862f}, {100.925f, 125.315f}, {92.0776f, 124.231f},
}};

// Yaw from the normalised inner points 3..26: the dot product with these pairs.
inline constexpr std::array<SdmPointF, kSdmInnerCount> kSdmYawVector = {{
    {-68.407715f, -5.8739491f}, {-28.668209f, -5.5780463f}, {-31.538612f, -0.64255714f},
    {-31.31086f, -3.7255216f},  {-32.690598f, 3.9941165f},  {-27.283884f, 7.6129212f},
    {-64.699829f, 7.4157333f},  {-29.465776f, 6.7815838f},  {52.168644f, 11.750566f},
    {50.663063f, -13.337084f},  {-53.667416f, -5.4404302f}, {42.224571f, -3.7825234f},
    {66.566727f, -0.90518963f}, {44.10183f, 1.4646512f},    {-49.988655f, 5.4499745f},
    {12.137144f, -2.6043224f},  {34.94714f, 0.65632367f},   {9.9837599f, 4.5398173f},
    {11.072667f, -5.5003896f},  {53.963177f, -1.4830328f},  {12.570334f, 2.2314866f},
    {-2.6253662f, -1.8203551f}, {33.651684f, -0.95273024f}, {-3.7036636f, -0.25114536f},
}};

}  // namespace quarnel
