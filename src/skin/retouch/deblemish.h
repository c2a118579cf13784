// Deblemish: finding small dark spots on the skin of a face and filling them by seamless clone.
//
// Detection runs on the face's work area sampled to about 300 pixels across: the skin mask less
// the eyes, brows, mouth, nose and the area below the chin; candidates where the gradient is
// strong; Canny edges, of which long pieces protect their surroundings; a normalised
// cross-correlation with a dark-spot template; region growing from its strongest responses; and
// blob filters by size, shape and skin overlap. What remains is labelled 100 in a label map (255
// ordinary skin, 0 protected), and the fill clones a clean neighbouring patch over each spot.
#pragma once

#include <cstdint>

#include "base/mask/mask.h"
#include "quarnel/skin.h"

namespace quarnel {

struct BlobPoint {
  int32_t x;
  int32_t y;
};

// Inclusive, relative to the blob's start pixel.
struct BlobBox {
  int32_t min_x;
  int32_t min_y;
  int32_t max_x;
  int32_t max_y;
};

struct BlemishMask {
  uint8_t* labels;
  int32_t labels_pitch;
  uint16_t* gradient;
  int32_t gradient_pitch;  // In elements.
  int32_t work_factor;     // Q16; 0 when the face is too small.
  Rect area;
};

inline constexpr uint8_t kBlemish = 100;
inline constexpr uint8_t kBlemishTaken = 80;
inline constexpr uint8_t kSkinLabel = 255;

// The steps of detection that are the driver's own, for the inspection that retraces it.
// The orientation code of a face from its 16 key points (upright without them).
int32_t blemish_orientation(const OutlineEntry& entry);
// Q16 image pixels per work pixel from the face rectangle; 0 for a face too small to retouch.
int32_t blemish_work_factor(const Rect& face);
// An image point in the work coordinates of the area sampled to work_width columns; both axes
// use the horizontal ratio.
Point to_work_point(Point p, const Rect& area, int32_t work_width);
// Cuts eyes, brows, mouth, nose and everything below the chin line out of the work skin mask;
// kSkinShapeOutside when an eye or the nose reaches outside it.
[[nodiscard]] int32_t draw_blemish_exclusions(const Point* points, uint8_t* mask, int32_t pitch,
                                              int32_t width, int32_t height);
// Labels 128 the part of the disc around the nose centre that lies towards the eye line.
void mark_nose_ridge(const Point* points, uint8_t* labels, int32_t pitch, int32_t width,
                     int32_t height);

extern "C" {

// Detection and fill.
int32_t PL31FaceDeBlemish(MemHandle memory, const SkinImage* source, const Rect* face,
                          const Mask* skin, SkinImage* destination, const OutlineEntry* points,
                          int32_t count);
int32_t PL31CreateBlemishMask(MemHandle memory, const SkinImage* source, const Mask* skin,
                              const Rect* faces, OutlineEntry* points, int32_t count,
                              BlemishMask* record);
void PL31ReleaseBlemishMask(MemHandle memory, BlemishMask* record);
Rect* PL31ExtendFaceRect(Rect* out, const Rect* face, int32_t width, int32_t height, int32_t step);
int32_t PL31InterPolateByMask(MemHandle memory, const SkinImage* view, const Mask* labels,
                              const uint16_t* gradient, int32_t gradient_pitch);

// Blobs. A core rectangle is the middle of a width x height map on the side of an upright face's
// mouth, turned with the face: below, right, left or above the centre.
Rect* PL31BlobCoreRect_Lower(Rect* out, int32_t width, int32_t height);
Rect* PL31BlobCoreRect_Right(Rect* out, int32_t width, int32_t height);
Rect* PL31BlobCoreRect_Left(Rect* out, int32_t width, int32_t height);
Rect* PL31BlobCoreRect_Upper(Rect* out, int32_t width, int32_t height);
// The blob walks and filters always answer kOk; a walk that fills its stack stops growing.
int32_t PL31ExtractBlob_4Con(uint8_t* start, int32_t pitch, int32_t width, int32_t height,
                             BlobPoint* stack, int32_t capacity, int32_t* count, int32_t key,
                             int32_t mark, BlobBox* box, BlobPoint position);
int32_t PL31FilterBlob(uint8_t* map, int32_t pitch, int32_t width, int32_t height, BlobPoint* stack,
                       int32_t capacity, int32_t key, int32_t mark, int32_t size_limit,
                       int32_t shape, int32_t orientation);
int32_t PL31FilterBlob8Con(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                           BlobPoint* stack, int32_t capacity, int32_t key, int32_t mark,
                           int32_t size_limit, int32_t shape, int32_t orientation);
int32_t PL31FilterConnect2Mask(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                               const uint8_t* mask, int32_t mask_pitch, int32_t region_width,
                               int32_t region_height, int32_t x0, int32_t y0, BlobPoint* stack,
                               int32_t capacity, int32_t mask_key, int32_t key, int32_t mark,
                               int32_t percent);
int32_t PL31FilterBlob4Con(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                           BlobPoint* stack, int32_t capacity, int32_t minimum, int32_t key,
                           int32_t mark);
int32_t PL31FilterSimilar(const uint8_t* image, int32_t image_pitch, uint8_t* map, int32_t pitch,
                          int32_t width, int32_t height, BlobPoint* stack, int32_t capacity,
                          int32_t key, int32_t mark, BlobPoint* positions, int32_t limit);
int32_t PL31FilterEdge(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                       const uint8_t* second, int32_t second_pitch, int32_t region_width,
                       int32_t region_height, int32_t x0, int32_t y0, BlobPoint* stack,
                       int32_t capacity, int32_t second_key, int32_t key);
int32_t PL31DeleteBlob4Con(MemHandle memory, uint8_t* map, int32_t pitch, int32_t width,
                           int32_t height, int32_t key, BlobPoint start);

// Drawing.
int32_t PL31vDistance1L(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void PL31vLineTo(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int32_t value,
                 int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void PL31vFillMultiPolygon(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                           const Point* points, int32_t count, int32_t value);
void PL31vFitLine(const Point* points, int32_t count, float* slope, float* intercept,
                  int32_t* vertical);
void PL31vFillCircle(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int32_t cx,
                     int32_t cy, int32_t radius, int32_t value);
void PL31vFillEllipse(uint8_t* map, int32_t pitch, int32_t width, int32_t height, Point p0,
                      Point p1, Point p2, Point p3, int32_t value);
int32_t PL31vDistPt2Line(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void PL31vPerpendPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Point* out1, Point* out2,
                       int32_t length);

// Stages.
int32_t PL31ReduceImg2YCh(const SkinImage* image, uint8_t* destination, int32_t pitch,
                          int32_t width, int32_t height);
void PL31Resize(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                int32_t destination_width, int32_t destination_height, int32_t mode);
void PL31Reduce(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                int32_t destination_width, int32_t destination_height);
void PL31MapToOrigin(const uint8_t* labels, int32_t pitch, int32_t width, int32_t height,
                     uint8_t* destination, int32_t destination_pitch, int32_t destination_width,
                     int32_t destination_height, int32_t key);
void PL31Threshold(const uint8_t* source, int32_t source_pitch, int32_t width, int32_t height,
                   uint8_t* destination, int32_t destination_pitch, int32_t threshold);
// Always answers kOk.
int32_t PL31ExcludeCandidates(MemHandle memory, uint8_t* destination, int32_t destination_pitch,
                              const uint8_t* source, int32_t source_pitch, int32_t key, int32_t x0,
                              int32_t y0, int32_t width, int32_t height);
void PL31ExtractValidRC(const uint8_t* map, int32_t pitch, int32_t width, int32_t height, Rect* out,
                        int32_t key);
int32_t PL31Dilate(MemHandle memory, uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                   int32_t kernel_width, int32_t kernel_height, int32_t key);
decltype(PL31Dilate) PL31Dilate_KeepOthers, PL31Erose;
int32_t PL31SobelCannyByMask(MemHandle memory, const uint8_t* image, int32_t image_pitch,
                             const uint8_t* mask, int32_t mask_pitch, uint8_t* candidates,
                             int32_t candidates_pitch, uint8_t* edges, int32_t edges_pitch,
                             uint16_t* gradient, int32_t gradient_pitch, int32_t width,
                             int32_t height);
int32_t PL31MoleMatch(MemHandle memory, const uint8_t* image, int32_t image_pitch, int32_t width,
                      int32_t height, uint8_t* candidates, int32_t candidates_pitch,
                      uint8_t* response, int32_t response_pitch, int32_t first, int32_t end,
                      int32_t step);
void PL31FSpecial(uint8_t* buffer, int32_t pitch, int32_t side);
void PL31FastNCC(const uint16_t* sums, const uint32_t* square_sums, int32_t stride, int32_t width,
                 int32_t rows, const uint8_t* templ, int32_t template_width,
                 int32_t template_height, uint8_t* candidates, int32_t candidates_pitch,
                 uint8_t* response, int32_t response_pitch);
int32_t PL31SoftThres(MemHandle memory, uint8_t* response, int32_t pitch, int32_t width,
                      int32_t height, BlobPoint* stack, int32_t capacity, int32_t high, int32_t low,
                      int32_t percent, int32_t fill);
int32_t PL31GaussSmooth(MemHandle memory, const uint8_t* source, int32_t source_pitch,
                        int32_t width, int32_t height, uint8_t* destination,
                        int32_t destination_pitch);
int32_t PL31AdjustValidRect(MemHandle memory, Rect* out, const Rect* face, const Mask* skin,
                            Mask* work, int32_t width, int32_t height, int32_t minimum_hole);
int32_t PL31VertProject(MemHandle memory, uint8_t* map, int32_t pitch, int32_t width,
                        int32_t height);

}  // extern "C"
}  // namespace quarnel
