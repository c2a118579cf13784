/*
 * Builds labelled sample portraits by reading a PPM and laying one fixed average face over it with
 * a similarity. Only the centre, side and roll are given per photo; the landmarks follow from
 * them. The samples load on first use and are then shared by reference, and the derived portraits
 * put photo and label through the same mapping so that they stay aligned.
 */
#include "common/portraits.h"

#include <algorithm>

namespace quarnel {
namespace {

// An average smiling face, in thousandths of the face box from its centre.
constexpr Position kAverageFace[kLandmarkCount] = {
    {-416, -160}, {-411, -42},  {-401, 72},   {-377, 183},  {-340, 275},  {-292, 343},
    {-233, 401},  {-172, 449},  {-100, 487},  {-3, 504},    {96, 488},    {171, 450},
    {235, 403},   {297, 346},   {347, 277},   {386, 185},   {410, 72},    {419, -43},
    {422, -161},  {-331, -261}, {-304, -303}, {-245, -320}, {-170, -315}, {-125, -293},
    {-81, -271},  {-122, -277}, {-163, -284}, {-232, -290}, {-284, -278}, {69, -271},
    {159, -316},  {234, -321},  {296, -304},  {310, -283},  {325, -262},  {300, -270},
    {276, -279},  {222, -290},  {152, -284},  {-263, -188}, {-253, -195}, {-237, -204},
    {-199, -214}, {-149, -207}, {-125, -195}, {-105, -178}, {-125, -176}, {-145, -174},
    {-187, -170}, {-228, -174}, {-247, -180}, {97, -178},   {118, -194},  {142, -206},
    {191, -214},  {230, -204},  {247, -196},  {258, -189},  {241, -180},  {222, -174},
    {180, -170},  {138, -174},  {117, -176},  {-45, -179},  {-47, -135},  {-78, -49},
    {-122, -7},   {-132, 42},   {-41, 83},    {30, 82},     {122, 42},    {112, -7},
    {66, -49},    {35, -135},   {34, -179},   {-189, 180},  {-146, 167},  {-87, 159},
    {-4, 165},    {81, 159},    {141, 167},   {185, 180},   {137, 239},   {78, 274},
    {-3, 289},    {-84, 274},   {-142, 239},  {-174, 183},  {-84, 184},   {-3, 190},
    {77, 184},    {170, 183},   {78, 228},    {-3, 239},    {-83, 228}};

Portrait read_portrait(const std::string& name, Position centre, float side, float roll) {
  FaceLabel face;
  // The template's own side, in the thousandths of its table. It makes the scale below side /
  // 1000: with a side of 113, the first landmark (-416, -160) lands about 47 pixels left of the
  // centre and 18 above it, before the roll.
  face.side = 1000;
  std::copy_n(kAverageFace, kLandmarkCount, face.landmarks.begin());
  return {read_ppm(project_path("build/samples/").append(name).append(".ppm")),
          face.mapped(Mapping::similarity({0, 0}, centre, side / face.side, roll))};
}

}  // namespace

const Portrait& astronaut() {
  // Read once, at the first call, and kept until the program ends. If reading throws, the static
  // stays unset and the next call tries again.
  static const Portrait portrait = read_portrait("astronaut", {223.8f, 123.3f}, 113, -3.5f);
  return portrait;
}

const Portrait& grace_hopper() {
  static const Portrait portrait = read_portrait("grace_hopper", {266, 231}, 212, 2);
  return portrait;
}

Portrait framed_portrait(int width, int height) {
  const Portrait& sample = astronaut();
  // Only the width sets the scale: for 640 and a face side of 113 it is 213.3 / 113, about 1.89.
  // Where the enlarged sample does not reach, its edge pixels repeat.
  const Mapping mapping = Mapping::similarity(sample.face.centre, {width / 2.0f, height / 2.0f},
                                              width / 3.0 / sample.face.side, 0);
  return {warped(sample.photo, mapping, width, height), sample.face.mapped(mapping)};
}

Portrait turned(const Portrait& portrait, int quarters) {
  // The mapping is made from the photo before the turn, whose coordinates the label is still in.
  return {turned(portrait.photo, quarters),
          portrait.face.mapped(turn_mapping(portrait.photo, quarters))};
}

// QUARNEL_ROOT must be a string literal, as it is joined to the slash at compile time.
std::string project_path(const std::string& relative) { return QUARNEL_ROOT "/" + relative; }

}  // namespace quarnel
