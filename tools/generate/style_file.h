// Writers of the two template formats: the makeup template blob and the style file.
//
// Both are runs of little-endian 32-bit words and pixel bytes. A blob record is type, key points,
// values, size, format and planes (each a pitch word and its rows). A style record is a tag and a
// feature payload: mode, level, an image section, a colour section and an optional name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quarnel/types.h"

namespace quarnel {

struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  GrayImage(int columns, int rows)
      : width(columns), height(rows), pixels(static_cast<size_t>(columns) * rows, 0) {}
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Three bytes per pixel, B, G, R.
struct ColourImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  ColourImage(int columns, int rows, uint8_t b, uint8_t g, uint8_t r)
      : width(columns), height(rows) {
    for (int i = 0; i < columns * rows; ++i) pixels.insert(pixels.end(), {b, g, r});
  }
  void set(int x, int y, uint8_t b, uint8_t g, uint8_t r) {
    uint8_t* pixel = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    pixel[0] = b;
    pixel[1] = g;
    pixel[2] = r;
  }
};

class Words {
 public:
  void word(int64_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
      bytes_.push_back(static_cast<uint8_t>(bits >> shift));
  }
  void points(const std::vector<Point>& points) {
    for (const Point& point : points) {
      word(point.x);
      word(point.y);
    }
  }
  // Rows of `row_bytes`, each padded with zeros to `pitch`.
  void rows(const uint8_t* data, int row_bytes, int rows, int pitch) {
    for (int y = 0; y < rows; ++y) {
      bytes_.insert(bytes_.end(), data + static_cast<size_t>(y) * row_bytes,
                    data + static_cast<size_t>(y + 1) * row_bytes);
      bytes_.insert(bytes_.end(), static_cast<size_t>(pitch - row_bytes), 0);
    }
  }
  void append(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  void text(std::string_view text, bool pad) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    if (pad) bytes_.insert(bytes_.end(), (4 - text.size() % 4) % 4, 0);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

inline int pitch_of(int row_bytes) { return (row_bytes + 3) & ~3; }

// The built-in blob's records: one gray plane whose pitch is its width, and no values.
class BlobFile {
 public:
  void record(int32_t type, const std::vector<Point>& points, const GrayImage& image) {
    if (image.width % 4 != 0) throw std::runtime_error("blob templates need a width of 4n");
    words_.word(type);
    words_.word(static_cast<int64_t>(points.size()));
    words_.points(points);
    words_.word(0);
    words_.word(image.width);
    words_.word(image.height);
    words_.word(0x11);
    words_.word(image.width);
    words_.rows(image.pixels.data(), image.width, image.height, image.width);
  }
  const std::vector<uint8_t>& bytes() const { return words_.bytes(); }

 private:
  Words words_;
};

// The image section of a style record: its kind word and what follows it.
using ImageSection = std::vector<uint8_t>;

inline ImageSection no_image() {
  Words words;
  words.word(0);
  return words.bytes();
}

// A raw image of one gray plane per colour layer.
inline ImageSection gray_image(const std::vector<GrayImage>& planes) {
  Words words;
  words.word(1);
  words.word(0x10 + static_cast<int64_t>(planes.size()));
  words.word(planes.at(0).width);
  words.word(planes.at(0).height);
  for (const GrayImage& plane : planes) {
    const int pitch = pitch_of(plane.width);
    words.word(pitch);
    words.rows(plane.pixels.data(), plane.width, plane.height, pitch);
  }
  return words.bytes();
}

inline ImageSection colour_image(const ColourImage& image) {
  Words words;
  words.word(1);
  words.word(0x33);
  words.word(image.width);
  words.word(image.height);
  const int pitch = pitch_of(image.width * 3);
  words.word(pitch);
  words.rows(image.pixels.data(), image.width * 3, image.height, pitch);
  return words.bytes();
}

class StyleFile {
 public:
  // Tags whose payload has an image record, and those with a colour list.
  static bool has_image(int32_t tag) {
    return tag == 8 || tag == 10 || tag == 12 || tag == 13 || tag == 14 ||
           (tag >= 15 && tag <= 20) || tag == 23;
  }
  static bool has_colours(int32_t tag) {
    return tag == 7 || tag == 10 || tag == 12 || tag == 15 || tag == 17 || tag == 19 || tag == 20 ||
           tag == 21;
  }

  // A feature without an image record.
  void plain(int32_t tag, int32_t mode, int32_t level) { coloured(tag, mode, level, {}); }
  void coloured(int32_t tag, int32_t mode, int32_t level, const std::vector<uint32_t>& colours) {
    if (has_image(tag)) throw std::runtime_error("this tag carries an image record");
    start(tag, mode, level);
    words_.word(0);
    words_.word(0);
    colour_section(tag, colours);
  }
  void image_feature(int32_t tag, int32_t mode, int32_t level, const std::vector<Point>& points,
                     const ImageSection& image, const std::vector<uint32_t>& colours,
                     std::string_view name = {}) {
    if (!has_image(tag)) throw std::runtime_error("this tag carries no image record");
    start(tag, mode, level);
    words_.word(static_cast<int64_t>(points.size()));
    words_.points(points);
    words_.append(image);
    colour_section(tag, colours);
    if (!name.empty()) {
      words_.word(4);
      words_.word(static_cast<int64_t>(name.size()));
      words_.text(name, true);
    }
  }
  void template_name(std::string_view text) {
    words_.word(29);
    words_.word(static_cast<int64_t>(text.size()));
    words_.text(text, false);
  }
  const std::vector<uint8_t>& bytes() const { return words_.bytes(); }

 private:
  void start(int32_t tag, int32_t mode, int32_t level) {
    words_.word(tag);
    words_.word(mode);
    words_.word(level);
  }
  void colour_section(int32_t tag, const std::vector<uint32_t>& colours) {
    if (!has_colours(tag)) {
      if (!colours.empty()) throw std::runtime_error("this tag carries no colour list");
      words_.word(0);
      return;
    }
    if (colours.size() > 4) throw std::runtime_error("at most four colours");
    words_.word(static_cast<int64_t>(colours.size()));
    for (uint32_t colour : colours) words_.word(colour);
  }

  Words words_;
};

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace quarnel
