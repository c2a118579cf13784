// Builds style files record by record, for the engine's tests and its fuzzer's seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "common/guarded_buffer.h"

namespace quarnel {

class StyleWriter {
 public:
  StyleWriter& word(int64_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
      bytes_.push_back(static_cast<uint8_t>(bits >> shift));
    return *this;
  }
  StyleWriter& words(std::initializer_list<int64_t> values) {
    for (int64_t value : values) word(value);
    return *this;
  }
  // Raw bytes, then zeros up to a multiple of 4 of their length when asked.
  StyleWriter& bytes(std::string_view text, bool pad = true) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    if (pad) bytes_.insert(bytes_.end(), (4 - text.size() % 4) % 4, 0);
    return *this;
  }
  StyleWriter& bytes(const std::vector<uint8_t>& data, bool pad = true) {
    return bytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), pad);
  }

  // A record of a feature without an image or colour list.
  StyleWriter& plain(int32_t tag, int32_t mode, int32_t level) {
    return words({tag, mode, level, 0, 0, 0});
  }
  // A record of a feature with a colour list and no image record.
  StyleWriter& coloured(int32_t tag, int32_t mode, int32_t level,
                        std::initializer_list<int64_t> colours) {
    words({tag, mode, level, 0, 0, static_cast<int64_t>(colours.size())});
    return words(colours);
  }
  // The start of a record with an image record: tag, mode, level and its key points.
  StyleWriter& image_record(int32_t tag, int32_t mode, int32_t level,
                            std::initializer_list<int64_t> point_words = {}) {
    words({tag, mode, level, static_cast<int64_t>(point_words.size() / 2)});
    return words(point_words);
  }
  // A raw gray image of `planes` planes whose bytes are `fill`.
  StyleWriter& gray(int32_t planes, int32_t width, int32_t height, int32_t pitch, uint8_t fill) {
    words({1, 0x10 + planes, width, height});
    for (int plane = 0; plane < planes; ++plane) {
      word(pitch);
      bytes_.insert(bytes_.end(), static_cast<size_t>(pitch) * height, fill);
    }
    return *this;
  }
  StyleWriter& name(std::string_view text) {
    words({4, static_cast<int64_t>(text.size())});
    return bytes(text);
  }
  StyleWriter& template_name(std::string_view text) {
    words({29, static_cast<int64_t>(text.size())});
    return bytes(text, false);
  }

  const std::vector<uint8_t>& data() const { return bytes_; }
  int32_t size() const { return static_cast<int32_t>(bytes_.size()); }

  // The bytes at the end of a guarded buffer, so that reading past them faults.
  GuardedBuffer guarded() const {
    GuardedBuffer buffer(bytes_.size());
    if (!bytes_.empty()) std::memcpy(buffer.data(), bytes_.data(), bytes_.size());
    return buffer;
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace quarnel
