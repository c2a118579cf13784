// The effects on a portrait, at all four quarter turns: what moves, by how much, and what not.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/geometry.h"
#include "base/image/image.h"
#include "reshape_fixture.h"

namespace quarnel {
namespace {

// The portrait, turned, with directions of its face in the turned photo.
struct Turned {
  Portrait portrait;
  Mapping turn;
  Position across;  // From the image-left eye to the other.
  Position down;

  explicit Turned(int quarters)
      : portrait(turned(astronaut(), quarters)), turn(turn_mapping(astronaut().photo, quarters)) {
    const Position o = turn({0, 0}), x = turn({1, 0}), y = turn({0, 1});
    across = {x.x - o.x, x.y - o.y};
    down = {y.x - o.x, y.y - o.y};
  }
  Point centre() const { return at(astronaut().face.centre); }
  Point at(Position upright) const {
    const Position p = turn(upright);
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
  }
};

class Quarters : public testing::TestWithParam<int> {};

TEST_P(Quarters, SlenderFacePullsTheCheeksInByLevel) {
  const int quarters = GetParam();
  const Turned t(quarters);
  const auto& l = astronaut().face.landmarks;
  float previous = 0;
  for (int level : {30, 60, 100}) {
    float inward = 0;
    for (int slot : {4, 5, 6, 12, 13, 14}) {
      const Point at = t.at(l[slot]);
      const Position direction = slot < 9 ? t.across : Position{-t.across.x, -t.across.y};
      // The pixel on the outline now shows what lay farther out: the outline moved in.
      const int w = t.portrait.photo.width, h = t.portrait.photo.height;
      for (bool along_x : {true, false}) {
        const Frame before = ramp(w, h, along_x, t.centre());
        Frame after = before;
        ASSERT_EQ(reshape(after, t.portrait.face, quarters, {kReshapeSlenderFace, level}), kOk);
        inward -= shift_at(before, after, at.x, at.y) * (along_x ? direction.x : direction.y);
      }
    }
    inward /= 6;
    EXPECT_GT(inward, previous + 0.2f) << "level " << level;
    previous = inward;
  }
  // About a tenth of the eye span at level 100 (the span is about 60 pixels here).
  EXPECT_GT(previous, 3.0f);
  EXPECT_LT(previous, 10.0f);
}

TEST_P(Quarters, EyeEnlargementMagnifiesTheIrisByAboutAFifth) {
  const int quarters = GetParam();
  const Turned t(quarters);
  const auto& l = astronaut().face.landmarks;
  for (auto [outer, inner] :
       {std::pair{kLeftEyeOuter, kLeftEyeInner}, std::pair{kRightEyeInner, kRightEyeOuter}}) {
    const Position centre{(l[outer].x + l[inner].x) / 2, (l[outer].y + l[inner].y) / 2};
    const float radius = 8;
    const int w = t.portrait.photo.width, h = t.portrait.photo.height;
    float sampled = 0;
    for (bool along_x : {true, false}) {
      const Frame before = ramp(w, h, along_x, t.centre());
      Frame after = before;
      ASSERT_EQ(reshape(after, t.portrait.face, quarters, {kReshapeEyeEnlargement, 100}), kOk);
      const float direction = along_x ? t.across.x : t.across.y;
      const Point a = t.at({centre.x - radius, centre.y}), b = t.at({centre.x + radius, centre.y});
      const float span = along_x ? static_cast<float>(b.x - a.x) : static_cast<float>(b.y - a.y);
      sampled += (span + shift_at(before, after, b.x, b.y) - shift_at(before, after, a.x, a.y)) *
                 direction * direction * (span * direction > 0 ? 1.0f : -1.0f);
    }
    const float magnification = 2 * radius / std::fabs(sampled);
    EXPECT_NEAR(magnification, 1.22f, 0.08f) << outer;
  }
}

TEST_P(Quarters, SmileAndCheekLiftRaiseWhatTheyShould) {
  const int quarters = GetParam();
  const Turned t(quarters);
  const auto& l = astronaut().face.landmarks;
  const int w = t.portrait.photo.width, h = t.portrait.photo.height;
  // The largest rise near a point: showing what lay below means that it moved up.
  const auto lift = [&](Effect effect, Position upright) {
    const Point at = t.at(upright);
    const Frame before = ramp(w, h, t.down.x != 0, t.centre());
    Frame after = before;
    EXPECT_EQ(reshape(after, t.portrait.face, quarters, effect), kOk);
    const float sign = t.down.x + t.down.y;
    float highest = 0;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        highest = std::max(highest, shift_at(before, after, at.x + dx, at.y + dy) * sign);
      }
    }
    return highest;
  };
  for (int corner : {kMouthLeft, kMouthRight}) {
    EXPECT_GE(lift({kReshapeSmileDefine, 100}, l[corner]), 2.0f) << corner;
    EXPECT_EQ(lift({kReshapeSmileDefine, 0}, l[corner]), 0.0f);
  }
  for (auto [contour, wing, inner, mouth] :
       {std::tuple{3, 67, 45, 75}, std::tuple{15, 70, 51, 81}}) {
    const float nose_y = l[inner].y + 2 * (l[wing].y - l[inner].y) / 3;
    const float m = (nose_y + l[wing].y) / 2;
    const Position on_line{(l[contour].x + l[wing].x) / 2, m + (l[mouth].y - m) / 3};
    EXPECT_GE(lift({kReshapeCheekLift, 100}, on_line), 2.0f) << contour;
  }
}

