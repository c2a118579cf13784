// The skin table on the `check` split: how much of each face's cheeks it takes for skin, for all
// faces and for the darkest third, how much of the backgrounds without people, and its overlap
// with the skin that the landmarks outline.
#include <algorithm>
#include <cmath>

#include "common/corpus.h"
#include "common/photo_file.h"
#include "common/skin_regions.h"
#include "evaluate/evaluation.h"
#include "models/skin_likelihood.h"

namespace quarnel {
namespace {

constexpr uint8_t kSkinCut = 128;

// The cut is inclusive: a table value of 128 counts as skin and 127 does not. The share of cheeks,
// the share of features and the share of backgrounds all go through this one test, so they stay
// comparable.
bool is_skin(uint32_t argb) { return quarnel_skin_likelihood[skin_cell(argb)] >= kSkinCut; }

// Raw counts are kept instead of a ratio per face, so that the shares below pool pixels: a face
// with 3000 cheek pixels weighs ten times as much as one with 300. The luma is only the sort key.
struct FaceScore {
  double cheek_luma;
  int64_t pixels;
  int64_t skin;
  // The landmarks' skin and non-skin of the face, and how much of each reads as skin.
  int64_t face_skin = 0, face_skin_taken = 0, features = 0, features_taken = 0;
};

void evaluate_skin(Report& report) {
  std::vector<FaceScore> scores;
  std::vector<Photo> pictures;
  for (const FaceCrop& crop : read_face_crops(report.corpus(), Split::kCheck)) {
    // A yaw of exactly 30 to either side still counts; anything beyond leaves the face out of
    // every figure.
    if (std::abs(crop.face.yaw) > 30) continue;
    Photo photo = read_photo(crop.path);
    FaceScore score{cheek_luma(photo, crop.face), 0, 0};
    for (const Point& pixel : cheek_pixels(photo, crop.face)) {
      ++score.pixels;
      score.skin += is_skin(photo.at(pixel.x, pixel.y));
    }
    for (const Point& pixel : face_skin_pixels(photo, crop.face)) {
      ++score.face_skin;
      score.face_skin_taken += is_skin(photo.at(pixel.x, pixel.y));
    }
    for (const Point& pixel : feature_pixels(photo, crop.face)) {
      ++score.features;
      score.features_taken += is_skin(photo.at(pixel.x, pixel.y));
    }
    scores.push_back(score);
    // The score is already pushed, so the 7th, 14th, 21st face and so on give a picture, up to 48.
    // This step overwrites the photo's pixels and moves it away, so it has to stay after all the
    // measuring.
    if (report.wants_pictures() && pictures.size() < 48 && scores.size() % 7 == 0) {
      for (uint32_t& pixel : photo.argb) {
        const int value = quarnel_skin_likelihood[skin_cell(pixel)];
        pixel = argb_of(value, value, value);
      }
      pictures.push_back(std::move(photo));
    }
  }
  // The divisor of at least 1 makes an empty range, or faces without cheek pixels, score 0 instead
  // of dividing by zero.
  const auto share = [](auto first, auto last) {
    int64_t pixels = 0, skin = 0;
    for (auto score = first; score != last; ++score) {
      pixels += score->pixels;
      skin += score->skin;
    }
    return 100.0 * skin / std::max<int64_t>(pixels, 1);
  };
  // Both "darkest third" figures take the front of this vector, so they hold only after this sort.
  // The third rounds down: 100 faces give 33.
  std::sort(scores.begin(), scores.end(),
            [](const FaceScore& a, const FaceScore& b) { return a.cheek_luma < b.cheek_luma; });
  report.at_least("skin: % of cheek pixels at 128 or more", share(scores.begin(), scores.end()),
                  90.9);
  report.at_least("skin: the same, darkest third of faces",
                  share(scores.begin(), scores.begin() + scores.size() / 3), 89.2);

  int64_t pixels = 0, skin = 0;
  for (const Background& background : read_backgrounds(report.corpus(), Split::kCheck)) {
    if (background.shows_people) continue;
    const Photo photo = read_photo(background.path);
    pixels += photo.argb.size();
    skin += std::count_if(photo.argb.begin(), photo.argb.end(), is_skin);
  }
  const double background_rate = static_cast<double>(skin) / pixels;
  report.at_most("skin: % of background pixels at 128 or more", 100 * background_rate, 13.8);
  // Rates are pooled over the faces first and combined once; the background rate is the same for
  // all faces and for the darkest third, so the two overlaps differ only through the faces.
  const auto overlap = [background_rate](auto first, auto last) {
    double face_skin = 0, face_skin_taken = 0, features = 0, features_taken = 0;
    for (auto score = first; score != last; ++score) {
      face_skin += static_cast<double>(score->face_skin);
      face_skin_taken += static_cast<double>(score->face_skin_taken);
      features += static_cast<double>(score->features);
      features_taken += static_cast<double>(score->features_taken);
    }
    return skin_overlap(face_skin_taken / std::max(face_skin, 1.0),
                        features_taken / std::max(features, 1.0), background_rate);
  };
  report.at_least("skin: overlap with the landmarks' skin (IoU)",
                  overlap(scores.begin(), scores.end()), 0.59);
  report.at_least("skin: the same, darkest third",
                  overlap(scores.begin(), scores.begin() + scores.size() / 3), 0.57);
  if (report.wants_pictures()) report.picture("skin_masks", contact_sheet(pictures, 8, 160));
}

const Evaluation registered("skin", evaluate_skin);

}  // namespace
}  // namespace quarnel
