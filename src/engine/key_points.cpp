// Key-point records and their conversion to and from outline records.
#include "engine/key_points.h"

#include <algorithm>
#include <numeric>

#include "base/landmark_slots.h"

namespace quarnel {
namespace {

// Converts between flat outlines and key-point records, whose eight parts are reached as an array
// that starts at the contour. An engine mode picks a layout of point counts, allocate_key_points
// cuts one array into parts by it, and fill_key_points copies outline points in through the source
// tables. _KeySheetToOutline takes the way back and recognises the layout by its counts. Tables,
// layouts and record must therefore keep the same part order: contour, brows, eyes, nose, outer
// lip, inner lip.
OutlineEntry* parts_of(KeyPointRecord& record) { return &record.contour; }
const OutlineEntry* parts_of(const KeyPointRecord& record) { return &record.contour; }

// A point of a part: a slot of the outline, or the midpoint of two.
struct Source {
  int8_t slot;
  // Slot 0 is a real point, so a negative value has to mean that there is no second slot.
  int8_t second = -1;  // Midpoint with this slot when set.
};

Point point_of(const OutlineRecord& outline, Source source) {
  const Point first = outline.points[source.slot];
  if (source.second < 0) return first;
  const Point second = outline.points[source.second];
  // Whole-number halves drop the fraction: x of 10 and 13 gives 11.
  return {(first.x + second.x) / 2, (first.y + second.y) / 2};
}

// Rows shorter than seven leave the rest of points at slot 0, a real slot, so a reader must stop
// at count.
struct PartSources {
  int32_t count;
  Source points[7];
};

// The brow slots whose midpoint is a brow's middle key point: one on the upper edge, one on the
// lower.
constexpr int8_t kLeftBrowUpper = 21, kLeftBrowLower = 26;
constexpr int8_t kRightBrowUpper = 32, kRightBrowLower = 37;

// Parts A..H from the 95-point layout; the lips come in several counts.
constexpr PartSources k95Parts[] = {
    {2, {{kLeftCheek}, {kRightCheek}}},
    {3, {{kLeftBrowOuter}, {kLeftBrowUpper, kLeftBrowLower}, {kLeftBrowInner}}},
    {3, {{kRightBrowInner}, {kRightBrowUpper, kRightBrowLower}, {kRightBrowOuter}}},
    {4, {{kLeftEyeOuter}, {kLeftEyeTop}, {kLeftEyeInner}, {kLeftEyeBottom}}},
    {4, {{kRightEyeInner}, {kRightEyeTop}, {kRightEyeOuter}, {kRightEyeBottom}}},
    {2, {{kNoseLeftWing}, {kNoseRightWing}}},
};
constexpr PartSources k95OuterLip4 = {
    4, {{kMouthLeft}, {kUpperLipTop}, {kMouthRight}, {kLowerLipBottom}}};
constexpr PartSources k95OuterLip7 = {7,
                                      {{kMouthLeft},
                                       {kUpperLipLeftPeak},
                                       {kUpperLipTop},
                                       {kUpperLipRightPeak},
                                       {kMouthRight},
                                       {kLowerLipRight},
                                       {kLowerLipLeft}}};
constexpr PartSources k95InnerLip2 = {2, {{kInnerLipTop}, {kInnerLipBottom}}};
constexpr PartSources k95InnerLip7 = {7,
                                      {{kInnerLipLeft},
                                       {kInnerLipTopLeft},
                                       {kInnerLipTop},
                                       {kInnerLipTopRight},
                                       {kInnerLipRight},
                                       {kInnerLipBottomRight},
                                       {kInnerLipBottomLeft}}};

// Rows stand in part order and hold slot numbers of the 16-point outline. Slot 14 is in no row, so
// the rows name 15 points, and the empty last row is the inner lip.
constexpr PartSources k16Parts[] = {
    {2, {{12}, {13}}},
    {2, {{1}, {2}}},
    {2, {{5}, {6}}},
    {2, {{0}, {3}}},
    {2, {{4}, {7}}},
    {1, {{15}}},
    {4, {{8}, {9}, {10}, {11}}},
    {0, {}},
};

// Slot 0 goes to the left eye, slot 1 to the right eye, and slots 2 and 3 to the outer lip.
constexpr PartSources k4Parts[] = {
    {0, {}}, {0, {}}, {0, {}}, {1, {{0}}}, {1, {{1}}}, {0, {}}, {2, {{2}, {3}}}, {0, {}},
};

void fill_part(const OutlineRecord& outline, const PartSources& sources, OutlineEntry& part) {
  // A part allocated for another layout keeps what it holds, since copying by the table's count
  // could run past its array.
  if (part.count != sources.count || !part.points) return;
  for (int32_t i = 0; i < sources.count; ++i) part.points[i] = point_of(outline, sources.points[i]);
}

bool counts_are(const KeyPointRecord& record, const KeyPointLayout& layout) {
  const OutlineEntry* parts = parts_of(record);
  for (int part = 0; part < kKeyPointParts; ++part) {
    if (parts[part].count != layout.counts[part]) return false;
  }
  return true;
}

// Every part's array is there for the points that its count promises.
bool is_readable(const KeyPointRecord& record) {
  const OutlineEntry* parts = parts_of(record);
  return std::all_of(parts, parts + kKeyPointParts, [](const OutlineEntry& part) {
    return part.count == 0 || (part.count > 0 && part.points);
  });
}

// Callers may offer one part several slot lists: the list whose length equals the count is
// written, the others do nothing.
void place(const OutlineEntry& part, std::initializer_list<int> slots, OutlineRecord& outline) {
  if (part.count != static_cast<int32_t>(slots.size())) return;
  int i = 0;
  for (const int slot : slots) outline.points[slot] = part.points[i++];
}

}  // namespace

KeyPointLayout key_point_layout(uint32_t mode) {
  switch (mode & kModeLandmarkKindMask) {
    case kModeNoLandmarks:
      return {};
    case kModeLandmarks16:
      return {{2, 2, 2, 2, 2, 1, 4, 0}};
    case kModeLandmarks4:
      return {{0, 0, 0, 1, 1, 0, 2, 0}};
    default:
      // The four-lip bit is tested first and wins when both lip bits are set. The totals are 22,
      // 32 and, with neither bit, 24 points; unknown kinds end up here too.
      if (mode & kModeLips4) return {{2, 3, 3, 4, 4, 2, 4, 0}};
      if (mode & kModeLips7) return {{2, 3, 3, 4, 4, 2, 7, 7}};
      return {{2, 3, 3, 4, 4, 2, 4, 2}};
  }
}

bool allocate_key_points(MemHandle memory, const KeyPointLayout& layout, KeyPointRecord& record) {
  // An array already in the record is dropped here without being freed, so release the record
  // first.
  record = {};
  const int32_t total = std::accumulate(layout.counts, layout.counts + kKeyPointParts, 0);
  if (total == 0) return true;
  auto* points =
      static_cast<Point*>(MMemAlloc(memory, total * static_cast<int32_t>(sizeof(Point))));
  if (!points) return false;
  std::fill_n(points, total, Point{0, 0});
  OutlineEntry* parts = parts_of(record);
  Point* next = points;
  for (int part = 0; part < kKeyPointParts; ++part) {
    // For the 4-point layout the left eye starts at points + 0, the right eye at points + 1 and
    // the outer lip at points + 2, while empty parts get null.
    parts[part] = {layout.counts[part] ? next : nullptr, layout.counts[part]};
    next += layout.counts[part];
  }
  record.contour.points = points;  // The record's one allocation, also when A has no points.
  return true;
}

void fill_key_points(const OutlineRecord& outline, KeyPointRecord& record) {
  OutlineEntry* parts = parts_of(record);
  // The outline's own count picks the table, whatever layout the record was allocated for;
  // fill_part then passes over parts whose counts differ.
  if (outline.count == 4) {
    for (int part = 0; part < kKeyPointParts; ++part)
      fill_part(outline, k4Parts[part], parts[part]);
    return;
  }
  if (outline.count == 16) {
    for (int part = 0; part < kKeyPointParts; ++part)
      fill_part(outline, k16Parts[part], parts[part]);
    return;
  }
  for (int part = 0; part < 6; ++part) fill_part(outline, k95Parts[part], parts[part]);
  // A count of 0, as the four-lip layout gives the inner lip, falls to the shorter table and is
  // then turned down by fill_part.
  fill_part(outline, record.outer_lip.count == 7 ? k95OuterLip7 : k95OuterLip4, record.outer_lip);
  fill_part(outline, record.inner_lip.count == 7 ? k95InnerLip7 : k95InnerLip2, record.inner_lip);
}

// A record whose counts promise points that it has no array for is not converted.
void _KeySheetToOutline(const KeyPointRecord* record, OutlineRecord* outline) {
  if (!record || !outline || !is_readable(*record)) return;
  const KeyPointRecord& r = *record;
  if (counts_are(r, key_point_layout(kModeLandmarks4))) {
    outline->points[0] = r.left_eye.points[0];
    outline->points[1] = r.right_eye.points[0];
    outline->points[2] = r.outer_lip.points[0];
    outline->points[3] = r.outer_lip.points[1];
    outline->count = 4;
    return;
  }
  if (counts_are(r, key_point_layout(kModeLandmarks16))) {
    Point* p = outline->points;
    p[0] = r.left_eye.points[0], p[1] = r.left_brow.points[0], p[2] = r.left_brow.points[1];
    p[3] = r.left_eye.points[1];
    p[4] = r.right_eye.points[0], p[5] = r.right_brow.points[0], p[6] = r.right_brow.points[1];
    p[7] = r.right_eye.points[1];
    std::copy_n(r.outer_lip.points, 4, p + 8);
    p[12] = r.contour.points[0], p[13] = r.contour.points[1];
    p[15] = r.nose.points[0];  // Slot 14, the chin, stays.
    outline->count = 16;
    return;
  }
  if (counts_are(r, KeyPointLayout{})) {
    outline->count = 0;
    return;
  }
  // All other count combinations are read as the 95-point layout, part by part. Slots that no list
  // writes keep the values the outline came with, although its count is set to the full number at
  // the end.
  place(r.contour, {kLeftCheek, kRightCheek}, *outline);
  place(r.left_brow, {kLeftBrowOuter, kLeftBrowUpper, kLeftBrowInner}, *outline);
  // The middle point goes to both edges of the brow, so that fill_key_points gets the same point
  // back: (40 + 40) / 2 = 40.
  if (r.left_brow.count == 3) outline->points[kLeftBrowLower] = r.left_brow.points[1];
  place(r.right_brow, {kRightBrowInner, kRightBrowUpper, kRightBrowOuter}, *outline);
  if (r.right_brow.count == 3) outline->points[kRightBrowLower] = r.right_brow.points[1];
  place(r.left_eye, {kLeftEyeOuter, kLeftEyeTop, kLeftEyeInner, kLeftEyeBottom}, *outline);
  place(r.right_eye, {kRightEyeInner, kRightEyeTop, kRightEyeOuter, kRightEyeBottom}, *outline);
  place(r.nose, {kNoseLeftWing, kNoseRightWing}, *outline);
  place(r.outer_lip, {kMouthLeft, kUpperLipTop, kMouthRight, kLowerLipBottom}, *outline);
  place(r.outer_lip,
        {kMouthLeft, kUpperLipLeftPeak, kUpperLipTop, kUpperLipRightPeak, kMouthRight,
         kLowerLipRight, kLowerLipLeft},
        *outline);
  place(r.inner_lip, {kInnerLipTop, kInnerLipBottom}, *outline);
  place(r.inner_lip,
        {kInnerLipLeft, kInnerLipTopLeft, kInnerLipTop, kInnerLipTopRight, kInnerLipRight,
         kInnerLipBottomRight, kInnerLipBottomLeft},
        *outline);
  outline->count = kLandmarkCount;
}

}  // namespace quarnel
