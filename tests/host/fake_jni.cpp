/*
 * Answers JNI calls from ordinary vectors and strings. Each reference handed out is the address of
 * an entry in objects_, which grows only at its end; a deque keeps such addresses valid, so adding
 * an object never disturbs earlier references. The static functions that need the fake's state
 * reach it through the environment by of(), and several check their arguments with gtest, so a
 * wrong call fails the running test.
 */
#include "fake_jni.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quarnel {

FakeJni::FakeJni() {
  functions_.GetArrayLength = GetArrayLength;
  functions_.GetIntArrayElements = GetIntArrayElements;
  functions_.ReleaseIntArrayElements = ReleaseIntArrayElements;
  functions_.NewIntArray = NewIntArray;
  functions_.SetIntArrayRegion = SetIntArrayRegion;
  functions_.FindClass = FindClass;
  functions_.IsInstanceOf = IsInstanceOf;
  functions_.DeleteLocalRef = DeleteLocalRef;
  functions_.ExceptionClear = ExceptionClear;
  functions_.GetStringUTFChars = GetStringUTFChars;
  functions_.ReleaseStringUTFChars = ReleaseStringUTFChars;
  // The environment's one word leads back to this object.
  functions_.reserved0 = this;
  env_.functions = &functions_;
}

jintArray FakeJni::int_array(std::vector<jint> values) {
  objects_.push_back({Object::kIntArray, std::move(values), {}, {}});
  return reinterpret_cast<jintArray>(&objects_.back());
}

jstring FakeJni::string(std::string text) {
  objects_.push_back({Object::kString, {}, std::move(text), {}});
  return reinterpret_cast<jstring>(&objects_.back());
}

jobject FakeJni::other_object() {
  objects_.push_back({Object::kOther, {}, {}, {}});
  return reinterpret_cast<jobject>(&objects_.back());
}

std::vector<jint>& FakeJni::values(jintArray array) { return object(array).values; }

FakeJni& FakeJni::of(JNIEnv* env) { return *static_cast<FakeJni*>(env->functions->reserved0); }

FakeJni::Object& FakeJni::object(jobject reference) {
  return *reinterpret_cast<Object*>(reference);
}

jsize FakeJni::GetArrayLength(JNIEnv*, jarray array) {
  EXPECT_EQ(object(array).kind, Object::kIntArray);
  return static_cast<jsize>(object(array).values.size());
}

jint* FakeJni::GetIntArrayElements(JNIEnv* env, jintArray array, jboolean* is_copy) {
  FakeJni& jni = of(env);
  Object& pinned = object(array);
  EXPECT_TRUE(pinned.pin.empty()) << "pinned twice";
  // Failing before the copy leaves the array unpinned and the count unchanged, so null needs no
  // release.
  if (jni.out_of_memory) return nullptr;
  pinned.pin = pinned.values;
  pinned.pin.push_back(0);  // So that an empty array still pins.
  if (is_copy) *is_copy = JNI_TRUE;
  ++jni.pinned_;
  return pinned.pin.data();
}

void FakeJni::ReleaseIntArrayElements(JNIEnv* env, jintArray array, jint* elements, jint mode) {
  Object& pinned = object(array);
  EXPECT_EQ(elements, pinned.pin.data());
  // The extra zero stays behind: values {7, 8} have the pin {7, 8, 0}, and two elements go back.
  // With JNI_ABORT the native's edits are dropped.
  if (mode != JNI_ABORT) std::copy(pinned.pin.begin(), pinned.pin.end() - 1, pinned.values.begin());
  // JNI_COMMIT keeps the pin, which then still needs a release in another mode.
  if (mode != JNI_COMMIT) {
    pinned.pin.clear();
    --of(env).pinned_;
  }
}

jintArray FakeJni::NewIntArray(JNIEnv* env, jsize length) {
  FakeJni& jni = of(env);
  // A negative length must stop here, since the vector's unsigned size would turn -1 into a huge
  // count.
  if (jni.out_of_memory || length < 0) return nullptr;
  // The fill is not zero, unlike a new Java array, so an element that was never written shows.
  return jni.int_array(std::vector<jint>(length, 0x5A5A5A5A));
}

void FakeJni::SetIntArrayRegion(JNIEnv*, jintArray array, jsize start, jsize length,
                                const jint* values) {
  std::vector<jint>& destination = object(array).values;
  // The sum is taken in 64 bits, as 2147483647 + 1 would overflow jsize. A failed ASSERT returns,
  // so the copy below is skipped.
  ASSERT_TRUE(start >= 0 && length >= 0 && start + int64_t{length} <= int64_t(destination.size()))
      << "region " << start << " + " << length << " of " << destination.size();
  std::copy_n(values, length, destination.begin() + start);
}

jclass FakeJni::FindClass(JNIEnv* env, const char* name) {
  EXPECT_STREQ(name, "java/lang/String");
  FakeJni& jni = of(env);
  jni.objects_.push_back({Object::kStringClass, {}, {}, {}});
  return reinterpret_cast<jclass>(&jni.objects_.back());
}

jboolean FakeJni::IsInstanceOf(JNIEnv*, jobject reference, jclass type) {
  EXPECT_EQ(object(type).kind, Object::kStringClass);
  return reference && object(reference).kind == Object::kString;
}

// The entry stays in objects_, so the reference remains usable.
void FakeJni::DeleteLocalRef(JNIEnv*, jobject) {}
void FakeJni::ExceptionClear(JNIEnv*) {}

const char* FakeJni::GetStringUTFChars(JNIEnv*, jstring text, jboolean* is_copy) {
  if (is_copy) *is_copy = JNI_FALSE;
  return object(text).text.c_str();
}

void FakeJni::ReleaseStringUTFChars(JNIEnv*, jstring, const char*) {}

}  // namespace quarnel
