// inspect_pipeline CORPUS OUTPUT_FOLDER [SCENES]: runs the integrated engine, with the labelled
// faces and landmarks of the corpus's scenes in place of detection, once per host effect, and
// writes before and after sheets as PNG. In one process and one memory pool it runs every scene
// with every effect twice, in two rounds, checks that both runs give the same bytes and that the
// pool's free space does not shrink from call to call or from round to round, and prints the sample
// portraits' checksums.
//
// Then the same through the host's processImage, with the real detector and the repository's
// style (sheets host-EFFECT.png): every call must succeed (a failing call releases the engine),
// give the same bytes twice, leave the backgrounds as they were, and leave the heap in use no
// larger after the last pass than after the first. Last, the example's full style on the sample
// portraits, with the engine's step log.
#include <malloc.h>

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
#include "quarnel/facade.h"
#include "quarnel/host.h"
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
  param.blush.level_count = 1;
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
  cases.reserve(8);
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

// The photo with its last column and row repeated to even sides, as the host pads it.
Photo padded(const Photo& photo) {
  if (photo.width % 2 == 0 && photo.height % 2 == 0) return photo;
  Photo even(photo.width + (photo.width & 1), photo.height + (photo.height & 1));
  for (int y = 0; y < even.height; ++y) {
    for (int x = 0; x < even.width; ++x) {
      even.argb[static_cast<size_t>(y) * even.width + x] =
          photo.at(std::min(x, photo.width - 1), std::min(y, photo.height - 1));
    }
  }
  return even;
}

// `photo` cut back to the sides of `original`.
Photo unpadded(Photo photo, const Photo& original) {
  if (photo.width == original.width && photo.height == original.height) return photo;
  return cropped(photo, {0, 0, original.width, original.height});
}

// One processImage call on the facade that `engine` holds, as the Java native makes it.
struct HostResult {
  Photo photo;
  int32_t result;
};
HostResult host_retouch(const Photo& photo, Effect effect, int level = kLevel) {
  Frame frame(padded(photo));
  const int32_t width = frame.view().width, height = frame.view().height;
  const auto at = [&](Effect wanted) { return effect == wanted ? level : 0; };
  const int32_t result =
      processImage(frame.bytes().data(), width, height, at(kSoften), at(kSlender), at(kEyes),
                   at(kBrighten), at(kBlush), kBlushColour);
  return {unpadded(frame.to_photo(), photo), result};
}

Photo round_trip(const Photo& photo) { return unpadded(Frame(padded(photo)).to_photo(), photo); }

bool init_host(const std::string& style_path) {
  const std::vector<uint8_t> style = read_file(style_path);
  return engine.Init(kDataTypeStill) == kOk &&
         engine.LoadStyle(style.data(), static_cast<int32_t>(style.size())) == kOk;
}

size_t heap_in_use() { return mallinfo2().uordblks; }

double changed_share(const Photo& before, const Photo& after) {
  size_t changed = 0;
  for (size_t i = 0; i < before.argb.size(); ++i) changed += before.argb[i] != after.argb[i];
  return 100.0 * static_cast<double>(changed) / static_cast<double>(before.argb.size());
}

// The changed pixels' bounding box, as a share of the photo's sides.
std::string changed_box(const Photo& before, const Photo& after) {
  int left = before.width, top = before.height, right = -1, bottom = -1;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      if (before.at(x, y) == after.at(x, y)) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return "nothing changed";
  char text[96];
  std::snprintf(text, sizeof text, "changed within x %.2f..%.2f, y %.2f..%.2f",
                double(left) / before.width, double(right + 1) / before.width,
                double(top) / before.height, double(bottom + 1) / before.height);
  return text;
}

// Every effect through processImage on the corpus's scenes and backgrounds, in one process.
int host_scenes(const std::vector<Scene>& scenes, const std::vector<Background>& backgrounds,
                const std::string& output) {
  if (!init_host(project_path("assets/visage_fx/style.cng"))) return 1;
  int failures = 0, mismatches = 0, unchanged = 0, changed_backgrounds = 0;
  size_t heap_after_round[2] = {};
  for (int round = 0; round < 3; ++round) {
    for (int e = 0; e < kEffectCount; ++e) {
      const auto effect = static_cast<Effect>(e);
      std::vector<Photo> sheet;
      for (const Scene& scene : scenes) {
        const Photo photo = read_photo(scene.path);
        const HostResult first = host_retouch(photo, effect);
        const HostResult second = host_retouch(photo, effect);
        failures += first.result != kOk || second.result != kOk;
        mismatches += !(first.photo == second.photo);
        unchanged += first.photo == round_trip(photo);
        if (sheet.size() < 2 * 30) {
          sheet.push_back(photo);
          sheet.push_back(first.photo);
        }
      }
      if (round == 0) {
        write_png(output + "/host-" + kEffectNames[e] + ".png", contact_sheet(sheet, 6, 300));
      }
      for (const Background& background : backgrounds) {
        const Photo photo = read_photo(background.path);
        const HostResult result = host_retouch(photo, effect);
        failures += result.result != kOk;
        changed_backgrounds += !(result.photo == round_trip(photo));
      }
    }
    heap_after_round[round] = heap_in_use();
  }
  std::printf(
      "host: %zu scenes and %zu backgrounds x %d effects: failed calls %d, runs that "
      "differed %d, scene results with no change %d, changed backgrounds %d\n",
      scenes.size(), backgrounds.size(), int{kEffectCount}, failures, mismatches, unchanged,
      changed_backgrounds);
  std::printf(
      "host: heap in use after the first round of the five effects %zu, after the second "
      "%zu\n",
      heap_after_round[0], heap_after_round[1]);
  engine.Uninit();
  return failures || mismatches || changed_backgrounds || heap_after_round[1] > heap_after_round[0];
}

