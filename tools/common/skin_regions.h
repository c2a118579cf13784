// The pixels of a labelled face that are surely skin: both cheeks and a band of forehead, drawn
// inside the landmarks with a margin, so that eyes, nostrils, lips, hair and background stay out;
// and the face's own non-skin, which the landmarks outline: eyes, brows, lips and nostrils. The
// skin table is trained on them and judged by them.
#pragma once

#include <vector>

#include "common/photo.h"

namespace quarnel {

// The positions of the skin pixels of one face, in no particular order: the cheeks alone, or the
// cheeks and the forehead.
std::vector<Point> cheek_pixels(const Photo& photo, const FaceLabel& face);
std::vector<Point> skin_pixels(const Photo& photo, const FaceLabel& face);

// The eye openings, the brows, the lips within their outer line (teeth too) and the nostrils.
std::vector<Point> feature_pixels(const Photo& photo, const FaceLabel& face);

// The face's whole skin as far as the landmarks tell it: inside the contour, closed by the
// forehead up to about the hair line, less the feature pixels. Coarser than the sure skin
// above: its edges hold some hair, beard and background.
std::vector<Point> face_skin_pixels(const Photo& photo, const FaceLabel& face);

// The table's cell of a studio-swing colour: (Y >> 4) * 16384 + (U >> 1) * 128 + (V >> 1).
int skin_cell(uint32_t argb);

}  // namespace quarnel
