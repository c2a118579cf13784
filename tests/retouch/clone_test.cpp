// The seamless clone's run solver against a direct solution, and the engine's regions and errors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "skin/retouch/clone.h"

namespace quarnel {
namespace {

struct Framed {
  int w, h;
  std::vector<uint8_t> block, mask;
  PL31B view() { return {block.data(), kBlockU8, w + 2, h + 2, w + 2}; }
  Mask mask_view() { return {mask.data(), w, w, h, {0, 0, w, h}}; }
  uint8_t& at(int x, int y) { return block[(y + 1) * (w + 2) + x + 1]; }
};

TEST(CloneSolver, SinglePixelAndRunsFollowTheWorkedCases) {
  Framed one{1, 1, std::vector<uint8_t>(9, 0), {128}};
  one.block = {0, 20, 0, 10, 99, 30, 0, 40, 0};
  PL31B view = one.view();
  const Mask one_mask = one.mask_view();
  ASSERT_EQ(PL31CGUsingThomas(nullptr, &view, &one_mask, 1, &view), 0);
  EXPECT_EQ(one.at(0, 0), 25);
  // A row of three between fixed 0 and 40, with a flat and a ramped template.
  for (const auto& [templ, expected] :
       std::vector<std::pair<std::array<int, 3>, std::array<int, 3>>>{
           {{7, 7, 7}, {10, 20, 30}}, {{10, 20, 30}, {5, 20, 35}}}) {
    std::vector<int16_t> rhs(3);
    std::vector<uint8_t> block = {0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  static_cast<uint8_t>(templ[0]),
                                  static_cast<uint8_t>(templ[1]),
                                  static_cast<uint8_t>(templ[2]),
                                  40,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0};
    PL31B b{block.data(), kBlockU8, 5, 3, 5};
    CloneRun run{0, 3};
    int16_t line = 0;
    CloneRunList rows{&run, &line, 1};
    PL31SetDirection_Row(&b, &rows, 128, rhs.data());
    CloneRunList none{nullptr, nullptr, 0};
    ASSERT_EQ(PL31Thomas_I(nullptr, &b, &none, nullptr, &none, nullptr), 0);
    // With no column runs the row pass averages against the old values; solve rows alone.
    int64_t sums[3], values[3];
    int64_t sum = 0;
    for (int k = 0; k < 3; ++k) sums[k] = (sum += int64_t{rhs[k]} * 2048 * (k + 1));
    values[2] = sums[2] / 4;
    for (int k = 1; k >= 0; --k) values[k] = (sums[k] + values[k + 1] * (k + 1)) / (k + 2);
    for (int k = 0; k < 3; ++k) EXPECT_EQ((values[k] + 2047) >> 11, expected[k]) << k;
  }
}

// Run lists, their lengths and the line structure of an irregular mask, against a walk over the
// mask: the five-point product of the line structure is 4 x minus the free 4-neighbours.
TEST(CloneSolver, RunListsAndTheFivePointOperatorFollowTheMask) {
  const char* rows_text[] = {"##.###", ".###.#", "######", "......", "#....#"};
  const int w = 6, h = 5;
  std::vector<uint8_t> data(w * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) data[y * w + x] = rows_text[y][x] == '#' ? 128 : 255;
  }
  const Mask mask{data.data(), w, w, h, {0, 0, w, h}};
  auto is_free = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && rows_text[y][x] == '#';
  };
  // Runs by walking the mask: {line, start, end}.
  auto walk = [&](bool by_rows) {
    std::vector<std::array<int, 3>> runs;
    for (int line = 0; line < (by_rows ? h : w); ++line) {
      for (int i = 0; i < (by_rows ? w : h);) {
        auto at = [&](int k) { return by_rows ? is_free(k, line) : is_free(line, k); };
        if (!at(i)) {
          ++i;
          continue;
        }
        const int start = i;
        while (i < (by_rows ? w : h) && at(i)) ++i;
        runs.push_back({line, start, i});
      }
    }
    return runs;
  };
  for (const bool by_rows : {true, false}) {
    const auto expected = walk(by_rows);
    const int32_t count = by_rows ? PL31RowSectNum(&mask) : PL31ColSectNum(&mask);
    ASSERT_EQ(count, static_cast<int32_t>(expected.size()));
    CloneRunList list{};
    ASSERT_EQ(PL31CreateMskAnalyse(nullptr, &list, count), 0);
    ASSERT_EQ(by_rows ? PL31AnalyseMsk_Row(&mask, &list) : PL31AnalyseMsk_Col(&mask, &list), count);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(list.lines[i], expected[i][0]) << by_rows << i;
      EXPECT_EQ(list.runs[i].start, expected[i][1]) << by_rows << i;
      EXPECT_EQ(list.runs[i].end, expected[i][2]) << by_rows << i;
    }
    // A list with room for fewer runs takes the first ones and no more.
    list.count = 3;
    EXPECT_EQ(by_rows ? PL31AnalyseMsk_Row(&mask, &list) : PL31AnalyseMsk_Col(&mask, &list), 3);
    EXPECT_EQ(PL31SumLength(list.runs, 3), expected[0][2] - expected[0][1] + expected[1][2] -
                                               expected[1][1] + expected[2][2] - expected[2][1]);
    MMemFree(nullptr, list.runs);
    MMemFree(nullptr, list.lines);
  }
  CloneSolver solver{};
  ASSERT_EQ(PL31CreateCGThomasMsk(nullptr, &solver, &mask), 0);
  int32_t lengths[5] = {};
  PL31SumLengthbyLine(&solver.row_runs, 0, 5, lengths);
  EXPECT_EQ(std::vector<int32_t>(lengths, lengths + 5), (std::vector<int32_t>{5, 4, 6, 0, 2}));
  EXPECT_EQ(solver.lines.rows, 5);
  EXPECT_EQ(solver.lines.several[0].count, 2);
  EXPECT_EQ(solver.lines.several[2].count, 0);
  EXPECT_EQ(solver.lines.below[0].length, 3);  // Columns 1, 3 and 5 of rows 0 and 1.
  EXPECT_EQ(solver.lines.above[4].count, 0);   // Row 3 has no runs.
  std::vector<std::array<int, 2>> order;
  for (const auto& run : walk(true)) {
    for (int x = run[1]; x < run[2]; ++x) order.push_back({x, run[0]});
  }
  std::vector<int32_t> in(order.size()), out(order.size(), -99);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int32_t>(i * 7 % 13 + 1);
  PL31Matrix_Multi_Vector(&solver, in.data(), out.data());
  for (size_t i = 0; i < order.size(); ++i) {
    const auto [x, y] = order[i];
    int32_t expected = 4 * in[i];
    for (size_t j = 0; j < order.size(); ++j) {
      if (std::abs(order[j][0] - x) + std::abs(order[j][1] - y) == 1) expected -= in[j];
    }
    EXPECT_EQ(out[i], expected) << x << "," << y;
  }
  PL31ReleaseCGThomasMsk(nullptr, &solver);
}

