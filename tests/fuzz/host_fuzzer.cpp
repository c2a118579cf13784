// The Java natives over photos from the fuzzer, through the fake JNIEnv of the host tests, with
// the repository's style or the one that enables every feature. The input is a 12-byte header
// (width and height as 16-bit words, effect, level, three colour bytes, flags), then pixels,
// repeated to fill the photo. The seed holds the sample portrait, so that the effects are reached.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/portraits.h"
#include "host/fake_jni.h"
#include "quarnel/host.h"

namespace quarnel {
namespace {

// Large photos take their turn in the ordinary tests; small ones let the fuzzer go fast.
constexpr int kLongestSide = 128;

// Asset directories with the repository's default style and with the style that enables every
// feature; the first lets the fuzzer go faster, the second reaches every step.
std::string& assets(bool full) {
  static std::string directories[2];
  return directories[full];
}
bool g_full_style = false;

void require(bool holds) {
  if (!holds) __builtin_trap();
}

bool init(FakeJni& jni, bool full) {
  g_full_style = full;
  return Java_com_ovik_gallery_filtershow_filters_Quarnel_InitQuarnel(jni.env(), nullptr,
                                                                      jni.string(assets(full)));
}

void run(const uint8_t* data, size_t size) {
  if (size < 12) return;
  const int width = 1 + (data[0] | data[1] << 8) % kLongestSide;
  const int height = 1 + (data[2] | data[3] << 8) % kLongestSide;
  const int effect = static_cast<int8_t>(data[4]) % 8;
  const int level = static_cast<int8_t>(data[5]) * 2;
  // Colour components past a byte carry into their neighbours: let some through.
  const int colour0 = data[6] * ((data[11] & 16) ? 3 : 1);
  const int colour1 = data[7], colour2 = data[8];
  const uint8_t flags = data[11];
  data += 12;
  size -= 12;
  const int64_t count = int64_t{width} * height;

  std::vector<jint> pixels(static_cast<size_t>(count), static_cast<jint>(0xFF808080u));
  if (size >= 4) {
    const size_t words = size / 4;
    for (size_t i = 0; i < pixels.size(); ++i) {
      std::memcpy(&pixels[i], data + (i % words) * 4, 4);
    }
  }
  FakeJni jni;
  // A failure inside the engine releases it, as the bridge does; start it again.
  const bool full = (flags & 8) != 0;
  if (engine.LoadStyle(nullptr, 0) == kResultBadState || (flags & 1) || full != g_full_style) {
    require(init(jni, full));
  }
  if (flags & 2) pixels.pop_back();  // An array too short for the photo.
  const jintArray photo = jni.int_array(pixels);
  const jintArray result = Java_com_ovik_gallery_filtershow_filters_Quarnel_nivaro(
      jni.env(), nullptr, photo, width, height, effect, level, colour0, colour1, colour2);
  require(jni.pinned() == 0);
  require((flags & 2) ? result == nullptr : result != nullptr);
  if (result) require(jni.values(result).size() == pixels.size());
  if (flags & 4) DUnInit_Quarnel();
}

}  // namespace
}  // namespace quarnel

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace quarnel;
  // A misused JNI call stops the fuzzer.
  GTEST_FLAG_SET(break_on_failure, true);
  static const auto root =
      std::filesystem::temp_directory_path() / ("quarnel_host_fuzzer_" + std::to_string(getpid()));
  for (const bool full : {false, true}) {
    const auto directory = root / (full ? "full" : "default");
    std::filesystem::create_directories(directory / "visage_fx");
    std::filesystem::copy_file(
        project_path(full ? "example/styles/full.cng" : "assets/visage_fx/style.cng"),
        directory / "visage_fx/style.cng", std::filesystem::copy_options::overwrite_existing);
    assets(full) = directory.string();
  }
  std::atexit([] { std::filesystem::remove_all(root); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarnel::run(data, size);
  return 0;
}
