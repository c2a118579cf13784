/*
 * Builds tiny cascade tables in memory, loads them and checks parsing, mirroring, rotation,
 * scoring, window scanning and release. A sparse test fills a Level, builds its integrals and
 * further images, binds the cascade to them, computes the inverse deviation of its positions and
 * only then runs the classifier or the scan. The Haar test takes a similar path over integrals of
 * its own. The last two tests watch the free room of a memory pool to tell what a load takes and
 * what is given back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "detect/engine.h"
#include "detect/haar_cascade.h"
#include "detect/integral.h"
#include "detect/sparse_cascade.h"
#include "quarnel/memory.h"
#include "support/ballast.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// Grows a serialized table piece by piece. The write address is taken after each resize, because
// growing the vector may move its bytes.
struct Table {
  std::vector<uint8_t> bytes;
  void word(int32_t value) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    store(bytes.data() + at, value);
  }
  // Appends the 48 entries of one lookup: bins 0 to 23 hold low and bins 24 to 47 hold high, so
  // the step between them lies where a zero difference lands.
  void lookups(int16_t low, int16_t high) {
    for (int b = 0; b < 48; ++b) {
      const size_t at = bytes.size();
      bytes.resize(at + 2);
      store(bytes.data() + at, b < 24 ? low : high);
    }
  }
};

// Stages of one kind-1 classifier, A - B, passing when the difference is not negative (or
// always, or never).
enum class Rule { kSign, kAlways, kNever };
// Writes a four-word header with the stage count and the 20 x 20 window, then the stages. A stage
// takes 132 bytes, or 28 when mirrored, so two stages make 16 + 264 = 280 bytes against 72.
Table sparse_table(const std::vector<Rule>& stages, uint32_t a, uint32_t b, bool mirrored) {
  Table t;
  for (int32_t v : {0, static_cast<int32_t>(stages.size()), 20, 20}) t.word(v);
  for (Rule rule : stages) {
    for (int32_t v : {1, -1, 1, 0, 0, 0}) t.word(v);
    // Each cell has one half of the word, A the low and B the high, so an encoded cell must fit in
    // 16 bits.
    const uint32_t word = mirrored ? encode_cell(mirror_cell(decode_cell(a), 20)) |
                                         encode_cell(mirror_cell(decode_cell(b), 20)) << 16
                                   : a | b << 16;
    t.word(static_cast<int32_t>(word));
    // A mirrored table ends its stage here: it has no bias, scale or lookups and must be loaded
    // with a parent that supplies them.
    if (mirrored) continue;
    t.word(24 << 14);  // Bias: a zero difference lands in bin 24.
    t.word(1 << 21);   // Scale: one bin per unit of v.
    // A zero difference falls in the high half and passes, and so does any positive one; the other
    // two rules fill both halves alike, so the pixels do not matter to them.
    if (rule == Rule::kSign) t.lookups(-1000, 1000);
    if (rule == Rule::kAlways) t.lookups(4095, 4095);
    if (rule == Rule::kNever) t.lookups(-4095, -4095);
  }
  return t;
}

// A level of 24 x 24 pixels bound as the detector binds its levels.
class Level {
 public:
  static constexpr int kSide = 24;

  // Image 0 is the level itself and the other three take the next parts of pixels_. The
  // descriptors point into this object's vectors and pointers_ into its own images_, so a Level
  // must stay where it was constructed while a cascade is bound to it.
  Level() : pixels_(4 * kSide * kSide), sums_(512 * (kSide + 3)), squares_(512 * (kSide + 3)) {
    for (int k = 0; k < 4; ++k) {
      images_[k] = {28, kSide, kSide, kDepth8u, 1, kSide, pixels_.data() + k * kSide * kSide};
      pointers_[k] = &images_[k];
    }
    // The integral has one row more than the level, 25 for 24. A row holds 512 entries, hence
    // steps of 1024 bytes for 16-bit sums and 2048 for 32-bit squares.
    sum_ = {28, 512, kSide + 1, kDepth16s, 1, 1024, reinterpret_cast<uint8_t*>(sums_.data())};
    square_ = {28, 512, kSide + 1, kDepth32s, 1, 2048, reinterpret_cast<uint8_t*>(squares_.data())};
  }

  uint8_t& at(int x, int y) { return pixels_[y * kSide + x]; }
  // Pixel x + 10 y: no window is flat.
  void ramp() {
    // The largest value is 23 + 230 = 253, so no pixel wraps round in its byte.
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) at(x, y) = static_cast<uint8_t>(x + 10 * y);
  }

  // Has to follow the last change to the pixels: the integrals are computed from them, and images
  // 1 to 3 are then computed from the sums, which must be ready by that time.
  void build() {
    iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(pixels_.data(), kSide, sums_.data(), 1024,
                                                  squares_.data(), 2048, kSide, kSide);
    for (int k = 1; k <= 3; ++k)
      fpqf_ComputeimgpyramidbasedonIntegral(&images_[k], &sum_, kSide, kSide, k, 0, 0);
  }

  void bind(SparseCascade* cascade) {
    qfInitialSparseCascade_32shift(cascade, &sum_, &square_, &sum_, pointers_);
    qfSetImagesForSparseClassifierCascade(cascade, 0, 1.0);
  }

 private:
  std::vector<uint8_t> pixels_;
  std::vector<uint16_t> sums_;
  std::vector<uint32_t> squares_;
  QfImage images_[4];
  QfImage* pointers_[4];
  QfImage sum_, square_;
};

// The two cells lie at the ends of the window's top row, columns 0 and 19 of 20, so a mirror or a
// turn changes what A - B measures.
const uint32_t kCorner = encode_cell({0, 0, 0});
const uint32_t kRight = encode_cell({19, 0, 0});

TEST(SparseCascade, ParsesToItsEndAndSharesTheParentsLookups) {
  const Table table = sparse_table({Rule::kSign, Rule::kAlways}, kCorner, kRight, false);
  const Table mirror = sparse_table({Rule::kSign, Rule::kAlways}, kCorner, kRight, true);
  EXPECT_EQ(sparse_table_bytes(table.bytes.data(), static_cast<int32_t>(table.bytes.size()), false),
            static_cast<int32_t>(table.bytes.size()));
  EXPECT_EQ(
      sparse_table_bytes(mirror.bytes.data(), static_cast<int32_t>(mirror.bytes.size()), true),
      static_cast<int32_t>(mirror.bytes.size()));
  SparseCascade* parent = fpqf_LoadLUTHidSparseCascade(nullptr, nullptr, table.bytes.data(), 5);
  SparseCascade* child = fpqf_LoadLUTHidSparseCascade(nullptr, parent, mirror.bytes.data(), 5);
  SparseCascade* single = fpqf_LoadLUTHidSparseCascade(nullptr, nullptr, table.bytes.data(), 1);
  ASSERT_TRUE(parent && child && single);
  // These are the squares of 37, 31, 26, 22 and 18: the side 18 times 1.2 to the powers 4 down to
  // 0, rounded. The largest scale comes first and the base scale last, so a load with a single
  // scale has 324 at index 0.
  EXPECT_EQ(std::vector<int32_t>(parent->window_areas, parent->window_areas + 5),
            (std::vector<int32_t>{1369, 961, 676, 484, 324}));
  EXPECT_EQ(single->window_areas[0], 324);
  for (int s = 0; s < 2; ++s) {
    // The mirrored table carries no lookups or scales, so these can only have come from the
    // parent.
    EXPECT_EQ(child->stages[s].lookup, parent->stages[s].lookup);
    EXPECT_EQ(child->stages[s].bias_scale, parent->stages[s].bias_scale);
  }
  // The parent goes first, so the child's release must neither free nor read what it borrowed.
  release_sparse_cascade(nullptr, &parent);
  release_sparse_cascade(nullptr, &child);
  release_sparse_cascade(nullptr, &single);
  EXPECT_EQ(parent, nullptr);
}

TEST(SparseCascade, CellsTurnWithTheWindow) {
  // The far position is 12 because a cell 8 pixels wide in a window of 20 starts at 20 - 8 at the
  // latest. Turn 1 takes the top left corner to the bottom left, turn 2 to the top right and turn
  // 3 to the opposite corner.
  constexpr SparseCell kTurned[4] = {{0, 0, 3}, {0, 12, 3}, {12, 0, 3}, {12, 12, 3}};
  for (int r = 0; r < 4; ++r) {
    const SparseCell cell = rotate_cell({0, 0, 3}, r, 20);
    EXPECT_EQ(cell.x, kTurned[r].x);
    EXPECT_EQ(cell.y, kTurned[r].y);
  }
  // Pixel x + 10 y: A - B is negative upright, positive turned by a quarter, and so on.
  const Table table = sparse_table({Rule::kSign}, kCorner, kRight, false);
  SparseCascade* cascade = fpqf_LoadLUTHidSparseCascade(nullptr, nullptr, table.bytes.data(), 5);
  Level level;
  level.ramp();
  level.build();
  level.bind(cascade);
  SparsePosition position{0, 0};
  // Fills in inv_deviation, which the classifier takes from the position, so it must run before
  // the classifier does.
  fpqf_ComputeSparseInvVar_32shift(cascade, 4, &position, 1);
  EXPECT_GT(position.inv_deviation, 0);
  // With A at (0, 0) and B at (19, 0), the four turns give 0 - 19, 190 - 0, 19 - 209 and 209 -
  // 190, so the second and the fourth pass. The classifier counts rotations from 1, while
  // rotate_cell counts from 0.
  const int32_t expected[4] = {0, 1, 0, 1};
  for (int rotation = 1; rotation <= 4; ++rotation) {
    int32_t score = -7;
    EXPECT_EQ(runSparseClassifier_32shift(cascade, &position, rotation, &score, 0),
              expected[rotation - 1])
        << rotation;
  }
  release_sparse_cascade(nullptr, &cascade);
}

TEST(SparseCascade, FailingStageAndScore) {
  struct Case {
    std::vector<Rule> stages;
    int32_t result;
    int32_t score;
  };
  // Each passing stage adds (4095 + 1) >> 10 = 4 to the margin.
  for (const Case& c : {Case{{Rule::kNever, Rule::kAlways}, 0, 0},
                        {{Rule::kAlways, Rule::kAlways, Rule::kAlways, Rule::kNever}, -3, 3},
                        {{Rule::kAlways, Rule::kAlways}, 1, 4}}) {
    const Table table = sparse_table(c.stages, kCorner, kRight, false);
    SparseCascade* cascade = fpqf_LoadLUTHidSparseCascade(nullptr, nullptr, table.bytes.data(), 5);
    Level level;
    level.build();
    level.bind(cascade);
    SparsePosition position{0, 0};
    fpqf_ComputeSparseInvVar_32shift(cascade, 4, &position, 1);
    EXPECT_EQ(position.inv_deviation, 0);  // Flat.
    // No case expects -7, so a score that was left unwritten would show.
    int32_t score = -7;
    EXPECT_EQ(runSparseClassifier_32shift(cascade, &position, 1, &score, 0), c.result);
    EXPECT_EQ(score, c.score);
    release_sparse_cascade(nullptr, &cascade);
  }
}

TEST(SparseCascade, InverseDeviationOfAHalfWhiteWindow) {
  const Table table = sparse_table({Rule::kAlways}, kCorner, kRight, false);
  SparseCascade* cascade = fpqf_LoadLUTHidSparseCascade(nullptr, nullptr, table.bytes.data(), 5);
  Level level;
  // The window at (0, 0) spans columns 0 to 19, so 10 of its columns are black and 10 white.
  for (int y = 0; y < Level::kSide; ++y)
    for (int x = 10; x < Level::kSide; ++x) level.at(x, y) = 255;
  level.build();
  level.bind(cascade);
  SparsePosition position{0, 0};
  fpqf_ComputeSparseInvVar_32shift(cascade, 4, &position, 1);
  EXPECT_EQ(position.inv_deviation, 6553);
  release_sparse_cascade(nullptr, &cascade);
}

// A hit probes the window to its right, or the one below when the right one is the next listed
// position and is scanned anyway: on a full fine level and on the reuse level after it.
TEST(WindowScan, AHitProbesBelowWhenItsRightNeighbourIsListed) {
  const Table table = sparse_table(std::vector<Rule>(4, Rule::kAlways), kCorner, kRight, false);
  SparseCascade* cascade = fpqf_LoadLUTHidSparseCascade(nullptr, nullptr, table.bytes.data(), 5);
  Level level;
  level.ramp();
  level.build();
  level.bind(cascade);
  // Both sequences live in this storage, so releasing it at the end disposes of them together.
  QfMemStorage* storage = fpqf_qfCreateMemStorage(0, nullptr);
  QfSeq* hits = fpqf_qfCreateSeq(0, sizeof(QfSeq), sizeof(Candidate), storage, nullptr);
  DetectorEngine engine{};
  engine.found = fpqf_qfCreateSeq(0, sizeof(QfSeq), sizeof(Candidate), storage, nullptr);
  SparsePosition positions[16] = {{1, 0}, {2, 0}};
  engine.position_lists[0] = positions;
  engine.list_capacity = 16;
  engine.level_scale = 1.0;
  engine.level_scale_q10 = 1024;
  engine.zoom = 1.0f;
  engine.working_width = engine.working_height = 48;
  engine.level_width = engine.level_height = Level::kSide;
  fpqf_ComputeSparseInvVar_32shift(cascade, 4, positions, 2);
  CandidateList list{};
  // Reads the corners and empties the sequence, so that the second scan's hits are not mixed with
  // the first's.
  auto corners = [&] {
    std::vector<std::pair<int32_t, int32_t>> found;
    found.reserve(static_cast<size_t>(hits->total));
    for (int32_t i = 0; i < hits->total; ++i)
      found.emplace_back(candidate_at(hits, i)->x, candidate_at(hits, i)->y);
    qf_clear_seq(hits);
    return found;
  };
  using Corners = std::vector<std::pair<int32_t, int32_t>>;
  // (1, 0) has its right neighbour (2, 0) in the list and so probes (1, 1) below; (2, 0) is the
  // last entry and probes (3, 0) to its right.
  FDScanFineLevel(nullptr, &list, cascade, positions, 1, 2, hits, &engine, 2, 0);
  EXPECT_EQ(corners(), (Corners{{1, 0}, {1, 1}, {2, 0}, {3, 0}}));
  // Both windows are carried to (3, 2) and (4, 2); (5, 2) lies outside the level.
  ASSERT_EQ(engine.survivor_counts[0][0], 2);
  engine.reuse = 1;
  FDScanFineLevel(nullptr, &list, cascade, positions, 1, 2, hits, &engine, 2, 0);
  // (3, 2) has (4, 2) listed beside it and probes below. A window at x = 5 would need column 24 of
  // a level that ends at 23, so (4, 2) probes below as well.
  EXPECT_EQ(corners(), (Corners{{3, 2}, {3, 3}, {4, 2}, {4, 3}}));
  fpqf_qfReleaseMemStorage(&storage, nullptr);
  release_sparse_cascade(nullptr, &cascade);
}

// Takes at most three boxes, the size of words; the words of absent boxes stay 0. The result keeps
// just the terms that haar_terms counted.
std::vector<HaarTerm> terms_of(int kind, std::vector<HaarBox> boxes, int q, int side,
                               int rotation) {
  uint32_t words[3] = {};
  for (size_t i = 0; i < boxes.size(); ++i) words[i] = encode_box(boxes[i]);
  HaarTerm terms[4];
  const int n = haar_terms(kind, words, q, side, rotation, terms);
  return {terms, terms + n};
}

TEST(HaarGeometry, ScaledTurnedAndMovedBackIntoTheWindow) {
  // Four 3 x 3 cells at the corner, at scale 1.44: 10 x 10 from (-1, -1) upright.
  const std::vector<HaarBox> cells = {{0, 0, 6, 6}, {0, 0, 3, 3}, {3, 3, 3, 3}};
  // Ten pixels from -1 end at 9, so the far side starts at 29 - 9 = 20. Upright the -1 is kept,
  // but a turn that leaves the group at -1 moves it to 0.
  const int corner_x[4] = {-1, 0, 20, 20}, corner_y[4] = {-1, 20, 0, 20};
  for (int r = 0; r < 4; ++r) {
    const auto terms = terms_of(4, cells, 1474, 29, r);
    int low_x = 99, low_y = 99, high_x = -99;
    for (const HaarTerm& t : terms) {
      low_x = std::min(low_x, t.box.x);
      low_y = std::min(low_y, t.box.y);
      high_x = std::max(high_x, t.box.x + t.box.width);
    }
    EXPECT_EQ(low_x, corner_x[r]) << r;
    EXPECT_EQ(low_y, corner_y[r]) << r;
    EXPECT_EQ(high_x - low_x, 10);
  }
  // Two halves that end one pixel past the window at scale 1.2, and move down when turned.
  const auto halves = terms_of(0, {{16, 7, 4, 7}, {16, 7, 2, 7}}, 1228, 24, 0);
  // The halves are 3 wide, at 19 and 22, and so end at 25 in a window of 24. The quarter turn
  // makes that a start of 24 - 25 = -1 down the side, which is moved to 0.
  EXPECT_EQ(halves[0].box.x, 19);
  EXPECT_EQ(halves[1].box.x, 22);
  EXPECT_EQ(halves[0].box.width, 3);
  EXPECT_EQ(halves[0].box.height, 8);
  const auto turned = terms_of(0, {{16, 7, 4, 7}, {16, 7, 2, 7}}, 1228, 24, 1);
  EXPECT_EQ(turned[0].box.x, 8);
  EXPECT_EQ(std::min(turned[0].box.y, turned[1].box.y), 0);
  // Four columns with the last one apart: column 19 belongs to neither.
  const auto columns = terms_of(9, {{8, 0, 12, 3}, {17, 0, 3, 3}}, 1228, 24, 0);
  // The last column is placed on its own: 17 * 1.2 = 20.4 gives 20. The other three start at 8 *
  // 1.2 = 9.6, rounded to 10, and their 9 pixels end at 18.
  EXPECT_EQ(columns[0].box.x, 20);
  EXPECT_EQ(columns[0].box.width, 3);
  EXPECT_EQ(columns[0].box.height, 4);
  EXPECT_EQ(columns[1].box.x, 10);
  EXPECT_EQ(columns[1].box.width, 9);
}

// One stage of one kind-0 classifier: the left half brighter than the right passes.
Table haar_table(bool mirrored) {
  Table t;
  for (int32_t v : {0, 1, 20, 20}) t.word(v);
  t.word(1);
  for (int k = 0; k < 11; ++k) t.word(k == 0 ? 1 : 0);
  t.word(-1);
  const HaarBox whole{2, 2, 16, 16};
  const HaarBox half{2, 2, 8, 16};  // The mirror keeps its boxes; its lookups run the other way.
  t.word(static_cast<int32_t>(encode_box(whole)));
  t.word(static_cast<int32_t>(encode_box(half)));
  t.word(kHaarLookupBias - (24 << 14));
  t.word(1 << 21);
  // Unlike a sparse mirror, this one brings its own bias, scale and lookups, so both variants have
  // the same length.
  if (mirrored) {
    t.lookups(1000, -1000);
  } else {
    t.lookups(-1000, 1000);
  }
  return t;
}

TEST(HaarCascade, LoadsRunsAndMirrors) {
  const Table table = haar_table(false);
  const Table mirror = haar_table(true);
  EXPECT_EQ(haar_table_bytes(table.bytes.data(), static_cast<int32_t>(table.bytes.size()), false),
            static_cast<int32_t>(table.bytes.size()));
  HaarCascade* cascade = fpqf_LoadLUTHidCascade(nullptr, nullptr, table.bytes.data(), 5);
  HaarCascade* mirrored = fpqf_LoadLUTHidCascade(nullptr, cascade, mirror.bytes.data(), 5);
  ASSERT_TRUE(cascade && mirrored);
  EXPECT_EQ(cascade->window_areas[0], 1369);
  // A 50 x 50 patch, bright on the left; its integral with a padding border.
  uint8_t patch[50 * 50];
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) patch[y * 50 + x] = x < 25 ? 200 : 40;
  // The sum's origin is entry 54 of rows 53 long, that is row 1, column 1, which leaves a border
  // on every side of the 51 x 51 integral.
  std::vector<int32_t> sums(53 * 54, 0);
  std::vector<int32_t> squares(512 * 53, 0);
  QfImage source{28, 50, 50, kDepth8u, 1, 50, patch};
  QfImage sum{28, 51, 51, kDepth32s, 1, 53 * 4, reinterpret_cast<uint8_t*>(sums.data() + 54)};
  QfImage square{28, 512, 51, kDepth32s, 1, 2048, reinterpret_cast<uint8_t*>(squares.data())};
  fpqf_qfIntegral_smallrect(&source, &sum, &square);
  for (HaarCascade* c : {cascade, mirrored}) {
    fpqf_qfInitialCascade(c, &sum, &square, &sum);
    qfSetImagesForHaarClassifierCascade(c, 0, 1.0);
  }
  int32_t score = -7;
  // Centred on the edge at the base scale: upright passes, the mirror and the half turn do not.
  EXPECT_EQ(qfRunLUTHaarClassifierCascade(cascade, 15, 15, 1, 4, &score), 1);
  EXPECT_EQ(qfRunLUTHaarClassifierCascade(mirrored, 15, 15, 1, 4, &score), 0);
  EXPECT_EQ(qfRunLUTHaarClassifierCascade(cascade, 15, 15, 4, 4, &score), 0);
  // A flat window is refused with score 0.
  score = -7;
  // Columns 28 to 47 all hold 40, so this window has no contrast.
  EXPECT_EQ(qfRunLUTHaarClassifierCascade(cascade, 28, 5, 1, 4, &score), 0);
  EXPECT_EQ(score, 0);
  release_haar_cascade(nullptr, &mirrored);
  release_haar_cascade(nullptr, &cascade);
}

// A release frees what the loader took, except the blocks that lie in a buffer the caller names.
TEST(CascadeRelease, KeepsTheBlocksInsideTheNamedBuffer) {
  const Table sparse = sparse_table({Rule::kSign, Rule::kAlways}, kCorner, kRight, false);
  const Table haar = haar_table(false);
  std::vector<uint8_t> buffer(1 << 18);
  const MemHandle pool = MMemMgrCreate(buffer.data(), static_cast<int32_t>(buffer.size()));
  const auto bytes = static_cast<int32_t>(buffer.size());
  const void* const regions[] = {buffer.data(), nullptr};
  for (const void* region : regions) {
    // Measured anew in each pass, because the first pass leaves its blocks in the pool.
    const int32_t free_before = GetMaxAllocMemSize(pool);
    SparseCascade* sparse_cascade =
        fpqf_LoadLUTHidSparseCascade(pool, nullptr, sparse.bytes.data(), 5);
    HaarCascade* haar_cascade = fpqf_LoadLUTHidCascade(pool, nullptr, haar.bytes.data(), 5);
    ASSERT_TRUE(sparse_cascade && haar_cascade);
    const int32_t free_loaded = GetMaxAllocMemSize(pool);
    FDReleaseSparseCascade(pool, &sparse_cascade, region, bytes);
    FDReleaseLUTHaarCascade(pool, &haar_cascade, region, bytes);
    EXPECT_EQ(sparse_cascade, nullptr);
    EXPECT_EQ(haar_cascade, nullptr);
    // With the buffer named, the blocks stay taken although both handles are cleared; with null,
    // the room returns to what it was before the loads.
    EXPECT_EQ(GetMaxAllocMemSize(pool), region ? free_loaded : free_before);
  }
  MMemMgrDestroy(pool);
}

// With too little memory left at any point of a load, the loader answers null and gives back all
// that it took; with enough, the release does.
TEST(CascadeLoaders, GiveBackAllThatTheyTookAtEveryShortfall) {
  const Table sparse =
      sparse_table({Rule::kSign, Rule::kAlways, Rule::kNever}, kCorner, kRight, false);
  const Table haar = haar_table(false);
  TestPool pool(1 << 16);
  for (const bool is_haar : {false, true}) {
    SCOPED_TRACE(is_haar ? "haar" : "sparse");
    int32_t loads = 0;
    // Steps of room finer than the loader's smallest block.
    for (int32_t room = 0; room < 8192 && loads < 4; room += 8) {
      Ballast ballast(pool, room);
      ASSERT_TRUE(ballast);
      const int32_t left = pool.largest_free();
      bool loaded = false;
      if (is_haar) {
        HaarCascade* cascade = fpqf_LoadLUTHidCascade(pool.handle(), nullptr, haar.bytes.data(), 5);
        loaded = cascade != nullptr;
        // This also runs after a failed load, so a release has to accept a null cascade.
        release_haar_cascade(pool.handle(), &cascade);
      } else {
        SparseCascade* cascade =
            fpqf_LoadLUTHidSparseCascade(pool.handle(), nullptr, sparse.bytes.data(), 5);
        loaded = cascade != nullptr;
        release_sparse_cascade(pool.handle(), &cascade);
      }
      loads += loaded ? 1 : 0;
      // Compared with the room left beside the ballast, so both a failed load and a released one
      // must restore the same largest block.
      ASSERT_EQ(pool.largest_free(), left) << room;
    }
    EXPECT_EQ(loads, 4);
  }
  EXPECT_TRUE(pool.is_all_free());
}

}  // namespace
}  // namespace quarnel
