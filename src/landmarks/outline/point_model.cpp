// The classifier lists, level frames and shape model that the global and eye models share.
#include "landmarks/outline/point_model.h"

#include <cstring>

#include "base/buffer.h"
#include "base/numeric.h"
#include "landmarks/outline/owners.h"

namespace quarnel {

// Turns trained tables into a model of classifier lists, level frames and shapes, then runs the
// level search with it and makes the gray copy that search reads. Building fills a zeroed model,
// so a failed build can hand the half-made one to the release code. The search carries its result
// in the model's current shape, which must be set beforehand; each level warps, searches and maps
// back through the shared frame shape, so one model serves one search at a time.
void build_weak_classifier(WeakLUT* weak, const uint8_t* config, const float* range,
                           const uint8_t* lut) {
  HaarFeature* f = weak->feature;
  f->dx = config[1];
  f->dy = config[2];
  f->width = config[3];
  f->height = config[4];
  configHaarFeatureBlocks(f, config[0]);
  // Range ends become Q16 and must differ, as the scale divides by their distance. A range of -0.5
  // to 0.5 gives lo -32768, hi 32768 and scale 32768.
  weak->lo = static_cast<int32_t>(range[0] * 65536.0f);
  weak->hi = static_cast<int32_t>(range[1] * 65536.0f);
  weak->scale = static_cast<int32_t>(32768.0f / (range[1] - range[0]));
  for (int b = 0; b < kGvsBins; ++b) weak->lut[b] = load<int16_t>(lut + 2 * b);
}

// Also takes a half-built model, whose unmade pointers are still null. The lists and frames lie
// inside the blocks given back here, so they must not be used afterwards.
void release_point_model(PointModel* model, MemHandle memory) {
  give_block(memory, model->list_block);
  model->list_block = nullptr;
  for (auto& blocks : model->frame_blocks)
    for (void*& block : blocks) {
      give_block(memory, block);
      block = nullptr;
    }
  freeShapeModel(memory, &model->shape_model);
  freeShape2D(memory, &model->frame_shape);
  freeShape2D(memory, &model->current);
  for (Shape2D*& mean : model->means) freeShape2D(memory, &mean);
}

// The caller's blocks are written only on success; on failure the owners give back whatever was
// taken. The integral images have one more row and column than the pixels: side 50 needs 51 x 51
// sums.
bool make_level_frame(MemHandle memory, void** blocks, int32_t side, LevelFrame* frame) {
  // Held until all three are made, then the caller's.
  OutlineBlock<void> pixels(take_block(memory, image_bytes(side, side, sizeof(uint8_t))), {memory});
  OutlineBlock<void> sums(take_block(memory, image_bytes(side + 1, side + 1, sizeof(int32_t))),
                          {memory});
  OutlineBlock<void> squares(take_block(memory, image_bytes(side + 1, side + 1, sizeof(int32_t))),
                             {memory});
  if (!pixels || !sums || !squares) return false;
  *frame = LevelFrame{makeImageChar_buff(pixels.get(), side, side),
                      makeImageInt_buff(sums.get(), side + 1, side + 1),
                      makeImageInt_buff(squares.get(), side + 1, side + 1)};
  blocks[0] = pixels.release();
  blocks[1] = sums.release();
  blocks[2] = squares.release();
  return true;
}

bool build_point_model(PointModel* model, MemHandle memory, const PointModelLayout& layout,
                       const PointModelTables& tables) {
  std::memset(model, 0, sizeof(PointModel));
  model->points = layout.points;
  model->window = layout.window;
  int32_t lists = 0;
  // Only points with a nonzero mask get a list, so the block is sized by counting them first.
  for (int i = 0; i < kGvsLevels * layout.points; ++i) lists += layout.masks[i] != 0;
  const size_t list_bytes = lut_list_bytes(kGvsWeakPerList, kGvsBins);
  // The model takes the lists' block once everything else is made.
  OutlineBlock<uint8_t> list_block(static_cast<uint8_t*>(take_block(memory, list_bytes * lists)),
                                   {memory});
  uint8_t* block = list_block.get();
  bool ok = block != nullptr;
  int32_t weak = 0;
  for (int level = 0; ok && level < kGvsLevels; ++level) {
    for (int j = 0; j < layout.points; ++j) {
      // A skipped point keeps its null list and does not advance the weak index, because the
      // tables have no entries for it. The second active point thus starts at weak classifier 50:
      // config byte 250, range float 100, table byte 3200.
      if (layout.masks[level * layout.points + j] == 0) continue;
      LutListRT* list =
          makeLutListRT_buff(block, kGvsWeakPerList, kGvsBins, layout.window, layout.window);
      block += list_bytes;
      for (int i = 0; i < kGvsWeakPerList; ++i, ++weak)
        build_weak_classifier(list->items[i], tables.configs + 5 * weak, tables.ranges + 2 * weak,
                              tables.luts + kGvsLutBytes * weak);
      model->lists[level][j] = list;
    }
  }
  for (int level = 0; ok && level < kGvsLevels; ++level)
    ok = make_level_frame(memory, model->frame_blocks[level], level_side(level),
                          &model->frames[level]);
  if (ok) {
    model->shape_model = makeShapeModel(memory, layout.points, layout.modes, 0.95f);
    model->frame_shape = makeShape2D(memory, layout.points);
    model->current = makeShape2D(memory, layout.points);
    for (Shape2D*& mean : model->means) mean = makeShape2D(memory, layout.points);
    ok = model->shape_model != nullptr && model->frame_shape != nullptr &&
         model->current != nullptr && model->means[0] != nullptr && model->means[1] != nullptr &&
         model->means[2] != nullptr;
  }
  if (!ok) {
    // The lists' block is still with its local owner, not in the model, so it is given back once,
    // on return.
    release_point_model(model, memory);
    return false;
  }
  // Nothing after this can fail, so the model may own the block.
  model->list_block = list_block.release();
  ShapeModel* shape = model->shape_model;
  std::memcpy(shape->mean->points, tables.mean, sizeof(float) * 2 * layout.points);
  for (int k = 0; k < layout.modes; ++k) {
    shape->eigenvalues[k] = tables.eigenvalues[k];
    // With limit 3 and eigenvalue 4 the mode may run from about -6 to 6.
    shape->upper[k] = layout.limit * FastSqrt(tables.eigenvalues[k]);
    shape->lower[k] = -shape->upper[k];
  }
  for (int r = 0; r < 2 * layout.points; ++r)
    std::memcpy(shape->vectors[r], tables.eigenvectors + r * layout.modes,
                sizeof(float) * layout.modes);
  // Levels scale the mean by 1, 0.5 and 0.25.
  for (int level = 0; level < kGvsLevels; ++level)
    scaleShape2D(shape->mean, model->means[level], 1.0f / static_cast<float>(1 << level));
  return true;
}

int32_t run_point_levels(PointModel* model, MemHandle memory, const ImageChar* gray,
                         const GvsSearchPlan& plan, const uint8_t* masks, const int32_t* half,
                         const LevelPolicy& policy) {
  // Counts down, so a first level below the last runs nothing and still answers kOk.
  for (int32_t level = plan.firstLevel; level >= plan.lastLevel; --level) {
    if (level < 0 || level >= kGvsLevels) continue;
    float sim[4];
    warp_level(gray, model->means[level], model->current, model->frame_shape, model->frames[level],
               sim);
    if (search_level_points(memory, model->frames[level], model->lists[level],
                            masks + level * model->points, half, policy, model->frame_shape) != kOk)
      return kGvsFailed;
    // The found points return to the current shape using this level's transform, before the shape
    // model adjusts it and the next level starts from it.
    ShapeAffineBack(model->frame_shape, model->current, sim);
    if (plan.asmOn != 0)
      ASMUpdate(model->shape_model, model->current, nullptr, nullptr, plan.modes, 1.0f);
  }
  return kOk;
}

int32_t make_gray_copy(MemHandle memory, const GvsImage* image, GrayCopy* gray) {
  // A block the record already held is given back by this assignment.
  gray->block =
      OutlineBlock<void>(take_block(memory, image_bytes(image->width, image->height, 1)), {memory});
  if (!gray->block) return kGvsFailed;
  gray->image = makeImageChar_buff(gray->block.get(), image->width, image->height);
  if (Buff2Img(image->data, image->format, image->width, image->height, image->pitch,
               gray->image) != kOk) {
    // Any answer but kOk ends here. The image record lies inside the block, so its pointer is
    // cleared with it.
    gray->block.reset();
    gray->image = nullptr;
    return kGvsUnreadableFormat;
  }
  return kOk;
}

}  // namespace quarnel
