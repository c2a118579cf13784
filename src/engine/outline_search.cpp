// The full 95-point outline search of one face, in two calls: QNV_KeySheetToServer cuts the
// face's search image (turning it upright through a work image when its roll is off the quarter
// turns), and QNV_OutlineByKeySheet runs the five search stages and maps the points back.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/image/image.h"
#include "base/numeric.h"
#include "engine/outline_search.h"
#include "engine/reset.h"

namespace quarnel {
namespace {

constexpr int32_t kWorkSide = 800;
constexpr int32_t kWorkCentre = kWorkSide / 2;
constexpr float kPi = 3.1415927f;
// What a work pixel shows beyond the image: Y 255, U 128, V 128, packed as the getter packs them.
constexpr uint32_t kOutsidePixel = 0xFF8080;

int32_t round_half_away(float value) { return to_int(value < 0 ? value - 0.5f : value + 0.5f); }

// The centre of a rectangle in whole pixels, halves truncated.
Point centre_of(const Rect& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Each edge at or past the limit is the limit less one.
int32_t inside(int32_t value, int32_t limit) { return std::min(std::max(value, 0), limit - 1); }

uint32_t sample(const Offscreen& image, float x, float y) {
  const int32_t px = round_half_away(x), py = round_half_away(y);
  if (px < 0 || py < 0 || px >= image.width || py >= image.height) return kOutsidePixel;
  return qnvImgGetPixel(&image, px, py);
}

// Fills the work image with the face turned upright about the grown rectangle's centre.
void fill_work_image(const OutlineSearch& search, const Offscreen& image) {
  const float* back = search.back;
  const Offscreen& work = search.work_image;
  for (int32_t v = 0; v < kWorkSide; ++v) {
    uint8_t* row = work.ppu8Plane[0] + int64_t{v} * work.pi32Pitch[0];
    for (int32_t u = 0; u < kWorkSide; u += 2) {
      uint32_t pair[2];
      for (int32_t i = 0; i < 2; ++i) {
        const float fu = static_cast<float>(u + i), fv = static_cast<float>(v);
        pair[i] = sample(image, back[0] * fu + back[1] * fv + back[2],
                         back[3] * fu + back[4] * fv + back[5]);
      }
      row[2 * u] = static_cast<uint8_t>(pair[0] >> 16);
      row[2 * u + 1] =
          static_cast<uint8_t>((((pair[0] >> 8) & 0xFF) + ((pair[1] >> 8) & 0xFF)) / 2);
      row[2 * u + 2] = static_cast<uint8_t>(pair[1] >> 16);
      row[2 * u + 3] = static_cast<uint8_t>(((pair[0] & 0xFF) + (pair[1] & 0xFF)) / 2);
    }
  }
}

// Builds the turned work image and the face's window in it; false when nothing could be made.
bool turn_face(EngineContext& context, const Rect& face, int32_t roll, Offscreen& source,
               Rect& window) {
  OutlineSearch& search = context.outline_search;
  const Offscreen& image = context.current_image;
  const int32_t margin_x = face.width() / 4, margin_y = face.height() / 4;
  Rect grown = {std::max(face.left - margin_x, 0), std::max(face.top - margin_y, 0),
                inside(face.right + margin_x, image.width & ~1),
                inside(face.bottom + margin_y, image.height)};
  grown = {grown.left & ~1, grown.top & ~1, grown.right & ~1, grown.bottom & ~1};
  const int32_t side = std::max(grown.width(), grown.height());
  if (side <= 0) return false;
  const float zoom = static_cast<float>(kWorkSide) / static_cast<float>(side);
  const Point grown_centre = centre_of(grown);
  const float cx = static_cast<float>(grown_centre.x);
  const float cy = static_cast<float>(grown_centre.y);
  const float angle = static_cast<float>(roll) * kPi / 180;
  const float c = std::cos(angle), s = std::sin(angle);
  const float half = static_cast<float>(kWorkCentre);
  search.back[0] = search.back[4] = c / zoom;
  search.back[1] = s / zoom;
  search.back[3] = -s / zoom;
  search.back[2] = cx - half * (c + s) / zoom;
  search.back[5] = cy - half * (c - s) / zoom;
  if (qnvImgCreate(context.memory, &search.work_image, kInteriorYuyv, kWorkSide, kWorkSide) !=
      kOk) {
    search.work_image = {};
    return false;
  }
  Offscreen readable{};
  _ConvertImgForUtil(&readable, &image);
  fill_work_image(search, readable);
  source = {kFormatYuyv,
            kWorkSide,
            kWorkSide,
            {search.work_image.ppu8Plane[0]},
            {search.work_image.pi32Pitch[0]}};
  const Point face_centre = centre_of(face);
  const float fx = static_cast<float>(face_centre.x) - cx;
  const float fy = static_cast<float>(face_centre.y) - cy;
  const int32_t u = to_int(half + zoom * (fx * c - fy * s));
  const int32_t v = to_int(half + zoom * (fx * s + fy * c));
  const int32_t half_width = round_half_away(zoom * static_cast<float>(face.width())) / 2;
  const int32_t half_height = round_half_away(zoom * static_cast<float>(face.height())) / 2;
  window = {u - half_width, v - half_height, u + half_width, v + half_height};
  return true;
}

// A point of the search image in the current image, one pixel inside its border.
Point mapped_back(const float* m, Point point, const Offscreen& image) {
  const float x = static_cast<float>(point.x), y = static_cast<float>(point.y);
  auto border = [](int32_t value, int32_t limit) {
    if (value <= 0) return 1;
    if (value >= limit - 1) return limit - 2;
    return value;
  };
  return {border(round_half_away(m[0] * x + m[1] * y + m[2]), image.width),
          border(round_half_away(m[3] * x + m[4] * y + m[5]), image.height)};
}

// What every stage of the search reads: the models' table, the search image, the face's window in
// it, and the outline that each stage refines in place.
struct StageInput {
  MemHandle memory;
  const uint8_t* table;
  const GvsImage* image;
  const GvsRect& window;
  Point* outline;
};

// The value the stages are given for the argument they do not read.
constexpr int32_t kUnread = 1;

// Makes a stage's model from the table, runs its search over the window (a model that could not be
// made is the search's to refuse) and gives the model back. `tail` is what the search takes after
// the common arguments.
template <typename Model, typename... Tail>
[[nodiscard]] int32_t run_stage(const StageInput& input,
                                Model* (*create)(MemHandle, const uint8_t*),
                                int32_t (*search)(Model*, MemHandle, const GvsImage*, int32_t,
                                                  int32_t, int32_t, int32_t, Point*,
                                                  const GvsSearchPlan*, int32_t, Tail...),
                                void (*release)(Model**, MemHandle),
                                std::type_identity_t<Tail>... tail) {
  Model* model = create(input.memory, input.table);
  const GvsRect& window = input.window;
  const int32_t result = search(model, input.memory, input.image, window.x, window.y, window.width,
                                window.height, input.outline, nullptr, kUnread, tail...);
  release(&model, input.memory);
  return result;
}

// The whole face, both eyes, each eye, then the mouth, which also turns the points back; the first
// stage to fail ends the search.
int32_t run_stages(EngineContext& context, Point* shape) {
  OutlineSearch& search = context.outline_search;
  const StageInput input = {context.memory, context.init.outline_table, &search.search,
                            search.window, context.outlines[search.face].points};
  int32_t result = run_stage(input, gvs_create_global, gvs_search_global, gvs_release_global, shape,
                             kGvsSearchFull);
  if (result == kOk) {
    result = run_stage(input, gvs_create_eye, gvs_search_eye, gvs_release_eye, kGvsSearchFull);
  }
  if (result == kOk) {
    result = run_stage(input, gvs_create_lefteye, gvs_search_lefteye, gvs_release_lefteye,
                       kGvsSearchFull);
  }
  if (result == kOk) {
    result = run_stage(input, gvs_create_righteye, gvs_search_righteye, gvs_release_righteye,
                       kGvsSearchFull);
  }
  if (result == kOk) {
    result = run_stage(input, gvs_create_mouth, gvs_search_mouth, gvs_release_mouth, kGvsSearchFull,
                       &search.rotation, &search.crop);
  }
  return result;
}

[[nodiscard]] int32_t run_outline_search(EngineContext& context, Point* shape,
                                         OutlineEntry* entry) {
  OutlineSearch& search = context.outline_search;
  if (!shape || !search.search.data || search.face < 0 || search.face >= kMaxFaces) {
    return kErrInvalidParam;
  }
  if (!context.init.outline_table) return kErrNoOutlineTable;
  if (const int32_t result = run_stages(context, shape); result != kOk) return result;
  OutlineRecord& outline = context.outlines[search.face];
  for (Point& point : outline.points)
    point = mapped_back(search.back, point, context.current_image);
  outline.count = kLandmarkCount;
  if (entry) *entry = {outline.points, kLandmarkCount};
  return kOk;
}

}  // namespace

void release_outline_search(EngineContext& context) {
  OutlineSearch& search = context.outline_search;
  if (search.work_image.ppu8Plane[0]) qnvImgRelease(context.memory, &search.work_image);
  search.work_image = {};
  if (search.search.data) MMemFree(context.memory, search.search.data);
  search.search.data = nullptr;
}

void* QNV_KeySheetToServer(EngineHandle engine, int32_t face) {
  qnvJPrintf("\n=============QNV_KeySheetToServer============\n");
  EngineContext* context = context_of(engine);
  if (!context || face < 0 || face >= context->face_count || face >= kMaxFaces) return nullptr;
  release_outline_search(*context);
  OutlineSearch& search = context->outline_search;
  search.face = face;
  const Rect& rect = context->rects[face];
  const int32_t roll = context->rolls[face];
  Offscreen source = context->current_image;
  Rect window = rect;
  int32_t orientation = orientation_of_roll(roll);
  if (orientation != 0) {
    std::fill_n(search.back, 6, 0.0f);
    search.back[0] = search.back[4] = 1;
  } else if (!turn_face(*context, rect, roll, source, window)) {
    return &search.window;
  } else {
    orientation = kOrientUpright;
  }
  search.search.data = static_cast<uint8_t*>(MMemAlloc(context->memory, kGvsWorkImageBytes));
  if (!search.search.data) return &search.window;
  // A cut that fails leaves the work image and its records unfilled: without the buffer the outline
  // search refuses to run rather than read it.
  if (GVS_RotResize(context->memory, &source, &search.search, orientation, window.left, window.top,
                    window.width(), window.height(), &search.window, &search.rotation,
                    &search.crop) != kOk) {
    MMemFree(context->memory, search.search.data);
    search.search.data = nullptr;
  }
  return &search.window;
}

int32_t QNV_OutlineByKeySheet(EngineHandle engine, Point* shape, OutlineEntry* entry) {
  qnvJPrintf("\n=============QNV_OutlineByKeySheet============\n");
  EngineContext* context = context_of(engine);
  if (!context) return kErrInvalidParam;
  const int32_t result = run_outline_search(*context, shape, entry);
  release_outline_search(*context);
  return result;
}

}  // namespace quarnel
