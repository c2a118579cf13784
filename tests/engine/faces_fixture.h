// Faces and landmarks handed to the engine by the caller, so that no detector is needed.
#pragma once

#include <array>
#include <vector>

#include "common/frame.h"
#include "common/portraits.h"
#include "engine/engine_fixture.h"
#include "engine/params.h"

namespace quarnel {

struct CallerFaces {
  FaceList faces{};
  std::vector<std::array<Point, kLandmarkCount>> points;
  OutlineEntry table[kMaxFaces] = {};

  void add(const Rect& rect, int32_t roll, const Point* landmarks = nullptr, int32_t count = 0) {
    const int32_t face = faces.lFaceNum++;
    faces.rects[face] = rect;
    faces.roll[face] = roll;
    faces.confidence[face] = 90;
    points.emplace_back();
    if (landmarks) std::copy_n(landmarks, count, points.back().begin());
    for (size_t i = 0; i < points.size(); ++i) {
      table[i] = {points[i].data(), landmarks ? count : 0};
    }
  }
  void add(const FaceLabel& label) {
    const auto landmarks = label.points();
    add(label.box(), 0, landmarks.data(), kLandmarkCount);
  }
};

class PipelineTest : public EngineTest {
 protected:
  int32_t reset(const Frame& frame, const CallerFaces& faces, bool with_landmarks,
                uint32_t mode = kModeHostStill) {
    const Offscreen image = frame.host();
    return QNV_ResetFaceInImage(engine_, &image, &faces.faces,
                                with_landmarks ? faces.table : nullptr, &param_, &info_, mode);
  }

  // Enables the features whose statuses the reset left disabled, at the levels given.
  void enable(const PipelineFeature& feature) {
    QNV_Set_Status(status_of(param_, feature), kStatusEnable, -1);
  }

  ParamBlock param_{};
  FaceListEx info_{};
};

}  // namespace quarnel
