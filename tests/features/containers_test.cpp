/*
 * Checks the memory and container layer under the feature detectors: a bump arena with a heap
 * fallback, image and matrix headers, block storages with growing sequences, and integral images.
 * Most tests build small objects whose sizes, steps and sums can be worked out by hand. The same
 * operations exist under several families of names, and one test runs an identical script through
 * four of them by way of function pointers. Where a pool is used, it must be wholly free again at
 * the end, which catches a block left behind on success or failure.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/numeric.h"
#include "features/base/stolvo.h"
#include "features/eye/containers.h"
#include "quarnel/features.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// Allocations are carved one after another from a single block, and a request that does not fit
// goes to the heap instead. qfFree therefore has to tell the two kinds apart: it releases and
// nulls a heap pointer but leaves an arena pointer as it was.
TEST(FeatureArena, BumpsFallsBackAndRewinds) {
  QfMemManager* manager = STOLVO_qfCreateMemManager(100, nullptr);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(STOLVO_qfCreateMemManager(0, nullptr), nullptr);
  EXPECT_EQ(STOLVO_qfCreateMemManager(-5, nullptr), nullptr);
  auto* first = static_cast<uint8_t*>(STOLVO_qfAllocMem(10, manager));
  auto* second = static_cast<uint8_t*>(STOLVO_qfAllocMem(10, manager));
  EXPECT_EQ(first, manager->base);
  EXPECT_EQ(first[0], 0);  // The whole block starts zeroed.
  EXPECT_GT(second, first);
  const int32_t used = manager->used;
  // The arena is already partly used, so a request for its whole capacity cannot fit. The block
  // comes from the heap, aligned to 32 bytes, and the arena's used count does not move.
  void* fallback = STOLVO_qfAllocMem(manager->capacity, manager);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(fallback) % 32, 0u);
  EXPECT_EQ(manager->used, used);
  // A fallback block may be freed alone; an arena allocation is not freed.
  qfFree(&fallback, nullptr);
  EXPECT_EQ(fallback, nullptr);
  // A copy is passed because qfFree may write through the pointer it is given; first stays valid
  // for the comparison.
  void* carved = first;
  qfFree(&carved, nullptr);
  EXPECT_EQ(carved, first);
  // Arena bytes that copy a heap block's head are still not a heap block.
  void* genuine = qfAlloc(64, nullptr);
  QfMemManager* roomy = STOLVO_qfCreateMemManager(256, nullptr);
  auto* bytes = static_cast<uint8_t*>(STOLVO_qfAllocMem(128, roomy));
  ASSERT_EQ(bytes, roomy->base);
  // The last 32-byte boundary at or before bytes + 63.
  uint8_t* aligned = align_up(bytes + 32, 32);
  // The head is two pointers wide and sits just before the aligned address. With 8-byte pointers
  // that is 16 bytes, and aligned is at least bytes + 32, so the copy starts no earlier than bytes
  // + 16 and stays inside the 128 bytes carved above.
  const size_t head = 2 * sizeof(void*);
  std::memcpy(aligned - head, static_cast<uint8_t*>(genuine) - head, head);
  void* forged = aligned;
  // If qfFree judged by the head alone, it would release the heap block of genuine through this
  // pointer, and the free of genuine below would be a second one.
  qfFree(&forged, nullptr);
  EXPECT_EQ(forged, aligned);
  qfFree(&genuine, nullptr);
  EXPECT_EQ(genuine, nullptr);
  STOLVO_qfDestroyMemManager(&roomy);
  // A rewind makes the whole arena free again without returning it, so the next allocation starts
  // at the base and overlaps the earlier ones; pointers carved before it must no longer be used.
  STOLVO_qfRewindMemManager(manager);
  EXPECT_EQ(STOLVO_qfAllocMem(4, manager), manager->base);
  STOLVO_qfDestroyMemManager(&manager);
  EXPECT_EQ(manager, nullptr);
  // The first call has nulled the pointer, and destroying a null manager does nothing.
  STOLVO_qfDestroyMemManager(&manager);
  EXPECT_EQ(qfAlloc((1u << 30) + 1, nullptr), nullptr);
}

// Row steps are rounded up to 4 bytes: 3 pixels of 3 channels take 9 bytes and get a step of 12, 5
// bytes get 8, and 7 floats take exactly 28. A matrix header made over an image is continuous only
// if no padding separates its rows.
TEST(FeatureImages, StepsMatricesAndSizes) {
  QfMemManager* manager = STOLVO_qfCreateMemManager(4096, nullptr);
  struct Case {
    int32_t width, height;
    uint32_t depth;
    int32_t channels, step;
  };
  for (const Case& c :
       {Case{3, 2, kDepth8u, 3, 12}, Case{5, 1, kDepth8u, 1, 8}, Case{7, 1, kDepth32f, 1, 28}}) {
    QfImage* image = qfCreateImage(c.width, c.height, c.depth, c.channels, manager);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->widthStep, c.step);
    EXPECT_EQ(image->imageData, reinterpret_cast<uint8_t*>(image) + sizeof(QfImage));
    qfReleaseImage(&image, nullptr);
    EXPECT_NE(image, nullptr);  // Lives in the arena.
  }
  QfMat matrix;
  // A single row has no next row to step to, so its matrix gets step 0 and counts as continuous
  // although the image row is padded from 5 to 8 bytes.
  QfImage* row = qfCreateImage(5, 1, kDepth8u, 1, manager);
  ASSERT_EQ(qfGetMat(row, &matrix, nullptr), &matrix);
  EXPECT_EQ(matrix.step, 0);
  EXPECT_TRUE(matrix.type & kMatContinuous);
  QfImage* padded = qfCreateImage(5, 3, kDepth8u, 1, manager);
  ASSERT_NE(qfGetMat(padded, &matrix, nullptr), nullptr);
  EXPECT_EQ(matrix.step, 8);
  EXPECT_FALSE(matrix.type & kMatContinuous);
  // Four bytes need no padding, so three rows follow one another without a gap.
  QfImage* exact = qfCreateImage(4, 3, kDepth8u, 1, manager);
  ASSERT_NE(qfGetMat(exact, &matrix, nullptr), nullptr);
  EXPECT_TRUE(matrix.type & kMatContinuous);
  // Shapes no image has: a negative size, no channel or five, a depth of no width, a row whose
  // bytes pass 31 bits.
  struct Shape {
    int32_t width, height;
    uint32_t depth;
    int32_t channels;
  };
  // The last shape has 2^27 pixels of 4 channels of 8 bytes, which is 2^32 bytes in one row. Taken
  // modulo 32 bits that would be 0, so the size has to be checked before it is used.
  for (const Shape& bad : {Shape{-1, 3, kDepth8u, 1}, Shape{3, -1, kDepth8u, 1},
                           Shape{3, 3, kDepth8u, 0}, Shape{3, 3, kDepth8u, 5}, Shape{3, 3, 12, 1},
                           Shape{3, 3, 0, 1}, Shape{1 << 27, 1, kDepth64f, 4}}) {
    EXPECT_EQ(qfCreateImage(bad.width, bad.height, bad.depth, bad.channels, manager), nullptr)
        << bad.width << " " << bad.channels << " " << bad.depth;
    EXPECT_EQ(qfCreateImageHeader(bad.width, bad.height, bad.depth, bad.channels, nullptr, manager),
              nullptr);
    EXPECT_EQ(STOLVO_ecl_qfCreateImage(bad.width, bad.height, bad.depth, bad.channels, nullptr),
              nullptr);
  }
  QfImage* unsigned16 = qfCreateImage(4, 3, 16, 1, manager);
  EXPECT_EQ(qfGetMat(unsigned16, &matrix, nullptr), nullptr);
  padded->widthStep = 4;  // Narrower than the row.
  EXPECT_EQ(qfGetMat(padded, &matrix, nullptr), nullptr);
  EXPECT_EQ(qfGetSize(nullptr).width, 0);
  EXPECT_EQ(qfGetSize(exact).height, 3);
  STOLVO_qfDestroyMemManager(&manager);
}

TEST(FeatureStorage, BaseNamesShareTheContainers) {
  // A block size of 0 asks for the default, which comes out as 8064 bytes.
  QfMemStorage* storage = qfCreateMemStorage(0, nullptr);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->block_size, 8064);
  QfSeq* seq = qfCreateSeq(0, sizeof(QfSeq), 32, storage, nullptr);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->delta_elems, 32);
  seq = qfCreateSeq(0, sizeof(QfSeq), 4, storage, nullptr);
  for (int32_t value = 0; value < 5; ++value) qfSeqPush(seq, &value, nullptr);
  QfSeq* labels = nullptr;
  // Classes by the pairs (0, 1) and (1, 3).
  const auto linked = [](const void* a, const void* b, void*) -> int32_t {
    // Among the values 0 to 4 this links 0 with 1 and 1 with 3, in either order. 0 and 3 are not
    // linked directly but share a class through 1, while 2 and 4 stay alone: three classes,
    // numbered in order of first appearance.
    const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
    return (x + y == 1 && x * y == 0) || (x + y == 4 && x * y == 3);
  };
  EXPECT_EQ(qfPartitionSeq(nullptr, seq, nullptr, &labels, linked, nullptr, 0), 3);
  const int32_t expected[5] = {0, 0, 1, 0, 2};
  for (int32_t i = 0; i < 5; ++i)
    EXPECT_EQ(*static_cast<int32_t*>(qfGetSeqElem(labels, i, nullptr)), expected[i]);
  // A fresh storage has no spare block, and the pool is too small for one: no classes and no
  // labels.
  QfMemStorage* fresh = qfCreateMemStorage(0, nullptr);
  QfSeq* values = qfCreateSeq(0, sizeof(QfSeq), 4, fresh, nullptr);
  for (int32_t value = 0; value < 5; ++value) qfSeqPush(values, &value, nullptr);
  TestPool tiny(512);
  // The labels pointer still holds the earlier result, so the null seen afterwards was written by
  // the failing call. The values were made without the pool, so whatever is left in it would come
  // from the partition itself.
  EXPECT_EQ(qfPartitionSeq(tiny.handle(), values, nullptr, &labels, linked, nullptr, 0), 0);
  EXPECT_EQ(labels, nullptr);
  EXPECT_TRUE(tiny.is_all_free());
  qfReleaseMemStorage(&fresh, nullptr);
  qfReleaseMemStorage(&storage, nullptr);
  EXPECT_EQ(storage, nullptr);
}

TEST(EyeContainers, ZeroedImagesIntegralAndRoots) {
  QfImage* crop = STOLVO_ecl_qfCreateImage(68, 68, kDepth8u, 1, nullptr);
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(crop->widthStep, 68);
  EXPECT_EQ(crop->imageData, reinterpret_cast<uint8_t*>(crop) + sizeof(QfImage));
  uint8_t zeros[68 * 68] = {};
  EXPECT_EQ(std::memcmp(crop->imageData, zeros, sizeof zeros), 0);
  STOLVO_ecl_qfReleaseImage(&crop, nullptr);
  EXPECT_EQ(crop, nullptr);

  QfImage* two = STOLVO_ecl_qfCreateImage(2, 2, kDepth8u, 1, nullptr);
  // Packs the rows so that the four pixels can be copied in one go; the integral then has to
  // follow widthStep and not work out a step from the width.
  two->widthStep = 2;
  const uint8_t pixels[4] = {1, 2, 3, 4};
  std::memcpy(two->imageData, pixels, 4);
  QfImage* sum = STOLVO_ecl_qfCreateImage(3, 3, kDepth32s, 1, nullptr);
  QfImage* squares = STOLVO_ecl_qfCreateImage(3, 3, kDepth32s, 1, nullptr);
  // A sum image must be one larger than the source each way, so 2 x 2 needs 3 x 3. This one is 4
  // wide, and the call leaves it untouched, still all zeros.
  QfImage* wrong = STOLVO_ecl_qfCreateImage(4, 3, kDepth32s, 1, nullptr);
  STOLVO_ecl_qfIntegral(two, sum, squares);
  STOLVO_ecl_qfIntegral(two, wrong, nullptr);
  const auto at = [](QfImage* image, int32_t x, int32_t y) {
    return reinterpret_cast<int32_t*>(image->imageData + y * image->widthStep)[x];
  };
  // The first row and column are 0. Each other cell adds up the pixels above and to the left: 1, 1
  // + 2 = 3, 1 + 3 = 4, and 10 for all four. The squares give 1, 5, 10 and 30 the same way.
  const int32_t sums[9] = {0, 0, 0, 0, 1, 3, 0, 4, 10};
  const int32_t square_sums[9] = {0, 0, 0, 0, 1, 5, 0, 10, 30};
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(at(sum, i % 3, i / 3), sums[i]);
    EXPECT_EQ(at(squares, i % 3, i / 3), square_sums[i]);
  }
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(at(wrong, i % 4, i / 4), 0);
  // The loop variable is a copy, so releasing nulls the copy only; the four named pointers must
  // not be used after this.
  for (QfImage* image : {two, sum, squares, wrong}) STOLVO_ecl_qfReleaseImage(&image, nullptr);

  struct Root {
    uint32_t value, root;
  };
  // Roots are rounded down: 65535 gives 255 although 256 squared is just one more. The last two
  // values need all 32 bits and would be negative in a signed integer.
  for (const Root& r : {Root{0, 0}, Root{3, 1}, Root{4, 2}, Root{17, 4}, Root{65535, 255},
                        Root{4294967295u, 65535}, Root{2147483648u, 46340}})
    EXPECT_EQ(STOLVO_ecl_qfSqrt_32(r.value), r.root) << r.value;
}

TEST(EyeContainers, MatrixHeadersAndStoragePositions) {
  QfMat header;
  // Each of the three refusals has a single fault: a type of 7, no rows, and a step of 2 for rows
  // of 3 bytes. A step of exactly 3 is accepted and leaves no gap, hence continuous.
  EXPECT_EQ(STOLVO_ecl_qfInitMatHeader(&header, 2, 3, 7, nullptr, 0), nullptr);
  EXPECT_EQ(STOLVO_ecl_qfInitMatHeader(&header, 0, 3, 0, nullptr, 0), nullptr);
  EXPECT_EQ(STOLVO_ecl_qfInitMatHeader(&header, 2, 3, 0, nullptr, 2), nullptr);
  ASSERT_NE(STOLVO_ecl_qfInitMatHeader(&header, 2, 3, 0, nullptr, 3), nullptr);
  EXPECT_TRUE(header.type & kMatContinuous);
  QfMat* created = STOLVO_ecl_qfCreateMatHeader(2, 3, 0, nullptr);
  ASSERT_NE(created, nullptr);
  // With no step given, 3 bytes are rounded up to 4, and the spare byte makes the matrix not
  // continuous.
  EXPECT_EQ(created->step, 4);
  EXPECT_FALSE(created->type & kMatContinuous);
  STOLVO_ecl_qfFree(reinterpret_cast<void**>(&created), nullptr);

  QfMemStorage* storage = STOLVO_ecl_qfCreateMemStorage(256, nullptr);
  QfSeq* seq = STOLVO_ecl_qfCreateSeq(0, sizeof(QfSeq), 4, storage, nullptr);
  ASSERT_NE(seq, nullptr);
  QfStoragePosition position;
  STOLVO_ecl_qfSaveMemStoragePos(storage, &position);
  // Claims more free space than a block has. Restoring it would let later allocations run outside
  // the block, so the call must ignore it and keep the current position.
  const QfStoragePosition too_far = {position.top, storage->block_size + 8};
  STOLVO_ecl_qfRestoreMemStoragePos(storage, &too_far);
  EXPECT_EQ(storage->free_space, position.free_space);
  STOLVO_ecl_qfReleaseMemStorage(&storage, nullptr);
}

// Every family of names, the tracker's included: callers ask for the 56-byte header of 32-bit
// targets on every target, and the record is carved whole behind it.
TEST(FeatureStorage, EveryFamilyTakesTheSmallestHeader) {
  // One set of entry points; the name is printed with a failure to tell which family broke.
  struct Family {
    const char* name;
    QfMemStorage* (*create_storage)(int32_t, MemHandle);
    QfSeq* (*create_seq)(int32_t, int32_t, int32_t, QfMemStorage*, MemHandle);
    void* (*push)(QfSeq*, const void*, MemHandle);
    void* (*element)(const QfSeq*, int32_t, QfSeqBlock**);
    void (*release)(QfMemStorage**, MemHandle);
  };
  for (const Family& f :
       {Family{"detector", fpqf_qfCreateMemStorage, fpqf_qfCreateSeq, fpqf_qfSeqPush,
               fpqf_qfGetSeqElem, fpqf_qfReleaseMemStorage},
        Family{"tracker", fpqf_qfCreateMemStorage_FT, fpqf_qfCreateSeq_FT, fpqf_qfSeqPush_FT,
               fpqf_qfGetSeqElem_FT, fpqf_qfReleaseMemStorage_FT},
        Family{"base", qfCreateMemStorage, qfCreateSeq, qfSeqPush, qfGetSeqElem,
               qfReleaseMemStorage},
        Family{"eye", STOLVO_ecl_qfCreateMemStorage, STOLVO_ecl_qfCreateSeq, STOLVO_ecl_qfSeqPush,
               STOLVO_ecl_qfGetSeqElem, STOLVO_ecl_qfReleaseMemStorage}}) {
    // A fresh pool for each family, so a block left behind is blamed on the right one.
    TestPool pool(1 << 16);
    QfMemStorage* storage = f.create_storage(0, pool.handle());
    ASSERT_NE(storage, nullptr) << f.name;
    EXPECT_EQ(f.create_seq(0, kSeqHeaderSize - 1, 4, storage, pool.handle()), nullptr) << f.name;
    QfSeq* seq = f.create_seq(0x12, kSeqHeaderSize, 4, storage, pool.handle());
    ASSERT_NE(seq, nullptr) << f.name;
    EXPECT_EQ(seq->header_size, kSeqHeaderSize) << f.name;
    EXPECT_EQ(seq->flags, kSeqSignature | 0x12) << f.name;
    // A second header and the elements lie past the whole record.
    QfSeq* next = f.create_seq(0, kSeqHeaderSize, 4, storage, pool.handle());
    ASSERT_NE(next, nullptr) << f.name;
    EXPECT_GE(reinterpret_cast<uint8_t*>(next), reinterpret_cast<uint8_t*>(seq + 1)) << f.name;
    // next is created before the pushes on purpose. If seq took only the header size asked for,
    // next or the first elements could overlap its record; the checks below want element 0 past
    // next and next still empty.
    for (int32_t value = 0; value < 300; ++value) f.push(seq, &value, pool.handle());
    EXPECT_EQ(seq->total, 300) << f.name;
    EXPECT_GE(static_cast<uint8_t*>(f.element(seq, 0, nullptr)),
              reinterpret_cast<uint8_t*>(next + 1))
        << f.name;
    // Negative indices count from the end, so -1 is the last value pushed.
    EXPECT_EQ(*static_cast<int32_t*>(f.element(seq, -1, nullptr)), 299) << f.name;
    EXPECT_EQ(next->total, 0) << f.name;
    // A larger header is the caller's to use past the record.
    auto* roomy = reinterpret_cast<uint8_t*>(
        f.create_seq(0, int32_t{sizeof(QfSeq)} + 40, 4, storage, pool.handle()));
    ASSERT_NE(roomy, nullptr) << f.name;
    // The 40 bytes past the record are handed over zeroed.
    for (size_t i = sizeof(QfSeq); i < sizeof(QfSeq) + 40; ++i) EXPECT_EQ(roomy[i], 0) << f.name;
    f.release(&storage, pool.handle());
    EXPECT_TRUE(pool.is_all_free()) << f.name;
  }
}

TEST(FeatureVersion, FieldsAndTerminatedTexts) {
  const FeatureVersion* version = Quarnel_Stolvo_GetVersion();
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->minor, 3000);
  EXPECT_EQ(version->build, 87);
  // A string comparison reads up to the terminator, so it also fails if the date has none.
  EXPECT_STREQ(version->date, "07/28/2014");
  EXPECT_NE(std::strstr(version->version, "3.0.3000.87"), nullptr);
}

}  // namespace
}  // namespace quarnel
