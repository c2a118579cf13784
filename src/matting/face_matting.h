// Face matting: one face of a small face-centred image cut out as a 0/255 mask.
//
// A shape prior is drawn from the landmarks (or the face rectangle), an initial region is grown
// from a per-channel colour Gaussian, and a grab-cut separates face from background by a minimum
// s-t cut: one graph node a pixel, colour-similarity arcs between neighbours, and colour-model
// costs to the two terminals. Region filters, hole filling and a closing clean the result. Video
// matting cuts only a band around the last frame's face, with colour histograms carried over.
//
// Masks are 8-bit plain images of the image's size, which the callers guarantee. Every work
// image is released on every path. The toolkit, shape, graph and mask calls answer a refusal only
// for a null argument (or, for the foreground flag, a value other than 0 and 1); the matting
// passes what it made itself and does not read those answers. Nothing here takes a lock; the
// foreground flag is the one process-wide value, and nothing reads it.
#pragma once

#include "matting/matting.h"

namespace quarnel {

// A three-dimensional colour histogram; cell (i0 * bins1 + i1) * bins2 + i2.
struct ColourHistogram {
  int32_t bins0;
  int32_t bins1;
  int32_t bins2;
  int32_t total;  // Pixels counted, or the largest cell of a soft histogram.
  int32_t* cells;
};

// Foreground and background histograms of bins^3 counters; the caller sets bins.
struct HistogramPair {
  int32_t bins;
  int32_t foreground_count;
  int32_t background_count;
  int32_t* foreground;
  int32_t* background;
};

// Per-channel mean and population variance, or thresholds in place of the variances.
struct ColourGaussian {
  int32_t mean[3];
  int32_t variance[3];
};

// A and B end one axis (their midpoint is the centre), C ends the other.
struct ThreePointEllipse {
  Point a;
  Point c;
  Point b;
};

// A connected component: its number, inclusive box, pixel count and centroid.
struct MattingRegion {
  int32_t number;
  int32_t min_x;
  int32_t min_y;
  int32_t max_x;
  int32_t max_y;
  int32_t area;
  int32_t centre_x;
  int32_t centre_y;
};

// The flow graph: nodes and arcs linked by index, capacities in 16.16 cost units.
struct FlowNode {
  int32_t first_arc;    // -1 none.
  int32_t parent;       // An arc, or kFlowFree, kFlowTerminal, kFlowOrphan.
  int32_t next_active;  // -1 not queued; its own index when last in a queue.
  int32_t distance;
  int32_t terminal;  // Residual terminal capacity: positive towards the source.
  int32_t stamp;
  int32_t flags;  // Bit 0: the node is in the sink tree.
};

struct FlowArc {
  int32_t head;
  int32_t next;  // The next arc leaving the same node, -1 ends.
  int32_t sister;
  int32_t residual;
};

struct OrphanEntry {
  int32_t node;
  OrphanEntry* next;
};

struct FlowGraph {
  int32_t node_count;
  int32_t arc_count;
  FlowNode* nodes;
  FlowArc* arcs;
  int32_t node_room;  // Node records + 1.
  int32_t arc_room;
  int32_t queue1_first, queue1_last;  // Filled.
  int32_t queue0_first, queue0_last;  // Drained.
  int32_t time;
  int64_t flow;  // 16.16 units; 64 bits so that a large cut cannot wrap.
  OrphanEntry* orphan_first;
  OrphanEntry* orphan_last;
  OrphanEntry* free_entry;
  OrphanEntry* block_list;
  OrphanEntry* current_block;
};

// The clusterings' answer for a region with nothing to split: empty, all seed, or a rectangle that
// does not lie inside the image.
inline constexpr int32_t kClusterNothingToSplit = -2;

inline constexpr int32_t kFlowFree = -1;
inline constexpr int32_t kFlowTerminal = -2;
inline constexpr int32_t kFlowOrphan = -3;
inline constexpr int32_t kFlowMaxNodes = 81920;

// The prior ellipse of a face given by its eyes and mouth corners (left eye, right eye, left
// and right mouth corner): A and B beyond the eyes, C below the mouth.
ThreePointEllipse four_point_ellipse(const Point* points4);

extern "C" {

// Histograms.
int32_t qfvideomskd_HistCreate(MemHandle memory, ColourHistogram* histogram);
void qfvideomskd_HistRelease(MemHandle memory, ColourHistogram* histogram);
// One soft vote of c0 << 16 | c1 << 8 | c2 into the eight surrounding cells; the largest cell
// it updated.
int32_t qfvideomskd_HistVoteTriLinear(uint32_t colour, int32_t* cells, int32_t weight,
                                      const int32_t* dimensions);
int32_t qfvideomskd_Histo_BGR(const Offscreen* image, const PlainImage* mask,
                              int32_t foreground_key, int32_t background_key,
                              ColourHistogram* foreground, ColourHistogram* background);
decltype(qfvideomskd_Histo_BGR) qfvideomskd_Hist_YUYV, qfvideomskd_CalcHistogram,
    qfvideomskd_Hist_YUYV_TriLinear, qfvideomskd_Histo_BGR_TriLinear;
int32_t qfvideomskd_Histo_TriLinear_BGR(const Offscreen* image, const PlainImage* mask,
                                        ColourHistogram* foreground, ColourHistogram* background);
decltype(qfvideomskd_Histo_TriLinear_BGR) qfvideomskd_Hist_TriLinear_YUYV;
int32_t qfvideomskd_GetHistgram(MemHandle memory, const Offscreen* image, const PlainImage* mask,
                                int32_t foreground_label, int32_t background_label,
                                HistogramPair* pair);
decltype(qfvideomskd_GetHistgram) qfvideomskd_Histgram_3Chnls, qfvideomskd_Histo_YUYV;

// Gaussians over the mask's 255 pixels.
int32_t qfvideomskd_Regn_Gauss(const Offscreen* image, const PlainImage* mask,
                               ColourGaussian* gaussian);
decltype(qfvideomskd_Regn_Gauss) qfvideomskd_Regn_Gauss_3Chnls, qfvideomskd_Regn_Gauss_YUYV;

// Toolkit.
int32_t qfvideomskd_Trans95ptsTo16pts(const Point* points95, Point* points16, int32_t width,
                                      int32_t height);
int32_t qfvideomskd_CalcSignedDistance(const PlainImage* image, PlainImage* distance,
                                       int32_t value);
int32_t qfvideomskd_GetRolledSize(int32_t width, int32_t height, int32_t angle, int32_t* out_width,
                                  int32_t* out_height);

// Shapes and components.
int32_t qfvideomskd_FillCircle(PlainImage* mask, int32_t x, int32_t y, int32_t radius,
                               int32_t value);
int32_t qfvideomskd_FillCircleHalf(PlainImage* mask, const ThreePointEllipse* ellipse,
                                   int32_t value);
int32_t qfvideomskd_FillEllipse(PlainImage* mask, const ThreePointEllipse* ellipse, int32_t value);
int32_t qfvideomskd_FillEllipseHalf(PlainImage* mask, const ThreePointEllipse* ellipse,
                                    int32_t value);
// The region count, or a failure; regions are freed with free_records.
int32_t qfvideomskd_Connectivity_labeling2(MemHandle memory, PlainImage* input, int32_t key,
                                           PlainImage* output, MattingRegion** regions);
decltype(qfvideomskd_Connectivity_labeling2) qfvideomskd_Connectivity_labeling;

// Region filters.
int32_t qfvideomskd_Region_Filter(MemHandle memory, PlainImage* mask, int32_t mode,
                                  int32_t landmark_type, const SkinOneFace* face);
int32_t qfvideomskd_LineFilterByFeaturePts(const PlainImage* mask, const Rect* face,
                                           int32_t landmark_type, const Point* points,
                                           PlainImage* output);
int32_t qfvideomskd_Line_Erase(PlainImage* mask, const Rect* protect, int32_t length);
void qfvideomskd_RotateRectPt(int32_t roll, int32_t width, int32_t height, Rect* rect,
                              Point* point);
int32_t qfvideomskd_Region_Filling(MemHandle memory, PlainImage* image, int32_t value);
int32_t qfvideomskd_Set_Foreground(int32_t flag);

// Morphology.
int32_t qfvideomskd_CloseOperation3(MemHandle memory, PlainImage* image, int32_t radius);
int32_t qfvideomskd_SmoothBinaryImg(MemHandle memory, PlainImage* mask, int32_t radius,
                                    int32_t passes, int32_t low, int32_t high);
int32_t qfvideomskd_AverageFilter_Fast(MemHandle memory, PlainImage* image, int32_t radius);
int32_t qfvideomskd_Dilate_cross(MemHandle memory, PlainImage* image, int32_t radius);
decltype(qfvideomskd_Dilate_cross) qfvideomskd_Erosion_cross;

// Flow graph.
int32_t qfvideomskd_Alloc_Fgraph(MemHandle memory, FlowGraph* graph, int32_t max_nodes,
                                 int32_t max_arcs);
int32_t qfvideomskd_Free_Fgraph(MemHandle memory, FlowGraph* graph);
int32_t qfvideomskd_Add_Node(FlowGraph* graph);
int32_t qfvideomskd_Add_Edge(FlowGraph* graph, int32_t i, int32_t j, int32_t capacity,
                             int32_t reverse_capacity);
int32_t qfvideomskd_Set_t_Weight(FlowGraph* graph, int32_t node, int32_t source, int32_t sink);
int32_t qfvideomskd_MaxFlow(MemHandle memory, FlowGraph* graph);

// Grab-cut.
int32_t qfvideomskd_Grabcuts_Img(MemHandle memory, const Offscreen* image, PlainImage* mask,
                                 const Rect* band, PlainImage* output, const PlainImage* distance);
int32_t qfvideomskd_Grabcuts_video(MemHandle memory, const Offscreen* image,
                                   const PlainImage* trimap, const HistogramPair* pair,
                                   PlainImage* output);

// Face matting.
int32_t qfvideomskd_Facematting_Img(MemHandle memory, const Offscreen* image,
                                    const SkinOneFace* face, PlainImage* mask, int32_t fill);
int32_t qfvideomskd_Init_Face_Rgn(MemHandle memory, const Offscreen* image, const SkinOneFace* face,
                                  PlainImage* mask);
int32_t qfvideomskd_InitRegion_Hist(MemHandle memory, const Offscreen* image,
                                    const SkinOneFace* face, HistogramPair* pair,
                                    PlainImage** mask);
int32_t qfvideomskd_GetChinCircle(const Point* points16, int32_t* centre, int32_t* radius);
int32_t qfvideomskd_GetFaceEllipse(const Point* points16, ThreePointEllipse* ellipse, float a,
                                   float b);
int32_t qfvideomskd_GrowRegion_Gauss3Chnls(const Offscreen* image, const Rect* rect,
                                           const ColourGaussian* box, PlainImage* mask);
decltype(qfvideomskd_GrowRegion_Gauss3Chnls) qfvideomskd_GrowRegion_GaussYUYV;
int32_t qfvideomskd_FaceMatting_video(MemHandle memory, const Offscreen* image,
                                      const SkinOneFace* face, const PlainImage* previous,
                                      const HistogramPair* previous_pair, PlainImage* output);
int32_t qfvideomskd__BandWidth3(MemHandle memory, PlainImage* mask);

}  // extern "C"
}  // namespace quarnel

