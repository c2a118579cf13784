// The mouth model: a six-stage box check chooses between a one-level refinement of 12 x 12
// windows and the point stage of three-stage 16 x 16 cascades in two coarse-to-fine sweeps, each
// route constrained by its shape models; the search ends by mapping all 95 points back into the
// photo.
#include "landmarks/outline/mouth_model.h"

#include <cstring>
#include <initializer_list>
#include <memory>

#include "base/landmark_slots.h"
#include "landmarks/outline/owners.h"

namespace quarnel {

namespace {

constexpr int32_t kPointWindow = 16;
constexpr int32_t kBoxWidth = 24;
constexpr int32_t kBoxHeight = 16;
constexpr int32_t kBoxSide = 40;  // The level image reduced for the box check.
constexpr int32_t kRefineWindow = 12;
// Weak classifiers per stage, so a point cascade holds 50 in all and the box cascade below 220.
constexpr int32_t kStageSizes[kGvsMouthStages] = {5, 15, 30};
constexpr int32_t kBoxSizes[kGvsBoxStages] = {5, 15, 30, 40, 60, 70};
// Table thresholds are multiplied by this before they are compared with the integer score sums.
constexpr float kThresholdScale = 8192.0f;
constexpr uint8_t kPointRadius = 16;
constexpr uint8_t kRefineRadius = 12;
constexpr uint8_t kPlanModes = 13;

// Model point -> outline slot.
constexpr int32_t kSlots[kGvsMouthPoints] = {75, 76, 77, 78, 79, 80, 81, 91, 90, 89,
                                             88, 87, 94, 93, 92, 82, 83, 84, 85, 86};
// Points 17, 18 and 16 must come before 13, 12 and 14, because in point_stage a found lower point
// sets the search box of its partner.
constexpr int32_t kVisitOrder[kGvsMouthPoints] = {0, 6, 7,  11, 17, 16, 15, 3,  1,  2,
                                                  4, 5, 10, 9,  8,  13, 18, 19, 12, 14};

struct SweepMasks {
  uint8_t sweep[2][kGvsLevels][kGvsMouthPoints];
};
// Level 0 searches every point in both sweeps, while level 1 splits them into odd and even. The
// pairs 17-13, 18-12 and 16-14 share a sweep at each level; a pair split between sweeps would lose
// its box, since boxes last for one pass only. Point 11 is in neither level 2 list and is not
// searched there.
constexpr SweepMasks make_sweeps() {
  SweepMasks m{};
  for (int j = 0; j < kGvsMouthPoints; ++j) {
    m.sweep[0][0][j] = m.sweep[1][0][j] = 1;
    m.sweep[0][1][j] = j % 2 == 1;
    m.sweep[1][1][j] = j % 2 == 0;
  }
  for (int j : {1, 2, 4, 5, 7, 8, 10, 12, 14, 16, 18}) m.sweep[0][2][j] = 1;
  for (int j : {0, 3, 6, 9, 13, 15, 17, 19}) m.sweep[1][2][j] = 1;
  return m;
}
constexpr SweepMasks kSweeps = make_sweeps();

// The points whose window must also pass the two neighbour cascades in point_stage.
bool lower_lip(int32_t j) { return j == 12 || j == 13 || j == 14 || j == 16 || j == 17 || j == 18; }

// The stage pointers lead into the model's list block and are not freed here. The arrays fit the
// longest cascade, so `count` tells how many entries are in use.
struct Cascade {
  LutListRT* stages[kGvsBoxStages];
  float thresholds[kGvsBoxStages];
  int32_t count;
};

// Inclusive ranges. While `set` is false they hold window corners; a box handed over by a partner
// first holds point positions and is converted to corners when its point is visited.
struct Box {
  bool set;
  int32_t x0, x1, y0, y1;
};

}  // namespace

struct GvsMouthModel {
  // Set 0 scores the window itself; sets 1 and 2 test the windows 8 pixels to its left and right
  // for the lower_lip points.
  Cascade sets[kGvsMouthSets][kGvsLevels][kGvsMouthPoints];
  Cascade box;
  LutListRT* refine[kGvsMouthPoints];
  // One block for all classifier lists: the pointers in `sets`, `box` and `refine` stay valid only
  // as long as it does.
  void* list_block;
  LevelFrame frames[kGvsLevels];
  LevelFrame refine_frame;
  LevelFrame box_frame;  // 40 x 40 and its 41 x 41 integral images.
  // Indexed by level, then the refinement frame, then the box frame.
  void* frame_blocks[kGvsLevels + 2][3];
  ShapeModel* shapes[kGvsMouthShapeModels];
  Shape2D* level_means[kGvsLevels];
  // These shapes are scratch that a search overwrites, so a model can serve only one search at a
  // time. `working` and `refine_shape` are in work image coordinates, the two frame shapes in the
  // current level frame.
  Shape2D* frame_shape;
  Shape2D* working;
  Shape2D* refine_shape;
  Shape2D* refine_frame_shape;
  Shape2D* sub[kGvsMouthShapeModels];  // Scratch of each shape model's size.
  GvsSearchPlan point_plan;
  GvsSearchPlan refine_plan;
};

namespace {

// Also runs on a half-built model, whose unset members are null because the record was taken
// zeroed. The record goes last, as every other part is reached through it.
void release(GvsMouthModel* model, MemHandle memory) {
  give_block(memory, model->list_block);
  for (auto& blocks : model->frame_blocks)
    for (void* block : blocks) give_block(memory, block);
  for (ShapeModel*& shape : model->shapes) freeShapeModel(memory, &shape);
  for (Shape2D*& mean : model->level_means) freeShape2D(memory, &mean);
  for (Shape2D*& s : model->sub) freeShape2D(memory, &s);
  freeShape2D(memory, &model->frame_shape);
  freeShape2D(memory, &model->working);
  freeShape2D(memory, &model->refine_shape);
  freeShape2D(memory, &model->refine_frame_shape);
  give_block(memory, model);
}

// A mouth model that frees itself, with every part it holds, unless it is handed out.
struct ReleaseMouth {
  MemHandle memory = nullptr;
  void operator()(GvsMouthModel* model) const { release(model, memory); }
};
using MouthModelOwner = std::unique_ptr<GvsMouthModel, ReleaseMouth>;

// Runs the stages at (x, y); the summed score of all stages when every one passes.
bool passes(const Cascade& cascade, const LevelFrame& frame, int32_t x, int32_t y, int32_t* sum) {
  int32_t total = 0;
  for (int s = 0; s < cascade.count; ++s) {
    const LutListRT* list = cascade.stages[s];
    // The score carries over from stage to stage, and each threshold is held against the running
    // total. Stages of 3000 and 2000 pass a second threshold of 0.5 * 8192 = 4096, though 2000
    // alone would not. `sum` is written only when all stages pass.
    total +=
        RunLutListRT(list, frame.integral, frame.squared, x, y, list->winWidth, list->winHeight);
    if (static_cast<float>(total) < cascade.thresholds[s] * kThresholdScale) return false;
  }
  *sum = total;
  return true;
}

// The ranked windows' choice: none keeps the point (false), one or two take the best, more are
// clustered and the larger cluster's mean corner wins (the first on a tie).
bool choose(MemHandle memory, const RankedList& ranked, RankedRect* chosen, bool* failed) {
  if (ranked.count == 0) return false;
  *chosen = ranked.entries[0];
  if (ranked.count <= 2) return true;
  float samples[2 * kRankedListCapacity];
  int32_t labels[kRankedListCapacity];
  for (int32_t i = 0; i < ranked.count; ++i) {
    samples[2 * i] = static_cast<float>(ranked.entries[i].x);
    samples[2 * i + 1] = static_cast<float>(ranked.entries[i].y);
  }
  // The flag separates a failed clustering from an empty list, as both return false.
  if (KMeansCluster(memory, samples, ranked.count, 2, 2, labels, 10, 1.0) != kOk) {
    *failed = true;
    return false;
  }
  int32_t sx[2] = {}, sy[2] = {}, members[2] = {};
  for (int32_t i = 0; i < ranked.count; ++i) {
    sx[labels[i]] += ranked.entries[i].x;
    sy[labels[i]] += ranked.entries[i].y;
    ++members[labels[i]];
  }
  // At least three windows reach this point and the k-means leaves no cluster empty, so the
  // divisor is not zero. Only the corner is replaced; rank, width and height remain those of the
  // best window.
  const int win = members[1] > members[0] ? 1 : 0;
  chosen->x = sx[win] / members[win];
  chosen->y = sy[win] / members[win];
  return true;
}

inline float& px(Shape2D* s, int i) { return s->points[2 * i]; }
inline float& py(Shape2D* s, int i) { return s->points[2 * i + 1]; }

void set_point(Shape2D* s, int i, float x, float y) {
  px(s, i) = x;
  py(s, i) = y;
}

// Updates the listed working points with one of the lip models through its scratch shape.
void update_lips(GvsMouthModel* model) {
  Shape2D* w = model->working;
  Shape2D* upper = model->sub[1];
  // Points 0 to 11 are constrained and written back first, because the opening test and both lower
  // models read points 0, 6, 7 or 11 from the result.
  for (int i = 0; i < 12; ++i) set_point(upper, i, px(w, i), py(w, i));
  ASMUpdate(model->shapes[1], upper, nullptr, nullptr, -1, 1.0f);
  for (int i = 0; i < 12; ++i) set_point(w, i, px(upper, i), py(upper, i));
  // Compares the drop from the mouth corners to point 17 with the width over 2.5. Corners at x 100
  // and 150, y 200, give a limit of 20: point 17 at y 215 takes the twelve-point model, at y 225
  // the eight-point one.
  const double open = py(w, 17) - (py(w, 0) + py(w, 6)) / 2.0;
  const double wide = (px(w, 6) - px(w, 0)) / 2.5;
  // Pulls an inner point toward its outer partner: y 210 inside and 220 outside give 0.7 * 210 +
  // 0.3 * 220 = 213.
  auto blend = [w](int outer, int inner, float* x, float* y) {
    *x = 0.3f * px(w, outer) + 0.7f * px(w, inner);
    *y = 0.3f * py(w, outer) + 0.7f * py(w, inner);
  };
  float bx[3], by[3];
  blend(18, 12, &bx[0], &by[0]);
  blend(17, 13, &bx[1], &by[1]);
  blend(16, 14, &bx[2], &by[2]);
  if (open <= wide) {
    Shape2D* lower = model->sub[2];
    // A negative entry picks a blended point, so -2 stands for bx[1], the blend of 17 and 13; the
    // others are working point numbers.
    const int order[12] = {11, -1, -2, -3, 7, 6, 15, 16, 17, 18, 19, 0};
    for (int i = 0; i < 12; ++i) {
      if (order[i] < 0)
        set_point(lower, i, bx[-order[i] - 1], by[-order[i] - 1]);
      else
        set_point(lower, i, px(w, order[i]), py(w, order[i]));
    }
    ASMUpdate(model->shapes[2], lower, nullptr, nullptr, -1, 1.0f);
    // Only points 12 to 19 are taken back. Points 11, 7, 6 and 0 went in as neighbours, and keep
    // the values the first model gave them.
    for (int i = 1; i <= 3; ++i) set_point(w, 11 + i, px(lower, i), py(lower, i));
    for (int i = 6; i <= 10; ++i) set_point(w, 9 + i, px(lower, i), py(lower, i));
  } else {
    Shape2D* open_lip = model->sub[3];
    for (int i = 0; i < 3; ++i) set_point(open_lip, i, bx[i], by[i]);
    // The three blends and points 15 to 19 fill this shape, and all eight results return to points
    // 12 to 19.
    for (int i = 3; i < 8; ++i) set_point(open_lip, i, px(w, 12 + i), py(w, 12 + i));
    ASMUpdate(model->shapes[3], open_lip, nullptr, nullptr, -1, 1.0f);
    for (int i = 0; i < 8; ++i) set_point(w, 12 + i, px(open_lip, i), py(open_lip, i));
  }
}

// The six box stages over the 40 x 40 reduction of level image 0; true when one corner passes.
bool mouth_box_found(GvsMouthModel* model, MemHandle memory, const ImageChar* gray) {
  float sim[4];
  warp_level(gray, model->level_means[0], model->working, model->frame_shape, model->frames[0],
             sim);
  const LevelFrame& box = model->box_frame;
  // A failed reduction counts as no box, which sends the search to the point stage instead of
  // ending it.
  if (ResampleImage(memory, kGvsFrameSide, kGvsFrameSide, kGvsFrameSide, kBoxSide, kBoxSide,
                    kBoxSide, model->frames[0].image->rows[0], box.image->rows[0], 1, 1) != kOk)
    return false;
  IntegImage(box.image, box.integral, box.squared);
  const float s = static_cast<float>(kGvsFrameSide) / kBoxSide;
  Shape2D* f = model->frame_shape;
  // Frame coordinates are divided by 200 / 40 = 5, and half the 24 x 16 box is taken off to get
  // its corner. Points 0 and 6 at x 60 and 140 give 100 / 5 - 12 = 8.
  const float cx = (px(f, 0) + px(f, 6)) / 2 / s - 12;
  const float cy = (py(f, 3) + py(f, 17)) / 2 / s - 8;
  // Scans four pixels either way, so a corner estimate of (8, 12) tries 81 corners and stops at
  // the first that passes.
  for (auto y = static_cast<int32_t>(cy - 4); y <= static_cast<int32_t>(cy + 4); ++y) {
    for (auto x = static_cast<int32_t>(cx - 4); x <= static_cast<int32_t>(cx + 4); ++x) {
      // The far edge may lie on the last integral row or column, so x reaches at most 40 - 24 =
      // 16.
      if (x < 0 || y < 0 || x + kBoxWidth >= kBoxSide + 1 || y + kBoxHeight >= kBoxSide + 1)
        continue;
      int32_t sum;
      if (passes(model->box, box, x, y, &sum)) return true;
    }
  }
  return false;
}

int32_t refine_route(GvsMouthModel* model, MemHandle memory, const ImageChar* gray,
                     const GvsSearchPlan& plan, Point* outline) {
  // The plan's levels only set the number of passes here, two for each level; the frame is the
  // same each time. The default plan, level 0 alone, gives two.
  const int32_t passes_count = (plan.firstLevel + 1 - plan.lastLevel) * 2;
  // Entries are ranked at corner + (1, 2) and the vote adds (5, 5), so a point ends at its
  // window's corner plus (6, 7).
  const LevelPolicy policy{kRefineWindow, PointChoice::kVote, 0, 0, 1, 2, 5, 5, true};
  const ShapeModel* refine_model = model->shapes[4];
  for (int32_t pass = 0; pass < passes_count; ++pass) {
    float sim[4];
    // Each pass warps through the shape that the previous pass moved and constrained.
    warp_level(gray, refine_model->mean, model->refine_shape, model->refine_frame_shape,
               model->refine_frame, sim);
    int32_t half[kGvsMouthPoints];
    // The default radius 12 gives 288 >> 5 = 9 on the first pass, and 312 >> 5 = 9 on the next.
    const int32_t d = (plan.radius * (pass == 0 ? 24 : 26)) >> 5;
    for (int32_t& h : half) h = d;
    if (search_level_points(memory, model->refine_frame, model->refine, &plan.mouthMask[0][0], half,
                            policy, model->refine_frame_shape) != kOk)
      return kGvsFailed;
    // Must use the `sim` of this pass's warp. The shape model is applied afterwards, in work image
    // coordinates.
    ShapeAffineBack(model->refine_frame_shape, model->refine_shape, sim);
    if (plan.asmOn != 0)
      ASMUpdate(model->shapes[4], model->refine_shape, nullptr, nullptr, -1, 1.0f);
  }
  // The outline is written once, after the last pass, so a failed pass or an empty plan leaves it
  // unchanged.
  if (passes_count > 0) {
    for (int j = 0; j < kGvsMouthPoints; ++j)
      outline[kMouthLeft + j] = Point{round_half_up(px(model->refine_shape, j)),
                                      round_half_up(py(model->refine_shape, j))};
  }
  return kOk;
}

int32_t point_stage(GvsMouthModel* model, MemHandle memory, const ImageChar* gray,
                    const GvsSearchPlan& plan, Point* outline) {
  const int32_t span = plan.firstLevel + 1 - plan.lastLevel;
  bool failed = false;
  for (int32_t k = 0; k < 2 * span; ++k) {
    // With the default plan the span is 3, so k from 0 to 5 visits levels 2, 1, 0 in sweep 0 and
    // again in sweep 1.
    const int32_t level = kGvsCoarsestLevel - (k % kGvsLevels);
    const int32_t sweep = k / span;
    if (sweep > 1) break;
    const int32_t n = level_side(level);
    const LevelFrame& frame = model->frames[level];
    float sim[4];
    warp_level(gray, model->level_means[level], model->working, model->frame_shape, frame, sim);
    // Cleared for each pass, since the boxes are in this level's pixels.
    Box boxes[kGvsMouthPoints] = {};
    Shape2D* f = model->frame_shape;
    // The largest corner that a search box may hold: 183, 83 and 33 for the sides 200, 100 and 50.
    const int32_t top = n - kPointWindow - 1;
    auto inside = [n](int32_t x, int32_t y) {
      return x >= 0 && y >= 0 && x + kPointWindow < n + 1 && y + kPointWindow < n + 1;
    };
    for (const int32_t j : kVisitOrder) {
      if (kSweeps.sweep[sweep][level][j] == 0) continue;
      Box& box = boxes[j];
      if (!box.set) {
        const float x = px(f, j), y = py(f, j);
        // Corners from x - 16 to x put the window's centre within 8 pixels of the point: x 100
        // scans corners 84 to 100, centres 92 to 108.
        box.x0 = static_cast<int32_t>(x - 16) > 0 ? static_cast<int32_t>(x - 16) : 0;
        box.x1 = static_cast<int32_t>(x < static_cast<float>(top) ? x : static_cast<float>(top));
        if (j == 13) {
          // Point 13 sits a quarter of the way down its window, not half, so y - 12 to y + 4 gives
          // the same 8 pixels either way.
          box.y0 = static_cast<int32_t>(y - 12) > 0 ? static_cast<int32_t>(y - 12) : 0;
          box.y1 = static_cast<int32_t>(y + 4 < static_cast<float>(top) ? y + 4
                                                                        : static_cast<float>(top));
        } else {
          box.y0 = static_cast<int32_t>(y - 16) > 0 ? static_cast<int32_t>(y - 16) : 0;
          box.y1 = static_cast<int32_t>(y < static_cast<float>(top) ? y : static_cast<float>(top));
        }
      } else {
        // Turns a partner's box from point positions into corners by taking off the point's offset
        // inside the window: 8 across, and 8 down or 4 for point 13.
        const int32_t dy = j == 13 ? 4 : 8;
        box.x0 = box.x0 - 8 > 0 ? box.x0 - 8 : 0;
        box.x1 = box.x1 - 8 < top ? box.x1 - 8 : top;
        box.y0 = box.y0 - dy > 0 ? box.y0 - dy : 0;
        box.y1 = box.y1 - dy < top ? box.y1 - dy : top;
      }
      RankedRect entries[kRankedListCapacity];
      RankedList ranked{0, entries};
      for (int32_t y = box.y0; y <= box.y1; ++y) {
        for (int32_t x = box.x0; x <= box.x1; ++x) {
          int32_t sum = 0;
          if (lower_lip(j)) {
            // Both neighbour windows must fit as well, which keeps these points at least 8 pixels
            // further from the left and right edges.
            if (!inside(x - 8, y) || !inside(x + 8, y) || !inside(x, y)) continue;
            int32_t context;
            // The neighbours only accept or reject; their sums are dropped, and set 0's score
            // alone ranks the window.
            if (!passes(model->sets[1][level][j], frame, x - 8, y, &context)) continue;
            if (!passes(model->sets[2][level][j], frame, x + 8, y, &context)) continue;
          } else if (!inside(x, y)) {
            continue;
          }
          if (!passes(model->sets[0][level][j], frame, x, y, &sum)) continue;
          InsertSortRankedRects(&ranked, sum, x, y, kPointWindow, kPointWindow);
        }
      }
      RankedRect chosen;
      // A point without a window keeps its mean-fitted position and hands over no box, so its
      // partner searches the default one.
      if (!choose(memory, ranked, &chosen, &failed)) continue;
      const int32_t qy = j == 13 ? chosen.h / 4 : chosen.h / 2;
      const Point centre{chosen.x + chosen.w / 2, chosen.y + qy};
      set_point(f, j, static_cast<float>(centre.x), static_cast<float>(centre.y));
      const int32_t above = j == 17 ? 13 : j == 18 ? 12 : j == 16 ? 14 : -1;
      if (above >= 0) {
        Box& b = boxes[above];
        b.set = true;
        b.x0 = chosen.x;
        b.x1 = chosen.x + chosen.w;
        // The partner is sought from above the chosen corner to a quarter window below it,
        // reaching higher at level 0. A corner at y 80 gives 68 to 84 there and 76 to 84 at the
        // other levels.
        b.y0 = chosen.y - (level == 0 ? 3 * chosen.h / 4 : chosen.h / 4);
        b.y1 = chosen.y + chosen.h / 4;
      }
    }
    // Checked before mapping back, so `working` and the outline still hold the last completed
    // pass.
    if (failed) return kGvsFailed;
    ShapeAffineBack(f, model->working, sim);
    // The outline is refreshed after each constrained pass. With the shape update off, the passes
    // still move `working` but do not write the outline.
    if (plan.asmOn != 0) {
      update_lips(model);
      for (int j = 0; j < kGvsMouthPoints; ++j)
        outline[kSlots[j]] =
            Point{round_half_up(px(model->working, j)), round_half_up(py(model->working, j))};
    }
  }
  return kOk;
}

// The cursor and table pointers are passed by address and move past what was read, so successive
// calls must follow the tables' order. A point cascade of 50 classifiers consumes 250 config
// bytes, 100 range values and 50 lookup tables.
void build_cascade(Cascade* cascade, uint8_t** cursor, int32_t stages, const int32_t* sizes,
                   int32_t width, int32_t height, const uint8_t** configs, const float** ranges,
                   const uint8_t** luts, const float* thresholds) {
  cascade->count = stages;
  for (int s = 0; s < stages; ++s) {
    LutListRT* list = makeLutListRT_buff(*cursor, sizes[s], kGvsBins, width, height);
    *cursor += lut_list_bytes(sizes[s], kGvsBins);
    for (int i = 0; i < sizes[s]; ++i) {
      build_weak_classifier(list->items[i], *configs, *ranges, *luts);
      *configs += 5;
      *ranges += 2;
      *luts += kGvsLutBytes;
    }
    cascade->stages[s] = list;
    cascade->thresholds[s] = thresholds[s];
  }
}

}  // namespace

GvsMouthModel* create_mouth_model(MemHandle memory, const uint8_t* table,
                                  const MouthTables& tables) {
  if (table == nullptr) return nullptr;
  auto record = take_zeroed<GvsMouthModel>(memory);
  if (!record) return nullptr;
  // From here on, any early return frees whatever has been built so far.
  MouthModelOwner model(record.release(), {memory});
  // This total must match the cursor steps below list for list; a list added to one and not the
  // other would run past the block or waste space.
  size_t bytes = 0;
  for (int s = 0; s < kGvsMouthStages; ++s)
    bytes +=
        kGvsMouthSets * kGvsLevels * kGvsMouthPoints * lut_list_bytes(kStageSizes[s], kGvsBins);
  for (int s = 0; s < kGvsBoxStages; ++s) bytes += lut_list_bytes(kBoxSizes[s], kGvsBins);
  bytes += kGvsMouthPoints * lut_list_bytes(kGvsWeakPerList, kGvsBins);
  auto* cursor = static_cast<uint8_t*>(take_block(memory, bytes));
  model->list_block = cursor;
  if (cursor == nullptr) return nullptr;
  for (int set = 0; set < kGvsMouthSets; ++set) {
    const uint8_t* configs = tables.set_configs[set];
    const float* ranges = tables.set_ranges[set];
    const uint8_t* luts = table + kGvsMouthSetOffsets[set];
    // The table pointers run on through levels and points and restart only with a new set.
    // Thresholds are indexed directly: level 1, point 4 starts at (20 + 4) * 3 = 72.
    for (int level = 0; level < kGvsLevels; ++level)
      for (int j = 0; j < kGvsMouthPoints; ++j)
        build_cascade(&model->sets[set][level][j], &cursor, kGvsMouthStages, kStageSizes,
                      kPointWindow, kPointWindow, &configs, &ranges, &luts,
                      tables.set_thresholds[set] + (level * kGvsMouthPoints + j) * kGvsMouthStages);
  }
  {
    const uint8_t* configs = tables.box_configs;
    const float* ranges = tables.box_ranges;
    const uint8_t* luts = table + kGvsMouthBoxOffset;
    build_cascade(&model->box, &cursor, kGvsBoxStages, kBoxSizes, kBoxWidth, kBoxHeight, &configs,
                  &ranges, &luts, tables.box_thresholds);
  }
  for (int j = 0; j < kGvsMouthPoints; ++j) {
    LutListRT* list =
        makeLutListRT_buff(cursor, kGvsWeakPerList, kGvsBins, kRefineWindow, kRefineWindow);
    cursor += lut_list_bytes(kGvsWeakPerList, kGvsBins);
    for (int i = 0; i < kGvsWeakPerList; ++i) {
      const int weak = j * kGvsWeakPerList + i;
      build_weak_classifier(list->items[i], tables.refine_configs + 5 * weak,
                            tables.refine_ranges + 2 * weak,
                            table + kGvsMouthRefineOffset + kGvsLutBytes * weak);
    }
    model->refine[j] = list;
  }
  bool ok = true;
  for (int level = 0; ok && level < kGvsLevels; ++level)
    ok = make_level_frame(memory, model->frame_blocks[level], level_side(level),
                          &model->frames[level]);
  ok = ok && make_level_frame(memory, model->frame_blocks[kGvsLevels], kGvsFrameSide,
                              &model->refine_frame);
  ok = ok &&
       make_level_frame(memory, model->frame_blocks[kGvsLevels + 1], kBoxSide, &model->box_frame);
  // The three pointers run through the models' data back to back, so each must advance by exactly
  // what its model used.
  const float* mean = tables.means;
  const float* values = tables.eigenvalues;
  const float* vectors = tables.eigenvectors;
  for (int m = 0; ok && m < kGvsMouthShapeModels; ++m) {
    const int32_t n = kGvsMouthModelPoints[m], modes = kGvsMouthModelModes[m];
    ShapeModel* shape = makeShapeModel(memory, n, modes, 0.95f);
    model->shapes[m] = shape;
    model->sub[m] = makeShape2D(memory, n);
    ok = shape != nullptr && model->sub[m] != nullptr;
    if (!ok) break;
    std::memcpy(shape->mean->points, mean, sizeof(float) * 2 * n);
    mean += 2 * n;
    for (int k = 0; k < modes; ++k) {
      shape->eigenvalues[k] = values[k];
      // Each mode is bounded symmetrically by a multiple of its deviation: a limit of 3 and an
      // eigenvalue of 4 give about -6 to 6.
      shape->upper[k] = kGvsMouthModelLimits[m] * FastSqrt(values[k]);
      shape->lower[k] = -shape->upper[k];
    }
    values += modes;
    for (int r = 0; r < 2 * n; ++r)
      std::memcpy(shape->vectors[r], vectors + r * modes, sizeof(float) * modes);
    vectors += 2 * n * modes;
  }
  // Scales of 1, 1/2 and 1/4 match the frame sides 200, 100 and 50. Shape model 0 must be filled
  // before this.
  for (int level = 0; ok && level < kGvsLevels; ++level) {
    model->level_means[level] = makeShape2D(memory, kGvsMouthPoints);
    ok = model->level_means[level] != nullptr;
    if (ok)
      scaleShape2D(model->shapes[0]->mean, model->level_means[level],
                   1.0f / static_cast<float>(1 << level));
  }
  model->frame_shape = ok ? makeShape2D(memory, kGvsMouthPoints) : nullptr;
  model->working = ok ? makeShape2D(memory, kGvsMouthPoints) : nullptr;
  model->refine_shape = ok ? makeShape2D(memory, kGvsMouthPoints) : nullptr;
  model->refine_frame_shape = ok ? makeShape2D(memory, kGvsMouthPoints) : nullptr;
  ok = ok && model->frame_shape && model->working && model->refine_shape &&
       model->refine_frame_shape;
  if (!ok) return nullptr;
  // Neither route reads the plans' mode counts: every update here uses all modes.
  model->point_plan = make_plan(kGvsCoarsestLevel, 0, kPointRadius, kPlanModes);
  std::memset(model->point_plan.mouthMask, 1, sizeof(model->point_plan.mouthMask));
  model->refine_plan = make_plan(0, 0, kRefineRadius, kPlanModes);
  // The refinement reads only row 0 of the mask, so only that row is switched on.
  std::memset(model->refine_plan.mouthMask[0], 1, sizeof(model->refine_plan.mouthMask[0]));
  return model.release();
}

extern "C" {

GvsMouthModel* gvs_create_mouth(MemHandle memory, const uint8_t* table) {
  const MouthTables* tables = builtin_mouth_tables();
  return tables == nullptr ? nullptr : create_mouth_model(memory, table, *tables);
}

// Clearing the caller's pointer makes a second call return early.
void gvs_release_mouth(GvsMouthModel** model, MemHandle memory) {
  if (model == nullptr || *model == nullptr) return;
  release(*model, memory);
  *model = nullptr;
}

int32_t gvs_search_mouth(GvsMouthModel* model, MemHandle memory, const GvsImage* image, int32_t,
                         int32_t, int32_t, int32_t, Point* outline, const GvsSearchPlan* plan,
                         int32_t, int32_t mode, const GvsRotation* rotation, const GvsCrop* crop) {
  // The zoom width is a divisor at the end, so zero is turned away here. A null plan is allowed
  // and selects the chosen route's default.
  if (model == nullptr || image == nullptr || image->data == nullptr || outline == nullptr ||
      rotation == nullptr || crop == nullptr || crop->zoomWidth == 0)
    return kGvsNullArgument;
  GrayCopy gray;
  if (const int32_t made = make_gray_copy(memory, image, &gray); made != kOk) return made;
  int32_t result = kOk;
  // In any other mode the outline is only mapped back into the photo.
  if (mode == kGvsSearchFull) {
    // Both starting shapes are loaded before the route is known, because the box check itself
    // works from `working`. They come from different outline slots: the kSlots points and the run
    // from kMouthLeft.
    for (int j = 0; j < kGvsMouthPoints; ++j) {
      set_point(model->working, j, static_cast<float>(outline[kSlots[j]].x),
                static_cast<float>(outline[kSlots[j]].y));
      set_point(model->refine_shape, j, static_cast<float>(outline[kMouthLeft + j].x),
                static_cast<float>(outline[kMouthLeft + j].y));
    }
    if (mouth_box_found(model, memory, gray.image))
      result = refine_route(model, memory, gray.image, plan ? *plan : model->refine_plan, outline);
    else
      result = point_stage(model, memory, gray.image, plan ? *plan : model->point_plan, outline);
  }
  // On failure the outline stays in work image coordinates, and may already hold points from
  // completed passes.
  if (result != kOk) return result;
  // The rotation is undone before the scale and the crop offset, in the coordinates the search
  // used. The loop then covers every landmark, not just the mouth's.
  PntsRotateBack(outline, outline, rotation);
  for (int i = 0; i < kLandmarkCount; ++i) {
    // The product is taken in 64 bits so that it cannot overflow before the division: x 150 with
    // crop width 400, zoom width 200 and left 30 gives 330. Both axes use the width ratio, so the
    // scale is uniform.
    outline[i].x = static_cast<int32_t>(int64_t{outline[i].x} * crop->cropWidth / crop->zoomWidth) +
                   crop->left;
    outline[i].y =
        static_cast<int32_t>(int64_t{outline[i].y} * crop->cropWidth / crop->zoomWidth) + crop->top;
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
