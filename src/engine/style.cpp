// The style loader: reads a style file into a parameter block and the context's image records.
#include "engine/style.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/numeric.h"
#include "engine/context.h"
#include "engine/sub_engines.h"

namespace quarnel {
namespace {

// A bounds-checked cursor over the style's bytes. Every read says whether it fitted.
class Reader {
 public:
  // The bytes are borrowed, not copied, so they must outlive the reader and the pointers taken
  // from here().
  Reader(const uint8_t* data, int64_t size) : data_(data), size_(size) {}

  int64_t position() const { return position_; }
  const uint8_t* here() const { return data_ + position_; }
  // Compares with what is left instead of adding to the position, so a huge length cannot
  // overflow. With size 10 and position 8, has(4) is false because 2 bytes remain. A negative
  // length never fits.
  bool has(int64_t bytes) const { return bytes >= 0 && bytes <= size_ - position_; }
  // A tail of 1 to 3 bytes is not the end: the load loop goes round once more and its tag read
  // fails.
  bool at_end() const { return position_ >= size_; }

  // On failure neither the value nor the position changes.
  [[nodiscard]] bool word(int32_t& value) {
    if (!has(4)) return false;
    value = load<int32_t>(here());
    position_ += 4;
    return true;
  }
  [[nodiscard]] bool word(uint32_t& value) {
    int32_t signed_value = 0;
    if (!word(signed_value)) return false;
    value = static_cast<uint32_t>(signed_value);
    return true;
  }
  // Looks without advancing. Too few bytes left counts as "no", so an optional section may simply
  // be absent at the end of the data.
  bool next_word_is(int32_t value) const { return has(4) && load<int32_t>(here()) == value; }
  // Moves all the way or not at all. Callers that have already checked the same length with has()
  // drop the answer.
  [[nodiscard]] bool skip(int64_t bytes) {
    if (!has(bytes)) return false;
    position_ += bytes;
    return true;
  }

 private:
  const uint8_t* data_;
  int64_t size_;
  int64_t position_ = 0;
};

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. It works in 64 bits so that a length
// near INT32_MAX does not wrap.
constexpr int64_t padded(int64_t bytes) { return (bytes + 3) & ~int64_t{3}; }

// Looks for the same buffers that _ReleaseImgRecord frees: planes, key points and blob. Keep the
// two in step, or makeup instances could outlive a buffer they use.
bool holds_buffers(const ImageRecord& record) {
  const uint8_t* const* planes = record.model.image.ppu8Plane;
  return std::any_of(planes, planes + 4, [](const uint8_t* plane) { return plane != nullptr; }) ||
         record.model.points || record.blob;
}

// A record being read. What it allocated is freed unless it is taken.
class ScratchRecord {
 public:
  explicit ScratchRecord(MemHandle memory) : memory_(memory) {}
  // A copy would hold the same pointers, and both destructors would free them.
  ScratchRecord(const ScratchRecord&) = delete;
  ScratchRecord& operator=(const ScratchRecord&) = delete;
  // The release refuses only a null record.
  ~ScratchRecord() { (void)_ReleaseImgRecord(memory_, &record_); }

  ImageRecord& get() { return record_; }
  MemHandle memory() const { return memory_; }
  // Key points alone do not count: such a record leaves the caller's image in place, and its
  // points are freed with the scratch.
  bool brings_image() const { return record_.model.image.format != 0 || record_.blob_length != 0; }
  // Leaves an empty record behind, so the destructor finds nothing to free and the receiver owns
  // the buffers.
  ImageRecord take() { return std::exchange(record_, ImageRecord{}); }

