// The label image and the full-frame and mid-scale builders of every format, on frames whose
// buffers end exactly where the frame does.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "track/candidates.h"
#include "track/prep/builders.h"

namespace quarnel {
namespace {

// A one-channel 8-bit image whose rows are padded to a multiple of 4 bytes, so width 45 gets a
// step of 48. Each byte starts at 77, which lets a test tell untouched pixels from written ones.
// The header points into the vector, so a copy of this struct would still point at the first one's
// pixels, and resizing the vector would leave the pointer dangling.
struct OwnedImage {
  OwnedImage(int32_t width, int32_t height)
      : pixels(static_cast<size_t>((width + 3) & ~3) * height, 77) {
    header.nSize = 28;
    header.width = width;
    header.height = height;
    header.depth = 8;
    header.nChannels = 1;
    header.widthStep = (width + 3) & ~3;
    header.imageData = pixels.data();
  }
  // Rows are found through widthStep, not width, and nothing is bounds checked: an x between width
  // and widthStep lands in the row padding.
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * header.widthStep + x]; }
  std::vector<uint8_t> pixels;
  QfImage header{};
};

// The search size and step that creation gives a frame (zoom target 20 x scale, at least 40).
struct SearchGeometry {
  // The zooms are fixed point with 1024 as 1.0: zoom_q10 is frame pixels per search pixel,
  // unzoom_q10 its inverse.
  int32_t width, height, zoom_q10, unzoom_q10;
};
// Divides both sides by one factor g, so that the longer side comes down to the target. For 641 x
// 479 at scale 16 the target is 160 and g is 4.00625: the size becomes 160 x 120, zoom_q10 4102
// and unzoom_q10 256.
SearchGeometry search_geometry(int32_t width, int32_t height, int32_t scale) {
  // Scales 9 to 16 all share the target of scale 8, which is 160.
  const int32_t zoom_scale = scale >= 9 && scale <= 16 ? 8 : scale;
  const float target = zoom_scale <= 1 ? 40.0f : 20.0f * static_cast<float>(zoom_scale);
  float g = 1.0f;
  // A frame that already fits the target is not enlarged: 90 x 60 at scale 5 has target 100, so g
  // stays 1 and zoom_q10 is 1024.
  if (height > target || width > target) {
    g = width > height ? static_cast<float>(width) / target : static_cast<float>(height) / target;
  }
  // Adding 0.5 rounds to nearest, then clearing the low bit makes both sides even, so the
  // half-size chroma and label images divide exactly: 90 x 60 gives 45 x 30.
  return {static_cast<int32_t>(static_cast<float>(width) / g + 0.5f) & ~1,
          static_cast<int32_t>(static_cast<float>(height) / g + 0.5f) & ~1,
          static_cast<int32_t>(g * 1024 + 0.5f), static_cast<int32_t>(1024 / g + 0.5f)};
}

// An engine with the search set of one frame size, and a track block of `slots` tracks.
struct Rig {
  // The images take their sizes from geometry, so geometry has to stay the first member declared:
  // members are initialised in declaration order. The engine and the track block hold raw pointers
  // to the other members, so a Rig must stay where it was built and not be copied.
  Rig(int32_t frame_width, int32_t frame_height, int32_t scale, int32_t slots = 4)
      : geometry(search_geometry(frame_width, frame_height, scale)),
        gray(geometry.width, geometry.height),
        half_u(geometry.width / 2, geometry.height / 2),
        half_v(geometry.width / 2, geometry.height / 2),
        labels(geometry.width / 2, geometry.height / 2),
        rects(static_cast<size_t>(slots)),
        states(static_cast<size_t>(slots)) {
    engine.graySearch = &gray.header;
    engine.halfU = &half_u.header;
    engine.halfV = &half_v.header;
    engine.labelMask = &labels.header;
    engine.inputHeader = &input;
    engine.zoomQ10 = geometry.zoom_q10;
    engine.unzoomQ10 = geometry.unzoom_q10;
    engine.width = frame_width;
    engine.height = frame_height;
    engine.maxFaceNum = slots;
    // With fullSearch set the builders rebuild the labels as well as the search images; the tests
    // clear it to get a tracking-only frame.
    engine.fullSearch = 1;
    tracks.measuredRect = rects.data();
    tracks.trackState = states.data();
  }
  // Appends at trackCount without a capacity check, so a test may add at most `slots` tracks.
  // Track i is later stamped into the label image as i + 2, since 0 and 1 are the background
  // labels.
  void add_track(Rect rect) {
    rects[static_cast<size_t>(tracks.trackCount)] = rect;
    states[static_cast<size_t>(tracks.trackCount++)] = kTrackMeasured;
  }
  // Counts within width only; the padding bytes of each row are left out, so the totals can be
  // compared with width x height.
  int count_labels(uint8_t value) {
    int n = 0;
    for (int y = 0; y < labels.header.height; ++y) {
      for (int x = 0; x < labels.header.width; ++x) n += labels.at(x, y) == value;
    }
    return n;
  }
  SearchGeometry geometry;
  OwnedImage gray, half_u, half_v, labels;
  std::vector<Rect> rects;
  std::vector<int32_t> states;
  QfImage input{};
  TrackerImage descriptor{};
  TrackerEngine engine{};
  TrackBlock tracks{};
};

