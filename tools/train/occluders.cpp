/*
 * Puts glasses, headwear or both on a copy of a face crop for about one window in `one_in`, and
 * hands the other windows their image unchanged.
 */
#include "train/occluders.h"

#include "train/occluder_shapes.h"

namespace quarnel {

void draw_occluder(Gray& gray, const FaceLabel& face, const std::vector<Gray>& fills,
                   std::mt19937_64& random) {
  const int kind = static_cast<int>(random() % 20);
  // Of the 20 kinds, 0 to 7 give glasses, 8 to 14 headwear and 15 to 19 both.
  if (kind < 8 || kind >= 15) draw_glasses(gray, face, random);
  if (kind >= 8) draw_headwear(gray, face, fills, random);
}

const Gray& maybe_occluded(const Gray& image, const FaceLabel& face, int one_in, uint64_t key,
                           const std::vector<Gray>& fills, Gray& scratch) {
  if (one_in <= 0) return image;
  std::mt19937_64 random(key * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull);
  if (random() % static_cast<uint64_t>(one_in) != 0) return image;
  scratch = image;
  draw_occluder(scratch, face, fills, random);
  return scratch;
}

}  // namespace quarnel