TEST(CloneEngine, BlockMarginsKeepSubsampledChromaAligned) {
  const std::pair<uint32_t, Point> cases[] = {
      {0x10000011, {1, 1}}, {0x13, {1, 1}},       {0x10000013, {1, 1}}, {0x20000013, {2, 1}},
      {0x24000013, {2, 1}}, {0x30000013, {2, 1}}, {0x35000013, {2, 1}}, {0x50000013, {2, 2}},
      {0x51000013, {2, 2}}, {0x52800013, {2, 2}}};
  for (const auto& [format, margins] : cases) {
    Point out{};
    EXPECT_EQ(*PL31BlkExt(&out, format), margins) << std::hex << format;
  }
}

// Dense Gaussian elimination with partial pivoting: the direct solution.
std::vector<double> solve_dense(std::vector<std::vector<double>> a, std::vector<double> b) {
  const size_t n = b.size();
  for (size_t c = 0; c < n; ++c) {
    size_t pivot = c;
    for (size_t r = c + 1; r < n; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    }
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (size_t r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  for (size_t r = n; r-- > 0;) {
    double sum = b[r];
    for (size_t k = r + 1; k < n; ++k) sum -= a[r][k] * x[k];
    x[r] = sum / a[r][r];
  }
  return x;
}

// The mean of the exact row and column solutions of every run, solved directly.
TEST(CloneSolver, AgreesWithADirectSolutionOnASmallRegion) {
  const int w = 7, h = 5;
  Framed f{w, h, std::vector<uint8_t>((w + 2) * (h + 2)), std::vector<uint8_t>(w * h, 128)};
  for (int y = -1; y <= h; ++y) {
    for (int x = -1; x <= w; ++x)
      f.at(x, y) = static_cast<uint8_t>(60 + 9 * x + 5 * y + ((x * y) % 3) * 7);
  }
  f.mask[2 * w + 3] = 0;  // A fixed pixel inside splits one row and one column.
  const std::vector<uint8_t> before = f.block;
  auto value = [&](int x, int y) { return double(before[(y + 1) * (w + 2) + x + 1]); };
  auto free_at = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && f.mask[y * w + x] == 128;
  };
  // One-dimensional Poisson along each run with guidance from inside the run only.
  auto solve = [&](std::vector<std::pair<int, int>> run) {
    const int n = static_cast<int>(run.size());
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    std::vector<double> b(n);
    for (int k = 0; k < n; ++k) {
      a[k][k] = 2;
      if (k > 0) a[k][k - 1] = -1;
      if (k + 1 < n) a[k][k + 1] = -1;
      const auto [x, y] = run[k];
      double g = 0;
      if (n == 1) {
        g = 0;
      } else if (k == 0) {
        g = value(x, y) - value(run[1].first, run[1].second);
      } else if (k == n - 1) {
        g = value(x, y) - value(run[n - 2].first, run[n - 2].second);
      } else {
        g = 2 * value(x, y) - value(run[k - 1].first, run[k - 1].second) -
            value(run[k + 1].first, run[k + 1].second);
      }
      b[k] = g;
    }
    const auto [x0, y0] = run.front();
    const auto [x1, y1] = run.back();
    const bool row = n == 1 ? true : y0 == y1;
    b[0] += row ? value(x0 - 1, y0) : value(x0, y0 - 1);
    b[n - 1] += row ? value(x1 + 1, y1) : value(x1, y1 + 1);
    return solve_dense(a, b);
  };
  std::vector<double> column(w * h), rows(w * h);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h;) {
      if (!free_at(x, y)) {
        ++y;
        continue;
      }
      std::vector<std::pair<int, int>> run;
      while (free_at(x, y)) run.push_back({x, y++});
      if (run.size() == 1) {
        column[run[0].second * w + x] =
            (value(x, run[0].second - 1) + value(x, run[0].second + 1)) / 2;
        continue;
      }
      const std::vector<double> u = solve(run);
      for (size_t k = 0; k < run.size(); ++k) column[run[k].second * w + x] = u[k];
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      if (!free_at(x, y)) {
        ++x;
        continue;
      }
      std::vector<std::pair<int, int>> run;
      while (free_at(x, y)) run.push_back({x++, y});
      const std::vector<double> u = solve(run);
      for (size_t k = 0; k < run.size(); ++k) rows[y * w + run[k].first] = u[k];
    }
  }
  PL31B view = f.view();
  const Mask mask = f.mask_view();
  ASSERT_EQ(PL31CGUsingThomas(nullptr, &view, &mask, 1, &view), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!free_at(x, y)) {
        EXPECT_EQ(f.at(x, y), value(x, y));
        continue;
      }
      // Q7 guidance, Q11 rounding up and the halving of the mean: within a level and a half.
      EXPECT_NEAR(f.at(x, y), (column[y * w + x] + rows[y * w + x]) / 2, 1.5) << x << "," << y;
    }
  }
}