std::string* step_log = nullptr;
void catch_step(const char* text) {
  if (step_log) *step_log += text;
}

// The faces that the last reset logged: rectangle and roll.
std::string logged_faces(const std::string& log) {
  const size_t last = log.rfind("QNV_ResetFaceInImage");
  std::string faces;
  for (size_t at = log.find("----Face(", last); at != std::string::npos;
       at = log.find("----Face(", at + 1)) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at + 4, end - at - 4);
    if (line.find("FaceR") != std::string::npos) faces += " " + line;
  }
  return faces;
}

// Each effect through processImage on the sample portrait turned, framed at odd and at large
// sizes, and at level 0 and as an unknown effect: where the pixels changed, and the call's time.
void host_portraits(const std::string& output, const Scene& group) {
  if (!init_host(project_path("assets/visage_fx/style.cng"))) return;
  std::vector<std::pair<std::string, Photo>> cases;
  cases.reserve(8);
  for (int quarters = 0; quarters < 4; ++quarters) {
    cases.emplace_back("turned " + std::to_string(90 * quarters),
                       turned(astronaut(), quarters).photo);
  }
  cases.emplace_back("hopper", grace_hopper().photo);
  if (!group.path.empty()) {
    cases.emplace_back("group of " + std::to_string(group.faces.size()), read_photo(group.path));
  }
  cases.emplace_back("641 x 479", framed_portrait(641, 479).photo);
  cases.emplace_back("333 x 517", framed_portrait(333, 517).photo);
  cases.emplace_back("0.3 MP", framed_portrait(640, 480).photo);
  cases.emplace_back("12 MP", framed_portrait(4000, 3000).photo);
  cases.emplace_back("48 MP", framed_portrait(8000, 6000).photo);
  std::vector<Photo> sheet;
  for (const auto& [name, photo] : cases) {
    const Photo before = round_trip(photo);
    sheet.push_back(before);
    std::string log;
    step_log = &log;
    QNV_SetPrintf(catch_step);
    host_retouch(photo, kEyes);
    QNV_SetPrintf(nullptr);
    step_log = nullptr;
    std::printf("host %-10s faces:%s\n", name.c_str(), logged_faces(log).c_str());
    for (int e = 0; e < kEffectCount; ++e) {
      const auto start = std::chrono::steady_clock::now();
      const HostResult after = host_retouch(photo, static_cast<Effect>(e));
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      sheet.push_back(after.photo);
      std::printf("host %-10s %-8s %8.1f ms, result %d, %5.2f%% of pixels %s\n", name.c_str(),
                  kEffectNames[e], took.count(), after.result, changed_share(before, after.photo),
                  changed_box(before, after.photo).c_str());
    }
    int same = 0;
    for (int e = 0; e < kEffectCount; ++e) {
      same += host_retouch(photo, static_cast<Effect>(e), 0).photo == before;
    }
    std::printf("host %-10s level 0: %d of %d effects give the round trip\n", name.c_str(), same,
                int{kEffectCount});
  }
  write_png(output + "/host-portraits.png", contact_sheet(sheet, 1 + kEffectCount, 300));
  engine.Uninit();
}

