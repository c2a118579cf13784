// The non-local filter, compiled for the vector units, against a literal per-sample reading of its
// rules, for every flag combination, both element formats, and in place or into another block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "skin/nl_filter.h"

namespace quarnel {
namespace {

// Recomputes the filter's output one sample at a time and compares it with PL31Flt_Block byte for
// byte. oracle_filter turns flags, plane and d into a cell size and search shape, walks the cells
// in row order, and either flattens a smooth cell or hands it to oracle_cell. That function scores
// shifted windows with diff, weighs them with table_weight and blends their mean with the source.
// Whole blocks are compared, so a stray write into the margins fails too.
constexpr int kSide = 48;  // 32 x 32 valid samples and margins of 8.
constexpr int kMargin = 8;
constexpr int kValid = kSide - 2 * kMargin;

struct Block {
  // The record points into this vector, so a copied Block would still refer to the first one's
  // samples; the tests assign only bytes between blocks.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kSide * kSide);
  PL31CB record{};
  explicit Block(uint32_t format) {
    record.data = bytes.data();
    record.format = format;
    record.width = record.height = record.pitch = kSide;
    record.left = record.top = record.right = record.bottom = kMargin;
    record.image_width = record.image_height = kValid;
  }
};

int value_of(const uint8_t* p, bool is_signed) { return is_signed ? static_cast<int8_t>(*p) : *p; }

int diff(const uint8_t* a, const uint8_t* b, int pitch, bool is_signed) {
  int sum = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      sum +=
          std::abs(value_of(a + y * pitch + x, is_signed) - value_of(b + y * pitch + x, is_signed));
    }
  }
  // Squared sum of the 64 absolute differences, divided by 64: windows that differ by 2 everywhere
  // give 128 * 128 / 64 = 256.
  return (sum * sum) >> 6;
}

// round(16 e^(-i / 16)).
int table_weight(int64_t i) { return static_cast<int>(std::lround(16 * std::exp(-i / 16.0))); }