// Pins how the three masks treat whole groups, mixed groups and the tail. A group of four is
// tested pixel by pixel only if all its labels are 1.
TEST(FullFrame, MasksByTestAndGroup) {
  // One label row of 9: two groups of four and a tail byte.
  OwnedImage u(9, 1), v(9, 1), label(9, 1);
  // gray_kept is the label that chroma 128/128 ends with: the mono mask accepts it as skin, the
  // other two clear it.
  const struct {
    void (*mask)(const QfImage*, const QfImage*, QfImage*);
    int gray_kept;
  } masks[] = {
      {fpqf_CreateImageMask, 0}, {fpqf_CreateImagefineMask, 0}, {fpqf_CreateImageMonoMask, 1}};
  for (const auto& m : masks) {
    // The 2 in the second group stands for a track's label and makes that group mixed.
    const uint8_t start[9] = {1, 1, 1, 1, 2, 1, 1, 1, 1};
    std::copy(start, start + 9, label.pixels.begin());
    std::fill(u.pixels.begin(), u.pixels.end(), 128);
    std::fill(v.pixels.begin(), v.pixels.end(), 128);
    u.at(1, 0) = 110;  // Skin under every test.
    v.at(1, 0) = 150;
    m.mask(&u.header, &v.header, &label.header);
    // In the first group pixel 1 is skin and stays 1, while its gray neighbours follow the mask.
    // The second group is left as it was, gray chroma or not, because of its 2. The ninth byte has
    // no full group and becomes 0 under all three masks.
    const uint8_t expected[9] = {static_cast<uint8_t>(m.gray_kept),
                                 1,
                                 static_cast<uint8_t>(m.gray_kept),
                                 static_cast<uint8_t>(m.gray_kept),
                                 2,
                                 1,
                                 1,
                                 1,
                                 0};
    for (int x = 0; x < 9; ++x) EXPECT_EQ(label.at(x, 0), expected[x]) << x;
  }
}

// Checks the stamping of track squares, including overlap and clipping at the image borders, and
// then the conditions under which the background label is 0 instead of 1.
TEST(FullFrame, TrackLabelsAndFill) {
  // 90 x 60 at scale 5 is its own search image: label pixels are 2 x 2 frame pixels.
  Rig rig(90, 60, 5);
  ASSERT_EQ(rig.geometry.zoom_q10, 1024);
  EXPECT_EQ(label_fill_value(rig.engine, rig.tracks), 1);
  rig.add_track({10, 10, 29, 29});   // Centre 20, half side 10: labels 5..15.
  rig.add_track({24, 24, 35, 35});   // Centre 30, half 6: labels 12..18, over track 0.
  rig.add_track({-20, 30, 9, 59});   // Past the left edge.
  rig.add_track({80, 40, 109, 69});  // Past the right and bottom edges.
  // stamp_track_labels writes only the squares of the tracks, so the background has to be filled
  // beforehand.
  std::fill(rig.labels.pixels.begin(), rig.labels.pixels.end(), 1);
  stamp_track_labels(rig.engine, rig.tracks);
  EXPECT_EQ(rig.labels.at(5, 5), 2);
  EXPECT_EQ(rig.labels.at(11, 11), 2);
  EXPECT_EQ(rig.labels.at(12, 12), 3);  // The later track wins the overlap.
  EXPECT_EQ(rig.labels.at(18, 18), 3);
  EXPECT_EQ(rig.labels.at(19, 19), 1);
  EXPECT_EQ(rig.labels.at(0, 20), 4);  // Centre -5, half 15: columns 0..5.
  EXPECT_EQ(rig.labels.at(5, 20), 4);
  EXPECT_EQ(rig.labels.at(6, 20), 1);
  EXPECT_EQ(rig.labels.at(44, 29), 5);  // Clipped to the last column and row.
  EXPECT_EQ(rig.labels.at(40, 20), 5);
  EXPECT_EQ(rig.labels.at(39, 20), 1);
  // A full track block and nobody asking for early results: nothing is searched.
  EXPECT_EQ(label_fill_value(rig.engine, rig.tracks), 0);
  // The block still holds four tracks in four slots. outPriority brings the fill back to 1, and
  // detectFlag on top of it returns the fill to 0.
  rig.engine.outPriority = 1;
  EXPECT_EQ(label_fill_value(rig.engine, rig.tracks), 1);
  rig.engine.detectFlag = 1;
  EXPECT_EQ(label_fill_value(rig.engine, rig.tracks), 0);
}

// A frame of one format and one colour, in buffers of exactly its size.
struct Frame {
  uint32_t format;
  void (*builder)(TrackerEngine*, TrackBlock*);
  int bytes;          // Per pixel of plane 0.
  int expected_gray;  // Of the colour below.
};

constexpr uint8_t kY = 161, kU = 110, kV = 150;            // Skin under every test.
constexpr uint8_t kR = 200, kG = 150, kB = 120;            // Y 161, Cb 104, Cr 155: skin.
constexpr uint16_t kRgb565 = (25 << 11) | (37 << 5) | 15;  // 200, 148, 120.
constexpr uint16_t kBgr565 = (15 << 11) | (37 << 5) | 25;

