// Writes the seeds of the host, engine and parts fuzzers into DIRECTORY/<fuzzer>/: the sample
// portrait, small enough to fuzz, with headers that choose each effect, mode and layout.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/portraits.h"
#include "fuzz/fuzz_input.h"

namespace quarnel {
namespace {

bool write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file) std::fclose(file);
  if (!written) std::fprintf(stderr, "portrait_seeds: cannot write %s\n", path.c_str());
  return written;
}

void append_pixels(std::vector<uint8_t>& bytes, const Photo& photo) {
  const auto* pixels = reinterpret_cast<const uint8_t*>(photo.argb.data());
  bytes.insert(bytes.end(), pixels, pixels + photo.argb.size() * 4);
}

// The host fuzzer's 12-byte header: sides less one, effect, level / 2, colour, flags.
std::vector<uint8_t> host_seed(const Photo& photo, int effect, uint8_t flags = 0) {
  const int width = photo.width - 1, height = photo.height - 1;
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(width),
                                static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(height),
                                static_cast<uint8_t>(height >> 8),
                                static_cast<uint8_t>(effect),
                                50,
                                0xE0,
                                0x50,
                                0x30,
                                0,
                                0,
                                flags};
  append_pixels(bytes, photo);
  return bytes;
}

// An engine seed: the all-zero header with a few settings, then the seed portrait.
std::vector<uint8_t> engine_seed(std::initializer_list<std::pair<int, uint8_t>> settings) {
  std::vector<uint8_t> bytes(fuzz::kHeaderBytes, 0);
  for (const auto& [offset, value] : settings) bytes[offset] = value;
  append_pixels(bytes, fuzz::close_portrait(fuzz::kSeedSide, fuzz::kSeedSide).photo);
  return bytes;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  using namespace quarnel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: portrait_seeds DIRECTORY\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  bool written = true;
  const Photo host_photo = fuzz::close_portrait(fuzz::kSeedSide, fuzz::kSeedSide).photo;
  for (int effect = 1; effect <= 5; ++effect) {
    written &= write(root / "host_fuzzer" / ("portrait-" + std::to_string(effect)),
                     host_seed(host_photo, effect));
  }
  written &= write(root / "host_fuzzer/odd", host_seed(fuzz::close_portrait(49, 41).photo, 4));
  written &= write(root / "host_fuzzer/full-style", host_seed(host_photo, 1, 8));
  // Settings: 4 layout, 6 mode or parts, 7 face count, 8 landmark kind.
  const std::vector<std::vector<uint8_t>> seeds = {engine_seed({}),
                                                   engine_seed({{6, 1}}),
                                                   engine_seed({{4, 1}}),
                                                   engine_seed({{8, 1}}),
                                                   engine_seed({{7, 3}, {40, 0}}),
                                                   engine_seed({{4, 2}, {6, 3}}),
                                                   engine_seed({{8, 2}, {6, 1}})};
  for (const char* fuzzer : {"engine_fuzzer", "parts_fuzzer"}) {
    for (size_t i = 0; i < seeds.size(); ++i) {
      written &= write(root / fuzzer / ("portrait-" + std::to_string(i)), seeds[i]);
    }
  }
  // The makeup fuzzer's: 95 points of the portrait's face on its 96 x 80 image, as signed offsets
  // from the centre, for each of its layouts, and no template blob after them.
  const auto face = framed_portrait(96, 80).face.points();
  for (const uint8_t layout : {0, 4, 8}) {
    std::vector<uint8_t> bytes = {layout, 100, 60, 0};
    for (const Point& point : face) {
      bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(point.x - 48)));
      bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(point.y - 40)));
    }
    written &= write(root / "makeup_fuzzer" / ("face-" + std::to_string(layout)), bytes);
  }
  return written ? 0 : 1;
}
