// The skin engine, the seamless clone and the reshaping engine called straight through their
// public headers, with layouts, pitches, faces, rolls, landmark counts and levels from the
// fuzzer: every skin effect on one context, a clone of a piece of the image into itself, and
// each reshaping type over all faces.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "common/frame.h"
#include "fuzz/fuzz_input.h"
#include "quarnel/reshape.h"
#include "quarnel/seamless_clone.h"
#include "quarnel/skin.h"

namespace quarnel {
namespace {

using fuzz::Header;

constexpr Layout kLayouts[] = {Layout::kNv21, Layout::kYuyv,   Layout::kNv12,   Layout::kI420,
                               Layout::kI422, Layout::kI444,   Layout::kNv16,   Layout::kUyvy,
                               Layout::kGray, Layout::kBgr,    Layout::kY1vy0u, Layout::kYuv,
                               Layout::kYyuv, Layout::kY8u4v4, Layout::kRgb};
constexpr uint32_t kSkinFlags[] = {kSkinWholeImage | kSkinMaskFromExtractor, 0, kSkinWholeImage,
                                   kSkinOwnExtractor | kSkinMaskFromExtractor, kSkinOwnExtractor};
constexpr int32_t kCounts[] = {95, 16, 4, 24, 0, 95, 7};

// The layout that each code of the skin engine's own enum names; 11 is passed on untranslated and
// names none.
constexpr Layout kSkinEnumLayouts[] = {
    Layout::kGray, Layout::kY1vy0u, Layout::kYuyv, Layout::kNv12, Layout::kNv21, Layout::kI420,
    Layout::kI422, Layout::kYyuv,   Layout::kUyvy, Layout::kNv16, Layout::kI444, Layout::kUnknown,
    Layout::kYuv,  Layout::kY8u4v4, Layout::kBgr,  Layout::kRgb};

// A record under another code than the frame's own. A record must be true to its buffer, for no
// call can tell a plane's length: where the code names a layout, the record is of a copy of the
// photo in that layout, kept in `copy`; a code that names none goes on the frame's own record.
template <typename Record>
Record relabelled(const Frame& frame, std::optional<Frame>& copy, Layout layout, int padding,
                  Record (Frame::*record)() const) {
  if (layout == Layout::kUnknown) return (frame.*record)();
  copy.emplace(frame.to_photo(), layout, padding);
  return ((*copy).*record)();
}

struct Faces {
  std::vector<Rect> rects;
  std::vector<int32_t> rolls, orientations;
  std::vector<std::array<Point, kLandmarkCount>> points;
  std::vector<OutlineEntry> outlines;
};

Faces faces_of(const Header& header, int count, int32_t landmark_count) {
  Faces faces;
  for (int face = 0; face < count; ++face) {
    const fuzz::FaceSlot slot = fuzz::face_slot(header, face);
    faces.rects.push_back(slot.rect);
    faces.rolls.push_back(slot.roll);
    faces.orientations.push_back(slot.roll == 0     ? 1
                                 : slot.roll == 90  ? 2
                                 : slot.roll == 270 ? 3
                                 : slot.roll == 180 ? 4
                                                    : slot.roll % 7);
    faces.points.push_back(fuzz::landmarks_in(slot.rect, slot.jitter, slot.seed));
  }
  for (auto& points : faces.points) faces.outlines.push_back({points.data(), landmark_count});
  return faces;
}

void skin_effects(const Header& header, Frame& frame, Faces& faces) {
  SkinEngine* engine = nullptr;
  const int32_t created = QPL_Init(nullptr, header.pick(16, kSkinFlags), &engine);
  if (!engine) return;
  std::optional<Frame> copy;
  SkinImage image = frame.skin();
  if (header.byte(17) >= 250) {
    const uint32_t code = header.byte(17) - 240;
    image = relabelled(frame, copy, kSkinEnumLayouts[code], header.byte(5) % 16, &Frame::skin);
    image.format = code;
  }
  const SkinFaces list{faces.rects.data(), faces.rolls.data(),
                       header.byte(18) & 1 ? nullptr : faces.outlines.data(),
                       static_cast<int32_t>(faces.rects.size()), nullptr};
  if (created == kOk && QPL_ResetFacesInImage(engine, &image, &list) == kOk) {
    SkinMask mask{};
    QPL_SkinMaskDetect(engine, nullptr, &image, &mask);
    QPL_SetSoftenLevel(engine, header.level(19));
    QPL_SetSoftenModel(engine, header.byte(20) | header.byte(21) << 8);
    QPL_SetSkinWhiteLevel(engine, header.level(22));
    QPL_SkinSoften(engine, &image, &image, nullptr);
    QPL_SetAntishineLevel(engine, header.level(23));
    QPL_SetAntishineArea(engine, header.level(24));
    QPL_Antishine(engine, &image, &image, nullptr);
    QPL_SetSkinComplexionLevel(engine, header.level(25), header.level(26));
    QPL_SetSkinRuddyLevel(engine, header.level(27));
    QPL_SetSkinToneLevel(engine, header.level(28), header.level(29));
    QPL_SetSkinMendLevel(engine, header.level(30));
    QPL_SetReflectorLevel(engine, header.level(31));
    QPL_SetSkinBronzerLevel(engine, header.level(19));
    QPL_SkinComplexion(engine, &image, &image, nullptr);
    QPL_SkinMend(engine, &image, &image, nullptr);
    QPL_ReflectorEffect(engine, &image, &image, nullptr);
    QPL_SetTeethWhiteningLevel(engine, header.level(23));
    QPL_SetDepouchLevel(engine, header.level(24));
    QPL_SetEyeBrightLevel(engine, header.level(25));
    QPL_Teeth_Whitening(engine, &image, &image, nullptr);
    QPL_DePouch(engine, &image, &image, nullptr, nullptr);
    QPL_Eye_Brightening(engine, &image, &image, nullptr);
    QPL_Deblemish(engine, &image, &image, nullptr, nullptr);
    // A mask of the caller's, of its own size.
    std::vector<uint8_t> own(static_cast<size_t>(header.byte(26) % 40 + 1) * 36, header.byte(27));
    const SkinMask set{36, header.byte(26) % 40 + 1, 0, 36, own.data()};
    QPL_SkinMaskSet(engine, &set);
    QPL_SkinSoften(engine, &image, &image, nullptr);
  }
  QPL_UnInit(engine);
}

// A clone code that names no layout.
constexpr uint32_t kCloneNoLayout = 3;

// The clone's name for each layout that it reads.
uint32_t clone_format(Layout layout) {
  switch (layout) {
    case Layout::kGray:
      return kCloneGray;
    case Layout::kBgr:
      return kCloneBgr;
    case Layout::kYuyv:
      return kCloneYuyv;
    case Layout::kUyvy:
      return kCloneUyvy;
    case Layout::kYuv:
      return kCloneYuv;
    case Layout::kI422:
      return kCloneI422;
    case Layout::kI420:
      return kCloneI420;
    case Layout::kNv16:
      return kCloneNv16;
    case Layout::kNv12:
      return kCloneNv12;
    case Layout::kY1vy0u:
      return kCloneY1vy0u;
    case Layout::kI444:
      return kCloneI444;
    case Layout::kNv21:
      return kCloneNv21;
    default:
      return kCloneNoLayout;
  }
}

// The layout that a clone code names, or none.
Layout layout_of_clone(uint32_t code) {
  for (const Layout layout : kLayouts) {
    if (code != kCloneNoLayout && clone_format(layout) == code) return layout;
  }
  return Layout::kUnknown;
}

// A piece of the photo cloned back into it at another place, through a round mask. Under another
// clone code than the frame's, image and piece are copies in that code's layout.
void clone(const Header& header, Frame& own_frame) {
  CloneEngine* engine = nullptr;
  if (QMRX_Create(nullptr, header.byte(18) % 3, &engine) != kOk) return;
  const uint32_t format =
      header.byte(23) >= 250 ? header.byte(23) - 240 : clone_format(own_frame.view().layout);
  const Layout layout = layout_of_clone(format);
  std::optional<Frame> copy;
  if (layout != Layout::kUnknown && layout != own_frame.view().layout) {
    copy.emplace(own_frame.to_photo(), layout, header.byte(5) % 16);
  }
  Frame& frame = copy ? *copy : own_frame;
  const Photo photo = frame.to_photo();
  const int side = std::min({header.byte(20) % 48 + 1, photo.width, photo.height});
  Photo corner(side, side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) corner.at(x, y) = photo.at(x, y);
  }
  Frame piece(corner, frame.view().layout, header.byte(21) % 8);
  Frame mask(Layout::kGray, side, side, header.byte(21) % 5);
  const ByteView luma = mask.luma();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int dx = x - side / 2, dy = y - side / 2;
      luma.row(y)[x] = dx * dx + dy * dy < side * side / 5 ? header.byte(22 + (x + y) % 8) : 0;
    }
  }
  SkinImage image = frame.skin(), piece_image = piece.skin(), mask_image = mask.skin();
  image.format = piece_image.format = format;
  mask_image.format = kCloneGray;
  QMRX_SetImgTemplate(engine, &piece_image);
  QMRX_SetMskTemplate(engine, &mask_image);
  QMRX_SetBoundary(engine, header.byte(24) % 6 - 1);
  QMRX_Clone(engine, &image, header.signed_byte(25), header.signed_byte(26), &image, nullptr,
             nullptr);
  QMRX_Release(engine, nullptr);
}

