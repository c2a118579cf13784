// The colour family under its three prefixes. The matting library's copy is the skin engine's;
// the makeup engine's returns its colour words, lacks RGB565 and rounds the semi-planar 4:2:2
// chroma once.
#include "base/colour/colour.h"

namespace quarnel {
namespace {

// Describes both sides by views of one width and height and makes a single convert_image() call.
// Its answer is dropped, and the exported functions return void, so a pair of layouts that it does
// not serve would pass without a sign; a new caller must keep to the pairs that colour.h lists.
// The mean counts where the target shares chroma between pixels, and makes no difference to other
// targets.
void packed(Layout from, const uint8_t* source, int32_t source_pitch, Layout to,
            uint8_t* destination, int32_t destination_pitch, int32_t width, int32_t height,
            ChromaMean mean) {
  convert_image(packed_view(from, source, source_pitch, width, height),
                packed_view(to, destination, destination_pitch, width, height), mean);
}

// The source is fixed to B, G, R, and planes and pitches are parallel arrays. The size is that of
// the luma plane, so for 4:2:0 at 640 x 480 each chroma channel takes 320 x 240 samples.
void to_planes(const uint8_t* source, int32_t source_pitch, Layout to, uint8_t* const* planes,
               const int32_t* pitches, int32_t width, int32_t height, ChromaMean mean) {
  convert_image(packed_view(Layout::kBgr, source, source_pitch, width, height),
                planar_view(to, planes, pitches, width, height), mean);
}

// Has no mean parameter: the inverse spreads each stored chroma sample over its pixels and
// averages nothing, so the kOfClamped below merely fills the argument.
void from_planes(Layout from, uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                 int32_t destination_pitch, int32_t width, int32_t height) {
  convert_image(planar_view(from, planes, pitches, width, height),
                packed_view(Layout::kBgr, destination, destination_pitch, width, height),
                ChromaMean::kOfClamped);
}

}  // namespace

// C linkage comes from the declaration in colour.h. A definition here with other parameter types
// would be a separate C++ overload and leave the C symbol undefined, so both must change together.
// Pure red, 0xFF0000, gives 0x4C55FF: its luma is 76, its U 85, and its V comes to 256 and is
// clamped to 255.
void PL31RGB2YUV(uint32_t rgb, uint32_t* yuv) { *yuv = rgb_to_yuv(rgb); }
// Calls rgb_to_yuv() itself, as do its two neighbours, so one change there reaches all three
// names.
void qfvideomskd_RGB2YUV(uint32_t rgb, uint32_t* yuv) { *yuv = rgb_to_yuv(rgb); }
// Hands the word back by value, where the two calls above write it through a pointer that must be
// valid because it is not tested.
uint32_t qfmRGB2YUV(uint32_t rgb) { return rgb_to_yuv(rgb); }
// Exchanges the outer two bytes and keeps the middle one: 0x00112233 becomes 0x332211. The masks
// drop bits 24-31, so a colour value with something in its top byte gives the same result as one
// without.
uint32_t qfmBGR2YUV(uint32_t colour) {
  return rgb_to_yuv((colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF));
}
// A round trip may lose a step, as both directions round: 0x4C55FF, the word for pure red, comes
// back as 0xFE0000. Neutral chroma is 128, so 0xFF8080 gives exactly 0xFFFFFF.
void PL31YUV2RGB(uint32_t yuv, uint32_t* rgb) { *rgb = yuv_to_rgb(yuv); }
void qfvideomskd_YUV2RGB(uint32_t yuv, uint32_t* rgb) { *rgb = yuv_to_rgb(yuv); }
uint32_t qfmYUV2RGB(uint32_t yuv) { return yuv_to_rgb(yuv); }
// Stores a single byte. With components in 0..255 the result stays in range although the weights
// sum to 32769: white gives (8356095 + 16384) >> 15 = 255.
void PL31RGB2Y(int32_t red, int32_t green, int32_t blue, uint8_t* luma) {
  *luma = luma_of(red, green, blue);
}
void qfvideomskd_RGB2Y(int32_t red, int32_t green, int32_t blue, uint8_t* luma) {
  *luma = luma_of(red, green, blue);
}
// Widens the unsigned byte of luma_of(), so the result is never negative: 200 comes back as 200,
// not as -56.
int32_t qfmRGB2Y(int32_t red, int32_t green, int32_t blue) { return luma_of(red, green, blue); }

// Each pixel has its own chroma on both sides, so odd widths and heights convert in full and the
// mean passed has no effect.
void PL31BGRIMG2YUV(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kYuv, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuv));
}
// The mean named here is that of the YUV side, as in the packed inverses below; nothing is
// averaged on the way to B, G, R.
void PL31YUVIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kYuv, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuv));
}
// The target has one byte a pixel, so its rows are a third as long as the source's: 640 columns
// take 1920 bytes in and 640 out.
void PL31BGRIMG2Y(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                  int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kGray, destination, destination_pitch, width,
         height, usual_mean(Layout::kGray));
}
// Exchanges the outer two bytes of each pixel and rounds nothing, so PL31RGBIMG2BGR restores the
// picture exactly.
void PL31BGRIMG2RGB(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kRgb, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb));
}
void PL31RGBIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kRgb, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb));
}
// Keeps 5, 6 and 5 bits of the channels in two bytes a pixel. A row of 640 columns therefore needs
// 1280 bytes in the destination.
void PL31BGRIMG2RGB565(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                       int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kRgb565, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb565));
}
// The bits that the forward call dropped are gone, so a trip there and back need not restore a
// picture.
void PL31RGB565IMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                       int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kRgb565, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb565));
}
// The one conversion under this prefix with B, G, R on neither side; it spares the caller an extra
// pass through the hub.
void PL31RGBIMG2RGB565(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                       int32_t destination_pitch, int32_t width, int32_t height) {
  // usual_mean() is asked about kRgb here and about kRgb565 in PL31BGRIMG2RGB565. Both answer
  // kOfClamped, and as neither layout has chroma, the value is idle.
  packed(Layout::kRgb, source, source_pitch, Layout::kRgb565, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb));
}
// Two pixels, six bytes of B, G, R, become four bytes: two lumas and one U and V between them. An
// odd last column has no partner: at width 641, column 640 is not converted and its place in the
// destination keeps its old bytes.
void PL31BGRIMG2YUYV(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                     int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kYuyv, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuyv));
}
// The samples are those of PL31BGRIMG2YUYV in another byte order, chroma first, since usual_mean()
// gives both layouts the same mean.
void PL31BGRIMG2UYVY(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                     int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kUyvy, destination, destination_pitch, width,
         height, usual_mean(Layout::kUyvy));
}
// All four packed 4:2:2 layouts use four bytes a pair, so reading this output as one of the others
// raises no error; it only mixes up the samples.
void PL31BGRIMG2YYUV(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                     int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kYyuv, destination, destination_pitch, width,
         height, usual_mean(Layout::kYyuv));
}
// usual_mean() gives kOfClamped for this layout too, so each pixel's chroma is rounded and clamped
// before the pair is averaged.
void PL31BGRIMG2Y1VY0U(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                       int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kY1vy0u, destination, destination_pitch, width,
         height, usual_mean(Layout::kY1vy0u));
}
// Works in groups of eight pixels. At width 20 it converts 16 and leaves the last 4 alone;
// PL31ImgAlign rounds such a width up to 24 for this layout.
void PL31BGRIMG2Y8U4V4(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                       int32_t destination_pitch, int32_t width, int32_t height) {
  // The exception among the packed targets: usual_mean() picks kOfUnclamped, so the pair's chroma
  // differences are summed first and rounded once.
  packed(Layout::kBgr, source, source_pitch, Layout::kY8u4v4, destination, destination_pitch, width,
         height, usual_mean(Layout::kY8u4v4));
}
// Four source bytes grow to six, so a forward walk in place would run over pairs not yet read.
// Walking from the end avoids that, provided both sides start at one address and the destination
// pitch is at least the source pitch.
void PL31YUYVIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                     int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kYuyv, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuyv));
}
// A buffer shared by both sides must have room for the larger output: 640 columns grow from 1280
// to 1920 bytes a row.
void PL31UYVYIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                     int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kUyvy, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kUyvy));
}
// Both pixels of a pair get the same U and V, so a colour edge inside a pair stays softened after
// a round trip, while luma keeps its detail.
void PL31YYUVIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                     int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kYyuv, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kYyuv));
}
// Walks backwards like the three above, which does not cover an overlap with different start
// addresses.
void PL31Y1VY0UIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                       int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kY1vy0u, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kY1vy0u));
}
// Not one of the four that walk backwards, so the destination needs memory of its own.
void PL31Y8U4V4IMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                       int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kY8u4v4, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kY8u4v4));
}
// Chroma is stored for every pixel, so the three planes have equal size and nothing is averaged.
void PL31BGRIMG2YUV444Planar(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                             const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kI444, planes, pitches, width, height,
            usual_mean(Layout::kI444));
}
// Halves chroma across but not down: 640 x 480 gives U and V planes of 320 x 480. An odd last row
// is therefore converted, an odd last column is not.
void PL31BGRIMG2YUV422Planar(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                             const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kI422, planes, pitches, width, height,
            usual_mean(Layout::kI422));
}
// U and V alternate in one plane, so its rows take as many bytes as the luma rows, 640 for 640
// columns. The mean is kOfClamped here; qfmBGRIMG2YUV422LP passes the other.
void PL31BGRIMG2YUV422LP(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                         const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kNv16, planes, pitches, width, height,
            usual_mean(Layout::kNv16));
}
// Each chroma sample stands for a 2 x 2 block. With 481 rows the last one has no partner, and the
// call leaves it alone.
void PL31BGRIMG2YUV420Planar(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                             const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kI420, planes, pitches, width, height,
            usual_mean(Layout::kI420));
}
// Rounds the block's summed differences once, unlike PL31BGRIMG2YUV420Planar, so the two may
// differ by a step in chroma for the same picture. Luma does not depend on the mean.
void PL31BGRIMG2YUV420LP(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                         const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kNv12, planes, pitches, width, height,
            usual_mean(Layout::kNv12));
}
// Gives the values of PL31BGRIMG2YUV420LP with V before U in the shared plane, as usual_mean()
// answers the same for kNv12 and kNv21.
void PL31BGRIMG2YUV420VU(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                         const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kNv21, planes, pitches, width, height,
            usual_mean(Layout::kNv21));
}
// The planes are the input here although their pointers are to non-const bytes, the same array
// type that the forward calls take.
void PL31YUV444PlanarIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                             int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kI444, planes, pitches, destination, destination_pitch, width, height);
}
void PL31YUV422PlanarIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                             int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kI422, planes, pitches, destination, destination_pitch, width, height);
}
void PL31YUV422LPIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                         int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kNv16, planes, pitches, destination, destination_pitch, width, height);
}
// Four pixels share each U and V sample. With an odd width or height, the last column or row of
// the destination is left as it was.
void PL31YUV420PlanarIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                             int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kI420, planes, pitches, destination, destination_pitch, width, height);
}
// Expects U first in each chroma byte pair. Data with V first belongs to PL31YUV420VUIMG2BGR;
// neither call can tell the two apart, and the wrong one trades the blue and red shifts.
void PL31YUV420LPIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                         int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kNv12, planes, pitches, destination, destination_pitch, width, height);
}
void PL31YUV420VUIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                         int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kNv21, planes, pitches, destination, destination_pitch, width, height);
}

