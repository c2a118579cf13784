// An engine for a test, with its log caught.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/context.h"
#include "engine/style_writer.h"

namespace quarnel {

// What the engine printed since the last clear().
class CaughtLog {
 public:
  static void install() {
    text().clear();
    QNV_SetPrintfEx(nullptr, 0);
    QNV_SetPrintf([](const char* message) { text() += message; });
  }
  static void remove() {
    QNV_SetPrintf(nullptr);
    QNV_SetPrintfEx(nullptr, 0);
  }
  static std::string& text() {
    static std::string caught;
    return caught;
  }
  static bool has(const std::string& line) { return text().find(line) != std::string::npos; }
};

// A makeup instance for a context's slot, which the context then owns. Until the makeup engine
// can make one, its release ignores what it is given, and a stand-in serves.
inline MakeupEngine* make_makeup_instance() {
  MakeupEngine* instance = nullptr;
  if (QFM_InitialEngine(nullptr, &instance) == kOk) return instance;
  static int stand_in = 0;
  return reinterpret_cast<MakeupEngine*>(&stand_in);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CaughtLog::install();
    ASSERT_EQ(QNV_Create(memory_, nullptr, &engine_), kOk);
  }
  void TearDown() override {
    engine_ = QNV_Release(engine_);
    CaughtLog::remove();
  }

  EngineContext& context() const { return *context_of(engine_); }

  int32_t load(const StyleWriter& style, ParamBlock& block) const {
    const GuardedBuffer bytes = style.guarded();
    return QNV_LoadParamFromConfig(engine_, &block, bytes.data(), style.size());
  }

  MemHandle memory_ = nullptr;
  EngineHandle engine_ = nullptr;
};

}  // namespace quarnel
