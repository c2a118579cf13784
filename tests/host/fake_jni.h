// A JNIEnv filled by hand, for the natives where no Java VM runs (under emulation, under the
// sanitizers). It serves the calls that the bridge makes and counts pins, so that a test can tell
// that every pinned array was released.
#pragma once

#include <jni.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace quarnel {

class FakeJni {
 public:
  FakeJni();
  FakeJni(const FakeJni&) = delete;
  FakeJni& operator=(const FakeJni&) = delete;

  JNIEnv* env() { return &env_; }

  // Local references, alive as long as the FakeJni.
  jintArray int_array(std::vector<jint> values);
  jstring string(std::string text);
  jobject other_object();

  std::vector<jint>& values(jintArray array);
  int pinned() const { return pinned_; }
  // When set, NewIntArray and GetIntArrayElements give null.
  bool out_of_memory = false;

 private:
  struct Object {
    enum Kind { kIntArray, kString, kStringClass, kOther } kind;
    std::vector<jint> values;
    std::string text;
    std::vector<jint> pin;  // A pinned copy, as a moving collector hands out.
  };
  static FakeJni& of(JNIEnv* env);
  static Object& object(jobject reference);

  static jsize GetArrayLength(JNIEnv*, jarray array);
  static jint* GetIntArrayElements(JNIEnv* env, jintArray array, jboolean* is_copy);
  static void ReleaseIntArrayElements(JNIEnv* env, jintArray array, jint* elements, jint mode);
  static jintArray NewIntArray(JNIEnv* env, jsize length);
  static void SetIntArrayRegion(JNIEnv*, jintArray array, jsize start, jsize length,
                                const jint* values);
  static jclass FindClass(JNIEnv* env, const char* name);
  static jboolean IsInstanceOf(JNIEnv*, jobject reference, jclass type);
  static void DeleteLocalRef(JNIEnv*, jobject);
  static void ExceptionClear(JNIEnv*);
  static const char* GetStringUTFChars(JNIEnv*, jstring text, jboolean* is_copy);
  static void ReleaseStringUTFChars(JNIEnv*, jstring, const char*);

  JNINativeInterface_ functions_{};
  JNIEnv env_{};
  std::deque<Object> objects_;
  int pinned_ = 0;
};

}  // namespace quarnel