// One cell, read from `in` and written to `out` (which may be the same).
void oracle_cell(const uint8_t* in, uint8_t* out, int pitch, bool is_signed, int cell, int radius,
                 int steps, int level, int m, int decay) {
  // The comparison window stays 8 x 8 for a 4 x 4 cell, so it starts two samples up and left to
  // put the cell in its middle.
  const uint8_t* compare = cell == 4 ? in - 2 - 2 * pitch : in;
  struct C {
    int d, dx, dy;
  };
  // The cell itself has difference 0 and therefore weight 16, so total cannot be zero when the
  // mean is divided by it.
  std::vector<C> list = {{0, 0, 0}};
  auto d_at = [&](int dx, int dy) {
    return diff(compare + dx + dy * pitch, compare, pitch, is_signed);
  };
  if (radius == 1) {
    for (auto [dx, dy] :
         {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}}) {
      list.push_back({d_at(dx, dy), dx, dy});
    }
  } else {
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        if (dx != 0 || dy != 0) list.push_back({d_at(dx, dy), dx, dy});
      }
    }
  }
  // The walk starts from the best candidate on the outer ring, the first listed on a tie, and adds
  // three candidates one ring further out per step.
  if (steps > 0) {
    C best = {0, 0, 0};
    bool found = false;
    for (size_t k = 1; k < list.size(); ++k) {
      if (std::max(std::abs(list[k].dx), std::abs(list[k].dy)) == radius &&
          (!found || list[k].d < best.d)) {
        best = list[k];
        found = true;
      }
    }
    auto sgn = [](int v) { return (v > 0) - (v < 0); };
    for (int s = 0; s < steps; ++s) {
      // Moves one sample outwards on each nonzero axis, then takes the two neighbours of that
      // point on the same ring. From (1, 0) the three are (2, 0), (2, -1) and (2, 1); from (1, 1)
      // they are (2, 2), (1, 2) and (2, 1).
      C a = {0, best.dx + sgn(best.dx), best.dy + sgn(best.dy)};
      C b = a, c = a;
      if (std::abs(a.dy) < std::abs(a.dx)) {
        b.dy -= 1, c.dy += 1;
      } else if (std::abs(a.dx) < std::abs(a.dy)) {
        b.dx -= 1, c.dx += 1;
      } else {
        b.dx += a.dx < 0 ? 1 : -1;
        c.dy += a.dy < 0 ? 1 : -1;
      }
      a.d = d_at(a.dx, a.dy), b.d = d_at(b.dx, b.dy), c.d = d_at(c.dx, c.dy);
      list.push_back(a), list.push_back(b), list.push_back(c);
      best = a;
      if (b.d < best.d) best = b;
      if (c.d < a.d && c.d < b.d) best = c;
    }
  }
  // This is 256 * decay / m, rounded, so a larger m lets less similar candidates count; m must not
  // be zero. Decay 40 and m 200 give 51, and a difference of 256 then has index (256 * 51 + 8192)
  // >> 14 = 1, weight 15.
  const int64_t scale = (decay * 256 + m / 2) / m;
  std::vector<std::pair<C, int>> kept;
  int total = 0;
  for (const C& c : list) {
    const int64_t i = (c.d * scale + 8192) >> 14;
    if (i < 0 || i >= 64 || table_weight(i) == 0) continue;
    kept.push_back({c, table_weight(i)});
    total += table_weight(i);
  }
  if (kept.empty()) return;
  std::vector<int> result(cell * cell);
  for (int y = 0; y < cell; ++y) {
    for (int x = 0; x < cell; ++x) {
      int64_t sum = 0;
      for (const auto& [c, w] : kept)
        sum += w * value_of(in + (y + c.dy) * pitch + x + c.dx, is_signed);
      // Up to 16 kept unsigned candidates use a 16-bit reciprocal, which can land one below the
      // exact quotient: samples 0 and 1 with weight 16 each give (2047 * 32) >> 16 = 0, where (16
      // + 16) / 32 is 1.
      const int64_t mean = !is_signed && kept.size() <= 16
                               ? ((65535 / total) * (sum + total / 2)) >> 16
                               : (sum + total / 2) / total;
      const int s = value_of(in + y * pitch + x, is_signed);
      // The source keeps level / 256 of its distance from the mean: level 100, sample 120 and mean
      // 110 give (1000 + 28160 + 128) >> 8 = 114. Level 0 gives the mean alone.
      const int64_t v = (level * (s - mean) + 256 * mean + 128) >> 8;
      result[y * cell + x] =
          static_cast<int>(std::clamp<int64_t>(v, is_signed ? -128 : 0, is_signed ? 127 : 255));
    }
  }
  // Written back only after the whole cell is computed, because in place the shifted reads overlap
  // the cell itself.
  for (int y = 0; y < cell; ++y) {
    for (int x = 0; x < cell; ++x) out[y * pitch + x] = static_cast<uint8_t>(result[y * cell + x]);
  }
}