namespace quarnel {
extern "C" {

// The toolkit of plain images; colour images are 3-channel B, G, R.
int32_t qfvideomskd_RGB2Grey(const PlainImage* colour, PlainImage* grey);
int32_t qfvideomskd_ReverseImgClr(const PlainImage* source, PlainImage* destination);
int32_t qfvideomskd_Get_BoundRect(const PlainImage* image, Rect* bound);
int32_t qfvideomskd_GetMaskCenter(const PlainImage* image, int32_t value, int32_t* cx, int32_t* cy);
int32_t qfvideomskd_Thresh_Proces(const PlainImage* source, PlainImage* destination,
                                  int32_t threshold, int32_t mode);
int32_t qfvideomskd_Get_Gradient(const PlainImage* colour, PlainImage* weights);
int32_t qfvideomskd_Get_variance(const PlainImage* window, const PlainImage* centre,
                                 PlainImage* out, int32_t radius);
int32_t qfvideomskd_Get_local_variance(const PlainImage* window, const PlainImage* centre,
                                       const PlainImage* mask, PlainImage* out, int32_t radius);
int32_t qfvideomskd_ImgAbstract(const PlainImage* a, const PlainImage* b, PlainImage* out);
decltype(qfvideomskd_ImgAbstract) qfvideomskd_ImgAdd, qfvideomskd_ImgIntersect;
int32_t qfvideomskd_Line_Erase_X(PlainImage* image, const Rect* rect, int32_t length);
int32_t qfvideomskd_Hollow_Fill(PlainImage* image, const Rect* face);
int32_t qfvideomskd_Histgram_RBG(const PlainImage* image, int32_t step, int32_t* counters);
int32_t qfvideomskd_Histgram_Grey(MemHandle memory, const PlainImage* image, int32_t* counters);
int32_t qfvideomskd_Histgram_Grey_Local(MemHandle memory, const PlainImage* image,
                                        const PlainImage* mask, int32_t* counters);

}  // extern "C"
}  // namespace quarnel