// This prefix repeats the PL31 definitions with the same layouts and means, each calling the
// shared helpers directly. A changed argument in one family does not reach the other, whereas a
// change in usual_mean() reaches both.
void qfvideomskd_BGRIMG2YUV(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                            int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kYuv, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuv));
}
void qfvideomskd_YUVIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                            int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kYuv, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuv));
}
// The mean plays no part in luma, so this output equals the Y samples that qfvideomskd_BGRIMG2YUV
// stores.
void qfvideomskd_BGRIMG2Y(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                          int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kGray, destination, destination_pitch, width,
         height, usual_mean(Layout::kGray));
}
// The byte exchange is its own inverse: qfvideomskd_RGBIMG2BGR does the same with the layouts
// named the other way round.
void qfvideomskd_BGRIMG2RGB(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                            int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kRgb, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb));
}
void qfvideomskd_RGBIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                            int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kRgb, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb));
}
void qfvideomskd_BGRIMG2RGB565(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                               int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kRgb565, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb565));
}
void qfvideomskd_RGB565IMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                               int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kRgb565, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb565));
}
void qfvideomskd_RGBIMG2RGB565(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                               int32_t destination_pitch, int32_t width, int32_t height) {
  // Asks usual_mean() about the source layout, as PL31RGBIMG2RGB565 does; the answer has no effect
  // without chroma.
  packed(Layout::kRgb, source, source_pitch, Layout::kRgb565, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb));
}
// Two columns are the least that give any output, as a single one makes no pair.
void qfvideomskd_BGRIMG2YUYV(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                             int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kYuyv, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuyv));
}
void qfvideomskd_BGRIMG2UYVY(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                             int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kUyvy, destination, destination_pitch, width,
         height, usual_mean(Layout::kUyvy));
}
void qfvideomskd_BGRIMG2YYUV(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                             int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kYyuv, destination, destination_pitch, width,
         height, usual_mean(Layout::kYyuv));
}
void qfvideomskd_BGRIMG2Y1VY0U(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                               int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kY1vy0u, destination, destination_pitch, width,
         height, usual_mean(Layout::kY1vy0u));
}
// With fewer than eight columns nothing is converted, as the layout has no smaller group.
void qfvideomskd_BGRIMG2Y8U4V4(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                               int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kY8u4v4, destination, destination_pitch, width,
         height, usual_mean(Layout::kY8u4v4));
}
void qfvideomskd_YUYVIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                             int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kYuyv, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuyv));
}
void qfvideomskd_UYVYIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                             int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kUyvy, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kUyvy));
}
void qfvideomskd_YYUVIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                             int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kYyuv, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kYyuv));
}
void qfvideomskd_Y1VY0UIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                               int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kY1vy0u, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kY1vy0u));
}
// Sixteen bytes, eight lumas with four U and four V, become the twenty-four bytes of eight pixels,
// each chroma sample serving two of them.
void qfvideomskd_Y8U4V4IMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                               int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kY8u4v4, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kY8u4v4));
}
void qfvideomskd_BGRIMG2YUV444Planar(const uint8_t* source, int32_t source_pitch,
                                     uint8_t* const* planes, const int32_t* pitches, int32_t width,
                                     int32_t height) {
  to_planes(source, source_pitch, Layout::kI444, planes, pitches, width, height,
            usual_mean(Layout::kI444));
}
void qfvideomskd_BGRIMG2YUV422Planar(const uint8_t* source, int32_t source_pitch,
                                     uint8_t* const* planes, const int32_t* pitches, int32_t width,
                                     int32_t height) {
  to_planes(source, source_pitch, Layout::kI422, planes, pitches, width, height,
            usual_mean(Layout::kI422));
}
void qfvideomskd_BGRIMG2YUV422LP(const uint8_t* source, int32_t source_pitch,
                                 uint8_t* const* planes, const int32_t* pitches, int32_t width,
                                 int32_t height) {
  to_planes(source, source_pitch, Layout::kNv16, planes, pitches, width, height,
            usual_mean(Layout::kNv16));
}
void qfvideomskd_BGRIMG2YUV420Planar(const uint8_t* source, int32_t source_pitch,
                                     uint8_t* const* planes, const int32_t* pitches, int32_t width,
                                     int32_t height) {
  to_planes(source, source_pitch, Layout::kI420, planes, pitches, width, height,
            usual_mean(Layout::kI420));
}
void qfvideomskd_BGRIMG2YUV420LP(const uint8_t* source, int32_t source_pitch,
                                 uint8_t* const* planes, const int32_t* pitches, int32_t width,
                                 int32_t height) {
  to_planes(source, source_pitch, Layout::kNv12, planes, pitches, width, height,
            usual_mean(Layout::kNv12));
}
// kNv21 in place of kNv12 is all that sets this apart from the definition above; the plane sizes
// are the same.
void qfvideomskd_BGRIMG2YUV420VU(const uint8_t* source, int32_t source_pitch,
                                 uint8_t* const* planes, const int32_t* pitches, int32_t width,
                                 int32_t height) {
  to_planes(source, source_pitch, Layout::kNv21, planes, pitches, width, height,
            usual_mean(Layout::kNv21));
}
void qfvideomskd_YUV444PlanarIMG2BGR(uint8_t* const* planes, const int32_t* pitches,
                                     uint8_t* destination, int32_t destination_pitch, int32_t width,
                                     int32_t height) {
  from_planes(Layout::kI444, planes, pitches, destination, destination_pitch, width, height);
}
void qfvideomskd_YUV422PlanarIMG2BGR(uint8_t* const* planes, const int32_t* pitches,
                                     uint8_t* destination, int32_t destination_pitch, int32_t width,
                                     int32_t height) {
  from_planes(Layout::kI422, planes, pitches, destination, destination_pitch, width, height);
}
void qfvideomskd_YUV422LPIMG2BGR(uint8_t* const* planes, const int32_t* pitches,
                                 uint8_t* destination, int32_t destination_pitch, int32_t width,
                                 int32_t height) {
  from_planes(Layout::kNv16, planes, pitches, destination, destination_pitch, width, height);
}
// A 5 x 5 picture gives 4 x 4 pixels of output; the fifth row and column of the destination keep
// their bytes.
void qfvideomskd_YUV420PlanarIMG2BGR(uint8_t* const* planes, const int32_t* pitches,
                                     uint8_t* destination, int32_t destination_pitch, int32_t width,
                                     int32_t height) {
  from_planes(Layout::kI420, planes, pitches, destination, destination_pitch, width, height);
}
void qfvideomskd_YUV420LPIMG2BGR(uint8_t* const* planes, const int32_t* pitches,
                                 uint8_t* destination, int32_t destination_pitch, int32_t width,
                                 int32_t height) {
  from_planes(Layout::kNv12, planes, pitches, destination, destination_pitch, width, height);
}
void qfvideomskd_YUV420VUIMG2BGR(uint8_t* const* planes, const int32_t* pitches,
                                 uint8_t* destination, int32_t destination_pitch, int32_t width,
                                 int32_t height) {
  from_planes(Layout::kNv21, planes, pitches, destination, destination_pitch, width, height);
}

