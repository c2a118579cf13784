// The skin engine's mask as the host's road builds it (the whole image through the skin table, at
// the mask's own scale, box-smoothed) on the `check` faces at 1 megapixel and on the `check`
// backgrounds: the cheeks and the forehead by the face's cheek luma in thirds, the irises, brows
// and lip centres by the face's width in mask cells, the share of backgrounds taken for skin, and
// the overlap of the mask with the landmarks' skin.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/landmark_slots.h"
#include "common/corpus.h"
#include "common/photo_file.h"
#include "common/skin_measures.h"
#include "common/skin_regions.h"
#include "evaluate/evaluation.h"
#include "quarnel/skin.h"

namespace quarnel {
namespace {

constexpr uint8_t kSkinCut = 128;

// The host's mask of a photo with its face, if any, read at photo pixels.
class HostMask {
 public:
  // The crop rounds each side down to an even number, 1001 to 1000. The box, roll and points are
  // locals that `faces` points into, so the engine calls that use them stay inside this
  // constructor. Without a face, `faces` stays zeroed.
  explicit HostMask(const Photo& photo, const FaceLabel* face = nullptr) {
    const SkinFrame frame(cropped(photo, {0, 0, photo.width & ~1, photo.height & ~1}));
    Rect box{};
    int32_t roll = 0;
    std::array<Point, kLandmarkCount> points{};
    OutlineEntry outline{points.data(), kLandmarkCount};
    SkinFaces faces{};
    if (face != nullptr) {
      box = face->box();
      points = face->points();
      faces = {&box, &roll, &outline, 1, nullptr};
    }
    // Each call runs only if the one before returned 0. A failure on the way leaves the mask's
    // data null, which is what valid() reports.
    if (QPL_Init(nullptr, kSkinWholeImage | kSkinMaskFromExtractor, &engine_) == 0 &&
        QPL_ResetFacesInImage(engine_, &frame.image, &faces) == 0) {
      QPL_SkinMaskDetect(engine_, nullptr, nullptr, &mask_);
    }
    // Photo pixels per mask cell, from the cropped width: 1000 pixels over 250 cells give 4. It
    // stays 1 when there is no mask.
    if (mask_.data != nullptr) scale_ = frame.image.width / mask_.width;
  }
  ~HostMask() { QPL_UnInit(engine_); }
  // The destructor ends the engine, so a copy would end the same one twice.
  HostMask(const HostMask&) = delete;
  HostMask& operator=(const HostMask&) = delete;

  bool valid() const { return mask_.data != nullptr; }
  int scale() const { return scale_; }
  // Call only when valid(). The clamp gives pixels past the mask the nearest edge cell: with a
  // photo 1001 wide, scale 4 and 250 cells, x = 1000 gives column 250, which becomes 249. Rows are
  // stepped by the pitch, which need not equal the width.
  int at(int x, int y) const {
    const int column = std::clamp(x / scale_, 0, mask_.width - 1);
    const int row = std::clamp(y / scale_, 0, mask_.height - 1);
    return mask_.data[row * mask_.pitch + column];
  }
  // Right and bottom are exclusive, and an empty rectangle gives 0. The sum runs over photo
  // pixels, so a cell that the rectangle only partly covers weighs by the pixels inside it.
  double mean(const Rect& rect) const {
    double sum = 0;
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x, ++count) sum += at(x, y);
    }
    return count == 0 ? 0 : sum / count;
  }

 private:
  SkinEngine* engine_ = nullptr;
  SkinMask mask_{};
  int scale_ = 1;
};

// Replaces `face` with its scaled self, so callers pass a copy. For 4000 x 3000 at 1 megapixel the
// scale is about 0.2887, giving 1154 x 866 after rounding down to even sides.
Photo at_megapixels(const Photo& photo, FaceLabel& face, double megapixels) {
  const double scale =
      std::sqrt(megapixels * 1e6 / (static_cast<double>(photo.width) * photo.height));
  const int width = static_cast<int>(photo.width * scale) & ~1;
  const int height = static_cast<int>(photo.height * scale) & ~1;
  // The ratio is taken from the rounded width, not from `scale`, so that the landmarks follow the
  // pixels really produced: 1154 / 4000 in the example above.
  face =
      face.mapped(Mapping::similarity({0, 0}, {0, 0}, static_cast<double>(width) / photo.width, 0));
  return resized(photo, width, height);
}

// The mean of a run of landmarks, rounded to the nearest pixel. The range's end is exclusive and
// its count must not be zero.
Point centre_of(const FaceLabel& face, SlotRange slots) {
  double x = 0, y = 0;
  for (int slot = slots.first; slot < slots.end(); ++slot) {
    x += face.landmarks[slot].x;
    y += face.landmarks[slot].y;
  }
  return {static_cast<int>(std::lround(x / slots.count)),
          static_cast<int>(std::lround(y / slots.count))};
}

