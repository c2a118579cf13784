// Moving samples between the engine's pixel layouts and planar 8-bit blocks.
//
// A load splits a tile into its blocks and mirror-fills what lies outside the image; a store
// joins the blocks' valid areas back. The 4:2:2 layouts move whole pairs: an odd last column is
// left as it is.
#include <algorithm>
#include <type_traits>

#include "base/image/formats.h"
#include "base/image/image.h"
#include "skin/blocks.h"

namespace quarnel {
namespace {

// Calls move(row, y) for rows 0 to height - 1, where image_pitch counts bytes; a zero or negative
// height moves nothing. The callers use y to find the matching block row, as a block has its own
// pitch.
template <typename Move>
void each_row(uint8_t* image, int32_t image_pitch, int32_t height, const Move& move) {
  // The row number is widened before the multiplication: row 60000 at a pitch of 40000 lies
  // 2,400,000,000 bytes in, which a 32-bit product could not hold.
  for (int32_t y = 0; y < height; ++y) move(image + ptrdiff_t{y} * image_pitch, y);
}

// Moves one sample: a load copies the image sample into the block, a store the other way.
template <bool kLoad>
inline void move_sample(uint8_t& image, uint8_t& block) {
  // The direction is a template argument, so the branch is settled at compile time and no test is
  // left inside the sample loops.
  if constexpr (kLoad) {
    block = image;
  } else {
    image = block;
  }
}

// Calls run(std::true_type) for a load (a non-zero direction) and run(std::false_type) for a
// store, so that every row loop is a plain copy with its direction fixed.
template <typename Run>
void with_direction(int32_t direction, const Run& run) {
  // Run is called with a value whose type carries the direction, so its body is built twice, once
  // per type. A body reads decltype(load)::value, which is a constant even though load itself is a
  // parameter.
  if (direction != 0) {
    run(std::true_type{});
  } else {
    run(std::false_type{});
  }
}

// A packed 4:2:2 layout, its pair of pixels in 4 bytes: luma to block 0, U to block 1 and V to
// block 2. Without kChroma only the luma moves. Whole pairs only.
template <Layout L, bool kChroma>
void access_pairs(uint8_t* image, int32_t image_pitch, uint8_t* block0, int32_t pitch0,
                  uint8_t* block1, int32_t pitch1, uint8_t* block2, int32_t pitch2, int32_t width,
                  int32_t height, int32_t direction) {
  constexpr LayoutInfo kInfo = describe(L);
  // The loops below step 4 bytes and one chroma pair for two pixels. A layout with another pixel
  // size or chroma spacing would be read at the wrong bytes, so it is refused at compile time.
  static_assert(kInfo.pixel_bytes == 2 && kInfo.chroma_shift_x == 1);
  // y_at(0) is the byte of the pair's left pixel and y_at(1) that of the right one. Taking both
  // from the layout keeps block columns in image order even where the bytes of a pair are stored
  // the other way round.
  constexpr int kY0 = kInfo.y_at(0), kY1 = kInfo.y_at(1);
  constexpr int kC1 = kInfo.u_at(0), kC2 = kInfo.v_at(0);
  // The division rounds down: a width of 7 gives 3 pairs, so columns 0 to 5 move and column 6
  // keeps its old value in the destination, on a load and on a store alike.
  const int32_t pairs = width / 2;
  with_direction(direction, [&](auto load) {
    constexpr bool kLoad = decltype(load)::value;
    // __restrict promises the compiler that the image row and the block rows do not overlap, so a
    // block must never be a view into the image being moved.
    each_row(image, image_pitch, height, [&](uint8_t* __restrict row, int32_t y) {
      uint8_t* __restrict luma = block0 + ptrdiff_t{y} * pitch0;
      for (int32_t k = 0; k < pairs; ++k) {
        // Pair k covers block columns 2k and 2k + 1. For k = 3 the luma comes from bytes 12 + kY0
        // and 12 + kY1 and lands in columns 6 and 7.
        move_sample<kLoad>(row[4 * k + kY0], luma[2 * k]);
        move_sample<kLoad>(row[4 * k + kY1], luma[2 * k + 1]);
      }
      // luma_pairs passes null chroma blocks. With kChroma false this part is not compiled in, so
      // those pointers are never offset or read.
      if constexpr (kChroma) {
        uint8_t* __restrict first = block1 + ptrdiff_t{y} * pitch1;
        uint8_t* __restrict second = block2 + ptrdiff_t{y} * pitch2;
        // Chroma advances one sample per pair, so a tile of 16 pixels fills 8 samples in each
        // chroma row.
        for (int32_t k = 0; k < pairs; ++k) {
          move_sample<kLoad>(row[4 * k + kC1], first[k]);
          move_sample<kLoad>(row[4 * k + kC2], second[k]);
        }
      }
    });
  });
}

// Narrows the pair mover to the signature of the LumaMover table, so that luma-only calls share
// the pair arithmetic with the three-channel ones.
template <Layout L>
void luma_pairs(uint8_t* image, int32_t image_pitch, uint8_t* block, int32_t block_pitch,
                int32_t width, int32_t height, int32_t direction) {
  access_pairs<L, false>(image, image_pitch, block, block_pitch, nullptr, 0, nullptr, 0, width,
                         height, direction);
}

// Groups of 8 Y, 4 U and 4 V bytes, as describe() puts them; without kChroma only the Y bytes
// move. The rest of a row that holds no whole group is not touched.
template <bool kChroma>
void access_groups(uint8_t* image, int32_t image_pitch, uint8_t* block0, int32_t pitch0,
                   uint8_t* block1, int32_t pitch1, uint8_t* block2, int32_t pitch2, int32_t width,
                   int32_t height, int32_t direction) {
  // The group's shape is read from the layout description: the run shifts give the samples per
  // group, run_step the bytes from one group to the next, and the offsets where each run begins
  // inside its group.
  constexpr LayoutInfo kInfo = describe(Layout::kY8u4v4);
  constexpr int32_t kGroupPixels = 1 << kInfo.y.run_shift;
  constexpr int32_t kGroupBytes = kInfo.y.run_step;
  constexpr int32_t kChromaPerGroup = 1 << kInfo.u.run_shift;
  constexpr int32_t kLuma = kInfo.y.offset, kFirst = kInfo.u.offset, kSecond = kInfo.v.offset;
  // A step of 1 means that the samples of a run are neighbours, which is what lets the loops below
  // address them as offset + i.
  static_assert(kInfo.y.step == 1 && kInfo.u.step == 1 && kInfo.v.step == 1);
  // Rounds down to whole groups: with 8 pixels to a group, a width of 20 gives 2 groups, and the
  // last 4 columns stay as they were in the destination.
  const int32_t groups = width / kGroupPixels;
  with_direction(direction, [&](auto load) {
    constexpr bool kLoad = decltype(load)::value;
    each_row(image, image_pitch, height, [&](uint8_t* row, int32_t y) {
      uint8_t* luma = block0 + ptrdiff_t{y} * pitch0;
      for (int32_t g = 0; g < groups; ++g) {
        uint8_t* group = row + kGroupBytes * g;
        for (int i = 0; i < kGroupPixels; ++i) {
          move_sample<kLoad>(group[kLuma + i], luma[kGroupPixels * g + i]);
        }
        if constexpr (kChroma) {
          // The chroma rows advance by half the luma's step: group 2 starts at luma column 16 but
          // at chroma column 8.
          uint8_t* first = block1 + ptrdiff_t{y} * pitch1 + kChromaPerGroup * g;
          uint8_t* second = block2 + ptrdiff_t{y} * pitch2 + kChromaPerGroup * g;
          for (int i = 0; i < kChromaPerGroup; ++i) {
            move_sample<kLoad>(group[kFirst + i], first[i]);
            move_sample<kLoad>(group[kSecond + i], second[i]);
          }
        }
      }
    });
  });
}

// BT.601 luma in Q15 from 8-bit channels.
inline int32_t luma_of(const int32_t (&rgb)[3]) {
  // The weights add up to 32769, so a grey pixel of value v gives exactly v, and 255 gives 255:
  // the result always fits a byte for channels of 0 to 255. Pure red, (255, 0, 0), gives (2498490
  // + 16384) >> 15 = 76.
  return (9798 * rgb[0] + 19235 * rgb[1] + 3736 * rgb[2] + 0x4000) >> 15;
}

// Three colour bytes per pixel: red where the layout keeps it, green next, blue at the other end.
template <Layout L>
struct Colour888 {
  static constexpr int32_t kBytes = 3;
  // Green is in the middle in both orders, so red's place alone fixes blue's: red at byte 0 puts
  // blue at byte 2, and red at byte 2 puts blue at byte 0.
  static constexpr int kRed = red_place(L).byte, kGreen = 1, kBlue = 2 - kRed;
  static_assert(describe(L).pixel_bytes == kBytes && kRed >= 0);
  static void read(const uint8_t* pixel, int32_t (&rgb)[3]) {
    rgb[0] = pixel[kRed];
    rgb[1] = pixel[kGreen];
    rgb[2] = pixel[kBlue];
  }
  // Casts without clamping, so the values must already be 0 to 255; luma_colour clamps them before
  // it calls this.
  static void write(uint8_t* pixel, const int32_t (&rgb)[3]) {
    pixel[kRed] = static_cast<uint8_t>(rgb[0]);
    pixel[kGreen] = static_cast<uint8_t>(rgb[1]);
    pixel[kBlue] = static_cast<uint8_t>(rgb[2]);
  }
};

// A little-endian 5-6-5 word per pixel, red's five bits where the layout keeps them and blue's at
// the other end, the channels widened to 8 bits by shifting.
template <Layout L>
struct Colour565 {
  static constexpr int32_t kBytes = 2;
  // The two 5-bit fields start at bits 0 and 11, so the shifts add up to 11: red at 11 means blue
  // at 0, and the other way round.
  static constexpr int kRed = red_place(L).shift, kBlue = 11 - kRed;
  static_assert(describe(L).pixel_bytes == kBytes && kRed >= 0);
  static void read(const uint8_t* pixel, int32_t (&rgb)[3]) {
    const uint16_t word = load<uint16_t>(pixel);
    // Widening leaves the low bits zero, so a full field reads as 248 for red and blue and 252 for
    // green. A white pixel therefore has luma 250, not 255.
    rgb[0] = ((word >> kRed) & 0x1F) << 3;
    rgb[1] = ((word >> 5) & 0x3F) << 2;
    rgb[2] = ((word >> kBlue) & 0x1F) << 3;
  }
  static void write(uint8_t* pixel, const int32_t (&rgb)[3]) {
    // Packing drops the low 3 or 2 bits of each channel. A red of 16 raised by 3 becomes 19, and
    // 19 >> 3 is 2, which reads back as 16. The values must lie in 0 to 255, or a field would
    // spill into its neighbour.
    store<uint16_t>(pixel, static_cast<uint16_t>((rgb[0] >> 3) << kRed | (rgb[1] >> 2) << 5 |
                                                 (rgb[2] >> 3) << kBlue));
  }
};

// A load computes each pixel's luma; a store moves every channel by the block value's difference
// from it (clamped), and leaves a pixel whose luma already is the block value.
template <typename Pixel>
void luma_colour(uint8_t* image, int32_t image_pitch, uint8_t* block, int32_t block_pitch,
                 int32_t width, int32_t height, int32_t direction) {
  // A store reads the pixel too, because the change it applies is measured from the pixel's
  // present luma. Storing a block straight after loading it therefore finds no change and leaves
  // the image bytes as they were.
  each_row(image, image_pitch, height, [&](uint8_t* row, int32_t y) {
    uint8_t* luma = block + ptrdiff_t{y} * block_pitch;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* pixel = row + Pixel::kBytes * x;
      int32_t rgb[3];
      Pixel::read(pixel, rgb);
      const int32_t current = luma_of(rgb);
      if (direction != 0) {
        luma[x] = static_cast<uint8_t>(current);
      } else if (const int32_t change = luma[x] - current; change != 0) {
        // Adding one amount to the three channels keeps their differences until one clamps. Pixel
        // (100, 150, 200) has luma 141: a block value of 151 gives (110, 160, 210), while 201 adds
        // 60 and gives (160, 210, 255).
        for (int32_t& channel : rgb) channel = clamp_u8(channel + change);
        Pixel::write(pixel, rgb);
      }
    }
  });
}

// An area in the samples of one plane, at its place in the image. The width or height can come out
// zero or negative when the block has nothing to move, so callers test both before they form
// addresses or copy.
struct Tile {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// What a load moves: from the view's first in-image sample, as far as the image and block go.
Tile load_tile(const PL31CB& view) {
  // The right and bottom margins are not taken off, so a load fills them as far as the image
  // reaches. With x = 60, an image 64 wide and a view of width 24 and left 4, the tile is min(4,
  // 20) = 4 samples wide.
  return {view.x, view.y, std::min(view.image_width - view.x, view.width - view.left),
          std::min(view.image_height - view.y, view.height - view.top)};
}

Tile store_tile(const PL31CB& block) {
  // All four margins are taken off, so samples that a load put in the margins are not written
  // back. Nothing here limits the tile to the image: the valid area must already lie inside it.
  return {block.x, block.y, block.width - block.left - block.right,
          block.height - block.top - block.bottom};
}

// Adds elements to a byte pointer, which gives the right address only for blocks of 8-bit samples,
// where the pitch in elements equals the pitch in bytes.
uint8_t* valid_start(const PL31CB& block) {
  return block.data + block.left + ptrdiff_t{block.top} * block.pitch;
}

// The layout of a code that is its layout's own skin code; the codes of other colour spaces stored
// like YUV are none here.
Layout own_layout(uint32_t format) {
  // Several codes can share one layout. Turning the layout back into its code and comparing
  // accepts only the code that stands for the layout itself; another one gives kUnknown, which
  // matches no entry in the mover tables.
  const Layout layout = layout_of_skin(format);
  return skin_code(layout) == format ? layout : Layout::kUnknown;
}

// True for a code whose chroma samples share a second plane. Such an image counts as planar for
// luma, but its chroma has to be split pair by pair.
bool is_semi_planar(uint32_t format) { return describe(own_layout(format)).plane_count == 2; }

// The packed layouts' movers of every channel, and of the luma alone.
using ChannelMover = decltype(&PL31AccessChannel_YC1YC2);
using LumaMover = decltype(&PL31AccessLuminChannel_Y8C44);

// One row of a table that ties a layout to its mover; the template lets the two tables share the
// lookup although their function types differ.
template <typename Mover>
struct MoverOf {
  Layout layout;
  Mover move;
};

// The three-byte layout is absent because PL31IPB_AccessAllChannels sends pixels of 3 bytes to
// PL31AccessChannel_YC1C2 before it looks here.
constexpr MoverOf<ChannelMover> kChannelMovers[] = {{Layout::kYuyv, PL31AccessChannel_YC1YC2},
                                                    {Layout::kUyvy, PL31AccessChannel_C1YC2Y},
                                                    {Layout::kY8u4v4, PL31AccessChannel_Y8C44},
                                                    {Layout::kY1vy0u, PL31AccessChannel_Y1VY0U}};
// kYuv, kYuyv and kUyvy are absent because PL31IPB_AccessLuminance handles them as a channel copy
// first. A layout added here needs a mover that accepts both directions.
constexpr MoverOf<LumaMover> kLumaMovers[] = {{Layout::kY8u4v4, PL31AccessLuminChannel_Y8C44},
                                              {Layout::kYyuv, PL31AccessLuminChannel_Y2C11},
                                              {Layout::kY1vy0u, PL31AccessLuminChannel_Y1VY0U},
                                              {Layout::kRgb, PL31AccessLuminChannel_RGB888},
                                              {Layout::kBgr, PL31AccessLuminChannel_BGR888},
                                              {Layout::kRgb565, PL31AccessLuminChannel_RGB565}};

// Null for a layout that the table does not name.
template <typename Mover, size_t kCount>
Mover mover_for(const MoverOf<Mover> (&movers)[kCount], Layout layout) {
  // A null answer makes both callers return without touching the image or the blocks.
  for (const MoverOf<Mover>& mover : movers) {
    if (mover.layout == layout) return mover.move;
  }
  return nullptr;
}

// The sample codes of a three-channel move besides kBlockU8: an image of 16-bit words that hold
// 14-bit samples, and blocks of 16-bit samples.
constexpr uint32_t kImageWords14 = 0x2020;
// In hexadecimal this is 0x20, from which block_element_size gets (0x20 >> 4) & 0xF = 2 bytes per
// sample.
constexpr uint32_t kBlockU16 = 32;

// The strip update comes first, so the mirror fill works on the block as that update leaves it.
// With a null tail the first call returns at once and only the fill runs. The fill takes the view,
// whose margins were set for this load, and not the block's own record.
void finish_load(PL31CB& block, PL31LoopTail* tail, PL31CB& view) {
  PL31CB_UpdateLoopBorder(&block, tail);
  PL31CB_AutoMirrorFill(&view, 0, 0);
}

}  // namespace

extern "C" {

// The width counts image pixels: block0 receives that many samples per row, rounded down to even,
// and block1 and block2 half as many.
void PL31AccessChannel_YC1YC2(uint8_t* image, int32_t image_pitch, uint8_t* block0, int32_t pitch0,
                              uint8_t* block1, int32_t pitch1, uint8_t* block2, int32_t pitch2,
                              int32_t width, int32_t height, int32_t direction) {
  PL31AccessChannel_YC1YC2_Arm(image, image_pitch, block0, pitch0, block1, pitch1, block2, pitch2,
                               width, height, direction);
}
void PL31AccessChannel_YC1YC2_Arm(uint8_t* image, int32_t image_pitch, uint8_t* block0,
                                  int32_t pitch0, uint8_t* block1, int32_t pitch1, uint8_t* block2,
                                  int32_t pitch2, int32_t width, int32_t height,
                                  int32_t direction) {
  access_pairs<Layout::kYuyv, true>(image, image_pitch, block0, pitch0, block1, pitch1, block2,
                                    pitch2, width, height, direction);
}
void PL31AccessChannel_C1YC2Y(uint8_t* image, int32_t image_pitch, uint8_t* block0, int32_t pitch0,
                              uint8_t* block1, int32_t pitch1, uint8_t* block2, int32_t pitch2,
                              int32_t width, int32_t height, int32_t direction) {
  PL31AccessChannel_C1YC2Y_Arm(image, image_pitch, block0, pitch0, block1, pitch1, block2, pitch2,
                               width, height, direction);
}
void PL31AccessChannel_C1YC2Y_Arm(uint8_t* image, int32_t image_pitch, uint8_t* block0,
                                  int32_t pitch0, uint8_t* block1, int32_t pitch1, uint8_t* block2,
                                  int32_t pitch2, int32_t width, int32_t height,
                                  int32_t direction) {
  access_pairs<Layout::kUyvy, true>(image, image_pitch, block0, pitch0, block1, pitch1, block2,
                                    pitch2, width, height, direction);
}
void PL31AccessChannel_Y1VY0U(uint8_t* image, int32_t image_pitch, uint8_t* block0, int32_t pitch0,
                              uint8_t* block1, int32_t pitch1, uint8_t* block2, int32_t pitch2,
                              int32_t width, int32_t height, int32_t direction) {
  access_pairs<Layout::kY1vy0u, true>(image, image_pitch, block0, pitch0, block1, pitch1, block2,
                                      pitch2, width, height, direction);
}

void PL31AccessChannel_Y8C44(uint8_t* image, int32_t image_pitch, uint8_t* block0, int32_t pitch0,
                             uint8_t* block1, int32_t pitch1, uint8_t* block2, int32_t pitch2,
                             int32_t width, int32_t height, int32_t direction) {
  access_groups<true>(image, image_pitch, block0, pitch0, block1, pitch1, block2, pitch2, width,
                      height, direction);
}

// The image pitch counts image elements, so it is in bytes for byte images and in 16-bit words for
// word images. Block pitches count block samples in the same way. A pair of sample codes that is
// not handled here moves nothing and reports nothing.
void PL31AccessChannel_YC1C2(uint8_t* image, int32_t image_pitch, uint32_t image_element,
                             uint8_t* block0, int32_t pitch0, uint8_t* block1, int32_t pitch1,
                             uint8_t* block2, int32_t pitch2, uint32_t block_format, int32_t width,
                             int32_t height, int32_t direction) {
  uint8_t* const blocks[3] = {block0, block1, block2};
  const int32_t pitches[3] = {pitch0, pitch1, pitch2};
  if (image_element == kBlockU8 && block_format == kBlockU8) {
    // Channel c is reached by starting c bytes further on and taking channel 0 of 3, so sample x
    // is read from or written to byte 3x + c of the row.
    for (int c = 0; c < 3; ++c) {
      // Byte blocks: the element size is always accepted.
      (void)PL31AccessChannel(image + c, image_pitch, blocks[c], pitches[c], width, height, 3, 0,
                              kBlockU8, direction);
    }
    return;
  }
  if (image_element != kImageWords14 || (block_format != kBlockU16 && block_format != kBlockU8)) {
    return;
  }
  for (int32_t y = 0; y < height; ++y) {
    // The cast comes before the row offset, so image_pitch steps in words here: a pitch of 300
    // moves on 600 bytes.
    uint16_t* row = reinterpret_cast<uint16_t*>(image) + ptrdiff_t{y} * image_pitch;
    for (int c = 0; c < 3; ++c) {
      for (int32_t x = 0; x < width; ++x) {
        uint16_t& sample = row[3 * x + c];
        if (block_format == kBlockU16) {
          uint16_t& value = reinterpret_cast<uint16_t*>(blocks[c])[ptrdiff_t{y} * pitches[c] + x];
          if (direction != 0) {
            // Scales 14 bits up to 16: the largest sample, 16383, becomes 65532, which still fits
            // the word.
            value = static_cast<uint16_t>(sample * 4);
          } else {
            // The added 2 rounds to the nearest 14-bit value. A sample that was loaded and not
            // changed comes back exactly: 16383 is held as 65532, and 65534 >> 2 is 16383.
            sample = static_cast<uint16_t>((value + 2) >> 2);
          }
        } else {
          uint8_t& value = blocks[c][ptrdiff_t{y} * pitches[c] + x];
          if (direction != 0) {
            value = static_cast<uint8_t>((sample + 32) >> 6);
          } else {
            // Scales 8 bits up to 14. A stored byte survives a later load: 200 is written as
            // 12800, and (12800 + 32) >> 6 is 200 again.
            sample = static_cast<uint16_t>(value << 6);
          }
        }
      }
    }
  }
}

// The width is given in pairs, not pixels: even bytes of the row belong to block1 and odd bytes to
// block2, so a row spans 2 * pairs bytes.
void PL31AccessChannel_C1C2(uint8_t* chroma, int32_t chroma_pitch, uint8_t* block1, int32_t pitch1,
                            uint8_t* block2, int32_t pitch2, int32_t pairs, int32_t height,
                            int32_t direction) {
  PL31AccessChannel_C1C2_Arm(chroma, chroma_pitch, block1, pitch1, block2, pitch2, pairs, height,
                             direction);
}
void PL31AccessChannel_C1C2_Arm(uint8_t* chroma, int32_t chroma_pitch, uint8_t* block1,
                                int32_t pitch1, uint8_t* block2, int32_t pitch2, int32_t pairs,
                                int32_t height, int32_t direction) {
  with_direction(direction, [&](auto load) {
    constexpr bool kLoad = decltype(load)::value;
    each_row(chroma, chroma_pitch, height, [&](uint8_t* __restrict row, int32_t y) {
      uint8_t* __restrict first = block1 + ptrdiff_t{y} * pitch1;
      uint8_t* __restrict second = block2 + ptrdiff_t{y} * pitch2;
      for (int32_t k = 0; k < pairs; ++k) {
        move_sample<kLoad>(row[2 * k], first[k]);
        move_sample<kLoad>(row[2 * k + 1], second[k]);
      }
    });
  });
}

void PL31AccessLuminChannel_YUYV_Arm(uint8_t* image, int32_t image_pitch, uint8_t* block,
                                     int32_t block_pitch, int32_t width, int32_t height,
                                     int32_t direction) {
  // Treats the image as interleaved channels, one per byte of a pixel, and copies the one at the
  // luma offset. The width is passed on undivided, since this copy does not work in pairs.
  constexpr LayoutInfo kInfo = describe(Layout::kYuyv);
  // Byte blocks: the element size is always accepted.
  (void)PL31AccessChannel(image, image_pitch, block, block_pitch, width, height, kInfo.pixel_bytes,
                          kInfo.y.offset, kBlockU8, direction);
}
void PL31AccessLuminChannel_Y1VY0U(uint8_t* image, int32_t image_pitch, uint8_t* block,
                                   int32_t block_pitch, int32_t width, int32_t height,
                                   int32_t direction) {
  luma_pairs<Layout::kY1vy0u>(image, image_pitch, block, block_pitch, width, height, direction);
}
void PL31AccessLuminChannel_Y2C11(uint8_t* image, int32_t image_pitch, uint8_t* block,
                                  int32_t block_pitch, int32_t width, int32_t height,
                                  int32_t direction) {
  luma_pairs<Layout::kYyuv>(image, image_pitch, block, block_pitch, width, height, direction);
}
void PL31AccessLuminChannel_Y8C44(uint8_t* image, int32_t image_pitch, uint8_t* block,
                                  int32_t block_pitch, int32_t width, int32_t height,
                                  int32_t direction) {
  access_groups<false>(image, image_pitch, block, block_pitch, nullptr, 0, nullptr, 0, width,
                       height, direction);
}
// A store here is not a plain copy: luma_colour shifts the colour channels to reach the block's
// luma, so the image must still hold the pixels whose colour is to be kept.
void PL31AccessLuminChannel_RGB888(uint8_t* image, int32_t image_pitch, uint8_t* block,
                                   int32_t block_pitch, int32_t width, int32_t height,
                                   int32_t direction) {
  luma_colour<Colour888<Layout::kRgb>>(image, image_pitch, block, block_pitch, width, height,
                                       direction);
}
void PL31AccessLuminChannel_BGR888(uint8_t* image, int32_t image_pitch, uint8_t* block,
                                   int32_t block_pitch, int32_t width, int32_t height,
                                   int32_t direction) {
  luma_colour<Colour888<Layout::kBgr>>(image, image_pitch, block, block_pitch, width, height,
                                       direction);
}
void PL31AccessLuminChannel_RGB565(uint8_t* image, int32_t image_pitch, uint8_t* block,
                                   int32_t block_pitch, int32_t width, int32_t height,
                                   int32_t direction) {
  luma_colour<Colour565<Layout::kRgb565>>(image, image_pitch, block, block_pitch, width, height,
                                          direction);
}

// Makes a view of the block whose valid area begins at the first sample that a load can take from
// the image. A null view or block returns the view argument with nothing written.
PL31CB* PL31CB_GetValidBlock(PL31CB* view, const PL31CB* block, const PL31LoopTail* tail) {
  if (view == nullptr || block == nullptr) return view;
  if (tail != nullptr) {
    PL31CL loop;
    PL31CL_Init(&loop, block, tail);
    return PL31CL_GetLoopValid(view, &loop);
  }
  *view = *block;
  // Moves the valid area's start back over the margins, but not past the image's edge. With left =
  // 8, a block at x = 32 gets a view at x = 24, taking in the whole left margin; at x = 0 the view
  // stays at 0 and the margin remains outside.
  return PL31CB_OffSetValidRect(view, std::max(block->x - block->left, 0),
                                std::max(block->y - block->top, 0));
}

// With a tail the whole move goes through the loop walker. Without one, a store writes the valid
// area, and a load widens that area over the margins first, so that real image samples are used
// wherever they exist.
void PL31CB_UpdateBlockEx(PL31CB* block, const PL31LoopTail* tail, int32_t direction,
                          uint8_t* image, int32_t image_pitch, uint32_t image_format,
                          int32_t channels, int32_t channel_index) {
  if (block == nullptr || image == nullptr) return;
  if (tail != nullptr) {
    PL31CL loop;
    PL31CL_Init(&loop, block, tail);
    PL31CL_UpdateBlock(&loop, direction, image, image_pitch, image_format, channels, channel_index);
    return;
  }
  if (direction == 0) {
    PL31CB_UpdateValid(block, 0, image, image_pitch, image_format, channels, channel_index);
    return;
  }
  PL31CB view;
  PL31CB_GetValidBlock(&view, block, nullptr);
  // The image column just past the block's last one, from the rule that column i shows x + i -
  // left.
  const int32_t past_x = block->x - block->left + block->width;
  const int32_t past_y = block->y - block->top + block->height;
  // The right margin becomes only what hangs over the image's edge. In an image 64 wide, a block
  // 32 wide at x = 48 with left = 8 ends at column 72, so right is 8 and columns 40 to 63 are
  // loaded. Without this the view would keep the block's own margin, which says nothing about the
  // image's edge.
  view.right = std::max(0, past_x - block->image_width);
  view.bottom = std::max(0, past_y - block->image_height);
  // The result can be dropped: its one error is for a null block or image, and both were ruled out
  // on entry.
  PL31CB_UpdateValid(&view, direction, image, image_pitch, image_format, channels, channel_index);
  PL31CB_AutoMirrorFill(&view, 0, 0);
}

void PL31CB_UpdateLoopBorder(PL31CB* block, PL31LoopTail* tail) {
  if (block == nullptr || tail == nullptr) return;
  // The walker is a local joined from copies of the block and the tail. Fields that the update
  // changes in it are not copied back; what lasts is what it writes through the buffer and strip
  // pointers.
  PL31CL loop;
  PL31CL_Init(&loop, block, tail);
  PL31CL_UpdateBlockLoop(&loop);
}

// Moves three blocks to or from one image by one of three routes: separate planes go block by
// block, semi-planar images move luma alone and then split the chroma pairs, and packed images
// move the three channels in one pass.
void PL31IPB_AccessAllChannels(PL31CB* const* blocks, PL31LoopTail* const* tails,
                               const SkinImage* source, int32_t direction) {
  if (blocks == nullptr || source == nullptr) return;
  // Works on a copy of the image record, so the caller's record keeps its format and planes. The
  // format is read after the call below, since that call may change the copy.
  SkinImage image = *source;
  PL31ImgChunky2Plannar(&image);
  const uint32_t format = image.format;
  auto tail_of = [&](int i) { return tails != nullptr ? tails[i] : nullptr; };

  if (is_planar(format) && !is_semi_planar(format)) {
    for (int i = 0; i < channel_count(format) && i < 3; ++i) {
      // Separate planes do not depend on each other, so a null block just skips its plane. The
      // interleaved routes further down need the three blocks together and return if one is
      // missing.
      if (blocks[i] == nullptr) continue;
      PL31CB_UpdateBlockEx(blocks[i], tail_of(i), direction, image.plane[i], image.pitch[i], format,
                           1, 0);
    }
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (blocks[i] == nullptr) return;
  }
  PL31CB views[3];
  uint8_t* starts[3];
  Tile tile;
  Tile chroma_tile{};
  if (direction != 0) {
    // The views are filled for a load only, and finish_load is likewise reached only for a load.
    // Pitches are later taken from the blocks, because a view lies over the same buffer.
    for (int i = 0; i < 3; ++i) {
      PL31CB_GetValidBlock(&views[i], blocks[i], tail_of(i));
      starts[i] = valid_start(views[i]);
    }
    tile = load_tile(views[0]);
    // Chroma has its own tile because its blocks carry positions and image sizes in chroma
    // samples. The packed routes ignore it and derive the chroma extent from the luma tile.
    chroma_tile = load_tile(views[1]);
  } else {
    for (int i = 0; i < 3; ++i) starts[i] = valid_start(*blocks[i]);
    tile = store_tile(*blocks[0]);
    chroma_tile = store_tile(*blocks[1]);
  }
  if (is_semi_planar(format)) {
    PL31CB_UpdateBlockEx(blocks[0], tail_of(0), direction, image.plane[0], image.pitch[0], format,
                         1, 0);
    if (chroma_tile.width > 0 && chroma_tile.height > 0) {
      // A chroma column is a pair of bytes, so column 10 starts 20 bytes into the row.
      uint8_t* chroma =
          image.plane[1] + ptrdiff_t{chroma_tile.y} * image.pitch[1] + 2 * chroma_tile.x;
      PL31AccessChannel_C1C2(chroma, image.pitch[1], starts[1], blocks[1]->pitch, starts[2],
                             blocks[2]->pitch, chroma_tile.width, chroma_tile.height, direction);
    }
    if (direction != 0) {
      // Starts at 1 because PL31CB_UpdateBlockEx has already completed block 0, its margins
      // included.
      for (int i = 1; i < 3; ++i) finish_load(*blocks[i], tail_of(i), views[i]);
    }
    return;
  }
  if (tile.width <= 0 || tile.height <= 0) return;
  uint8_t* data = image.plane[0];
  const int32_t pitch = image.pitch[0];
  const Layout layout = own_layout(format);
  const int32_t pixel_bytes = describe(layout).pixel_bytes;
  // The offset is counted in pixels and not rounded to a pair or group, so for those layouts
  // tile.x must fall on the first pixel of one. In a 4:2:2 row x = 6 gives byte 12, the start of a
  // pair, while x = 5 would give byte 10, the middle of one.
  uint8_t* const start = data + ptrdiff_t{tile.y} * pitch + pixel_bytes * tile.x;
  if (pixel_bytes == 3) {
    // The mask clears the low four bits and those above bit 15, leaving the sample code that
    // PL31AccessChannel_YC1C2 compares; 0x2020 passes through unchanged.
    PL31AccessChannel_YC1C2(start, pitch, format & 0xFFF0, starts[0], blocks[0]->pitch, starts[1],
                            blocks[1]->pitch, starts[2], blocks[2]->pitch, kBlockU8, tile.width,
                            tile.height, direction);
  } else {
    const ChannelMover split = mover_for(kChannelMovers, layout);
    if (split == nullptr) return;
    split(start, pitch, starts[0], blocks[0]->pitch, starts[1], blocks[1]->pitch, starts[2],
          blocks[2]->pitch, tile.width, tile.height, direction);
  }
  // The packed movers fill just the in-image samples, so after a load the three blocks still need
  // their strips and mirrored margins.
  if (direction != 0) {
    for (int i = 0; i < 3; ++i) finish_load(*blocks[i], tail_of(i), views[i]);
  }
}

// Moves the luma of an image to or from one block. Planar images and layouts with luma at a fixed
// byte go through PL31CB_UpdateBlockEx; the others use a mover from kLumaMovers, with the tile
// worked out here. A layout in neither group is left alone.
void PL31IPB_AccessLuminance(PL31CB* block, PL31LoopTail* tail, const SkinImage* source,
                             int32_t direction) {
  if (block == nullptr || source == nullptr) return;
  SkinImage image = *source;
  PL31ImgChunky2Plannar(&image);
  const uint32_t format = image.format;
  uint8_t* data = image.plane[0];
  const int32_t pitch = image.pitch[0];
  // This covers semi-planar images as well, since their luma is also a plane of its own with one
  // channel.
  if (is_planar(format)) {
    PL31CB_UpdateBlockEx(block, tail, direction, data, pitch, format, 1, 0);
    return;
  }
  // The layouts whose luma lies at one offset in every pixel are read as one of its channels.
  const Layout layout = own_layout(format);
  // with_layout hands the matching layout to the lambda as a template argument, so that
  // describe(L) is a constant there; its result tells whether one of the three matched and the
  // move is done.
  if (with_layout<Layout::kYuv, Layout::kYuyv, Layout::kUyvy>(layout, [&]<Layout L>() {
        constexpr LayoutInfo kInfo = describe(L);
        PL31CB_UpdateBlockEx(block, tail, direction, data, pitch, format, kInfo.pixel_bytes,
                             kInfo.y.offset);
      })) {
    return;
  }
  const LumaMover move = mover_for(kLumaMovers, layout);
  if (move == nullptr) return;
  const int32_t bytes_per_pixel = describe(layout).pixel_bytes;
  if (direction == 0) {
    // A store uses the block's own valid area and needs no view, because margins are never written
    // to the image.
    const Tile tile = store_tile(*block);
    if (tile.width <= 0 || tile.height <= 0) return;
    move(data + ptrdiff_t{tile.y} * pitch + bytes_per_pixel * tile.x, pitch, valid_start(*block),
         block->pitch, tile.width, tile.height, 0);
    return;
  }
  // The view's origin lies back over the in-image margins, so both the image address and the block
  // address must come from it. Mixing the view's tile with the block's own start would shift the
  // samples by the margin.
  PL31CB view;
  PL31CB_GetValidBlock(&view, block, tail);
  const Tile tile = load_tile(view);
  if (tile.width <= 0 || tile.height <= 0) return;
  move(data + ptrdiff_t{tile.y} * pitch + bytes_per_pixel * tile.x, pitch, valid_start(view),
       view.pitch, tile.width, tile.height, 1);
  PL31CB_UpdateLoopBorder(block, tail);
  PL31CB_AutoMirrorFill(block, 0, 0);
}

}  // extern "C"
}  // namespace quarnel