TEST(CloneEngine, ClonesAFlatPatchIntoItsSurroundingsWithoutASeam) {
  const int w = 64, h = 48;
  std::vector<uint8_t> base(w * h), patch(24 * 20, 200), mask(24 * 20, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) base[y * w + x] = static_cast<uint8_t>(40 + x + y);
  }
  for (int y = 2; y < 18; ++y) {
    for (int x = 2; x < 22; ++x) mask[y * 24 + x] = 128;
  }
  // Detail inside the patch must survive; its offset of 200 must not.
  for (int y = 0; y < 20; ++y) patch[y * 24 + 12] = 230;
  for (const int32_t mode : {kCloneOneLevel, kCloneTwoLevel}) {
    CloneEngine* engine = nullptr;
    ASSERT_EQ(QMRX_Create(nullptr, mode, &engine), 0);
    SkinImage templ{24, 20, kCloneGray, {24}, {patch.data()}};
    SkinImage mask_image{24, 20, kCloneGray, {24}, {mask.data()}};
    std::vector<uint8_t> out(w * h);
    SkinImage base_image{w, h, kCloneGray, {w}, {base.data()}};
    SkinImage result{w, h, kCloneGray, {w}, {out.data()}};
    ASSERT_EQ(QMRX_SetImgTemplate(engine, &templ), 0);
    ASSERT_EQ(QMRX_SetMskTemplate(engine, &mask_image), 0);
    ASSERT_EQ(QMRX_Clone(engine, &base_image, 20, 12, &result, nullptr, nullptr), 0);
    // Across the region's edge the result steps by no more than the base's own slope.
    for (int y = 14; y < 30; ++y) {
      EXPECT_LE(std::abs(out[y * w + 22] - out[y * w + 21]), 4) << mode << " row " << y;
      EXPECT_LE(std::abs(out[y * w + 41] - out[y * w + 42]), 4) << mode << " row " << y;
    }
    // The template's line, of 30 levels: the column answers carry none of it, the row answers all.
    EXPECT_GT(out[22 * w + 32] - out[22 * w + 30], 12) << mode;
    EXPECT_LT(out[22 * w + 26], 150) << mode;  // Not the template's 200.
    QMRX_Release(engine, nullptr);
  }
}

