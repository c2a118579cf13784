// The image-processing base of the feature detector: its bump arena, aligned heap blocks, image
// and matrix headers, block storages and sequences, and the small image operations (morphology,
// threshold, region copy, integral image, resize, smoothing, corner measure) that its steps run on.
//
// The containers are the shared ones of src/base/containers under this library's names. Nothing
// here reports an error: a creator that fails returns null, and an operation on an image type it
// does not serve, on a rejected header or without memory writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/containers/qf_storage.h"

namespace quarnel {

// Width and height of an image or matrix header, by value.
struct QfSize {
  int32_t width;
  int32_t height;
};

// The structuring element of a morphology; `values` points just behind the record.
struct QfStructuringElement {
  int32_t nCols;
  int32_t nRows;
  int32_t anchorX;
  int32_t anchorY;
  int32_t* values;  // -1 for a member, 0 otherwise, row by row.
  int32_t shape;
};

inline constexpr int32_t kShapeRect = 0;
inline constexpr int32_t kShapeCross = 1;
inline constexpr int32_t kShapeEllipse = 2;
inline constexpr int32_t kShapeCustom = 100;

// What a filter state's working elements are.
inline constexpr int32_t kFilterData8u = 1;
inline constexpr int32_t kFilterData32s = 7;
inline constexpr int32_t kFilterData32f = 9;

// Strip stages of a filter kernel.
inline constexpr int32_t kStripWhole = 0;
inline constexpr int32_t kStripFirst = 1;
inline constexpr int32_t kStripLast = 2;
inline constexpr int32_t kStripWholeFloat = 3;
inline constexpr int32_t kStripMiddle = 4;

// A strip kernel's state: its kernel, a cyclic buffer of kerHeight rows and scratch, all in one
// block.
struct QfFilterState {
  int32_t kerWidth;
  int32_t kerHeight;
  int32_t anchorX;
  int32_t anchorY;
  int32_t kerType;
  void* ker0;  // Horizontal kernel, or the member mask.
  void* ker1;  // Vertical kernel, or the mask's complement.
  double divisor;
  int32_t maxWidth;
  int32_t dataType;
  int32_t nChannels;
  int32_t origin;
  uint8_t* buffer;
  int32_t bufferStep;
  int32_t crows;
  uint8_t** rows;
  uint8_t* tbuf;
};

using QfStripKernel = void (*)(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                               QfSize* size, QfFilterState* state, int32_t stage);

inline constexpr int32_t kSmoothSum = 0;
inline constexpr int32_t kSmoothBox = 1;
inline constexpr int32_t kSmoothGaussian = 2;
inline constexpr int32_t kSmoothMedian = 3;
inline constexpr int32_t kSmoothBilateral = 4;

extern "C" {

QfMemManager* STOLVO_qfCreateMemManager(int32_t capacity, MemHandle memory);
void* STOLVO_qfAllocMem(int32_t size, QfMemManager* manager);
QfMemManager* STOLVO_qfRewindMemManager(QfMemManager* manager);
void STOLVO_qfDestroyMemManager(QfMemManager** manager);
void* qfAlloc(uint32_t size, MemHandle memory);
void qfFree(void** block, MemHandle memory);

QfImage* qfCreateImageHeader(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                             void* data, QfMemManager* manager);
QfImage* qfCreateImage(int32_t width, int32_t height, uint32_t depth, int32_t channels,
                       QfMemManager* manager);
void qfReleaseImageHeader(QfImage** header, MemHandle memory);
void qfReleaseImage(QfImage** image, MemHandle memory);
QfSize qfGetSize(const void* arr);
QfMat* qfGetMat(const void* arr, QfMat* header, int32_t* coi);

QfMemStorage* qfCreateMemStorage(int32_t block_size, MemHandle memory);
QfMemStorage* qfCreateChildMemStorage(QfMemStorage* parent, MemHandle memory);
void qfClearMemStorage(QfMemStorage* storage, MemHandle memory);
void qfReleaseMemStorage(QfMemStorage** storage, MemHandle memory);
QfSeq* qfCreateSeq(int32_t flags, int32_t header_size, int32_t elem_size, QfMemStorage* storage,
                   MemHandle memory);
void* qfSeqPush(QfSeq* seq, const void* element, MemHandle memory);
void* qfGetSeqElem(const QfSeq* seq, int32_t index, QfSeqBlock** block);
QfSeq* qfClearSeq(QfSeq* seq);
int32_t qfPartitionSeq(MemHandle memory, QfSeq* seq, QfMemStorage* storage, QfSeq** labels,
                       QfEqual equal, void* user, int32_t is_set);

QfStructuringElement* STOLVO_qfCreateStructuringElementEx(MemHandle memory, int32_t cols,
                                                          int32_t rows, int32_t anchor_x,
                                                          int32_t anchor_y, int32_t shape,
                                                          const int32_t* values);
void STOLVO_qfReleaseStructuringElement(QfStructuringElement** element, MemHandle memory);
void STOLVO_qfErode(MemHandle memory, const void* src, void* dst,
                    const QfStructuringElement* element, int32_t iterations);
void qfDilate(MemHandle memory, const void* src, void* dst, const QfStructuringElement* element,
              int32_t iterations);
const void* qfThreshold(const void* src, void* dst, int32_t thresh, int32_t maxval);
QfImage* STOLVO_qfGetImageROI(const QfImage* src, const Rect* rect, QfMemManager* manager);
void qfIntegral(const void* src, void* sum, void* sqsum);
void iqfIntegralImage_8u32s_C1R(const uint8_t* src, int32_t src_step, int32_t* sum,
                                int32_t sum_step, int32_t* sqsum, int32_t sqsum_step, int32_t width,
                                int32_t height);

// Morphology strips: the rectangle or cross minimum (the one erosion runs), the minimum over a
// mask, and the two maxima.
void iqfErodeStrip_Rect_8u_C1R(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                               QfSize* size, QfFilterState* state, int32_t stage);
decltype(iqfErodeStrip_Rect_8u_C1R) iqfErodeStrip_8u_C1R, iqfDilateStrip_Rect_8u_C1R,
    iqfDilateStrip_8u_C1R;
void STOLVO_iqfFilterInitAlloc(MemHandle memory, int32_t max_width, int32_t data_type,
                               int32_t channels, int32_t ker_width, int32_t ker_height,
                               int32_t anchor_x, int32_t anchor_y, const void* kernel,
                               int32_t ker_type, QfFilterState** state);
void STOLVO_iqfFilterFree(QfFilterState** state, MemHandle memory);
void iqfMorphologyInitAlloc(MemHandle memory, int32_t max_width, int32_t data_type,
                            int32_t channels, int32_t ker_width, int32_t ker_height,
                            int32_t anchor_x, int32_t anchor_y, int32_t shape,
                            const int32_t* values, QfFilterState** state);
void iqfMorphologyFree(QfFilterState** state, MemHandle memory);

void qfResize(MemHandle memory, const void* src, void* dst, int32_t interpolation);
// Nearest sampling of elements of `element` bytes; bilinear sampling of 8-bit pixels of 1 to 4
// channels. The column tables come from the memory handle; without them nothing is written.
void iqfResize_NN_8u_C1R(const uint8_t* src, int32_t src_step, int32_t src_width,
                         int32_t src_height, uint8_t* dst, int32_t dst_step, int32_t dst_width,
                         int32_t dst_height, int32_t element, MemHandle memory);
void iqfResize_Bilinear_8u_C1R(const uint8_t* src, int32_t src_step, int32_t src_width,
                               int32_t src_height, uint8_t* dst, int32_t dst_step,
                               int32_t dst_width, int32_t dst_height, MemHandle memory);
decltype(iqfResize_Bilinear_8u_C1R) iqfResize_Bilinear_8u_C2R, iqfResize_Bilinear_8u_C3R,
    iqfResize_Bilinear_8u_C4R;

// The smoothing strips of the dispatch table; the 8-bit sums, the 8-bit Gaussian, the median and
// the bilateral filter write nothing.
decltype(iqfErodeStrip_Rect_8u_C1R) iqfBlur_8u16s_C1R, iqfBlur_8s16s_C1R, iqfBlur_8u_CnR,
    iqfBlur_32f_CnR, iqfGaussianBlur_8u_CnR, iqfGaussianBlur_32f_CnR, iqfMedianBlur_8u_CnR,
    iqfBilateralFiltering_8u_CnR;
void STOLVO_qfSmooth(MemHandle memory, const void* src, void* dst, int32_t type, int32_t size1,
                     int32_t size2);
void iqfSmoothInitAlloc(MemHandle memory, int32_t max_width, int32_t data_type, int32_t channels,
                        int32_t width, int32_t height, int32_t type, QfFilterState** state);
void iqfBlurInitAlloc(MemHandle memory, int32_t max_width, int32_t data_type, int32_t size,
                      QfFilterState** state);
void iqfSmoothFree(QfFilterState** state, MemHandle memory);
void iqfSobelInitAlloc(MemHandle memory, int32_t max_width, int32_t data_type,
                       int32_t aperture_size, int32_t origin, int32_t dx, int32_t dy,
                       QfFilterState** state);
decltype(iqfErodeStrip_Rect_8u_C1R) iqfSobel_8u16s_C1R;
void STOLVO_qfCornerMinEigenVal(MemHandle memory, const void* src, void* eig, int32_t norm_size,
                                int32_t aperture_size);
void iqfMinEigenVal_8u32f_C1R(MemHandle memory, const uint8_t* src, int32_t src_step, float* eig,
                              int32_t eig_step, int32_t width, int32_t height,
                              int32_t aperture_size, int32_t norm_size, uint8_t* buffer);
void iqfCalcMinValues(const float* sxx, const float* syy, const float* sxy, int32_t width,
                      int32_t row_stride, float* eig, int32_t eig_step, int32_t rows, float scale);

// The squares of 0 .. 255.
extern const int32_t iqmfb_qf8x32fSqrTab[256];

}  // extern "C"

// Whether an image of this shape can be made: sizes not negative, 1 to 4 channels, values of 8,
// 16, 32 or 64 bits, and rows whose byte count fits 31 bits.
bool qf_image_shape_ok(int32_t width, int32_t height, uint32_t depth, int32_t channels);

// The integral and (unless null) squared integral of an 8-bit plane, (width + 1) x (height + 1)
// entries with row and column 0 zero, steps in bytes as given. Sums wrap modulo 2^32.
void integral_8u32s(const uint8_t* src, ptrdiff_t src_step, int32_t* sum, ptrdiff_t sum_step,
                    int32_t* sqsum, ptrdiff_t sqsum_step, int32_t width, int32_t height);

}  // namespace quarnel
