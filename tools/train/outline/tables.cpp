/*
 * Turns trained shapes and lookup tables into the bytes of the model files and derives the seeds
 * of the lists. The order in write_shape fixes the offsets at which the stiffness code finds the
 * eigenvalues.
 */
#include <cstdio>

#include "common/photo.h"
#include "train/outline/training.h"

namespace quarnel {

void Bytes::tag(const char* magic) {
  data.insert(data.end(), magic, magic + 4);
  u32(1);
}

// Fills 64 bytes, low byte first: 300 becomes 0x2C, 0x01.
void put_lut(uint8_t* at, const OutlineLookup& lookup) {
  for (int b = 0; b < 32; ++b) {
    at[2 * b] = static_cast<uint8_t>(lookup.values[b] & 0xFF);
    at[2 * b + 1] = static_cast<uint8_t>((lookup.values[b] >> 8) & 0xFF);
  }
}

void write_shape(Bytes& out, const TrainedShape& shape) {
  out.points(shape.mean);
  out.floats(shape.eigenvalues);
  out.floats(shape.eigenvectors);
}

void save(const std::string& path, const std::vector<uint8_t>& data) {
  write_file(path, data.data(), data.size());
  std::printf("wrote %s (%zu bytes)\n", path.c_str(), data.size());
}

// Decimal fields keep lists apart while set is below 10 and point and level below 100: model 1,
// level 2, point 3, set 4 add 102034.
uint64_t list_seed(uint64_t seed, int model, int level, int point, int set) {
  return seed * 1000003 + model * 100000 + level * 1000 + point * 10 + set;
}

}  // namespace quarnel
