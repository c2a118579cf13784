// The makeup records of a style file, read for tests, benchmarks and the evaluator: each feature's
// mode, level, colours and raw template, with the template as the makeup engine takes it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "quarnel/makeup.h"

namespace quarnel {

// One feature's record together with the storage its model points into. The vectors must stay
// unchanged while the model is in use, and a plain copy's model would still point into the
// original.
struct StyleFeature {
  int32_t mode = 0;
  int32_t level = 0;
  std::vector<uint32_t> colours;
  std::vector<Point> points;
  std::vector<std::vector<uint8_t>> planes;
  MakeupModel model{};  // Points into `points` and `planes`; format 0 without a template.
};

// By tag. Only raw images are read; the records must be well formed.
inline std::map<int32_t, std::unique_ptr<StyleFeature>> read_style_features(
    const std::vector<uint8_t>& bytes) {
  std::map<int32_t, std::unique_ptr<StyleFeature>> features;
  size_t at = 0;
  // Reads the next four bytes in the machine's own byte order and moves on. memcpy is used because
  // `at` need not be aligned.
  const auto word = [&]() {
    if (at + 4 > bytes.size()) throw std::runtime_error("style ends inside a record");
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    at += 4;
    return value;
  };
  const auto has_image = [](int32_t tag) {
    return tag == 8 || tag == 10 || tag == 12 || tag == 13 || tag == 14 ||
           (tag >= 15 && tag <= 20) || tag == 23;
  };
  const auto has_colours = [](int32_t tag) {
    return tag == 7 || tag == 10 || tag == 12 || tag == 15 || tag == 17 || tag == 19 || tag == 20 ||
           tag == 21;
  };
  while (at < bytes.size()) {
    const int32_t tag = word();
    // This tag has no feature: the low byte of its next word says how many bytes to skip.
    if (tag == 29) {
      at += static_cast<size_t>(word() & 0xFF);
      continue;
    }
    // Any other word outside 1 to 28 is passed over by itself, and the search for a tag goes on at
    // the next word.
    if (tag < 1 || tag > 28) continue;
    auto feature = std::make_unique<StyleFeature>();
    feature->mode = word();
    feature->level = word();
    if (has_image(tag)) {
      // The template is a count, that many x and y pairs, and then the kind of image: 0 for none,
      // 1 for raw.
      const int32_t count = word();
      for (int32_t i = 0; i < count; ++i) {
        // x is read in a statement of its own to make plain that it comes before y in the file.
        const int32_t x = word();
        feature->points.push_back({x, word()});
      }
      const int32_t kind = word();
      if (kind == 1) {
        Offscreen& image = feature->model.image;
        image.format = static_cast<uint32_t>(word());
        if (image.format != 0) {
          image.width = word();
          image.height = word();
          // The plane count is taken from the format code itself: 0x12 means two planes are read,
          // while 0x33 is a single one.
          const int planes = image.format == 0x33 ? 1 : static_cast<int>(image.format - 0x10);
          for (int plane = 0; plane < planes; ++plane) {
            const int32_t pitch = word();
            const size_t size = static_cast<size_t>(pitch) * image.height;
            feature->planes.emplace_back(bytes.begin() + static_cast<ptrdiff_t>(at),
                                         bytes.begin() + static_cast<ptrdiff_t>(at + size));
            at += size & ~size_t{3};
            image.pi32Pitch[plane] = pitch;
          }
        }
      } else if (kind != 0) {
        throw std::runtime_error("only raw style images are read here");
      }
    } else {
      // Skips the two words that an empty point list and image kind 0 would fill.
      at += 8;
    }
    if (has_colours(tag)) {
      const int32_t count = word();
      for (int32_t i = 0; i < count; ++i) feature->colours.push_back(static_cast<uint32_t>(word()));
    } else {
      at += 4;
    }
    // Peeked at rather than read: without the optional block this word belongs to the next record,
    // and at the end of the file word() would throw.
    int32_t next = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&next, bytes.data() + at, 4);
    if (next == 4) {
      at += 4;
      const int32_t length = word();
      // The block is padded to whole words, so a length of 5 skips 8 bytes.
      at += (static_cast<size_t>(length) + 3) & ~size_t{3};
    }
    for (size_t plane = 0; plane < feature->planes.size(); ++plane) {
      feature->model.image.ppu8Plane[plane] = feature->planes[plane].data();
    }
    // Taken once the list is complete, since growing a vector moves its elements and would leave
    // the pointer dangling.
    feature->model.points = feature->points.empty() ? nullptr : feature->points.data();
    feature->model.count = static_cast<int32_t>(feature->points.size());
    // A later record with the same tag replaces the earlier one.
    features[tag] = std::move(feature);
  }
  return features;
}

}  // namespace quarnel
