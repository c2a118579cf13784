// train_skin_table CORPUS OUT: the skin-likelihood table, 16 x 128 x 128 cells of studio-swing
// (Y >> 4, U >> 1, V >> 1).
//
// Skin colours come from the cheeks and foreheads of the `train` faces, each face weighing the
// same; other colours from the `train` backgrounds that show no people. Both histograms are
// smoothed, more along luma (cells of 16 levels) than along chroma (cells of 2), and the table is
// the posterior probability of skin at even odds, stretched so that colours that are mostly skin
// read 255 and colours that are mostly not read 0. A few cells keep fixed values that the engines
// are tuned to. No random numbers are drawn: the result depends on the photos alone.
#include <omp.h>

#include <algorithm>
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
constexpr int kCells = kLumaCells * kChromaCells * kChromaCells;

using Histogram = std::vector<double>;

// Faces turned further than this show too little of one cheek.
constexpr float kMaxYaw = 30;

Histogram skin_histogram(const std::string& corpus) {
  const std::vector<FaceCrop> crops = read_face_crops(corpus, Split::kTrain);
  Histogram total(kCells, 0.0);
#pragma omp parallel
  {
    Histogram local(kCells, 0.0);
#pragma omp for schedule(dynamic, 16)
    for (size_t index = 0; index < crops.size(); ++index) {
      const FaceLabel& face = crops[index].face;
      if (std::abs(face.yaw) > kMaxYaw) continue;
      const Photo photo = read_photo(crops[index].path);
      const std::vector<Point> pixels = skin_pixels(photo, face);
      for (const Point& pixel : pixels)
        local[skin_cell(photo.at(pixel.x, pixel.y))] += 1.0 / pixels.size();
    }
#pragma omp critical
    for (int cell = 0; cell < kCells; ++cell) total[cell] += local[cell];
  }
  return total;
}

Histogram background_histogram(const std::string& corpus) {
  const std::vector<Background> backgrounds = read_backgrounds(corpus, Split::kTrain);
  Histogram total(kCells, 0.0);
#pragma omp parallel
  {
    Histogram local(kCells, 0.0);
#pragma omp for schedule(dynamic, 16)
    for (size_t index = 0; index < backgrounds.size(); ++index) {
      if (backgrounds[index].shows_people) continue;
      const Photo photo = read_photo(backgrounds[index].path);
      for (uint32_t pixel : photo.argb) local[skin_cell(pixel)] += 1.0 / photo.argb.size();
    }
#pragma omp critical
    for (int cell = 0; cell < kCells; ++cell) total[cell] += local[cell];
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

void smooth(Histogram& histogram, double luma_sigma, double chroma_sigma) {
  smooth_axis(histogram, kChromaCells * kChromaCells, kLumaCells, luma_sigma);
  smooth_axis(histogram, kChromaCells, kChromaCells, chroma_sigma);
  smooth_axis(histogram, 1, kChromaCells, chroma_sigma);
}

void normalise(Histogram& histogram) {
  double sum = 0;
  for (double count : histogram) sum += count;
  for (double& count : histogram) count /= sum;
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
  double background_chroma_sigma = 1.0;
  // A cell at the posterior of `low` or below reads 0, at `high` or above 255.
  double low = 0.28;
  double high = 0.65;
};

std::vector<uint8_t> table_of(const Histogram& skin, const Histogram& background,
                              const Shape& shape) {
  // Where the smoothed background is this thin, a lone skin count is not evidence.
  constexpr double kFloor = 1e-9;
  std::vector<uint8_t> table(kCells);
  for (int cell = 0; cell < kCells; ++cell) {
    const double posterior = skin[cell] / (skin[cell] + background[cell] + kFloor);
    const double stretched =
        std::clamp((posterior - shape.low) / (shape.high - shape.low), 0.0, 1.0);
    table[cell] = static_cast<uint8_t>(std::lround(255 * stretched));
  }
  for (const FixedCell& fixed : kFixedCells) {
    table[(fixed.y >> 4) * 16384 + (fixed.u >> 1) * 128 + (fixed.v >> 1)] = fixed.value;
  }
  return table;
}

int train(const std::string& corpus, const std::string& output, const Shape& shape) {
  Histogram skin = skin_histogram(corpus);
  Histogram background = background_histogram(corpus);
  const Histogram raw_skin = skin, raw_background = background;
  smooth(skin, shape.luma_sigma, shape.chroma_sigma);
  smooth(background, shape.luma_sigma, shape.background_chroma_sigma);
  normalise(skin);
  normalise(background);
  const std::vector<uint8_t> table = table_of(skin, background, shape);
  // The shares of skin and of background that the table takes for skin, on the training photos.
  double skin_taken = 0, skin_total = 0, background_taken = 0, background_total = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    const bool taken = table[cell] >= 128;
    skin_total += raw_skin[cell];
    skin_taken += taken ? raw_skin[cell] : 0;
    background_total += raw_background[cell];
    background_taken += taken ? raw_background[cell] : 0;
  }
  std::printf("taken for skin: %.1f %% of skin, %.1f %% of backgrounds\n",
              100 * skin_taken / skin_total, 100 * background_taken / background_total);
  write_file(output, table.data(), table.size());
  const auto nonzero = std::count_if(table.begin(), table.end(), [](uint8_t v) { return v != 0; });
  const auto full = std::count(table.begin(), table.end(), uint8_t{255});
  std::printf("%d cells above 0, %d at 255\n", static_cast<int>(nonzero), static_cast<int>(full));
  return 0;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) try {
  if (argc != 3 && argc != 8) {
    std::fprintf(stderr,
                 "usage: train_skin_table CORPUS OUT [LUMA-SIGMA SKIN-CHROMA-SIGMA "
                 "BACKGROUND-CHROMA-SIGMA LOW HIGH]\n");
    return 2;
  }
  quarnel::Shape shape;
  if (argc == 8) {
    shape = {std::stod(argv[3]), std::stod(argv[4]), std::stod(argv[5]), std::stod(argv[6]),
             std::stod(argv[7])};
  }
  return quarnel::train(argv[1], argv[2], shape);
} catch (const std::exception& error) {
  std::fprintf(stderr, "train_skin_table: %s\n", error.what());
  return 1;
}