 private:
  MemHandle memory_;
  ImageRecord record_{};
};

// Copies `bytes` from the reader into a new block; null when out of memory.
uint8_t* copy_out(MemHandle memory, const uint8_t* from, int64_t bytes) {
  auto block = Buffer<uint8_t>::allocate(memory, bytes);
  if (!block) return nullptr;
  std::memcpy(block.data(), from, static_cast<size_t>(bytes));
  // Ownership passes to the caller, which must store the block where _ReleaseImgRecord will find
  // it.
  return block.release();
}

// A count word, then 8 bytes a point: 3 points take 4 + 24 bytes. The product is formed in 64
// bits, so a large count fails the check instead of wrapping.
[[nodiscard]] int32_t read_key_points(Reader& reader, ScratchRecord& scratch) {
  int32_t count = 0;
  if (!reader.word(count) || count < 0 || !reader.has(int64_t{count} * 8)) return kErrBadStyle;
  if (count == 0) return kOk;
  auto points = Buffer<Point>::allocate(scratch.memory(), count);
  if (!points) return kErrOutOfMemory;
  std::memcpy(points.data(), reader.here(), static_cast<size_t>(count) * sizeof(Point));
  (void)reader.skip(int64_t{count} * 8);
  scratch.get().model.points = points.release();
  scratch.get().model.count = count;
  return kOk;
}

// One plane of a raw image: a pitch word, then pitch x height bytes, of which the reader steps
// over only the largest multiple of 4.
[[nodiscard]] int32_t read_raw_plane(Reader& reader, ScratchRecord& scratch, int plane,
                                     int32_t row_bytes) {
  Offscreen& image = scratch.get().model.image;
  int32_t pitch = 0;
  if (!reader.word(pitch)) return kErrBadStyle;
  // Pitch 5 and height 3 give 15 bytes: 15 are checked and copied, and the reader then moves on by
  // 12. The 64-bit product cannot overflow, and a zero or negative height is caught by the test
  // for bytes <= 0.
  const int64_t bytes = int64_t{pitch} * image.height;
  if (bytes <= 0 || pitch < row_bytes || !reader.has(bytes)) return kErrBadStyle;
  // Stored in the record at once, so that if a later plane fails, the scratch's destructor frees
  // this one.
  image.ppu8Plane[plane] = copy_out(scratch.memory(), reader.here(), bytes);
  if (!image.ppu8Plane[plane]) return kErrOutOfMemory;
  image.pi32Pitch[plane] = pitch;
  (void)reader.skip(bytes & ~int64_t{3});
  return kOk;
}

[[nodiscard]] int32_t read_raw_image(Reader& reader, ScratchRecord& scratch) {
  Offscreen& image = scratch.get().model.image;
  if (!reader.word(image.format)) return kErrBadStyle;
  // A zero format means no image; no width or height follows it.
  if (image.format == 0) return kOk;
  if (!reader.word(image.width) || !reader.word(image.height)) return kErrBadStyle;
  int planes = 0;
  int64_t row_bytes = image.width;
  if (image.format >= kStyleGray1 && image.format <= kStyleGray4) {
    // The format gives the number of planes, counting up from kStyleGray1: kStyleGray1 + 2 has
    // three. A format outside the gray range and not kStyleBgr reads no planes, but still counts
    // as an image for brings_image().
    planes = static_cast<int>(image.format - kStyleGray1) + 1;
  } else if (image.format == kStyleBgr) {
    planes = 1;
    row_bytes *= 3;
  }
  // Must come before the cast to 32 bits below. A BGR width of 800,000,000 gives a row of
  // 2,400,000,000 bytes, which is more than an int32_t holds.
  if (planes > 0 && (image.width <= 0 || row_bytes > INT32_MAX)) return kErrBadStyle;
  for (int plane = 0; plane < planes; ++plane) {
    const int32_t result = read_raw_plane(reader, scratch, plane, static_cast<int32_t>(row_bytes));
    if (result != kOk) return result;
  }
  return kOk;
}

// Decoded images fill the record's planes in order, all of the first one's size; a 24-bit image
// stands alone. Anything else would leave planes that the format promises missing or too short, so
// such an image is dropped like a failed one: logged, and the next image follows.
void decode_entry(const uint8_t* entry, int32_t size, ImageDecoder decode, ScratchRecord& scratch) {
  // Descrambling writes in place and the reader's bytes are const, so the work is done on a copy.
  auto buffer = Buffer<uint8_t>::allocate(scratch.memory(), size);
  if (!buffer) {
    qnvJPrintf("Error: %s=%d!!!\n", "_CreateImgFromFile", kErrOutOfMemory);
    return;
  }
  std::memcpy(buffer.data(), entry, static_cast<size_t>(size));
  // The result can be shorter than the entry, so the decoder gets this length and not `size`.
  const int32_t length = descramble_style_image(buffer.span());

  Offscreen& image = scratch.get().model.image;
  // Planes are filled from index 0 without gaps, so the count of filled planes is also the next
  // free index.
  const auto planes = static_cast<int>(
      std::count_if(image.ppu8Plane, image.ppu8Plane + 4, [](uint8_t* p) { return p != nullptr; }));
  uint8_t* plane = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
  int32_t result = decode(scratch.memory(), buffer.data(), length, &plane, &width, &height, &bits);
  if (result == kOk) {
    // The width limit keeps 3 * width plus the rounding within 32 bits: the largest width,
    // 715,827,881, gives 2,147,483,643, and adding 3 still fits.
    const bool sized = width > 0 && height > 0 && width <= (INT32_MAX - 3) / 3;
    // The first image may be gray or 24-bit and sets the size; later ones must be gray and match
    // it. After a 24-bit image nothing more is accepted.
    const bool first = planes == 0 && (bits == 8 || bits == 24);
    const bool next = planes > 0 && bits == 8 && image.format != kStyleBgr &&
                      width == image.width && height == image.height;
    if (!sized || !(first || next)) {
      // The plane is not in the record yet, so the scratch's destructor would not free it.
      if (plane) MMemFree(scratch.memory(), plane);
      result = kErrSizeMismatch;
    }
  }
  if (result != kOk) {
    qnvJPrintf("Error: %s=%d!!!\n", "_CreateImgFromFile", result);
    return;
  }
  // From here on the scratch record owns the plane.
  image.ppu8Plane[planes] = plane;
  image.width = width;
  image.height = height;
  if (bits == 8) {
    // `planes` is still the count before this image, so the third one gets kStyleGray1 + 2, the
    // same numbering that read_raw_image turns back into three planes.
    image.format = kStyleGray1 + static_cast<uint32_t>(planes);
    // The decoder reports no pitch, so rows are taken as padded to 4 bytes: a width of 10 gives 12
    // here, and 32 for 24-bit rows.
    image.pi32Pitch[planes] = round_up(width, 4);
  } else {
    image.format = kStyleBgr;
    image.pi32Pitch[0] = round_up(3 * width, 4);
  }
}

[[nodiscard]] int32_t read_encoded_images(Reader& reader, ImageDecoder decode,
                                          ScratchRecord& scratch) {
  // Without a decoder the section fails outright, even if it holds no images, whereas a single
  // image that fails to decode is just left out.
  if (!decode) {
    qnvJPrintf("Error!!! No decode function set!\n");
    return kErrNullEngine;
  }
  int32_t count = 0;
  if (!reader.word(count) || count < 0) return kErrBadStyle;
  for (int32_t index = 0; index < count; ++index) {
    int32_t size = 0;
    // The padding must be present too: a 5-byte image needs 8 bytes left, even at the end of the
    // data.
    if (!reader.word(size) || size < 0 || !reader.has(padded(size))) return kErrBadStyle;
    // A record has four planes; later images are stepped over.
    if (index < kStyleMaxEncodedImages) decode_entry(reader.here(), size, decode, scratch);
    (void)reader.skip(padded(size));
  }
  return kOk;
}

// The blob is copied without its padding: length 5 copies 5 bytes and steps over 8. Length 0
// leaves the record without a blob, so it brings no image.
[[nodiscard]] int32_t read_blob(Reader& reader, ScratchRecord& scratch) {
  int32_t length = 0;
  if (!reader.word(length) || length < 0 || !reader.has(padded(length))) return kErrBadStyle;
  if (length > 0) {
    scratch.get().blob = copy_out(scratch.memory(), reader.here(), length);
    if (!scratch.get().blob) return kErrOutOfMemory;
    // Set after the copy has succeeded, so a length other than zero goes with a real buffer.
    scratch.get().blob_length = length;
  }
  (void)reader.skip(padded(length));
  return kOk;
}

// Key points come first, then a word for the kind of image, then its body. An unknown kind is
// taken to have no body, and reading goes on right after the word.
[[nodiscard]] int32_t read_image_section(Reader& reader, ImageDecoder decode,
                                         ScratchRecord& scratch) {
  if (const int32_t result = read_key_points(reader, scratch); result != kOk) return result;
  int32_t kind = 0;
  if (!reader.word(kind)) return kErrBadStyle;
  switch (kind) {
    case kStyleRawImage:
      return read_raw_image(reader, scratch);
    case kStyleEncodedImages:
      return read_encoded_images(reader, decode, scratch);
    case kStyleBlob:
      return read_blob(reader, scratch);
    default:
      return kOk;
  }
}

// Everything one feature record holds, read before any of it is stored.
struct FeatureRecord {
  explicit FeatureRecord(MemHandle memory) : scratch(memory) {}

