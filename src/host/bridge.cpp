// The bridge's steps: initialisation with the style asset, and one pass of the facade over an
// NV21 image.
#include <cstring>
#include <mutex>

#include "base/buffer.h"
#include "host/serial.h"
#include "platform/assets.h"
#include "platform/log.h"
#include "quarnel/host.h"

CVelistoEx engine;

namespace quarnel {
namespace {

constexpr char kTag[] = "quarnel_QuarnelHal";
constexpr char kStyleAsset[] = "visage_fx/style.cng";
constexpr int32_t kMaxFacesToFind = 30;
constexpr uint32_t kBlushBaseColour = 0x00FFFFFF;

#define QUARNEL_BRIDGE_LOG(...) log_print(kLogError, kTag, __VA_ARGS__)

// The whole asset, or nothing when it is missing, unreadable or too large to hold.
Buffer<uint8_t> read_style(JNIEnv* env, jobject asset_manager) {
  AssetManager* manager = asset_manager_from_java(env, asset_manager);
  Asset* asset = manager ? asset_open(manager, kStyleAsset) : nullptr;
  if (!asset) return {};
  const int64_t length = asset_length(asset);
  Buffer<uint8_t> bytes = Buffer<uint8_t>::allocate(nullptr, length);
  if (bytes && asset_read(asset, bytes.data(), bytes.size()) != bytes.size()) bytes = {};
  asset_close(asset);
  return bytes;
}

}  // namespace

std::recursive_mutex& bridge_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace quarnel

using namespace quarnel;

int32_t SetConfigData(CVelistoEx* facade, JNIEnv* env, jobject asset_manager) {
  const BridgeTurn turn;
  const Buffer<uint8_t> style = read_style(env, asset_manager);
  if (!style) {
    QUARNEL_BRIDGE_LOG("asset %s not found!", kStyleAsset);
    return kOk;
  }
  const int32_t result = facade ? facade->LoadStyle(style.data(), style.size()) : kResultBadState;
  if (result != kOk) {
    engine.Uninit();
    QUARNEL_BRIDGE_LOG("Load style Fail 2");
    return result;
  }
  QUARNEL_BRIDGE_LOG("Load style Success");
  return kOk;
}

int32_t DInit_Quarnel(JNIEnv* env, jobject asset_manager) {
  const BridgeTurn turn;
  if (engine.Init(kDataTypeStill) != kOk || SetConfigData(&engine, env, asset_manager) != kOk) {
    QUARNEL_BRIDGE_LOG("Init Quarnel Fail");
    return 0;
  }
  QUARNEL_BRIDGE_LOG("Init Quarnel Success");
  return 1;
}

void DUnInit_Quarnel() {
  const BridgeTurn turn;
  engine.Uninit();
  QUARNEL_BRIDGE_LOG("UnInit Quarnel Success");
}

int32_t processImage(uint8_t* nv21, int32_t width, int32_t height, int32_t soften_level,
                     int32_t slender_level, int32_t eye_level, int32_t bright_level,
                     int32_t blush_level, uint32_t blush_colour) {
  const BridgeTurn turn;
  if (!nv21 || width < 1 || height < 1) return kResultInvalidParam;
  const ptrdiff_t luma_bytes = ptrdiff_t{width} * height;
  const Offscreen image{kFormatNv21, width, height, {nv21, nv21 + luma_bytes}, {width, width}};
  FaceList faces{};
  int32_t result = engine.Preprocess(&image, kMaxFacesToFind, nullptr, &faces);
  if (result != kOk) {
    QUARNEL_BRIDGE_LOG("Quarnel Preprocess error");
    engine.Uninit();
    return result;
  }
  QUARNEL_BRIDGE_LOG("Quarnel FaceNum:%d", faces.lFaceNum);

  BlushInfo blush{{kBlushBaseColour, blush_colour}, 2, 0};
  engine.SetSkinSoftenLevel(0);
  engine.SetSlenderFaceLevel(0);
  engine.SetEyeEnlargmentLevel(0);
  engine.SetSkinBrightLevel(0);
  engine.SetBlushInfo(&blush);
  blush.level = blush_level;
  if (soften_level > 0) {
    engine.SetSkinSoftenLevel(soften_level);
  } else if (slender_level > 0) {
    engine.SetSlenderFaceLevel(slender_level);
  } else if (eye_level > 0) {
    engine.SetEyeEnlargmentLevel(eye_level);
  } else if (bright_level > 0) {
    engine.SetSkinBrightLevel(bright_level);
  } else if (blush_level > 0) {
    engine.SetBlushInfo(&blush);
  }

  result = engine.Process(&image, &image);
  if (result != kOk) {
    QUARNEL_BRIDGE_LOG("Quarnel Process error");
    engine.Uninit();
  }
  return result;
}

int32_t DRunNivaro(uint8_t* nv21, int32_t width, int32_t height, int32_t soften_level,
                   int32_t slender_level, int32_t eye_level, int32_t blush_level,
                   int32_t bright_level, int32_t colour_high, int32_t colour_middle,
                   int32_t colour_low) {
  const BridgeTurn turn;
  // Components outside 0..255 carry into their neighbours, as they always have.
  const uint32_t colour = static_cast<uint32_t>(colour_low) +
                          static_cast<uint32_t>(colour_middle) * 256u +
                          static_cast<uint32_t>(colour_high) * 65536u;
  return processImage(nv21, width, height, soften_level, slender_level, eye_level, bright_level,
                      blush_level, colour);
}
