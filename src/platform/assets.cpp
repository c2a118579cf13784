/*
 * Opens, measures, reads and closes assets through one set of functions with two builds behind it.
 * The Android build casts the opaque types to the NDK's and forwards the calls. The other keeps a
 * directory path in one process-wide manager, joins it with the asset's name and works on a plain
 * file descriptor. In both, a caller first turns a Java object into a manager, opens assets with
 * it, and ends each open one with asset_close.
 */
#include "platform/assets.h"

#if defined(__ANDROID__)

#include <android/asset_manager.h>
#include <android/asset_manager_jni.h>

namespace quarnel {

AssetManager* asset_manager_from_java(JNIEnv* env, jobject manager) {
  return manager ? reinterpret_cast<AssetManager*>(AAssetManager_fromJava(env, manager)) : nullptr;
}

Asset* asset_open(AssetManager* manager, const char* name) {
  return reinterpret_cast<Asset*>(
      AAssetManager_open(reinterpret_cast<AAssetManager*>(manager), name, AASSET_MODE_UNKNOWN));
}

int64_t asset_length(Asset* asset) { return AAsset_getLength64(reinterpret_cast<AAsset*>(asset)); }

int32_t asset_read(Asset* asset, void* buffer, int32_t count) {
  return AAsset_read(reinterpret_cast<AAsset*>(asset), buffer, count);
}

void asset_close(Asset* asset) { AAsset_close(reinterpret_cast<AAsset*>(asset)); }

}  // namespace quarnel

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace quarnel {

struct AssetManager {
  char directory[PATH_MAX];
};

struct Asset {
  int file;
};

namespace {

// The one manager of the process: each hand-over from Java points it at the directory given.
AssetManager shared_manager;

// The directory's path in modified UTF-8, which is what the file system gets.
bool copy_directory(JNIEnv* env, jstring path, AssetManager& manager) {
  const char* text = env->GetStringUTFChars(path, nullptr);
  if (!text) return false;
  const size_t length = std::strlen(text);
  const bool fits = length > 0 && length < sizeof manager.directory;
  // An empty path, or one that leaves no room for its terminator, is refused, and the manager
  // keeps the directory it had.
  if (fits) std::memcpy(manager.directory, text, length + 1);
  env->ReleaseStringUTFChars(path, text);
  return fits;
}

}  // namespace

AssetManager* asset_manager_from_java(JNIEnv* env, jobject manager) {
  if (!env || !manager) return nullptr;
  const jclass string_class = env->FindClass("java/lang/String");
  if (!string_class) {
    // A failed lookup leaves a Java exception pending, which has to be cleared before further JNI
    // calls.
    env->ExceptionClear();
    return nullptr;
  }
  const bool is_string = env->IsInstanceOf(manager, string_class);
  env->DeleteLocalRef(string_class);
  if (!is_string || !copy_directory(env, static_cast<jstring>(manager), shared_manager))
    return nullptr;
  return &shared_manager;
}

Asset* asset_open(AssetManager* manager, const char* name) {
  char path[PATH_MAX];
  const size_t directory_length = std::strlen(manager->directory);
  const size_t name_length = std::strlen(name);
  // Counts the slash, and >= keeps a byte for the terminator: with a PATH_MAX of 4096, directory
  // and name may come to 4094 bytes together.
  if (directory_length + 1 + name_length >= sizeof path) return nullptr;
  std::memcpy(path, manager->directory, directory_length);
  path[directory_length] = '/';
  std::memcpy(path + directory_length + 1, name, name_length + 1);

  // Opened without blocking, so that a FIFO or a device cannot hold the caller: anything but a
  // regular file is no asset. A regular file reads the same either way.
  const int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) return nullptr;
  struct stat status;
  Asset* asset = nullptr;
  // The open descriptor is examined, not the path, so the file that is checked is the one that
  // will be read.
  if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) asset = new (std::nothrow) Asset{file};
  if (!asset) close(file);
  return asset;
}

int64_t asset_length(Asset* asset) {
  struct stat status;
  return fstat(asset->file, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

int32_t asset_read(Asset* asset, void* buffer, int32_t count) {
  if (count < 0) return -1;
  auto* bytes = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  // One read may give fewer bytes than asked, so the loop runs until the count is met or the file
  // ends. An error after some bytes still returns -1, and their number is lost.
  while (done < count) {
    const ssize_t got = read(asset->file, bytes + done, static_cast<size_t>(count - done));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<int32_t>(got);
  }
  return done;
}

void asset_close(Asset* asset) {
  close(asset->file);
  delete asset;
}

}  // namespace quarnel

#endif