Point between(const FaceLabel& face, int a, int b) {
  return {static_cast<int>(std::lround((face.landmarks[a].x + face.landmarks[b].x) / 2)),
          static_cast<int>(std::lround((face.landmarks[a].y + face.landmarks[b].y) / 2))};
}

// The landmarks' skin and non-skin of one face, as pixel counts that the mask takes for skin.
struct Overlap {
  double skin = 0, skin_taken = 0, features = 0, features_taken = 0;
};

struct FaceMeasure {
  double cheek_luma;
  double cheeks, forehead;   // Mean mask values of the patches.
  // A face 300 pixels wide on a mask of scale 4 is 75 cells. The width classes in
  // evaluate_skin_mask compare against this.
  double width;              // The face's side in mask cells.
  // The order must match kParts in evaluate_skin_mask, which labels these values by index.
  std::array<int, 4> parts;  // Mask values at both irises, the brows' centres, the lips' centres.
  Overlap overlap;
};

// The photo, the face and the mask must share one scale, and the mask must be valid. Patches 0 and
// 1 are averaged as the cheeks and patch 2 is read as the forehead.
FaceMeasure measure(const Photo& photo, const FaceLabel& face, const HostMask& mask) {
  FaceMeasure out{cheek_luma(photo, face), 0, 0, face.side / mask.scale(), {}, {}};
  const std::vector<Rect> patches = skin_patches(face);
  out.cheeks = (mask.mean(patches[0]) + mask.mean(patches[1])) / 2;
  out.forehead = mask.mean(patches[2]);
  const auto value = [&](Point p) { return mask.at(p.x, p.y); };
  // The larger of the two sides is kept, so one iris read as skin shows even if the other is not:
  // 20 and 200 give 200.
  out.parts = {
      std::max(value(centre_of(face, kLeftEyeSlots)), value(centre_of(face, kRightEyeSlots))),
      std::max(value(centre_of(face, kLeftBrowSlots)), value(centre_of(face, kRightBrowSlots))),
      value(between(face, kUpperLipTop, kInnerLipTop)),
      value(between(face, kLowerLipBottom, kInnerLipBottom))};
  for (const Point& p : face_skin_pixels(photo, face)) {
    ++out.overlap.skin;
    out.overlap.skin_taken += mask.at(p.x, p.y) >= kSkinCut;
  }
  for (const Point& p : feature_pixels(photo, face)) {
    ++out.overlap.features;
    out.overlap.features_taken += mask.at(p.x, p.y) >= kSkinCut;
  }
  return out;
}

// Pools pixels over the faces, so large faces weigh more, whereas median_of counts each face once.
// No pixels at all give 0.
double rate(const std::vector<FaceMeasure>& faces, bool skin) {
  double all = 0, taken = 0;
  for (const FaceMeasure& face : faces) {
    all += skin ? face.overlap.skin : face.overlap.features;
    taken += skin ? face.overlap.skin_taken : face.overlap.features_taken;
  }
  return taken / std::max(all, 1.0);
}

template <typename Field>
double median_of(const std::vector<FaceMeasure>& faces, Field field) {
  std::vector<double> values;
  values.reserve(faces.size());
  for (const FaceMeasure& face : faces) values.push_back(field(face));
  return median(values);
}

// The photo and its mask side by side at `megapixels`, reduced to a sheet's cell.
void show(const Photo& photo, const HostMask& mask, std::vector<Photo>& sheet) {
  // The copy only supplies the size; every pixel is then overwritten with its mask value as grey.
  // The photo goes in just before its mask, and the sheets' even column counts keep each pair on
  // one row.
  Photo shown = photo;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const int v = mask.at(x, y);
      shown.at(x, y) = argb_of(v, v, v);
    }
  }
  sheet.push_back(photo);
  sheet.push_back(std::move(shown));
}