TEST_P(Quarters, NoseHighlightLightsTheBridgeAndShadesTheFlanksInLuma) {
  const int quarters = GetParam();
  const Turned t(quarters);
  const auto& l = astronaut().face.landmarks;
  for (Layout layout : {Layout::kNv21, Layout::kYuyv, Layout::kY1vy0u, Layout::kI420}) {
    SCOPED_TRACE(static_cast<int>(layout));
    const Frame before(t.portrait.photo, layout);
    Frame after = before;
    ASSERT_EQ(reshape(after, t.portrait.face, quarters, {kReshapeNoseHighlight, 100}), kOk);
    const Position bridge{(l[kLeftEyeInner].x + l[kRightEyeInner].x + l[67].x + l[70].x) / 4,
                          (l[kLeftEyeInner].y + l[kRightEyeInner].y + l[67].y + l[70].y) / 4};
    const Point b = t.at(bridge);
    EXPECT_GT(luma_at(after, b.x, b.y), luma_at(before, b.x, b.y) + 10);
    int darker = 0, brighter = 0;
    const LayoutInfo info = describe(layout);
    for (int y = 0; y < before.view().height; ++y) {
      for (int x = 0; x < before.view().width; ++x) {
        const int change = luma_at(after, x, y) - luma_at(before, x, y);
        darker += change<-10, brighter += change> 10;
        const PixelRow was = before.view().row(info, y), is = after.view().row(info, y);
        ASSERT_EQ(was.u[info.u_at(x)], is.u[info.u_at(x)]);
        ASSERT_EQ(was.v[info.v_at(x)], is.v[info.v_at(x)]);
      }
    }
    EXPECT_GT(darker, 20);
    EXPECT_GT(brighter, 20);
  }
}

