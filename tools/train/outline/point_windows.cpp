/*
 * Cuts a point model's training windows out of warped work faces. For each face and copy,
 * warp_near fills the thread's level frame from a jittered shape, and the labels it returns in
 * that frame say where the positives go; negatives are drawn around them. Windows gather per face
 * and point and are then joined in face order, which keeps the result independent of thread
 * timing.
 */
#include "train/outline/point_windows.h"

#include <omp.h>

#include <cmath>
#include <cstdlib>

namespace quarnel {

// The caller owns the record and releases it with freeShape2D.
Shape2D* shape2d(const Points& points, float scale) {
  Shape2D* s = makeShape2D(nullptr, static_cast<int32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    s->points[2 * i] = points[i].x * scale;
    s->points[2 * i + 1] = points[i].y * scale;
  }
  return s;
}

// Level must be 0 to 2. The shift is a share of the shape's size: level 2 with a shift_scale of
// 0.5 gives 0.03.
Jitter level_jitter(int level, double shift_scale) {
  constexpr Jitter kJitter[3] = {{0.03, 2.5, 0.025}, {0.04, 3.5, 0.04}, {0.06, 5, 0.06}};
  Jitter j = kJitter[level];
  j.shift *= shift_scale;
  return j;
}

std::vector<WindowSet> collect(const PointTask& task, const std::vector<WorkFace>& faces,
                               const Points& mean, uint64_t seed) {
  const int n = shape_points(task.kind);
  std::vector<std::vector<std::vector<Window>>> positive(faces.size()), negative(faces.size());
  Shape2D* level_mean = shape2d(mean, 1.0f / static_cast<float>(1 << task.level));
#pragma omp parallel
  {
    OwnedFrame owned(task.side);
    std::vector<uint8_t> gray_block;
#pragma omp for schedule(dynamic, 8)
    for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
      positive[f].resize(n);
      negative[f].resize(n);
      const WorkFace& face = faces[f];
      // Width 0 marks a face whose resize failed. Its lists are sized before the skip because the
      // joining loops index them by point.
      if (face.width == 0) continue;
      // Seeded by face index, not by thread, so the dynamic schedule does not change the draws.
      std::mt19937_64 random(seed ^ (static_cast<uint64_t>(f) * 0x9E3779B97F4A7C15ull));
      const ImageChar* gray = face.image(gray_block);
      const Points truth = model_points(task.kind, face.truth);
      for (int copy = 0; copy < task.copies; ++copy) {
        const Points in_frame =
            warp_near(gray, truth, level_mean, level_jitter(task.level, task.shift_scale), random,
                      owned.frame);
        for (int j : task.points) {
          if (j <= task.contour && face.contour_margin[j] < kContourMargin[task.level]) continue;
          const float oy = j == 13 && task.offset_13 >= 0 ? task.offset_13 : task.offset_y;
          const int px = static_cast<int>(std::lround(in_frame[j].x - task.offset_x));
          const int py = static_cast<int>(std::lround(in_frame[j].y - oy));
          const int jitter = task.vote ? 1 : 0;
          // With vote the remainder is 0 to 2, an offset of -1 to 1; without it the offset is 0.
          const int qx = px + static_cast<int>(random() % (2 * jitter + 1)) - jitter + task.context;
          const int qy = py + static_cast<int>(random() % (2 * jitter + 1)) - jitter;
          if (window_inside(owned.frame, qx, qy, task.width, task.height))
            positive[f][j].push_back(read_window(owned.frame, qx, qy, task.width, task.height));
          const int reach = task.reach[j], near = task.vote ? 2 : 1;
          // Forty tries bound the loop, so a point near the frame's edge may get fewer than four
          // negatives. With vote, (3, 0) is kept and (2, -2) refused; a reach no larger than near
          // yields none.
          for (int k = 0, tries = 0; k < 4 && tries < 40; ++tries) {
            const int dx = static_cast<int>(random() % (2 * reach + 1)) - reach;
            const int dy = static_cast<int>(random() % (2 * reach + 1)) - reach;
            if (std::abs(dx) <= near && std::abs(dy) <= near) continue;
            const int x = px + dx + task.context, y = py + dy;
            if (!window_inside(owned.frame, x, y, task.width, task.height)) continue;
            negative[f][j].push_back(read_window(owned.frame, x, y, task.width, task.height));
            ++k;
          }
        }
      }
    }
  }
  freeShape2D(nullptr, &level_mean);
  std::vector<WindowSet> sets(n);
  for (int j : task.points) {
    WindowSet& set = sets[j];
    set.width = task.width;
    set.height = task.height;
    for (auto& face : positive)
      for (Window& w : face[j]) set.windows.push_back(std::move(w));
    // Taken between the two loops, since this count is what separates positives from negatives.
    set.positives = static_cast<int>(set.windows.size());
    for (auto& face : negative)
      for (Window& w : face[j]) set.windows.push_back(std::move(w));
  }
  return sets;
}

}  // namespace quarnel
