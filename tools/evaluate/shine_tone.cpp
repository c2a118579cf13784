// Shine removal and the skin's colour as the host runs them (evaluate/host_effects.h). The host's
// style enables no shine removal; here it gets one record more that enables it at the level
// measured, so the road, the faces and the landmarks are the host's own. Brightening is the host's
// effect 5; skin tone, which the natives never set, is taken through the facade's own setting
// before the same call.
#include <cstdint>
#include <string>
#include <vector>

#include "evaluate/evaluation.h"
#include "evaluate/host_effects.h"
#include "quarnel/host.h"

namespace quarnel {
namespace {

void word(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The repository's style with shine removal enabled at `level`: tag 5, mode 1, the level, an empty
// image section and no colour.
std::vector<uint8_t> shine_style(int level) {
  std::vector<uint8_t> style = repository_style();
  for (const uint32_t value : {5u, 1u, static_cast<uint32_t>(level), 0u, 0u, 0u}) {
    word(style, value);
  }
  return style;
}

bool run_shine(Nv21Photo& image, int level) {
  const std::vector<uint8_t> style = level > 0 ? shine_style(level) : repository_style();
  if (engine.LoadStyle(style.data(), static_cast<int32_t>(style.size())) != kOk) return false;
  return processImage(image.bytes.data(), image.width, image.height, 0, 0, 0, 0, 0, 0) == kOk;
}

// A warm light skin colour, 0x00BBGGRR: red 0xEF, green 0xD7, blue 0xAB.
constexpr uint32_t kWarmSkin = 0xABD7EF;

// The facade's skin tone at `level` for both its luma and its chroma, toward a warm skin colour:
// a caller of the facade's own entries gets it; the host's natives do not.
bool run_skin_tone(Nv21Photo& image, int level) {
  const SkinToneInfo tone = {level, level, kWarmSkin};
  engine.SetSkinToneInfo(&tone);
  return processImage(image.bytes.data(), image.width, image.height, 0, 0, 0, 0, 0, 0) == kOk;
}

bool run_brighten(Nv21Photo& image, int level) {
  return processImage(image.bytes.data(), image.width, image.height, 0, 0, 0, level, 0, 0) == kOk;
}

// Recorded figures, by size (1 and 12 MP) and level (50 and 100): what the committed code scores.
struct ShineRecord {
  double catch_light;      // 10th percentile of the catch-lights' change, at least.
  double rise;             // Largest rise of any pixel, at most.
  double changed_outside;  // The largest share of pixels changed away from the faces, at most.
  double clothing_dimmed;  // Median share dimmed below the chin, at most.
  double skin_top;         // Median fall of the skin's brightest luma, at least.
};
constexpr ShineRecord kShineRecords[2][2] = {{{0, 78, 0.2, 0.01, 3}, {0, 77, 0.2, 0.01, 5}},
                                             {{-5.5, 6, 0.2, 0.01, 3}, {-10, 6, 0.2, 0.01, 4}}};

void judge_shine(Report& report, const std::string& at, const EffectFigures& f, int size,
                 int level) {
  const ShineRecord& record = kShineRecords[size][level];
  report.note(at + "catch-lights' luma change, median", median(f.catch_light));
  report.at_least(at + "catch-lights' luma change, 10th percentile",
                  percentile_of(f.catch_light, 0.1), record.catch_light);
  report.note(at + "catch-lights' largest drop, 90th percentile",
              -percentile_of(f.catch_worst, 0.1));
  report.at_most(at + "largest rise of any pixel", fold_max(f.rise), record.rise);
  report.note(at + "largest rise of any pixel, median over photos", median(f.rise));
  report.note(at + "largest rise away from the faces", fold_max(f.rise_outside));
  report.note(at + "% of the pixels away from the faces changed, median",
              median(f.changed_outside));
  report.at_most(at + "the same, largest", fold_max(f.changed_outside), record.changed_outside);
  report.at_most(at + "below the chin, % dimmed by 3 or more, median", median(f.clothing_dimmed),
                 record.clothing_dimmed);
  report.note(at + "below the chin, largest dimming, median", median(f.clothing_worst));
  report.note(at + "lip centres, luma change, median", median(f.lip_luma));
  report.note(at + "lip centres, chroma change, median", median(f.lip_chroma));
  report.at_least(at + "face skin, fall of the 99th percentile luma, median", median(f.skin_top),
                  record.skin_top);
}

struct ToneRecord {
  double grey_shift;  // Mean chroma change of the grey beside the face, at most.
  double lip_chroma;  // Median change of the lips' chroma, at least.
  double rise;
};
constexpr ToneRecord kToneRecords[2][2] = {{{0.8, 0.2, 24}, {2.2, 0.6, 55}},
                                           {{0.85, 0.1, 24}, {2.15, 0.3, 54}}};

void judge_colour(Report& report, const std::string& at, const EffectFigures& f,
                  const ToneRecord& record) {
  report.note(at + "face skin, mean luma change, median", median(f.skin_luma));
  report.note(at + "beside the face, mean luma change, median", median(f.beside_luma));
  report.at_most(at + "grey beside the face, mean chroma change, median", median(f.grey_shift),
                 record.grey_shift);
  report.note(at + "the same, 90th percentile", percentile_of(f.grey_shift, 0.9));
  report.note(at + "grey beside the face, V change, median (orange: V up, U down)",
              median(f.grey_v));
  report.note(at + "grey beside the face, U change, median", median(f.grey_u));
  report.note(at + "lip centres, luma change, median", median(f.lip_luma));
  report.at_least(at + "lip centres, chroma change, median", median(f.lip_chroma),
                  record.lip_chroma);
  report.note(at + "lip centres, chroma change, 10th percentile", percentile_of(f.lip_chroma, 0.1));
  report.note(at + "lip centres, U change, median", median(f.lip_u));
  report.note(at + "lip centres, V change, median", median(f.lip_v));
  report.note(at + "catch-lights' luma change, median", median(f.catch_light));
  report.at_most(at + "largest rise of any pixel", fold_max(f.rise), record.rise);
}

void judge_tone(Report& report, const std::string& at, const EffectFigures& f, int size,
                int level) {
  judge_colour(report, at, f, kToneRecords[size][level]);
}

constexpr ToneRecord kSkinToneRecords[2][2] = {{{0.9, -2.05, 41}, {1.5, -2.1, 83}},
                                               {{0.65, -1.95, 41}, {1.15, -1.0, 83}}};

void judge_skin_tone(Report& report, const std::string& at, const EffectFigures& f, int size,
                     int level) {
  judge_colour(report, at, f, kSkinToneRecords[size][level]);
}

void evaluate_shine(Report& report) { run_host_effect(report, "shine", run_shine, 8, judge_shine); }
void evaluate_tone(Report& report) {
  run_host_effect(report, "tone", run_brighten, 2, judge_tone);
  run_host_effect(report, "skin-tone", run_skin_tone, 4, judge_skin_tone);
}

const Evaluation shine("shine", evaluate_shine);
const Evaluation tone("tone", evaluate_tone);

}  // namespace
}  // namespace quarnel
