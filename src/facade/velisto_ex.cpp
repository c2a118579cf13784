// CVelistoEx: the bridge's object, which forwards to its CVelisto once there is one.
#include <new>

#include "facade/switches.h"
#include "quarnel/facade.h"

using namespace quarnel;

namespace {

// The scale at which the still detector looks for faces: the longer side becomes 320 pixels.
constexpr int32_t kDetectionScale = 16;

}  // namespace

// Calling Uninit() by hand first does no harm, because it leaves m_pEngine null and a second run
// then finds nothing to release.
CVelistoEx::~CVelistoEx() { Uninit(); }

int32_t CVelistoEx::Init(DataType type) {
  // The old face list goes with the old engine.
  m_pFaces = nullptr;
  if (m_pEngine) {
    // A repeated Init keeps the same engine object and only resets it, so the allocation happens
    // once per Uninit.
    m_pEngine->Uninit();
  } else if (!(m_pEngine = new (std::nothrow) CVelisto)) {
    return kResultOutOfMemory;
  }
  // If this fails the engine object stays allocated, so later calls still reach it instead of
  // returning kResultBadState.
  return m_pEngine->Init(type);
}

int32_t CVelistoEx::LoadStyle(const uint8_t* buffer, int32_t size) {
  return m_pEngine ? m_pEngine->LoadStyle(buffer, size) : kResultBadState;
}

int32_t CVelistoEx::Preprocess(const Offscreen* image, int32_t max_faces, const FaceList* input,
                               FaceList* output) {
  if (!m_pEngine) return kResultBadState;
  // The detected list is kept in m_pFaces because Process takes no face argument and reads it from
  // there.
  const int32_t result = m_pEngine->FaceDetect(image, input, kDetectionScale, max_faces, &m_pFaces);
  // The output is optional: with null the faces are still held for Process, and only the copy to
  // the caller is skipped.
  if (result != kOk || !output) return result;
  return m_pEngine->GetFaces(m_pFaces, output);
}

int32_t CVelistoEx::Process(const Offscreen* source, const Offscreen* destination) {
  // Until Preprocess has run after Init, m_pFaces is null and is passed on as null.
  return m_pEngine ? m_pEngine->Process(m_pFaces, source, destination, -1) : kResultBadState;
}

void CVelistoEx::Uninit() {
  if (m_pEngine) {
    m_pEngine->Uninit();
    delete m_pEngine;
    m_pEngine = nullptr;
  }
  // The list came from the engine just deleted, so the pointer must not outlive it.
  m_pFaces = nullptr;
}

int32_t CVelistoEx::GetSkinToneInfo(SkinToneInfo* info) {
  return m_pEngine ? m_pEngine->GetSkinToneInfo(info) : kResultBadState;
}

int32_t CVelistoEx::GetBlushInfo(BlushInfo* info) {
  return m_pEngine ? m_pEngine->GetBlushInfo(info) : kResultBadState;
}

// There is no result to return, so a dropped call shows only in the log.
void CVelistoEx::SetSkinToneInfo(const SkinToneInfo* info) {
  if (!m_pEngine) {
    QUARNEL_FACADE_LOG("CVelistoEx::SetSkinToneInfo: m_pEngine == MNull");
  } else if (!info) {
    QUARNEL_FACADE_LOG("CVelistoEx::SetSkinToneInfo: pInfo == MNull");
  } else {
    m_pEngine->SetSkinToneInfo(info);
  }
}

// Without an engine a getter returns 0 and a setter drops its value; nothing is stored for a later
// Init.
#define QUARNEL_FORWARD_LEVEL(Name)                                                                \
  int32_t CVelistoEx::Get##Name##Level() { return m_pEngine ? m_pEngine->Get##Name##Level() : 0; } \
  void CVelistoEx::Set##Name##Level(int32_t level) {                                               \
    if (m_pEngine) m_pEngine->Set##Name##Level(level);                                             \
  }

QUARNEL_FORWARD_LEVEL(SlenderFace)
QUARNEL_FORWARD_LEVEL(EyeEnlargment)
QUARNEL_FORWARD_LEVEL(SkinRuddy)
QUARNEL_FORWARD_LEVEL(SkinBright)
QUARNEL_FORWARD_LEVEL(SkinSoften)

#undef QUARNEL_FORWARD_LEVEL

void CVelistoEx::SetBlushInfo(const BlushInfo* info) {
  if (m_pEngine) m_pEngine->SetBlushInfo(info);
}