namespace quarnel {
extern "C" {

// Clustering and thresholding; labels and masks are 8-bit, colour images 3-channel.
int32_t qfvideomskd_Kmeans(const PlainImage* image, PlainImage* labels);
int32_t qfvideomskd_Kmeans_local(const PlainImage* image, const PlainImage* region,
                                 PlainImage* labels);
int32_t qfvideomskd_KmeansInitial(MemHandle memory, const PlainImage* image, int32_t k,
                                  int32_t* centres);
int32_t qfvideomskd_KmeansInitial_local(MemHandle memory, const PlainImage* image,
                                        const PlainImage* region, int32_t k, int32_t* centres);
int32_t qfvideomskd_KmeansNew(MemHandle memory, const PlainImage* image, int32_t k,
                              PlainImage* labels);
int32_t qfvideomskd_kmeansNew_local(MemHandle memory, const PlainImage* image,
                                    const PlainImage* region, int32_t k, PlainImage* labels);
int32_t qfvideomskd_Kmeans3(const PlainImage* image, PlainImage* labels);
// The threshold, -1 when no split qualified, -2 for an empty region.
int32_t qfvideomskd_Otsu_Local(MemHandle memory, const PlainImage* grey, const PlainImage* region,
                               PlainImage* out, int32_t* best);
int32_t qfvideomskd_Otsu_Local_Rect(MemHandle memory, const PlainImage* grey,
                                    const PlainImage* region, const Rect* rect,
                                    int32_t no_side_test, PlainImage* out, int32_t* best);

}  // extern "C"
}  // namespace quarnel

