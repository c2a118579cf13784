// The application's assets: read-only files that the host hands over as a Java object.
//
// On Android the object is the application's android.content.res.AssetManager and the calls are the
// NDK's. Elsewhere the object is a java.lang.String that names a directory, and an asset is the
// file of that name under it; any other object, or a null one, gives no manager.
#pragma once

#include <jni.h>

#include <cstdint>

namespace quarnel {

struct AssetManager;
struct Asset;

// Valid while the Java object is. On the host the manager is process-wide: the next call replaces
// it.
AssetManager* asset_manager_from_java(JNIEnv* env, jobject manager);

// Null when there is no such asset, or it cannot be read.
Asset* asset_open(AssetManager* manager, const char* name);
// Bytes in the asset, or negative when that cannot be told.
int64_t asset_length(Asset* asset);
// Reads up to `count` bytes into `buffer`: the number read, 0 at the end, negative on failure.
int32_t asset_read(Asset* asset, void* buffer, int32_t count);
void asset_close(Asset* asset);

}  // namespace quarnel