// Apart from qfmBGRIMG2YUV422LP, the image calls of this prefix pass the layouts and means of
// their PL31 namesakes, so their outputs can be compared byte for byte.
void qfmBGRIMG2YUV(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                   int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kYuv, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuv));
}
void qfmYUVIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                   int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kYuv, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuv));
}
void qfmBGRIMG2Y(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                 int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kGray, destination, destination_pitch, width,
         height, usual_mean(Layout::kGray));
}
void qfmBGRIMG2RGB(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                   int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kRgb, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb));
}
void qfmRGBIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                   int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kRgb, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kRgb));
}
void qfmBGRIMG2YUYV(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kYuyv, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuyv));
}
void qfmBGRIMG2UYVY(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kUyvy, destination, destination_pitch, width,
         height, usual_mean(Layout::kUyvy));
}
void qfmBGRIMG2YYUV(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kYyuv, destination, destination_pitch, width,
         height, usual_mean(Layout::kYyuv));
}
void qfmBGRIMG2Y1VY0U(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                      int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kY1vy0u, destination, destination_pitch, width,
         height, usual_mean(Layout::kY1vy0u));
}
// Gets kOfUnclamped through usual_mean(), so it follows a change made there, which
// qfmBGRIMG2YUV422LP does not.
void qfmBGRIMG2Y8U4V4(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                      int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kBgr, source, source_pitch, Layout::kY8u4v4, destination, destination_pitch, width,
         height, usual_mean(Layout::kY8u4v4));
}
void qfmYUYVIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kYuyv, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kYuyv));
}
void qfmUYVYIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kUyvy, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kUyvy));
}
void qfmYYUVIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                    int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kYyuv, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kYyuv));
}
void qfmY1VY0UIMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                      int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kY1vy0u, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kY1vy0u));
}
void qfmY8U4V4IMG2BGR(const uint8_t* source, int32_t source_pitch, uint8_t* destination,
                      int32_t destination_pitch, int32_t width, int32_t height) {
  packed(Layout::kY8u4v4, source, source_pitch, Layout::kBgr, destination, destination_pitch, width,
         height, usual_mean(Layout::kY8u4v4));
}
void qfmBGRIMG2YUV444Planar(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                            const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kI444, planes, pitches, width, height,
            usual_mean(Layout::kI444));
}
// Averages clamped chroma, so under this prefix planar and semi-planar 4:2:2 may differ by a step
// in U and V, while under the other two they share one mean.
void qfmBGRIMG2YUV422Planar(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                            const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kI422, planes, pitches, width, height,
            usual_mean(Layout::kI422));
}
void qfmBGRIMG2YUV422LP(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                        const int32_t* pitches, int32_t width, int32_t height) {
  // Written out because usual_mean() answers kOfClamped for kNv16. Chroma differences of 10.5 and
  // 10.4 show the effect: rounded first they are 11 and 10, whose mean of 10.5 gives 11, while
  // their own mean of 10.45 gives 10. Putting usual_mean() here would change this call's output.
  to_planes(source, source_pitch, Layout::kNv16, planes, pitches, width, height,
            ChromaMean::kOfUnclamped);
}
void qfmBGRIMG2YUV420Planar(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                            const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kI420, planes, pitches, width, height,
            usual_mean(Layout::kI420));
}
// Needs no constant of its own, as usual_mean() already answers kOfUnclamped; all three
// semi-planar targets of this prefix thus round once.
void qfmBGRIMG2YUV420LP(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                        const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kNv12, planes, pitches, width, height,
            usual_mean(Layout::kNv12));
}
void qfmBGRIMG2YUV420VU(const uint8_t* source, int32_t source_pitch, uint8_t* const* planes,
                        const int32_t* pitches, int32_t width, int32_t height) {
  to_planes(source, source_pitch, Layout::kNv21, planes, pitches, width, height,
            usual_mean(Layout::kNv21));
}
void qfmYUV444PlanarIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                            int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kI444, planes, pitches, destination, destination_pitch, width, height);
}
void qfmYUV422PlanarIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                            int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kI422, planes, pitches, destination, destination_pitch, width, height);
}
// The forward call's different mean needs no counterpart here: stored chroma is used as it stands,
// so equal planes give the same pixels as under the other prefixes.
void qfmYUV422LPIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                        int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kNv16, planes, pitches, destination, destination_pitch, width, height);
}
void qfmYUV420PlanarIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                            int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kI420, planes, pitches, destination, destination_pitch, width, height);
}
void qfmYUV420LPIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                        int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kNv12, planes, pitches, destination, destination_pitch, width, height);
}
// The layout constant alone tells convert_image() that V comes first, since the pointers and
// pitches look the same for both orders.
void qfmYUV420VUIMG2BGR(uint8_t* const* planes, const int32_t* pitches, uint8_t* destination,
                        int32_t destination_pitch, int32_t width, int32_t height) {
  from_planes(Layout::kNv21, planes, pitches, destination, destination_pitch, width, height);
}

}  // namespace quarnel