namespace quarnel {

// The colour histogram of a region: bins per channel, pixels counted, bins^3 cells (freed with
// free_records); colour (b0, b1, b2) falls in (b2 / s) k^2 + (b1 / s) k + b0 / s, s = 256 / k.
struct RegionHistogram {
  int32_t bins;
  int32_t count;
  int32_t* cells;
};

extern "C" {

int32_t qfvideomskd_MergeLabels(int32_t* table, int32_t a, int32_t b);
int32_t qfvideomskd_Region_Gaussian_BGR(const PlainImage* image, const PlainImage* mask,
                                        int32_t key, ColourGaussian* out);
int32_t qfvideomskd_ColorGauss(const PlainImage* image, ColourGaussian* out);
int32_t qfvideomskd_Region_Colorgaussian_Local(const PlainImage* image, const PlainImage* labels,
                                               int32_t label, ColourGaussian* io, const Rect* rect);
// Keeps the largest region near the reference's centre as 255; the pixel count kept.
int32_t qfvideomskd_Maxregion_labeling(MemHandle memory, PlainImage* image, int32_t key,
                                       int32_t* box, const Rect* reference);
decltype(qfvideomskd_Maxregion_labeling) qfvideomskd_Maxregion_labeling2;
int32_t qfvideomskd_Line_Erase2(PlainImage* mask, int32_t length);
int32_t qfvideomskd_RotatePts(int32_t roll, int32_t width, int32_t height, Point* points,
                              int32_t count);
int32_t qfvideomskd_Fill_FaceRegion(MemHandle memory, PlainImage* image, int32_t value,
                                    const PlainImage* reference);
int32_t qfvideomskd_Region_Contact(MemHandle memory, PlainImage* image, int32_t value);
int32_t qfvideomskd_Region_Histgram(MemHandle memory, const PlainImage* image,
                                    const PlainImage* mask, int32_t value,
                                    RegionHistogram* histogram);

}  // extern "C"
}  // namespace quarnel

