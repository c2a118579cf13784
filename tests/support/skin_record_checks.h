// The skin engine's entries over records that cannot be true to their buffers, as one check that
// the skin and retouching tests share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <utility>

#include "common/frame.h"
#include "common/portraits.h"
#include "quarnel/skin.h"
#include "support/lying_records.h"

namespace quarnel {

using SkinCall = std::function<int32_t(SkinEngine*, const SkinImage&, SkinImage&)>;
using NamedSkinCall = std::pair<const char*, SkinCall>;

// Each call, on a context reset on the portrait with `faces` and set up by `prepare`, refuses every
// lying record with kErrInvalidParam and leaves the pixels as they were, and takes the true record.
inline void expect_lying_records_refused(const Portrait& portrait, const SkinFaces& faces,
                                         std::span<const NamedSkinCall> calls,
                                         const std::function<void(SkinEngine*)>& prepare = {}) {
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    Frame frame(portrait.photo);
    const Frame original = frame;
    SkinEngine* engine = nullptr;
    ASSERT_EQ(QPL_Init(nullptr, 0, &engine), kOk);
    if (prepare) prepare(engine);
    const SkinImage record = frame.skin();
    ASSERT_EQ(QPL_ResetFacesInImage(engine, &record, &faces), kOk);
    for (SkinImage lying : lying_skin_records(record)) {
      EXPECT_EQ(call(engine, lying, lying), kErrInvalidParam) << lying.format;
    }
    EXPECT_EQ(frame, original);
    SkinImage same = record;
    EXPECT_NE(call(engine, same, same), kErrInvalidParam);
    QPL_UnInit(engine);
  }
}

}  // namespace quarnel
