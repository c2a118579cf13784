// The compiled-in tables of the four model families, read in place from the embedded files
// (src/models/outline.h gives their layout). A file of the wrong size or tag gives no tables.
#include <cstring>

#include "landmarks/outline/eye_models.h"
#include "landmarks/outline/global_model.h"
#include "landmarks/outline/mouth_model.h"
#include "models/outline.h"

namespace quarnel {
namespace {

// Hands out consecutive sections of one file; every float section starts 4-aligned.
class Cursor {
 public:
  // The size is tested first, so a file shorter than 8 bytes is never compared. Sections begin
  // after the 8-byte header, of which only the first four bytes are checked here.
  Cursor(const uint8_t* data, uint32_t size, const char* magic)
      : data_(data), size_(size), ok_(size >= 8 && std::memcmp(data, magic, 4) == 0) {
    at_ = 8;
  }
  const uint8_t* bytes(size_t count) { return take(count); }
  // The bytes are used as floats where they lie, so the file must hold the platform's own float
  // format and start on a 4-byte boundary itself.
  const float* floats(size_t count) {
    return reinterpret_cast<const float*>(take(count * sizeof(float)));
  }
  // Requires the sections to end exactly at the end of the file, so a count that is too small is
  // noticed as well as one that is too large.
  bool whole() const { return ok_ && at_ == size_; }

 private:
  const uint8_t* take(size_t count) {
    // A failure sticks: later sections come back null too, so readers need to ask whole() only
    // once, at the end. The offset test covers byte sections as well; a 5-byte section at offset 8
    // would leave 13, and the next section would fail.
    if (!ok_ || at_ + count > size_ || at_ % 4 != 0) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = data_ + at_;
    at_ += count;
    return p;
  }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_;
};

struct PointTables {
  PointModelTables tables{};
  bool whole = false;
};

// The calls follow the order of the sections in the file and cannot be rearranged. Pointers may be
// null after a failure, so the tables count only when whole is set.
PointTables read_point_tables(const uint8_t* data, uint32_t size, const char* magic, int weak,
                              int points, int modes, bool own_luts) {
  Cursor cursor(data, size, magic);
  PointTables read;
  read.tables.configs = cursor.bytes(5 * static_cast<size_t>(weak));
  read.tables.ranges = cursor.floats(2 * static_cast<size_t>(weak));
  // Without its own lookup tables the file has no such section, so the cursor must not move here.
  read.tables.luts = own_luts ? cursor.bytes(kGvsLutBytes * static_cast<size_t>(weak)) : nullptr;
  read.tables.mean = cursor.floats(2 * static_cast<size_t>(points));
  read.tables.eigenvalues = cursor.floats(modes);
  read.tables.eigenvectors = cursor.floats(2 * static_cast<size_t>(points) * modes);
  read.whole = cursor.whole();
  return read;
}

}  // namespace

// The file is read on the first call only, and the result, good or bad, is kept. The pointer
// returned stays valid for the rest of the program.
const PointModelTables* builtin_global_tables() {
  static const PointTables read = read_point_tables(
      quarnel_outline_global, quarnel_outline_global_size, "QOGL",
      kGvsGlobalLists * kGvsWeakPerList, kGvsGlobalPoints, kGvsGlobalModes, false);
  return read.whole ? &read.tables : nullptr;
}

const PointModelTables* builtin_eye_tables() {
  static const PointTables read =
      read_point_tables(quarnel_outline_eyes, quarnel_outline_eyes_size, "QOEY",
                        44 * kGvsWeakPerList, kGvsEyePoints, kGvsEyeModes, true);
  return read.whole ? &read.tables : nullptr;
}

// The first call reads both files, whichever side is asked for, but a bad file on one side does
// not affect the other.
const PointModelTables* builtin_single_eye_tables(EyeSide side) {
  static const PointTables left =
      read_point_tables(quarnel_outline_left_eye, quarnel_outline_left_eye_size, "QOLE",
                        22 * kGvsWeakPerList, kGvsSingleEyePoints, kGvsSingleEyeModes, false);
  static const PointTables right =
      read_point_tables(quarnel_outline_right_eye, quarnel_outline_right_eye_size, "QORE",
                        22 * kGvsWeakPerList, kGvsSingleEyePoints, kGvsSingleEyeModes, false);
  const PointTables& read = side == EyeSide::kLeft ? left : right;
  return read.whole ? &read.tables : nullptr;
}

const MouthTables* builtin_mouth_tables() {
  struct Read {
    MouthTables tables{};
    bool whole = false;
  };
  static const Read read = [] {
    constexpr size_t kSetWeak = 3000, kBoxWeak = 220, kRefineWeak = 1000;
    Cursor cursor(quarnel_outline_mouth, quarnel_outline_mouth_size, "QOMO");
    Read r;
    // Sections are grouped by kind: the configs of every set, then the ranges, then the
    // thresholds.
    for (auto& configs : r.tables.set_configs) configs = cursor.bytes(5 * kSetWeak);
    for (auto& ranges : r.tables.set_ranges) ranges = cursor.floats(2 * kSetWeak);
    for (auto& thresholds : r.tables.set_thresholds)
      thresholds = cursor.floats(kGvsLevels * kGvsMouthPoints * kGvsMouthStages);
    r.tables.box_configs = cursor.bytes(5 * kBoxWeak);
    r.tables.box_ranges = cursor.floats(2 * kBoxWeak);
    r.tables.box_thresholds = cursor.floats(kGvsBoxStages);
    r.tables.refine_configs = cursor.bytes(5 * kRefineWeak);
    r.tables.refine_ranges = cursor.floats(2 * kRefineWeak);
    size_t points = 0, modes = 0, vectors = 0;
    // The shape models share three joined sections, so sizes are summed model by model. Models of
    // 10 points with 3 modes and 6 points with 2 would need 60 + 24 = 84 vector floats, not the
    // 160 that the totals multiplied would give.
    for (int m = 0; m < kGvsMouthShapeModels; ++m) {
      points += kGvsMouthModelPoints[m];
      modes += kGvsMouthModelModes[m];
      vectors += 2 * static_cast<size_t>(kGvsMouthModelPoints[m]) * kGvsMouthModelModes[m];
    }
    r.tables.means = cursor.floats(2 * points);
    r.tables.eigenvalues = cursor.floats(modes);
    r.tables.eigenvectors = cursor.floats(vectors);
    r.whole = cursor.whole();
    return r;
  }();
  return read.whole ? &read.tables : nullptr;
}

}  // namespace quarnel