void reshape(const Header& header, Frame& frame, Faces& faces, int32_t landmark_count) {
  std::optional<Frame> copy;
  Offscreen image = frame.host();
  if (header.byte(17) >= 250) {
    const uint32_t code = header.word(18);
    image = relabelled(frame, copy, layout_of_host(code), header.byte(5) % 16, &Frame::host);
    image.format = code;
  }
  std::vector<Point> points;
  for (const auto& face : faces.points) points.insert(points.end(), face.begin(), face.end());
  if (landmark_count != kLandmarkCount) {
    // The first count points of each face.
    std::vector<Point> fewer;
    for (size_t face = 0; face < faces.points.size(); ++face) {
      fewer.insert(fewer.end(), faces.points[face].begin(),
                   faces.points[face].begin() + std::min(landmark_count, kLandmarkCount));
    }
    points = fewer;
  }
  const ReshapingFaceInfo info{faces.rects.data(), faces.orientations.data(),
                               static_cast<int32_t>(faces.rects.size()), points.data(),
                               static_cast<int32_t>(points.size())};
  for (int32_t type = 0; type <= 6; ++type) {
    void* handle = nullptr;
    if (OZM_Init(nullptr, type, header.byte(27) % 3, &handle) != kOk) continue;
    int32_t intensities[2] = {header.level(28 + type % 4), header.level(29 + type % 3)};
    OZM_SetIntensity(handle, intensities);
    OZM_Transform(handle, &image, &info, header.byte(30) & 1 ? &image : nullptr);
    OZM_UnInit(handle);
  }
}

void run(const uint8_t* data, size_t size) {
  const Header header(data, size);
  const int width = header.side(0, fuzz::kLongestSide), height = header.side(2, fuzz::kLongestSide);
  const Layout layout = header.pick(4, kLayouts);
  Frame frame(fuzz::photo_from(fuzz::pixels_of(data, size), width, height), layout,
              header.byte(5) % 16);
  const int face_count = header.byte(7) == 0 ? 1 : header.byte(7) % 33;
  const int32_t landmark_count = header.pick(8, kCounts);
  Faces faces = faces_of(header, face_count, landmark_count);
  const uint8_t parts = header.byte(6);
  if (parts % 4 != 3) skin_effects(header, frame, faces);
  if (parts % 4 != 2) reshape(header, frame, faces, landmark_count);
  if (parts % 4 == 1 || parts % 4 == 3) clone(header, frame);
}

}  // namespace
}  // namespace quarnel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarnel::run(data, size);
  return 0;
}