// Nothing outside the regions changes, and at their borders nothing moves.
TEST_P(Quarters, RegionsKeepTheirBorders) {
  const int quarters = GetParam();
  const Turned t(quarters);
  const int w = t.portrait.photo.width, h = t.portrait.photo.height;
  for (int32_t type = kReshapeSlenderFace; type <= kReshapeCheekLift; ++type) {
    SCOPED_TRACE(type);
    void* handle = nullptr;
    OZM_Init(nullptr, type, kReshapeStill, &handle);
    int32_t levels[2] = {100, 0};
    OZM_SetIntensity(handle, levels);
    auto points = t.portrait.face.points();
    Rect rect = t.portrait.face.box();
    const Frame probe(Layout::kNv21, w, h);
    const Offscreen image = probe.host();
    RegionList* list = nullptr;
    ASSERT_EQ(OZM_GetTransformRegion(handle, &image, &rect, kOrientationOfQuarters[quarters],
                                     points.data(), kLandmarkCount, type, levels, &list),
              kOk);
    const std::vector<Rect> regions(list->rects, list->rects + std::max(1, list->count));
    OZM_UnInit(handle);
    int moved_inside = 0;
    for (bool along_x : {true, false}) {
      const Frame before = ramp(w, h, along_x, t.centre());
      Frame after = before;
      ASSERT_EQ(reshape(after, t.portrait.face, quarters, {type, 100}), kOk);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const Point p{x, y};
          const bool inside = std::any_of(regions.begin(), regions.end(),
                                          [&](const Rect& r) { return contains(r, p); });
          const bool on_border = std::any_of(regions.begin(), regions.end(), [&](const Rect& r) {
            return contains(r, p) &&
                   (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
          });
          const int shift = shift_at(before, after, x, y);
          if (!inside) {
            ASSERT_EQ(shift, 0) << x << "," << y;
          }
          if (on_border) {
            ASSERT_LE(std::abs(shift), 1) << x << "," << y;
          }
          moved_inside += shift != 0;
        }
      }
    }
    EXPECT_GT(moved_inside, 50);
  }
}

INSTANTIATE_TEST_SUITE_P(Reshape, Quarters, testing::Range(0, 4));

// Every layout gives the picture of NV21, up to its sampling: identical luma where the kernels
// are the same, and close where a layout's kernel differs in its rounding or its vertical pull.
TEST(ReshapeLayouts, GiveTheSamePicture) {
  const struct {
    int32_t type;
    double mean;  // Mean luma difference against NV21 over the photo.
  } cases[] = {{kReshapeEyeEnlargement, 0.05},
               {kReshapeSmileDefine, 0.05},
               {kReshapeCheekLift, 0.05},
               {kReshapeNoseHighlight, 0.05},
               {kReshapeSlenderFace, 1.5}};
  const Photo& photo = astronaut().photo;
  for (const auto& [type, mean] : cases) {
    Frame reference(photo);
    ASSERT_EQ(reshape(reference, astronaut().face, 0, {type, 100}), kOk);
    for (Layout layout : {Layout::kNv12, Layout::kNv16, Layout::kI420, Layout::kYv12, Layout::kI422,
                          Layout::kYuyv, Layout::kY1vy0u}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " layout " << static_cast<int>(layout));
      Frame frame(photo, layout);
      ASSERT_EQ(reshape(frame, astronaut().face, 0, {type, 100}), kOk);
      double total = 0;
      for (int y = 0; y < photo.height; ++y) {
        for (int x = 0; x < photo.width; ++x)
          total += std::abs(luma_at(frame, x, y) - luma_at(reference, x, y));
      }
      EXPECT_LE(total / (photo.width * photo.height), mean);
    }
  }
}

