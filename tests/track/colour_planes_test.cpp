// The colour planes of every format against the format's own zoomers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "track/prep/builders.h"
#include "track/search_image.h"

namespace quarnel {
namespace {

constexpr int32_t kWidth = 37;
constexpr int32_t kHeight = 29;
constexpr int32_t kStep = 1433;  // Q10: 1.4 frame pixels a search pixel.
// At 1.4 frame pixels a step, 24 x 18 outputs span about 33.6 x 25.2 pixels, which stays inside
// the 37 x 29 frame. A larger output or step must still fit, or the zoomers read past the rows.
constexpr int32_t kOutWidth = 24;
constexpr int32_t kOutHeight = 18;
// Room for four bytes a pixel, the widest packed format, plus 3 bytes of padding: 151. A zoomer
// that takes the width for the pitch drifts off its row.
constexpr int32_t kPitch = 4 * kWidth + 3;

struct Planes {
  // Every plane starts at 7, so a pixel that only one of the two compared zooms writes shows up as
  // a difference, unless the written value happens to be 7.
  std::vector<uint8_t> y = std::vector<uint8_t>(kOutWidth * kOutHeight, 7);
  std::vector<uint8_t> u = std::vector<uint8_t>(kOutWidth * kOutHeight / 4, 7);
  std::vector<uint8_t> v = std::vector<uint8_t>(kOutWidth * kOutHeight / 4, 7);
  // The target points into this object's vectors, so the Planes must outlive the call that fills
  // it.
  ColourTarget target() { return {y.data(), u.data(), v.data(), kOutWidth, kOutWidth / 2}; }
  bool operator==(const Planes&) const = default;
};

TEST(ColourPlanes, EveryFormatZoomsAsItsZoomers) {
  // A fixed seed gives the same noise on every run, so a failing format can be reproduced.
  std::mt19937 random(3);
  std::vector<uint8_t> bytes(3 * kPitch * kHeight);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  uint8_t* const first = bytes.data();
  uint8_t* const second = first + kPitch * kHeight;
  uint8_t* const third = second + kPitch * kHeight;

  // Packed formats carry their pixel pointer in pitch1OrData, where planar ones carry the chroma
  // pitch, so each kind needs its own description of the same bytes.
  TrackerImage packed{};
  packed.pitch0 = kPitch;
  packed.pitch1OrData.data = first;
  TrackerImage planar{};
  planar.pitch0 = kPitch;
  planar.pitch1OrData.pitch1 = kPitch / 2;
  planar.plane0 = first;
  planar.plane1 = second;
  planar.plane2 = third;

  // Also true for the NV formats, whose interleaved chroma sits in plane1; their expected zooms
  // never read plane2.
  const auto format_planes = [](uint32_t format) {
    return format == kFormatI420 || format == kFormatYv12 || format == kFormatI422 ||
           format == kFormatNv12 || format == kFormatNv21 || format == kFormatNv16;
  };
  constexpr int32_t cw = kOutWidth / 2;
  constexpr int32_t ch = kOutHeight / 2;
  constexpr int32_t cp = kOutWidth / 2;
  constexpr int32_t p1 = kPitch / 2;
  const auto packed_zoom = [&](auto zoomer) {
    // The zoomer is captured by value because it is a parameter that is gone once packed_zoom
    // returns, while the closure runs later from the table. The references are to locals of the
    // test body, which last long enough.
    return [&, zoomer](Planes& out) {
      zoomer(out.y.data(), out.u.data(), out.v.data(), cp, kPitch, kStep, kOutWidth, first,
             kOutWidth, kOutHeight);
    };
  };
  const auto rgb16_zoom = [&](auto zoomer) {
    return [&, zoomer](Planes& out) {
      zoomer(out.y.data(), kPitch, kStep, kOutWidth, cp, first, kOutWidth, kOutHeight, out.u.data(),
             out.v.data());
    };
  };
  const auto planar_zoom = [&](auto chroma) {
    return [&, chroma](Planes& out) {
      // Luma is the same for every planar format; only the chroma step differs, at twice the step
      // and half the width and height.
      ZoomYUV420Y(out.y.data(), kPitch, kStep, kOutWidth, first, kOutWidth, kOutHeight);
      chroma(out);
    };
  };
  const struct {
    uint32_t format;
    std::function<void(Planes&)> zoom;
  } cases[] = {
      {kFormatRgb565, rgb16_zoom(ZoomR5G6B5_YUV)},
      {kFormatBgr565, rgb16_zoom(ZoomB5G6R5_YUV)},
      {kFormatBgr, packed_zoom(ZoomYUV_B8G8R8_still)},
      {kFormatRgb, packed_zoom(ZoomYUV_R8G8B8_still)},
      {kFormatBgra, packed_zoom(ZoomYUV_B8G8R8A8_still)},
      {kFormatYuyv, packed_zoom(ZoomYUV_YUV422)},
      {kFormatUyvy, packed_zoom(ZoomYUV_UYV422)},
      {kFormatUyvyNegative, packed_zoom(ZoomYUV_NEGUYV422)},
      {kFormatUyvyMono, packed_zoom(ZoomYUV_MONOUYV422)},
      {kFormatI420, planar_zoom([&](Planes& out) {
         ZoomYUV420UV(out.u.data(), out.v.data(), 2 * kStep, cp, second, third, cw, ch, p1);
       })},
      {kFormatYv12, planar_zoom([&](Planes& out) {
         // YV12 expects the same call as I420, plane1 into U and plane2 into V: the zoom itself
         // swaps nothing, so any reordering has to be done where the planes are set up.
         ZoomYUV420UV(out.u.data(), out.v.data(), 2 * kStep, cp, second, third, cw, ch, p1);
       })},
      {kFormatI422, planar_zoom([&](Planes& out) {
         ZoomYUV422HUV(out.u.data(), out.v.data(), 2 * kStep, cp, second, third, cw, ch, p1);
       })},
      {kFormatNv12, planar_zoom([&](Planes& out) {
         ZoomLPYIUV420UV(out.u.data(), out.v.data(), 2 * kStep, cp, second, cw, ch, p1);
       })},
      {kFormatNv21, planar_zoom([&](Planes& out) {
         ZoomLPYUV420UV(out.u.data(), out.v.data(), 2 * kStep, cp, second, cw, ch, p1);
       })},
      {kFormatNv16, planar_zoom([&](Planes& out) {
         ZoomLPYIUV422UV(out.u.data(), out.v.data(), 2 * kStep, cp, second, cw, ch, p1);
       })},
  };
  for (const auto& [format, zoom] : cases) {
    SCOPED_TRACE(format);
    Planes found;
    // A refused format ends the whole test here, since comparing planes that were never filled
    // would say nothing; the trace names the format.
    ASSERT_TRUE(zoom_colour_planes(found.target(), format_planes(format) ? planar : packed, format,
                                   kStep, kOutWidth, kOutHeight));
    Planes expected;
    zoom(expected);
    EXPECT_TRUE(found == expected);
  }
  // Gray has no colour to zoom: the call must return false and leave all three planes at their
  // initial 7.
  Planes untouched;
  EXPECT_FALSE(
      zoom_colour_planes(untouched.target(), packed, kFormatGray, kStep, kOutWidth, kOutHeight));
  EXPECT_TRUE(untouched == Planes{});
}

}  // namespace
}  // namespace quarnel
