// The global model: 148 classifier lists of 8 x 8 windows over three levels, a 30-mode shape
// model, and the search from the key points or the key-point sheet.
#include "landmarks/outline/global_model.h"
#include "landmarks/outline/owners.h"

#include <cstring>

#include "base/landmark_slots.h"

namespace quarnel {

// Holds a 95-point shape model with a default search plan and fits it to a face. Creation builds
// the point model from the tables, then the plan with its level masks. A search makes a gray copy,
// detects the key points in the image, places a starting shape in the model's `current` and, in
// the full mode, refines it there level by level before rounding it into the outline. `current`
// outlives the call: a mode that starts no fresh shape rounds out what an earlier one left, so two
// searches must not share a model at the same time.
struct GvsGlobalModel {
  PointModel core;
  GvsSearchPlan plan;
};

namespace {

constexpr int32_t kWindow = 8;
constexpr uint8_t kRadius = 8;
constexpr uint8_t kModes = 24;

// The search half-size of each point's group: contour, brows, eyes and nose, mouth.
int32_t group_half(int32_t point, int32_t radius) {
  constexpr int32_t kEyesAndNoseHalf = 6;
  // The tests need the slot groups in this order, contour first and mouth last. Radius 8 gives
  // halves of 6, 4, 6 and 8; the eyes and nose keep 6 whatever the radius.
  if (point < kContourSlots.end()) return (3 * radius) >> 2;
  if (point < kRightBrowSlots.end()) return radius >> 1;
  if (point < kNoseSlots.end()) return kEyesAndNoseHalf;
  return radius;
}

}  // namespace

GvsGlobalModel* create_global_model(MemHandle memory, const uint8_t* table,
                                    const PointModelTables& tables) {
  if (table == nullptr && tables.luts == nullptr) return nullptr;
  auto model = take_zeroed<GvsGlobalModel>(memory);
  if (!model) return nullptr;
  PointModelTables own = tables;
  // Lookup tables carried by the caller's set win; only without them does the classifier table
  // supply them, which is why one of the two may be null.
  if (own.luts == nullptr) own.luts = table + kGvsGlobalTableOffset;
  const PointModelLayout layout{kGvsGlobalPoints, kGvsGlobalModes, kWindow, 1.2f,
                                &kGvsGlobalMasks.level[0][0]};
  if (!build_point_model(&model->core, memory, layout, own)) {
    return nullptr;
  }
  model->plan = make_plan(kGvsCoarsestLevel, 0, kRadius, kModes);
  // A caller's own plan replaces this one whole, masks included, so it must bring its own masks.
  std::memcpy(model->plan.globalMask, kGvsGlobalMasks.level, sizeof(model->plan.globalMask));
  return model.release();
}

extern "C" {

GvsGlobalModel* gvs_create_global(MemHandle memory, const uint8_t* table) {
  const PointModelTables* tables = builtin_global_tables();
  if (tables == nullptr || table == nullptr) return nullptr;
  return create_global_model(memory, table, *tables);
}

void gvs_release_global(GvsGlobalModel** model, MemHandle memory) {
  if (model == nullptr || *model == nullptr) return;
  release_point_model(&(*model)->core, memory);
  give_block(memory, *model);
  *model = nullptr;
}

int32_t gvs_search_global(GvsGlobalModel* model, MemHandle memory, const GvsImage* image, int32_t x,
                          int32_t y, int32_t width, int32_t height, Point* outline,
                          const GvsSearchPlan* plan, int32_t, Point* sheet, int32_t mode) {
  if (model == nullptr || image == nullptr || outline == nullptr || image->data == nullptr)
    return kGvsNullArgument;
  GrayCopy gray;
  if (const int32_t made = make_gray_copy(memory, image, &gray); made != kOk) return made;
  const GvsRect rect{x, y, width, height};
  Point keys[kGvsKeyPoints];
  const int32_t found = GetFacialFeatures(memory, image, rect, keys);
  if (found != kOk) return found;
  const GvsSearchPlan& p = plan != nullptr ? *plan : model->plan;
  Shape2D* current = model->core.current;
  Point start[kGvsGlobalPoints];
  const bool fresh = mode == kGvsInitialShape || mode == kGvsSearchFull;
  if (mode == kGvsInitialShape) GuessPnt(start, rect, keys);
  // The sheet is divided by its point factors in place, so the caller's array is written to here.
  if (mode == kGvsSearchFull) InitialPnt(start, rect, keys, sheet);
  if (fresh) {
    for (int j = 0; j < kGvsGlobalPoints; ++j) {
      current->points[2 * j] = static_cast<float>(start[j].x);
      current->points[2 * j + 1] = static_cast<float>(start[j].y);
    }
  }
  int32_t result = kOk;
  if (mode == kGvsSearchFull) {
    int32_t half[kGvsGlobalPoints];
    for (int j = 0; j < kGvsGlobalPoints; ++j) half[j] = group_half(j, p.radius);
    const LevelPolicy policy{kWindow, PointChoice::kBest, 4, 4, 0, 0, 0, 0, false};
    result =
        run_point_levels(&model->core, memory, gray.image, p, &p.globalMask[0][0], half, policy);
  }
  // After a failed search the outline stays as the caller passed it, though `current` may already
  // hold a new start.
  if (result == kOk) {
    for (int j = 0; j < kGvsGlobalPoints; ++j)
      outline[j] =
          Point{round_half_up(current->points[2 * j]), round_half_up(current->points[2 * j + 1])};
  }
  return result;
}

}  // extern "C"
}  // namespace quarnel