void evaluate_skin_mask(Report& report) {
  std::vector<FaceMeasure> faces;
  std::vector<Photo> sheet, large_sheet;
  for (const FaceCrop& crop : read_face_crops(report.corpus(), Split::kCheck)) {
    if (std::abs(crop.face.yaw) > 30) continue;
    // A copy, because at_megapixels rescales it in place and the 12 megapixel picture below starts
    // again from the crop's own label.
    FaceLabel face = crop.face;
    const Photo photo = at_megapixels(read_photo(crop.path), face, 1.0);
    const HostMask mask(photo, &face);
    if (!mask.valid()) continue;
    faces.push_back(measure(photo, face, mask));
    // Each call to show adds two entries, so 48 means 24 faces here and 8 means 4 faces on the
    // large sheet.
    if (report.wants_pictures() && sheet.size() < 48 && faces.size() % 14 == 0) {
      show(photo, mask, sheet);
      if (large_sheet.size() < 8) {
        FaceLabel large_face = crop.face;
        const Photo large = at_megapixels(read_photo(crop.path), large_face, 12.0);
        // The temporary mask lives until show returns, which is long enough because show copies
        // its values into pixels.
        show(large, HostMask(large, &large_face), large_sheet);
      }
    }
  }
  std::sort(faces.begin(), faces.end(),
            [](const FaceMeasure& a, const FaceMeasure& b) { return a.cheek_luma < b.cheek_luma; });
  const size_t third = faces.size() / 3;
  const char* const kThirds[3] = {"darkest", "middle", "lightest"};
  double weakest_cheeks = 255, weakest_forehead = 255;
  for (int t = 0; t < 3; ++t) {
    // The last third runs to the end and takes the remainder: 100 faces split into 33, 33 and 34.
    const std::vector<FaceMeasure> part(faces.begin() + t * third,
                                        t == 2 ? faces.end() : faces.begin() + (t + 1) * third);
    const double cheeks = median_of(part, [](const FaceMeasure& f) { return f.cheeks; });
    const double forehead = median_of(part, [](const FaceMeasure& f) { return f.forehead; });
    report.note(std::string("skin mask: median cheek value, ") + kThirds[t] + " third", cheeks);
    report.note(std::string("skin mask: median forehead value, ") + kThirds[t] + " third",
                forehead);
    weakest_cheeks = std::min(weakest_cheeks, cheeks);
    weakest_forehead = std::min(weakest_forehead, forehead);
  }
  report.at_least("skin mask: median cheek value, weakest third", weakest_cheeks, 247.9);
  report.at_least("skin mask: median forehead value, weakest third", weakest_forehead, 254.1);

  const char* const kParts[4] = {"irises", "brows' centres", "upper lip", "lower lip"};
  // The classes are cumulative, not bands: a face of 70 cells counts under 0, 48 and 64 but not
  // under 80.
  for (const double least_width : {0.0, 48.0, 64.0, 80.0}) {
    std::vector<FaceMeasure> wide;
    for (const FaceMeasure& face : faces) {
      if (face.width >= least_width) wide.push_back(face);
    }
    for (int p = 0; p < 4; ++p) {
      report.note("skin mask: median at the " + std::string(kParts[p]) + ", faces of " +
                      std::to_string(static_cast<int>(least_width)) + " cells or more",
                  median_of(wide, [p](const FaceMeasure& f) { return f.parts[p]; }));
    }
  }

  int64_t pixels = 0, taken = 0;
  for (const Background& background : read_backgrounds(report.corpus(), Split::kCheck)) {
    if (background.shows_people) continue;
    const Photo photo = read_photo(background.path);
    // A side of 1 would round down to 0 and leave HostMask an empty crop.
    if (photo.width < 2 || photo.height < 2) continue;
    const HostMask mask(photo);
    if (!mask.valid()) continue;
    // The same even limits as HostMask's crop, so no pixel is counted through a clamped edge cell.
    for (int y = 0; y < (photo.height & ~1); ++y) {
      for (int x = 0; x < (photo.width & ~1); ++x, ++pixels) taken += mask.at(x, y) >= kSkinCut;
    }
  }
  const double background_rate = static_cast<double>(taken) / std::max<int64_t>(pixels, 1);
  report.at_most("skin mask: % of background pixels at 128 or more", 100 * background_rate, 12.2);
  // Relies on the sort by cheek luma above, as the thirds do.
  const std::vector<FaceMeasure> darkest(faces.begin(), faces.begin() + third);
  report.note("skin mask: % of the landmarks' skin at 128 or more", 100 * rate(faces, true));
  report.note("skin mask: % of eyes, brows, lips and nostrils at 128 or more",
              100 * rate(faces, false));
  report.at_least("skin mask: overlap with the landmarks' skin (IoU)",
                  skin_overlap(rate(faces, true), rate(faces, false), background_rate), 0.605);
  report.at_least("skin mask: the same, darkest third",
                  skin_overlap(rate(darkest, true), rate(darkest, false), background_rate), 0.58);
  if (report.wants_pictures()) {
    report.picture("skin_mask_host_1mp", contact_sheet(sheet, 8, 250));
    report.picture("skin_mask_host_12mp", contact_sheet(large_sheet, 4, 800));
  }
}

const Evaluation registered("skin-mask", evaluate_skin_mask);

}  // namespace

// Intersection over union for an image taken as 30% skin, 5% features and 65% background. Taken
// and missed always add up to 0.30, so rates from 0 to 1 cannot make the divisor zero. Rates of
// 0.9, 0.4 and 0.1 give 0.27 / (0.27 + 0.03 + 0.085), about 0.70. It stands outside the unnamed
// namespace because the skin table's evaluation calls it too.
double skin_overlap(double skin_rate, double feature_rate, double background_rate) {
  const double taken = 0.30 * skin_rate;
  const double missed = 0.30 * (1 - skin_rate);
  const double false_skin = 0.05 * feature_rate + 0.65 * background_rate;
  return taken / (taken + missed + false_skin);
}
}  // namespace quarnel
