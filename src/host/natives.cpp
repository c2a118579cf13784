// The three Java natives.
#include <algorithm>

#include "base/buffer.h"
#include "host/convert.h"
#include "host/serial.h"
#include "quarnel/host.h"

namespace quarnel {
namespace {

enum Effect : int32_t {
  kEffectSoften = 1,
  kEffectSlender = 2,
  kEffectEyes = 3,
  kEffectBlush = 4,
  kEffectBrighten = 5,
};

// Rows converted back at a time: enough to keep the calls into the VM few, few enough to stay in
// the cache.
constexpr int32_t kStripRows = 16;

using Converter = void (*)(uint8_t*, const int32_t*, int32_t, int32_t);

Converter converter_for(int32_t width, int32_t height) {
  if (width % 2 == 0) return height % 2 == 0 ? rgb2yuv : rgb2yuvhOdd;
  return height % 2 == 0 ? rgb2yuvOdd : rgb2yuvOddhOdd;
}

// The natives give Java nothing back and the bridge logs its failures, so the answers are dropped.
void run_effect(uint8_t* nv21, int32_t width, int32_t height, int32_t effect, int32_t level,
                int32_t colour0, int32_t colour1, int32_t colour2) {
  switch (effect) {
    case kEffectSoften:
      (void)DRunNivaro(nv21, width, height, level, 0, 0, 0, 0, 0, 0, 0);
      break;
    case kEffectSlender:
      (void)DRunNivaro(nv21, width, height, 0, level, 0, 0, 0, 0, 0, 0);
      break;
    case kEffectEyes:
      (void)DRunNivaro(nv21, width, height, 0, 0, level, 0, 0, 0, 0, 0);
      break;
    case kEffectBlush:
      (void)DRunNivaro(nv21, width, height, 0, 0, 0, level, 0, colour2, colour1, colour0);
      break;
    case kEffectBrighten:
      (void)DRunNivaro(nv21, width, height, 0, 0, 0, 0, level, 0, 0, 0);
      break;
    default:
      break;
  }
}

// Converts the NV21 image back a strip at a time straight into the Java array: no full-size
// ARGB buffer exists on the way. The padding column and row are never copied.
jintArray to_java(JNIEnv* env, const uint8_t* nv21, int32_t width, int32_t height,
                  Buffer<uint32_t>& strip) {
  const jintArray result = env->NewIntArray(width * height);
  if (!result) return nullptr;
  const int32_t padded_width = padded_side(width);
  for (int32_t top = 0; top < height; top += kStripRows) {
    const int32_t rows = std::min(kStripRows, height - top);
    nv21_to_argb(nv21, padded_width, padded_side(height), top, rows, strip.data(), padded_width);
    const auto* pixels = reinterpret_cast<const jint*>(strip.data());
    if (width == padded_width) {
      env->SetIntArrayRegion(result, top * width, rows * width, pixels);
      continue;
    }
    for (int32_t row = 0; row < rows; ++row) {
      env->SetIntArrayRegion(result, (top + row) * width, width, pixels + row * padded_width);
    }
  }
  return result;
}

}  // namespace
}  // namespace quarnel

using namespace quarnel;

jboolean Java_com_ovik_gallery_filtershow_filters_Quarnel_InitQuarnel(JNIEnv* env, jclass,
                                                                      jobject asset_manager) {
  const BridgeTurn turn;
  return DInit_Quarnel(env, asset_manager) == 1 ? JNI_TRUE : JNI_FALSE;
}

void Java_com_ovik_gallery_filtershow_filters_Quarnel_UnInitQuarnel(JNIEnv*, jclass) {
  const BridgeTurn turn;
  DUnInit_Quarnel();
}

jintArray Java_com_ovik_gallery_filtershow_filters_Quarnel_nivaro(JNIEnv* env, jclass,
                                                                  jintArray pixels, jint width,
                                                                  jint height, jint effect,
                                                                  jint level, jint colour0,
                                                                  jint colour1, jint colour2) {
  const BridgeTurn turn;
  // A photo that cannot be converted leaves the engine as it was.
  if (!pixels || width < 1 || height < 1) return nullptr;
  const int64_t count = int64_t{width} * height;
  const int64_t padded_width = int64_t{width} + (width & 1);
  if (count > INT32_MAX || nv21_bytes(width, height) > INT32_MAX ||
      padded_width * kStripRows > INT32_MAX / 4 || env->GetArrayLength(pixels) < count) {
    return nullptr;
  }
  // The converters write every byte.
  Buffer<uint8_t> nv21 = Buffer<uint8_t>::allocate(nullptr, nv21_bytes(width, height));
  Buffer<uint32_t> strip = Buffer<uint32_t>::allocate(nullptr, padded_width * kStripRows);
  if (!nv21 || !strip) return nullptr;
  jint* source = env->GetIntArrayElements(pixels, nullptr);
  if (!source) return nullptr;
  converter_for(width, height)(nv21.data(), source, padded_side(width), padded_side(height));
  // The pixels were only read: nothing to copy back.
  env->ReleaseIntArrayElements(pixels, source, JNI_ABORT);

  run_effect(nv21.data(), padded_side(width), padded_side(height), effect, level, colour0, colour1,
             colour2);
  return to_java(env, nv21.data(), width, height, strip);
}
