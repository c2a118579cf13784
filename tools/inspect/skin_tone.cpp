// Softening and brightening on the corpus's frontal portraits, through the QPL_ entries, at 0.3
// to 48 megapixels: skin texture on the cheeks and forehead, the variance of eyes and lips, the
// largest change far from the skin mask, and the mid-tones, black and white of brightening.
// Writes before-and-after sheets of the faces as PNG.
//
// inspect_skin_tone CORPUS OUTPUT [PORTRAITS [FOLDER]]: FOLDER picks scenes of one source.
#include <cmath>
#include <cstdio>
#include <string>

#include "common/corpus.h"
#include "common/photo_file.h"
#include "common/skin_measures.h"
#include "skin/context.h"

namespace quarnel {
namespace {

// The label is in the pixels of this very photo; the two must be scaled together.
struct Sized {
  Photo photo;
  FaceLabel face;
};

Sized at_megapixels(const Photo& photo, const FaceLabel& face, double megapixels) {
  // The area grows with the square of the scale, hence the root. A photo of 4000 x 3000 brought to
  // 0.3 megapixels has scale 0.158 and becomes 632 x 474. Clearing the lowest bit keeps both sides
  // even, as halved chroma needs.
  const double scale =
      std::sqrt(megapixels * 1e6 / (static_cast<double>(photo.width) * photo.height));
  const int width = static_cast<int>(photo.width * scale) & ~1;
  const int height = static_cast<int>(photo.height * scale) & ~1;
  // Uses the width after rounding, not scale, so that the label follows the resize that really
  // took place.
  const Mapping mapping =
      Mapping::similarity({0, 0}, {0, 0}, static_cast<double>(width) / photo.width, 0);
  return {resized(photo, width, height), face.mapped(mapping)};
}

// Sets up the engine and gives it the face, after which the caller sets levels and runs one
// effect. The mask that far_change reads belongs to the engine, so it has to be read before this
// object goes out of scope.
struct Engine {
  SkinEngine* engine = nullptr;
  Engine(const SkinFrame& frame, const FaceLabel& label) {
    QPL_Init(nullptr, kSkinWholeImage | kSkinMaskFromExtractor, &engine);
    Rect face = label.box();
    const SkinFaces faces = {&face, nullptr, nullptr, 1, nullptr};
    QPL_ResetFacesInImage(engine, &frame.image, &faces);
  }
  ~Engine() { QPL_UnInit(engine); }
};

// The largest luma change at pixels whose mask cell and its neighbours are all 0.
int far_change(const SkinFrame& before, const SkinFrame& after, const SkinEngine& engine) {
  const Mask& mask = engine.mask;
  const int s = engine.mask_scale;
  int largest = 0;
  // Looks at every third pixel in both directions, about a ninth of the image, so the result is a
  // sampled maximum. It is 0 when no sampled pixel is far from the mask.
  for (int y = 0; y < before.image.height; y += 3) {
    for (int x = 0; x < before.image.width; x += 3) {
      const int cx = x / s, cy = y / s;
      bool far = true;
      // Tests 5 x 5 cells and stops at the first that is not 0. With a scale of 4, x = 41 lies in
      // cell 10, and cells 8 to 12 cover pixels 32 to 51.
      for (int j = -2; j <= 2 && far; ++j) {
        for (int i = -2; i <= 2 && far; ++i) {
          const int mx = std::clamp(cx + i, 0, mask.width - 1);
          const int my = std::clamp(cy + j, 0, mask.height - 1);
          far = mask.data[my * mask.pitch + mx] == 0;
        }
      }
      if (far) largest = std::max(largest, std::abs(before.luma(x, y) - after.luma(x, y)));
    }
  }
  return largest;
}

Photo sheet(const SkinFrame& before, const SkinFrame& after, const Rect& face) {
  const Photo a = before.frame.to_photo();
  const Photo b = after.frame.to_photo();
  // A face 300 pixels wide gets a margin of 100 on each side, less where the photo ends.
  const int pad = face.width() / 3;
  const int x0 = std::max(face.left - pad, 0), y0 = std::max(face.top - pad, 0);
  const int x1 = std::min(face.right + pad, a.width), y1 = std::min(face.bottom + pad, a.height);
  Photo out(2 * (x1 - x0), y1 - y0);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      out.at(x - x0, y - y0) = a.at(x, y);
      out.at(x - x0 + (x1 - x0), y - y0) = b.at(x, y);
    }
  }
  return out;
}

