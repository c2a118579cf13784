// The host bridge: the Java natives of com.ovik.gallery.filtershow.filters.Quarnel, the steps
// they are made of, and the converters between the host's pixels and the engine's NV21 image.
//
// A host pixel is a 32-bit int 0xAARRGGBB; alpha is ignored on the way in and comes back 0xFF.
// The NV21 image has the photo's sides rounded up to even (W x H): W x H luma bytes, then H / 2
// rows of W bytes with one V, U pair per 2 x 2 block, taken from the block's top-left pixel.
// Colours are studio-swing BT.601 in integers. All natives share one facade object, `engine`. The
// host should call them one at a time; calls that overlap all the same, from the natives or from
// the entry points below, take turns on one process-wide lock, each running whole. The bridge logs
// under "quarnel_QuarnelHal".
#pragma once

#include <jni.h>

#include <cstdint>

#include "quarnel/facade.h"

extern "C" {

// The one facade object of the process. Its destructor releases the engine when the library is
// unloaded.
extern CVelistoEx engine;

// Initialises the facade for still photos and reads the style "visage_fx/style.cng" from the
// asset manager: on Android an android.content.res.AssetManager, elsewhere a String naming a
// directory. False when the facade cannot start or the style does not load; a missing style is
// only logged.
JNIEXPORT jboolean JNICALL Java_com_ovik_gallery_filtershow_filters_Quarnel_InitQuarnel(
    JNIEnv* env, jclass type, jobject asset_manager);
// Releases the facade's engine and settings; until InitQuarnel runs again, nivaro gives the photo
// after the colour round trip alone. Safe without an InitQuarnel.
JNIEXPORT void JNICALL Java_com_ovik_gallery_filtershow_filters_Quarnel_UnInitQuarnel(JNIEnv* env,
                                                                                      jclass type);
// Applies one effect (1 softening, 2 slender face, 3 eye enlargement, 4 blush in colour
// c0 + 256 c1 + 65536 c2, 5 brightening) at a level of 0..100 to the faces of a photo of width x
// height pixels, and returns a new array with the result. Any other effect, or a failure in the
// engine, returns the photo after the colour round trip alone. Null for a null or short array, a
// side of 0 or less, a photo too large to convert, or no memory for the converted copies.
JNIEXPORT jintArray JNICALL Java_com_ovik_gallery_filtershow_filters_Quarnel_nivaro(
    JNIEnv* env, jclass type, jintArray pixels, jint width, jint height, jint effect, jint level,
    jint colour0, jint colour1, jint colour2);

// 1 once the facade is initialised and the style loaded or missing, else 0.
int32_t DInit_Quarnel(JNIEnv* env, jobject asset_manager);
// UnInitQuarnel's body.
void DUnInit_Quarnel();
// Loads the style asset into `facade`: 0 when loaded or when there is none, else the failure,
// after which `engine` has been released.
int32_t SetConfigData(CVelistoEx* facade, JNIEnv* env, jobject asset_manager);
// Detects the faces of the NV21 image and applies the first effect whose level is positive, in
// place. 0, or the failing code, after which `engine` has been released.
int32_t processImage(uint8_t* nv21, int32_t width, int32_t height, int32_t soften_level,
                     int32_t slender_level, int32_t eye_level, int32_t bright_level,
                     int32_t blush_level, uint32_t blush_colour);
// processImage with the blush colour low + 256 middle + 65536 high, in unsigned arithmetic with no
// masking. Note the order of blush and brightening.
int32_t DRunNivaro(uint8_t* nv21, int32_t width, int32_t height, int32_t soften_level,
                   int32_t slender_level, int32_t eye_level, int32_t blush_level,
                   int32_t bright_level, int32_t colour_high, int32_t colour_middle,
                   int32_t colour_low);

// Host pixels to NV21, given the padded sides W and H (even, 2 or more; otherwise nothing is
// written). The source is read row by row: W wide (rgb2yuv, rgb2yuvhOdd) or W - 1 wide (rgb2yuvOdd,
// rgb2yuvOddhOdd), H rows (rgb2yuv, rgb2yuvOdd) or H - 1 (rgb2yuvhOdd, rgb2yuvOddhOdd). Padding is
// black. The buffer holds W x H x 3 / 2 bytes.
void rgb2yuv(uint8_t* nv21, const int32_t* pixels, int32_t width, int32_t height);
void rgb2yuvOdd(uint8_t* nv21, const int32_t* pixels, int32_t width, int32_t height);
void rgb2yuvhOdd(uint8_t* nv21, const int32_t* pixels, int32_t width, int32_t height);
void rgb2yuvOddhOdd(uint8_t* nv21, const int32_t* pixels, int32_t width, int32_t height);
// NV21 of even sides W x H back to W x H opaque host pixels.
void yuv2rgb(int32_t* pixels, const uint8_t* nv21, int32_t width, int32_t height);

}  // extern "C"
