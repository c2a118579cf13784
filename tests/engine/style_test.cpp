/*
 * Feeds hand-built style bytes to the engine's reader and checks the ParamBlock, the log and the
 * context that result. A StyleWriter appends 32-bit words and raw bytes, the reader turns them
 * into feature values, and templates are kept in the context's images with the block pointing into
 * them. A later load on the same engine can therefore change what an earlier model pointer shows.
 * The StyleMemory tests create their own engine on a small pool instead, so that they can check
 * that the allocations came back after QNV_Release.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "engine/engine_fixture.h"
#include "engine/style.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// Compares the whole block, pointers and counts included, so one value left behind by a refused
// style is enough to make it false.
bool is_zero(const ParamBlock& block) {
  const ParamBlock zero{};
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): value-initialised, padding included.
  return std::memcmp(&block, &zero, sizeof block) == 0;
}

using StyleTest = EngineTest;

TEST_F(StyleTest, EmptyStyleLeavesTheBlockAndNullEngineIsRefused) {
  ParamBlock block{};
  block.skin_soften.level = 77;
  // Gives the empty load a pointer that is not null. With the null engine the length claims 4
  // bytes where one exists, so that refusal has to come before the data is read.
  const uint8_t byte = 0;
  EXPECT_EQ(QNV_LoadParamFromConfig(engine_, &block, &byte, 0), kOk);
  EXPECT_EQ(block.skin_soften.level, 77);
  EXPECT_EQ(QNV_LoadParamFromConfig(nullptr, &block, &byte, 4), kErrNullEngine);
}

TEST_F(StyleTest, FeatureRecordsSetStatusesAndLevels) {
  StyleWriter style;
  // The second word of a record is its mode: here 1 enables, 2 disables and 7 leaves the status
  // undefined. The level is stored in all three cases, so the disabled tag 25 still delivers 40
  // and tag 28 still delivers 35.
  style.plain(1, 1, 0).plain(9, 1, 60).plain(25, 2, 40).plain(28, 7, 35).word(0).word(31);
  style.plain(3, 1, 20).coloured(7, 1, 55, {0x112233}).coloured(21, 1, 70, {0x445566});
  style.plain(22, 1, 15).plain(11, 1, 9);
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  for (int face : {0, 31}) {
    EXPECT_EQ(block.deblemish.status[face], kStatusEnable);
    EXPECT_EQ(block.skin_soften.status[face], kStatusEnable);
    EXPECT_EQ(block.eye_enlargement.status[face], kStatusDisable);
    EXPECT_EQ(block.slender_face.status[face], kStatusUndefined);
  }
  EXPECT_EQ(block.skin_soften.level, 60);
  EXPECT_EQ(block.eye_enlargement.level, 40);
  EXPECT_EQ(block.slender_face.level, 35);
  EXPECT_EQ(block.eye_bright.level, 20);
  EXPECT_EQ(block.foundation.colour, 0x112233u);
  EXPECT_EQ(block.foundation.level, 55);
  // The lipstick's colour list reaches the block; the gloss record sets no status.
  EXPECT_EQ(block.lipstick.colour, 0x445566u);
  EXPECT_EQ(block.lipstick.level, 70);
  EXPECT_EQ(block.lipstick.gloss_level, 15);
  EXPECT_EQ(block.lipstick.status[0], kStatusEnable);
  // Image features never reach the caller.
  EXPECT_EQ(block.image_b.sub_level, 0);
}

// Stored styles rely on it: a word 4 after a record's colour section is a name marker, so a
// teeth-whitening record there becomes that record's name.
TEST_F(StyleTest, TagFourAfterARecordIsReadAsItsName) {
  StyleWriter style;
  // The first 4 stands where a tag is expected and sets teeth_white to 60. The last one follows
  // record 9, so 4, 1, 70 reads as a marker, a length of 1 and one padded name byte; the three
  // zeros left over are passed over without an error.
  style.plain(4, 1, 60).plain(9, 1, 50).plain(4, 1, 70);
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  EXPECT_EQ(block.teeth_white.level, 60);
  EXPECT_EQ(block.skin_soften.level, 50);
  EXPECT_EQ(block.teeth_white.status[0], kStatusEnable);
  StyleWriter second;
  second.plain(9, 1, 50).plain(4, 1, 70);
  ASSERT_EQ(load(second, block), kOk);
  // The block still held 60 from the first load, so the 0 shows that a load does not merge with
  // what the caller's block contained.
  EXPECT_EQ(block.teeth_white.level, 0);
  EXPECT_EQ(block.teeth_white.status[0], kStatusUndefined);
}

TEST_F(StyleTest, OneColourIsTakenOnlyFromAListOfOne) {
  const std::pair<std::vector<int64_t>, uint32_t> cases[] = {
      {{}, 0u}, {{0xAA, 0xBB}, 0u}, {{0xCC}, 0xCCu}};
  for (const auto& [colours, expected] : cases) {
    StyleWriter style;
    // The record is spelled out word by word because coloured() takes an initializer_list, which
    // cannot be made from a vector. The last word is the colour count; foundation has room for one
    // colour, so a list of none or of two leaves it at 0.
    style.words({7, 1, 50, 0, 0, static_cast<int64_t>(colours.size())});
    for (int64_t colour : colours) style.word(colour);
    ParamBlock block;
    ASSERT_EQ(load(style, block), kOk);
    EXPECT_EQ(block.foundation.colour, expected);
  }
}

TEST_F(StyleTest, ShineRecordKeepsTheEnginesDefaultArea) {
  StyleWriter style;
  style.plain(5, 1, 80);
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  ParamBlock engine_block{};
  QNV_Set_Status(engine_block.remove_shine.status, kStatusEnable, -1);
  engine_block.remove_shine.area = 45;
  // The record has a level but no area. The loaded block must therefore hold an area that
  // _ParamUpdate does not take over, or the 45 set above would be lost while the level changes to
  // 80.
  _ParamUpdate(&engine_block, &block, 0, 1);
  EXPECT_EQ(engine_block.remove_shine.level, 80);
  EXPECT_EQ(engine_block.remove_shine.area, 45);
}

TEST_F(StyleTest, GatedLevelsFollowTheStatusMode) {
  StyleWriter style;
  // The first record alone would give a gloss level of 30; the second, in mode 2, sets it back to
  // 0. This differs from tag 25, whose level is kept when its mode is 2.
  style.plain(22, 1, 30).plain(22, 2, 30);
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  EXPECT_EQ(block.lipstick.gloss_level, 0);
  EXPECT_EQ(block.lipstick.status[0], kStatusUndefined);
}

TEST_F(StyleTest, ColourListsFillTheFourSlotsAndRefuseAFifth) {
  StyleWriter style;
  // After the key points, word(0) says that no image follows and 3 is the colour count. With no
  // image the model stays null, although the colours and the level are delivered.
  style.image_record(19, 1, 65).word(0).words({3, 1, 2, 3});
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  EXPECT_EQ(block.eye_shadow.colour_count, 3);
  EXPECT_EQ(block.eye_shadow.colours[2], 3u);
  EXPECT_EQ(block.eye_shadow.colours[3], 0u);
  EXPECT_EQ(block.eye_shadow.level_count, 1);
  EXPECT_EQ(block.eye_shadow.levels[0], 65);
  EXPECT_EQ(block.eye_shadow.model, nullptr);

  StyleWriter five;
  five.plain(9, 1, 50).image_record(20, 1, 65).word(0).words({5, 1, 2, 3, 4, 5});
  EXPECT_EQ(load(five, block), kErrBadStyle);
  // The block still held the colours of the first load, and record 9 was valid. All zeros shows
  // that a refusal clears the block and does not hand over the records before the bad one.
  EXPECT_TRUE(is_zero(block));
}

// Every prefix of a style is either whole records, which load, or a cut record, which is refused;
// none is read past its end.
TEST_F(StyleTest, EveryCutIsRefusedAndRecordEndsAreAccepted) {
  StyleWriter style;
  // Offsets at which a cut leaves only whole records. 0 is among them because an empty style
  // loads, and the image record gets one before and one after its name because the name is
  // optional.
  std::vector<int32_t> ends = {0};
  auto mark = [&] { ends.push_back(style.size()); };
  style.plain(9, 1, 50);
  mark();
  style.template_name("abcde");
  mark();
  style.image_record(15, 1, 40, {1, 2, 3, 4}).gray(2, 3, 2, 4, 0x80).words({1, 0x223344});
  mark();
  style.name("liner");
  mark();
  style.image_record(23, 1, 60).words({3, 6}).bytes("blob!!");
  style.word(0);
  mark();
  // A lone word with an unknown tag counts as complete, so the full style is accepted too.
  style.word(45);
  mark();
  for (int32_t cut = 0; cut <= style.size(); ++cut) {
    StyleWriter prefix;
    // Padding is off so that the prefix has exactly `cut` bytes; with it, a cut at 5 would be
    // tested as 8 bytes.
    prefix.bytes(std::vector<uint8_t>(style.data().begin(), style.data().begin() + cut), false);
    ParamBlock block;
    const bool at_end = std::find(ends.begin(), ends.end(), cut) != ends.end();
    EXPECT_EQ(load(prefix, block), at_end ? kOk : kErrBadStyle) << "cut at " << cut;
  }
}

// Counts and lengths near the 32-bit limits, which wrap when multiplied in 32 bits.
TEST_F(StyleTest, LengthsAndCountsThatDoNotFitAreRefused) {
  const std::vector<std::vector<int64_t>> records = {
      {15, 1, 0, 0x20000000},                             // key points: 8 x count wraps to 0
      {15, 1, 0, -1},                                     // negative key-point count
      {15, 1, 0, 0, 3, 0x7FFFFFFE},                       // blob padded past 31 bits
      {15, 1, 0, 0, 3, -4},                               // negative blob length
      {15, 1, 0, 0, 1, 0x11, 4, 0x10000, 0x10000},        // pitch x height wraps to 0
      {15, 1, 0, 0, 1, 0x11, 8, 2, 4, 0, 0, 0, 0, 0, 0},  // pitch shorter than the row
      {15, 1, 0, 0, 1, 0x11, 4, 0, 4},                    // a plane of no bytes
      {15, 1, 0, 0, 1, 0x33, 2, 1, 4, 0, 0},              // BGR pitch below 3 x width
      {15, 1, 0, 0, 1, 0x11, -4, 1, 4, 0},                // negative width
      {15, 1, 0, 0, 2, -1},                               // negative image count
      {15, 1, 0, 0, 0, 0, 4, 0x7FFFFFFF},                 // name longer than the data
      {7, 1, 0, 0, 0, -1},                                // negative colour count
      {7, 1, 0, 0, 0, 0x40000001, 0},                     // colour count wraps to 4 bytes
  };
  for (const auto& record : records) {
    StyleWriter style;
    for (int64_t value : record) style.word(value);
    // These 16 bytes give a wrapped size something to read. A colour count of 0x40000001 times 4
    // wraps to 4 bytes, which would fit here, so the refusal must come from the size check and not
    // from the data running out.
    style.words({0, 0, 0, 0});
    ParamBlock block;
    EXPECT_EQ(load(style, block), kErrBadStyle) << "record of " << record.size() << " words";
  }
}

TEST_F(StyleTest, WordsAfterATemplateNameMayBeUnaligned) {
  StyleWriter style;
  // Template names are not padded: 4 + 4 + 3 bytes put the tag 26 at offset 11. The one-byte name
  // brings the next record back to offset 44. The later name replaces "odd" as the version, so
  // "odd" is looked for in the log.
  style.template_name("odd").plain(26, 1, 33).template_name("x").coloured(7, 1, 44, {0x99});
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  EXPECT_EQ(block.smile_define.level, 33);
  EXPECT_EQ(block.foundation.colour, 0x99u);
  EXPECT_STREQ(QNV_GetConfigVersion(engine_)->version, "x");
  EXPECT_TRUE(CaughtLog::has("Style(Template) - odd\n"));
}

TEST_F(StyleTest, NamesAreCutAndTerminated) {
  const std::string long_name(200, 'n');
  StyleWriter style;
  style.template_name(long_name);
  // This record loads only if the reader steps over all 200 bytes of the name above, not just the
  // 63 it keeps; otherwise the remaining 137 would be taken for tags.
  style.image_record(17, 1, 30).gray(1, 4, 1, 4, 9).word(0).name(std::string(40, 'm'));
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  EXPECT_EQ(std::string(QNV_GetConfigVersion(engine_)->version), long_name.substr(0, 63));
  EXPECT_EQ(std::string(QNV_GetModelName(engine_, block.eye_lash.upper_model)),
            std::string(31, 'm'));
  EXPECT_EQ(QNV_GetModelName(engine_, nullptr), nullptr);
}

TEST_F(StyleTest, RawImageBecomesTheFeaturesModel) {
  StyleWriter style;
  // Six point words make three x, y pairs, so points[2] is (9, 10). Two planes of 2 rows with a
  // pitch of 4 have 8 bytes each, which makes index 7 the last byte of a plane.
  style.image_record(20, 1, 70, {5, 6, 7, 8, 9, 10}).gray(2, 3, 2, 4, 0x42).words({1, 0x5D3BFE});
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  const ImageRecord* model = block.blush.model;
  ASSERT_EQ(model, &context().images[kRecordBlush]);
  EXPECT_EQ(model->model.image.format, 0x12u);
  EXPECT_EQ(model->model.image.width, 3);
  EXPECT_EQ(model->model.image.pi32Pitch[1], 4);
  EXPECT_EQ(model->model.image.ppu8Plane[1][7], 0x42);
  ASSERT_EQ(model->model.count, 3);
  EXPECT_EQ(model->model.points[2], (Point{9, 10}));
  EXPECT_EQ(block.blush.colours[0], 0x5D3BFEu);
}

// An encoded-image decoder: the data's first two bytes give the width and height, a third byte of
// 24 asks for B, G, R, and a width of 0 fails.
struct FakeDecoder {
  // The state is static because the engine takes a plain function pointer. EncodedStyleTest resets
  // the counter before each test, but `last` keeps its bytes until the next decode.
  static inline int calls = 0;
  static inline std::vector<uint8_t> last;
  static int32_t decode(MemHandle memory, const uint8_t* data, int32_t length, uint8_t** plane,
                        int32_t* width, int32_t* height, int32_t* bits) {
    ++calls;
    last.assign(data, data + length);
    if (length < 2 || data[0] == 0) return 1;
    *width = data[0];
    *height = data[1];
    *bits = length >= 3 && data[2] == 24 ? 24 : 8;
    // Rows are padded to 4 bytes: a width of 5 takes 8 bytes at 8 bits and 16 at 24 bits. The
    // pitches expected in the tests below follow from this.
    const int32_t bytes = round_up(*width * *bits / 8, 4) * *height;
    *plane = static_cast<uint8_t*>(MMemAlloc(memory, bytes));
    std::memset(*plane, data[0], bytes);
    return 0;
  }
};

class EncodedStyleTest : public EngineTest {
 protected:
  // The decoder goes into the context that EngineTest::SetUp leaves behind, so the base has to run
  // first. Tests on plain StyleTest have no decoder.
  void SetUp() override {
    EngineTest::SetUp();
    context().init.decode = FakeDecoder::decode;
    FakeDecoder::calls = 0;
  }
};

TEST_F(EncodedStyleTest, FourImagesAreDecodedAndLaterOnesSteppedOver) {
  StyleWriter style;
  style.image_record(19, 1, 50).words({2, 6});
  // Each entry is a length and its padded bytes. 'z' is not 24, so the images are 8 bits deep.
  // Four become planes; the last two must be skipped by their lengths, or the record with tag 24
  // would not be found and its 12 would be missing.
  for (int image = 0; image < 6; ++image) style.word(3).bytes(std::string{'\x05', '\x02', 'z'});
  style.words({0}).plain(24, 1, 12);
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  EXPECT_EQ(FakeDecoder::calls, 4);
  const ImageRecord& record = context().images[kRecordEyeShadow];
  EXPECT_EQ(record.model.image.format, 0x14u);
  EXPECT_EQ(record.model.image.pi32Pitch[3], 8);
  EXPECT_EQ(block.eye_shadow.model, &record);
  EXPECT_EQ(block.nose_highlight.level, 12);
}

// Images that fail, differ in size from the first or mix depths are left out, and the planes that
// remain follow one another.
TEST_F(EncodedStyleTest, ImagesThatDoNotMatchTheFirstAreSkipped) {
  StyleWriter style;
  style.image_record(15, 1, 50).words({2, 4});
  // The first entry has width 0 and fails with 1, so the second becomes the reference at 4 x 4 and
  // 8 bits. The third is 24 bits deep and is rejected with -102, and the fourth matches and takes
  // plane 1, leaving no gap.
  for (const std::string& entry :
       {std::string{'\x00', '\x04'}, std::string{'\x04', '\x04'},
        std::string{'\x04', '\x04', '\x18'}, std::string{'\x04', '\x04', '\x01'}}) {
    style.word(static_cast<int64_t>(entry.size())).bytes(entry);
  }
  style.word(0);
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  const Offscreen& image = context().images[kRecordUpperEyeLiner].model.image;
  EXPECT_EQ(image.format, 0x12u);
  EXPECT_NE(image.ppu8Plane[0], nullptr);
  EXPECT_NE(image.ppu8Plane[1], nullptr);
  EXPECT_EQ(image.ppu8Plane[2], nullptr);
  EXPECT_EQ(image.pi32Pitch[1], 4);
  EXPECT_TRUE(CaughtLog::has("Error: _CreateImgFromFile=-102!!!\n"));
  EXPECT_TRUE(CaughtLog::has("Error: _CreateImgFromFile=1!!!\n"));

  StyleWriter colour;
  // Here the reference is a 24-bit image of 5 x 2, giving one packed plane with a pitch of 15
  // rounded up to 16. The two that follow are 8 bits deep, so neither adds a plane, even though
  // the first of them has the same size.
  colour.image_record(17, 1, 50).words({2, 3, 3}).bytes(std::string{'\x05', '\x02', '\x18'});
  colour.word(2).bytes(std::string{'\x05', '\x02'}).word(2).bytes(std::string{'\x08', '\x04'});
  colour.word(0);
  ASSERT_EQ(load(colour, block), kOk);
  const Offscreen& packed = context().images[kRecordUpperEyeLash].model.image;
  EXPECT_EQ(packed.format, 0x33u);
  EXPECT_EQ(packed.pi32Pitch[0], 16);
  EXPECT_EQ(packed.ppu8Plane[1], nullptr);
}

TEST_F(EncodedStyleTest, ScrambledImagesReachTheDecoderPlain) {
  const std::vector<uint8_t> plain = {4, 2, 10, 11, 12, 13, 14};
  std::vector<uint8_t> swapped = plain;
  // Swaps neighbouring bytes, for at most kScramblePairs pairs. The plain data has 7 bytes, so the
  // last has no partner and keeps its place.
  for (size_t pair = 0; pair + 1 < swapped.size() && pair / 2 < kScramblePairs; pair += 2) {
    std::swap(swapped[pair], swapped[pair + 1]);
  }
  // The three leading bytes mark the data as scrambled and are not XORed. The decoder must receive
  // 7 bytes, without this marker.
  std::vector<uint8_t> scrambled = {'Q', 'u', 'a'};
  for (uint8_t byte : swapped) scrambled.push_back(byte ^ kScrambleKey);
  StyleWriter style;
  style.image_record(16, 1, 0).words({2, 1, static_cast<int64_t>(scrambled.size())});
  style.bytes(scrambled).word(0);
  ParamBlock block;
  ASSERT_EQ(load(style, block), kOk);
  EXPECT_EQ(FakeDecoder::last, plain);
}

TEST_F(StyleTest, EncodedImagesWithoutADecoderAreRefused) {
  StyleWriter style;
  style.image_record(15, 1, 50).words({2, 1, 2}).bytes("ab").word(0);
  ParamBlock block;
  EXPECT_EQ(load(style, block), kErrBadStyle);
  EXPECT_TRUE(CaughtLog::has("Error!!! No decode function set!\n"));
}

// A load that replaces a template frees the old planes, which makeup instances may still draw
// from: the instances go first.
TEST_F(StyleTest, ReplacingATemplateDropsMakeupInstancesFirst) {
  StyleWriter first;
  first.image_record(23, 1, 50).gray(1, 4, 4, 4, 1).word(0);
  StyleWriter no_image;
  // Both zeros matter: the first says that no image follows, the second is an empty colour list.
  // Without a new image the old planes stay, so the instance must survive and the width remains 4.
  no_image.image_record(23, 1, 60).word(0).word(0);
  StyleWriter second;
  second.image_record(23, 1, 70).gray(1, 8, 2, 8, 2).word(0);
  ParamBlock block;
  ASSERT_EQ(load(first, block), kOk);

  MakeupEngine* const instance = make_makeup_instance();
  // The context takes the instance over from here: the second load disposes of it, so the test
  // must not release it itself.
  context().makeup[3] = instance;
  ASSERT_EQ(load(no_image, block), kOk);
  EXPECT_EQ(context().makeup[3], instance);
  EXPECT_EQ(block.lip_tattoos.model->model.image.width, 4);

  ASSERT_EQ(load(second, block), kOk);
  EXPECT_EQ(context().makeup[3], nullptr);
  EXPECT_EQ(block.lip_tattoos.model->model.image.width, 8);
  EXPECT_EQ(block.lip_tattoos.model->model.image.ppu8Plane[0][15], 2);
}

// Everything a style allocates is the context's, and QNV_Release returns all of it, also for
// records that were discarded, replaced or cut short.
TEST(StyleMemory, NothingIsLeftAfterRelease) {
  StyleWriter style;
  style.image_record(15, 1, 40, {1, 2}).word(0).word(0).name("kept");  // points, no image
  // Tag 17 comes twice, first with a raw image and then with a blob, so one load already has to
  // replace what an earlier record allocated.
  style.image_record(17, 1, 40, {1, 2}).gray(1, 4, 4, 4, 1).words({0});
  style.image_record(17, 1, 40, {3, 4}).words({3, 5}).bytes("12345").word(0);
  style.image_record(18, 1, 40, {1, 2}).gray(1, 4, 4, 4, 1).word(0);
  StyleWriter cut;
  // The header announces 4 rows of 4 bytes that are not there. The key points come before it, so
  // the refusal has to clean up after a record that is partly read.
  cut.image_record(19, 1, 40, {1, 2}).words({1, 0x11, 4, 4, 4});
  for (const StyleWriter* input : {&style, &cut}) {
    TestPool pool(64 << 10);
    EngineHandle engine = nullptr;
    ASSERT_EQ(QNV_Create(pool.handle(), nullptr, &engine), kOk);
    const GuardedBuffer bytes = input->guarded();
    ParamBlock block;
    QNV_LoadParamFromConfig(engine, &block, bytes.data(), input->size());
    // The second load meets the templates that the first one left in the context. Results are not
    // checked, as the cut style is meant to be refused.
    QNV_LoadParamFromConfig(engine, &block, bytes.data(), input->size());
    QNV_Release(engine);
    EXPECT_TRUE(pool.is_all_free());
  }
}

TEST(StyleMemory, RunningOutOfMemoryRefusesTheStyleAndLeaksNothing) {
  StyleWriter style;
  style.image_record(15, 1, 40, {1, 2, 3, 4}).gray(1, 64, 64, 64, 1).word(0);
  int32_t enough = 1024;
  // Looks for a pool in which QNV_Create succeeds, in steps of 256 bytes. The step also runs after
  // the success, so `enough` ends 256 above the size that worked. QNV_Release is called after
  // failed creations too and must leave the pool empty.
  for (bool made = false; !made; enough += 256) {
    TestPool pool(enough);
    EngineHandle engine = nullptr;
    made = QNV_Create(pool.handle(), nullptr, &engine) == kOk;
    QNV_Release(engine);
    EXPECT_TRUE(pool.is_all_free());
  }
  // Tries 24 sizes. The range of 6144 bytes is wider than the style's plane of 64 x 64 = 4096
  // bytes, so the amount left for the load varies by more than its largest allocation.
  for (int32_t bytes = enough; bytes < enough + 6144; bytes += 256) {
    TestPool pool(bytes);
    EngineHandle engine = nullptr;
    if (QNV_Create(pool.handle(), nullptr, &engine) != kOk) {
      QNV_Release(engine);
      EXPECT_TRUE(pool.is_all_free());
      continue;
    }
    const GuardedBuffer data = style.guarded();
    ParamBlock block;
    const int32_t result = QNV_LoadParamFromConfig(engine, &block, data.data(), style.size());
    // Running out of memory is reported as kErrBadStyle, the same code as a malformed style, and
    // either outcome must return all memory.
    EXPECT_TRUE(result == kOk || result == kErrBadStyle);
    QNV_Release(engine);
    EXPECT_TRUE(pool.is_all_free());
  }
}

TEST(StyleRecord, ParsesOnePayloadAndCountsItsBytes) {
  StyleWriter payload;
  // The payload starts after the tag: mode 1, level 25, no points, no image, two colours, then the
  // name. The 99 belongs to the next record, so the count returned must stop 4 bytes short, which
  // is where a caller would look for the next tag.
  payload.words({1, 25, 0, 0, 2, 0x10, 0x20}).name("ab").word(99);
  const GuardedBuffer bytes = payload.guarded();
  int8_t statuses[kMaxFaces] = {};
  ConfigValues values{};
  ImageRecord record{};
  const int32_t read = _ParseConfigRecord(nullptr, statuses, &values, &record, values.colours,
                                          bytes.data(), payload.size(), nullptr);
  EXPECT_EQ(read, payload.size() - 4);
  EXPECT_EQ(statuses[31], kStatusEnable);
  EXPECT_EQ(values.levels[0], 25);
  EXPECT_EQ(values.level_flag, 1);
  EXPECT_EQ(values.colour_count, 2);
  EXPECT_EQ(values.colours[1], 0x20u);
  EXPECT_STREQ(record.name, "ab");
  // Eight bytes hold just the mode and the level, so the payload is cut before its point count.
  // The outputs are null here and the answer is still the error code.
  EXPECT_EQ(
      _ParseConfigRecord(nullptr, nullptr, nullptr, nullptr, nullptr, bytes.data(), 8, nullptr),
      kErrBadStyle);
}

}  // namespace
}  // namespace quarnel
