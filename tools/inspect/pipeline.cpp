// inspect_pipeline CORPUS OUTPUT_FOLDER [SCENES]: runs the integrated engine, with the labelled
// faces and landmarks of the corpus's scenes in place of detection, once per host effect, and
// writes before and after sheets as PNG. In one process and one memory pool it runs every scene
// with every effect twice, checks that both runs give the same bytes and that the pool's free
// space does not shrink from call to call, and prints the sample portraits' checksums.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "common/portraits.h"
#include "quarnel/engine.h"
#include "quarnel/memory.h"

namespace quarnel {
namespace {

enum Effect { kSoften, kSlender, kEyes, kBlush, kBrighten, kEffectCount };
const char* const kEffectNames[kEffectCount] = {"soften", "slender", "eyes", "blush", "brighten"};
constexpr int kLevel = 100;
constexpr uint32_t kBlushColour = 0x3050E0;

// What the host's setters do for one effect: that effect on at its level, the others off.
void set_effect(ParamBlock& param, Effect effect) {
  auto set = [](int8_t* statuses, int32_t& level, int32_t value) {
    level = value;
    QNV_Set_Status(statuses, value > 0 ? kStatusEnable : kStatusDisable, -1);
  };
  set(param.skin_soften.status, param.skin_soften.level, effect == kSoften ? kLevel : 0);
  set(param.slender_face.status, param.slender_face.level, effect == kSlender ? kLevel : 0);
  set(param.eye_enlargement.status, param.eye_enlargement.level, effect == kEyes ? kLevel : 0);
  set(param.skin_bright.status, param.skin_bright.level, effect == kBrighten ? kLevel : 0);
  set(param.blush.status, param.blush.levels[0], effect == kBlush ? kLevel : 0);
  param.blush.colours[0] = 0x00FFFFFF;
  param.blush.colours[1] = kBlushColour;
  param.blush.colour_count = 2;
  QNV_Set_Status(param.depouch.status, kStatusDisable, -1);
}

struct Faces {
  FaceList list{};
  std::vector<std::array<Point, kLandmarkCount>> points;
  OutlineEntry table[kMaxFaces] = {};

  explicit Faces(const std::vector<FaceLabel>& labels) {
    for (const FaceLabel& label : labels) {
      if (list.lFaceNum == kMaxFaces) break;
      const int face = list.lFaceNum++;
      list.rects[face] = label.box();
      // The nearest quarter turn: the engine reshapes faces that stand on one.
      const int quarters = static_cast<int>(std::lround(label.roll / 90.0f));
      list.roll[face] = ((quarters % 4 + 4) % 4) * 90;
      points.push_back(label.points());
    }
    for (size_t i = 0; i < points.size(); ++i) table[i] = {points[i].data(), kLandmarkCount};
  }
};

Photo retouch(EngineHandle engine, const Photo& photo, const std::vector<FaceLabel>& labels,
              Effect effect) {
  Frame frame(photo);
  const Offscreen image = frame.host();
  Faces faces(labels);
  ParamBlock param{};
  QNV_ResetFaceInImage(engine, &image, &faces.list, faces.list.lFaceNum ? faces.table : nullptr,
                       &param, nullptr, kModeHostStill);
  set_effect(param, effect);
  QNV_Process(engine, &image, &param, nullptr, &image, nullptr, nullptr);
  return frame.to_photo();
}

uint64_t checksum(const Photo& photo) {
  uint64_t hash = 1469598103934665603ull;
  for (const uint32_t pixel : photo.argb) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash = (hash ^ ((pixel >> shift) & 0xFF)) * 1099511628211ull;
    }
  }
  return hash;
}