// The parameter mapping and the cell loop without a pre-filter.
void oracle_filter(const Block& source, Block& output, uint32_t flags, int plane, int d, int level,
                   const std::vector<uint8_t>& map, const Block* coarse = nullptr) {
  const bool is_signed = source.record.format == kBlockI8;
  int decay = plane == 0 ? (d > 3 ? 40 * d - 80 : 40) : (d == 0 ? 20 : 40);
  int cell = d <= 1 ? 8 : 4, radius = 3, steps = 0;
  // Later lines override earlier ones. Flags 0x1C thus keep 2 steps with radius 0: the walk has no
  // direction, and each step adds (0, 0), (-1, 0) and (0, -1).
  if (flags & 4) radius = 1, steps = 2, decay = d <= 1 ? 20 : 40;
  if (flags & 2) radius = 1, steps = 0, decay = 2;
  if (flags & 8) radius = 0;
  const int luma_strength[3] = {16, 8, 1}, chroma_strength[3] = {4, 2, 1};
  const int strength = (flags & 1) && d < 3 ? (plane == 0 ? luma_strength : chroma_strength)[d] : 0;
  if (&source != &output) output.bytes = source.bytes;
  // 32 % 8 is 0, so 8 x 8 cells start at -4 and straddle the valid edge; 4 x 4 cells start at 0,
  // the last one at 32.
  const int off = cell == 8 && kValid % 8 <= 3 ? 4 : 0;
  uint8_t* in = const_cast<uint8_t*>(source.bytes.data()) + kMargin * kSide + kMargin;
  uint8_t* out = output.bytes.data() + kMargin * kSide + kMargin;
  // Row order is part of the rule in place: a cell compares against and averages neighbours that
  // earlier cells have already changed.
  for (int y = -off; y <= kValid; y += cell) {
    for (int x = -off; x <= kValid; x += cell) {
      const int column = std::clamp(4 + ((x + 4) >> 3), 0, 15);
      const int row = std::clamp(4 + ((y + 4) >> 3), 0, 15);
      const int m = map[row * 16 + column];
      const int lead = cell == 4 ? 2 : 0, trail = cell == 4 ? 5 : 7, reach = radius + steps;
      // Shifted comparison windows have to stay within the block. A 4 x 4 cell at 32 with reach 3
      // would need sample 32 + 5 + 3 = 40, one past the last.
      const bool inside = y - lead - reach >= -kMargin && x - lead - reach >= -kMargin &&
                          y + trail + reach < kValid + kMargin &&
                          x + trail + reach < kValid + kMargin;
      // Zero leaves the cell as copied and also keeps m out of the division in oracle_cell.
      if (m == 0) continue;
      if (strength > 0) {
        const uint8_t* stats = in + y * kSide + x - (cell == 4 ? 2 + 2 * kSide : 0);
        int64_t sum = 0, squares = 0;
        for (int j = 0; j < 8; ++j) {
          for (int i = 0; i < 8; ++i) {
            const int v = value_of(stats + j * kSide + i, is_signed);
            sum += v, squares += v * v;
          }
        }
        // The left side is 4096 times the variance of the 64 samples, so this tests variance <= m
        // * strength without a division. It comes before the check on inside, so border cells are
        // flattened too.
        if (64 * squares - sum * sum <= int64_t{m * strength} * 4096 && coarse != nullptr) {
          // The coarse block doubled, blended by the level; signed cells stay as they are.
          if (!is_signed) {
            const uint8_t* c = coarse->bytes.data() + (kMargin + y / 2) * kSide + kMargin + x / 2;
            for (int j = 0; j < cell; ++j) {
              for (int i = 0; i < cell; ++i) {
                const int q = i / 2, k = j / 2;
                const int p0 = c[k * kSide + q], p1 = c[k * kSide + q + 1];
                const int q0 = c[(k + 1) * kSide + q], q1 = c[(k + 1) * kSide + q + 1];
                const int across = (p0 + p1 + 1) >> 1;
                int u = p0;
                if (i % 2 == 1 && j % 2 == 0) u = across;
                if (i % 2 == 0 && j % 2 == 1) u = (p0 + q0 + 1) >> 1;
                // The large cell reuses across, which is already rounded up: p0 = 0, p1 = 1, q0 =
                // q1 = 0 give (2 + 2) >> 2 = 1 there but (1 + 2) >> 2 = 0 in the small cell.
                if (i % 2 == 1 && j % 2 == 1) {
                  u = cell == 8 ? (q0 + q1 + 2 * across + 2) >> 2 : (p0 + p1 + q0 + q1 + 2) >> 2;
                }
                uint8_t* o = out + (y + j) * kSide + x + i;
                *o = static_cast<uint8_t>(
                    cell == 8 ? ((256 - level) * u + level * *o + 128) >> 8
                              : std::clamp(u + (((*o - u) * level + 128) >> 8), 0, 255));
              }
            }
          }
          continue;
        }
        if (64 * squares - sum * sum <= int64_t{m * strength} * 4096) {
          const int mean = static_cast<int>((sum + 32) >> 6);
          for (int j = 0; j < cell; ++j) {
            for (int i = 0; i < cell; ++i) {
              uint8_t* p = out + (y + j) * kSide + x + i;
              const int v = ((value_of(p, is_signed) - mean) * level + 256 * mean + 128) >> 8;
              *p = static_cast<uint8_t>(std::clamp(v, is_signed ? -128 : 0, is_signed ? 127 : 255));
            }
          }
          continue;
        }
      }
      if (radius + steps == 0 || !inside) continue;
      oracle_cell(in + y * kSide + x, out + y * kSide + x, kSide, is_signed, cell, radius, steps,
                  level, m, decay);
    }
  }
}

