// Pairing of single windows as they arrive, with the pair merged at once, and the coordinate
// mapping into the level being scanned.
#include "base/numeric.h"
#include "detect/engine.h"
#include "detect/fixed_point.h"

namespace quarnel {
extern "C" {

// Turns the newest window of a sequence into a group of two and merges that group into the face
// list in the same call. FDGroupSeqElement finds the partner and marks both windows with height
// -1, the mark by which FDPurifyFaceSeqEle drops them. engine->orientation must already be the
// orientation of these windows, because the frontal code is recognised and recoded with it.
int32_t FDGroupSeqEleandDataAssociation(MemHandle memory, QfSeq* seq, QfSeq* orientation,
                                        QfSeq* spare, DetectorEngine* engine, CandidateList* list,
                                        QFD_FaceResult* result, QFD_FaceCallback callback,
                                        void* user) {
  Candidate pair{};
  if (FDGroupSeqElement(memory, seq, engine, &pair) != kPaired) return kNotPaired;
  const int32_t o = engine->orientation;
  if (pair.level == level_code(o, kPoseFrontal)) pair.level = frontal_group_code(o);
  pair.neighbours = 2;
  if (!push_candidate(orientation, pair, memory)) return kNotPaired;
  FDMergePoseCandidates(list, engine, orientation, spare, memory, result, callback, user);
  return kPaired;
}

void FDPurifyFaceSeqEle(MemHandle memory, QfSeq* seq, QfSeq* temporary) {
  qf_clear_seq(temporary);
  for (int32_t i = 0; i < seq->total; ++i) {
    Candidate element = *candidate_at(seq, i);
    if (element.height == -1) continue;
    element.height = element.size;
    push_candidate(temporary, element, memory);
  }
  // `seq` is emptied only now, because the loop above still reads its elements.
  qf_clear_seq(seq);
  for (int32_t i = 0; i < temporary->total; ++i)
    push_candidate(seq, *candidate_at(temporary, i), memory);
}

void TransformImageCoordinatestoDetectionCoordinatesFD(int32_t x, int32_t y, int32_t size,
                                                       const DetectorEngine* engine, int32_t* out_x,
                                                       int32_t* out_y, int32_t* out_size) {
  // With zoom 2 the factor is 512, so x = 101 becomes (51712 + 512) >> 10 = 51.
  const int32_t factor = to_int(static_cast<float>(kQ10) / engine->zoom + 0.5f);
  *out_x = q10_round(factor * x);
  *out_y = q10_round(factor * y);
  *out_size = q10_round(factor * size);
}

}  // extern "C"
}  // namespace quarnel
