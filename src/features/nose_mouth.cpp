#include "features/nose_mouth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "features/point_set.h"

namespace quarnel {
namespace {

int32_t nearest(double v) { return to_int(v + 0.5); }

// The region of the crop resized to `width` x `height` (nearest); the caller releases it.
QfImage* resized_region(MemHandle memory, const QfImage* crop, const Rect& region, int32_t width,
                        int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  const int32_t region_width = region.right - region.left + 1;
  const int32_t region_height = region.bottom - region.top + 1;
  QfMemManager* manager =
      STOLVO_qfCreateMemManager(((region_width + 3) & ~3) * region_height + 64, memory);
  if (!manager) return nullptr;
  QfImage* copy = STOLVO_qfGetImageROI(crop, &region, manager);
  QfImage* out =
      copy ? qf_create_image_from(qf_alloc, width, height, kDepth8u, 1, memory) : nullptr;
  if (out) qfResize(memory, copy, out, 0);
  STOLVO_qfDestroyMemManager(&manager);
  return out;
}

uint8_t& at(QfImage* image, int32_t x, int32_t y) {
  return image->imageData[y * image->widthStep + x];
}

}  // namespace

Point mouth_line_end(const QfImage* map, Point prior, int32_t direction) {
  const int32_t w = map->width, h = map->height;
  const auto set = [&](int32_t x, int32_t y) {
    return map->imageData[ptrdiff_t{y} * map->widthStep + x] != 0;
  };
  const auto search_column = [&](int32_t column, Point* hit) {
    for (int32_t j = 0; j < h / 2; ++j)
      for (const int32_t row : {prior.y + j, prior.y - j})
        if (row >= 0 && row < h && set(column, row)) {
          *hit = {column, row};
          return true;
        }
    return false;
  };
  Point hit{};
  bool found = false;
  for (int32_t k = 0; k < w / 3 && !found; ++k)
    found = (prior.x + k < w && search_column(prior.x + k, &hit)) ||
            (prior.x - k > 0 && search_column(prior.x - k, &hit));
  if (!found) return prior;
  int32_t top = hit.y, bottom = hit.y, column = hit.x;
  const auto grow = [&] {
    bool grew = false;
    while (top > 0 && set(column, top - 1)) --top, grew = true;
    while (bottom < h - 1 && set(column, bottom + 1)) ++bottom, grew = true;
    return grew;
  };
  const auto next_holds = [&] {
    const int32_t next = column + direction;
    if (next < 0 || next >= w) return false;
    for (int32_t y = top; y <= bottom; ++y)
      if (set(next, y)) return true;
    return false;
  };
  grow();
  do {
    while (next_holds()) column += direction;
  } while (grow());
  int64_t rows = 0, count = 0;
  for (int32_t y = top; y <= bottom; ++y)
    if (set(column, y)) rows += y, ++count;
  return {column, count ? static_cast<int32_t>(rows / count) : hit.y};
}

extern "C" {

int32_t RunFeatureCascade(MemHandle memory, const QfImage* image, const QfImage* mask,
                          HidCascade* cascade, Rect* boxes, int32_t mode, ProgressCallback callback,
                          void* callback_param, int32_t progress) {
  if (!cascade || !image) return 0;
  QfMemStorage* storage = qfCreateMemStorage(0, memory);
  if (!storage) return 0;
  qfClearMemStorage(storage, memory);
  const double factor = mode == 1 ? 1.5 : (mode >= 2 && mode <= 4) ? 1.3 : 1.2;
  int32_t found = 0;
  QfSeq* result = qmfb_qfHaarDetectObjects(memory, image, mask, cascade, storage, nullptr, factor,
                                           mode, &found, callback, callback_param, progress);
  int32_t held = 0;
  if (result && result->total > 0) {
    const HidDetection* slots[2] = {nullptr, nullptr};
    for (int32_t i = 0; i < result->total; ++i) {
      const auto* d = static_cast<const HidDetection*>(qfGetSeqElem(result, i, nullptr));
      if (mode == 0) {
        if (!slots[0] || d->score > slots[0]->score) slots[0] = d;
        continue;
      }
      if (!slots[0] || d->neighbours > slots[0]->neighbours) {
        slots[1] = slots[0];
        slots[0] = d;
      } else if (!slots[1] || d->neighbours > slots[1]->neighbours) {
        slots[1] = d;
      }
    }
    for (const HidDetection* d : slots) {
      if (!d) continue;
      boxes[held++] = {d->x, d->y, d->x + d->width, d->y + d->height};
    }
  }
  qfReleaseMemStorage(&storage, memory);
  return found ? held : -held;
}

int32_t isValidMouth(const Rect* box, int32_t nose_count, const int32_t* points,
                     const QfImage* crop) {
  if (nose_count <= 0) return 1;
  const Point* p = &feature_point(points, 0);
  const int32_t width = p[17].x + 1 - p[16].x, a = 17 * width / 10, b = 3 * width / 10;
  const Rect expected = {std::max(0, p[15].x - 4 * a / 10), std::min(p[15].y + b, crop->height - 1),
                         std::min(p[15].x + 4 * a / 10, crop->width - 1),
                         std::min(p[15].y + b + a / 2, crop->height - 1)};
  const int64_t across =
      std::min(expected.right, box->right) + 1 - std::max(expected.left, box->left);
  const int64_t down =
      std::min(expected.bottom, box->bottom) + 1 - std::max(expected.top, box->top);
  const int64_t overlap = across > 0 && down > 0 ? across * down : 0;
  const int64_t area =
      int64_t{expected.right + 1 - expected.left} * (expected.bottom + 1 - expected.top);
  return static_cast<double>(overlap) >= 0.4 * static_cast<double>(area) ? 1 : 0;
}

// 2 (min(A, C) - B) for the three bands of a 4-column window: a dark horizontal line.
void DarkBandResponse(const QfImage* source, QfImage* destination, QfMemManager* manager,
                      int32_t a) {
  const int32_t width = source->width, height = source->height;
  std::memset(destination->imageData, 0, size_t(destination->widthStep) * size_t(height));
  if (width <= 4 || height <= 2 * a) {
    for (int32_t y = height / 4; y < std::max(3 * height / 4, 1); ++y)
      for (int32_t x = width / 4; x < std::max(3 * width / 4, 1); ++x) at(destination, x, y) = 255;
    return;
  }
  QfImage* sums = qfCreateImage(width + 1, height + 1, kDepth32s, 1, manager);
  auto* responses = static_cast<int32_t*>(STOLVO_qfAllocMem(width * height * 4, manager));
  if (!sums || !responses) return;
  std::memset(responses, 0, size_t(width) * size_t(height) * 4);
  qfIntegral(source, sums, nullptr);
  const int32_t stride = sums->widthStep / 4;
  const auto* s = reinterpret_cast<const int32_t*>(sums->imageData);
  const auto rows = [&](int32_t r0, int32_t r1, int32_t x) {  // Rows r0..r1, columns x-2..x+1.
    return s[(r1 + 1) * stride + x + 2] - s[r0 * stride + x + 2] - s[(r1 + 1) * stride + x - 2] +
           s[r0 * stride + x - 2];
  };
  const int32_t third = a / 3;
  int32_t peak = 0;
  for (int32_t y = a; y <= height - a - 1; ++y)
    for (int32_t x = 2; x <= width - 3; ++x) {
      const int32_t above = rows(y - a, y - third - 1, x);
      const int32_t middle = rows(y - third, y + third - 1, x);
      const int32_t below = rows(y + third, y + a - 1, x);
      const int32_t response = (above + below - 2 * middle) - std::abs(above - below);
      if (response > 0) {
        responses[y * width + x] = response;
        peak = std::max(peak, response);
      }
    }
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      at(destination, x, y) = static_cast<uint8_t>(
          std::min<int64_t>(255, int64_t{responses[y * width + x]} * 255 / (peak + 1)));
}

QfImage* PercentileThreshold(const QfImage* source, QfImage* destination, QfMemManager*) {
  int32_t histogram[256] = {};
  for (int32_t y = 0; y < source->height; ++y)
    for (int32_t x = 0; x < source->width; ++x)
      ++histogram[source->imageData[y * source->widthStep + x]];
  const auto target = static_cast<int64_t>(0.9 * destination->width * destination->height);
  int32_t threshold = -1;
  if (target > 0) {
    threshold = 255;
    int64_t sum = 0;
    for (int32_t t = 0; t < 256; ++t)
      if ((sum += histogram[t]) >= target) {
        threshold = t;
        break;
      }
  }
  qfThreshold(source, destination, threshold, 255);
  return destination;
}

int32_t LocateNoseAndMouth(MemHandle memory, const FeatureCascades* cascades, const QfImage* crop,
                           const QfImage*, int32_t* points, int32_t extra,
                           ProgressCallback progress, void* param, int32_t total) {
  if (progress && progress(3 * total / 4, 0, param) != 0) return kResultCancelled;
  HidCascade* nose = qmfb_LoadHidCascade(memory, cascades ? cascades->nose : nullptr);
  if (!nose) return kResultOutOfMemory;
  const int32_t width = crop->width, height = crop->height;
  const Point e0 = feature_point(points, 0), e7 = feature_point(points, 7);
  const int32_t dx = e7.x - e0.x, dy = e7.y - e0.y;
  const auto distance = static_cast<int32_t>(std::sqrt(double(dx) * dx + double(dy) * dy));
  const int32_t mx = (e0.x + e7.x) / 2, my = (e0.y + e7.y) / 2;
  const double angle = dy == 0 ? M_PI / 2 : std::atan(double(std::abs(dx)) / std::abs(dy));
  const double c = std::cos(angle), s = std::sin(angle);
  const double g = dy >= 0 ? -1 : 1;
  const auto along = [&](double k, bool x) {
    return nearest(x ? mx + g * k * distance * c : my + k * distance * s);
  };
  const double hx = 0.5 * distance * s, hy = 0.5 * distance * c;
  Rect region = {
      nearest(std::min(along(0.2, true), along(1.1, true)) - hx), nearest(along(0.2, false) - hy),
      nearest(std::max(along(0.2, true), along(1.1, true)) + hx), nearest(along(1.1, false) + hy)};
  region = {std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, width - 1),
            std::min(region.bottom, height - 1)};
  Rect boxes[2] = {};
  int32_t nose_count = 0;
  double q = 1;
  if (region.right > region.left && region.bottom > region.top) {
    q = (region.right - region.left + 1) / 36.0;
    QfImage* image =
        resized_region(memory, crop, region, nearest((region.right - region.left + 1) / q),
                       nearest((region.bottom - region.top + 1) / q));
    if (image)
      nose_count = RunFeatureCascade(memory, image, nullptr, nose, boxes, 2, nullptr, nullptr, 0);
    qfReleaseImage(&image, memory);
  }
  Point& p15 = feature_point(points, 15);
  Point& p16 = feature_point(points, 16);
  Point& p17 = feature_point(points, 17);
  if (nose_count != 0) {
    const Rect& b = boxes[0];
    p15 = {static_cast<int32_t>(((b.left + b.right) * 0.5 + 0.5) * q + region.left),
           static_cast<int32_t>(((b.top + b.bottom) * 0.5 + 0.5) * q + region.top)};
    p16 = {static_cast<int32_t>(b.left * q + region.left), p15.y};
    p17 = {static_cast<int32_t>(b.right * q + region.left), p15.y};
  } else {
    p15 = {mx, 8 * dx / 10 + my};
    p16 = {mx - dx / 10, p15.y};
    p17 = {mx + dx / 10, p15.y};
  }
  p15.y = std::min(p15.y, height - 1);
  p16.y = p17.y = p15.y;
  p16.x = std::max(p16.x, 0);
  p17.x = std::min(p17.x, width - 1);
  qmfb_qfReleaseHidHaarClassifierCascade(&nose, memory);

  HidCascade* mouth = qmfb_LoadHidCascade(memory, cascades->mouth);
  if (!mouth) return kResultOutOfMemory;
  const int32_t face_width = height - extra;
  const int32_t m1 = nearest(0.3 * width), half_m1 = m1 / 2, m2 = nearest(half_m1 * 0.875);
  const int32_t m3 = nearest(0.1 * face_width), m4 = nearest(0.806 * face_width);
  Rect lower = {3 * width / 20, my + distance / 2, 17 * width / 20,
                std::min(std::max(m4 + m2 + m3, my + 18 * distance / 10), height - 1)};
  if (lower.top >= 75 * height / 100) lower.top = height / 2;
  lower.top = std::clamp(lower.top, 0, height - 1);
  int32_t mouth_count = 0;
  Rect mouth_box{};
  const double qm = (lower.right - lower.left + 1) / 54.0;
  if (lower.bottom > lower.top) {
    QfImage* image =
        resized_region(memory, crop, lower, nearest((lower.right - lower.left + 1) / qm),
                       nearest((lower.bottom - lower.top + 1) / qm));
    if (image)
      mouth_count = RunFeatureCascade(memory, image, nullptr, mouth, boxes, 3, nullptr, nullptr, 0);
    qfReleaseImage(&image, memory);
  }
  Point& p18 = feature_point(points, 18);
  if (mouth_count != 0) {
    const Rect& b = boxes[0];
    p18 = {static_cast<int32_t>(((b.left + b.right) * 0.5 + 0.5) * qm + lower.left),
           static_cast<int32_t>(((b.top + b.bottom) * 0.5 + 0.5) * qm + lower.top)};
    mouth_box = {static_cast<int32_t>(b.left * qm + lower.left),
                 static_cast<int32_t>(b.top * qm + lower.top),
                 static_cast<int32_t>(b.right * qm + lower.left),
                 static_cast<int32_t>(b.bottom * qm + lower.top)};
  }
  qmfb_qfReleaseHidHaarClassifierCascade(&mouth, memory);
  const auto span_to = [&](const Point& e) {
    return std::hypot(double(p15.x - e.x), double(p15.y - e.y));
  };
  const int32_t scale = nose_count != 0
                            ? static_cast<int32_t>(((span_to(e0) + span_to(e7)) * 0.5) * 1.2)
                            : 9 * distance / 10;
  Rect box{};
  if (mouth_count > 0 && isValidMouth(&mouth_box, nose_count, points, crop)) {
    const auto w = static_cast<int16_t>(mouth_box.right + 1 - mouth_box.left);
    const auto h = static_cast<int16_t>(mouth_box.bottom + 1 - mouth_box.top);
    box = {mouth_box.left - w / 4, mouth_box.top - 3 * h / 20, mouth_box.right + w / 4,
           mouth_box.bottom + h / 4};
    box.left = std::max(box.left, 0);
    if (box.right >= width) box.right = width - 1;
    if (nose_count > 0 && box.top < p15.y) {
      const int32_t tall = box.bottom - box.top;
      box.top = p15.y + static_cast<int16_t>(p17.x + 1 - p16.x) / 5;
      box.bottom = box.top + tall;
    }
    box.top = std::max(box.top, 0);
    if (box.bottom >= height) box.bottom = height - 1;
  } else {
    const auto fw = static_cast<int16_t>(p17.x + 1 - p16.x);
    const auto aw = static_cast<int16_t>(17 * fw / 10), b = static_cast<int16_t>(3 * fw / 10);
    if (p15.y + b < height - 1) {
      box.top = p15.y + b;
      box.bottom = box.top + aw / 2;
    } else {
      box.bottom = height - 1;
      box.top = p15.y < height - 1 ? p15.y : (b >= height - 1 ? height - 1 : height - 1 - b);
    }
    box.left = p15.x - 4 * aw / 10;
    box.right = p15.x + 4 * aw / 10;
    box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width - 1),
           std::min(box.bottom, height - 1)};
  }
  // The two dark-band passes; regions are kept at least a pixel inside the crop.
  const auto dark_map = [&](const Rect& band, double step, int32_t a, bool erode,
                            QfMemManager* manager, int32_t* map_width,
                            int32_t* map_height) -> QfImage* {
    const int32_t w = static_cast<int32_t>((band.right - band.left + 1) / step);
    const int32_t h = static_cast<int32_t>((band.bottom - band.top + 1) / step);
    QfImage* image = resized_region(memory, crop, band, w, h);
    if (!image) return nullptr;
    if (erode) {
      QfStructuringElement* column =
          STOLVO_qfCreateStructuringElementEx(memory, 1, 3, 0, 1, 0, nullptr);
      STOLVO_qfErode(memory, image, image, column, 1);
      STOLVO_qfReleaseStructuringElement(&column, memory);
    }
    QfImage* response = qfCreateImage(w, h, kDepth8u, 1, manager);
    QfImage* map = qfCreateImage(w, h, kDepth8u, 1, manager);
    if (response && map) {
      DarkBandResponse(image, response, manager, a);
      PercentileThreshold(response, map, manager);
    }
    qfReleaseImage(&image, memory);
    *map_width = w;
    *map_height = h;
    return response && map ? map : nullptr;
  };
  if (box.right <= box.left || box.bottom <= box.top) return kOk;
  QfMemManager* manager = STOLVO_qfCreateMemManager(64 * 1024, memory);
  if (!manager) return kOk;
  int32_t w = 0, h = 0;
  const double p = (box.bottom - box.top + 1) / 20.0;
  if (QfImage* map = dark_map(box, p, 3, false, manager, &w, &h)) {
    int64_t columns = 0, rows = 0, count = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (at(map, x, y)) columns += x, rows += y, ++count;
    const int64_t c1 = std::max<int64_t>(count, 1);
    const int64_t mean_column = columns / c1, mean_row = rows / c1;
    p18 = {static_cast<int32_t>(p * static_cast<double>(mean_column) + box.left),
           static_cast<int32_t>(p * static_cast<double>(mean_row) + box.top)};
  }
  Rect band = {std::max(0, p18.x - 6 * scale / 10), std::max(0, p18.y - 3 * scale / 10),
               p18.x + 6 * scale / 10, p18.y + 4 * scale / 10};
  if (band.right >= width) band.right = width - 1;
  if (band.bottom >= height) band.bottom = height - 1;
  if (band.right <= band.left || band.bottom <= band.top) {
    STOLVO_qfDestroyMemManager(&manager);
    return kOk;
  }
  const double r = (band.bottom - band.top + 1) / 20.0;
  QfImage* map = dark_map(band, r, 6, true, manager, &w, &h);
  if (map && w > 2 && h > 1) {
    int64_t band_rows = 0, band_count = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (at(map, x, y)) band_rows += y, ++band_count;
    const int32_t mean_row = static_cast<int32_t>(band_rows / std::max<int64_t>(band_count, 1));
    const auto prior = [&](double x, double y, bool first) {
      int32_t px = static_cast<int32_t>((x - band.left) / r),
              py = static_cast<int32_t>((y - band.top) / r);
      if (first)
        px = std::clamp(px, 0, w / 3);
      else
        px = std::clamp(px, 2 * w / 3, w - 1);
      if (py <= 0 || py >= h) py = h / 2;
      return Point{px, py};
    };
    const Point priors[2] = {
        prior(to_int(e0.x + 0.15 * dx + 0.5 - dy + 0.5), to_int(e0.y + 1.1 * dx + 0.5), true),
        prior(to_int(e7.x - 0.15 * dx + 0.5 - dy + 0.5), to_int(e7.y + 1.1 * dx + 0.5), false)};
    Point corners[2] = {mouth_line_end(map, priors[0], -1), mouth_line_end(map, priors[1], 1)};
    const int32_t ux = corners[1].x - corners[0].x, uy = corners[1].y - corners[0].y;
    const auto length = static_cast<int32_t>(std::sqrt(double(ux) * ux + double(uy) * uy));
    const double agreement = length * distance > 0 ? std::fabs(double(dx) * ux + double(dy) * uy) /
                                                         (double(length) * distance)
                                                   : 0;
    if (!(agreement > 0.99)) {
      const int32_t off0 = std::abs(corners[0].y - mean_row),
                    off1 = std::abs(corners[1].y - mean_row);
      const int32_t reset = off0 > off1 ? 0 : 1;
      corners[reset] = {priors[reset].x, mean_row};
    }
    feature_point(points, 8) = {static_cast<int32_t>(r * corners[0].x + band.left),
                                static_cast<int32_t>(r * corners[0].y + band.top)};
    feature_point(points, 10) = {static_cast<int32_t>(r * corners[1].x + band.left),
                                 static_cast<int32_t>(r * corners[1].y + band.top)};
  }
  STOLVO_qfDestroyMemManager(&manager);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