// The example's full style: the steps that each effect's call on the portraits logs, and the
// before and after.
void host_full_style(const std::string& output) {
  if (!init_host(project_path("example/styles/full.cng"))) {
    std::printf("full style: the facade did not initialise\n");
    return;
  }
  std::string log;
  step_log = &log;
  QNV_SetPrintf(catch_step);
  std::vector<Photo> sheet;
  for (const Portrait* portrait : {&astronaut(), &grace_hopper()}) {
    sheet.push_back(round_trip(portrait->photo));
    for (int e = 0; e < kEffectCount; ++e) {
      log.clear();
      const HostResult after = host_retouch(portrait->photo, static_cast<Effect>(e));
      std::string steps;
      for (size_t at = log.find("----Face("); at != std::string::npos;
           at = log.find("----Face(", at + 1)) {
        const size_t end = log.find(" OK!", at);
        if (end != std::string::npos && end < log.find('\n', at) && at > 0 && log[at - 1] != '*') {
          steps += " " + log.substr(at + 12, end - at - 12);
        }
      }
      std::printf("full style, %s %d, result %d, steps:%s\n", kEffectNames[e], kLevel, after.result,
                  steps.c_str());
      sheet.push_back(after.photo);
    }
  }
  QNV_SetPrintf(nullptr);
  step_log = nullptr;
  write_png(output + "/host-full-style.png", contact_sheet(sheet, 1 + kEffectCount, 400));
  engine.Uninit();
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
  Scene group;  // The scene with the most labelled faces.
  for (Scene& scene : read_scenes(argv[1])) {
    if (scene.faces.size() > group.faces.size()) group = scene;
    if (scenes.size() < wanted && !scene.faces.empty()) scenes.push_back(std::move(scene));
  }
  std::vector<Background> backgrounds = read_backgrounds(argv[1], Split::kCheck);
  if (backgrounds.size() > wanted) backgrounds.resize(wanted);
  int changed_backgrounds = 0;
  std::vector<uint8_t> pool_bytes(256 << 20);
  MemHandle pool = MMemMgrCreate(pool_bytes.data(), static_cast<int32_t>(pool_bytes.size()));
  EngineHandle integrated = nullptr;
  if (QNV_Create(pool, nullptr, &integrated) != kOk) return 1;

  // The pool's largest free block after each scene's calls. It varies with where the blocks
  // fell, from scene to scene and from effect to effect, and the first round of all the effects
  // leaves what some of them keep for later calls. So growth shows as less free after a scene's
  // second call than after its first, or in the third round than at the same scene and effect
  // in the second.
  int mismatches = 0, growths = 0;
  int effect_growths[kEffectCount] = {};
  std::vector<int32_t> free_after[kEffectCount];
  for (std::vector<int32_t>& free : free_after) free.resize(scenes.size());
  for (int round = 0; round < 3; ++round) {
    for (int e = 0; e < kEffectCount; ++e) {
      const auto effect = static_cast<Effect>(e);
      std::vector<Photo> sheet;
      for (size_t index = 0; index < scenes.size(); ++index) {
        const Scene& scene = scenes[index];
        const Photo photo = read_photo(scene.path);
        const Photo first = retouch(integrated, photo, scene.faces, effect);
        const int32_t free_once = GetMaxAllocMemSize(pool);
        const Photo second = retouch(integrated, photo, scene.faces, effect);
        mismatches += !(first == second);
        const int32_t free_now = GetMaxAllocMemSize(pool);
        if (round < 2) free_after[e][index] = free_now;
        const bool grew = free_now < free_once || free_now < free_after[e][index];
        growths += grew;
        effect_growths[e] += grew;
        if (round == 0 && sheet.size() < 2 * 30) {
          sheet.push_back(Frame(photo).to_photo());
          sheet.push_back(first);
        }
      }
      for (size_t index = 0; index < backgrounds.size(); ++index) {
        const Photo photo = read_photo(backgrounds[index].path);
        changed_backgrounds += !(retouch(integrated, photo, {}, effect) == Frame(photo).to_photo());
      }
      if (round > 0) continue;
      write_png(output + "/" + kEffectNames[e] + ".png", contact_sheet(sheet, 6, 300));
      for (const Portrait* portrait : {&astronaut(), &grace_hopper()}) {
        const Photo result = retouch(integrated, portrait->photo, {portrait->face}, effect);
        std::printf("%-8s %s %016llx\n", kEffectNames[e],
                    portrait == &astronaut() ? "astronaut" : "hopper",
                    static_cast<unsigned long long>(checksum(result)));
        if (portrait == &astronaut()) {
          write_png(output + "/astronaut-" + kEffectNames[e] + ".png", result);
        }
      }
    }
  }
  portraits(integrated, output);
  std::printf("scenes %zu, runs that differed %d, calls after which the pool had less free %d (",
              scenes.size(), mismatches, growths);
  for (int e = 0; e < kEffectCount; ++e) std::printf(" %s %d", kEffectNames[e], effect_growths[e]);
  std::printf(" )\n");
  std::printf("backgrounds %zu, changed beyond the colour round trip %d\n", backgrounds.size(),
              changed_backgrounds);
  QNV_Release(integrated);
  MMemMgrDestroy(pool);
  host_full_style(output);
  host_portraits(output, group);
  const int host_faults = host_scenes(scenes, backgrounds, output);
  return mismatches || growths || changed_backgrounds || host_faults;
}
