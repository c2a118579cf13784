// The eye models: 10 x 10 windows over three levels; the two-eye model takes each point's best
// window, the single-eye models the vote of the ten best.
#include "landmarks/outline/eye_models.h"
#include "landmarks/outline/owners.h"

#include <cstring>

namespace quarnel {

// The plan is the default, used when a search is called without one.
struct GvsEyeModel {
  PointModel core;
  GvsSearchPlan plan;
};

// The side picks the mask and the first outline slot in each search, so it must match the tables
// the core was built from.
struct GvsSingleEyeModel {
  PointModel core;
  GvsSearchPlan plan;
  EyeSide side;
};

namespace {

constexpr int32_t kWindow = 10;
constexpr uint8_t kRadius = 10;
constexpr uint8_t kEyeModes = 22;
constexpr uint8_t kSingleEyeModes = 12;

// Loads this model's slots of the outline into the current shape, runs the levels on a gray copy
// and writes the rounded result back. Other slots are not touched, and a failed run leaves the
// outline as it was.
int32_t search(PointModel* model, MemHandle memory, const GvsImage* image, Point* outline,
               const GvsSearchPlan& plan, const uint8_t* masks, int32_t first_slot,
               const LevelPolicy& policy, int32_t mode) {
  GrayCopy gray;
  // The copy is made before the mode is looked at, so its failure is reported in every mode. A
  // mode other than the full search then ends with kOk and the outline unchanged.
  if (const int32_t made = make_gray_copy(memory, image, &gray); made != kOk) return made;
  if (mode != kGvsSearchFull) return kOk;
  const int32_t n = model->points;
  for (int j = 0; j < n; ++j) {
    model->current->points[2 * j] = static_cast<float>(outline[first_slot + j].x);
    model->current->points[2 * j + 1] = static_cast<float>(outline[first_slot + j].y);
  }
  // Sized for the two-eye model's 24 points, which also covers the 12 of a single eye. Every point
  // starts with half the plan's radius, 5 for the default of 10.
  int32_t half[kGvsEyePoints];
  for (int j = 0; j < n; ++j) half[j] = plan.radius >> 1;
  const int32_t result = run_point_levels(model, memory, gray.image, plan, masks, half, policy);
  if (result == kOk) {
    for (int j = 0; j < n; ++j)
      outline[first_slot + j] = Point{round_half_up(model->current->points[2 * j]),
                                      round_half_up(model->current->points[2 * j + 1])};
  }
  return result;
}

int32_t search_single(GvsSingleEyeModel* model, MemHandle memory, const GvsImage* image,
                      Point* outline, const GvsSearchPlan* plan, int32_t mode) {
  if (model == nullptr || image == nullptr || outline == nullptr || image->data == nullptr)
    return kGvsNullArgument;
  // A caller's plan replaces the default entirely, masks included, so it must have the mask for
  // this model's side filled in.
  const GvsSearchPlan& p = plan != nullptr ? *plan : model->plan;
  const bool left = model->side == EyeSide::kLeft;
  const uint8_t* masks = left ? &p.leftEyeMask[0][0] : &p.rightEyeMask[0][0];
  const LevelPolicy policy{kWindow, PointChoice::kVote, 0, 0, 1, 2, 5, 5, false};
  return search(&model->core, memory, image, outline, p, masks,
                left ? kGvsEyeFirstSlot : kGvsRightEyeFirstSlot, policy, mode);
}

void release_single(GvsSingleEyeModel** model, MemHandle memory) {
  // The core lies inside the model's block, so its parts are released before the block is given
  // back. Clearing the caller's pointer makes a second release return here.
  if (model == nullptr || *model == nullptr) return;
  release_point_model(&(*model)->core, memory);
  give_block(memory, *model);
  *model = nullptr;
}

}  // namespace

// Returns null if the lookup tables are absent, memory runs out or the core cannot be built. On
// success the caller owns the model and gives it back with gvs_release_eye and the same memory
// handle.
GvsEyeModel* create_eye_model(MemHandle memory, const PointModelTables& tables) {
  if (tables.luts == nullptr) return nullptr;
  auto model = take_zeroed<GvsEyeModel>(memory);
  if (!model) return nullptr;
  const PointModelLayout layout{kGvsEyePoints, kGvsEyeModes, kWindow, 1.2f,
                                &kGvsEyeMasks.level[0][0]};
  if (!build_point_model(&model->core, memory, layout, tables)) {
    return nullptr;
  }
  // The plan asks for 22 modes while the model stores 27; the single-eye plan asks for 12 of 15.
  model->plan = make_plan(kGvsCoarsestLevel, 0, kRadius, kEyeModes);
  // The count comes from the destination, so the plan's mask array must keep the same levels and
  // points as kGvsEyeMasks.
  std::memcpy(model->plan.eyeMask, kGvsEyeMasks.level, sizeof(model->plan.eyeMask));
  return model.release();
}

GvsSingleEyeModel* create_single_eye_model(MemHandle memory, const uint8_t* table, EyeSide side,
                                           const PointModelTables& tables) {
  // Lookup tables must come from one of the two sources; with neither, the offset below would be
  // added to a null pointer.
  if (table == nullptr && tables.luts == nullptr) return nullptr;
  auto model = take_zeroed<GvsSingleEyeModel>(memory);
  if (!model) return nullptr;
  model->side = side;
  // Works on a copy of the table pointers, so filling in the lookup tables leaves the shared
  // built-in set unchanged. Tables that bring their own keep them, and the classifier table is
  // then not used.
  PointModelTables own = tables;
  if (own.luts == nullptr)
    own.luts = table + (side == EyeSide::kLeft ? kGvsLeftEyeTableOffset : kGvsRightEyeTableOffset);
  const PointModelLayout layout{kGvsSingleEyePoints, kGvsSingleEyeModes, kWindow, 1.5f,
                                &kGvsSingleEyeMasks.level[0][0]};
  if (!build_point_model(&model->core, memory, layout, own)) {
    return nullptr;
  }
  model->plan = make_plan(kGvsCoarsestLevel, 0, kRadius, kSingleEyeModes);
  // Only the mask of this side is filled, and search_single reads the same side back from the
  // model.
  auto* masks = side == EyeSide::kLeft ? model->plan.leftEyeMask : model->plan.rightEyeMask;
  std::memcpy(masks, kGvsSingleEyeMasks.level, sizeof(kGvsSingleEyeMasks.level));
  return model.release();
}

extern "C" {

// The classifier table is ignored, because the two-eye file carries its own lookup tables.
GvsEyeModel* gvs_create_eye(MemHandle memory, const uint8_t*) {
  const PointModelTables* tables = builtin_eye_tables();
  return tables == nullptr ? nullptr : create_eye_model(memory, *tables);
}

GvsSingleEyeModel* gvs_create_lefteye(MemHandle memory, const uint8_t* table) {
  const PointModelTables* tables = builtin_single_eye_tables(EyeSide::kLeft);
  // The built-in single-eye tables have no lookup tables of their own, so the classifier table is
  // required here, though create_single_eye_model could do without it.
  if (tables == nullptr || table == nullptr) return nullptr;
  return create_single_eye_model(memory, table, EyeSide::kLeft, *tables);
}

GvsSingleEyeModel* gvs_create_righteye(MemHandle memory, const uint8_t* table) {
  const PointModelTables* tables = builtin_single_eye_tables(EyeSide::kRight);
  if (tables == nullptr || table == nullptr) return nullptr;
  return create_single_eye_model(memory, table, EyeSide::kRight, *tables);
}

// The unnamed integers are ignored; the search depends on the image, the outline, the plan and the
// mode. The outline must hold usable eye points on entry, since they are the start shape.
int32_t gvs_search_eye(GvsEyeModel* model, MemHandle memory, const GvsImage* image, int32_t,
                       int32_t, int32_t, int32_t, Point* outline, const GvsSearchPlan* plan,
                       int32_t, int32_t mode) {
  if (model == nullptr || image == nullptr || outline == nullptr || image->data == nullptr)
    return kGvsNullArgument;
  const GvsSearchPlan& p = plan != nullptr ? *plan : model->plan;
  const LevelPolicy policy{kWindow, PointChoice::kBest, 5, 5.5f, 0, 0, 0, 0, false};
  return search(&model->core, memory, image, outline, p, &p.eyeMask[0][0], kGvsEyeFirstSlot, policy,
                mode);
}

// The eye searched follows from the side stored in the model, not from the entry point called;
// both single-eye entry points run the same code.
int32_t gvs_search_lefteye(GvsSingleEyeModel* model, MemHandle memory, const GvsImage* image,
                           int32_t, int32_t, int32_t, int32_t, Point* outline,
                           const GvsSearchPlan* plan, int32_t, int32_t mode) {
  return search_single(model, memory, image, outline, plan, mode);
}

int32_t gvs_search_righteye(GvsSingleEyeModel* model, MemHandle memory, const GvsImage* image,
                            int32_t, int32_t, int32_t, int32_t, Point* outline,
                            const GvsSearchPlan* plan, int32_t, int32_t mode) {
  return search_single(model, memory, image, outline, plan, mode);
}

// Same order as release_single: first the core's parts, then the block that holds them, then the
// caller's pointer.
void gvs_release_eye(GvsEyeModel** model, MemHandle memory) {
  if (model == nullptr || *model == nullptr) return;
  release_point_model(&(*model)->core, memory);
  give_block(memory, *model);
  *model = nullptr;
}

void gvs_release_lefteye(GvsSingleEyeModel** model, MemHandle memory) {
  release_single(model, memory);
}

void gvs_release_righteye(GvsSingleEyeModel** model, MemHandle memory) {
  release_single(model, memory);
}

}  // extern "C"
}  // namespace quarnel