void soften(const Sized& sized, const std::string& output, const std::string& name) {
  const SkinFrame original(sized.photo);
  for (const int level : {50, 100}) {
    // Starts again from the original, so level 100 is not applied on top of level 50.
    SkinFrame frame = original;
    Engine engine(frame, sized.face);
    QPL_SetSoftenModel(engine.engine, 0x102);
    QPL_SetSoftenLevel(engine.engine, level);
    const int32_t result = QPL_SkinSoften(engine.engine, &frame.image, &frame.image, nullptr);
    double texture_before = 0, texture_after = 0, variance_before = 0, variance_after = 0;
    // Texture measured on blocks of a 1/40 of the eye span, as if every face had the same size.
    const int cell = std::max(1, static_cast<int>(sized.face.eye_span() / 40));
    // The sums are divided by 3 when printed, which is a mean only while skin_patches returns
    // three patches; the weight of 1/3 below ties feature_boxes to three boxes in the same way.
    for (const Rect& patch : skin_patches(sized.face)) {
      texture_before += texture(original, patch, cell);
      texture_after += texture(frame, patch, cell);
      variance_before += variance(original, patch);
      variance_after += variance(frame, patch);
    }
    double features = 0;
    for (const Rect& box : feature_boxes(sized.face)) {
      // A ratio of 1 means the detail was kept in full. The lower bound avoids a division by 0 on
      // a perfectly flat box.
      features += variance(frame, box) / std::max(variance(original, box), 1e-9) / 3;
    }
    std::printf(
        "%s %dx%d soften %3d: result %d, skin texture %.2f -> %.2f, variance %.1f -> %.1f,"
        " eyes and lips keep %.2f of their variance, far change %d\n",
        name.c_str(), frame.image.width, frame.image.height, level, result, texture_before / 3,
        texture_after / 3, variance_before / 3, variance_after / 3, features,
        far_change(original, frame, *engine.engine));
    // Of the sizes main asks for, 0.3 and 2 megapixels get a sheet, while 12 and 48 are only
    // measured.
    if (level == 100 && frame.image.width * frame.image.height < 3000000) {
      write_png(output + "/" + (name + "_soften.png"), sheet(original, frame, sized.face.box()));
    }
  }
}

// Prints a single line: the heading first, then one group of three means for each level, and the
// line break after the loop.
void brighten(const Sized& sized, const std::string& output, const std::string& name) {
  const SkinFrame original(sized.photo);
  std::printf(
      "%s brightening, mean luma of the mid-tones (100..155) / of black (<= 16) / of"
      " white (>= 235):",
      name.c_str());
  for (const int level : {0, 25, 50, 75, 100}) {
    SkinFrame frame = original;
    Engine engine(frame, sized.face);
    QPL_SetSkinComplexionLevel(engine.engine, level, 0);
    // The ruddy level is held at 0 so that the figures follow the complexion level alone.
    QPL_SetSkinRuddyLevel(engine.engine, 0);
    QPL_SkinComplexion(engine.engine, &frame.image, &frame.image, nullptr);
    double sums[3] = {}, counts[3] = {};
    for (int y = 0; y < frame.image.height; y += 2) {
      for (int x = 0; x < frame.image.width; x += 2) {
        const int was = original.luma(x, y);
        // The band comes from the original luma, so each level is averaged over the same pixels.
        // Band 0 is the mid-tones, 1 black and 2 white; values between them, such as 60 or 200,
        // get -1 and are skipped.
        const int band = was <= 16 ? 1 : was >= 235 ? 2 : was >= 100 && was <= 155 ? 0 : -1;
        if (band < 0) continue;
        sums[band] += frame.luma(x, y);
        counts[band] += 1;
      }
    }
    // A band without pixels prints 0.0 instead of dividing by 0.
    std::printf(" %d: %.1f/%.1f/%.1f", level, sums[0] / std::max(counts[0], 1.0),
                sums[1] / std::max(counts[1], 1.0), sums[2] / std::max(counts[2], 1.0));
    if (level == 100)
      write_png(output + "/" + (name + "_bright.png"), sheet(original, frame, sized.face.box()));
  }
  std::printf("\n");
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  using namespace quarnel;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CORPUS OUTPUT [PORTRAITS [FOLDER]]\n", argv[0]);
    return 2;
  }
  const int wanted = argc > 3 ? std::atoi(argv[3]) : 4;
  // The slashes on both sides make the match cover a whole folder name, so that "a" does not pick
  // "ab". An empty string turns the filter off.
  const std::string folder = argc > 4 ? std::string("/scenes/") + argv[4] + "/" : "";
  int done = 0;
  const auto scenes = read_scenes(argv[1]);
  for (const Scene& scene : scenes) {
    if (done >= wanted) break;
    if (scene.faces.size() != 1) continue;
    if (!folder.empty() && scene.path.find(folder) == std::string::npos) continue;
    const FaceLabel& face = scene.faces[0];
    if (std::abs(face.yaw) > 15 || std::abs(face.roll) > 10 || face.side < 250) continue;
    const Photo photo = read_photo(scene.path);
    // Keeps what follows "scenes/", whose length is the 7, and flattens it to a file name:
    // scenes/a/b.jpg becomes a_b_jpg.
    std::string name = scene.path.substr(scene.path.rfind("scenes/") + 7);
    for (char& c : name) c = c == '/' || c == '.' ? '_' : c;
    for (const double megapixels : {0.3, 2.0, 12.0, 48.0}) {
      const Sized sized = at_megapixels(photo, face, megapixels);
      // Ten times the megapixels keeps the size in the name whole: 0.3 gives 3 and 48 gives 480.
      soften(sized, argv[2], name + "_" + std::to_string(static_cast<int>(megapixels * 10)));
    }
    brighten(at_megapixels(photo, face, 2.0), argv[2], name);
    ++done;
  }
  return 0;
}