// The order matters: the mid-scale, fine and quadrant builder tables are indexed by a frame's
// position here, so an entry added or moved here has to be added or moved in those tables too. The
// 16-bit formats expect 160 rather than 161 because six bits hold green as 148, not 150.
const Frame kFrames[] = {
    {kFormatRgb565, ZoomAndToGray_RGB565, 2, 160},
    {kFormatBgr565, ZoomAndToGray_BGR565, 2, 160},
    {kFormatBgr, ZoomAndToGray_B8G8R8, 3, 161},
    {kFormatRgb, ZoomAndToGray_R8G8B8, 3, 161},
    {kFormatBgra, ZoomAndToGray_B8G8R8A8, 4, 161},
    {kFormatYuyv, ZoomAndToGray_YUV422, 2, kY},
    {kFormatUyvy, ZoomAndToGray_UYV422, 2, kY},
    {kFormatUyvyNegative, ZoomAndToGray_NEGUYV422, 2, kY},
    {kFormatUyvyMono, ZoomAndToGray_MONOUYV422, 2, kY},
    {kFormatI420, ZoomAndToGrayYUV420, 1, kY},
    {kFormatI422, ZoomAndToGrayYUV422H, 1, kY},
    {kFormatNv12, ZoomAndToGrayLPYIUV420, 1, kY},
    {kFormatNv21, ZoomAndToGrayLPYUV420, 1, kY},
    {kFormatNv16, ZoomAndToGrayLPYIUV422, 1, kY},
};

// Fills plane 0 (and the chroma planes) of `format` with the test colour.
struct FramePlanes {
  // Builds tightly packed planes for odd sizes too, with no spare row or column, so a builder that
  // reads beyond the frame leaves the buffer.
  FramePlanes(const Frame& f, int w, int h) {
    const bool pairs = f.bytes == 2 && f.format != kFormatRgb565 && f.format != kFormatBgr565;
    // Packed 4:2:2 stores two pixels in four bytes, so an odd width is rounded up to a whole pair:
    // 641 pixels take 321 pairs, 1284 bytes.
    pitch = pairs ? 4 * ((w + 1) / 2) : f.bytes * w;
    plane0.resize(static_cast<size_t>(pitch) * h);
    // The 4:2:2 planar formats have a chroma row for each luma row; the 4:2:0 ones have half as
    // many, rounded up, so 479 rows give 240.
    const int chroma_rows = f.format == kFormatI422 || f.format == kFormatNv16 ? h : (h + 1) / 2;
    const bool two_planes = f.format == kFormatI420 || f.format == kFormatI422;
    chroma_pitch = two_planes ? (w + 1) / 2 : 2 * ((w + 1) / 2);
    for (size_t i = 0; i < plane0.size(); ++i) {
      // k is the byte's place in the repeating pixel or pair. Running i across rows is valid
      // because the pitch is a whole multiple of that period.
      const size_t k = i % static_cast<size_t>(f.bytes == 1 ? 1 : pairs ? 4 : f.bytes);
      switch (f.format) {
        case kFormatRgb565:
          // The low byte of the 16-bit pixel comes first: k = 0 takes bits 0 to 7, k = 1 bits 8 to
          // 15.
          plane0[i] = static_cast<uint8_t>(kRgb565 >> (8 * k));
          break;
        case kFormatBgr565:
          plane0[i] = static_cast<uint8_t>(kBgr565 >> (8 * k));
          break;
        case kFormatBgr:
        case kFormatBgra:
          // k reaches 3 only for the four-byte format, so the 255 is its alpha byte and three-byte
          // pixels never get it.
          plane0[i] = k == 0 ? kB : k == 1 ? kG : k == 2 ? kR : 255;
          break;
        case kFormatRgb:
          plane0[i] = k == 0 ? kR : k == 1 ? kG : kB;
          break;
        case kFormatYuyv:
          plane0[i] = k % 2 == 0 ? kY : k == 1 ? kU : kV;
          break;
        case kFormatUyvy:
        case kFormatUyvyMono:
          plane0[i] = k % 2 == 1 ? kY : k == 0 ? kU : kV;
          break;
        case kFormatUyvyNegative:
          // The negative format stores each byte as its complement, luma 161 as 94 and U 110 as
          // 145, yet the expected gray stays 161 because the builder has to invert it back.
          plane0[i] = static_cast<uint8_t>(255 - (k % 2 == 1 ? kY : k == 0 ? kU : kV));
          break;
        default:
          plane0[i] = kY;
      }
    }
    if (f.bytes != 1) return;
    if (two_planes) {
      plane1.assign(static_cast<size_t>(chroma_pitch) * chroma_rows, kU);
      plane2.assign(static_cast<size_t>(chroma_pitch) * chroma_rows, kV);
    } else {
      plane1.resize(static_cast<size_t>(chroma_pitch) * chroma_rows);
      const bool v_first = f.format == kFormatNv21;
      // Even bytes hold U and odd bytes V, except for NV21, where the comparison with v_first
      // swaps the two.
      for (size_t i = 0; i < plane1.size(); ++i) plane1[i] = (i % 2 == 0) != v_first ? kU : kV;
    }
  }
  int pitch = 0, chroma_pitch = 0;
  std::vector<uint8_t> plane0, plane1, plane2;
};

