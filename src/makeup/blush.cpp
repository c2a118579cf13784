// Blush: a gray template drawn for the left cheek, mapped onto each cheek by its three key points
// (the right cheek's mirrored), cut by the eye masks, faded by the face mask outside the face and
// laid on by multiply. Several gray planes give several colours: mixed into one colour template
// when their intensities agree, else painted plane by plane.
//
// Each side is one job with its own pool over a slice of one block, sized from the side's mapped
// rectangle.
#include <cstring>
#include <limits>

#include "base/buffer.h"
#include "base/image/formats.h"
#include "makeup/face_fade.h"
#include "makeup/job_pools.h"

namespace quarnel {
namespace {

// One side's single-colour job. It owns nothing: its pointers borrow from the caller or from the
// frame that builds the jobs, so all of that must outlive the run. The job allocates from `pool`
// and must release to the same handle.
struct BlushJob {
  MemHandle pool;
  const Offscreen* image;
  // The non-blank part of the template. Its `rect` is in template coordinates, and its `data`
  // points at that rectangle's top-left byte, not at the template's.
  AreaMask view;
  const Point* templ_points;
  const Point* triple;
  const AreaMask* eye;
  const MakeupMask* face;
  uint32_t colour;
  int32_t intensity;
  // The job functions return void, so this is how they report. It starts as kOk, and a side that
  // finds nothing to paint leaves it so.
  int32_t result;
};

struct MultiColourJob {
  MemHandle pool;
  const Offscreen* image;
  // This side's own copy of the template, already mirrored for the right cheek, so the job needs
  // no knowledge of which side it serves.
  const Offscreen* templ;
  const Point* templ_points;
  const Point* triple;
  const AreaMask* eye;
  const MakeupMask* face;
  int32_t intensity;
  int32_t result;
};

// A template whose image has format 0 counts as absent, just like a null pointer.
bool template_present(const MakeupModel* templ) { return templ && templ->image.format != 0; }

// Both sides get a slice of the same size, so the larger need decides, plus 65536 bytes to spare.
// With one byte a pixel, a rectangle 103 wide and 50 high needs 50 rows of 104 bytes: 5200 + 65536
// = 70736.
int64_t pool_slice(const Rect& left, const Rect& right, int bytes_per_pixel) {
  auto need = [&](const Rect& rect) -> int64_t {
    // Columns left of the image are not counted, but nothing is cut on the right, as the image
    // size is not known here. Widening to 64 bits before subtracting prevents overflow, and a
    // rectangle wholly off the left edge counts as zero.
    const int64_t width = std::max<int64_t>(0, int64_t{rect.right} - std::max(rect.left, 0));
    const int64_t height = std::max<int64_t>(0, int64_t{rect.bottom} - std::max(rect.top, 0));
    return height * round_up<int64_t>(width * bytes_per_pixel, 4);
  };
  return std::max(need(left), need(right)) + 65536;
}

// The template's key points for the right cheek: the left cheek's, mirrored.
void mirror_points(const MakeupModel& templ, Point (&mirrored)[3]) {
  // The order is kept, so mirrored point k still pairs with the right cheek's point k in the
  // three-point mapping.
  for (int k = 0; k < 3; ++k) mirrored[k] = mirrored_point(templ.points[k], templ.image.width);
}

// What a side's job is given: its pool (or the caller's memory), the template's key points (the
// right cheek's mirrored), the cheek's and the eye mask.
struct Side {
  MemHandle memory;
  const Point* templ_points;
  const Point* triple;
  const AreaMask* eye;
};

// Runs one job a side, left then right: `make_job(side, Side)` fills it. With `pooled` each side
// allocates from its own pool, sized from the side's template rectangle `sources[side]` once
// mapped onto the cheek.
template <typename Job, typename MakeJob>
int32_t run_sides(MemHandle memory, void* thread, bool pooled, const MakeupModel& templ,
                  const Point* const (&triples)[2], const AreaMask* const (&eyes)[2],
                  const Rect (&sources)[2], int bytes_per_pixel, MakeupJob work, MakeJob make_job) {
  // The jobs hold pointers into `mirrored` and handles from `pools`, both on this frame, so both
  // jobs must have finished when run_side_jobs returns.
  Point mirrored[3];
  mirror_points(templ, mirrored);
  const Point* const templ_points[2] = {templ.points, mirrored};
  JobPools pools;
  if (pooled) {
    // The jobs are later given these same point pairs, so the rectangles measured here describe
    // the same mapping that the jobs carry out.
    const Rect rects[2] = {qfmDeformRectByThreePts(sources[0], templ_points[0], triples[0]),
                           qfmDeformRectByThreePts(sources[1], templ_points[1], triples[1])};
    if (const int32_t result =
            pools.create(memory, pool_slice(rects[0], rects[1], bytes_per_pixel))) {
      return result;
    }
  }
  Job jobs[kMakeupJobs];
  // The arrays above hold two entries, left first, so kMakeupJobs must not exceed two.
  for (int side = 0; side < kMakeupJobs; ++side) {
    jobs[side] = make_job(
        side, Side{pooled ? pools[side] : memory, templ_points[side], triples[side], eyes[side]});
  }
  return run_side_jobs(thread, work, jobs);
}

// The single-colour blush of both sides; with `pooled` each side allocates from its own pool.
int32_t blush_sides(MemHandle memory, void* thread, bool pooled, const Offscreen* image,
                    const Point* left, const Point* right, const AreaMask* left_eye,
                    const AreaMask* right_eye, const MakeupModel* templ, uint32_t colour,
                    int32_t intensity, const MakeupMask* face_mask) {
  if (!image || !left || !right) return kErrInvalidParam;
  // The order of these checks decides which code a caller sees. QFM_Blush relies on this one: it
  // passes an absent template through so that kMakeupNoTemplate is reported from here.
  if (!template_present(templ)) return kMakeupNoTemplate;
  if (templ->count != 3 || !templ->points) return kMakeupBadPointCount;
  if (!readable_gray(templ->image)) return kMakeupTemplateFormat;
  const int32_t width = templ->image.width, height = templ->image.height;
  const MakeupMask source = {templ->image.ppu8Plane[0], templ->image.pi32Pitch[0], width, height};
  // Zeroed first, because the scope exit below also runs when a creation fails, and then at least
  // one of the two may never have been created.
  MakeupMask copy{}, mirror{};
  const ScopeExit release([&] {
    qfmMaskRelease(memory, &copy);
    qfmMaskRelease(memory, &mirror);
  });
  if (qfmMaskCreate(memory, &copy, width, height) != kOk ||
      qfmMaskCreate(memory, &mirror, width, height) != kOk) {
    return kErrOutOfMemory;
  }
  copy_plane<uint8_t>(view_of(source), view_of(copy));
  // The second copy is reversed in place below. Working on a copy leaves the caller's template as
  // it was for the next call.
  copy_plane<uint8_t>(view_of(source), view_of(mirror));
  Rect valid{};
  qfmMaskValid(&valid, &copy, 0);
  if (valid.empty()) return kOk;  // A blank template paints nothing.
  // Only the span from valid.left to valid.right is reversed, so the mirrored pixels stay in the
  // same buffer columns; the rectangle given with the view moves them instead. With width 100 and
  // a span of 10 to 40, pixel 12 lands in buffer column 37, offset 27. The mirrored rectangle
  // starts at 60, so it stands for column 87, which is 99 - 12.
  for (int32_t y = valid.top; y < valid.bottom; ++y) {
    uint8_t* row = mirror.data + static_cast<ptrdiff_t>(y) * mirror.pitch;
    std::reverse(row + valid.left, row + valid.right);
  }
  // One offset serves both masks, which relies on two masks created with the same size having the
  // same pitch.
  const ptrdiff_t origin = static_cast<ptrdiff_t>(valid.top) * copy.pitch + valid.left;
  const AreaMask views[2] = {{copy.data + origin, copy.pitch, valid},
                             {mirror.data + origin,
                              mirror.pitch,
                              {width - valid.right, valid.top, width - valid.left, valid.bottom}}};
  // The views are copied into the jobs, but their bytes still belong to `copy` and `mirror`. Those
  // are released only when this function returns, after the run.
  return run_sides<BlushJob>(
      memory, thread, pooled, *templ, {left, right}, {left_eye, right_eye},
      {views[0].rect, views[1].rect}, 1, qfmBlush_Job, [&](int side, const Side& given) {
        return BlushJob{given.memory, image,     views[side], given.templ_points, given.triple,
                        given.eye,    face_mask, colour,      intensity,          kOk};
      });
}

// The colour-template counterpart of blush_sides. It maps the whole template instead of its
// non-blank part, and takes no colour because the template's pixels carry it.
int32_t multi_colour_sides(MemHandle memory, void* thread, bool pooled, const Offscreen* image,
                           const Point* left, const Point* right, const AreaMask* left_eye,
                           const AreaMask* right_eye, const MakeupModel* templ, int32_t intensity,
                           const MakeupMask* face_mask) {
  if (!image || !left || !right) return kErrInvalidParam;
  if (!template_present(templ)) return kMakeupNoTemplate;
  if (templ->count != 3 || !templ->points) return kMakeupBadPointCount;
  if (templ->image.format != kInteriorBgr || !readable(templ->image, 1, 3)) {
    return kMakeupTemplateFormat;
  }
  const int32_t width = templ->image.width, height = templ->image.height;
  // Zeroed so that the scope exit can go over both entries even when the loop below returns before
  // reaching the second.
  Offscreen copies[2] = {};
  const ScopeExit release([&] {
    qfmImgRelease(memory, &copies[0]);
    qfmImgRelease(memory, &copies[1]);
  });
  for (Offscreen& copy : copies) {
    if (const int32_t result = qfmImgCreate(memory, &copy, kInteriorBgr, width, height)) {
      return result;
    }
    if (const int32_t result = qfmImgCpy(&templ->image, &copy)) return result;
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = copies[1].ppu8Plane[0] + static_cast<ptrdiff_t>(y) * copies[1].pi32Pitch[0];
    // Swaps whole pixels from the two ends inwards, keeping the byte order within each pixel. With
    // a width of 5, columns 0 and 4 and then 1 and 3 change places, and the middle column stays.
    for (int32_t x = 0; x < width / 2; ++x) {
      for (int c = 0; c < 3; ++c) std::swap(row[3 * x + c], row[3 * (width - 1 - x) + c]);
    }
  }
  const Rect whole = {0, 0, width, height};
  return run_sides<MultiColourJob>(
      memory, thread, pooled, *templ, {left, right}, {left_eye, right_eye}, {whole, whole}, 3,
      qfmBlush_MultiColor_Job, [&](int side, const Side& given) {
        return MultiColourJob{given.memory,       image,        &copies[side],
                              given.templ_points, given.triple, given.eye,
                              face_mask,          intensity,    kOk};
      });
}

// Only the right and bottom edges move. The pixels are addressed relative to rect.left and
// rect.top, so moving those would need the data pointer moved too. A rectangle wholly past the
// image comes out empty.
void limit_to_image(Rect& rect, const Offscreen& image) {
  rect.right = std::min(rect.right, image.width);
  rect.bottom = std::min(rect.bottom, image.height);
}

// A count out of range changes nothing. Otherwise the first `n` entries are replaced, later
// entries keep their old values, and `count` is set last.
[[nodiscard]] int32_t set_layers(int32_t* layers, int32_t& count, const int32_t* values,
                                 int32_t n) {
  if (n < 1 || n > kMakeupMaxColours) return kMakeupBadColourCount;
  std::memcpy(layers, values, sizeof(int32_t) * n);
  count = n;
  return kOk;
}

}  // namespace

extern "C" {

// Warps the template part onto the cheek as a mask, takes the eye out of it, fades it by the face
// mask and only then touches the image. An error in the warp or the fade therefore leaves this
// side unpainted.
void qfmBlush_Job(void* argument) {
  auto& job = *static_cast<BlushJob*>(argument);
  AreaMask mask{};
  job.result = qfmCreateMaskByThreePts(job.pool, &job.view, job.templ_points, job.triple, &mask,
                                       kWarpAffine, 0);
  // Set up before the result is tested, so the mask goes back to the pool on every way out.
  const ScopeExit release([&] { qfmAreaMaskRelease(job.pool, &mask); });
  if (job.result != kOk || !mask.data) return;
  limit_to_image(mask.rect, *job.image);
  if (mask.rect.empty()) return;
  if (job.eye && job.eye->data) {
    const Rect overlap = intersect(mask.rect, job.eye->rect);
    for (int32_t y = overlap.top; y < overlap.bottom; ++y) {
      uint8_t* blush = mask.data + static_cast<ptrdiff_t>(y - mask.rect.top) * mask.pitch +
                       (overlap.left - mask.rect.left);
      const uint8_t* eye = job.eye->data +
                           static_cast<ptrdiff_t>(y - job.eye->rect.top) * job.eye->pitch +
                           (overlap.left - job.eye->rect.left);
      for (int32_t x = 0; x < overlap.width(); ++x) {
        // The eye mask is subtracted and the result stops at zero, so a soft eye edge gives a soft
        // cut: 200 under an eye value of 60 becomes 140, and under 255 it becomes 0.
        blush[x] = static_cast<uint8_t>(std::max(blush[x] - eye[x], 0));
      }
    }
  }
  if (job.face && job.face->data) {
    job.result = fade_by_face_mask(mask, *job.face, job.image->width);
    if (job.result != kOk) return;
  }
  // This call returns nothing, so job.result stays kOk even when the blend finds no pixels to
  // paint.
  qfmImgColorByMask(job.image, &mask, job.colour, blush_weight(job.intensity), kBlendMultiply);
}

// Follows the same steps as qfmBlush_Job, but on a warped BGR layer that has no separate mask.
// White is neutral under multiply, so the eye cut and the face fade both work by moving the
// layer's colours towards white.
void qfmBlush_MultiColor_Job(void* argument) {
  auto& job = *static_cast<MultiColourJob*>(argument);
  if (job.templ->format != kInteriorBgr) {
    job.result = kErrUnsupportedFormat;
    return;
  }
  Offscreen layer{};
  Rect rect{};
  const Rect whole = {0, 0, job.templ->width, job.templ->height};
  job.result = qfmCreateImgByThreePts(job.pool, job.templ, &whole, job.templ_points, job.triple,
                                      &layer, &rect, 255, kWarpAffine);
  const ScopeExit release([&] { qfmImgRelease(job.pool, &layer); });
  if (job.result != kOk || !layer.ppu8Plane[0]) return;
  limit_to_image(rect, *job.image);
  // Addresses the layer by image coordinates. It holds after the clipping above because that
  // leaves rect.left and rect.top alone.
  auto pixel = [&](int32_t x, int32_t y) {
    return layer.ppu8Plane[0] + static_cast<ptrdiff_t>(y - rect.top) * layer.pi32Pitch[0] +
           static_cast<ptrdiff_t>(x - rect.left) * 3;
  };
  if (job.eye && job.eye->data) {
    const Rect overlap = intersect(rect, job.eye->rect);
    for (int32_t y = overlap.top; y < overlap.bottom; ++y) {
      for (int32_t x = overlap.left; x < overlap.right; ++x) {
        const int32_t e =
            job.eye->data[static_cast<ptrdiff_t>(y - job.eye->rect.top) * job.eye->pitch +
                          (x - job.eye->rect.left)];
        uint8_t* colour = pixel(x, y);
        // Mixes towards 255 by the eye value, rounding to nearest. A channel of 100 becomes 178 at
        // e = 128 and 254 at e = 255. At e = 255 even a channel of 0 reaches 254, which
        // multiply_by_template still takes as white and skips.
        for (int c = 0; c < 3; ++c)
          colour[c] = static_cast<uint8_t>((colour[c] * (256 - e) + 255 * e + 128) >> 8);
      }
    }
  }
  if (job.face && job.face->data && !rect.empty()) {
    job.result =
        for_face_cells(rect, *job.face, job.image->width, [&](int32_t x, int32_t y, int32_t f) {
          uint8_t* colour = pixel(x, y);
          // White mixed with white stays 255 whatever `f` is, so skipping such pixels saves work
          // without changing the result.
          if (colour[0] == 255 && colour[1] == 255 && colour[2] == 255) return;
          // Here `f` is the share kept, the reverse of the eye value: 256 keeps the colour and 0
          // gives white. At f = 64 a channel of 100 becomes (6400 + 48960 + 128) >> 8 = 216.
          for (int c = 0; c < 3; ++c)
            colour[c] = static_cast<uint8_t>((f * colour[c] + 255 * (256 - f) + 128) >> 8);
        });
    if (job.result != kOk) return;
  }
  // The layer is passed at its full size with its position, and the callee clips it to the image
  // again. The 0 stands in the colour argument, which is read only for gray templates.
  qfmImgColorByMaskEx(job.image, &layer, rect.left, rect.top, blush_weight(job.intensity), 0,
                      kBlendMultiply);
}

int32_t qfmBlush_Parallel(MemHandle memory, void* thread, const Offscreen* image, const Point* left,
                          const Point* right, const AreaMask* left_eye, const AreaMask* right_eye,
                          const MakeupModel* templ, uint32_t colour, int32_t intensity,
                          const MakeupMask* face_mask) {
  return blush_sides(memory, thread, true, image, left, right, left_eye, right_eye, templ, colour,
                     intensity, face_mask);
}

// Passes no thread handle and no pools, so both jobs allocate directly from `memory`.
int32_t qfmBlush(MemHandle memory, const Offscreen* image, const Point* left, const Point* right,
                 const AreaMask* left_eye, const AreaMask* right_eye, const MakeupModel* templ,
                 uint32_t colour, int32_t intensity, const MakeupMask* face_mask) {
  return blush_sides(memory, nullptr, false, image, left, right, left_eye, right_eye, templ, colour,
                     intensity, face_mask);
}

int32_t qfmBlush_MultiColor_Parallel(MemHandle memory, void* thread, const Offscreen* image,
                                     const Point* left, const Point* right,
                                     const AreaMask* left_eye, const AreaMask* right_eye,
                                     const MakeupModel* templ, int32_t intensity,
                                     const MakeupMask* face_mask) {
  return multi_colour_sides(memory, thread, true, image, left, right, left_eye, right_eye, templ,
                            intensity, face_mask);
}

int32_t qfmBlush_MultiColor(MemHandle memory, const Offscreen* image, const Point* left,
                            const Point* right, const AreaMask* left_eye, const AreaMask* right_eye,
                            const MakeupModel* templ, int32_t intensity,
                            const MakeupMask* face_mask) {
  return multi_colour_sides(memory, nullptr, false, image, left, right, left_eye, right_eye, templ,
                            intensity, face_mask);
}

// Paints the planes one after another, so each multiplies onto the result of those before it.
// `colours` and `intensities` need an entry for each layer. If a plane fails, the planes before it
// stay painted.
int32_t qfmBlush_ByChannel(MemHandle memory, void* thread, const Offscreen* image,
                           const Point* left, const Point* right, const AreaMask* left_eye,
                           const AreaMask* right_eye, const MakeupModel* templ,
                           const uint32_t* colours, const int32_t* intensities,
                           const MakeupMask* face_mask) {
  if (!templ || !colours || !intensities) return kErrInvalidParam;
  for (int plane = 0; plane < layer_count(*templ); ++plane) {
    const MakeupModel layer = plane_layer(*templ, plane);
    if (const int32_t result =
            qfmBlush_Parallel(memory, thread, image, left, right, left_eye, right_eye, &layer,
                              colours[plane], intensities[plane], face_mask)) {
      return result;
    }
  }
  return kOk;
}

// Maps the whole template, blank margins included, and clips to no image, so the rectangles can be
// larger than the painted area and can reach outside the picture.
int32_t qfmBlushArea(const Point* left, const Point* right, const MakeupModel* templ,
                     Rect* out_left, Rect* out_right) {
  if (!left || !right || !out_left || !out_right) return kErrInvalidParam;
  if (!template_present(templ)) return kMakeupNoTemplate;
  if (templ->count != 3 || !templ->points) return kMakeupBadTemplatePoints;
  const Rect whole = {0, 0, templ->image.width, templ->image.height};
  Point mirrored[3];
  mirror_points(*templ, mirrored);
  *out_left = qfmDeformRectByThreePts(whole, templ->points, left);
  *out_right = qfmDeformRectByThreePts(whole, mirrored, right);
  return kOk;
}

// Gives each output pixel the product of the planes' colours, each first mixed towards white by
// its plane's gray value. Where all planes are 0 the result is white, which the multiply leaves
// alone. `out` may be larger than the template; the surplus is not written.
int32_t qfmMixBGRbyMultiMask(const Offscreen* templ, const uint32_t* colours,
                             const Offscreen* out) {
  if (!templ || !colours || !out) return kErrInvalidParam;
  const int planes = format_planes(templ->format);
  if (colour_space(templ->format) != kSpaceGray || !is_planar(templ->format) || planes < 1 ||
      planes > 4 || !readable(*templ, planes, 1)) {
    return kErrUnsupportedFormat;
  }
  if (out->format != kInteriorBgr || out->width < templ->width || out->height < templ->height ||
      !readable(*out, 1, 3)) {
    return kErrUnsupportedFormat;
  }
  // Each plane contributes a factor of up to 255, and one factor's scale must remain, so the
  // others are divided out by 8 bits each.
  const int shift = 8 * (planes - 1);
  for (int32_t y = 0; y < templ->height; ++y) {
    uint8_t* row = out->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * out->pi32Pitch[0];
    for (int32_t x = 0; x < templ->width; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        uint64_t product = 1;
        for (int plane = 0; plane < planes; ++plane) {
          const uint32_t h =
              templ->ppu8Plane[plane][static_cast<ptrdiff_t>(y) * templ->pi32Pitch[plane] + x];
          // Output channel 0 takes bits 16 to 23 and channel 2 the low byte. A colour of 0x3060C0
          // therefore writes the bytes 30, 60, C0.
          const uint32_t key = (colours[plane] >> (8 * (2 - channel))) & 0xFF;
          product *= (key * h + 255 * (256 - h) + 128) >> 8;
        }
        // Dividing by 256 where the full factor is 255 loses about one step a plane, and planes -
        // 1 gives it back. Two white factors give (65025 + 128) >> 8 = 254, plus 1 is 255; four
        // give 252 plus 3.
        const uint64_t value = static_cast<uint64_t>(planes - 1) +
                               ((product + ((uint64_t{1} << shift) >> 1)) >> shift);
        row[3 * x + channel] = static_cast<uint8_t>(std::min<uint64_t>(value, 255));
      }
    }
  }
  return kOk;
}

// Sets every layer alike, which sends QFM_Blush with a template of several planes down the mixed
// path.
int32_t QFM_SetBlushIntensity(MakeupEngine* engine, int32_t intensity) {
  if (!engine) return kErrInvalidParam;
  for (int32_t& layer : engine->blushIntensity) layer = intensity;
  return kOk;
}

int32_t QFM_SetBlushMultiColor(MakeupEngine* engine, const uint32_t* colours, int32_t count) {
  if (!engine || !colours) return kErrInvalidParam;
  return set_layers(reinterpret_cast<int32_t*>(engine->blushColor), engine->blushColorNum,
                    reinterpret_cast<const int32_t*>(colours), count);
}

// Shares blushColorNum with QFM_SetBlushMultiColor, so the later of the two calls decides the
// count. QFM_Blush refuses to paint unless that count equals the template's number of planes.
int32_t QFM_SetBlushMultiIntensity(MakeupEngine* engine, const int32_t* intensities,
                                   int32_t count) {
  if (!engine || !intensities) return kErrInvalidParam;
  return set_layers(engine->blushIntensity, engine->blushColorNum, intensities, count);
}

int32_t QFM_Blush(MakeupEngine* engine, const Offscreen* image) {
  if (!engine || !image) return kErrInvalidParam;
  if (std::all_of(engine->blushIntensity, engine->blushIntensity + 4,
                  [](int32_t e) { return e < 1; })) {
    return kOk;
  }
  const MakeupModel& templ = engine->blushModel;
  const uint32_t code = templ.image.format;
  // With no template the count means nothing, so the check is passed over and the missing template
  // is reported further down.
  if (code != 0 && engine->blushColorNum != format_planes(code)) {
    return kMakeupBadColourCount;
  }
  Offscreen interior;
  QFM_TransToInteriorImgFmt(&interior, image);
  if (!interior_record_fits(interior)) return kErrInvalidParam;
  // Has to come before the eye masks are handed on below. When bEyePts is clear they are used as
  // they stand, and a job ignores a mask without data.
  if (engine->bEyePts) {
    if (const int32_t result = QFM_GetEyeMask(engine, nullptr, nullptr)) return result;
  }
  // blushPts holds six points in a row: three for the left cheek, then three for the right.
  const Point* left = engine->blushPts;
  const Point* right = engine->blushPts + 3;
  const AreaMask* left_eye = &engine->leftEyeMask;
  const AreaMask* right_eye = &engine->rightEyeMask;
  if (code == 0 || code == kInteriorGray) {
    return qfmBlush_Parallel(engine->hMem, engine->hThread, &interior, left, right, left_eye,
                             right_eye, &templ, engine->blushColor[0], engine->blushIntensity[0],
                             &engine->faceMask);
  }
  if (code != kInteriorGray2 && code != kInteriorGray3 && code != kInteriorGray4) {
    return kErrUnsupportedFormat;
  }
  const int planes = format_planes(code);
  // Compares only the layers the template has. The mixed path applies a single weight to the whole
  // colour template, so it can stand in for separate painting only when these agree.
  const bool equal = std::all_of(engine->blushIntensity, engine->blushIntensity + planes,
                                 [&](int32_t e) { return e == engine->blushIntensity[0]; });
  if (!equal) {
    return qfmBlush_ByChannel(engine->hMem, engine->hThread, &interior, left, right, left_eye,
                              right_eye, &templ, engine->blushColor, engine->blushIntensity,
                              &engine->faceMask);
  }
  if (!readable(templ.image, planes, 1)) return kMakeupTemplateFormat;
  Offscreen mixed{};
  const ScopeExit release([&] { qfmImgRelease(engine->hMem, &mixed); });
  if (const int32_t result =
          qfmImgCreate(engine->hMem, &mixed, kInteriorBgr, templ.image.width, templ.image.height)) {
    return result;
  }
  if (const int32_t result = qfmMixBGRbyMultiMask(&templ.image, engine->blushColor, &mixed)) {
    return result;
  }
  // A shallow copy: it keeps the key points and their count but shows the mixed image. `mixed`
  // remains the owner, and the scope exit releases it after the sides have run.
  MakeupModel colour_template = templ;
  colour_template.image = mixed;
  return qfmBlush_MultiColor_Parallel(engine->hMem, engine->hThread, &interior, left, right,
                                      left_eye, right_eye, &colour_template,
                                      engine->blushIntensity[0], &engine->faceMask);
}

int32_t QFM_GetBlushArea(MakeupEngine* engine, Rect* left, Rect* right) {
  if (!engine || !left || !right) return kErrInvalidParam;
  return qfmBlushArea(engine->blushPts, engine->blushPts + 3, &engine->blushModel, left, right);
}

}  // extern "C"
}  // namespace quarnel