TEST(CloneEngine, RefusesWhatItCannotClone) {
  std::vector<uint8_t> pixels(16 * 16, 255);
  SkinImage gray{16, 16, kCloneGray, {16}, {pixels.data()}};
  CloneEngine* engine = nullptr;
  EXPECT_EQ(QMRX_SetImgTemplate(nullptr, &gray), kCloneNullHandle);
  ASSERT_EQ(QMRX_Create(nullptr, kCloneTwoLevel, &engine), 0);
  ASSERT_EQ(QMRX_SetImgTemplate(engine, &gray), 0);
  ASSERT_EQ(QMRX_SetMskTemplate(engine, &gray), 0);
  std::vector<uint8_t> out(16 * 16);
  SkinImage result{16, 16, kCloneGray, {16}, {out.data()}};
  EXPECT_EQ(QMRX_Clone(engine, &gray, 0, 0, &result, nullptr, nullptr), kCloneNothingToSolve);
  SkinImage smaller{8, 16, kCloneGray, {16}, {out.data()}};
  EXPECT_EQ(QMRX_Clone(engine, &gray, 0, 0, &smaller, nullptr, nullptr), kErrSizeMismatch);
  SkinImage other{16, 16, 3, {16}, {out.data()}};
  EXPECT_EQ(QMRX_Clone(engine, &gray, 0, 0, &other, nullptr, nullptr), kErrUnsupportedFormat);
  // The gray buffer under the label of more bytes a pixel, or spread without a plane its format
  // needs, cannot be true to its buffer.
  for (const uint32_t code : {kCloneBgr, kCloneYuv, kCloneYuyv, kCloneI444}) {
    SkinImage lying = gray;
    lying.format = code;
    if (code == kCloneI444) lying.plane[1] = pixels.data();
    EXPECT_EQ(QMRX_SetImgTemplate(engine, &lying), kErrInvalidParam) << code;
    EXPECT_EQ(QMRX_SetMskTemplate(engine, &lying), kErrInvalidParam) << code;
    EXPECT_EQ(QMRX_Clone(engine, &lying, 0, 0, &lying, nullptr, nullptr), kErrInvalidParam) << code;
  }
  QMRX_Release(engine, nullptr);
}

// The clone position and the band width come from the caller and may be anything: a region that
// lands wholly off the result leaves it as the base, and no width overflows.
TEST(CloneEngine, PositionsAndBandWidthsOfAnySize) {
  std::vector<uint8_t> base(16 * 24, 100);
  std::vector<uint8_t> mask(16 * 16, 0);
  for (int y = 4; y < 12; ++y) std::fill_n(mask.begin() + y * 16 + 4, 8, 128);
  SkinImage templ{16, 16, kCloneNv21, {16, 16}, {base.data(), base.data() + 256}};
  SkinImage mask_image{16, 16, kCloneGray, {16}, {mask.data()}};
  for (const auto& [at, band] : {std::pair{INT32_MAX, 3}, std::pair{INT32_MIN, 3},
                                 std::pair{-20, 3}, std::pair{0, INT32_MAX}}) {
    std::vector<uint8_t> out(16 * 24, 50);
    SkinImage result{16, 16, kCloneNv21, {16, 16}, {out.data(), out.data() + 256}};
    for (const int32_t mode : {kCloneOneLevel, kCloneTwoLevel}) {
      CloneEngine* engine = nullptr;
      ASSERT_EQ(QMRX_Create(nullptr, mode, &engine), 0);
      ASSERT_EQ(QMRX_SetImgTemplate(engine, &templ), 0);
      ASSERT_EQ(QMRX_SetMskTemplate(engine, &mask_image), 0);
      ASSERT_EQ(QMRX_SetBoundary(engine, band), 0);
      EXPECT_EQ(QMRX_Clone(engine, &result, at, at, &result, nullptr, nullptr), 0) << at;
      QMRX_Release(engine, nullptr);
    }
    if (at != 0) {
      EXPECT_EQ(out, std::vector<uint8_t>(16 * 24, 50)) << at;
    }
  }
}

}  // namespace
}  // namespace quarnel