namespace quarnel {
extern "C" {

int32_t qfvideomskd_AverageFilterClr_Fast(MemHandle memory, PlainImage* image, int32_t radius);
int32_t qfvideomskd_CloseOperation2(MemHandle memory, PlainImage* image, int32_t radius);
int32_t qfvideomskd_Dilate(MemHandle memory, PlainImage* image, int32_t radius, int32_t passes,
                           int32_t threshold);
int32_t qfvideomskd_CloseOperation(MemHandle memory, PlainImage* image, int32_t radius,
                                   int32_t threshold);
int32_t qfvideomskd_WeakenEdge(MemHandle memory, PlainImage* image, int32_t radius, int32_t steps);
// Scales about centre (x, y) by the factor and shifts by (dx, dy).
int32_t qfvideomskd_TranformMsk(MemHandle memory, PlainImage* mask, const int32_t* centre,
                                int32_t dx, int32_t dy, float scale);
int32_t qfvideomskd_TranslateMsk(MemHandle memory, PlainImage* mask, int32_t dx, int32_t dy);
// Marks crosses of half-length r on the boundary of the value's region.
int32_t qfvideomskd_MskBandRegion(const MattingMask* source, MattingMask* destination, int32_t r,
                                  int32_t value, int32_t mark);
int32_t qfvideomskd_MskBandRegion_loc(const MattingMask* source, MattingMask* destination,
                                      const Rect* rect, int32_t r, int32_t value, int32_t mark);

}  // extern "C"
}  // namespace quarnel

namespace quarnel {
extern "C" {

int32_t qfvideomskd_rotate_clockwise_90(MemHandle memory, const PlainImage* source,
                                        PlainImage** destination);
decltype(qfvideomskd_rotate_clockwise_90) qfvideomskd_rotate_clockwise_180,
    qfvideomskd_rotate_unclockwise_90;
// The map records, per source pixel, the destination pixel (x, y) that sampled it last.
int32_t qfvideomskd_RotateImgClockwise(MemHandle memory, const PlainImage* source, int32_t angle,
                                       PlainImage** destination, PlainImage** map);
int32_t qfvideomskd_RotateImg(MemHandle memory, const PlainImage* source, int32_t angle,
                              PlainImage** destination, PlainImage** map, int32_t tolerance);
int32_t qfvideomskd_ReRotateImg(MemHandle memory, const PlainImage* map, const PlainImage* image,
                                PlainImage** output);
int32_t qfvideomskd_MakeSameSize(PlainImage* destination, const PlainImage* source, int32_t fill);

}  // extern "C"
}  // namespace quarnel

