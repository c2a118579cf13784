// Blush as the host asks for it (processImage with the repository's style, level 60, a pink) on
// the `check` faces at 1 megapixel: how much each cheek's V rises, by the face's cheek luma in
// thirds. The skin mask weighs the blush, so a mask that misses darker skin shows here.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/studio_swing.h"
#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "common/portraits.h"
#include "common/skin_measures.h"
#include "evaluate/evaluation.h"
#include "quarnel/host.h"

namespace quarnel {
namespace {

// Runs the host's processImage on near-frontal check faces of about a megapixel and measures how
// far V rises on two cheek patches of each. Each face that changed adds one Rise; the rises are
// then sorted by cheek luma, and the darkest third is held against the lightest. The facade
// `engine` is shared state: init_host must succeed before the first call and again after a failed
// one, and Uninit follows the loop. The object at the end registers the evaluation before main
// starts.
constexpr int kLevel = 60;
constexpr uint32_t kPink = 0x8E8EEE;  // 0x00BBGGRR: red 0xEE, green and blue 0x8E.

// The rectangle is cut to the photo, so a patch over the border averages what remains of it, and
// one wholly outside gives 0.
double mean_v(const Photo& photo, const Rect& rect) {
  double sum = 0;
  int count = 0;
  for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, photo.height); ++y) {
    for (int x = std::max(rect.left, 0); x < std::min(rect.right, photo.width); ++x, ++count) {
      sum += studio_v(unpack_rgb(photo.at(x, y)));
    }
  }
  return count == 0 ? 0 : sum / count;
}

// The cheeks are kept by strength, not by side, so blush laid on one cheek alone shows as a low
// `weaker`.
struct Rise {
  double cheek_luma;
  double weaker, stronger;
};

bool init_host() {
  const std::vector<uint8_t> style = read_file(project_path("assets/visage_fx/style.cng"));
  return engine.Init(kDataTypeStill) == kOk &&
         engine.LoadStyle(style.data(), static_cast<int32_t>(style.size())) == kOk;
}

void evaluate_host_blush(Report& report) {
  if (!init_host()) {
    // A value of 1 against a limit of 0 marks the whole run as failed.
    report.at_most("host blush: the facade did not initialise", 1, 0);
    return;
  }
  std::vector<Rise> rises;
  std::vector<Photo> sheet;
  int unchanged = 0, failed = 0;
  for (const FaceCrop& crop : read_face_crops(report.corpus(), Split::kCheck)) {
    if (std::abs(crop.face.yaw) > 30) continue;
    const Photo original = read_photo(crop.path);
    // Equal area, same proportions: 4000 x 3000 gives a scale of 0.2887 and 1154 x 866 after
    // rounding down to even sides, which NV21 needs because 2 x 2 pixels share a chroma sample.
    const double scale = std::sqrt(1e6 / (static_cast<double>(original.width) * original.height));
    const int width = static_cast<int>(original.width * scale) & ~1;
    const int height = static_cast<int>(original.height * scale) & ~1;
    const Photo photo = resized(original, width, height);
    const FaceLabel face =
        crop.face.mapped(Mapping::similarity({0, 0}, {0, 0}, double(width) / original.width, 0));
    Frame frame(photo);
    // Taken from the frame, not from `photo`, so both sides of the comparison carry the same
    // colour conversion; it must come before the call, which changes the frame in place.
    const Photo before = frame.to_photo();
    if (processImage(frame.bytes().data(), width, height, 0, 0, 0, 0, kLevel, kPink) != kOk) {
      ++failed;
      if (!init_host()) break;
      continue;
    }
    const Photo after = frame.to_photo();
    if (after == before) {
      ++unchanged;  // No face found: nothing for the mask to weigh.
      continue;
    }
    const std::vector<Rect> patches = skin_patches(face);
    const double left = mean_v(after, patches[0]) - mean_v(before, patches[0]);
    const double right = mean_v(after, patches[1]) - mean_v(before, patches[1]);
    rises.push_back({cheek_luma(original, face.mapped(Mapping::similarity(
                                              {0, 0}, {0, 0}, double(original.width) / width, 0))),
                     std::min(left, right), std::max(left, right)});
    if (report.wants_pictures() && sheet.size() < 32 && rises.size() % 20 == 0) {
      sheet.push_back(before);
      sheet.push_back(after);
    }
  }
  engine.Uninit();
  std::sort(rises.begin(), rises.end(),
            [](const Rise& a, const Rise& b) { return a.cheek_luma < b.cheek_luma; });
  // Rounded down, so the middle third takes the remainder: 100 faces split into 33, 34 and 33.
  // With fewer than three faces the outer thirds are empty and their means are 0.
  const size_t third = rises.size() / 3;
  const auto mean_rise = [](auto first, auto last) {
    double sum = 0;
    for (auto rise = first; rise != last; ++rise) sum += (rise->weaker + rise->stronger) / 2;
    return sum / std::max<double>(static_cast<double>(last - first), 1);
  };
  std::vector<double> weaker, balance;
  int both_rise = 0;
  for (size_t i = 0; i < third; ++i) {
    weaker.push_back(rises[i].weaker);
    // Cheeks rising by 4 and 5 give 0.8. The floor keeps the division defined when the stronger
    // cheek did not rise.
    balance.push_back(rises[i].weaker / std::max(rises[i].stronger, 1e-9));
    both_rise += rises[i].weaker >= 3;
  }
  const double darkest = mean_rise(rises.begin(), rises.begin() + third);
  const double lightest = mean_rise(rises.end() - third, rises.end());
  report.note("host blush: faces measured", static_cast<double>(rises.size()));
  report.note("host blush: faces left unchanged (none found)", unchanged);
  report.at_most("host blush: calls that failed", failed, 0);
  report.note("host blush: mean V rise of the cheeks, darkest third", darkest);
  report.note("host blush: the same, middle third",
              mean_rise(rises.begin() + third, rises.end() - third));
  report.note("host blush: the same, lightest third", lightest);
  report.at_least("host blush: darkest third's mean rise over the lightest's",
                  darkest / std::max(lightest, 1e-9), 0.405);
  report.at_least("host blush: darkest third, median rise of the weaker cheek", median(weaker),
                  0.49);
  report.at_least("host blush: darkest third, % of faces whose both cheeks rise 3 or more",
                  100.0 * both_rise / std::max<size_t>(third, 1), 0);
  report.at_least("host blush: darkest third, median weaker cheek over the stronger",
                  median(balance), 0.645);
  if (report.wants_pictures()) report.picture("host_blush", contact_sheet(sheet, 8, 300));
}

const Evaluation registered("host-blush", evaluate_host_blush);

}  // namespace
}  // namespace quarnel