// Connects a frame to the engine in the way its format needs: planar formats pass a pointer to the
// rig's descriptor through imageData, packed ones pass the pixels and their step directly. Nothing
// is copied, so the planes must outlive the builder call.
void attach(Rig& rig, FramePlanes& planes, const Frame& f) {
  if (f.bytes == 1) {
    rig.descriptor = {};
    rig.descriptor.format = f.format;
    rig.descriptor.pitch0 = planes.pitch;
    rig.descriptor.pitch1OrData.pitch1 = planes.chroma_pitch;
    rig.descriptor.plane0 = planes.plane0.data();
    rig.descriptor.plane1 = planes.plane1.data();
    rig.descriptor.plane2 = planes.plane2.empty() ? nullptr : planes.plane2.data();
    rig.input.imageData = reinterpret_cast<uint8_t*>(&rig.descriptor);
  } else {
    rig.input.imageData = planes.plane0.data();
    rig.input.widthStep = planes.pitch;
  }
}

// Runs each full-frame builder over even and odd sizes, landscape and portrait. The colour is
// uniform, so a gray pixel that differs was either not written or computed wrongly, whatever
// source position it came from.
TEST(FullFrame, EveryFormatAndSize) {
  const struct {
    int w, h, scale;
  } sizes[] = {{90, 60, 5}, {641, 479, 16}, {161, 97, 2}, {359, 641, 16}, {41, 41, 1}};
  for (const Frame& f : kFrames) {
    for (const auto& size : sizes) {
      Rig rig(size.w, size.h, size.scale);
      FramePlanes planes(f, size.w, size.h);
      attach(rig, planes, f);
      rig.add_track({0, 0, size.w / 4, size.w / 4});
      f.builder(&rig.engine, &rig.tracks);
      const auto& gray = rig.gray;
      for (int y = 0; y < gray.header.height; ++y) {
        for (int x = 0; x < gray.header.width; ++x) {
          ASSERT_EQ(rig.gray.at(x, y), f.expected_gray) << f.format << " " << x << "," << y;
        }
      }
      // Skin everywhere: only the track and the tail columns of the packed masks are not 1.
      const int label_width = rig.labels.header.width;
      // The packed formats go through the group-of-four masks, which zero the columns after the
      // last full group: label width 45 leaves one such column, width 80 none.
      const int tail = f.bytes == 1 ? 0 : label_width % 4;
      const int tracked = rig.count_labels(2);
      EXPECT_GT(tracked, 0) << f.format;
      EXPECT_EQ(rig.count_labels(1) + tracked + rig.count_labels(0),
                label_width * rig.labels.header.height);
      EXPECT_LE(rig.count_labels(0), tail * rig.labels.header.height) << f.format;
      // Together with the line above this pins the zeros to the tail columns, allowing for one row
      // in which the tail is not cleared.
      EXPECT_GE(rig.count_labels(0), tail * (rig.labels.header.height - 1)) << f.format;
      // 77 is the initial fill, so this shows that the last chroma row was written.
      EXPECT_EQ(rig.half_u.at(0, rig.half_u.header.height - 1) != 77, true) << f.format;
    }
  }
}

TEST(FullFrame, TailColumnAndTrackingOnlyFrames) {
  // Label width 45: the packed masks zero column 44, the gated chroma zoom keeps it.
  for (const Frame& f : kFrames) {
    Rig rig(90, 60, 5);
    FramePlanes planes(f, 90, 60);
    attach(rig, planes, f);
    f.builder(&rig.engine, &rig.tracks);
    EXPECT_EQ(rig.labels.at(44, 7), f.bytes == 1 ? 1 : 0) << f.format;
    EXPECT_EQ(rig.labels.at(43, 7), 1) << f.format;
    // A tracking-only frame rebuilds the search images and leaves the labels.
    rig.engine.fullSearch = 0;
    // Plants values that a rebuild would not leave: the label 9 has to survive the second call,
    // while the two zeros in the search images have to be overwritten.
    rig.labels.at(3, 3) = 9;
    rig.gray.at(3, 3) = 0;
    rig.half_u.at(3, 3) = 0;
    f.builder(&rig.engine, &rig.tracks);
    EXPECT_EQ(rig.labels.at(3, 3), 9) << f.format;
    EXPECT_EQ(rig.gray.at(3, 3), f.expected_gray) << f.format;
    EXPECT_NE(rig.half_u.at(3, 3), 0) << f.format;
  }
  // A full track block: fill 0, the track's label, and no skin pass for any format.
  for (const Frame& f : kFrames) {
    // One slot and one track make the block full, so the fill is 0. The half_v check at the end
    // shows that the chroma is still built then, although no pixel is left to search.
    Rig rig(90, 60, 5, 1);
    FramePlanes planes(f, 90, 60);
    attach(rig, planes, f);
    rig.add_track({0, 0, 19, 19});
    f.builder(&rig.engine, &rig.tracks);
    EXPECT_EQ(rig.count_labels(1), 0) << f.format;
    EXPECT_EQ(rig.labels.at(5, 5), 2) << f.format;
    EXPECT_NE(rig.half_v.at(20, 20), 77) << f.format;
  }
}

