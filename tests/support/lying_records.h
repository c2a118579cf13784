// Records that cannot be true to their buffers, made from a true one: the same pixels under the
// label of a format with more bytes a pixel or more planes, and a pitch narrower than a row. Every
// public call that takes an image must refuse each before it reads a pixel.
#pragma once

#include <vector>

#include "quarnel/skin.h"
#include "quarnel/types.h"

namespace quarnel {

// From a spread NV21 skin record (plane 0 and plane 1 set).
inline std::vector<SkinImage> lying_skin_records(const SkinImage& nv21) {
  std::vector<SkinImage> records;
  for (const uint32_t code : {kSkinFormatBgr, kSkinFormatRgb, kSkinFormatYuv, kSkinFormatYuyv,
                              kSkinFormatI444, kSkinFormatI420}) {
    SkinImage relabelled = nv21;
    relabelled.format = code;
    records.push_back(relabelled);
  }
  SkinImage narrow = nv21;
  narrow.pitch[0] = nv21.width - 2;
  records.push_back(narrow);
  return records;
}

// From an NV21 record under the host's codes.
inline std::vector<Offscreen> lying_host_records(const Offscreen& nv21) {
  std::vector<Offscreen> records;
  for (const uint32_t code : {kFormatBgr, kFormatYuyv, kFormatI444, kFormatI420}) {
    Offscreen relabelled = nv21;
    relabelled.format = code;
    records.push_back(relabelled);
  }
  Offscreen narrow = nv21;
  narrow.pi32Pitch[0] = nv21.width - 2;
  records.push_back(narrow);
  Offscreen no_chroma = nv21;
  no_chroma.ppu8Plane[1] = nullptr;
  records.push_back(no_chroma);
  return records;
}

}  // namespace quarnel
