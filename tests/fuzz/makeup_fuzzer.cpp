// The makeup engine over template blobs and landmark sets from the fuzzer: the first bytes choose
// the point count, the image layout and the levels, then come the points (one signed byte per
// coordinate, scaled onto a 96 x 80 image and a little beyond), and the rest is a template blob.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/frame.h"
#include "quarnel/makeup.h"

namespace quarnel {
namespace {

constexpr int kWidth = 96, kHeight = 80;

void run(const uint8_t* data, size_t size) {
  if (size < 4) return;
  static constexpr int32_t kCounts[4] = {95, 26, 16, 95};
  const int32_t count = kCounts[data[0] & 3];
  const bool packed = (data[0] & 4) != 0;
  const bool lip_curves = (data[0] & 8) != 0;
  const int32_t level = data[1] % 110;
  const int32_t second_level = data[2] % 110;
  const bool descent_only = (data[3] & 1) != 0;
  data += 4;
  size -= 4;

  std::vector<Point> points(kLandmarkCount);
  for (int i = 0; i < count && size >= 2; ++i, data += 2, size -= 2) {
    points[i] = {static_cast<int8_t>(data[0]) + kWidth / 2,
                 static_cast<int8_t>(data[1]) + kHeight / 2};
  }
  if (descent_only) {
    static constexpr int kKeep[27] = {3,  9,  15, 39, 42, 45, 48, 51, 54, 57, 60, 67, 70, 75,
                                      77, 78, 79, 81, 83, 84, 85, 88, 89, 90, 92, 93, 94};
    std::vector<Point> kept(kLandmarkCount);
    for (int slot : kKeep) kept[slot] = points[slot];
    points = kept;
  }
  // The blob in memory that is aligned as a style's or the library's blob is.
  std::vector<uint32_t> words((size + 3) / 4);
  if (size > 0) std::memcpy(words.data(), data, size);
  const auto* blob = reinterpret_cast<const uint8_t*>(words.data());

  Frame frame(packed ? Layout::kYuyv : Layout::kNv21, kWidth, kHeight);
  Offscreen image = frame.interior();
  image.format = packed ? kMakeupYuyv : kMakeupNv21;
  std::vector<uint8_t> face(24 * 20, 200);
  const Offscreen face_mask{kMakeupGray, 24, 20, {face.data()}, {24}};

  MakeupEngine* engine = nullptr;
  if (QFM_InitialEngine(nullptr, &engine) != kOk) return;
  QFM_SetInputImage(engine, &image);
  QFM_SetModelData(engine, blob, static_cast<int32_t>(size));
  if (count == 95) QFM_AutoTuneOutlinePts(engine, points.data(), count);
  QFM_SetInputFaceOutline(engine, points.data(), count);
  QFM_SetFaceMask(engine, &face_mask);
  if (lip_curves && count == 95) {
    MakeupPoints outer{points.data() + 75, 7}, inner{points.data() + 87, 7};
    QFM_SetLipKeyPts(engine, &outer, &inner, 3);
  }
  const int32_t intensities[2] = {level, second_level};
  QFM_SetBlushMultiIntensity(engine, intensities, 2);
  const uint32_t colours[2] = {0x00FFFFFF, 0x6D80E1};
  QFM_SetBlushMultiColor(engine, colours, (second_level & 1) + 1);
  Rect left{}, right{};
  QFM_GetBlushArea(engine, &left, &right);
  QFM_Blush(engine, &image);
  QFM_SetBlushIntensity(engine, level);
  QFM_SetBlushMultiColor(engine, colours, 1);
  QFM_Blush(engine, &image);
  // The blob's slots (types 3 to 15) serve the other effects as templates.
  QFM_SetEyeLineIntensity(engine, level);
  QFM_EnableLowerEyeLine(engine, second_level & 1);
  QFM_EyeLine(engine, &image);
  QFM_SetLashIntensity(engine, second_level);
  QFM_EnableLowerEyeLash(engine, level & 1);
  QFM_EyeLash(engine, &image);
  QFM_SetEyeShadowIntensity(engine, level);
  QFM_SetEyeGlitterIntensity(engine, second_level);
  QFM_EyeShadow(engine, &image);
  Rect area{};
  QFM_GetEyeShadowArea(engine, &area, &area);
  QFM_GetEyeLineArea(engine, &area, &area);
  QFM_GetEyeLashArea(engine, &area, &area);
  QFM_EnableAdaptiveLipMask(engine, level & 1);
  QFM_SetLipStickIntensity(engine, level);
  QFM_SetLipGlossIntensity(engine, second_level);
  QFM_LipStick(engine, &image);
  QFM_SetLipTattoosIntensity(engine, level);
  QFM_LipTattoos(engine, &image);
  QFM_GetLipArea(engine, &area);
  MakeupPoints curve{}, other{};
  AreaMask mask{}, other_mask{};
  QFM_GetMouthMask(engine, &mask);
  QFM_GetLipCurve(engine, &curve, &other);
  QFM_GetFloatLipCurve(engine, &curve, &other);
  QFM_GetEyeMask(engine, &mask, &other_mask);
  QFM_AutoEyeLineFix(engine, &image);
  QFM_GetEyeCurve(engine, &curve, &other);
  QFM_GetEyebrowCurve(engine, &curve, &other);
  QFM_GetCheekCurve(engine, &curve);
  QFM_UnInitialEngine(engine);
}

}  // namespace
}  // namespace quarnel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarnel::run(data, size);
  return 0;
}