// In the order of kFrames.
void (*const kMidBuilders[])(TrackerEngine*, TrackBlock*) = {
    ZoomMideScaleImage_R5G6B5,   ZoomMideScaleImage_B5G6R5,     ZoomMideScaleImiage_B8G8R8,
    ZoomMideScaleImiage_R8G8B8,  ZoomMideScaleImiage_B8G8R8A8,  ZoomMideScaleImiage_YUV422,
    ZoomMideScaleImiage_UYV422,  ZoomMideScaleImiage_NEGUYV422, ZoomMideScaleImiage_MONOUYV422,
    ZoomMideScaleImiageYUV420,   ZoomMideScaleImage_YUV422H,    ZoomMideScaleImage_LPYIUV420,
    ZoomMideScaleImage_LPYUV420, ZoomMideScaleImage_LPYIUV422};

// The mid-scale region that creation gives a frame whose zoom target is 160.
void set_mid_scale(Rig& rig) {
  // The step is 1.5 frame pixels per search pixel for frames up to 320, and grows with the longer
  // side above that: 640 gives 1.5 x 2 x 1024 = 3072. The Rig must already exist, as the origin
  // depends on the size of its search image.
  const int32_t longer = std::max(rig.engine.width, rig.engine.height);
  const int32_t step =
      longer <= 320 ? 1536
                    : static_cast<int32_t>(
                          1.5f * (static_cast<float>((longer + 1) >> 1) / 160.0f) * 1024 + 0.5f);
  rig.engine.prepMode = kPrepMidScale;
  rig.engine.midZoomQ10 = step;
  rig.engine.midUnzoomQ10 =
      static_cast<int32_t>(1024.0f * 1024.0f / static_cast<float>(step) + 0.5f);
  // Centres the region. For width 320 it spans (1536 x 160 + 512) >> 10 = 240 pixels, so the
  // origin is (321 - 240) >> 1 = 40. A region wider than the frame gives a negative origin: width
  // 200 gives -20.
  rig.engine.midOriginX =
      (rig.engine.width + 1 - ((step * rig.gray.header.width + 512) >> 10)) >> 1;
  rig.engine.midOriginY =
      (rig.engine.height + 1 - ((step * rig.gray.header.height + 512) >> 10)) >> 1;
}

// The expected columns are origin + ((512 + i x step) >> 10): step 1536 gives offsets 0, 2, 3, 5,
// 6 and step 3072 gives 0, 3, 6, 9, 12.
TEST(MidScale, SamplesTheCentredRegion) {
  const struct {
    int w, h;
    int origin_x, origin_y;
    int columns[5];
  } cases[] = {
      {320, 240, 40, 30, {40, 42, 43, 45, 46}},
      {640, 480, 80, 60, {80, 83, 86, 89, 92}},
  };
  for (const auto& c : cases) {
    Rig rig(c.w, c.h, 16);
    set_mid_scale(rig);
    ASSERT_EQ(rig.engine.midOriginX, c.origin_x);
    ASSERT_EQ(rig.engine.midOriginY, c.origin_y);
    // Luma holds the column in even rows and the row in odd rows.
    std::vector<uint8_t> luma(static_cast<size_t>(c.w) * c.h);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) luma[static_cast<size_t>(y) * c.w + x] = (y & 1 ? y : x) & 255;
    }
    // One gray plane serves as both U and V, since this test looks at the luma positions.
    std::vector<uint8_t> chroma(static_cast<size_t>(c.w / 2) * (c.h / 2), 128);
    rig.descriptor.pitch0 = c.w;
    rig.descriptor.pitch1OrData.pitch1 = c.w / 2;
    rig.descriptor.plane0 = luma.data();
    rig.descriptor.plane1 = chroma.data();
    rig.descriptor.plane2 = chroma.data();
    rig.input.imageData = reinterpret_cast<uint8_t*>(&rig.descriptor);
    ZoomMideScaleImiageYUV420(&rig.engine, &rig.tracks);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.gray.at(i, 0), c.columns[i]) << c.w << " " << i;
    // Search row 1 takes frame row origin + ((512 + step) >> 10), which is odd here.
    const int row1 = c.origin_y + ((512 + rig.engine.midZoomQ10) >> 10);
    // At 320 x 240 the row is 30 + 2 = 32, an even one, which holds the column, so 40 is expected.
    // At 640 x 480 it is 60 + 3 = 63, an odd one, which holds the row number itself.
    EXPECT_EQ(rig.gray.at(0, 1), row1 & 1 ? row1 : c.origin_x) << c.w;
    // The gated chroma zoom keeps gray chroma as skin.
    EXPECT_EQ(rig.count_labels(1), 80 * 60);
  }
}