// Faces cut by the photo's edge, or with landmarks that make no face, stay inside the buffers
// (the frames end at a guard page).
TEST(ReshapeGuards, FacesAtTheEdgeAndNonsenseLandmarks) {
  const Portrait& sample = astronaut();
  std::mt19937 random(7);
  for (int quarters = 0; quarters < 4; ++quarters) {
    for (Layout layout : {Layout::kNv21, Layout::kI422, Layout::kY1vy0u}) {
      // The face's centre near a corner: a quarter of it is outside the photo.
      const Rect corner{static_cast<int>(sample.face.centre.x) - 16,
                        static_cast<int>(sample.face.centre.y) - 16, 512, 512};
      const Photo cut = cropped(sample.photo, {corner.left & ~3, corner.top & ~3, 512, 512});
      FaceLabel face = sample.face.mapped(Mapping::similarity(
          {0, 0}, {-static_cast<float>(corner.left & ~3), -static_cast<float>(corner.top & ~3)}, 1,
          0));
      const Portrait edge = turned(Portrait{cut, face}, quarters);
      for (int32_t type = kReshapeEyesAndSlender; type <= kReshapeNoseHighlight; ++type) {
        Frame frame(edge.photo, layout, 0);
        const int32_t result = reshape(frame, edge.face, quarters, {type, 100});
        EXPECT_TRUE(result == kOk || result == kResultInvalidParam) << result;
      }
      // Landmarks scattered anywhere, also far outside.
      for (int round = 0; round < 2; ++round) {
        FaceLabel nonsense = sample.face;
        for (Position& p : nonsense.landmarks) {
          p = {static_cast<float>(static_cast<int>(random() % 1400) - 400),
               static_cast<float>(static_cast<int>(random() % 1400) - 400)};
        }
        for (int32_t type = kReshapeEyesAndSlender; type <= kReshapeNoseHighlight; ++type) {
          Frame frame(sample.photo, layout, 0);
          const int32_t result = reshape(frame, nonsense, quarters, {type, 100, round % 2 + 1});
          EXPECT_TRUE(result == kOk || result == kResultInvalidParam) << result;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Chroma moves with luma on every row: a packed row, or a block of planar rows, left with its old
// chroma would comb along every moved edge.
TEST(ReshapeLayouts, ChromaMovesWithLuma) {
  // Upright the pull runs along the rows, turned along the columns.
  for (int quarters : {0, 1}) {
    const Turned t(quarters);
    const bool along_x = quarters == 0;
    const int w = t.portrait.photo.width, h = t.portrait.photo.height;
    for (Layout layout :
         {Layout::kYuyv, Layout::kY1vy0u, Layout::kNv21, Layout::kI420, Layout::kNv16}) {
      SCOPED_TRACE(testing::Message()
                   << "turn " << quarters << " layout " << static_cast<int>(layout));
      Frame before = ramp(w, h, along_x, t.centre(), layout);
      const LayoutInfo info = describe(layout);
      // U counts the pixel position of its sample: the first column and row it serves.
      for (int y = 0; y < h; ++y) {
        const PixelRow row = before.view().row(info, y);
        const int chroma_y = (y >> info.chroma_shift_y) << info.chroma_shift_y;
        for (int x = 0; x < w; x += 2) {
          row.u[info.u_at(x)] = static_cast<uint8_t>(along_x ? x - t.centre().x + 128
                                                             : chroma_y - t.centre().y + 128);
        }
      }
      Frame after = before;
      ASSERT_EQ(reshape(after, t.portrait.face, quarters, {kReshapeSlenderFace, 100}), kOk);
      int moved = 0;
      for (int y = 0; y < h; y += 1 << info.chroma_shift_y) {
        const PixelRow was = before.view().row(info, y), is = after.view().row(info, y);
        for (int x = 0; x < w; x += 2) {
          const int luma_shift = shift_at(before, after, x, y);
          const int chroma_shift = ((is.u[info.u_at(x)] - was.u[info.u_at(x)] + 128) & 255) - 128;
          ASSERT_LE(std::abs(chroma_shift - luma_shift), 3) << x << "," << y;
          moved += luma_shift != 0;
        }
      }
      EXPECT_GT(moved, 100);
    }
  }
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Where the face lies in the photo does not change what happens to it: a face low in a tall
// photo gets the same nose, pixel for pixel.
TEST(ReshapeRegions, AFaceLowInATallPhotoGetsTheSameEffect) {
  const Portrait& sample = astronaut();
  constexpr int kDrop = 1200;
  Photo tall(sample.photo.width, sample.photo.height + kDrop, argb_of(90, 90, 90));
  paste(tall, sample.photo, {0, kDrop});
  const FaceLabel low =
      sample.face.mapped(Mapping::similarity({0, 0}, {0, static_cast<float>(kDrop)}, 1, 0));
  for (int32_t type : {kReshapeNoseHighlight, kReshapeCheekLift, kReshapeSmileDefine}) {
    SCOPED_TRACE(type);
    const Frame high_before(sample.photo), low_before(tall);
    Frame high = high_before, low_frame = low_before;
    ASSERT_EQ(reshape(high, sample.face, 0, {type, 100}), kOk);
    ASSERT_EQ(reshape(low_frame, low, 0, {type, 100}), kOk);
    for (int y = 0; y < sample.photo.height; ++y) {
      for (int x = 0; x < sample.photo.width; ++x) {
        ASSERT_EQ(luma_at(high, x, y) - luma_at(high_before, x, y),
                  luma_at(low_frame, x, y + kDrop) - luma_at(low_before, x, y + kDrop))
            << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace quarnel
