// The global model: 148 classifier lists of 8 x 8 windows over three levels, a 30-mode shape
// model, and the search from the key points or the key-point sheet.
#include "landmarks/outline/global_model.h"

#include <cstring>

#include "base/buffer.h"

namespace quarnel {

struct GvsGlobalModel {
  LutListRT* lists[kGvsLevels][kGvsGlobalPoints];
  void* list_block;
  LevelFrame frames[kGvsLevels];
  void* frame_blocks[kGvsLevels][3];
  ShapeModel* shape_model;
  Shape2D* frame_shape;
  Shape2D* current;
  Shape2D* means[kGvsLevels];
  GvsSearchPlan plan;
};

namespace {

constexpr size_t kAlign = 8;
constexpr int32_t kWindow = 8;
constexpr int32_t kBins = 32;

void* take(MemHandle memory, size_t bytes) {
  return allocate_aligned(memory, static_cast<int64_t>(bytes), 1, kAlign);
}
void give(MemHandle memory, void* block) {
  if (block != nullptr) free_aligned(memory, block, kAlign);
}

void release(GvsGlobalModel* model, MemHandle memory) {
  give(memory, model->list_block);
  for (auto& blocks : model->frame_blocks)
    for (void* block : blocks) give(memory, block);
  freeShapeModel(memory, &model->shape_model);
  freeShape2D(memory, &model->frame_shape);
  freeShape2D(memory, &model->current);
  for (Shape2D*& mean : model->means) freeShape2D(memory, &mean);
  give(memory, model);
}

// The search half-size of each point's group.
int32_t group_half(int32_t point, int32_t radius) {
  if (point <= 18) return (3 * radius) >> 2;
  if (point <= 38) return radius >> 1;
  if (point <= 74) return 6;
  return radius;
}

// Builds one weak classifier from the next configuration, range and 64-byte table.
void build_weak(WeakLUT* weak, const uint8_t* config, const float* range, const uint8_t* lut) {
  HaarFeature* f = weak->feature;
  f->dx = config[1];
  f->dy = config[2];
  f->width = config[3];
  f->height = config[4];
  configHaarFeatureBlocks(f, config[0]);
  weak->lo = static_cast<int32_t>(range[0] * 65536.0f);
  weak->hi = static_cast<int32_t>(range[1] * 65536.0f);
  weak->scale = static_cast<int32_t>(32768.0f / (range[1] - range[0]));
  for (int b = 0; b < kBins; ++b)
    weak->lut[b] = static_cast<int16_t>(lut[2 * b] | (lut[2 * b + 1] << 8));
}

}  // namespace

const GvsGlobalTables* builtin_global_tables() { return nullptr; }

GvsGlobalModel* create_global_model(MemHandle memory, const uint8_t* table,
                                    const GvsGlobalTables& tables) {
  if (table == nullptr) return nullptr;
  auto* model = static_cast<GvsGlobalModel*>(take(memory, sizeof(GvsGlobalModel)));
  if (model == nullptr) return nullptr;
  std::memset(model, 0, sizeof(GvsGlobalModel));
  const size_t list_bytes = lut_list_bytes(kGvsGlobalWeak, kBins);
  auto* block = static_cast<uint8_t*>(take(memory, list_bytes * kGvsGlobalLists));
  model->list_block = block;
  if (block == nullptr) {
    release(model, memory);
    return nullptr;
  }
  int32_t weak_index = 0;
  const uint8_t* luts = table + kGvsGlobalTableOffset;
  for (int level = 0; level < kGvsLevels; ++level) {
    for (int j = 0; j < kGvsGlobalPoints; ++j) {
      if (kGvsGlobalMasks.level[level][j] == 0) continue;
      LutListRT* list = makeLutListRT_buff(block, kGvsGlobalWeak, kBins, kWindow, kWindow);
      block += list_bytes;
      for (int i = 0; i < kGvsGlobalWeak; ++i, ++weak_index)
        build_weak(list->items[i], tables.configs + 5 * weak_index, tables.ranges + 2 * weak_index,
                   luts + 64 * weak_index);
      model->lists[level][j] = list;
    }
  }
  bool ok = true;
  for (int level = 0; level < kGvsLevels && ok; ++level) {
    const int32_t n = 200 >> level;
    void*& gray = model->frame_blocks[level][0];
    void*& integral = model->frame_blocks[level][1];
    void*& squared = model->frame_blocks[level][2];
    gray = take(memory, image_bytes(n, n, 1));
    integral = take(memory, image_bytes(n + 1, n + 1, 4));
    squared = take(memory, image_bytes(n + 1, n + 1, 4));
    ok = gray != nullptr && integral != nullptr && squared != nullptr;
    if (!ok) break;
    model->frames[level] =
        LevelFrame{makeImageChar_buff(gray, n, n), makeImageInt_buff(integral, n + 1, n + 1),
                   makeImageInt_buff(squared, n + 1, n + 1)};
  }
  ShapeModel* shape =
      ok ? makeShapeModel(memory, kGvsGlobalPoints, kGvsGlobalModes, 0.95f) : nullptr;
  model->shape_model = shape;
  model->frame_shape = makeShape2D(memory, kGvsGlobalPoints);
  model->current = makeShape2D(memory, kGvsGlobalPoints);
  for (int level = 0; level < kGvsLevels; ++level)
    model->means[level] = makeShape2D(memory, kGvsGlobalPoints);
  ok = ok && shape != nullptr && model->frame_shape != nullptr && model->current != nullptr &&
       model->means[0] != nullptr && model->means[1] != nullptr && model->means[2] != nullptr;
  if (!ok) {
    release(model, memory);
    return nullptr;
  }
  std::memcpy(shape->mean->points, tables.mean, sizeof(float) * 2 * kGvsGlobalPoints);
  for (int k = 0; k < kGvsGlobalModes; ++k) {
    shape->eigenvalues[k] = tables.eigenvalues[k];
    shape->upper[k] = 1.2f * FastSqrt(tables.eigenvalues[k]);
    shape->lower[k] = -shape->upper[k];
  }
  for (int r = 0; r < 2 * kGvsGlobalPoints; ++r)
    std::memcpy(shape->vectors[r], tables.eigenvectors + r * kGvsGlobalModes,
                sizeof(float) * kGvsGlobalModes);
  for (int level = 0; level < kGvsLevels; ++level)
    scaleShape2D(shape->mean, model->means[level], 1.0f / static_cast<float>(1 << level));
  GvsSearchPlan& plan = model->plan;
  plan.asmOn = 1;
  plan.firstLevel = 2;
  plan.lastLevel = 0;
  plan.radius = 8;
  plan.modes = 24;
  std::memcpy(plan.globalMask, kGvsGlobalMasks.level, sizeof(plan.globalMask));
  return model;
}

extern "C" {

GvsGlobalModel* gvs_create_global(MemHandle memory, const uint8_t* table) {
  const GvsGlobalTables* tables = builtin_global_tables();
  if (tables == nullptr) return nullptr;
  return create_global_model(memory, table, *tables);
}

void gvs_release_global(GvsGlobalModel** model, MemHandle memory) {
  if (model == nullptr || *model == nullptr) return;
  release(*model, memory);
  *model = nullptr;
}

int32_t gvs_search_global(GvsGlobalModel* model, MemHandle memory, const GvsImage* image, int32_t x,
                          int32_t y, int32_t width, int32_t height, Point* outline,
                          const GvsSearchPlan* plan, int32_t, Point* sheet, int32_t mode) {
  if (model == nullptr || image == nullptr || outline == nullptr || image->data == nullptr)
    return kGvsNullArgument;
  void* gray_block = take(memory, image_bytes(image->width, image->height, 1));
  if (gray_block == nullptr) return kGvsFailed;
  ImageChar* gray = makeImageChar_buff(gray_block, image->width, image->height);
  if (Buff2Img(image->data, image->format, image->width, image->height, image->pitch, gray) != 0) {
    give(memory, gray_block);
    return kGvsUnreadableFormat;
  }
  const GvsRect rect{x, y, width, height};
  Point keys[16];
  const int32_t found = GetFacialFeatures(memory, image, rect, keys);
  if (found != 0) {
    give(memory, gray_block);
    return found;
  }
  const GvsSearchPlan& p = plan != nullptr ? *plan : model->plan;
  Shape2D* current = model->current;
  auto take_points = [current](const Point* points) {
    for (int j = 0; j < kGvsGlobalPoints; ++j) {
      current->points[2 * j] = static_cast<float>(points[j].x);
      current->points[2 * j + 1] = static_cast<float>(points[j].y);
    }
  };
  Point start[kGvsGlobalPoints];
  if (mode == kGvsInitialShape) {
    GuessPnt(start, rect, keys);
    take_points(start);
  } else if (mode == kGvsSearchFull) {
    InitialPnt(start, rect, keys, sheet);
    take_points(start);
    int32_t half[kGvsGlobalPoints];
    for (int j = 0; j < kGvsGlobalPoints; ++j) half[j] = group_half(j, p.radius);
    const LevelPolicy policy{kWindow, PointChoice::kBest, 4, 4, 0, 0, 0, 0, false};
    for (int32_t level = p.firstLevel; level >= p.lastLevel; --level) {
      if (level < 0 || level >= kGvsLevels) continue;  // Levels without lists are skipped.
      float sim[4];
      warp_level(gray, model->means[level], current, model->frame_shape, model->frames[level], sim);
      search_level_points(memory, model->frames[level], model->lists[level], p.globalMask[level],
                          half, policy, model->frame_shape);
      ShapeAffineBack(model->frame_shape, current, sim);
      if (p.asmOn != 0) ASMUpdate(model->shape_model, current, nullptr, nullptr, p.modes, 1.0f);
    }
  }
  for (int j = 0; j < kGvsGlobalPoints; ++j)
    outline[j] =
        Point{round_half_up(current->points[2 * j]), round_half_up(current->points[2 * j + 1])};
  give(memory, gray_block);
  return 0;
}

}  // extern "C"
}  // namespace quarnel