// The effects that have their engine, on the sample portrait turned, framed at odd and at large
// sizes: a sheet of before and after, and the time of each call.
void portraits(EngineHandle engine, const std::string& output) {
  std::vector<std::pair<std::string, Portrait>> cases;
  for (int quarters = 0; quarters < 4; ++quarters) {
    cases.emplace_back("turned " + std::to_string(90 * quarters), turned(astronaut(), quarters));
  }
  cases.emplace_back("641 x 479", framed_portrait(641, 479));
  cases.emplace_back("0.3 MP", framed_portrait(640, 480));
  cases.emplace_back("12 MP", framed_portrait(4000, 3000));
  cases.emplace_back("48 MP", framed_portrait(8000, 6000));
  std::vector<Photo> sheet;
  for (const auto& [name, portrait] : cases) {
    const Photo before = Frame(portrait.photo).to_photo();
    sheet.push_back(before);
    for (const Effect effect : {kSlender, kEyes}) {
      const auto start = std::chrono::steady_clock::now();
      sheet.push_back(retouch(engine, portrait.photo, {portrait.face}, effect));
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      size_t changed = 0;
      for (size_t i = 0; i < before.argb.size(); ++i) {
        changed += before.argb[i] != sheet.back().argb[i];
      }
      std::printf("%-10s %-8s %8.1f ms with the tool's conversions, %5.2f%% of pixels changed\n",
                  name.c_str(), kEffectNames[effect], took.count(),
                  100.0 * static_cast<double>(changed) / static_cast<double>(before.argb.size()));
    }
  }
  write_png(output + "/portraits.png", contact_sheet(sheet, 3, 400));
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  using namespace quarnel;
  if (argc < 3) {
    std::fprintf(stderr, "usage: inspect_pipeline CORPUS OUTPUT_FOLDER [SCENES]\n");
    return 2;
  }
  const std::string output = argv[2];
  const size_t wanted = argc > 3 ? std::stoul(argv[3]) : 30;
  std::vector<Scene> scenes;
  for (Scene& scene : read_scenes(argv[1])) {
    if (scenes.size() == wanted) break;
    if (!scene.faces.empty()) scenes.push_back(std::move(scene));
  }
  std::vector<Background> backgrounds = read_backgrounds(argv[1], Split::kCheck);
  if (backgrounds.size() > wanted) backgrounds.resize(wanted);
  int changed_backgrounds = 0;
  std::vector<uint8_t> pool_bytes(256 << 20);
  MemHandle pool = MMemMgrCreate(pool_bytes.data(), static_cast<int32_t>(pool_bytes.size()));
  EngineHandle engine = nullptr;
  if (QNV_Create(pool, nullptr, &engine) != kOk) return 1;

  // The pool's largest free block after each scene's calls. It varies from scene to scene with
  // where the blocks fell, so growth shows as less free after a scene than at that scene before.
  int mismatches = 0, growths = 0;
  std::vector<int32_t> free_after(scenes.size(), -1);
  for (int e = 0; e < kEffectCount; ++e) {
    const auto effect = static_cast<Effect>(e);
    std::vector<Photo> sheet;
    for (size_t index = 0; index < scenes.size(); ++index) {
      const Scene& scene = scenes[index];
      const Photo photo = read_photo(scene.path);
      const Photo first = retouch(engine, photo, scene.faces, effect);
      const int32_t free_once = GetMaxAllocMemSize(pool);
      const Photo second = retouch(engine, photo, scene.faces, effect);
      mismatches += !(first == second);
      const int32_t free_now = GetMaxAllocMemSize(pool);
      if (free_after[index] < 0) free_after[index] = free_now;
      growths += free_now < free_once || free_now < free_after[index];
      if (sheet.size() < 2 * 30) {
        sheet.push_back(Frame(photo).to_photo());
        sheet.push_back(first);
      }
    }
    write_png(output + "/" + kEffectNames[e] + ".png", contact_sheet(sheet, 6, 300));
    for (size_t index = 0; index < backgrounds.size(); ++index) {
      const Photo photo = read_photo(backgrounds[index].path);
      changed_backgrounds += !(retouch(engine, photo, {}, effect) == Frame(photo).to_photo());
    }
    for (const Portrait* portrait : {&astronaut(), &grace_hopper()}) {
      const Photo result = retouch(engine, portrait->photo, {portrait->face}, effect);
      std::printf("%-8s %s %016llx\n", kEffectNames[e],
                  portrait == &astronaut() ? "astronaut" : "hopper",
                  static_cast<unsigned long long>(checksum(result)));
      if (portrait == &astronaut()) {
        write_png(output + "/astronaut-" + kEffectNames[e] + ".png", result);
      }
    }
  }
  portraits(engine, output);
  std::printf("scenes %zu, runs that differed %d, calls after which the pool had less free %d\n",
              scenes.size(), mismatches, growths);
  std::printf("backgrounds %zu, changed beyond the colour round trip %d\n", backgrounds.size(),
              changed_backgrounds);
  QNV_Release(engine);
  MMemMgrDestroy(pool);
  return mismatches || growths || changed_backgrounds;
}
