// The two-eye, left-eye and right-eye models: their masks, trained tables and creation.
#pragma once

#include <cstdint>

#include "base/landmark_slots.h"
#include "landmarks/outline/point_model.h"

namespace quarnel {

inline constexpr int32_t kGvsEyePoints = 24;
inline constexpr int32_t kGvsEyeModes = 27;
inline constexpr int32_t kGvsSingleEyePoints = 12;
inline constexpr int32_t kGvsSingleEyeModes = 15;
inline constexpr int32_t kGvsEyeFirstSlot = kLeftEyeSlots.first;
inline constexpr int32_t kGvsRightEyeFirstSlot = kRightEyeSlots.first;
inline constexpr int32_t kGvsLeftEyeTableOffset = 473600;
inline constexpr int32_t kGvsRightEyeTableOffset = 544000;

// Level 0 every point, level 1 the odd points, level 2 every third from 0.
template <int Points>
struct EyeMasks {
  uint8_t level[kGvsLevels][Points];
};
template <int Points>
constexpr EyeMasks<Points> make_eye_masks() {
  EyeMasks<Points> m{};
  for (int j = 0; j < Points; ++j) {
    m.level[0][j] = 1;
    m.level[1][j] = j % 2 == 1;
    m.level[2][j] = j % 3 == 0;
  }
  return m;
}
inline constexpr EyeMasks<kGvsEyePoints> kGvsEyeMasks = make_eye_masks<kGvsEyePoints>();
inline constexpr EyeMasks<kGvsSingleEyePoints> kGvsSingleEyeMasks =
    make_eye_masks<kGvsSingleEyePoints>();

enum class EyeSide { kLeft, kRight };

// The trained tables built into the library; null if they are not whole. The two-eye tables carry
// their own lookup tables; the single-eye ones take theirs from the classifier table.
const PointModelTables* builtin_eye_tables();
const PointModelTables* builtin_single_eye_tables(EyeSide side);

GvsEyeModel* create_eye_model(MemHandle memory, const PointModelTables& tables);
GvsSingleEyeModel* create_single_eye_model(MemHandle memory, const uint8_t* table, EyeSide side,
                                           const PointModelTables& tables);

}  // namespace quarnel