TEST(MidScale, EveryFormatLabelsTracksInTheRegion) {
  for (const Frame& f : kFrames) {
    Rig rig(641, 479, 16);
    set_mid_scale(rig);
    FramePlanes planes(f, 641, 479);
    attach(rig, planes, f);
    // Its square starts 30 frame pixels left of the region: it is labelled from column 0.
    rig.add_track({rig.engine.midOriginX - 30, 200, rig.engine.midOriginX + 29, 259});
    rig.add_track({0, 0, 20, 20});  // Wholly outside the region.
    const uint32_t code = f.format;
    kMidBuilders[&f - kFrames](&rig.engine, &rig.tracks);
    for (int y = 0; y < rig.gray.header.height; ++y) {
      for (int x = 0; x < rig.gray.header.width; ++x) {
        ASSERT_EQ(rig.gray.at(x, y), f.expected_gray) << code << " " << x << "," << y;
      }
    }
    EXPECT_EQ(rig.count_labels(3), 0) << code;
    // Centre x = origin: search 0; half side 30 / 2.25 -> 13: label columns 0..6.
    int32_t x, y, side;
    TransformImageCoordinatestoDetectionCoordinates(rig.engine.midOriginX, 230, 60, &rig.engine, &x,
                                                    &y, &side);
    EXPECT_EQ(rig.labels.at(0, y >> 1), 2) << code;
    // side is halved once to get from the centre to the edge, and again because a label pixel
    // covers two search pixels. This is the last labelled column, and the next check makes sure
    // that the square ends there.
    EXPECT_EQ(rig.labels.at((side >> 1) >> 1, y >> 1), 2) << code;
    EXPECT_NE(rig.labels.at(((side >> 1) >> 1) + 1, y >> 1), 2) << code;
    EXPECT_GT(rig.count_labels(1), 0) << code;
  }
}

TEST(MidScale, SixteenBitChromaRule) {
  Rig rig(320, 240, 16);
  set_mid_scale(rig);
  FramePlanes planes(kFrames[1], 320, 240);
  attach(rig, planes, kFrames[1]);
  ZoomMideScaleImage_B5G6R5(&rig.engine, &rig.tracks);
  // B 120, G 148, R 200: Y 160, U ((120 - 160) * 289 >> 9) + 128, V ((200 - 160) * 365 >> 9) + 128.
  EXPECT_EQ(rig.gray.at(5, 5), 160);
  // (-40 x 289) >> 9 is -23, not -22: the shift rounds a negative product down, so U is 105. A
  // division, which rounds towards zero, would give 106.
  EXPECT_EQ(rig.half_u.at(5, 5), 105);
  EXPECT_EQ(rig.half_v.at(5, 5), 156);
}

TEST(MidScale, ARegionPastTheFrameIsNotRead) {
  for (const Frame& f : kFrames) {
    // 200 x 150 is smaller than the 240 x 180 region: its origin is negative, nothing is read.
    Rig small(200, 150, 16);
    set_mid_scale(small);
    FramePlanes planes(f, 200, 150);
    attach(small, planes, f);
    const size_t index = static_cast<size_t>(&f - kFrames);
    kMidBuilders[index](&small.engine, &small.tracks);
    EXPECT_EQ(small.gray.at(0, 0), 77) << f.format;
    // A region moved right: only the columns inside the frame are written.
    Rig moved(320, 240, 16);
    set_mid_scale(moved);
    moved.engine.midOriginX = 200;
    FramePlanes moved_planes(f, 320, 240);
    attach(moved, moved_planes, f);
    kMidBuilders[index](&moved.engine, &moved.tracks);
    EXPECT_EQ(moved.gray.at(0, 0), f.expected_gray) << f.format;
    EXPECT_EQ(moved.gray.at(78, 0), f.expected_gray) << f.format;  // Sample 200 + 118 = 318.
    // Column 80 would sample 200 + ((512 + 80 x 1536) >> 10) = 320, one past the last frame column
    // 319, so it keeps the initial 77.
    EXPECT_EQ(moved.gray.at(80, 0), 77) << f.format;
  }
}

// The fine geometry that creation gives a frame whose zoom target is 160.
void set_fine(Rig& rig, int32_t mode, int32_t quadrant = 0) {
  const int32_t w = rig.engine.width, h = rig.engine.height;
  const int32_t longer = std::max(w, h);
  rig.engine.prepMode = mode;
  // The tests below show the numbering: quadrant 1 starts at the left in the lower half, 2 at the
  // right, and 3 at the right in the lower half.
  rig.engine.detectQuadrant = quadrant;
  if (longer <= 320) {
    // Small frames are cropped 1:1 around their centre: 320 x 240 with a 160 x 120 search image
    // starts at (80, 60).
    rig.engine.fineZoomQ10 = 1024;
    rig.engine.fineUnzoomQ10 = 1024;
    rig.engine.fineOriginX = (w + 1 - rig.gray.header.width) >> 1;
    rig.engine.fineOriginY = (h + 1 - rig.gray.header.height) >> 1;
  } else {
    // Larger frames are reduced so that the search image covers the central half of the longer
    // side. For 640, g is 2, the step 2048 and the origin (640 + 1) >> 2 = 160, leaving a quarter
    // of the width on either side.
    const float g = static_cast<float>((longer + 1) >> 1) / 160.0f;
    rig.engine.fineZoomQ10 = static_cast<int32_t>(g * 1024 + 0.5f);
    rig.engine.fineUnzoomQ10 = static_cast<int32_t>(1024 / g + 0.5f);
    rig.engine.fineOriginX = (w + 1) >> 2;
    rig.engine.fineOriginY = (h + 1) >> 2;
  }
}