namespace quarnel {
extern "C" {

// Region filters by colour (colour images 3-channel, masks 0/255), position and shape.
int32_t qfvideomskd_ExtendRegion_ByHistgram(MemHandle memory, const PlainImage* image,
                                            PlainImage* mask);
int32_t qfvideomskd_RemoveRegion_ByHistgram(MemHandle memory, const PlainImage* image,
                                            PlainImage* mask, int32_t type);
int32_t qfvideomskd_RemoveLocalRegion_ByHistgram(MemHandle memory, const PlainImage* image,
                                                 PlainImage* mask, int32_t x0, int32_t x1,
                                                 int32_t type);
int32_t qfvideomskd_RemoveReg_byGauss_BGR(const PlainImage* image, PlainImage* mask);
int32_t qfvideomskd_RemoveReg_byGauss_YUV(const PlainImage* image, PlainImage* mask, int32_t type);
int32_t qfvideomskd_RemoveRegion_ByGauss(const PlainImage* image, PlainImage* mask, int32_t type);
int32_t qfvideomskd_ExtendRegionLocal_ByGauss(const PlainImage* image, PlainImage* mask,
                                              float spread, const Rect* face);
int32_t qfvideomskd_Head_Region_Filter(MemHandle memory, PlainImage* mask, const Rect* face,
                                       PlainImage* out, int32_t* out_left, int32_t* out_right);
int32_t qfvideomskd_Face_Region_Filter(MemHandle memory, PlainImage* mask, const PlainImage* grey,
                                       const Rect* face, PlainImage* out, int32_t x0, int32_t x1);
int32_t qfvideomskd_Shape_filter(const PlainImage* mask, const Rect* face, PlainImage* out);
int32_t qfvideomskd_CalcuCentrScale(const PlainImage* image, int32_t* centre, int32_t* radius,
                                    int32_t value);
decltype(qfvideomskd_CalcuCentrScale) qfvideomskd_CalcuCentrRadius;

}  // extern "C"
}  // namespace quarnel

namespace quarnel {
extern "C" {

// Trimaps and priors from earlier masks; initial regions from landmarks on B, G, R images.
int32_t qfvideomskd__BandWidth2(MemHandle memory, PlainImage* mask, int32_t n);
int32_t qfvideomskd__BandWidth(MemHandle memory, PlainImage* mask, int32_t n);
PlainImage* qfvideomskd__GetProbalMask_byPre(MemHandle memory, const Rect* face,
                                             const PlainImage* previous, const PlainImage* current);
int32_t qfvideomskd_GetInitRegionByPre(MemHandle memory, const PlainImage* image,
                                       const PlainImage* previous, PlainImage* out);
int32_t qfvideomskd_ModifyMaskByPreMask(MemHandle memory, const PlainImage* previous,
                                        PlainImage* current);
// bins[0] and bins[1] each get 16^3 counters.
int32_t qfvideomskd_Create_RGBHist(MemHandle memory, int32_t** bins);
void qfvideomskd_Release_RGBHist(MemHandle memory, int32_t** bins);
int32_t qfvideomskd_Parabola(int32_t top, int32_t bottom, int32_t left, int32_t right,
                             PlainImage* mask, Rect* out);
int32_t qfvideomskd_Generate_Prior_Map5(const Rect* face, PlainImage* mask, Rect* out);
int32_t qfvideomskd_Generate_Prior_Map4(const Point* offset, const PlainImage* coverage,
                                        PlainImage* out, Rect* rect);
int32_t qfvideomskd_InitRegion_By95pts(MemHandle memory, const PlainImage* image, PlainImage* mask,
                                       int32_t flag, Point* points, Rect* out);
int32_t qfvideomskd_InitRegion_By16pts(const PlainImage* image, PlainImage* mask, const Rect* face,
                                       const Point* points, Rect* out);
int32_t qfvideomskd_Extend_InitRegion(const PlainImage* image, PlainImage* mask, const Rect* face,
                                      const Rect* region, int32_t kind, const Point* points);

}  // extern "C"
}  // namespace quarnel