TEST(NonLocalFilter, WeightTableIsTheRoundedExponential) {
  PL31NLTable table;
  ASSERT_EQ(PL31CreateNLTable(&table), kOk);
  ASSERT_EQ(table.length, 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(table.weights[i], table_weight(i)) << i;
  PL31ReleaseNLTable(&table);
  EXPECT_EQ(table.weights, nullptr);
}

TEST(NonLocalFilter, VectorisedFilterMatchesTheRulesBitForBit) {
  std::mt19937 random(5);
  std::vector<uint8_t> map(16 * 16);
  for (auto& v : map) v = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random() % 256);
  PL31LevelMap level_map = {map.data(), 16, 16, 16, {4, 4, 4, 4}, 8, 8};
  for (const uint32_t format : {kBlockU8, kBlockI8}) {
    Block source(format);
    for (auto& b : source.bytes) b = static_cast<uint8_t>(100 + random() % 40);
    for (const uint32_t flags : {0x10u, 0x11u, 0x12u, 0x14u, 0x18u, 0x19u, 0x1Cu}) {
      for (const int d : {0, 1, 2, 5}) {
        for (const int plane : {0, 1}) {
          for (const bool in_place : {false, true}) {
            for (const int level : {0, 100}) {
              Block got(format), want(format);
              got.bytes = source.bytes;
              want.bytes = source.bytes;
              PL31FltBlockParam parameters = {level, plane, d, flags, nullptr, {0, 0}};
              PL31CB* from = in_place ? &got.record : &source.record;
              ASSERT_EQ(PL31Flt_Block(nullptr, from, &level_map, &parameters, &got.record), kOk);
              if (in_place) {
                oracle_filter(want, want, flags, plane, d, level, map);
              } else {
                oracle_filter(source, want, flags, plane, d, level, map);
              }
              size_t first = 0;
              while (first < got.bytes.size() && got.bytes[first] == want.bytes[first]) ++first;
              ASSERT_EQ(got.bytes, want.bytes)
                  << "at " << first % kSide << "," << first / kSide << " got "
                  << int{got.bytes[first]} << " want " << int{want.bytes[first]} << " " << std::hex
                  << flags << std::dec << " level " << d << " plane " << plane << " format "
                  << format << (in_place ? " in place" : "");
            }
          }
        }
      }
    }
  }
}

TEST(NonLocalFilter, PreFilterTowardsTheCoarseLevelMatchesTheRules) {
  std::mt19937 random(9);
  std::vector<uint8_t> map(16 * 16, 255);
  PL31LevelMap level_map = {map.data(), 16, 16, 16, {4, 4, 4, 4}, 8, 8};
  Block source(kBlockU8), coarse(kBlockU8);
  // Values 120 to 125 have a variance of at most 6.25, under 255 * 1, so every cell takes the
  // pre-filter; bit 8 in 0x19 leaves no search to follow.
  for (auto& b : source.bytes) b = static_cast<uint8_t>(120 + random() % 6);
  for (auto& b : coarse.bytes) b = static_cast<uint8_t>(random());
  for (const int d : {0, 1, 2}) {
    for (const int level : {0, 77}) {
      Block got(kBlockU8), want(kBlockU8);
      PL31FltBlockParam parameters = {level, 0, d, 0x19, &coarse.record, {0, 0}};
      ASSERT_EQ(PL31Flt_Block(nullptr, &source.record, &level_map, &parameters, &got.record), kOk);
      oracle_filter(source, want, 0x19, 0, d, level, map, &coarse);
      EXPECT_EQ(got.bytes, want.bytes) << "level " << d;
    }
  }
}

}  // namespace
}  // namespace quarnel