// A planar frame whose luma is (x + 3 y) mod 256, and whose chroma rows hold their row index.
int pattern(int x, int y) { return (x + 3 * y) & 255; }
// The constructor also attaches the frame to the rig by pointer, so it must outlive the builder
// calls. The luma tells neighbouring samples apart but is not unique: three columns to the right
// equals one row down.
struct PatternFrame {
  PatternFrame(Rig& rig, int w, int h, bool semi_planar)
      : luma(static_cast<size_t>(w) * h), chroma(static_cast<size_t>(w + 1) * ((h + 1) / 2 + 1)) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) luma[static_cast<size_t>(y) * w + x] = pattern(x, y);
    }
    const int pitch = semi_planar ? 2 * ((w + 1) / 2) : (w + 1) / 2;
    // Each byte holds its row number, in both chroma planes and for either pitch, so a chroma
    // sample reveals the row it was read from. The tallest frame used here has 242 chroma rows, so
    // the numbers do not wrap within it.
    for (size_t k = 0; k < chroma.size(); ++k) chroma[k] = static_cast<uint8_t>(k / pitch);
    rig.descriptor.pitch0 = w;
    rig.descriptor.pitch1OrData.pitch1 = pitch;
    rig.descriptor.plane0 = luma.data();
    rig.descriptor.plane1 = chroma.data();
    rig.descriptor.plane2 = semi_planar ? nullptr : chroma.data();
    rig.input.imageData = reinterpret_cast<uint8_t*>(&rig.descriptor);
  }
  std::vector<uint8_t> luma, chroma;
};

// Each expected value is written as the frame position that the sample must come from, so a
// failure points to a wrong origin or a wrong step.
TEST(FineCrops, RegionsAndSteps) {
  {
    Rig rig(320, 240, 16);
    set_fine(rig, kPrepFineCrop);
    PatternFrame frame(rig, 320, 240, false);
    CropFineSearchingRegion_YUV420(&rig.engine, &rig.tracks);
    EXPECT_EQ(rig.gray.at(0, 0), pattern(80, 60));  // The central block, 1:1.
    EXPECT_EQ(rig.gray.at(7, 0), pattern(87, 60));
    EXPECT_EQ(rig.gray.at(0, 1), pattern(80, 61));
    EXPECT_EQ(rig.half_u.at(0, 0), 30);
    set_fine(rig, kPrepQuadrant, 3);
    CropFineSearchingSidesRegion(&rig.engine, &rig.tracks);
    EXPECT_EQ(rig.gray.at(0, 0), pattern(160, 120));
    EXPECT_EQ(rig.gray.at(1, 1), pattern(161, 121));
    EXPECT_EQ(rig.half_u.at(0, 0), 60);
  }
  {
    // A frame under 320: the I420 quadrant block sits in the frame's corner.
    Rig rig(300, 200, 16);
    set_fine(rig, kPrepQuadrant, 3);
    PatternFrame frame(rig, 300, 200, false);
    CropFineSearchingSidesRegion(&rig.engine, &rig.tracks);
    // The search image is 160 x 106 here, so the block starts at (140, 94) and ends exactly on the
    // frame's last column and row.
    EXPECT_EQ(rig.gray.at(0, 0), pattern(300 - 160, 200 - rig.gray.header.height));
  }
  {
    Rig rig(640, 480, 16);
    set_fine(rig, kPrepFineCrop);
    ASSERT_EQ(rig.engine.fineZoomQ10, 2048);
    PatternFrame frame(rig, 640, 480, false);
    CropFineSearchingRegion_YUV420(&rig.engine, &rig.tracks);
    EXPECT_EQ(rig.gray.at(0, 0), pattern(160, 120));
    EXPECT_EQ(rig.gray.at(5, 0), pattern(170, 120));
    EXPECT_EQ(rig.gray.at(0, 1), pattern(160, 122));  // Row 120 + ((512 + 2048) >> 10).
    set_fine(rig, kPrepQuadrant, 1);
    CropFineSearchingSidesRegion(&rig.engine, &rig.tracks);
    EXPECT_EQ(rig.gray.at(0, 0), pattern(0, 240));
    EXPECT_EQ(rig.gray.at(3, 3), pattern(6, 246));
  }
}

