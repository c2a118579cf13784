// train_skin_table CORPUS OUT: the skin-likelihood table, 16 x 128 x 128 cells of studio-swing
// (Y >> 4, U >> 1, V >> 1).
//
// Three histograms of the `train` split, each photo or face weighing the same: skin (the cheeks and
// a band of forehead, each also seen a little darker and a little brighter, as a camera's exposure
// would move it), the face's own non-skin (eyes, brows, lips, nostrils) and the backgrounds that
// show no people. All three are smoothed over neighbouring cells along every axis, more along luma
// (cells of 16 levels), which light moves most, than along chroma (cells of 2).
//
// A cell reads the posterior probability of skin in its luma band at even odds, the class
// densities taken within the band: dark backgrounds crowd the dark bands, and a prior for all
// bands at once would leave darker skin low. A cell needs some evidence of skin before it can read
// high: the skin density gets a floor added to the other side, so that a colour seen on a few
// pixels of skin and never elsewhere stays low. The posterior is stretched monotonically to 0..255,
// and a few cells keep the fixed values that the engines are tuned to.
//
// No random numbers are drawn, and the sums are kept in fixed point, so the table depends on the
// photos alone, whatever the number of threads.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "common/photo_file.h"
#include "common/skin_regions.h"

namespace quarnel {
namespace {

constexpr int kLumaCells = 16;
constexpr int kChromaCells = 128;
constexpr int kBandCells = kChromaCells * kChromaCells;
constexpr int kCells = kLumaCells * kBandCells;

using Histogram = std::vector<double>;

// Faces turned further than this show too little of one cheek.
constexpr float kMaxYaw = 30;

// One photo's or face's weight in the fixed-point sums: integer addition does not depend on order.
constexpr double kUnit = 1099511627776.0;  // 2^40.

// Exposure steps of the skin samples, as gains on the gamma-encoded colour (a gain g in linear
// light is about g^(1/2.2) here). All steps of a face together weigh as much as the face, times
// the shape's exposure weight.
constexpr std::array<double, 4> kExposureGains = {0.55, 0.75, 1.2, 1.4};

uint32_t exposed(uint32_t argb, double gain) {
  const auto channel = [gain](uint32_t value) {
    return static_cast<int>(std::min<int64_t>(255, std::lround(value * gain)));
  };
  return argb_of(channel(argb >> 16 & 0xFF), channel(argb >> 8 & 0xFF), channel(argb & 0xFF));
}

// The cells of one face's skin as photographed, to judge the table face by face.
struct FaceSample {
  double cheek_luma;
  std::vector<int32_t> cells;
};

// Skin as photographed and at the other exposures, the face's non-skin, and the backgrounds.
struct Counts {
  std::vector<int64_t> photographed, exposed, features, background;
  std::vector<FaceSample> faces;
  Counts()
      : photographed(kCells, 0), exposed(kCells, 0), features(kCells, 0), background(kCells, 0) {}
};

void add(std::vector<int64_t>& into, const std::vector<int64_t>& from) {
  for (int cell = 0; cell < kCells; ++cell) into[cell] += from[cell];
}

void count_face(const FaceLabel& face, const Photo& photo, Counts& counts) {
  const std::vector<Point> skin = skin_pixels(photo, face);
  FaceSample sample{cheek_luma(photo, face), {}};
  for (const Point& pixel : skin) sample.cells.push_back(skin_cell(photo.at(pixel.x, pixel.y)));
  counts.faces.push_back(std::move(sample));
  if (!skin.empty()) {
    const auto weight = std::llround(kUnit / skin.size());
    const auto step_weight = std::llround(kUnit / (skin.size() * kExposureGains.size()));
    for (const Point& pixel : skin) {
      const uint32_t colour = photo.at(pixel.x, pixel.y);
      counts.photographed[skin_cell(colour)] += weight;
      for (const double gain : kExposureGains) {
        counts.exposed[skin_cell(exposed(colour, gain))] += step_weight;
      }
    }
  }
  const std::vector<Point> features = feature_pixels(photo, face);
  for (const Point& pixel : features) {
    counts.features[skin_cell(photo.at(pixel.x, pixel.y))] += std::llround(kUnit / features.size());
  }
}

Counts count(const std::string& corpus) {
  const std::vector<FaceCrop> crops = read_face_crops(corpus, Split::kTrain);
  const std::vector<Background> backgrounds = read_backgrounds(corpus, Split::kTrain);
  Counts total;
#pragma omp parallel
  {
    Counts local;
#pragma omp for schedule(dynamic, 16) nowait
    for (size_t index = 0; index < crops.size(); ++index) {
      if (std::abs(crops[index].face.yaw) > kMaxYaw) continue;
      count_face(crops[index].face, read_photo(crops[index].path), local);
    }
#pragma omp for schedule(dynamic, 16)
    for (size_t index = 0; index < backgrounds.size(); ++index) {
      if (backgrounds[index].shows_people) continue;
      const Photo photo = read_photo(backgrounds[index].path);
      const auto weight = std::llround(kUnit / photo.argb.size());
      for (uint32_t pixel : photo.argb) local.background[skin_cell(pixel)] += weight;
    }
#pragma omp critical
    {
      add(total.photographed, local.photographed);
      add(total.exposed, local.exposed);
      add(total.features, local.features);
      add(total.background, local.background);
      for (FaceSample& face : local.faces) total.faces.push_back(std::move(face));
    }
  }
  return total;
}

std::vector<double> gaussian(double sigma) {
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> weights(2 * radius + 1);
  double sum = 0;
  for (int offset = -radius; offset <= radius; ++offset) {
    sum += weights[offset + radius] = std::exp(-0.5 * offset * offset / (sigma * sigma));
  }
  for (double& weight : weights) weight /= sum;
  return weights;
}

// Convolves one axis of the histogram; beyond the ends counts nothing.
void smooth_axis(Histogram& histogram, int stride, int length, double sigma) {
  const std::vector<double> weights = gaussian(sigma);
  const int radius = static_cast<int>(weights.size() / 2);
  Histogram result(kCells, 0.0);
#pragma omp parallel for
  for (int cell = 0; cell < kCells; ++cell) {
    const int position = cell / stride % length;
    double sum = 0;
    for (int offset = -radius; offset <= radius; ++offset) {
      const int at = position + offset;
      if (at >= 0 && at < length)
        sum += weights[offset + radius] * histogram[cell + offset * stride];
    }
    result[cell] = sum;
  }
  histogram.swap(result);
}

Histogram smoothed(Histogram histogram, double luma_sigma, double chroma_sigma) {
  smooth_axis(histogram, kBandCells, kLumaCells, luma_sigma);
  smooth_axis(histogram, kChromaCells, kChromaCells, chroma_sigma);
  smooth_axis(histogram, 1, kChromaCells, chroma_sigma);
  return histogram;
}

// Each luma band scaled to a sum of 1: the density of the class's colours within the band. A band
// that holds less than `least_share` of the class is scaled as if it held that much, so that a
// handful of samples in an almost empty band does not read as a dense class.
void to_band_densities(Histogram& histogram, double least_share) {
  double total = 0;
  for (double count : histogram) total += count;
  for (int band = 0; band < kLumaCells; ++band) {
    double sum = 0;
    for (int cell = 0; cell < kBandCells; ++cell) sum += histogram[band * kBandCells + cell];
    const double scale = 1 / std::max(sum, least_share * total);
    for (int cell = 0; cell < kBandCells; ++cell) histogram[band * kBandCells + cell] *= scale;
  }
}

// Cells whose values the engines rely on, by the (Y, U, V) that falls in them.
struct FixedCell {
  int y, u, v;
  uint8_t value;
};
constexpr FixedCell kFixedCells[] = {
    {150, 110, 150, 255}, {100, 115, 145, 255}, {200, 120, 140, 255}, {50, 120, 140, 255},
    {200, 115, 145, 255}, {150, 128, 128, 8},   {240, 128, 128, 8},   {16, 128, 128, 5},
    {60, 128, 128, 4},    {0, 0, 0, 0},
};

struct Shape {
  double luma_sigma = 0.3;  // In cells.
  double chroma_sigma = 1.0;
  // The weight of the other exposures against the skin as photographed.
  double exposure_weight = 0.25;
  // The weight of the face's own non-skin against the backgrounds among the other colours.
  double feature_weight = 0.25;
  // A luma band with less than this share of a class counts as if it had this share; 1 gives
  // one prior for all bands.
  double least_band_share = 0.1;
  // The skin density, within a band, below which a cell cannot read as skin however rare the
  // other colours are; a share of the band's mean density.
  double evidence = 0.2;
  // A cell at the posterior of `low` or below reads 0, at `high` or above 255.
  double low = 0.28;
  double high = 0.65;
};

std::vector<uint8_t> table_of(const Counts& counts, const Shape& shape) {
  Histogram skin(kCells);
  for (int cell = 0; cell < kCells; ++cell) {
    skin[cell] = static_cast<double>(counts.photographed[cell]) +
                 shape.exposure_weight * static_cast<double>(counts.exposed[cell]);
  }
  skin = smoothed(std::move(skin), shape.luma_sigma, shape.chroma_sigma);
  Histogram features = smoothed({counts.features.begin(), counts.features.end()}, shape.luma_sigma,
                                shape.chroma_sigma);
  Histogram background = smoothed({counts.background.begin(), counts.background.end()},
                                  shape.luma_sigma, shape.chroma_sigma);
  to_band_densities(skin, shape.least_band_share);
  to_band_densities(features, shape.least_band_share);
  to_band_densities(background, shape.least_band_share);
  const double floor = shape.evidence / kBandCells;
  std::vector<uint8_t> table(kCells);
  for (int cell = 0; cell < kCells; ++cell) {
    const double other =
        (background[cell] + shape.feature_weight * features[cell]) / (1 + shape.feature_weight);
    const double posterior = skin[cell] / (skin[cell] + other + floor);
    const double stretched =
        std::clamp((posterior - shape.low) / (shape.high - shape.low), 0.0, 1.0);
    table[cell] = static_cast<uint8_t>(std::lround(255 * stretched));
  }
  for (const FixedCell& fixed : kFixedCells) {
    table[(fixed.y >> 4) * 16384 + (fixed.u >> 1) * 128 + (fixed.v >> 1)] = fixed.value;
  }
  return table;
}

// The share of a class's samples, unsmoothed, in cells that read 128 or more.
double taken(const std::vector<uint8_t>& table, const std::vector<int64_t>& counts) {
  double all = 0, skin = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    all += static_cast<double>(counts[cell]);
    skin += table[cell] >= 128 ? static_cast<double>(counts[cell]) : 0;
  }
  return 100 * skin / all;
}

// The share of the skin pixels of the darkest third of faces by cheek luma that read 128 or more.
double darkest_third_taken(const std::vector<uint8_t>& table, std::vector<FaceSample> faces) {
  std::sort(faces.begin(), faces.end(),
            [](const FaceSample& a, const FaceSample& b) { return a.cheek_luma < b.cheek_luma; });
  double all = 0, skin = 0;
  for (size_t face = 0; face < faces.size() / 3; ++face) {
    all += static_cast<double>(faces[face].cells.size());
    for (int32_t cell : faces[face].cells) skin += table[cell] >= 128;
  }
  return 100 * skin / std::max(all, 1.0);
}

int train(const std::string& corpus, const std::string& output, const Shape& shape) {
  const Counts counts = count(corpus);
  const std::vector<uint8_t> table = table_of(counts, shape);
  const double skin = taken(table, counts.photographed), features = taken(table, counts.features),
               background = taken(table, counts.background);
  // The overlap with true skin on a photo of 30 % skin, 5 % eyes, brows and lips and 65 %
  // background, as the evaluation scores it.
  const double overlap =
      0.3 * skin / (0.3 * skin + 0.3 * (100 - skin) + 0.05 * features + 0.65 * background);
  std::printf(
      "taken for skin: %.1f %% of skin (%.1f %% on the darkest third of faces), %.1f %% of "
      "eyes, brows, lips and nostrils, %.1f %% of backgrounds; overlap %.3f\n",
      skin, darkest_third_taken(table, counts.faces), features, background, overlap);
  write_file(output, table.data(), table.size());
  const auto nonzero = std::count_if(table.begin(), table.end(), [](uint8_t v) { return v != 0; });
  const auto full = std::count(table.begin(), table.end(), uint8_t{255});
  std::printf("%d cells above 0, %d at 255\n", static_cast<int>(nonzero), static_cast<int>(full));
  return 0;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) try {
  constexpr int kShapeArguments = 8;
  if (argc != 3 && argc != 3 + kShapeArguments) {
    std::fprintf(stderr,
                 "usage: train_skin_table CORPUS OUT [LUMA-SIGMA CHROMA-SIGMA EXPOSURE-WEIGHT "
                 "FEATURE-WEIGHT LEAST-BAND-SHARE EVIDENCE LOW HIGH]\n");
    return 2;
  }
  quarnel::Shape shape;
  if (argc == 3 + kShapeArguments) {
    shape = {std::stod(argv[3]), std::stod(argv[4]), std::stod(argv[5]), std::stod(argv[6]),
             std::stod(argv[7]), std::stod(argv[8]), std::stod(argv[9]), std::stod(argv[10])};
  }
  return quarnel::train(argv[1], argv[2], shape);
} catch (const std::exception& error) {
  std::fprintf(stderr, "train_skin_table: %s\n", error.what());
  return 1;
}
