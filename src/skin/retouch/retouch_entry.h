// What the spot-retouching entries share: argument checks and the landmark tables.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/image/formats.h"
#include "base/landmark_slots.h"
#include "skin/context.h"

namespace quarnel {

// Translates both images after refusing null ones; checks sizes and formats. 0 or a failure.
inline int32_t translate_pair(const SkinImage* source, SkinImage* destination,
                              SkinImage* source_out, SkinImage* destination_out) {
  if (source == nullptr || destination == nullptr) return kErrInvalidParam;
  QPL_TransToInteriorImgFmt(source_out, source);
  QPL_TransToInteriorImgFmt(destination_out, destination);
  if (source_out->width != destination_out->width ||
      source_out->height != destination_out->height) {
    return kErrSizeMismatch;
  }
  if (source_out->format != destination_out->format) return kErrUnsupportedFormat;
  // An image without pixels, as an untranslated format leaves it.
  if (source_out->plane[0] == nullptr || destination_out->plane[0] == nullptr) {
    return kErrInvalidParam;
  }
  // A plane missing, or a pitch narrower than a row of the layout.
  if (!skin_record_fits(*source_out) || !skin_record_fits(*destination_out))
    return kErrInvalidParam;
  return 0;
}

// A layout that the base describes; the effects refuse any other with kErrUnsupportedFormat.
inline bool known_layout(const SkinImage& image) {
  return layout_of_skin(image.format) != Layout::kUnknown;
}

// Runs an effect on the layouts the base describes. After the checks (an engine, both images
// translated and agreeing, a known layout) it reads the effect's level; one of 0 or below leaves
// the image as it is. Otherwise `effect(engine, from, to, level)` gives the answer.
template <typename Effect>
int32_t run_effect(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                   int32_t SkinLevels::*level_of, const Effect& effect) {
  if (engine == nullptr) return kErrInvalidParam;
  SkinImage from;
  SkinImage to;
  if (const int32_t code = translate_pair(source, destination, &from, &to); code != kOk)
    return code;
  if (!known_layout(from)) return kErrUnsupportedFormat;
  const int32_t level = engine->levels.*level_of;
  if (level <= 0) return kOk;
  return effect(*engine, from, to, level);
}

// Stores an effect's level as given, unclamped: the body of each level setter.
inline int32_t set_level(SkinEngine* engine, int32_t SkinLevels::*level_of, int32_t level) {
  if (engine == nullptr) return kErrInvalidParam;
  engine->levels.*level_of = level;
  return kOk;
}

// The mean of the outline points in `slots`, (sum + n / 2) / n truncated, in 64 bits so that no
// landmark can overflow it.
template <size_t N>
Point landmark_mean(const Point* points, const int (&slots)[N]) {
  int64_t x = N / 2;
  int64_t y = N / 2;
  for (const int slot : slots) {
    x += points[slot].x;
    y += points[slot].y;
  }
  return {static_cast<int32_t>(x / int64_t{N}), static_cast<int32_t>(y / int64_t{N})};
}

// The face rectangle limited to the image; one wholly outside it becomes empty at its edge.
inline Rect clip_to_image(const Rect& face, const SkinImage& image) {
  const int32_t left = std::clamp(face.left, 0, std::max(image.width, 0));
  const int32_t top = std::clamp(face.top, 0, std::max(image.height, 0));
  return {left, top, std::clamp(face.right, left, std::max(image.width, left)),
          std::clamp(face.bottom, top, std::max(image.height, top))};
}

}  // namespace quarnel