  int32_t status_mode = 0;
  ConfigValues values{};
  ScratchRecord scratch;
  // Points into the reader's bytes: neither owned nor terminated, so it must be used with
  // name_length while the style data is still there.
  const uint8_t* name = nullptr;
  int32_t name_length = -1;  // -1: no name section.
};

// Which parts a record reads for its caller.
struct RecordShape {
  // When false, the two words in the section's place are stepped over unread.
  bool image;
  bool colours;
  // May be null; it matters just for a section of encoded images, which then fails.
  ImageDecoder decode;
};

// Reads in a fixed order: status, level, image section, colours, optional name. Skipped parts
// still take up room, so the shortest record is 4 + 4 + 8 + 4 = 20 bytes. The caller must pass the
// shape the record was written with, or later words are misread.
[[nodiscard]] int32_t read_feature(Reader& reader, const RecordShape& shape, FeatureRecord& out) {
  if (!reader.word(out.status_mode) || !reader.word(out.values.levels[0])) return kErrBadStyle;
  out.values.level_flag = 1;
  if (shape.image) {
    const int32_t result = read_image_section(reader, shape.decode, out.scratch);
    if (result != kOk) return result;
  } else if (!reader.skip(8)) {
    return kErrBadStyle;
  }
  if (shape.colours) {
    int32_t count = 0;
    if (!reader.word(count) || count < 0 || count > kStyleMaxColours ||
        !reader.has(int64_t{count} * 4)) {
      return kErrBadStyle;
    }
    // The test above covered the whole list, so these reads cannot fail.
    for (int32_t i = 0; i < count; ++i) (void)reader.word(out.values.colours[i]);
    out.values.colour_count = count;
  } else if (!reader.skip(4)) {
    return kErrBadStyle;
  }
  // Without the marker nothing is consumed, and the word is left for the caller to read as the
  // next tag.
  if (reader.next_word_is(kStyleNameMarker)) {
    int32_t length = 0;
    if (!reader.skip(4) || !reader.word(length) || length < 0 || !reader.has(padded(length))) {
      return kErrBadStyle;
    }
    out.name = reader.here();
    out.name_length = length;
    (void)reader.skip(padded(length));
  }
  return kOk;
}

// A record name is cut to 31 characters and always terminated; an empty one changes nothing.
void store_name(ImageRecord& record, const FeatureRecord& feature) {
  // Also stops the -1 of a missing name from becoming a huge size_t below.
  if (feature.name_length <= 0) return;
  const auto length = std::min<size_t>(feature.name_length, sizeof record.name - 1);
  std::memcpy(record.name, feature.name, length);
  record.name[length] = '\0';
}

// A style has one status per feature, not per face, so the same value goes to all kMaxFaces
// entries. A mode that is neither enable nor disable becomes undefined.
void fill_status(int8_t* statuses, int32_t mode) {
  const int8_t status = mode == kStyleEnable    ? kStatusEnable
                        : mode == kStyleDisable ? kStatusDisable
                                                : kStatusUndefined;
  std::fill_n(statuses, kMaxFaces, status);
}

// Makeup instances refer to the planes of the records they were given: they go before a record's
// planes do, and the next per-face reset makes them again.
void drop_makeup_instances(EngineContext& context) {
  // Taken by reference so that the exchange clears the context's own slot; a stale pointer there
  // would be released again next time.
  for (MakeupEngine*& makeup : context.makeup) {
    if (makeup) QFM_UnInitialEngine(std::exchange(makeup, nullptr));
  }
}

// Where each tag's payload goes.
struct TagLayout {
  int record;  // An image record slot, or -1.
  bool colours;
  bool decode;
};

constexpr TagLayout kNoImage = {-1, false, false};
// Indexed by tag, so the rows must stay in tag order. A row missing at the end would be filled
// with zeros and so name image slot 0 instead of no image.
constexpr TagLayout kTagLayouts[kStyleTagTemplateName] = {
    kNoImage,                          // 0: not a feature.
    kNoImage,                          // 1 deblemish
    kNoImage,                          // 2 de-pouch
    kNoImage,                          // 3 eye brightening
    kNoImage,                          // 4 teeth whitening
    kNoImage,                          // 5 shine removal
    kNoImage,                          // 6 skin brightening
    {-1, true, false},                 // 7 foundation
    {kRecordImageA, false, false},     // 8
    kNoImage,                          // 9 skin softening
    {kRecordImageB, true, true},       // 10
    kNoImage,                          // 11 image feature B's sub-level
    {kRecordEyeColour, true, true},    // 12
    {kRecordImageC, false, true},      // 13
    {kRecordCatchLight, false, true},  // 14
    {kRecordUpperEyeLiner, true, true},
    {kRecordLowerEyeLiner, false, true},
    {kRecordUpperEyeLash, true, true},
    {kRecordLowerEyeLash, false, true},
    {kRecordEyeShadow, true, true},
    {kRecordBlush, true, true},
    {-1, true, false},  // 21 lipstick: without its colour list it was always black.
    kNoImage,           // 22 lip gloss
    {kRecordLipTattoos, false, false},
    kNoImage,  // 24..28 reshaping
    kNoImage,
    kNoImage,
    kNoImage,
    kNoImage,
};

// Writes a parsed record of `tag` into the working block. `record` is the tag's image record as it
// stands after the load, or null.
void store_feature(int32_t tag, const FeatureRecord& feature, ImageRecord* record,
                   ParamBlock& block) {
  const int32_t level = feature.values.levels[0];
  // A list of none, or of two or more, leaves the feature's single colour as it was.
  const bool one_colour = feature.values.colour_count == 1;
  const uint32_t colour = feature.values.colours[0];
  // A record that holds just a blob, or nothing, gives no reference, and the block keeps the one
  // it had.
  ImageRecord* reference = record && record->model.image.format != 0 ? record : nullptr;
  auto set_colour = [&](uint32_t& to) {
    if (one_colour) to = colour;
  };
  auto set_reference = [&](ImageRecord*& to) {
    if (reference) to = reference;
  };
  auto set_level = [&](auto& feature_block) {
    fill_status(feature_block.status, feature.status_mode);
    feature_block.level = level;
  };
  // For values that live inside another feature's block and have no status there: level 40 is
  // stored as 40 when enabled and as 0 in any other mode.
  const int32_t gated_level = feature.status_mode == kStyleEnable ? level : 0;
  switch (tag) {
    case kStyleTagDeblemish:
      fill_status(block.deblemish.status, feature.status_mode);
      break;
    case kStyleTagDepouch:
      fill_status(block.depouch.status, feature.status_mode);
      break;
    case kStyleTagEyeBright:
      set_level(block.eye_bright);
      break;
    case kStyleTagTeethWhite:
      set_level(block.teeth_white);
      break;
    case kStyleTagRemoveShine:
      set_level(block.remove_shine);
      block.remove_shine.area = -1;  // The merge then keeps the engine's default area.
      break;
    case kStyleTagSkinBright:
      set_level(block.skin_bright);
      break;
    case kStyleTagFoundation:
      set_level(block.foundation);
      set_colour(block.foundation.colour);
      break;
    case kStyleTagImageA:
      set_level(block.image_a);
      break;
    case kStyleTagSkinSoften:
      set_level(block.skin_soften);
      break;
    case kStyleTagImageB:
      set_level(block.image_b);
      set_colour(block.image_b.colour);
      set_reference(block.image_b.reference);
      break;
    case kStyleTagImageBSubLevel:
      block.image_b.sub_level = gated_level;
      break;
    case kStyleTagEyeColour:
      set_level(block.eye_colour);
      set_colour(block.eye_colour.colour);
      set_reference(block.eye_colour.reference);
      break;
    case kStyleTagImageC:
      set_level(block.image_c);
      set_reference(block.image_c.reference);
      break;
    case kStyleTagCatchLight:
      set_level(block.catch_light);
      set_reference(block.catch_light.reference);
      break;
    case kStyleTagEyeLiner:
    case kStyleTagEyeLash: {
      LineFeature& line = tag == kStyleTagEyeLiner ? block.eye_liner : block.eye_lash;
      set_level(line);
      set_colour(line.colour);
      set_reference(line.upper_model);
      break;
    }
    case kStyleTagEyeLowerLiner:
    case kStyleTagEyeLowerLash: {
      LowerLineFeature& line =
          tag == kStyleTagEyeLowerLiner ? block.eye_lower_liner : block.eye_lower_lash;
      // The lower lines store just a status and a model; the level and colours of the record are
      // not used.
      fill_status(line.status, feature.status_mode);
      set_reference(line.lower_model);
      break;
    }
    case kStyleTagEyeShadow:
    case kStyleTagBlush: {
      auto store = [&](auto& target) {
        fill_status(target.status, feature.status_mode);
        // Clears all four levels before the first is set, so that level_count = 1 describes the
        // whole array.
        std::fill_n(target.levels, 4, 0);
        target.levels[0] = level;
        target.level_count = 1;
        // Copies four whatever the count is; entries the record did not fill are zero from
        // FeatureRecord.
        std::copy_n(feature.values.colours, 4, target.colours);
        target.colour_count = feature.values.colour_count;
        set_reference(target.model);
      };
      if (tag == kStyleTagEyeShadow) {
        store(block.eye_shadow);
      } else {
        store(block.blush);
      }
      break;
    }
    case kStyleTagLipstick:
      set_level(block.lipstick);
      set_colour(block.lipstick.colour);
      break;
    case kStyleTagLipGloss:
      // Shares the lipstick's block. set_level does not touch this field, so the two tags may come
      // in either order.
      block.lipstick.gloss_level = gated_level;
      break;
    case kStyleTagLipTattoos:
      set_level(block.lip_tattoos);
      set_reference(block.lip_tattoos.model);
      break;
    case kStyleTagNoseHighlight:
      set_level(block.nose_highlight);
      break;
    case kStyleTagEyeEnlargement:
      set_level(block.eye_enlargement);
      break;
    case kStyleTagSmileDefine:
      set_level(block.smile_define);
      break;
    case kStyleTagCheekLift:
      set_level(block.cheek_lift);
      break;
    case kStyleTagSlenderFace:
      set_level(block.slender_face);
      break;
    default:
      break;
  }
}

// The template name: a length byte in a word and that many bytes, without padding.
bool read_template_name(Reader& reader, EngineContext& context) {
  uint32_t length_word = 0;
  if (!reader.word(length_word)) return false;
  // The low byte alone counts: a word of 0x10A means 10 characters.
  const int32_t length = static_cast<int32_t>(length_word & 0xFF);
  if (!reader.has(length)) return false;
  // A name too long for the context is cut, but the reader still steps over its full length, or
  // the next tag would be read from inside the name.
  const auto kept = std::min<size_t>(length, kTemplateNameBytes - 1);
  std::memcpy(context.template_name, reader.here(), kept);
  context.template_name[kept] = '\0';
  (void)reader.skip(length);
  qnvJPrintf("Style(Template) - %s\n", context.template_name);
  return true;
}

// The record is parsed into a scratch first, so a bad one returns before the context's image or
// the block has changed.
[[nodiscard]] int32_t load_feature(Reader& reader, int32_t tag, EngineContext& context,
                                   ParamBlock& block) {
  const TagLayout& layout = kTagLayouts[tag];
  // References stored in the parameter block point at this slot, so they are good only as long as
  // the context is.
  ImageRecord* record = layout.record >= 0 ? &context.images[layout.record] : nullptr;
  FeatureRecord feature(context.memory);
  const RecordShape shape = {record != nullptr, layout.colours,
                             layout.decode ? context.init.decode : nullptr};
  if (const int32_t result = read_feature(reader, shape, feature); result != kOk) return result;
  if (record) {
    // Without a new image the slot keeps its earlier one, which store_feature can then still refer
    // to.
    if (feature.scratch.brings_image()) {
      if (holds_buffers(*record)) drop_makeup_instances(context);
      (void)_ReleaseImgRecord(context.memory, record);  // Not null here.
      *record = feature.scratch.take();
    }
    // Must follow the replacement above, which overwrites the whole record including its name.
    store_name(*record, feature);
  }
  // Comes last because it tests the format of the record as it now stands.
  store_feature(tag, feature, record, block);
  return kOk;
}

}  // namespace

int32_t descramble_style_image(std::span<uint8_t> bytes) {
  const auto size = static_cast<int32_t>(bytes.size());
  // Bytes without the marker are left alone and keep their full length.
  if (size < 3 || std::memcmp(bytes.data(), kScrambleMarker, 3) != 0) return size;
  const int32_t length = size - 3;
  // Moves the data down over the marker. It must run upwards: byte i + 3 is read before the loop
  // gets to overwrite it.
  for (int32_t i = 0; i < length; ++i) bytes[i] = bytes[i + 3] ^ kScrambleKey;
  // A length of 5 allows at most 2 pairs, leaving the last byte where it is.
  const int32_t pairs = std::min(kScramblePairs, length / 2);
  for (int32_t pair = 0; pair < pairs; ++pair) std::swap(bytes[2 * pair], bytes[2 * pair + 1]);
  return length;
}

int32_t QNV_LoadParamFromConfig(EngineHandle engine, ParamBlock* param, const uint8_t* data,
                                int32_t size) {
  qnvJPrintf("\n=============QNV_LoadParamFromConfig============\n");
  EngineContext* context = context_of(engine);
  if (!context) return kErrNullEngine;
  // An empty style succeeds and leaves the caller's block untouched, unlike a bad one, which
  // leaves it cleared.
  if (size <= 0) return kOk;
  if (!param || !data) return kErrBadStyle;
  // Parsing goes into `work`, and the result is copied back at the end. After a failure the caller
  // therefore has a cleared block, while images and the template name already loaded stay in the
  // context.
  std::memset(param, 0, sizeof *param);
  ParamBlock work{};
  _CopyParam(param, &work);

  Reader reader(data, size);
  while (!reader.at_end()) {
    int32_t tag = 0;
    if (!reader.word(tag)) return kErrBadStyle;
    if (tag == kStyleTagTemplateName) {
      // A tag outside the known range matches neither branch: just its own word is consumed, and
      // the next word is tried as a tag.
      if (!read_template_name(reader, *context)) return kErrBadStyle;
    } else if (tag >= 1 && tag < kStyleTagTemplateName) {
      // The cause is not passed on: running out of memory is also reported as a bad style.
      if (load_feature(reader, tag, *context, work) != kOk) return kErrBadStyle;
    }
  }
  _CopyParamBack(&work, param);
  return kOk;
}

// Parses one payload, without its tag, and returns how many bytes it took. A null `record` or
// `colours` also changes how the payload is read, because that part is then stepped over at its
// fixed size. Nothing is written to the outputs on failure.
int32_t _ParseConfigRecord(MemHandle memory, int8_t* status, ConfigValues* values,
                           ImageRecord* record, uint32_t* colours, const uint8_t* payload,
                           int32_t size, ImageDecoder decode) {
  if (!payload || size < 0) return kErrBadStyle;
  Reader reader(payload, size);
  FeatureRecord feature(memory);
  const int32_t result =
      read_feature(reader, {record != nullptr, colours != nullptr, decode}, feature);
  if (result != kOk) return result;
  // The array must have room for kMaxFaces entries.
  if (status) fill_status(status, feature.status_mode);
  if (values) {
    values->levels[0] = feature.values.levels[0];
    values->level_flag = feature.values.level_flag;
    if (colours) values->colour_count = feature.values.colour_count;
  }
  // The caller's array must hold as many colours as the record may list, up to kStyleMaxColours.
  if (colours) std::copy_n(feature.values.colours, feature.values.colour_count, colours);
  if (record) {
    if (feature.scratch.brings_image()) {
      (void)_ReleaseImgRecord(memory, record);  // Not null here.
      *record = feature.scratch.take();
    }
    store_name(*record, feature);
  }
  return static_cast<int32_t>(reader.position());
}

// Frees the buffers and clears their pointers, so a second call frees nothing. Format, sizes,
// counts and name stay, so a record that lives on must be overwritten before its format is trusted
// again.
int32_t _ReleaseImgRecord(MemHandle memory, ImageRecord* record) {
  if (!record) return kErrInvalidParam;
  for (uint8_t*& plane : record->model.image.ppu8Plane) {
    if (plane) MMemFree(memory, std::exchange(plane, nullptr));
  }
  if (record->blob) MMemFree(memory, std::exchange(record->blob, nullptr));
  if (record->model.points) MMemFree(memory, std::exchange(record->model.points, nullptr));
  return kOk;
}

// The text belongs to the record: it changes when a later load replaces or renames that record.
const char* QNV_GetModelName(EngineHandle, const ImageRecord* record) {
  return record ? record->name : nullptr;
}

}  // namespace quarnel