// An odd origin exposes the rounding of each layout: from luma row 121 the separate chroma planes
// start at row 60, the interleaved one at row 61. Sharing one rounding rule between the two
// builders would break one of these checks.
TEST(FineCrops, OddOriginsOfTheChromaAndPairs) {
  // 643 x 483: fine origin (161, 121).
  Rig planar(643, 483, 16);
  set_fine(planar, kPrepFineCrop);
  ASSERT_EQ(planar.engine.fineOriginY, 121);
  PatternFrame i420(planar, 643, 483, false);
  CropFineSearchingRegion_YUV420(&planar.engine, &planar.tracks);
  EXPECT_EQ(planar.half_u.at(0, 0), 60);  // Chroma row 121 >> 1.
  Rig semi(643, 483, 16);
  set_fine(semi, kPrepFineCrop);
  PatternFrame nv21(semi, 643, 483, true);
  CropFineSearchingRegion_LPYUV420(&semi.engine, &semi.tracks);
  EXPECT_EQ(semi.half_u.at(0, 0), 61);  // (121 + 1) >> 1.
  // Packed pairs: the right quadrant of a 643-wide frame starts at pixel 2 * floor(643 / 4).
  Rig packed(643, 483, 16);
  set_fine(packed, kPrepQuadrant, 2);
  std::vector<uint8_t> yuyv(static_cast<size_t>(4 * 322) * 483);
  for (size_t k = 0; k < yuyv.size(); ++k) {
    // Even bytes are luma and hold the pixel's column modulo 256; the chroma bytes are a neutral
    // 128.
    yuyv[k] = k % 2 == 0 ? static_cast<uint8_t>((k % (4 * 322)) / 2) : 128;
  }
  packed.input.imageData = yuyv.data();
  packed.input.widthStep = 4 * 322;
  CropFineSearchingRegionEx_YUV422(&packed.engine, &packed.tracks);
  // 643 / 2 would be 321, in the middle of a pair. Taking 2 x 160 = 320 starts on a pair boundary,
  // and the luma there is 320 & 255 = 64.
  EXPECT_EQ(packed.gray.at(0, 0), 320 & 255);
}

TEST(FineCrops, EveryFormat) {
  // Both tables follow the order of kFrames, because the builder is picked by the frame's index.
  void (*const fine[])(TrackerEngine*, TrackBlock*) = {
      CropFineSearchingRegion_R5G6B5,     CropFineSearchingRegion_B5G6R5,
      CropFineSearchingRegion_B8G8R8,     CropFineSearchingRegion_R8G8B8,
      CropFineSearchingRegion_B8G8R8A8,   CropFineSearchingRegion_YUV422,
      CropFineSearchingRegion_UYV422,     CropFineSearchingRegion_NEGUYV422,
      CropFineSearchingRegion_MONOUYV422, CropFineSearchingRegion_YUV420,
      CropFineSearchingRegion_YUV422H,    CropFineSearchingRegion_LPYIUV420,
      CropFineSearchingRegion_LPYUV420,   CropFineSearchingRegion_LPYIUV422};
  void (*const quadrant[])(TrackerEngine*, TrackBlock*) = {
      CropFineSearchingRegionEx_R5G6B5,     CropFineSearchingRegionEx_B5G6R5,
      CropFineSearchingRegionEx_B8G8R8,     CropFineSearchingRegionEx_R8G8B8,
      CropFineSearchingRegionEx_B8G8R8A8,   CropFineSearchingRegionEx_YUV422,
      CropFineSearchingRegionEx_UYV422,     CropFineSearchingRegionEx_NEGUYV422,
      CropFineSearchingRegionEx_MONOUYV422, CropFineSearchingSidesRegion,
      CropFineSearchingRegionEx_YUV422H,    CropFineSearchingRegionEx_LPYIUV420,
      CropFineSearchingRegionEx_LPYUV420,   CropFineSearchingRegionEx_LPYIUV422};
  const struct { int w, h; } sizes[] = {{643, 483}, {320, 240}, {1280, 720}};
  for (const Frame& f : kFrames) {
    const size_t index = static_cast<size_t>(&f - kFrames);
    for (const auto& size : sizes) {
      // q from 0 to 3 runs the quadrants, and 4 the central crop with the other table.
      for (int q = 0; q < 5; ++q) {
        Rig rig(size.w, size.h, 16);
        set_fine(rig, q == 4 ? kPrepFineCrop : kPrepQuadrant, q);
        FramePlanes planes(f, size.w, size.h);
        attach(rig, planes, f);
        // A track at the region's centre in frame pixels.
        int32_t cx, cy, side;
        // Maps search position (80, 60) with side 40 back to frame pixels using the engine's
        // geometry, so set_fine has to come first. The builder must map the track forward again,
        // which puts its label at (40, 30) in the half-size label image.
        TransformDetectionCoordinatestoImageCoordinates(80, 60, 40, &rig.engine, &cx, &cy, &side);
        rig.add_track({cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2});
        (q == 4 ? fine : quadrant)[index](&rig.engine, &rig.tracks);
        for (int y = 0; y < rig.gray.header.height; ++y) {
          for (int x = 0; x < rig.gray.header.width; ++x) {
            ASSERT_EQ(rig.gray.at(x, y), f.expected_gray) << f.format << " " << q << " " << x;
          }
        }
        EXPECT_EQ(rig.labels.at(80 >> 1, 60 >> 1), 2) << f.format << " " << q;
        EXPECT_GT(rig.count_labels(1), 0) << f.format << " " << q;
      }
    }
  }
}

}  // namespace
}  // namespace quarnel
