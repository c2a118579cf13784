// The integrated engine over images, faces, landmarks and levels from the fuzzer: any layout and
// pitch, either mode, up to 40 caller faces with landmarks of any count, and every feature of the
// full style. The reset and the pipeline reach the skin, frame-soften, makeup and reshaping
// engines through the engine's own calls; the mask getters and the outline search follow.
#include <array>
#include <vector>

#include "common/frame.h"
#include "fuzz/fuzz_input.h"
#include "quarnel/engine.h"

namespace quarnel {
namespace {

using fuzz::Header;

constexpr Layout kLayouts[] = {Layout::kNv21,   Layout::kNv12, Layout::kYuyv, Layout::kI420,
                               Layout::kI422,   Layout::kI444, Layout::kNv16, Layout::kUyvy,
                               Layout::kY1vy0u, Layout::kGray, Layout::kBgr,  Layout::kYyuv};
// A zero byte picks the first entry, which keeps the all-zero header in still mode; new modes
// belong after it.
constexpr uint32_t kModes[] = {kModeHostStill,  kModeHostVideo, 0x101180 | 0x10,
                               0x101180 | 0x20, 0x1001,         0x111380,
                               0x101183,        0x10002,        0x0};

// Read on the first call and kept for the life of the process, so later inputs cost no file
// access.
std::vector<uint8_t>& style() {
  static std::vector<uint8_t> bytes = read_file(project_path("example/styles/full.cng"));
  return bytes;
}

void set_level(ParamBlock& block, LevelFeature ParamBlock::*feature, int32_t level) {
  (block.*feature).level = level;
}

// Each input gets its own engine, frame and blocks, so a failing input can be replayed alone. The
// order is fixed: create, load the style, reset with the faces, set levels, process, then query
// the masks.
void run(const uint8_t* data, size_t size) {
  const Header header(data, size);
  const int width = header.side(0, fuzz::kLongestSide), height = header.side(2, fuzz::kLongestSide);
  const Layout layout = header.pick(4, kLayouts);
  const int padding = header.byte(5) % 16;
  const uint32_t mode = header.pick(6, kModes);
  // Zero means one face, and multiples of 41 give none: 41 % 41 = 0, while 40 stays 40.
  const int face_count = header.byte(7) == 0 ? 1 : header.byte(7) % 41;
  static constexpr int32_t kCounts[] = {95, 16, 4, 0, 27, 95, 3, 96};
  // 95 is listed twice to make the full set likelier. 27 is a marker for a sparse set, not a count
  // that reaches the engine.
  const int32_t landmark_count = header.pick(8, kCounts);

  Frame frame(fuzz::photo_from(fuzz::pixels_of(data, size), width, height), layout, padding);
  Offscreen image = frame.host();
  // Six byte values in 256 replace the layout's format with a raw number: bytes 250, 0x34, 0x12
  // give 0xFA1234.
  if (header.byte(9) >= 250) image.format = header.word(10) | header.byte(9) << 16;

  // Faces, and landmarks in a table of the caller's.
  FaceList faces{};
  // The count is passed on as chosen, even though the loop below fills at most kMaxFaces entries.
  faces.lFaceNum = face_count;
  std::vector<std::array<Point, kLandmarkCount>> points(kMaxFaces);
  OutlineEntry table[kMaxFaces] = {};
  for (int face = 0; face < std::min(face_count, kMaxFaces); ++face) {
    const fuzz::FaceSlot slot = fuzz::face_slot(header, face);
    faces.rects[face] = slot.rect;
    faces.roll[face] = slot.roll;
    faces.confidence[face] = 80;
    points[face] = fuzz::landmarks_in(slot.rect, slot.jitter, slot.seed);
    if (landmark_count == 27) {
      // Only the slots that the descent search fills.
      const std::array<Point, kLandmarkCount> all = points[face];
      points[face] = {};
      for (int kept : {3,  9,  15, 39, 42, 45, 48, 51, 54, 57, 60, 67, 70, 75,
                       77, 78, 79, 81, 83, 84, 85, 88, 89, 90, 92, 93, 94}) {
        points[face][kept] = all[kept];
      }
    }
    // The sparse set reports 95 because its points keep their usual slots, with the others at (0,
    // 0). The table points into `points`, which therefore must not be resized before the reset.
    table[face] = {points[face].data(), landmark_count == 27 ? 95 : landmark_count};
  }

  EngineHandle engine = nullptr;
  // A failed creation stops the fuzzer, as nothing after it could run; results of the later calls
  // are ignored, since odd input may be refused.
  if (QNV_Create(nullptr, nullptr, &engine) != kOk) __builtin_trap();
  ParamBlock block{};
  if (header.byte(28) == 0) {
    QNV_LoadParamFromConfig(engine, &block, style().data(), static_cast<int32_t>(style().size()));
  }
  // Byte 29 modulo 4: 0 and 1 pass faces and landmarks, 2 landmarks without a face list, 3 faces
  // without landmarks.
  const bool caller_landmarks = header.byte(29) % 4 != 3;
  ParamBlock reset_block{};
  FaceListEx info{};
  QNV_ResetFaceInImage(engine, &image, header.byte(29) % 4 == 2 ? nullptr : &faces,
                       caller_landmarks ? table : nullptr, &reset_block, &info, mode);

  // Levels of the features the bridge drives, and of a few more.
  int32_t offset = 12;
  for (LevelFeature ParamBlock::*feature :
       {&ParamBlock::skin_soften, &ParamBlock::eye_enlargement, &ParamBlock::slender_face,
        &ParamBlock::teeth_white, &ParamBlock::eye_bright, &ParamBlock::nose_highlight,
        &ParamBlock::smile_define, &ParamBlock::cheek_lift}) {
    set_level(block, feature, header.level(offset++));
  }
  block.skin_bright.level = header.level(offset++);
  block.skin_bright.ruddy_level = header.level(offset++);
  block.blush.levels[0] = header.level(offset++);
  block.lipstick.level = header.level(offset++);
  block.eye_shadow.levels[0] = header.level(offset++);
  block.eye_liner.level = header.level(offset++);
  block.eye_lash.level = header.level(offset++);
  block.remove_shine.level = header.level(offset++);
  // The levels used bytes 12 to 27, so this is byte 28, which also decides on the style: zero
  // loads it and enables the features, other values give status 0 to 4 without it. One more level
  // above would shift this onto byte 29.
  const int8_t status = header.byte(offset) == 0 ? kStatusEnable : header.byte(offset) % 5;
  for (StatusVector* vector :
       {&block.skin_soften.status, &block.skin_bright.status, &block.slender_face.status,
        &block.eye_enlargement.status, &block.blush.status}) {
    QNV_Set_Status(*vector, status, -1);
  }

  // The whole list, or one face of several.
  FaceListEx subset{};
  const FaceListEx* range = nullptr;
  if (header.byte(30) % 3 == 1) {
    subset.lFaceNum = 1;
    // The max avoids a division by zero when the list has no faces.
    subset.first_face = header.byte(31) % std::max(1, face_count);
    range = &subset;
  }
  QNV_Process(engine, &image, &block, range, &image, nullptr, nullptr);
  // A second pass over the already processed image, this time without a parameter block.
  if (header.byte(30) % 3 == 2)
    QNV_Process(engine, &image, nullptr, nullptr, &image, nullptr, nullptr);

  AreaMask mask{};
  QNV_GetSkinMask(engine, header.byte(31) % 3 - 1, &mask);
  MakeupAreaMask lips{};
  QNV_GetLipMask(engine, 0, &lips);
  // Bit 3 is tested apart from the modulo 3 above, so the outline search can follow any of the
  // three process variants.
  if (header.byte(30) & 8) {
    Point shape[kLandmarkCount] = {};
    OutlineEntry outline{};
    if (QNV_KeySheetToServer(engine, 0)) QNV_OutlineByKeySheet(engine, shape, &outline);
  }
  // Byte 31 is used again, here for -1 to 4, so it also ties this argument to the mask's face and
  // the subset's first face.
  QNV_DrawFeaturePoints(engine, &image, header.byte(31) % 6 - 1);
  QNV_Release(engine);
}

}  // namespace
}  // namespace quarnel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarnel::run(data, size);
  return 0;
}
